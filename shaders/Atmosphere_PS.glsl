#version 330 core
// The atmosphere: a thin blue glow that thickens toward the globe's limb and fades out a little beyond
// it, lit on the day side, warmer where the sun shines through it toward the eye. Drawn additively.
in vec3 vWorldPos;
flat in vec3 vEye;
flat in vec3 vSun;  // unit length
flat in vec3 vSunFromEye;  // unit length
flat in float vStrength;
layout(location = 0) out vec4 outColour;

void main() {
  vec3 ray = normalize(vWorldPos - vEye);
  // How close the line of sight passes to the globe's centre, in globe radii.
  float t = -dot(vEye, ray);
  float d = length(vEye + ray * t);
  float miss = d / 400.0;
  float m2 = miss * miss, m4 = m2 * m2, m8 = m4 * m4;  // miss to the 10th by squaring
  float glow = miss < 1.0 ? m8 * m2 * 0.7 : pow(clamp(1.0 - (miss - 1.0) / 0.05, 0.0, 1.0), 2.2);
  // Lit as the surface where the line of sight meets the globe, or as its closest point beyond the limb.
  float hit = miss < 1.0 ? t - sqrt(max(400.0 * 400.0 - d * d, 0.0)) : t;
  vec3 n = normalize(vEye + ray * max(hit, 0.0));
  float lit = smoothstep(-0.35, 0.3, dot(n, vSun));
  float f1 = max(dot(ray, vSunFromEye), 0.0), f2 = f1 * f1;
  float forward = f2 * f2 * f2;  // to the 6th
  vec3 colour = vec3(0.28, 0.52, 1.0) * lit + vec3(1.0, 0.6, 0.3) * forward * lit * 0.5;
  outColour = vec4(colour * glow * vStrength, 1.0);
}
