#version 330 core
// The gamma pass: the scene raised to 1 / gamma (x of the constants). The scene target is the back
// buffer's size, so each pixel takes its own texel (what the filtered lookup at the texel's centre
// gives, for less). Built with GAMMA_ONE for a gamma of exactly 1: the scene as it is.
in vec4 vColour;
in vec2 vTexCoord;
layout(std140) uniform cbGammaCorrection_PS0 {
  vec4 g_vGamma;
};
uniform sampler2D g_tTexture_PS0;
layout(location = 0) out vec4 outColour;

void main() {
  vec4 c = texelFetch(g_tTexture_PS0, ivec2(vTexCoord * vec2(textureSize(g_tTexture_PS0, 0))), 0);
#ifdef GAMMA_ONE
  outColour = vec4(c.rgb, 1.0) * vColour;
#else
  float gamma = max(g_vGamma.x, 0.01);
  outColour = vec4(pow(max(c.rgb, vec3(0.0)), vec3(1.0 / gamma)), 1.0) * vColour;
#endif
}
