#include "Prelude_TileBatch_VS.glsl"
// Army tiles without a close-up: the owner's flag cell carried along.
layout(std140) uniform cbTilesFlagOnlyInstances_VS0 {
  mat4 g_amWorldViewProjection[16];
  mat4 g_amNormal[16];
  vec4 g_avTile[16];
};
// The pixel shader's per-tile parameters, bound here too and passed on flat (no pixel indexes them).
layout(std140) uniform cbTilesFlagOnlyParams_VS1 {
  vec4 g_avStrength[16];
  vec4 g_avTileParams[16];
  vec4 g_vSun;
} params;  // named apart: the pixel shader's block holds the same names
out vec3 vCell;  // u, v of the flag's cell, its width
flat out vec4 vStrength;
flat out vec4 vTileParams;

void main() {
  int i = TileOfVertex();
  PlaceTileVertex(g_amWorldViewProjection[i], g_amNormal[i]);
  vCell = g_avTile[i].xyz;
  vStrength = params.g_avStrength[i];
  vTileParams = params.g_avTileParams[i];
}
