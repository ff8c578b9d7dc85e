#version 330 core
// The atmosphere: a thin blue glow that thickens toward the globe's limb and fades out a little beyond
// it, lit on the day side, warmer where the sun shines through it toward the eye. Drawn additively.
// The draws whose every line of sight passes inside the limb are built with INSIDE_LIMB, those whose
// every line passes outside it with OUTSIDE_LIMB: each leaves the other side's terms out.
in vec3 vWorldPos;
// The atmosphere's constants as the vertex shader has them; here the sun's direction (xyz) and the
// direction from the eye towards the sun are unit length, and after the strength (x) comes the unit
// direction from the globe's centre to the eye (yzw).
layout(std140) uniform cbAtmosphere_PS0 {
  mat4 g_mWorldViewProjection;
  mat4 g_mWorld;
  vec4 g_vSunDirection;
  vec4 g_vViewDirection;
  vec4 g_vEye;
  vec4 g_vSunFromEye;
  vec4 g_vStrength;
} atmosphere;
layout(location = 0) out vec4 outColour;

void main() {
  vec3 eye = atmosphere.g_vEye.xyz, eyeDirection = atmosphere.g_vStrength.yzw;
  vec3 sun = atmosphere.g_vSunDirection.xyz, sunFromEye = atmosphere.g_vSunFromEye.xyz;
  float strength = atmosphere.g_vStrength.x;
  vec3 ray = normalize(vWorldPos - eye);
  // The point of the line of sight closest to the globe's centre, and its squared distance from the
  // centre in globe radii (the globe's radius is 400).
  float t = -dot(eye, ray);
  vec3 closest = eye + ray * t;
  float d2 = dot(closest, closest);
  float m2 = d2 * (1.0 / 160000.0);
  // The glow: miss^10 × 0.7 inside the limb, beyond it a falloff to nothing at 1.05 globe radii.
  // Lit as the surface where the line of sight meets the globe, or as its closest point beyond the limb
  // (as the eye's own point where that lies behind the eye).
#ifdef INSIDE_LIMB
  float m4 = m2 * m2, m8 = m4 * m4;
  float glow = m8 * m2 * 0.7;
  float hit = t - sqrt(max(160000.0 - d2, 0.0));
  vec3 n = hit > 0.0 ? (eye + ray * hit) * (1.0 / 400.0) : eyeDirection;  // the hit is 400 from the centre
#else
#ifdef OUTSIDE_LIMB
  float toCentre = inversesqrt(d2);
  float miss = d2 * toCentre * (1.0 / 400.0);
  float glow = pow(clamp(1.0 - (miss - 1.0) * 20.0, 0.0, 1.0), 2.2);
  vec3 n = t > 0.0 ? closest * toCentre : eyeDirection;
#else
  bool inside = m2 < 1.0;
  float m4 = m2 * m2, m8 = m4 * m4;
  float miss = sqrt(m2);
  float glow = inside ? m8 * m2 * 0.7 : pow(clamp(1.0 - (miss - 1.0) * 20.0, 0.0, 1.0), 2.2);
  float hit = inside ? t - sqrt(max(160000.0 - d2, 0.0)) : t;
  vec3 n = normalize(eye + ray * max(hit, 0.0));
#endif
#endif
  float lit = smoothstep(-0.35, 0.3, dot(n, sun));
  float f1 = max(dot(ray, sunFromEye), 0.0), f2 = f1 * f1;
  float forward = f2 * f2 * f2;  // to the 6th
  vec3 colour = (vec3(0.28, 0.52, 1.0) + vec3(0.5, 0.3, 0.15) * forward) * (lit * glow * strength);
  outColour = vec4(colour, 1.0);
}
