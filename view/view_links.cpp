// The door of the world view to the floors above it.
#include "view/view_links.h"

#include <cstdio>

#include "core/clocks.h"
#include "campaign/settings.h"
#include "interface/frontend.h"
#include "interface/player_controls.h"
#include "interface/text_formats.h"
#include "interface/text_layout.h"
#include "interface/texts.h"

namespace view_links {

// The interface's blink service is not declared yet; its rule is this.
bool IsBlinkPhaseOn() { return ((g_RealClock.timeMs >> 9) & 1u) == 0; }
bool IsBlinkingUntil(u32& deadlineMs) { return ::IsBlinkingUntil(deadlineMs); }
// The Diplomacy tab comes with the frontend's tabs; until then it never shows another player.
bool IsDiplomacyTabShowingOtherPlayer() { return false; }
bool IsOperationSelectionOpen() { return ::IsOperationSelectionOpen(); }
void QueueSmallLabel(const char* text, f32 x, f32 y, const f32 colour[4]) {
  ::QueueSmallLabel(text, 1, x, y, 999.9f, colour, 256, 1.0f);
}
void QueueScreenText(const char* text, i32 font, f32 x, f32 y, f32 rightEdge, const f32 colour[4], u32 flags,
                     f32 scale) {
  ::QueueScreenText(text, font, x, y, rightEdge, colour, flags, scale);
}
// The HUD's money formats come with the texts; a least form in the same words.
const char* FormatYearlyAmount(i32 millions) {
  static char text[32];
  std::snprintf(text, sizeof(text), "%s/yr", ::FormatMoney(millions));
  return text;
}
f32 WorldLabelScale() { return 1.0f; }
f32 EffectsVolume() { return g_fEffectsVolume; }
i32 MeasureSmallText(const char* text) { return ::MeasureTextWidth(text, 0, 1, true); }
const char* FormatDuration(i32 days, bool shortForm) { return ::FormatDuration(days, shortForm); }
const char* FormatMoney(f32 millions) { return ::FormatMoney(millions); }

}  // namespace view_links
