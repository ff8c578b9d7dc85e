#include "interface/texts.h"

#include <cmath>
#include <cstdio>
#include <cstring>


u32 g_nScreenTextCount = 0;
u32 g_nSmallLabelCount = 0;


void ResetTextSystem() {
  g_nScreenTextCount = 0;
  g_nSmallLabelCount = 0;
}

void ResetScreenTextQueues() {
  g_nScreenTextCount = 0;
  g_nSmallLabelCount = 0;
}

void QueueScreenText(const char*, i32, f32, f32, f32, const f32*, u32, f32) {
  if (g_nScreenTextCount < SCREEN_TEXT_CAPACITY) ++g_nScreenTextCount;
}

void QueueSmallLabel(const char*, i32, f32, f32, f32, const f32*, u32, f32) {
  if (g_nSmallLabelCount < SMALL_LABEL_CAPACITY) ++g_nSmallLabelCount;
}

void RenderScreenTexts(i32 pass, i32) {
  if (pass == 2) g_nScreenTextCount = 0;
}

void RenderSmallLabels(i32) {}


void UpdateMessageBoxes() {}

