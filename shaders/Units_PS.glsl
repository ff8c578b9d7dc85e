#version 330 core
// Unit and facility models: the model colour lit by the sun.
in vec2 vTexCoord;
in vec3 vNormal;
in vec3 vWorldPos;
in float vMountainMult;
layout(std140) uniform cbMeshColour_PS0 {
  vec4 g_vMeshColour;
};
// Per-frame constants: the sun direction in xyz, the ambient light in w.
layout(std140) uniform cbFrame_PS1 {
  vec4 g_vFrameSunAndAmbient;
};
uniform sampler2D g_tSun_PS0;
uniform sampler2D g_tNormalMap_PS1;
layout(location = 0) out vec4 outColour;

void main() {
  vec3 n = normalize(vNormal);
  float light = max(dot(n, normalize(g_vFrameSunAndAmbient.xyz)), 0.0) + g_vFrameSunAndAmbient.w;
  outColour = vec4(g_vMeshColour.rgb * light, g_vMeshColour.a);
}
