#pragma once
// HUD lines (one-line prompts stacked at the top of the game view or at the bottom of a frontend page,
// asked for anew every frame), the frontend's single timed message and the auto-scrolling list of the
// Stats tab. Main thread only.
#include "core/types.h"

extern i32 g_nHudLineCount;  // lines asked for in this tick

struct cTimedMessage {
  char m_acText[256];
  f32 m_afColour[4];
  u32 m_nExpiryMs;  // real clock; 0 none
};
extern cTimedMessage g_TimedMessage;

void ResetHudLineStack();
// Queues one centred line and counts it; a game line is not shown while the HUD lines are hidden or
// the operation is over, unless forced, but it still takes its place.
void AddHudLine(const char* text, bool frontendLine, const f32 colour[4], bool force);
void SetTimedMessage(const char* text, bool set, const f32 colour[4], u32 durationMs);
void ClearTimedMessage();
void DrawTimedMessage();

struct cScrollState {
  f32 m_fOffset = 0;  // scrolled distance in screen heights
  i32 m_nPauseMs = 0;
  i32 m_nDirection = 1;  // 1 toward the end of the list, 0 back toward its start
};
void UpdateScrollOffset(cScrollState* state, f32 rowHeight, i32 rowCount, f32 top, f32 bottom, i32 elapsedMs);
bool NextVisibleScrollRow(const cScrollState* state, i32* row, f32* y, f32* alpha);
