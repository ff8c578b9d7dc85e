#version 330 core
// Tile glows: the glow texture times the glow colour.
in vec2 vTexCoord;
in vec3 vNormal;
in vec3 vWorldPos;
in float vMountainMult;
layout(std140) uniform cbTileGlow_PS0 {
  vec4 g_vGlowColour;
};
uniform sampler2D g_tGlow_PS0;
layout(location = 0) out vec4 outColour;

void main() {
  outColour = texture(g_tGlow_PS0, vTexCoord) * g_vGlowColour;
}
