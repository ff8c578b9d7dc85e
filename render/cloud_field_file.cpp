// The cloud field file: three 66 × 66 grids of little-endian f32 (u, v, p), border included.
#include <cmath>
#include <cstring>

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
      const u32 bits = u32(p[0]) | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24);
      f32 f;
      std::memcpy(&f, &bits, 4);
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
      u32 bits;
      std::memcpy(&bits, &g[k], 4);
      p[0] = u8(bits);
      p[1] = u8(bits >> 8);
      p[2] = u8(bits >> 16);
      p[3] = u8(bits >> 24);
    }
}
