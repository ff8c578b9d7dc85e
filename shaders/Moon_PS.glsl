#version 330 core
// The moon: grey dust with darker seas and bright rims from the mountain relief, lit by the sun. The
// relief is looked up by the sphere's own direction (its uv belongs to the flag cells). With the
// constants (1, 0) it is a fireball: hot, self-lit, its relief the flames.
in vec2 vTexCoord;
in vec3 vNormal;
in vec3 vWorldPos;
in float vMountainMult;
in vec3 vSurface;
// Moon constants: relief strength in x, brightness in y.
layout(std140) uniform cbMoon_PS0 {
  vec4 g_vMoon;
};
// Per-frame constants: the sun direction in xyz, the ambient light in w.
layout(std140) uniform cbFrame_PS1 {
  vec4 g_vFrameSunAndAmbient;
};
uniform sampler2D g_tNormalMap_PS0;
layout(location = 0) out vec4 outColour;

void main() {
  vec3 s = normalize(vSurface);
  vec2 uv = vec2(atan(s.y, s.x) * 0.15915494 + 0.5, acos(clamp(s.z, -1.0, 1.0)) * 0.31830989);
  vec4 relief = texture(g_tNormalMap_PS0, uv * vec2(2.0, 1.0) + vec2(0.31, 0.0));
  vec3 n = normalize(vNormal);
  if (g_vMoon.x >= 1.0 && g_vMoon.y <= 0.0) {
    float heat = clamp(0.6 + relief.w * 0.8 + dot(n, vec3(0.0, 0.0, 1.0)) * 0.1, 0.0, 1.0);
    outColour = vec4(1.0, 0.45 + 0.5 * heat, 0.15 + 0.6 * heat * heat, 1.0);
    return;
  }
  vec3 bent = normalize(n + relief.xyz * g_vMoon.x * 8.0);
  float light = max(dot(bent, normalize(g_vFrameSunAndAmbient.xyz)), 0.0);
  float albedo = 0.75 - abs(relief.w) * 0.5;
  outColour = vec4(vec3(g_vMoon.y * albedo * light + g_vFrameSunAndAmbient.w * 0.3), 1.0);
}
