#include "Prelude_TileBatch_VS.glsl"
// Army tiles without a close-up: the owner's flag cell carried along.
layout(std140) uniform cbTilesFlagOnlyInstances_VS0 {
  mat4 g_amWorldViewProjection[16];
  mat4 g_amNormal[16];
  vec4 g_avTile[16];
};
out vec3 vCell;  // u, v of the flag's cell, its width

void main() {
  int i = TileOfVertex();
  PlaceTileVertex(g_amWorldViewProjection[i], g_amNormal[i]);
  vCell = g_avTile[i].xyz;
}
