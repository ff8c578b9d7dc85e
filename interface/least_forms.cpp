/*
 * Puts a string or a number in place of the first matching placeholder, cutting the result to the
 * buffer.
 */
#include "interface/least_forms.h"

#include <cstdio>
#include <cstring>

#include "world/units.h"

static void FormatWithArg(char* out, u32 capacity, const char* text, const char* spec, const char* arg) {
  if (capacity == 0) return;
  out[0] = 0;
  if (text == nullptr) return;
  const char* at = std::strstr(text, spec);
  if (at == nullptr) {
    std::snprintf(out, capacity, "%s", text);
    return;
  }
  // The 2 skips the placeholder's two characters: "Build %d now" with 5 gives "Build 5 now". Later
  // placeholders stay as plain text.
  std::snprintf(out, capacity, "%.*s%s%s", i32(at - text), text, arg, at + 2);
}
void FormatTextWithString(char* out, u32 capacity, const char* text, const char* arg) {
  FormatWithArg(out, capacity, text, "%s", arg != nullptr ? arg : "");
}
void FormatTextWithInt(char* out, u32 capacity, const char* text, i32 arg) {
  char number[16];
  std::snprintf(number, sizeof(number), "%d", arg);
  FormatWithArg(out, capacity, text, "%d", number);
}
