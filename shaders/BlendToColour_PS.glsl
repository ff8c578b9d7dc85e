#version 330 core
// The screen dim: the scene blended toward the tint (xyz) by the dim (w).
in vec4 vColour;
in vec2 vTexCoord;
layout(std140) uniform cbBlendToColour_PS0 {
  vec4 g_vTint;
};
uniform sampler2D g_tTexture_PS0;
layout(location = 0) out vec4 outColour;

void main() {
  vec4 c = texture(g_tTexture_PS0, vTexCoord) * vColour;
  vec3 dimmed = c.rgb * g_vTint.rgb;
  outColour = vec4(mix(c.rgb, dimmed, clamp(g_vTint.w, 0.0, 1.0)), 1.0);
}
