/*
 * Converts the city lights between the bytes of their file and two separate arrays, positions and
 * brightness; decoding checks the values in a first pass and writes the arrays in a second, so a
 * rejected file leaves both as they were.
 */
#include "view/city_lights_file.h"

#include <cmath>

#include "core/byte_order.h"

bool DecodeCityLights(const u8* bytes, u64 size, f32* positions, f32* brightness, u32 capacity, u32* count) {
  *count = 0;
  if (bytes == nullptr || size < 4) return false;
  const u32 n = GetU32(bytes);
  // The sum is taken in 64 bits, so a huge n cannot wrap round and match size; n = 2 asks for 36
  // bytes.
  if (n > CITY_LIGHT_CAPACITY || n > capacity || u64(4) + u64(16) * n != size) return false;
  for (u32 i = 0; i < n; ++i) {
    const u8* p = bytes + 4 + 12 * size_t(i);
    const f32 x = GetF32(p), y = GetF32(p + 4), z = GetF32(p + 8);
    const f32 b = GetF32(bytes + 4 + 12 * size_t(n) + 4 * size_t(i));
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) || (x == 0 && y == 0 && z == 0)) return false;
    if (!std::isfinite(b) || !(b >= 0.0f)) return false;
  }
  GetF32Array(bytes + 4, positions, 3 * n);
  GetF32Array(bytes + 4 + 12 * size_t(n), brightness, n);
  *count = n;
  return true;
}

std::vector<u8> EncodeCityLights(const f32* positions, const f32* brightness, u32 count) {
  std::vector<u8> out(4 + 16 * size_t(count));
  PutU32(out.data(), count);
  PutF32Array(out.data() + 4, positions, 3 * count);
  PutF32Array(out.data() + 4 + 12 * size_t(count), brightness, count);
  return out;
}
