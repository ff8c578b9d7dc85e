/*
 * Keeps a queue of at most ten short texts and shows the first one as a message box. Posting puts
 * an entry at the end, behind the head or over the head. UpdateMessageLine has to run every tick:
 * it shows the head again under the same box key and drops it once its time on the game clock is
 * over. Each new head takes the next serial and with it a new key, so it types in as a box of its
 * own while the previous one fades out.
 */
#include "interface/message_line.h"

#include <cstring>

#include "core/clocks.h"
#include "core/shell_state.h"
#include "input/gamepad.h"
#include "interface/fonts.h"
#include "interface/interface_local.h"
#include "interface/message_boxes.h"
#include "interface/text_format.h"
#include "interface/texts.h"
#include "render/colours.h"
#include "world/players.h"

cMessageLineEntry g_aMessageLine[MESSAGE_LINE_CAPACITY];
u32 g_nMessageLineCount = 0;
u32 g_nMessageLineHeadStartMs = 0;
f32 g_fMessageLineFade = 0.0f;
i32 g_nMessageLineSerial = 0;
// Counts both an append refused by a full queue and a waiting entry pushed off its end.
u32 g_nMessageLineDropped = 0;

namespace {
constexpr u32 kPadNoticeMs = 1000;
constexpr u32 kFeedbackEveryMs = 300000;
constexpr u32 kFeedbackShownMs = 10000;

// Zeroing the whole entry first keeps the text terminated when strncpy fills all 127 characters. A
// null text becomes an empty one.
void FillEntry(cMessageLineEntry& e, const char* text, u32 durationMs, u32 flags, i32 kind, i32 param, i32 value) {
  std::memset(&e, 0, sizeof(e));
  std::strncpy(e.text, text ? text : "", sizeof(e.text) - 1);
  e.durationMs = durationMs;
  e.flags = flags;
  e.kind = kind;
  e.param = param;
  e.value = value;
}

// The serial wraps after 99, which keeps the box keys inside the range reserved for the line.
void NewHead() {
  g_nMessageLineHeadStartMs = g_GameClock.timeMs;
  g_nMessageLineSerial = (g_nMessageLineSerial + 1) % 100;
}

// Text 230 written anew for a donor's summed money.
void WriteDonationText(cMessageLineEntry& e) {
  const i32 donor = e.param >= 0 && e.param < i32(PLAYER_COUNT) ? e.param : 0;
  char money[FORMAT_BUFFER_BYTES];
  FormatMoneyInto(money, sizeof(money), f32(e.value));
  FormatText<TEXT_MONEY_DONATED_TO_YOU>(e.text, sizeof(e.text), donor, g_aPlayers[donor].m_acName, money);
}
}  // namespace

i32 FindMessageLineEntry(i32 kind) {
  for (u32 i = 0; i < g_nMessageLineCount; ++i)
    if (g_aMessageLine[i].kind == kind) return i32(i);
  return -1;
}

i32 FindMessageLineEntryByParam(i32 kind, i32 param) {
  for (u32 i = 0; i < g_nMessageLineCount; ++i)
    if (g_aMessageLine[i].kind == kind && g_aMessageLine[i].param == param) return i32(i);
  return -1;
}

void PostMessageLine(const char* text, u32 durationMs, u32 flags, u32 mode, i32 kind, i32 param, i32 value) {
  AssertInterfaceMainThread();
  if (kind == TEXT_EMPLOYER_NOTICE && FindMessageLineEntry(kind) >= 0) return;  // once is enough
  if (kind == TEXT_MONEY_DONATED_TO_YOU) {
    // Donations of one donor merge into one entry, the one being shown included.
    const i32 i = FindMessageLineEntryByParam(kind, param);
    if (i >= 0) {
      // Only the sum and the text change: 5 followed by 3 gives one entry of 8 that keeps its
      // place, duration and start time.
      g_aMessageLine[i].value += value;
      WriteDonationText(g_aMessageLine[i]);
      return;
    }
  }
  switch (mode) {
    case MESSAGE_LINE_APPEND:
      if (g_nMessageLineCount >= MESSAGE_LINE_CAPACITY) {
        ++g_nMessageLineDropped;
        return;
      }
      FillEntry(g_aMessageLine[g_nMessageLineCount], text, durationMs, flags, kind, param, value);
      if (++g_nMessageLineCount == 1) NewHead();
      return;
    case MESSAGE_LINE_BEHIND_HEAD:
      if (g_nMessageLineCount == 0) {
        FillEntry(g_aMessageLine[0], text, durationMs, flags, kind, param, value);
        g_nMessageLineCount = 1;
        NewHead();
        return;
      }
      if (g_nMessageLineCount == MESSAGE_LINE_CAPACITY) ++g_nMessageLineDropped;  // the last waiting entry
      // Opens slot 1 by moving the waiting entries back. With 4 entries, 3 move; with 10 only 8
      // can, and the last is overwritten.
      std::memmove(&g_aMessageLine[2], &g_aMessageLine[1],
                   (g_nMessageLineCount < MESSAGE_LINE_CAPACITY ? g_nMessageLineCount - 1 : MESSAGE_LINE_CAPACITY - 2) *
                       sizeof(cMessageLineEntry));
      FillEntry(g_aMessageLine[1], text, durationMs, flags, kind, param, value);
      if (g_nMessageLineCount < MESSAGE_LINE_CAPACITY) ++g_nMessageLineCount;
      return;
    // The entries waiting behind the head stay queued, and the old head is lost.
    case MESSAGE_LINE_REPLACE_HEAD:
      FillEntry(g_aMessageLine[0], text, durationMs, flags, kind, param, value);
      if (g_nMessageLineCount == 0) g_nMessageLineCount = 1;
      NewHead();
      return;
    default:
      return;
  }
}

void ClearMessageLine() {
  g_nMessageLineCount = 0;
  g_fMessageLineFade = 0.0f;
}

void UpdateMessageLine() {
  AssertInterfaceMainThread();
  // The pad's connection notices reach the line as an edge of the gamepad.
  const i32 padNotice = TakePadNotice();
  if (padNotice >= 0) PostMessageLine(GetText(padNotice), kPadNoticeMs, 0, MESSAGE_LINE_REPLACE_HEAD, -1, -1, -1);

  const f32 dt = g_GameClock.dtSeconds;
  if (g_nMessageLineCount == 0) {
    // The fade moves by 2 per second, so a full change takes half a second.
    g_fMessageLineFade = g_fMessageLineFade - 2.0f * dt > 0.0f ? g_fMessageLineFade - 2.0f * dt : 0.0f;
    return;
  }
  const cMessageLineEntry& head = g_aMessageLine[0];
  const f32 w = f32(g_nBackBufferWidth > 0 ? g_nBackBufferWidth : 1024);
  // Centres the text: a width of 256 on a 1024 wide buffer starts at 0.5 - 0.125 = 0.375.
  const f32 x = 0.5f - f32(MeasureTextWidth(head.text, 0, g_nHudFont, true)) * 0.5f / w;
  f32 colour[4];
  LerpColour(colour, g_colWhite, g_colMessageLineYellow, g_fFlicker);  // a yellow that flickers toward white
  ShowMessageBox(1, head.text, MESSAGE_LINE_KEY_BASE + u32(g_nMessageLineSerial), g_nHudFont, x, 2.0f * g_fHudBoxHeight + 0.007f,
                 1.0f, BOX_SHOW_TYPEWRITER, BOX_HIDE_FADE, head.flags, true, false, 1.0f, colour, false);
  g_fMessageLineFade = g_fMessageLineFade + 2.0f * dt < 1.0f ? g_fMessageLineFade + 2.0f * dt : 1.0f;
  // The count is at least 1 here, so the move size cannot underflow. `head` refers to slot 0 and
  // means the next entry after the move.
  if (g_GameClock.timeMs - g_nMessageLineHeadStartMs > head.durationMs) {
    std::memmove(&g_aMessageLine[0], &g_aMessageLine[1], (g_nMessageLineCount - 1) * sizeof(cMessageLineEntry));
    --g_nMessageLineCount;
    g_nMessageLineHeadStartMs = g_GameClock.timeMs;
    g_nMessageLineSerial = (g_nMessageLineSerial + 1) % 100;
  }
}

void PostFeedbackReminder() {
  if (g_nMessageLineCount != 0) return;
  // The quotients differ only in the tick that crosses a five minute boundary, as from 299990 to
  // 300006. If the line is busy in that tick, the reminder waits for the next boundary.
  if (g_GameClock.timeMs / kFeedbackEveryMs != g_GameClock.prevTimeMs / kFeedbackEveryMs)
    PostMessageLine(GetText(TEXT_FEEDBACK_REQUEST), kFeedbackShownMs, 0, MESSAGE_LINE_APPEND, -1, -1, -1);
}
