/*
 * Holds the font metrics and interface colours, and derives two values from the display state.
 * ChooseHudFont turns the back-buffer size into the HUD font and its heights, which go stale if it
 * is not run again after a resize. UpdateWorldLabelScale stores the label scale computed from the
 * camera zoom.
 */
#include "interface/fonts.h"

#include <cmath>

#include "core/clocks.h"
#include "core/shell_state.h"
#include "render/camera_control.h"

const cFontMetrics g_aFonts[FONT_COUNT] = {
    {31, 2400, 20, 6, 30, -2, 160},
    {32, 2400, 14, 4, 16, 0, 137},
    {33, 4800, 60, 20, 80, 0, 131},
    {34, 3600, 30, 9, 45, -1, 160},
};

i32 g_nHudFont = 0;
i32 g_nHudLineHeight = 18;
i32 g_nHudBoxHeight = 20;
f32 g_fHudBoxHeight = 20.0f / 1080.0f;
f32 g_fWorldLabelScale = 1.0f;

const f32 g_colUiText[4] = {0.65f, 1.0f, 0.6f, 1.0f};
const f32 g_colUiTextHalf[4] = {0.325f, 0.5f, 0.3f, 1.0f};
const f32 g_colUiTextQuarter[4] = {0.1625f, 0.25f, 0.15f, 1.0f};
const f32 g_colUiHighlight[4] = {1.0f, 0.75f, 0.45f, 1.0f};
const f32 g_colWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const f32 g_colMessageLineYellow[4] = {1.0f, 1.0f, 0.25f, 1.0f};

void ChooseHudFont() {
  const i32 w = g_nBackBufferWidth > 0 ? g_nBackBufferWidth : 1024;
  const i32 h = g_nBackBufferHeight > 0 ? g_nBackBufferHeight : 768;
  // 1600 by 900 is exactly 1,440,000 and counts as large; the 64-bit product cannot overflow.
  const bool large = i64(w) * i64(h) >= 1440000;
  g_nHudFont = large ? 3 : 0;
  g_nHudLineHeight = large ? 27 : 18;
  g_nHudBoxHeight = large ? 30 : 20;
  g_fHudBoxHeight = f32(g_nHudBoxHeight) / f32(h);
}

f32 ComputeWorldLabelScale(f32 zoom) {
  static const f32 kScales[12] = {0.2f, 0.25f, 1.0f / 3.0f, 0.4f, 0.5f, 0.75f, 1.0f, 1.5f, 2.0f, 3.0f, 5.0f, 8.0f};
  if (!std::isfinite(zoom)) zoom = 0.0f;
  const f32 f = std::floor(zoom);
  // Zoom 1.5 gives f = 1, i = 1 and t = 0.5, so the result is halfway between 0.25 and 0.2: 0.225.
  // From zoom 2 up both entries are the first, 0.2.
  const i32 i = i32(std::fmax(0.0f, std::fmin(11.0f, 2.0f - f)));
  const f32 t = zoom - f;
  return kScales[i] * (1.0f - t) + kScales[i > 0 ? i - 1 : 0] * t;
}

void UpdateWorldLabelScale() { g_fWorldLabelScale = ComputeWorldLabelScale(g_fCameraZoom); }

bool IsBlinkPhaseOn() { return (g_RealClock.timeMs & 0x200u) != 0; }
