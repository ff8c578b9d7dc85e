#pragma once
// The icons (tiles) of armies and facilities facing the camera, their shadows and glows, and the
// facility flag globes.
#include "core/types.h"
#include "view/meshes.h"

class cGpuDevice;
class cUnit;
class cFacility;

extern u32 g_nFlagGlobeQueueCount;
extern u32 g_nTileGlowQueueCount;

void ComputeTileAxes(u32 timeMs, cUnit* army, cFacility* facility, bool raised, f32 position[3], f32 right[3],
                     f32 up[3], f32* scale);
void RenderTilesShadowBatch(i32 iThreadSlot);
void RenderTileGlows(i32 iThreadSlot);
void RenderFacilityFlagGlobes(i32 iThreadSlot);
