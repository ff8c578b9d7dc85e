#pragma once
// The ten-entry message line, the timed message and the feedback reminder.
#include "core/types.h"

constexpr u32 MESSAGE_LINE_CAPACITY = 10;

enum eMessageLineMode : u32 {
  MESSAGE_LINE_APPEND = 0,
  MESSAGE_LINE_PUSH_FRONT = 1,
  MESSAGE_LINE_REPLACE_HEAD = 2,
};

struct cMessageLineEntry {
  char text[256];
  u32 durationMs;
  u32 flags;
  i32 kind;
  i32 param;
  i32 value;
};

struct cTimedMessage {
  char text[256];
  u32 untilMs;
  u8 shown;
};

extern cMessageLineEntry g_aMessageLine[MESSAGE_LINE_CAPACITY];
extern u32 g_nMessageLineCount;
extern cTimedMessage g_TimedMessage;

void PostMessageLine(const char* text, u32 durationMs, u32 flags, u32 mode, i32 kind, i32 param, i32 value);
void ClearMessageLine();
void UpdateMessageLine();
void PostFeedbackReminder();
void ClearTimedMessage();
void DrawTimedMessage();
