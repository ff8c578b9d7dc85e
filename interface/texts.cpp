#include "interface/texts.h"

#include <cmath>
#include <cstdio>
#include <cstring>


u32 g_nScreenTextCount = 0;
u32 g_nSmallLabelCount = 0;

namespace {
// The entries of the text table that exist so far (both input wordings are equal for these).
struct sTextEntry {
  i32 id;
  const char* text;
};
const sTextEntry kTexts[] = {
    {189, "Controller detected."},
    {190, "Connection to controller lost."},
};
}  // namespace

const char* GetText(i32 textId) {
  for (const sTextEntry& e : kTexts)
    if (e.id == textId) return e.text;
  return "";
}
void FillMissingMouseWordings() {}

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

i32 MeasureTextWidth(const char* text, i32 start, i32, bool) {
  // Until the fonts exist every glyph counts 8 pixels.
  if (text == nullptr || start < 0) return 0;
  const size_t n = std::strlen(text);
  return size_t(start) >= n ? 0 : i32(n - size_t(start)) * 8;
}

void UpdateMessageBoxes() {}

const char* FormatMoney(f32 millions) {
  static char text[32];
  if (millions < 1000.0f) {
    std::snprintf(text, sizeof(text), "$%dM", i32(millions));
  } else {
    const i32 tenths = i32(std::lround(millions / 100.0f));
    std::snprintf(text, sizeof(text), "$%d.%dB", tenths / 10, tenths % 10);
  }
  return text;
}
