#pragma once
// The globe surface cut into 30 × 15 patches of 12° × 12°, each with its own meshes, culled against the
// camera every time the surface is drawn.
#include "core/types.h"

class cBaseCam;

enum : i32 {
  GLOBE_PATCHES_X = 30,
  GLOBE_PATCHES_Y = 15,
  GLOBE_PATCH_COUNT = GLOBE_PATCHES_X * GLOBE_PATCHES_Y,
};
constexpr f32 kGlobeRadius = 400.0f;
constexpr f32 kGlobePatchStep = 0.20943952f;  // 12° in radians

extern f32 g_aGlobePatchCentres[GLOBE_PATCHES_X][GLOBE_PATCHES_Y][3];
extern u8 g_abGlobePatchVisible[GLOBE_PATCHES_X][GLOBE_PATCHES_Y];
extern i32 g_nGlobePatchVisibleCount;

void BuildGlobePatchGrid();
void BuildGlobePatchCentres();
void GetGlobePatchCentre(i32 segmentX, i32 segmentY, f32 out[3]);
void GetGlobePatchCorner(i32 cornerX, i32 cornerY, f32 out[3]);
void CullGlobePatches(i32 slot, const cBaseCam* camera, const f32 originPoint[3], bool sheetPass);
bool IsGlobePatchVisible(i32 segmentX, i32 segmentY);
