#include "Prelude_TileBatch_VS.glsl"
// Army tiles with a close-up: the close-up cell carried along.
layout(std140) uniform cbTilesBatchInstances_VS0 {
  mat4 g_amWorldViewProjection[16];
  mat4 g_amNormal[16];
  vec4 g_avTile[16];
};
// The pixel shader's per-tile parameters, bound here too: each tile's are read once a vertex and
// passed on flat, so that no pixel indexes the arrays.
layout(std140) uniform cbTilesBatchParams_VS1 {
  vec4 g_avStrength[16];
  vec4 g_avTileParams[16];
  vec4 g_avFlicker[16];
  vec4 g_vSun;
} params;  // named apart: the pixel shader's block holds the same names
out vec3 vCell;  // u, v of the close-up's first cell, cell width
flat out vec4 vStrength;
flat out vec4 vTileParams;
flat out float vFlicker;  // the weight of the flicker colour

void main() {
  int i = TileOfVertex();
  PlaceTileVertex(g_amWorldViewProjection[i], g_amNormal[i]);
  vCell = g_avTile[i].xyz;
  vStrength = params.g_avStrength[i];
  vTileParams = params.g_avTileParams[i];
  vFlicker = params.g_avFlicker[i].z * step(0.5, params.g_avFlicker[i].y);
}
