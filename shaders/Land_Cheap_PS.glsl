#version 330 core
// Globe land, cheap form: the world texture lit by the sun.
in vec2 vTexCoord;
in vec3 vNormal;
in vec3 vWorldPos;
in float vMountainMult;
// Per-frame constants: the sun direction in xyz, the ambient light in w.
layout(std140) uniform cbFrame_PS1 {
  vec4 g_vFrameSunAndAmbient;
};
uniform sampler2D g_tWorld_PS1;
layout(location = 0) out vec4 outColour;

void main() {
  vec3 n = normalize(vNormal);
  float light = max(dot(n, normalize(g_vFrameSunAndAmbient.xyz)), 0.0) + g_vFrameSunAndAmbient.w;
  outColour = vec4(texture(g_tWorld_PS1, vTexCoord).rgb * light, 1.0);
}
