// The cloud field and cloud placement readers on arbitrary bytes: a field is accepted only whole and
// finite, and placed clouds stay inside cloud space.
#include <cmath>

#include "render/clouds.h"
#include "render/wind_field.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  static cWindField field;
  if (ParseCloudField(data, size, &field)) {
    for (int r = 0; r < WIND_GRID_STRIDE; ++r)
      for (int c = 0; c < WIND_GRID_STRIDE; ++c)
        if (!std::isfinite(field.u[r][c]) || !std::isfinite(field.p[r][c])) __builtin_trap();
  }
  for (cCloud& c : g_aClouds) c = {0, 0, 0, 0, 0, 1};
  ApplyCloudPlacement(data, size);
  for (const cCloud& c : g_aClouds)
    if (!(c.x >= -1.0f && c.x <= 1.0f && c.y >= -1.0f && c.y <= 1.0f)) __builtin_trap();
  return 0;
}
