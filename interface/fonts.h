#pragma once
// The four bitmap fonts and their metrics, the HUD font chosen by screen size, the world-label scale
// that follows the camera zoom, the 512 ms blink phase and the interface colours. Main thread only.
#include "core/types.h"

constexpr i32 FONT_COUNT = 4;
constexpr i32 FONT_GLYPH_CODES = 200;

struct cFontMetrics {
  i32 m_nTexture;        // texture-table entry
  i32 m_nTextureWidth;   // pixels
  i32 m_nLineHeight;     // pixels
  i32 m_nSpaceWidth;
  i32 m_nFlagWidth;
  i32 m_nLetterSpacing;  // added between glyphs (negative: the cells overlap)
  i32 m_nLastGlyph;      // the last code with a width
};
extern const cFontMetrics g_aFonts[FONT_COUNT];

// Left edge of each glyph in its font texture, generated with the textures (tools/fontgen).
extern const i32 g_aFontGlyphEdges[FONT_COUNT][FONT_GLYPH_CODES];

inline bool IsFontIndex(i32 font) { return font >= 0 && font < FONT_COUNT; }

// HUD metrics, set by ChooseHudFont after every device creation or resize.
extern i32 g_nHudFont;         // 0, or 3 on screens of 1 440 000 pixels and more
extern i32 g_nHudLineHeight;   // 18 or 27 pixels
extern i32 g_nHudBoxHeight;    // 20 or 30 pixels
extern f32 g_fHudBoxHeight;    // the box height as a fraction of the back-buffer height
void ChooseHudFont();

// The scale of the world view's city labels, from the camera zoom.
extern f32 g_fWorldLabelScale;
void UpdateWorldLabelScale();
f32 ComputeWorldLabelScale(f32 zoom);

// Bit 9 of the real clock: 512 ms on, 512 ms off.
bool IsBlinkPhaseOn();

// The interface colours.
extern const f32 g_colUiText[4];          // pale green: default text and HUD colour
extern const f32 g_colUiTextHalf[4];
extern const f32 g_colUiTextQuarter[4];
extern const f32 g_colUiHighlight[4];     // orange
extern const f32 g_colWhite[4];
extern const f32 g_colMessageLineYellow[4];
