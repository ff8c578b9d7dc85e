#pragma once
// Names of army and facility types in three lengths.
#include "core/types.h"

// A name in three lengths with their widths in pixels of font 1 (measured by the interface's fonts,
// through the world's door).
struct cAbbreviatedName {
  char full[32];
  char shortened[32];
  char brief[32];
  i32 width[3];
  void MeasureWidths();
};
