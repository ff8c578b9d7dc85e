#include "view/city_glow_cells.h"

#include <algorithm>
#include <cmath>

namespace {
// A light's widened rectangle in pixels (x0, y0, x1, y1, y down); false when a corner is near the
// camera's plane.
bool LightRect(const f32* c, f32 minW, f32 W, f32 H, f32 margin, f32 out[4]) {
  constexpr f32 kFar = 3.0e38f;
  f32 lo[2] = {kFar, kFar}, hi[2] = {-kFar, -kFar};
  for (int k = 0; k < 4; ++k) {
    const f32 x = c[3 * k], y = c[3 * k + 1], w = c[3 * k + 2];
    if (!(w > minW)) return false;
    lo[0] = std::min(lo[0], x / w), lo[1] = std::min(lo[1], y / w);
    hi[0] = std::max(hi[0], x / w), hi[1] = std::max(hi[1], y / w);
  }
  out[0] = (lo[0] * 0.5f + 0.5f) * W - margin;
  out[2] = (hi[0] * 0.5f + 0.5f) * W + margin;
  out[1] = (0.5f - hi[1] * 0.5f) * H - margin;
  out[3] = (0.5f - lo[1] * 0.5f) * H + margin;
  // Not finite (a corner projected from a bad position): the whole screen.
  return std::isfinite(out[0] + out[1] + out[2] + out[3]);
}
}  // namespace

void CoverCityGlowCells(const f32* corners, u32 lights, f32 minW, u32 width, u32 height, u32 cellSize, f32 margin,
                        std::vector<sScreenRect>* rects) {
  rects->clear();
  if (lights == 0 || width == 0 || height == 0) return;
  const f32 W = f32(width), H = f32(height);
  const sScreenRect whole = {0, 0, width, height};
  if (cellSize == 0) {
    f32 u[4] = {W, H, 0, 0};
    for (u32 i = 0; i < lights; ++i) {
      f32 r[4];
      if (!LightRect(corners + 12 * i, minW, W, H, margin, r)) {
        rects->push_back(whole);
        return;
      }
      u[0] = std::min(u[0], r[0]), u[1] = std::min(u[1], r[1]);
      u[2] = std::max(u[2], r[2]), u[3] = std::max(u[3], r[3]);
    }
    const f32 x0 = std::max(0.0f, std::floor(u[0])), y0 = std::max(0.0f, std::floor(u[1]));
    const f32 x1 = std::min(W, std::ceil(u[2])), y1 = std::min(H, std::ceil(u[3]));
    if (x0 < x1 && y0 < y1) rects->push_back({u32(x0), u32(y0), u32(x1), u32(y1)});
    return;
  }
  // The grid's cells the lights touch.
  const u32 nx = (width + cellSize - 1) / cellSize, ny = (height + cellSize - 1) / cellSize;
  const f32 cell = f32(cellSize);
  std::vector<u8> touched(size_t(nx) * ny, 0);
  for (u32 i = 0; i < lights; ++i) {
    f32 r[4];
    if (!LightRect(corners + 12 * i, minW, W, H, margin, r)) {
      rects->push_back(whole);
      return;
    }
    // Cells [cx0, cx1) x [cy0, cy1), within the grid; a rectangle beyond the screen touches none.
    if (!(r[2] > 0.0f && r[3] > 0.0f && r[0] < W && r[1] < H)) continue;
    const u32 cx0 = u32(std::max(0.0f, r[0]) / cell), cy0 = u32(std::max(0.0f, r[1]) / cell);
    const u32 cx1 = std::min(nx, u32(std::ceil(std::min(W, r[2]) / cell)));
    const u32 cy1 = std::min(ny, u32(std::ceil(std::min(H, r[3]) / cell)));
    for (u32 y = cy0; y < cy1; ++y) std::fill(touched.begin() + y * nx + cx0, touched.begin() + y * nx + cx1, u8(1));
  }
  // Runs along each row; a run of the same span as one that ended in the row above extends it. At
  // most one open rectangle starts at a column, the one the row above last used it for.
  std::vector<u32> openAt(nx, ~0u);  // index of the rectangle whose run starts at this column
  std::vector<u32> spans;            // each rectangle's end column, in cells
  for (u32 y = 0; y < ny; ++y) {
    const u8* row = touched.data() + size_t(y) * nx;
    for (u32 x = 0; x < nx;) {
      if (row[x] == 0) {
        ++x;
        continue;
      }
      u32 end = x;
      while (end < nx && row[end] != 0) ++end;
      const u32 open = openAt[x];
      const u32 y1 = std::min(height, (y + 1) * cellSize);
      if (open != ~0u && spans[open] == end && (*rects)[open].y1 == y * cellSize) {
        (*rects)[open].y1 = y1;
      } else {
        openAt[x] = u32(rects->size());
        spans.push_back(end);
        rects->push_back({x * cellSize, y * cellSize, std::min(width, end * cellSize), y1});
      }
      x = end;
    }
  }
}
