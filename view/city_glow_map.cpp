#include "view/city_glow_map.h"

#include <algorithm>
#include <cmath>

#include "core/globe_geometry.h"
#include "core/vec3.h"
#include "platform/gpu/gpu.h"

namespace {
constexpr f64 kPi = 3.14159265358979323846;
// r^2 from the squared sine of the angle to a light; the glow's value at r = 1.
constexpr f32 kScale2 = (GLOBE_DRAW_RADIUS / CITY_LIGHT_HALF_SIZE) * (GLOBE_DRAW_RADIUS / CITY_LIGHT_HALF_SIZE);
const f32 kGlowEdge = std::exp(-3.0f);
}  // namespace

f32 CityLightGlow(f32 distance) {
  const f32 r = distance / CITY_LIGHT_HALF_SIZE;
  if (!(r < 1.0f)) return 0.0f;
  return std::max(0.0f, std::exp(-3.0f * r * r) - kGlowEdge);
}

void BakeCityGlowMap(const f32* positions, const f32* brightness, u32 count, u32 width, u32 height,
                     std::vector<f32>* out) {
  out->assign(size_t(width) * height, 0.0f);
  if (width == 0 || height == 0) return;
  // The texel centres' directions, by column and by row.
  std::vector<f32> cosAz(width), sinAz(width), cosPol(height), sinPol(height);
  for (u32 x = 0; x < width; ++x) {
    const f64 az = 2.0 * kPi * (f64(x) + 0.5) / f64(width);
    cosAz[x] = f32(std::cos(az));
    sinAz[x] = f32(std::sin(az));
  }
  for (u32 y = 0; y < height; ++y) {
    const f64 pol = kPi * (f64(y) + 0.5) / f64(height);
    cosPol[y] = f32(std::cos(pol));
    sinPol[y] = f32(std::sin(pol));
  }
  // A point reaches a light's glow within this angle of it (the half-size across the tangent plane).
  const f64 reach = std::asin(f64(CITY_LIGHT_HALF_SIZE) / f64(GLOBE_DRAW_RADIUS));
  const f64 texelAz = 2.0 * kPi / f64(width), texelPol = kPi / f64(height);
  for (u32 i = 0; i < count; ++i) {
    f32 p[3] = {positions[3 * i], positions[3 * i + 1], positions[3 * i + 2]};
    const f32 length = Length3(p);
    if (!(length > 0.0f) || !(brightness[i] > 0.0f)) continue;
    Scale3(p, 1.0f / length, p);
    f32 angles[2];
    GlobeVectorToAngles(p[0], p[1], p[2], angles);
    const f64 az = angles[0], pol = angles[1];
    // The rows the glow's cap reaches, a texel wider each way for the roundings.
    const i64 y0 = std::max<i64>(0, i64(std::floor((pol - reach) / texelPol - 0.5)) - 1);
    const i64 y1 = std::min<i64>(i64(height) - 1, i64(std::ceil((pol + reach) / texelPol - 0.5)) + 1);
    const f64 cosReach = std::cos(reach);
    for (i64 y = y0; y <= y1; ++y) {
      // Along the row, the cap reaches the azimuths within da of the light's: cos(angle) = cos(pol) cos(row)
      // + sin(pol) sin(row) cos(da) >= cos(reach). Over a pole (or where the row's circle is all within
      // reach) the whole row.
      const f64 rowPol = (f64(y) + 0.5) * texelPol;
      const f64 across = std::sin(pol) * std::sin(rowPol);
      i64 x0 = 0, x1 = i64(width) - 1;
      if (across > 1e-12) {
        const f64 c = (cosReach - std::cos(pol) * std::cos(rowPol)) / across;
        if (c > 1.0) continue;
        if (c > -1.0) {
          const f64 da = std::acos(c);
          x0 = i64(std::floor((az - da) / texelAz - 0.5)) - 1;
          x1 = i64(std::ceil((az + da) / texelAz - 0.5)) + 1;
          if (x1 - x0 + 1 >= i64(width)) x0 = 0, x1 = i64(width) - 1;
        }
      }
      f32* row = out->data() + size_t(y) * width;
      const f32 cp = cosPol[size_t(y)], sp = sinPol[size_t(y)];
      // The columns in at most two runs, the second from the map's other edge across the seam.
      auto run = [&](i64 from, i64 to) {
        for (i64 x = from; x <= to; ++x) {
          const f32 q[3] = {-cosAz[size_t(x)] * sp, sinAz[size_t(x)] * sp, cp};
          if (!(Dot3(q, p) > 0.0f)) continue;
          // The distance from the light within its tangent plane: the globe's radius times sin(angle).
          f32 c[3];
          Cross3(q, p, c);
          const f32 r2 = Dot3(c, c) * kScale2;
          if (r2 < 1.0f) row[x] += brightness[i] * (std::exp(-3.0f * r2) - kGlowEdge);
        }
      };
      const i64 w = i64(width);
      if (x0 < 0) run(x0 + w, w - 1);
      if (x1 >= w) run(0, x1 - w);
      run(std::max<i64>(x0, 0), std::min<i64>(x1, w - 1));
    }
  }
}

void MakeHalfFloatMipChain(const std::vector<f32>& map, u32 width, u32 height, std::vector<u16>* chain,
                           std::vector<size_t>* offsets) {
  chain->clear();
  offsets->clear();
  if (width == 0 || height == 0 || map.size() != size_t(width) * height) return;
  size_t total = 0;
  for (u32 w = width, h = height;; w = std::max(1u, w / 2), h = std::max(1u, h / 2)) {
    total += size_t(w) * h;
    if (w == 1 && h == 1) break;
  }
  chain->reserve(total);
  std::vector<f32> next;
  const std::vector<f32>* level = &map;
  std::vector<f32> own;
  u32 w = width, h = height;
  for (;;) {
    offsets->push_back(chain->size());
    for (f32 v : *level) chain->push_back(GpuFloatToHalf(v));
    if (w == 1 && h == 1) break;
    const u32 nw = std::max(1u, w / 2), nh = std::max(1u, h / 2);
    next.assign(size_t(nw) * nh, 0.0f);
    // An odd side's last texel is left out, as the GL's own halving of a side does.
    const u32 sx = w > 1 ? 2 : 1, sy = h > 1 ? 2 : 1;
    for (u32 y = 0; y < nh; ++y)
      for (u32 x = 0; x < nw; ++x) {
        f32 sum = 0.0f;
        for (u32 j = 0; j < sy; ++j)
          for (u32 i = 0; i < sx; ++i) sum += (*level)[size_t(y * sy + j) * w + x * sx + i];
        next[size_t(y) * nw + x] = sum / f32(sx * sy);
      }
    own.swap(next);
    level = &own;
    w = nw;
    h = nh;
  }
}

void FindCityGlowPatches(const std::vector<f32>& map, u32 width, u32 height, u32 margin,
                         u8 out[GLOBE_PATCHES_X][GLOBE_PATCHES_Y]) {
  for (i32 x = 0; x < GLOBE_PATCHES_X; ++x)
    for (i32 y = 0; y < GLOBE_PATCHES_Y; ++y) out[x][y] = 0;
  if (width == 0 || height == 0 || map.size() != size_t(width) * height) return;
  for (i32 py = 0; py < GLOBE_PATCHES_Y; ++py) {
    const i64 y0 = std::max<i64>(0, i64(u64(py) * height / GLOBE_PATCHES_Y) - i64(margin));
    const i64 y1 = std::min<i64>(i64(height), i64((u64(py) + 1) * height + GLOBE_PATCHES_Y - 1) / GLOBE_PATCHES_Y + i64(margin));
    for (i32 px = 0; px < GLOBE_PATCHES_X; ++px) {
      const i64 x0 = i64(u64(px) * width / GLOBE_PATCHES_X) - i64(margin);
      const i64 x1 = i64((u64(px) + 1) * width + GLOBE_PATCHES_X - 1) / GLOBE_PATCHES_X + i64(margin);
      bool any = false;
      for (i64 y = y0; y < y1 && !any; ++y)
        for (i64 x = x0; x < x1 && !any; ++x) {
          const size_t column = size_t((x + i64(width)) % i64(width));
          any = map[size_t(y) * width + column] > 0.0f;
        }
      out[px][py] = any ? 1 : 0;
    }
  }
}
