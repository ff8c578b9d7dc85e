/*
 * Turns amounts and day counts into short strings and cuts a line into words. The functions that
 * return a pointer each own a file-level buffer, while FormatMoneyInto and GetNextWord write to
 * the caller's memory. GetNextWord keeps its place in the caller's cursor, so repeated calls walk
 * through one line.
 */
#include "interface/text_formats.h"

#include <cmath>
#include <cstdio>

namespace {
char g_acMoneyText[FORMAT_BUFFER_BYTES];
char g_acDurationText[FORMAT_BUFFER_BYTES];
char g_acYearlyText[FORMAT_BUFFER_BYTES];

// Truncation toward zero, clamped to what an i32 holds; NaN gives 0.
i32 ClampToI32(f64 v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return i32(v);
}
}  // namespace

void FormatMoneyInto(char* out, size_t capacity, f32 millions) {
  if (out == nullptr || capacity == 0) return;
  // Below 1000 the fraction is cut off, so 999.9 shows as $999M. From 1000 up the value is first
  // rounded to whole millions, so 1999.6 becomes 2000 and shows as $2.0B.
  if (!(millions >= 1000.0f)) {
    std::snprintf(out, capacity, "$%dM", ClampToI32(f64(millions)));
    return;
  }
  const i32 n = ClampToI32(std::nearbyint(f64(millions)));
  std::snprintf(out, capacity, "$%d.%dB", n / 1000, (n / 100) % 10);
}

const char* FormatMoney(f32 millions) {
  FormatMoneyInto(g_acMoneyText, sizeof(g_acMoneyText), millions);
  return g_acMoneyText;
}

const char* FormatDuration(i32 days, bool shortForm) {
  // A month counts as 30 days: 100 days give m 3, r 10, w 1 and d 3, shown as 3m1w3d.
  const i32 m = days / 30, r = days - 30 * m, w = r / 7, d = r - 7 * w;
  i32 n = 0;
  g_acDurationText[0] = 0;
  auto append = [&](i32 v, char unit) {
    n += std::snprintf(g_acDurationText + n, sizeof(g_acDurationText) - size_t(n), "%d%c", v, unit);
  };
  if (m > 0) append(m, 'm');
  if (w > 0) append(w, 'w');
  if (d != 0 && !(shortForm && m > 0)) append(d, 'd');
  return g_acDurationText;
}

const char* FormatYearlyAmount(i32 millionsPerYear) {
  const i32 n = millionsPerYear;
  if (n < 100)
    std::snprintf(g_acYearlyText, sizeof(g_acYearlyText), "$%dM/year", n);
  else
    std::snprintf(g_acYearlyText, sizeof(g_acYearlyText), "$%d.%dB/yr", n / 1000, (n / 100) % 10);
  return g_acYearlyText;
}

bool GetNextWord(const char* line, i32* cursor, char* word, size_t capacity) {
  if (word != nullptr && capacity > 0) word[0] = 0;
  if (line == nullptr || cursor == nullptr || *cursor < 0 || word == nullptr || capacity == 0) return false;
  i32 i = *cursor;
  while (line[i] == ' ') ++i;
  size_t n = 0;
  bool copied = false;
  while (line[i] != 0 && line[i] != ' ' && line[i] != '\n' && line[i] != '\r') {
    if (n + 1 < capacity) word[n++] = line[i];
    copied = true;
    ++i;
  }
  word[n] = 0;
  // One line-end byte is taken per call, so after a carriage return and line feed pair the next
  // call stops on the line feed, copies nothing and returns false.
  if (line[i] == '\n' || line[i] == '\r') ++i;
  *cursor = i;
  return copied;
}
