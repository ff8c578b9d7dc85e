#include "interface/message_line.h"

#include <cstring>

#include "input/gamepad.h"
#include "interface/texts.h"

cMessageLineEntry g_aMessageLine[MESSAGE_LINE_CAPACITY];
u32 g_nMessageLineCount = 0;
cTimedMessage g_TimedMessage = {};

namespace {
constexpr u32 PAD_NOTICE_MS = 1000;

void FillEntry(cMessageLineEntry& e, const char* text, u32 durationMs, u32 flags, i32 kind, i32 param, i32 value) {
  std::memset(&e, 0, sizeof(e));
  if (text != nullptr) std::strncpy(e.text, text, sizeof(e.text) - 1);
  e.durationMs = durationMs;
  e.flags = flags;
  e.kind = kind;
  e.param = param;
  e.value = value;
}
}  // namespace

void PostMessageLine(const char* text, u32 durationMs, u32 flags, u32 mode, i32 kind, i32 param, i32 value) {
  if (mode == MESSAGE_LINE_REPLACE_HEAD && g_nMessageLineCount > 0) {
    FillEntry(g_aMessageLine[0], text, durationMs, flags, kind, param, value);
    return;
  }
  if (mode == MESSAGE_LINE_PUSH_FRONT || mode == MESSAGE_LINE_REPLACE_HEAD) {
    // A full line drops its last entry to make room at the front.
    const u32 keep = g_nMessageLineCount < MESSAGE_LINE_CAPACITY ? g_nMessageLineCount : MESSAGE_LINE_CAPACITY - 1;
    std::memmove(&g_aMessageLine[1], &g_aMessageLine[0], keep * sizeof(cMessageLineEntry));
    FillEntry(g_aMessageLine[0], text, durationMs, flags, kind, param, value);
    g_nMessageLineCount = keep + 1;
    return;
  }
  if (g_nMessageLineCount >= MESSAGE_LINE_CAPACITY) return;
  FillEntry(g_aMessageLine[g_nMessageLineCount++], text, durationMs, flags, kind, param, value);
}

void ClearMessageLine() { g_nMessageLineCount = 0; }
void UpdateMessageLine() {
  // The pad's connection notices reach the line as an edge of the gamepad.
  const i32 padNotice = TakePadNotice();
  if (padNotice >= 0) PostMessageLine(GetText(padNotice), PAD_NOTICE_MS, 0, MESSAGE_LINE_REPLACE_HEAD, -1, -1, -1);
}
void PostFeedbackReminder() {}
void ClearTimedMessage() { std::memset(&g_TimedMessage, 0, sizeof(g_TimedMessage)); }
void DrawTimedMessage() {}
