#pragma once
// Screen texts and small labels: texts queued for one frame and drawn by the frame render's three
// text passes (screen texts and message boxes) and inside the quad queue's flush (small labels, which
// stand among the quads of the world view). Main thread only.
#include "core/types.h"
#include "interface/text_formats.h"
#include "interface/text_layout.h"
#include "interface/text_table.h"
#include "world/names.h"

constexpr u32 SCREEN_TEXT_CAPACITY = 400;
constexpr u32 SMALL_LABEL_CAPACITY = 400;
constexpr u32 SCREEN_TEXT_BYTES = 128;  // 127 characters kept
constexpr u32 SMALL_LABEL_BYTES = 40;   // 39 characters kept

// Screen text flags (with the layout's TEXT_FLAG_CENTRED, _KEEP_X and _NO_GLOW): bits 0-1 the pass.
constexpr u32 SCREEN_TEXT_PASS_MASK = 0x3;

struct cScreenText {
  f32 m_fX, m_fY, m_fRightEdge, m_fScale;
  f32 m_afColour[4];
  u16 m_nFlagsAndFont;  // low 12 bits the flags, high 4 bits the font
  char m_acText[SCREEN_TEXT_BYTES];
};
struct cSmallLabel {
  f32 m_fX, m_fY, m_fRightEdge, m_fScale;
  f32 m_afColour[4];
  u16 m_nOrder;  // the quad queue's order number when it was queued
  u16 m_nFlagsAndFont;
  char m_acText[SMALL_LABEL_BYTES];
};

extern cScreenText g_aScreenTexts[SCREEN_TEXT_CAPACITY];
extern u32 g_nScreenTextCount;
extern cSmallLabel g_aSmallLabels[SMALL_LABEL_CAPACITY];
extern u32 g_nSmallLabelCount;
extern u32 g_nScreenTextsDropped;
extern u32 g_nSmallLabelsDropped;

void ResetTextSystem();
void ResetScreenTextQueues();
void QueueScreenText(const char* text, i32 font, f32 x, f32 y, f32 rightEdge, const f32 colour[4], u32 flags,
                     f32 scale);
void QueueSmallLabel(const char* text, i32 font, f32 x, f32 y, f32 rightEdge, const f32 colour[4], u32 flags,
                     f32 scale);
// Pass 1 before the scene fade and the menu dimming, 0 after the dimming, 2 after the tutorial's mask;
// pass 2 empties the screen text queue.
void RenderScreenTexts(i32 pass, i32 iThreadSlot);
void RenderSmallLabels(i32 pass);
// The longest of a name's three variants that fits the width (a fraction of the back buffer).
const char* GetFittingName(const cAbbreviatedName& name, f32 maxWidth);
