#version 330 core
// Flag-only tile batches: the tile texture times the batch tint.
in vec2 vTexCoord;
in vec3 vNormal;
in vec3 vWorldPos;
in float vMountainMult;
layout(std140) uniform cbTilesFlagOnlyParams_PS0 {
  vec4 g_avParams[33];
};
uniform sampler2D g_tTile_PS0;
layout(location = 0) out vec4 outColour;

void main() {
  outColour = texture(g_tTile_PS0, vTexCoord) * g_avParams[0];
}
