#pragma once
// The text table, the screen-text and small-label queues, the message boxes and text measuring.
#include "core/types.h"
#include "interface/text_layout.h"
#include "interface/text_table.h"
#include "world/names.h"

constexpr u32 SCREEN_TEXT_CAPACITY = 400;
constexpr u32 SMALL_LABEL_CAPACITY = 400;

extern u32 g_nScreenTextCount;
extern u32 g_nSmallLabelCount;

void ResetTextSystem();
void ResetScreenTextQueues();
void QueueScreenText(const char* text, i32 font, f32 x, f32 y, f32 rightEdge, const f32 colour[4], u32 flags,
                     f32 scale);
void QueueSmallLabel(const char* text, i32 font, f32 x, f32 y, f32 rightEdge, const f32 colour[4], u32 flags,
                     f32 scale);
void RenderScreenTexts(i32 pass, i32 iThreadSlot);
void RenderSmallLabels(i32 pass);
void UpdateMessageBoxes();
#include "interface/text_formats.h"
