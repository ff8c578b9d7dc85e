#include "Prelude_TileBatch_VS.glsl"
// Facility tiles: the close-up cell and the tile flag cell carried along.
layout(std140) uniform cbTilesFacilityInstances_VS0 {
  mat4 g_amWorldViewProjection[16];
  mat4 g_amNormal[16];
  vec4 g_avTile[32];
};
out vec3 vCell;  // the close-up's first cell
out vec3 vFlag;  // the flag cell in the sheet's lower half

void main() {
  int i = TileOfVertex();
  PlaceTileVertex(g_amWorldViewProjection[i], g_amNormal[i]);
  vCell = g_avTile[i].xyz;
  vFlag = g_avTile[16 + i].xyz;
}
