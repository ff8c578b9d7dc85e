#version 330 core
// Tile shadows: the soft shadow texture in black at the shadow's alpha.
in vec2 vTexCoord;
in vec3 vNormal;
flat in int vTile;
in float vAlpha;
uniform sampler2D g_tShadow_PS0;
layout(location = 0) out vec4 outColour;

void main() {
  outColour = vec4(0.0, 0.0, 0.0, texture(g_tShadow_PS0, vTexCoord).a * vAlpha);
}
