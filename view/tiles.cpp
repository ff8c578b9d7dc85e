#include "view/tiles.h"

u32 g_nFlagGlobeQueueCount = 0;
u32 g_nTileGlowQueueCount = 0;

void ComputeTileAxes(u32, cUnit*, cFacility*, bool, f32*, f32* right, f32* up, f32* scale) {
  // The position stays as given; the axes are a neutral frame until the tiles are built.
  right[0] = 1.0f;
  right[1] = right[2] = 0.0f;
  up[0] = up[2] = 0.0f;
  up[1] = 1.0f;
  *scale = 1.0f;
}

void RenderTilesShadowBatch(i32) {}
void RenderTileGlows(i32) { g_nTileGlowQueueCount = 0; }
void RenderFacilityFlagGlobes(i32) { g_nFlagGlobeQueueCount = 0; }
