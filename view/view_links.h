#pragma once
// The world view's reach into the floors above it (the player interface and the frontend): the one
// file of view/ that includes them. Services whose owner is not built yet keep their least form here.
#include "core/types.h"

namespace view_links {

// 512 ms on, 512 ms off on the real clock.
bool IsBlinkPhaseOn();
// True while the game time is before the deadline, in the on half of its blink; an expired deadline
// is set to 0.
bool IsBlinkingUntil(u32& deadlineMs);
bool IsDiplomacyTabShowingOtherPlayer();
bool IsOperationSelectionOpen();
void QueueSmallLabel(const char* text, f32 x, f32 y, const f32 colour[4]);
void QueueScreenText(const char* text, i32 font, f32 x, f32 y, f32 rightEdge, const f32 colour[4], u32 flags,
                     f32 scale);
// The yearly amount of a city's income as the HUD writes it.
const char* FormatYearlyAmount(i32 millions);
f32 WorldLabelScale();
f32 EffectsVolume();
// The width of a small label's text in pixels (font 1).
i32 MeasureSmallText(const char* text);
const char* FormatDuration(i32 days, bool shortForm);
const char* FormatMoney(f32 millions);

}  // namespace view_links
