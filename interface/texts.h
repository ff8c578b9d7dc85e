#pragma once
// The text table, the screen-text and small-label queues, the message boxes and text measuring.
#include "core/types.h"
#include "world/names.h"

constexpr u32 SCREEN_TEXT_CAPACITY = 400;
constexpr u32 SMALL_LABEL_CAPACITY = 400;

extern u32 g_nScreenTextCount;
extern u32 g_nSmallLabelCount;

// The text of an id in the current input wording; an unknown id gives "".
const char* GetText(i32 textId);
void FillMissingMouseWordings();
void ResetTextSystem();
void ResetScreenTextQueues();
void QueueScreenText(const char* text, i32 font, f32 x, f32 y, f32 rightEdge, const f32 colour[4], u32 flags,
                     f32 scale);
void QueueSmallLabel(const char* text, i32 font, f32 x, f32 y, f32 rightEdge, const f32 colour[4], u32 flags,
                     f32 scale);
void RenderScreenTexts(i32 pass, i32 iThreadSlot);
void RenderSmallLabels(i32 pass);
i32 MeasureTextWidth(const char* text, i32 start, i32 font, bool wholeText);
void UpdateMessageBoxes();
// "$%dM" below 1000 millions, else "$%d.%dB"; the text lives until the next call.
const char* FormatMoney(f32 millions);
