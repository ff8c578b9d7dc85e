/*
 * Holds two fixed-size queues of texts and draws them as glyph quads. The queue functions copy the
 * string and its settings, so the caller's buffer may change afterwards. RenderScreenTexts goes
 * through its queue once per font, since a batch is drawn with one bound font texture, and its
 * pass 2 empties the queue. RenderSmallLabels leaves the label count alone; in this code the two
 * reset functions set it to zero.
 */
#include "interface/texts.h"

#include <cmath>
#include <cstring>

#include "core/shell_state.h"
#include "interface/fonts.h"
#include "interface/interface_local.h"
#include "interface/message_boxes.h"
#include "render/quad_queue.h"
#include "render/render_states.h"
#include "render/shader_binders.h"

cScreenText g_aScreenTexts[SCREEN_TEXT_CAPACITY];
u32 g_nScreenTextCount = 0;
cSmallLabel g_aSmallLabels[SMALL_LABEL_CAPACITY];
u32 g_nSmallLabelCount = 0;
u32 g_nScreenTextsDropped = 0;
u32 g_nSmallLabelsDropped = 0;

namespace {
constexpr i32 kLabelFont = 1;  // the label pass binds font 1's texture

f32 BackBufferWidth() { return f32(g_nBackBufferWidth > 0 ? g_nBackBufferWidth : 1024); }
f32 SnapToTwoPixels(f32 x) {
  // half is the number of two-pixel steps across the screen. At width 1024, x 0.3 is 153.6 steps,
  // cut to 153, which is pixel 306.
  const f32 half = BackBufferWidth() * 0.5f;
  return std::trunc(x * half) / half;
}
void CopyText(char* out, size_t bytes, const char* text) {
  // strncpy writes no NUL when the text fills the space, so the last byte is set separately. A
  // null text is stored as an empty one.
  std::strncpy(out, text ? text : "", bytes - 1);
  out[bytes - 1] = 0;
}
i32 FontOf(u16 flagsAndFont) { return flagsAndFont >> 12; }

void BeginTextState(cGpuDevice* device, cGpuDepthStencilState* depth) {
  SetShader_Sprites();
  device->IASetPrimitiveTopology(GPU_TOPOLOGY_TRIANGLE_LIST);
  device->OMSetDepthStencilState(depth, 0);
  cGpuSamplerState* sampler = cRenderStates::m_pSamplerState_PointSample;
  device->PSSetSamplers(0, 1, &sampler);
  const f32 factor[4] = {0, 0, 0, 0};
  device->OMSetBlendState(cRenderStates::m_pBlendStateWithAlpha, factor, 0xFFFFFFFFu);
}
void BindFontTexture(cGpuDevice* device, i32 font) {
  cGpuShaderResourceView* view = cRenderStates::m_apSRViews[g_aFonts[font].m_nTexture];
  device->PSSetShaderResources(0, 1, &view);
}
}  // namespace

// Unlike ResetScreenTextQueues this clears the message boxes too. The counters of dropped texts
// run on through both.
void ResetTextSystem() {
  ClearMessageBoxes();
  g_nScreenTextCount = 0;
  g_nSmallLabelCount = 0;
}

void ResetScreenTextQueues() {
  g_nScreenTextCount = 0;
  g_nSmallLabelCount = 0;
}

void QueueScreenText(const char* text, i32 font, f32 x, f32 y, f32 rightEdge, const f32 colour[4], u32 flags,
                     f32 scale) {
  AssertInterfaceMainThread();
  if (g_nScreenTextCount >= SCREEN_TEXT_CAPACITY || !IsFontIndex(font)) {
    ++g_nScreenTextsDropped;
    return;
  }
  cScreenText& t = g_aScreenTexts[g_nScreenTextCount++];
  t.m_fX = (flags & TEXT_FLAG_KEEP_X) ? x : SnapToTwoPixels(x);
  t.m_fY = y;
  t.m_fRightEdge = rightEdge;
  t.m_fScale = scale;
  for (int i = 0; i < 4; ++i) t.m_afColour[i] = colour[i];
  // Font 2 with flags 0x104 is stored as 0x2104. Flag bits above the low twelve are cut off so
  // that they cannot alter the font.
  t.m_nFlagsAndFont = u16((flags & 0xFFF) | (u32(font) << 12));
  CopyText(t.m_acText, sizeof(t.m_acText), text);
}

void QueueSmallLabel(const char* text, i32 font, f32 x, f32 y, f32 rightEdge, const f32 colour[4], u32 flags,
                     f32 scale) {
  AssertInterfaceMainThread();
  // NaN passes the two greater-than tests, so it is caught by comparing each value with itself.
  // Negative positions are accepted. The checks come before an order number is taken, so a dropped
  // label uses none up.
  if (x > 1.0f || y > 1.0f || !(x == x) || !(y == y) || g_nSmallLabelCount >= SMALL_LABEL_CAPACITY) {
    ++g_nSmallLabelsDropped;
    return;
  }
  cSmallLabel& l = g_aSmallLabels[g_nSmallLabelCount++];
  l.m_fX = SnapToTwoPixels(x);
  l.m_fY = y;
  l.m_fRightEdge = rightEdge;
  l.m_fScale = scale;
  for (int i = 0; i < 4; ++i) l.m_afColour[i] = colour[i];
  // Labels and ordered quads share one front-to-back order.
  l.m_nOrder = u16(TakeQuadOrderNumber());
  // An unknown font does not drop the label as it does a screen text; it is stored as kLabelFont,
  // the font RenderSmallLabels draws with in either case.
  l.m_nFlagsAndFont = u16((flags & 0xFFF) | (u32(IsFontIndex(font) ? font : kLabelFont) << 12));
  CopyText(l.m_acText, sizeof(l.m_acText), text);
}

void RenderScreenTexts(i32 pass, i32) {
  AssertInterfaceMainThread();
  cGpuDevice* device = cRenderStates::m_pDevice;
  if (device != nullptr) {
    BeginTextState(device, cRenderStates::m_pDepthStencilState_NoZTest);
    for (i32 font = 0; font < FONT_COUNT; ++font) {
      BindFontTexture(device, font);
      cGlyphBatch batch;
      // Message boxes are handed this font's batch before the queued texts are added to it; pass 1
      // draws none.
      if (pass != 1) DrawMessageBoxes(pass, font, &batch);
      for (u32 i = 0; i < g_nScreenTextCount; ++i) {
        const cScreenText& t = g_aScreenTexts[i];
        if (i32(t.m_nFlagsAndFont & SCREEN_TEXT_PASS_MASK) != pass || FontOf(t.m_nFlagsAndFont) != font) continue;
        // EmitTextQuads moves the position it is given, so it gets copies and the queued text
        // stays unchanged.
        f32 x = t.m_fX, y = t.m_fY;
        EmitTextQuads(t.m_acText, &batch, font, &x, &y, t.m_fRightEdge, 0.05f, t.m_fScale, t.m_afColour, 32767,
                      t.m_nFlagsAndFont & 0xFFF, nullptr);
      }
      // This must come before the next font's texture is bound, or the waiting quads would be
      // drawn with the wrong glyphs.
      FlushGlyphBatch(&batch);
    }
  }
  // This stands outside the device test, so the queue is emptied even when nothing could be drawn.
  if (pass == 2) g_nScreenTextCount = 0;
}

void RenderSmallLabels(i32) {
  cGpuDevice* device = cRenderStates::m_pDevice;
  if (device == nullptr || g_nSmallLabelCount == 0) return;
  BeginTextState(device, cRenderStates::m_pDepthStencilState_ZTestButNoZWrite);
  BindFontTexture(device, kLabelFont);
  cGlyphBatch batch;
  for (u32 i = 0; i < g_nSmallLabelCount; ++i) {
    const cSmallLabel& l = g_aSmallLabels[i];
    f32 x = l.m_fX, y = l.m_fY;
    // The depth comes from the order number stored at queueing, not from a fixed value as for
    // screen texts, which keeps the label's place among the ordered quads.
    EmitTextQuads(l.m_acText, &batch, kLabelFont, &x, &y, l.m_fRightEdge, GetQuadOrderDepth(l.m_nOrder), l.m_fScale,
                  l.m_afColour, 32767, l.m_nFlagsAndFont & 0xFFF, nullptr);
  }
  FlushGlyphBatch(&batch);
}

const char* GetFittingName(const cAbbreviatedName& name, f32 maxWidth) {
  const f32 w = BackBufferWidth();
  // Pixel widths become fractions of the screen: 120 pixels of 1024 are about 0.117 and fit a
  // maxWidth of 0.12. The brief form is returned without a check, even if it is wider.
  if (f32(name.width[0]) / w <= maxWidth) return name.full;
  if (f32(name.width[1]) / w <= maxWidth) return name.shortened;
  return name.brief;
}
