#version 330 core
// The gamma pass: the scene raised to 1 / gamma (x of the constants).
in vec4 vColour;
in vec2 vTexCoord;
layout(std140) uniform cbGammaCorrection_PS0 {
  vec4 g_vGamma;
};
uniform sampler2D g_tTexture_PS0;
layout(location = 0) out vec4 outColour;

void main() {
  vec4 c = texture(g_tTexture_PS0, vTexCoord);
  float gamma = max(g_vGamma.x, 0.01);
  outColour = vec4(pow(max(c.rgb, vec3(0.0)), vec3(1.0 / gamma)), 1.0) * vColour;
}
