/*
 * Queues the one-line prompts, keeps one timed message that gives way to them, and drives a list
 * that scrolls by itself. The line count links the first two: it sets how far along the stack a
 * prompt stands, and while it is above zero the timed message is dropped. For the list,
 * UpdateScrollOffset stores the layout and rewinds the shared row cursor; NextVisibleScrollRow
 * then hands out rows until it returns false, so the update must come first.
 */
#include "interface/hud_lines.h"

#include <cstring>

#include "core/clocks.h"
#include "core/shell_state.h"
#include "input/gamepad.h"
#include "interface/fonts.h"
#include "interface/frontend.h"
#include "interface/hud.h"
#include "interface/message_line.h"
#include "interface/texts.h"
#include "render/screen_passes.h"

i32 g_nHudLineCount = 0;
cTimedMessage g_TimedMessage = {};

namespace {
struct cScrollIteration {
  f32 top = 0, bottom = 0, rowHeight = 0;
  i32 rowCount = 0, next = 0;
};
cScrollIteration g_ScrollIteration;

// Frontend lines stand above the tab strip when the tab shows one.
f32 FrontendLineBase() { return g_nFrontendTab >= 0 && g_nFrontendTab != FRONTEND_TAB_OPERATION_SELECTION ? 0.91f : 0.95f; }
}  // namespace

// A count left over from the last tick would push new lines further along and make
// DrawTimedMessage drop its message.
void ResetHudLineStack() { g_nHudLineCount = 0; }

void AddHudLine(const char* text, bool frontendLine, const f32 colour[4], bool force) {
  f32 c[4] = {colour[0], colour[1], colour[2], colour[3]};
  const f32 before = f32(g_nHudLineCount);
  if (frontendLine) {
    // The caller's alpha is replaced: frontend lines strengthen as the dim value rises, game lines
    // as it falls.
    c[3] = g_fScreenDim;
    QueueScreenText(text, g_nHudFont, 0.0f, FrontendLineBase() - g_fHudBoxHeight * before, 1.0f, c, TEXT_FLAG_CENTRED, 1.0f);
  } else if (force || (!g_bHideHudLines && !g_bOperationOverHud)) {
    c[3] = 1.0f - g_fScreenDim;
    // With a box height of 0.03 and no message line the first prompt is at 0.067 and the second at
    // 0.097; a full message line moves both down one row.
    const f32 y = 2.0f * g_fHudBoxHeight + 0.007f + (before + g_fMessageLineFade) * g_fHudBoxHeight;
    QueueScreenText(text, g_nHudFont, 0.0f, y, 1.0f, c, TEXT_FLAG_CENTRED, 1.0f);
  }
  ++g_nHudLineCount;
  g_TimedMessage.m_nExpiryMs = 0;  // a HUD line cancels the timed message for good
}

void SetTimedMessage(const char* text, bool set, const f32 colour[4], u32 durationMs) {
  if (!set) return;
  std::strncpy(g_TimedMessage.m_acText, text ? text : "", sizeof(g_TimedMessage.m_acText) - 1);
  g_TimedMessage.m_acText[sizeof(g_TimedMessage.m_acText) - 1] = 0;
  for (int i = 0; i < 4; ++i) g_TimedMessage.m_afColour[i] = colour[i];
  g_TimedMessage.m_nExpiryMs = g_RealClock.timeMs + durationMs;
  // Zero means no message, so an expiry that wraps to exactly 0 is moved on by 1 ms.
  if (g_TimedMessage.m_nExpiryMs == 0) g_TimedMessage.m_nExpiryMs = 1;
}

void ClearTimedMessage() { std::memset(&g_TimedMessage, 0, sizeof(g_TimedMessage)); }

void DrawTimedMessage() {
  if (!IsFrontendOpen()) g_TimedMessage.m_nExpiryMs = 0;
  if (g_TimedMessage.m_nExpiryMs == 0) return;
  // The signed difference keeps the test right when the millisecond clock wraps.
  if (i32(g_RealClock.timeMs - g_TimedMessage.m_nExpiryMs) >= 0 || g_nHudLineCount > 0) {
    g_TimedMessage.m_nExpiryMs = 0;
    return;
  }
  f32 c[4] = {g_TimedMessage.m_afColour[0], g_TimedMessage.m_afColour[1], g_TimedMessage.m_afColour[2], g_fScreenDim};
  QueueScreenText(g_TimedMessage.m_acText, g_nHudFont, 0.0f, FrontendLineBase(), 1.0f, c, TEXT_FLAG_CENTRED, 1.0f);
}

void UpdateScrollOffset(cScrollState* s, f32 rowHeight, i32 rowCount, f32 top, f32 bottom, i32 elapsedMs) {
  g_ScrollIteration = {top, bottom, rowHeight, rowCount, 0};
  const f32 overflow = f32(rowCount) * rowHeight - (bottom - top);
  if (!(overflow > 0.0f)) {
    s->m_fOffset = 0.0f;
    return;
  }
  if (s->m_nPauseMs > 0) {
    s->m_nPauseMs = s->m_nPauseMs > elapsedMs ? s->m_nPauseMs - elapsedMs : 0;
    return;
  }
  f32 stick[2];
  GetLeftStick(stick, false);
  s->m_fOffset -= f32(elapsedMs) * stick[1] * 0.0001f;
  if (stick[1] > 0.1f) s->m_nDirection = 0;
  if (stick[1] < -0.1f) s->m_nDirection = 1;
  // The automatic step is one pixel a call, whatever the elapsed time; only the stick's share
  // scales with it.
  const f32 pixel = 1.0f / f32(g_nBackBufferHeight > 0 ? g_nBackBufferHeight : 768);
  s->m_fOffset += s->m_nDirection == 1 ? pixel : -pixel;
  if (s->m_fOffset >= overflow) {
    s->m_fOffset = overflow;
    s->m_nDirection = 0;
    s->m_nPauseMs = 600;
  } else if (s->m_fOffset <= 0.0f) {
    s->m_fOffset = 0.0f;
    s->m_nDirection = 1;
    s->m_nPauseMs = 600;
  }
}

bool NextVisibleScrollRow(const cScrollState* s, i32* row, f32* y, f32* alpha) {
  cScrollIteration& it = g_ScrollIteration;
  *alpha = 1.0f;
  while (it.next < it.rowCount) {
    f32 ry = f32(it.next) * it.rowHeight - s->m_fOffset;
    // With rows of 0.05 and an offset of 0.12, rows 0 and 1 are skipped and row 2, at -0.02, gets
    // alpha 0.6.
    if (ry < -it.rowHeight) {
      ++it.next;
      continue;
    }
    if (ry < 0.0f) *alpha = ry / it.rowHeight + 1.0f;
    ry += it.top;
    if (ry > it.bottom + it.rowHeight) return false;
    if (ry > it.bottom) *alpha = 1.0f - (ry - it.bottom) / it.rowHeight;
    *row = it.next++;
    *y = ry;
    return true;
  }
  return false;
}
