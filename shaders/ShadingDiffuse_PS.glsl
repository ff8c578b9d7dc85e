#version 330 core
// Flag globes: the flag texture lit by the sun, times the highlight colour.
in vec2 vTexCoord;
in vec3 vNormal;
in vec3 vWorldPos;
in float vMountainMult;
layout(std140) uniform cbMeshHighlight_PS0 {
  vec4 g_vHighlight[3];
};
// Per-frame constants: the sun direction in xyz, the ambient light in w.
layout(std140) uniform cbFrame_PS1 {
  vec4 g_vFrameSunAndAmbient;
};
uniform sampler2D g_tFlags_PS0;
layout(location = 0) out vec4 outColour;

void main() {
  vec3 n = normalize(vNormal);
  float light = max(dot(n, normalize(g_vFrameSunAndAmbient.xyz)), 0.0) + g_vFrameSunAndAmbient.w;
  vec4 c = texture(g_tFlags_PS0, vTexCoord) * g_vHighlight[0];
  outColour = vec4(c.rgb * light, c.a);
}
