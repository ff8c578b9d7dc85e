// The globe cursor's save block and the air-range setting byte on arbitrary bytes: an accepted
// cursor is a finite unit vector 9 degrees or more from either pole with flags 0 or 1; a refused
// block changes nothing.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "interface/air_range_display.h"
#include "interface/globe_cursor.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  if (size < size_t(GLOBE_CURSOR_SAVE_BYTES) + 1) return 0;
  u8 block[GLOBE_CURSOR_SAVE_BYTES];
  std::memcpy(block, data, sizeof(block));
  ResetGlobeCursor();
  const f32 before = g_vGlobeCursor[0];
  if (DecodeGlobeCursor(block)) {
    const f32* c = g_vGlobeCursor;
    const f32 len = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    if (!std::isfinite(len) || std::fabs(len - 1.0f) > 1e-3f) __builtin_trap();
    if (std::fabs(c[2]) > std::cos(0.15707964f) + 1e-3f) __builtin_trap();
    if (g_bCursorShown > 1 || g_bCursorShownByTutorial > 1) __builtin_trap();
  } else if (g_vGlobeCursor[0] != before) {
    __builtin_trap();
  }
  std::FILE* f = std::tmpfile();
  if (f == nullptr) return 0;
  std::fwrite(data + GLOBE_CURSOR_SAVE_BYTES, 1, 1, f);
  std::rewind(f);
  g_bShowOwnAirRanges = 1;
  ReadAirRangeSetting(f);
  std::fclose(f);
  if (g_bShowOwnAirRanges > 1) __builtin_trap();
  return 0;
}
