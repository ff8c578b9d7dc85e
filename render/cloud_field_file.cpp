// The cloud files: the field (three 66 × 66 grids of little-endian f32 u, v, p, border included) and
// the clouds' starting places (x and y of each cloud, little-endian f32).
#include <cmath>

#include "core/byte_order.h"
#include "render/clouds.h"
#include "render/wind_field.h"

void SetWindFieldAtRest(cWindField* field) {
  for (i32 r = 0; r < WIND_GRID_STRIDE; ++r)
    for (i32 c = 0; c < WIND_GRID_STRIDE; ++c) {
      field->u[r][c] = 0.0f;
      field->v[r][c] = 0.0f;
      field->p[r][c] = 1.0f;
    }
}

bool ParseCloudField(const u8* bytes, size_t size, cWindField* out) {
  if (bytes == nullptr || size < size_t(CLOUD_FIELD_FILE_BYTES)) return false;
  f32* grids[3] = {&out->u[0][0], &out->v[0][0], &out->p[0][0]};
  const u8* p = bytes;
  for (f32* g : grids)
    for (i32 k = 0; k < WIND_GRID_STRIDE * WIND_GRID_STRIDE; ++k, p += 4) {
      const f32 f = GetF32(p);
      if (!std::isfinite(f)) return false;
      g[k] = f;
    }
  return true;
}

void EncodeCloudField(const cWindField& field, u8* out) {
  const f32* grids[3] = {&field.u[0][0], &field.v[0][0], &field.p[0][0]};
  u8* p = out;
  for (const f32* g : grids)
    for (i32 k = 0; k < WIND_GRID_STRIDE * WIND_GRID_STRIDE; ++k, p += 4) {
      PutF32(p, g[k]);
    }
}

void EncodeCloudPlacement(const f32 xy[2 * CLOUD_COUNT], u8 out[CLOUD_PLACEMENT_FILE_BYTES]) {
  for (i32 k = 0; k < 2 * CLOUD_COUNT; ++k) PutF32(out + 4 * k, xy[k]);
}
