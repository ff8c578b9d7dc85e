#pragma once
// Markers on the globe and the outline box around a drawn group.
#include "core/types.h"

struct cGroupOutlineBox {
  u8 active;
  f32 centre[3];
  f32 right[3];
  f32 up[3];
  f32 extentMin[2];
  f32 extentMax[2];
  f32 radius;
};

extern cGroupOutlineBox g_GroupOutlineBox;

// Queues a marker ring, icon and glow at the unit-sphere position for this frame.
void DrawGlobeMarker(const f32 position[3], i32 kind, i32 typeIndex, const f32* colourOrNull, i32 nation,
                     i32 phase, bool line);
void AccumulateGroupOutlineBox(const f32 position[3], const f32 right[3], const f32 up[3]);
void DrawGroupOutlineBox(const f32 colour[4], f32 margin, const void* group, bool onScreen, i32 iThreadSlot);
void ResetGroupOutlineBox();
