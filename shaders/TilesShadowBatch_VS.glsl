#include "Prelude_TileBatch_VS.glsl"
// Tile shadows: the 16-quad set, each quad placed by its shadow, with its alpha.
layout(std140) uniform cbTilesShadowInstances_VS0 {
  mat4 g_amWorldViewProjection[16];
  mat4 g_amNormal[16];
  vec4 g_avTile[16];
};
flat out float vAlpha;  // one value a shadow: nothing to interpolate

void main() {
  int i = TileOfVertex();
  PlaceTileVertex(g_amWorldViewProjection[i], g_amNormal[i]);
  vAlpha = g_avTile[i].x;
}
