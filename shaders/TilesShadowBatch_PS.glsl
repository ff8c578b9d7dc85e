#version 330 core
// Tile shadow batches: the tile texture times the batch tint.
in vec2 vTexCoord;
in vec3 vNormal;
in vec3 vWorldPos;
in float vMountainMult;
uniform sampler2D g_tTile_PS0;
layout(location = 0) out vec4 outColour;

void main() {
  outColour = texture(g_tTile_PS0, vTexCoord) * vec4(0.0, 0.0, 0.0, 0.5);
}
