#pragma once
// The message line: the one-line news ticker at the top centre of the game view. Senders post an
// entry with a duration; the head is shown (typing in) for its duration on the game clock, then the
// next one moves up. Main thread only.
#include "core/types.h"
#include "interface/hud_lines.h"

constexpr u32 MESSAGE_LINE_CAPACITY = 10;
constexpr u32 MESSAGE_LINE_TEXT_BYTES = 128;  // 127 characters kept
constexpr u32 MESSAGE_LINE_KEY_BASE = 412000;  // box keys 412000 to 412099
constexpr i32 TEXT_EMPLOYER_NOTICE = 122;
constexpr i32 TEXT_MONEY_DONATED_TO_YOU = 230;
constexpr i32 TEXT_FEEDBACK_REQUEST = 91;

enum eMessageLineMode : u32 {
  MESSAGE_LINE_APPEND = 0,
  MESSAGE_LINE_BEHIND_HEAD = 1,
  MESSAGE_LINE_REPLACE_HEAD = 2,
};

struct cMessageLineEntry {
  u32 flags;  // message box flags
  i32 kind;   // the text id of the message, or -1
  i32 param;  // for donations the donor's slot
  i32 value;  // for donations the money in $M summed so far
  u32 durationMs;
  char text[MESSAGE_LINE_TEXT_BYTES];  // empty: the entry is free
};

extern cMessageLineEntry g_aMessageLine[MESSAGE_LINE_CAPACITY];
extern u32 g_nMessageLineCount;  // used entries, always the first ones
extern u32 g_nMessageLineHeadStartMs;
extern f32 g_fMessageLineFade;
extern i32 g_nMessageLineSerial;
extern u32 g_nMessageLineDropped;

void PostMessageLine(const char* text, u32 durationMs, u32 flags, u32 mode, i32 kind, i32 param, i32 value);
void ClearMessageLine();
void UpdateMessageLine();
i32 FindMessageLineEntry(i32 kind);
i32 FindMessageLineEntryByParam(i32 kind, i32 param);
void PostFeedbackReminder();
