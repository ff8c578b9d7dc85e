#version 330 core
// Globe water, cheap form: a flat lit blue.
in vec2 vTexCoord;
in vec3 vNormal;
in vec3 vWorldPos;
in float vMountainMult;
// Per-frame constants: the sun direction in xyz, the ambient light in w.
layout(std140) uniform cbFrame_PS1 {
  vec4 g_vFrameSunAndAmbient;
};
layout(location = 0) out vec4 outColour;

void main() {
  vec3 n = normalize(vNormal);
  float light = max(dot(n, normalize(g_vFrameSunAndAmbient.xyz)), 0.0) + g_vFrameSunAndAmbient.w;
  outColour = vec4(vec3(0.02, 0.08, 0.2) * light, 1.0);
}
