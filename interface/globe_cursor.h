#pragma once
// The globe cursor: a point on the unit sphere that the left stick or the mouse moves in longitude
// and latitude, its speed and travel, its crosshair in the colour of the pending action, and its
// 14-byte save block. Main thread only.
#include <cstdio>

#include "core/types.h"

enum : i32 {
  CURSOR_ACTION_NONE = 0, CURSOR_ACTION_ATTACK = 1, CURSOR_ACTION_LOAD = 2, CURSOR_ACTION_UNLOAD = 3,
  CURSOR_ACTION_CAPTURE = 4, CURSOR_ACTION_SHIP = 5, CURSOR_ACTION_REPAIR = 6,
};
constexpr u32 GLOBE_CURSOR_SAVE_BYTES = 14;
constexpr u32 CURSOR_FAST_HISTORY = 16;
extern const f32 g_kGlobeCursorStart[3];

extern f32 g_vGlobeCursor[3];
extern f32 g_vCursorScreen[2];
extern u8 g_bCursorShown;
extern u8 g_bCursorShownByTutorial;
extern f32 g_fCursorSpeed;
extern u8 g_abCursorFastHistory[CURSOR_FAST_HISTORY];
extern u8 g_bCursorMovingFast;
extern f32 g_fCursorTravel;
extern u8 g_bCursorMovedSinceTap;
extern f32 g_fCursorMotionSinceTap;
extern u32 g_nLastOrderReleaseTime;

// The start-of-level state (the speed history stays).
void ResetGlobeCursor();
void MoveGlobeCursor(i32 iThreadSlot);
void UpdateCursorSpeedHistory();
void GetCursorActionColour(i32 kind, f32 out[4]);
void DrawGlobeCursor(i32 iThreadSlot, f32 x, f32 y, f32 z, i32 kind, bool pulse, bool dim);
void QueueCursorCrosshair(i32 iThreadSlot, f32 x, f32 y, f32 z, f32 r, f32 g, f32 b, f32 a, f32 size, f32 scale,
                          bool glow, bool blink);

void EncodeGlobeCursor(u8 out[GLOBE_CURSOR_SAVE_BYTES]);
// Refuses a block whose point is not finite or is zero, or whose flags are not 0 or 1; an accepted
// point is normalised and kept 9 degrees from the poles.
bool DecodeGlobeCursor(const u8 in[GLOBE_CURSOR_SAVE_BYTES]);
bool WriteGlobeCursor(std::FILE* file);
bool ReadGlobeCursor(std::FILE* file);
