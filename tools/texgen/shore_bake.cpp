// The shore fix of the land's imagery, baked at each texel.
#include "tools/texgen/shore_bake.h"

#include <algorithm>
#include <cmath>

namespace shorebake {

namespace {

// Replaces the colours of land and near-coast water texels in an RGB image, steered by a signed
// coast distance texture. BakeShore walks the texels against a frozen copy of the image, and
// ShoreAlbedo samples colour and distance and corrects land. Water comes back uncorrected, and
// IsShoreWater then decides whether it gets the same fix. Both textures go through the same
// wrapping bilinear lookup, so indices past an edge, even negative ones, come round to the other
// side.
int Wrap(int i, uint32_t n) { return ((i % int(n)) + int(n)) % int(n); }

// The four texels and weights of a bilinear lookup at (u, v) in a w x h texture.
struct cTaps {
  int x0, x1, y0, y1;
  float fx, fy;
};
// Texel centres lie at half-integers, hence the 0.5 shift. With w = 4 and u = 0, x is -0.5, so
// texels 3 and 0 are mixed equally. The fractions are taken before wrapping, while floor and
// position still belong together.
cTaps Taps(uint32_t w, uint32_t h, float u, float v) {
  const float x = u * float(w) - 0.5f, y = v * float(h) - 0.5f;
  const float fx0 = std::floor(x), fy0 = std::floor(y);
  cTaps t;
  t.fx = x - fx0;
  t.fy = y - fy0;
  t.x0 = Wrap(int(fx0), w);
  t.x1 = Wrap(int(fx0) + 1, w);
  t.y0 = Wrap(int(fy0), h);
  t.y1 = Wrap(int(fy0) + 1, h);
  return t;
}

float Smoothstep(float e0, float e1, float x) {
  const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

// The byte -128 would give about -1.008, so it is clamped to -1.
float Snorm(uint8_t s) { return std::max(float(int8_t(s)) / 127.0f, -1.0f); }

}  // namespace

float SampleSnorm(const cSnormPlane& plane, float u, float v) {
  const cTaps t = Taps(plane.width, plane.height, u, v);
  const std::vector<uint8_t>& p = *plane.texels;
  auto at = [&](int x, int y) { return Snorm(p[size_t(y) * plane.width + size_t(x)]); };
  return (at(t.x0, t.y0) * (1 - t.fx) + at(t.x1, t.y0) * t.fx) * (1 - t.fy) +
         (at(t.x0, t.y1) * (1 - t.fx) + at(t.x1, t.y1) * t.fx) * t.fy;
}

void SampleRgb(const cRgbImage& image, float u, float v, float out[3]) {
  const cTaps t = Taps(image.width, image.height, u, v);
  const std::vector<uint8_t>& p = *image.rgb;
  for (int c = 0; c < 3; ++c) {
    auto at = [&](int x, int y) { return float(p[(size_t(y) * image.width + size_t(x)) * 3 + size_t(c)]) / 255.0f; };
    out[c] = (at(t.x0, t.y0) * (1 - t.fx) + at(t.x1, t.y0) * t.fx) * (1 - t.fy) +
             (at(t.x0, t.y1) * (1 - t.fx) + at(t.x1, t.y1) * t.fx) * t.fy;
  }
}

namespace {

// The fix at (u, v) from the colour there, whatever the distance's sign.
void ApplyShoreFix(const cSnormPlane& coastPlane, const cRgbImage& imagery, float u, float v, float coast, float out[3]) {
  // Uphill along the distance, two texels of the distance either side.
  const float sx = 2.0f / float(coastPlane.width), sy = 2.0f / float(coastPlane.height);
  const float gx = SampleSnorm(coastPlane, u + sx, v) - SampleSnorm(coastPlane, u - sx, v);
  const float gy = SampleSnorm(coastPlane, u, v + sy) - SampleSnorm(coastPlane, u, v - sy);
  // Full strength at a distance of 0 or below, gone at 0.06.
  const float shore = 1.0f - Smoothstep(0.0f, 0.06f, coast);
  // A flat distance has no uphill direction, and dividing by its length would blow up.
  if (gx * gx + gy * gy > 1e-10f) {
    // Two and a half texels of the imagery inland.
    const float len = std::sqrt(gx * gx + gy * gy);
    const float iu = u + gx / len * (2.5f / float(imagery.width)), iv = v + gy / len * (2.5f / float(imagery.height));
    // On a narrow island the step can cross the ridge and come down toward the far coast; the
    // texel then keeps its own colour.
    if (SampleSnorm(coastPlane, iu, iv) > coast) {
      float inland[3];
      SampleRgb(imagery, iu, iv, inland);
      for (int c = 0; c < 3; ++c) out[c] += (inland[c] - out[c]) * shore;
    }
  }
  // Judged after the inland blend, so it catches what is still blue. For (0.1, 0.2, 0.4) the
  // excess is 0.4 - 0.18 = 0.22, times 6 clamps to 1.
  const float seaLike = std::clamp((out[2] - std::max(out[0], out[1] * 0.9f)) * 6.0f, 0.0f, 1.0f) *
                        (1.0f - Smoothstep(0.0f, 0.2f, coast));
  const float plain[3] = {0.36f, 0.34f, 0.24f};
  for (int c = 0; c < 3; ++c) out[c] += (plain[c] - out[c]) * seaLike;
}

}  // namespace

bool ShoreAlbedo(const cSnormPlane& coastPlane, const cRgbImage& imagery, float u, float v, float out[3]) {
  SampleRgb(imagery, u, v, out);
  const float coast = SampleSnorm(coastPlane, u, v);
  if (coast < 0.0f) return false;
  ApplyShoreFix(coastPlane, imagery, u, v, coast, out);
  return true;
}

bool IsShoreWater(const cSnormPlane& coast, uint32_t width, uint32_t height, uint32_t x, uint32_t y) {
  // The distance's texels under the square of one imagery texel around the centre.
  const float cx = (float(x) + 0.5f) / float(width) * float(coast.width);
  const float cy = (float(y) + 0.5f) / float(height) * float(coast.height);
  const float rx = float(coast.width) / float(width), ry = float(coast.height) / float(height);
  // With a 4096-wide distance and 2048-wide imagery, x = 0 gives cx = 1 and rx = 2, so columns -1
  // to 2, which is why the lookup wraps.
  const int x0 = int(std::floor(cx - rx)), x1 = int(std::ceil(cx + rx)) - 1;
  const int y0 = int(std::floor(cy - ry)), y1 = int(std::ceil(cy + ry)) - 1;
  const std::vector<uint8_t>& p = *coast.texels;
  for (int ty = y0; ty <= y1; ++ty)
    for (int tx = x0; tx <= x1; ++tx)
      if (Snorm(p[size_t(Wrap(ty, coast.height)) * coast.width + size_t(Wrap(tx, coast.width))]) >= 0.0f) return true;
  return false;
}

void BakeShore(const cSnormPlane& coast, uint32_t width, uint32_t height, std::vector<uint8_t>* rgb) {
  // The fix reads neighbouring texels, so reading from the output would spread colours already
  // corrected.
  const std::vector<uint8_t> before = *rgb;
  const cRgbImage imagery{width, height, &before};
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      const float u = (float(x) + 0.5f) / float(width), v = (float(y) + 0.5f) / float(height);
      float c[3];
      if (!ShoreAlbedo(coast, imagery, u, v, c)) {
        if (!IsShoreWater(coast, width, height, x, y)) continue;
        // c already holds the plain imagery here, and the negative distance gives both blends
        // their full coastal weight.
        ApplyShoreFix(coast, imagery, u, v, SampleSnorm(coast, u, v), c);
      }
      uint8_t* p = &(*rgb)[(size_t(y) * width + x) * 3];
      for (int k = 0; k < 3; ++k) p[k] = uint8_t(std::lround(std::clamp(c[k], 0.0f, 1.0f) * 255.0f));
    }
}

}  // namespace shorebake
