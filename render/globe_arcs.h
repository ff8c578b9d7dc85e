#pragma once
// The two globe drawing helpers: great-circle arcs and small circles queued as 3-D lines.
#include "core/types.h"

// Main thread: both queue into the line batches.
void DrawGreatCircleArc(f32 ax, f32 ay, f32 az, f32 bx, f32 by, f32 bz, i32 thinList, bool thin,
                        const f32 colourA[4], const f32 colourB[4], f32 width, bool dashedGame,
                        bool dashedReal, u16 dashPhase);
void DrawCircleOnGlobe(const f32 centre[3], f32 sinRadius, f32 r, f32 g, f32 b, f32 a, i32 segments);
