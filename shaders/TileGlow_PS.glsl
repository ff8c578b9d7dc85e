#version 330 core
// Tile glows: the outline glow texture in the glow colour, added to the scene.
in vec2 vTexCoord;
layout(std140) uniform cbTileGlow_PS0 {
  vec4 g_vGlowColour;
};
uniform sampler2D g_tGlow_PS0;
layout(location = 0) out vec4 outColour;

void main() {
  float a = texture(g_tGlow_PS0, vTexCoord).a;
  outColour = vec4(g_vGlowColour.rgb * a, a);
}
