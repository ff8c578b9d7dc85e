// The city lights reader on arbitrary bytes: a refused file keeps no lights; an accepted one holds only
// finite lights.
#include <cmath>
#include <vector>

#include "view/city_lights_file.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  static f32 positions[CITY_LIGHT_CAPACITY * 3], brightness[CITY_LIGHT_CAPACITY];
  u32 n = 12345;
  const bool ok = DecodeCityLights(data, size, positions, brightness, CITY_LIGHT_CAPACITY, &n);
  if (!ok && n != 0) __builtin_trap();
  if (ok && (4 + 16 * u64(n) != size || n > CITY_LIGHT_CAPACITY)) __builtin_trap();
  for (u32 i = 0; ok && i < n; ++i)
    if (!std::isfinite(positions[3 * i]) || !(brightness[i] >= 0.0f)) __builtin_trap();
  return 0;
}
