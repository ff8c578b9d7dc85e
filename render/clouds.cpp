// The clouds: 700 sprites moved by the wind and painted into the cloud targets, half a frame each.
#include "render/clouds.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/byte_order.h"
#include "core/files.h"
#include "platform/gpu/texture_loader.h"
#include "platform/sys/sys.h"
#include "render/shader_library.h"
#include "render/buffer_rings.h"
#include "render/render_draw_local.h"
#include "render/render_inputs_local.h"
#include "render/render_math_local.h"
#include "render/render_states.h"
#include "render/shader_binders.h"
#include "render/wind_field.h"

cCloud g_aClouds[CLOUD_COUNT];
cCloudBlast g_CloudBlast = {0, {0.0f, 0.0f, 0.0f}};

namespace {
cCloudOccupancy g_aCloudOccupancy[2];
}  // namespace

cCloudOccupancy& GetCloudOccupancy(i32 target) { return g_aCloudOccupancy[target == 1 ? 1 : 0]; }

void cCloudOccupancy::Fill() { std::memset(m_aCells, CLOUD_LEVELS, sizeof(m_aCells)); }
void cCloudOccupancy::Clear() { std::memset(m_aCells, 0, sizeof(m_aCells)); }

i32 cCloudSpriteReach::LeastShownTexel(f32 alpha, u8 level) {
  // The target keeps round(255 x texel x alpha), the layers show nothing at 56 (the high one at 120)
  // and below; lookups filter between texels, so below this byte every texel keeps the picture at 51
  // (115) or less.
  if (!(alpha > 0.0f)) return 256;
  const f32 t = 1.0f + std::floor((level == CLOUD_LEVEL_HIGH ? 115.0f : 51.0f) / alpha);
  return t > 256.0f ? 256 : i32(t);
}

bool cCloudSpriteReach::Build(const sGpuImage& atlas) {
  m_bBuilt = false;
  const u32 w = atlas.m_nWidth, h = atlas.m_nHeight;
  if (w != h || w < 4 || w % 4 != 0 || atlas.m_aMips.empty() || atlas.m_eFormat != GPU_FORMAT_R8G8B8A8_UNORM) return false;
  m_nLevels = std::min(i32(atlas.m_aMips.size()), kMaxLevels);
  m_fCellTexels = f32(w / 4);
  for (i32 level = 0; level < m_nLevels; ++level) {
    const i32 lw = std::max(1, i32(w >> level));
    const std::vector<u8>& mip = atlas.m_aMips[size_t(level)];
    if (mip.size() < size_t(lw) * size_t(lw) * 4) return false;
    const f32 cell = f32(lw) / 4.0f, halfCell = 0.5f * cell;
    for (i32 n = 0; n < kAtlasCells; ++n) {
      // The cell's texels and the ring around it the lookups at its border reach (the sampler wraps).
      const f32 cx = (f32(n / 4) + 0.5f) * cell, cy = (f32(n % 4) + 0.5f) * cell;
      const i32 x0 = i32(std::floor(cx - halfCell)) - 1, x1 = i32(std::ceil(cx + halfCell));
      const i32 y0 = i32(std::floor(cy - halfCell)) - 1, y1 = i32(std::ceil(cy + halfCell));
      f32 farthest[256];
      for (f32& f : farthest) f = -1.0f;
      for (i32 y = y0; y <= y1; ++y)
        for (i32 x = x0; x <= x1; ++x) {
          const i32 wx = ((x % lw) + lw) % lw, wy = ((y % lw) + lw) % lw;
          const u8 v = mip[(size_t(wy) * size_t(lw) + size_t(wx)) * 4];
          const f32 dx = f32(x) + 0.5f - cx, dy = f32(y) + 0.5f - cy;
          // A lookup reads the texels within a texel of its point each way: up to 1.42 texels off.
          const f32 d = (std::sqrt(dx * dx + dy * dy) + 1.4143f) / halfCell;
          farthest[v] = std::max(farthest[v], d);
        }
      f32 most = -1.0f;
      for (i32 v = 255; v >= 0; --v) {
        most = std::max(most, farthest[v]);
        m_aReach[n][level][v] = most;
      }
    }
  }
  m_bBuilt = true;
  return true;
}

f32 cCloudSpriteReach::Reach(i32 atlasCell, f32 size, f32 alpha, u32 targetTexels, u8 level) const {
  f32 low, high;
  ReachLevels(atlasCell, size, alpha, targetTexels, &low, &high);
  return level == CLOUD_LEVEL_HIGH ? high : low;
}

void cCloudSpriteReach::ReachLevels(i32 atlasCell, f32 size, f32 alpha, u32 targetTexels, f32* low, f32* high) const {
  const i32 least[2] = {LeastShownTexel(alpha, CLOUD_LEVEL_LOW), LeastShownTexel(alpha, CLOUD_LEVEL_HIGH)};
  f32* out[2] = {low, high};
  for (int k = 0; k < 2; ++k) *out[k] = least[k] > 255 ? -1.0f : 2.0f;
  if (least[0] > 255 && least[1] > 255) return;
  if (!m_bBuilt || atlasCell < 0 || atlasCell >= kAtlasCells || targetTexels == 0 || !(std::fabs(size) > 0.0f))
    return;
  // Level of detail: the cell's texels per target pixel across the quad's side (size x 1.41 in cloud
  // space, half the target's width a unit). The rasteriser's estimate of it lies up to half a level
  // below (by the largest of the derivatives' components) and rounds a little; the lookups blend the
  // level below it with the next.
  const f32 side = std::fabs(size) * 1.41421356f * 0.5f * f32(targetTexels);
  const f32 lod = std::log2(m_fCellTexels / side);
  if (!std::isfinite(lod)) return;
  const i32 lo = std::max(0, i32(std::floor(lod - 0.75f)));
  const i32 hi = std::min(m_nLevels - 1, std::max(0, i32(std::floor(lod + 0.25f)) + 1));
  if (hi < lo) return;
  for (int k = 0; k < 2; ++k) {
    if (least[k] > 255) continue;
    f32 reach = -1.0f;
    for (i32 level = lo; level <= hi; ++level) reach = std::max(reach, m_aReach[atlasCell][level][least[k]]);
    *out[k] = reach;
  }
}

namespace {
cCloudSpriteReach g_CloudSpriteReach;
}  // namespace

cCloudSpriteReach& GetCloudSpriteReach() { return g_CloudSpriteReach; }

bool LoadCloudSpriteReach(const char* path) {
  g_CloudSpriteReach = cCloudSpriteReach();
  std::vector<u8> bytes;
  if (path == nullptr || SysReadWholeFile(path, size_t(64) << 20, &bytes) != SYS_FILE_READ_OK) return false;
  sGpuTextureLoadInfo info;  // the full chain, as the atlas is loaded
  sGpuImage image;
  if (GpuFailed(GpuDecodeTextureFile(bytes.data(), bytes.size(), info, &image))) return false;
  return g_CloudSpriteReach.Build(image);
}

void cCloudOccupancy::MarkSprite(f32 x, f32 y, f32 size, f32 rotation, f32 reach, u8 levels) {
  MarkSpriteLevels(x, y, size, rotation, (levels & CLOUD_LEVEL_LOW) != 0 ? reach : -1.0f,
                   (levels & CLOUD_LEVEL_HIGH) != 0 ? reach : -1.0f);
}

void cCloudOccupancy::MarkSpriteLevels(f32 x, f32 y, f32 size, f32 rotation, f32 reachLow, f32 reachHigh) {
  const bool low = !(reachLow < 0.0f), high = !(reachHigh < 0.0f);
  if (!low && !high) return;
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(size) || !std::isfinite(rotation)) {
    Fill();
    return;
  }
  // In texture coordinates the quad is a square with its corners size / 2 from its centre, the first
  // at the angle -rotation (v runs against y); its sides face the directions 45 degrees from the corners.
  constexpr f32 kN = f32(kCells);
  const f32 h = 0.5f * std::fabs(size);
  const f32 uc = 0.5f * (x + 1.0f), vc = 0.5f * (1.0f - y);
  const f32 c = std::cos(rotation), s = std::sin(rotation);
  const f32 e = h * std::max(std::fabs(c), std::fabs(s));
  const f32 ax = 0.70710678f * (c + s), ay = 0.70710678f * (c - s);  // a side's normal, at 45 - rotation
  // Half the width between opposite sides, a hair over (half a texel of the 512 picture) for the rounding.
  const f32 w = h * 0.70710678f + 0.5f / 512.0f;
  const f32 half = 0.5f / kN, edge = half * (std::fabs(ax) + std::fabs(ay));
  const f32 side = w + edge;
  // For each level: the disc within reach (reach is in halves of the side, w a half side, and a cell's
  // half diagonal), and the box of cells around it and the quad.
  struct sLevel {
    bool on;
    f32 discSq;
    i32 i0, i1, j0, j1;
  } levels[2];
  const f32 reaches[2] = {reachLow, reachHigh};
  for (int k = 0; k < 2; ++k) {
    sLevel& l = levels[k];
    l.on = k == 0 ? low : high;
    if (!l.on) continue;
    const f32 reach = reaches[k];
    const f32 disc = std::isfinite(reach) ? reach * h * 0.70710678f + 0.5f / 512.0f + half * 1.41421356f : 1e30f;
    l.discSq = disc * disc;
    const f32 box = std::min(e + 0.5f / 512.0f, disc);
    l.i0 = i32(std::floor((uc - box) * kN));
    l.i1 = std::min(i32(std::floor((uc + box) * kN)), l.i0 + kCells - 1);
    l.j0 = i32(std::floor((vc - box) * kN));
    l.j1 = std::min(i32(std::floor((vc + box) * kN)), l.j0 + kCells - 1);
  }
  // Both levels' cells in one walk over the boxes' union, each cell's tests made once; a union wider
  // than the grid would reach a cell twice from different sides: then each level on its own.
  const sLevel* only = nullptr;
  if (!low || !high) only = &levels[low ? 0 : 1];
  const i32 i0 = only ? only->i0 : std::min(levels[0].i0, levels[1].i0);
  const i32 i1 = only ? only->i1 : std::max(levels[0].i1, levels[1].i1);
  const i32 j0 = only ? only->j0 : std::min(levels[0].j0, levels[1].j0);
  const i32 j1 = only ? only->j1 : std::max(levels[0].j1, levels[1].j1);
  if (only == nullptr && (i64(i1) - i0 >= kCells || i64(j1) - j0 >= kCells)) {
    MarkSpriteLevels(x, y, size, rotation, reachLow, -1.0f);
    MarkSpriteLevels(x, y, size, rotation, -1.0f, reachHigh);
    return;
  }
  if (i1 < i0 || j1 < j0) return;
  // The columns' terms, the same products the tests would make cell by cell.
  f32 colAx[kCells], colAy[kCells], colSq[kCells];
  u8 colLevels[kCells];
  for (i32 i = i0; i <= i1; ++i) {
    const f32 du = (f32(i) + 0.5f) / kN - uc;
    colAx[i - i0] = du * ax;
    colAy[i - i0] = du * ay;
    colSq[i - i0] = du * du;
    colLevels[i - i0] = u8((levels[0].on && i >= levels[0].i0 && i <= levels[0].i1 ? CLOUD_LEVEL_LOW : 0) |
                           (levels[1].on && i >= levels[1].i0 && i <= levels[1].i1 ? CLOUD_LEVEL_HIGH : 0));
  }
  const f32 discLow = levels[0].on ? levels[0].discSq : 0.0f, discHigh = levels[1].on ? levels[1].discSq : 0.0f;
  for (i32 j = j0; j <= j1; ++j) {
    const u8 rowLevels = u8((levels[0].on && j >= levels[0].j0 && j <= levels[0].j1 ? CLOUD_LEVEL_LOW : 0) |
                            (levels[1].on && j >= levels[1].j0 && j <= levels[1].j1 ? CLOUD_LEVEL_HIGH : 0));
    if (rowLevels == 0) continue;
    const f32 dv = (f32(j) + 0.5f) / kN - vc;
    const f32 dvAy = dv * ay, dvAx = dv * ax, dvSq = dv * dv;
    u8* row = m_aCells + Index(0, j);
    // The row's stretch where the tests can pass, widened by an eighth of a cell each way (far more
    // than their roundings move them); the tests below decide within it.
    f64 lo = -1e30, hi = 1e30;
    auto within = [&](f64 a, f64 middle) {  // |du a - middle| <= side
      if (std::fabs(a) < 0.01) return;
      const f64 l = (middle - side) / a, r = (middle + side) / a;
      lo = std::max(lo, std::min(l, r));
      hi = std::min(hi, std::max(l, r));
    };
    within(ax, -f64(dvAy));
    within(-ay, -f64(dvAx));
    const f64 disc = f64(std::max(discLow, discHigh));
    const f64 across = std::sqrt(std::max(0.0, disc - f64(dvSq) + 1e-6 * disc));
    lo = std::max(lo, -across) - 1.0 / 1024.0;
    hi = std::min(hi, across) + 1.0 / 1024.0;
    const f64 from = std::ceil((lo + f64(uc)) * f64(kN) - 0.5), to = std::floor((hi + f64(uc)) * f64(kN) - 0.5);
    const i32 ia = from > f64(i0) ? (from > f64(i1) ? i1 + 1 : i32(from)) : i0;
    const i32 ib = to < f64(i1) ? (to < f64(i0) ? i0 - 1 : i32(to)) : i1;
    // The second normal is the first turned a right angle: (-ay, ax); both reach the cell alike.
    for (i32 i = ia; i <= ib; ++i) {
      const i32 n = i - i0;
      if (std::fabs(colAx[n] + dvAy) > side || std::fabs(-colAy[n] + dvAx) > side) continue;
      const f32 d2 = colSq[n] + dvSq;
      const u8 in = u8((d2 > discLow ? 0 : CLOUD_LEVEL_LOW) | (d2 > discHigh ? 0 : CLOUD_LEVEL_HIGH));
      row[i & (kCells - 1)] |= u8(in & colLevels[n] & rowLevels);
    }
  }
}

namespace {
constexpr f32 kTwoPi = 6.2831853f;
constexpr i32 kTextureCloudsDetail = 30;
constexpr u32 kQuadsPerBlock = decltype(g_vbLargeRing)::kBytes / (4 * sizeof(cSpriteVertex));
const f32 kBaseSize[5] = {0.03f, 0.04f, 0.05f, 0.06f, 0.07f};

cGpuTexture2D* g_pCloudFieldStaging = nullptr;
cGpuTexture2D* g_pCloudFieldTexture = nullptr;
cGpuShaderResourceView* g_pCloudFieldView = nullptr;
cGpuBuffer* g_pCloudQuadIndices = nullptr;  // two triangles a quad of four corners, for a whole block

struct cCloudClass {
  f32 sizeFactor, rotationFactor, moveFactor;
};
const cCloudClass kClasses[3] = {{6.0f, 0.4f, 0.5f}, {1.5f, 1.0f, 0.5f}, {3.0f, 0.2f, 0.5f}};

i32 CloudClass(i32 i) { return i < 4 ? 0 : (i < 504 ? 1 : 2); }

f32 WrapCloud(f32 x) {
  if (!std::isfinite(x)) return 0.0f;
  // Far out of range (a damaged file), single steps of 2 would never change x: reduce it first.
  if (std::fabs(x) > 64.0f) x = std::fmod(x, 2.0f);
  while (x > 1.0f) x -= 2.0f;
  while (x < -1.0f) x += 2.0f;
  return x;
}
f32 Wrap01(f32 x) {
  if (x < 0.0f) return x + 1.0f;
  if (x >= 1.0f) return x - 1.0f;
  return x;
}
}  // namespace

f32 GetCloudSize(i32 index) { return kBaseSize[index % 5] * kClasses[CloudClass(index)].sizeFactor; }
i32 GetCloudPassCount(i32 index) { return CloudClass(index) == 0 ? 2 : 1; }
i32 GetCloudAtlasCell(i32 index, i32 pass) {
  switch (CloudClass(index)) {
    case 0: return (index % 2) + (pass == 1 ? 2 : 0);
    case 1: return 4 + index % 4;
    default: return 8 + index % 4;
  }
}

void GetCloudTextureParityForFrame(u32 f, i32* shown, i32* drawn, i32* first, i32* last) {
  *drawn = i32((f / 2) % 2);
  *shown = 1 - *drawn;
  *first = i32(f % 2) * CLOUDS_PER_FRAME;
  *last = *first + CLOUDS_PER_FRAME;
}

void GetCloudTextureParity(i32* shown, i32* drawn, i32* first, i32* last) {
  GetCloudTextureParityForFrame(render_inputs::RealFrameCount(), shown, drawn, first, last);
}

i32 GetShownCloudTexture() {
  i32 shown, drawn, first, last;
  GetCloudTextureParity(&shown, &drawn, &first, &last);
  return shown;
}

bool LoadCloudPlacement() {
  static const char* kPath = "data//cloudplacement";
  std::FILE* f = render_inputs::OpenGameFile(kPath);
  if (f == nullptr) {
    ReportDataFileProblem(render_inputs::GameFilePath(kPath).c_str(), "missing; the clouds keep their random places");
    return false;
  }
  u8 bytes[CLOUD_PLACEMENT_FILE_BYTES];
  const size_t got = std::fread(bytes, 1, sizeof(bytes), f);
  std::fclose(f);
  i32 refused = 0;
  const bool whole = ApplyCloudPlacement(bytes, got, &refused);
  if (!whole) {
    ReportDataFileProblem(render_inputs::GameFilePath(kPath).c_str(),
                          "too short: %zu of %d bytes; the clouds it does not cover keep their random places", got,
                          CLOUD_PLACEMENT_FILE_BYTES);
  } else if (refused > 0) {
    ReportDataFileProblem(render_inputs::GameFilePath(kPath).c_str(),
                          "refused %d places that are not finite; those clouds keep their random places", refused);
  }
  return whole;
}

bool ApplyCloudPlacement(const u8* bytes, size_t size, i32* refused) {
  // Clouds the file does not cover (or with non-finite values) keep their provisional places.
  const i32 records = i32((size < size_t(CLOUD_PLACEMENT_FILE_BYTES) ? size : size_t(CLOUD_PLACEMENT_FILE_BYTES)) / 8);
  if (refused != nullptr) *refused = 0;
  for (i32 i = 0; i < records; ++i) {
    const f32 xy[2] = {GetF32(bytes + 8 * i), GetF32(bytes + 8 * i + 4)};
    if (!std::isfinite(xy[0]) || !std::isfinite(xy[1])) {
      if (refused != nullptr) ++*refused;
      continue;
    }
    g_aClouds[i].x = WrapCloud(xy[0]);
    g_aClouds[i].y = WrapCloud(xy[1]);
  }
  return records == CLOUD_COUNT;
}

void PlaceClouds() {
  i32 placed = 0;
  while (placed < CLOUD_COUNT) {
    const i32 n = render_inputs::RandomInt(0, 16);
    f32 d[3] = {render_inputs::RandomFloat(-1.0f, 1.0f), render_inputs::RandomFloat(-1.0f, 1.0f), 0.0f};
    if (!TryNormalise3(d)) Set3(d, 1.0f, 0.0f, 0.0f);
    const f32 dx = d[0] * 0.018f, dy = d[1] * 0.018f;
    render_inputs::RandomFloat(-1.0f, 1.0f);
    render_inputs::RandomFloat(-1.0f, 1.0f);
    f32 x = render_inputs::RandomFloat(-1.0f, 1.0f), y = render_inputs::RandomFloat(-1.0f, 1.0f);
    for (i32 k = 0; k < n && placed < CLOUD_COUNT; ++k) {
      cCloud& c = g_aClouds[placed++];
      c.x = x;
      c.y = y;
      c.rotation = render_inputs::RandomFloat(0.0f, kTwoPi);
      c.alpha = c.targetAlpha = render_inputs::RandomFloat(0.3f, 0.8f);
      c.fadeRate = 1.0f;
      x = WrapCloud(x + dx + render_inputs::RandomFloat(-0.1f, 0.01f));
      y = WrapCloud(y + dy + render_inputs::RandomFloat(-0.1f, 0.01f));
    }
  }
  LoadCloudPlacement();
  g_CloudBlast.pending = 0;
}

void MoveClouds(f32 k) {
  const f32 fadeStep = 0.1f * k;
  for (i32 i = 0; i < CLOUD_COUNT; ++i) {
    cCloud& c = g_aClouds[i];
    const cCloudClass& cls = kClasses[CloudClass(i)];
    const f32 h = GetCloudSize(i) * 0.5f;
    const f32 fx = (c.x + 1.0f) * 0.5f, fy = (c.y + 1.0f) * 0.5f;
    const f32 pts[4][2] = {{fx - h, fy}, {fx + h, fy}, {fx, fy - h}, {fx, fy + h}};  // L R B T
    f32 u[4], v[4];
    for (int s = 0; s < 4; ++s) SampleWindField(Wrap01(pts[s][0]), Wrap01(pts[s][1]), &u[s], &v[s]);
    c.rotation += (u[2] - u[3] + v[0] - v[1]) * k / h * cls.rotationFactor * 0.025f;
    if (!std::isfinite(c.rotation)) c.rotation = 0.0f;
    if (c.rotation < 0.0f) c.rotation += kTwoPi;
    if (c.rotation >= kTwoPi) c.rotation -= kTwoPi;
    c.x = WrapCloud(c.x + cls.moveFactor * (u[0] + u[1] + u[2] + u[3]) * 0.25f * k);
    c.y = WrapCloud(c.y + cls.moveFactor * (v[0] + v[1] + v[2] + v[3]) * 0.25f * k);
    const f32 step = c.fadeRate * fadeStep;
    const f32 diff = c.targetAlpha - c.alpha;
    if (std::fabs(diff) < step || diff == 0.0f)
      c.alpha = c.targetAlpha;
    else
      c.alpha += diff > 0.0f ? step : -step;
    if (c.alpha == 0.0f && c.targetAlpha == 0.0f) {
      c.targetAlpha = render_inputs::RandomFloat(0.3f, 0.9f);
      c.fadeRate = 1.0f;
      c.x = render_inputs::RandomFloat(-1.0f, 1.0f);
      c.y = render_inputs::RandomFloat(-1.0f, 1.0f);
    }
  }
}

i32 BuildCloudSpriteQuads(const cCloud& cloud, f32 S, f32 r, i32 cell, cSpriteVertex* out) {
  const f32 c = std::cos(r), s = std::sin(r);
  const f32 e = S * (std::fabs(c) > std::fabs(s) ? std::fabs(c) : std::fabs(s));
  f32 xs[2] = {cloud.x, 0.0f}, ys[2] = {cloud.y, 0.0f};
  i32 nx = 1, ny = 1;
  if (cloud.x + e > 1.0f) xs[nx++] = cloud.x - 2.0f;
  else if (cloud.x - e < -1.0f) xs[nx++] = cloud.x + 2.0f;
  if (cloud.y + e > 1.0f) ys[ny++] = cloud.y - 2.0f;
  else if (cloud.y - e < -1.0f) ys[ny++] = cloud.y + 2.0f;
  const f32 uLo = f32(cell / 4) * 0.25f, vLo = f32(cell % 4) * 0.25f;
  const f32 uHi = uLo + 0.25f, vHi = vLo + 0.25f;
  i32 quads = 0;
  for (i32 iy = 0; iy < ny; ++iy)
    for (i32 ix = 0; ix < nx; ++ix) {
      const f32 X = xs[ix], Y = ys[iy];
      const f32 corner[4][4] = {{X + c * S, Y + s * S, uLo, vHi},
                                {X + s * S, Y - c * S, uLo, vLo},
                                {X - s * S, Y + c * S, uHi, vHi},
                                {X - c * S, Y - s * S, uHi, vLo}};
      for (int k = 0; k < 4; ++k) {
        cSpriteVertex& o = out[quads * 4 + k];
        o.m_vPosition[0] = corner[k][0];
        o.m_vPosition[1] = corner[k][1];
        o.m_vPosition[2] = 1.0f;
        for (f32& channel : o.m_vColour) channel = cloud.alpha;
        o.m_vTexCoord[0] = corner[k][2];
        o.m_vTexCoord[1] = corner[k][3];
        o.m_fMountainMult = 0.0f;
      }
      ++quads;
    }
  return quads;
}

void GlobePointToWindPoint(const f32 position[3], f32* x, f32* y) {
  f32 az, pol;
  render_math::VectorToAngles(position, &az, &pol);
  f32 bx = az * 0.47746482f, by = pol * -0.63661977f;
  while (bx < 0.0f) bx += 1.0f;
  while (bx > 1.0f) bx -= 1.0f;
  while (by < 0.0f) by += 1.0f;
  while (by > 1.0f) by -= 1.0f;
  *x = bx;
  *y = by;
}

void ClearCloudsNear(f32 x, f32 y) {
  const f32 px = 2.0f * x - 1.0f, py = 2.0f * y - 1.0f;
  for (cCloud& c : g_aClouds) {
    f32 dx = c.x - px, dy = c.y - py;
    while (dx > 1.0f) dx -= 2.0f;
    while (dx < -1.0f) dx += 2.0f;
    while (dy > 1.0f) dy -= 2.0f;
    while (dy < -1.0f) dy += 2.0f;
    if (std::sqrt(dx * dx + dy * dy) < 0.1f) {
      c.targetAlpha = 0.0f;
      c.fadeRate = 10.0f;
    }
  }
}

static void DrawCloudTarget(i32 drawn, i32 first, i32 last) {
  if (!render_draw::Ready()) return;
  cGpuDevice* dev = render_draw::Device();
  const i32 target = CLOUD_TEXTURE_FIRST + drawn;
  cGpuRenderTargetView* rtv = cRenderStates::m_apRTViews[target];
  cGpuTexture2D* tex = cRenderStates::m_apTextures[target];
  if (rtv == nullptr || tex == nullptr || g_pCloudQuadIndices == nullptr) return;
  render_draw::SetDefaultSampler();
  dev->OMSetRenderTargets(1, &rtv, nullptr);
  render_draw::ClearPixelResources();
  dev->IASetPrimitiveTopology(GPU_TOPOLOGY_TRIANGLE_LIST);
  sGpuViewport vp;
  vp.m_fWidth = f32(tex->m_Desc.m_nWidth);
  vp.m_fHeight = f32(tex->m_Desc.m_nHeight);
  dev->RSSetViewports(1, &vp);
  // A new picture starts all zero. The clear gives exactly what the black-blended quad over the whole
  // target would, without shading a million pixels.
  cCloudOccupancy& occupancy = GetCloudOccupancy(drawn);
  if (first == 0) {
    static const f32 kBlack[4] = {0, 0, 0, 0};
    dev->ClearRenderTargetView(rtv, kBlack);
    occupancy.Clear();
  }
  SetShader_Sprites();
  render_draw::SetDepth(render_draw::DEPTH_NONE);
  render_draw::SetBlend(render_draw::BLEND_MAX);
  render_draw::BindTexture(0, kTextureCloudsDetail);
  // The quads' corners go four a quad into blocks of the large ring, drawn through the shared index
  // buffer of their two triangles (corners 0 1 2 and 3 2 1).
  const u32 stride = sizeof(cSpriteVertex), offset = 0;
  cGpuBuffer* block = nullptr;
  cSpriteVertex* corners = nullptr;
  u32 quads = 0;
  auto draw = [&] {
    if (block == nullptr) return;
    UnmapRingBuffer(block);
    if (quads > 0) {
      dev->IASetVertexBuffers(0, 1, &block, &stride, &offset);
      dev->IASetIndexBuffer(g_pCloudQuadIndices, GPU_FORMAT_R16_UINT, 0);
      dev->DrawIndexed(6 * quads, 0, 0);
    }
    block = nullptr;
    corners = nullptr;
    quads = 0;
  };
  const u32 width = tex->m_Desc.m_nWidth;
  for (i32 i = first; i < last; ++i) {
    const cCloud& c = g_aClouds[i];
    const f32 size = GetCloudSize(i);
    for (i32 pass = 0; pass < GetCloudPassCount(i); ++pass) {
      const f32 r = pass == 0 ? c.rotation : 2.0f * c.rotation;
      const i32 cell = GetCloudAtlasCell(i, pass);
      f32 reachLow, reachHigh;
      g_CloudSpriteReach.ReachLevels(cell, size, c.alpha, width, &reachLow, &reachHigh);
      occupancy.MarkSpriteLevels(c.x, c.y, size, r, reachLow, reachHigh);
      if (quads + 4 > kQuadsPerBlock) draw();
      if (block == nullptr) {
        block = g_vbLargeRing.GetNext();
        corners = static_cast<cSpriteVertex*>(MapRingBuffer(block));
        if (corners == nullptr) {
          block = nullptr;
          continue;
        }
      }
      quads += u32(BuildCloudSpriteQuads(c, size, r, cell, corners + 4 * quads));
    }
  }
  draw();
  cGpuRenderTargetView* main = cRenderStates::m_pRTView_Main_Screen;
  dev->OMSetRenderTargets(1, &main, cRenderStates::m_pDSV_Main_Screen);
  SetViewportToBackBuffer();
}

void UpdateClouds() {
  // The first update ever has no step to wait for; WaitForCloudFieldStep knows whether one runs.
  WaitForCloudFieldStep();
  const f32 dt = render_inputs::GameDeltaSeconds(), scale = render_inputs::CalendarTimeScale();
  const f32 step = (2.0f * dt * scale > 2.0f * dt) ? 2.0f * dt * scale : 2.0f * dt;
  const f32 k = GetCloudZoomFactor() * step * 0.2f;
  if (render_inputs::GameTimeMs() / 200 != render_inputs::GamePreviousTimeMs() / 200) {
    const i32 i = render_inputs::RandomInt(0, CLOUD_COUNT);
    if (i >= 0 && i < CLOUD_COUNT) g_aClouds[i].targetAlpha = 0.0f;
  }
  WrapVelocityBorders();
  MoveClouds(k);
  i32 shown, drawn, first, last;
  GetCloudTextureParity(&shown, &drawn, &first, &last);
  DrawCloudTarget(drawn, first, last);
  if (g_CloudBlast.pending) {
    f32 bx, by;
    GlobePointToWindPoint(g_CloudBlast.position, &bx, &by);
    PushWindFromBlast(bx, by);
    ClearCloudsNear(bx, by);
    g_CloudBlast.pending = 0;
  }
  StartCloudFieldStep();
}

void CloudFieldTexture_OnD3D10CreateDevice() {
  // The cloud targets start with the picture loaded into them.
  for (i32 t = 0; t < 2; ++t) GetCloudOccupancy(t).Fill();
  cGpuDevice* dev = render_draw::Device();
  if (dev == nullptr) return;
  if (g_pCloudQuadIndices == nullptr) {
    static const u16 kCorners[6] = {0, 1, 2, 3, 2, 1};
    u16 indices[6 * kQuadsPerBlock];
    for (u32 q = 0; q < kQuadsPerBlock; ++q)
      for (u32 k = 0; k < 6; ++k) indices[6 * q + k] = u16(4 * q + kCorners[k]);
    sGpuBufferDesc d;
    d.m_nByteWidth = sizeof(indices);
    d.m_eUsage = GPU_USAGE_IMMUTABLE;
    d.m_nBindFlags = GPU_BIND_INDEX_BUFFER;
    if (GpuFailed(dev->CreateBuffer(d, indices, &g_pCloudQuadIndices))) g_pCloudQuadIndices = nullptr;
    else g_pCloudQuadIndices->SetDebugName("cloud sprite quads");
  }
  if (g_pCloudFieldTexture != nullptr) return;
  sGpuTexture2DDesc d;
  d.m_nWidth = d.m_nHeight = WIND_GRID;
  d.m_nMipLevels = 1;
  d.m_eFormat = GPU_FORMAT_R8G8B8A8_UNORM;
  d.m_eUsage = GPU_USAGE_STAGING;
  d.m_nBindFlags = 0;
  d.m_nCpuAccess = GPU_CPU_ACCESS_READ | GPU_CPU_ACCESS_WRITE;
  dev->CreateTexture2D(d, nullptr, &g_pCloudFieldStaging);
  d.m_eUsage = GPU_USAGE_DEFAULT;
  d.m_nBindFlags = GPU_BIND_SHADER_RESOURCE;
  d.m_nCpuAccess = 0;
  if (!GpuFailed(dev->CreateTexture2D(d, nullptr, &g_pCloudFieldTexture)) && g_pCloudFieldTexture != nullptr)
    dev->CreateShaderResourceView(g_pCloudFieldTexture, &g_pCloudFieldView);
}

void CloudFieldTexture_OnD3D10DestroyDevice() {
  for (i32 t = 0; t < 2; ++t) GetCloudOccupancy(t).Fill();
  if (g_pCloudFieldView != nullptr) g_pCloudFieldView->Release();
  if (g_pCloudFieldTexture != nullptr) g_pCloudFieldTexture->Release();
  if (g_pCloudFieldStaging != nullptr) g_pCloudFieldStaging->Release();
  if (g_pCloudQuadIndices != nullptr) g_pCloudQuadIndices->Release();
  g_pCloudQuadIndices = nullptr;
  g_pCloudFieldView = nullptr;
  g_pCloudFieldTexture = nullptr;
  g_pCloudFieldStaging = nullptr;
}
