#include "Prelude_TileBatch_VS.glsl"
// Facility tiles: the close-up cell and the tile flag cell carried along.
layout(std140) uniform cbTilesFacilityInstances_VS0 {
  mat4 g_amWorldViewProjection[16];
  mat4 g_amNormal[16];
  vec4 g_avTile[32];
};
// The pixel shader's per-tile parameters, bound here too and passed on flat (no pixel indexes them).
layout(std140) uniform cbTilesFacilityParams_VS1 {
  vec4 g_avUnused[16];
  vec4 g_avTileParams[16];
  vec4 g_avSizeNuclear[16];
  vec4 g_avFlicker[16];
  vec4 g_vSun;
} params;  // named apart: the pixel shader's block holds the same names
out vec3 vCell;  // the close-up's first cell
out vec3 vFlag;  // the flag cell in the sheet's lower half
flat out vec4 vTileParams;
flat out vec4 vSizeNuclear;
flat out float vFlicker;  // the weight of the flicker colour

void main() {
  int i = TileOfVertex();
  PlaceTileVertex(g_amWorldViewProjection[i], g_amNormal[i]);
  vCell = g_avTile[i].xyz;
  vFlag = g_avTile[16 + i].xyz;
  vTileParams = params.g_avTileParams[i];
  vSizeNuclear = params.g_avSizeNuclear[i];
  vFlicker = params.g_avFlicker[i].z * step(0.5, params.g_avFlicker[i].y);
}
