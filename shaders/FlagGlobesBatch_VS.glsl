#include "Prelude_TileBatch_VS.glsl"
// Flag globes and their shells up to sixteen spheres a draw, each city's globe followed by its shell:
// per sphere its transposed world x view-projection and normal matrices, the origin of its flag's cell
// and its uv scale (1 for the sheet's large cells, 0.5 for the small ones), and its three shading
// weights, passed on flat.
layout(std140) uniform cbFlagGlobesBatch_VS0 {
  mat4 g_amWorldViewProjection[16];
  mat4 g_amNormal[16];
  vec4 g_avCell[16];
  vec4 g_avWeights[16];
};
flat out vec2 vCell;
flat out vec3 vWeights;

void main() {
  int i = TileOfVertex();
  PlaceTileVertex(g_amWorldViewProjection[i], g_amNormal[i]);
  vTexCoord = inTexCoord * g_avCell[i].z;
  vCell = g_avCell[i].xy;
  vWeights = g_avWeights[i].xyz;
}
