// The land's shore fix baked into the day imagery by the texture tool.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tools/texgen/shore_bake.h"

namespace {

// A coast distance of 32 x 16 texels and an imagery of 16 x 8 (the game's textures share that 2:1).
constexpr uint32_t kCW = 32, kCH = 16, kIW = 16, kIH = 8;
const uint8_t kGreen[3] = {60, 120, 40}, kSea[3] = {10, 20, 90};

struct cFixture {
  std::vector<uint8_t> coast = std::vector<uint8_t>(size_t(kCW) * kCH);
  std::vector<uint8_t> rgb = std::vector<uint8_t>(size_t(kIW) * kIH * 3);
  // Land from coast column 8 to 23 with a distance rising inland as land.dds's does (1 in 64 texels);
  // an island of one imagery texel (13, 3) (coast texels 26..27 x 6..7); sea elsewhere. The imagery is green inland and sea-coloured
  // everywhere else, so the land's outer imagery column is a sea-coloured fringe and the island
  // looks like sea.
  cFixture() {
    for (uint32_t y = 0; y < kCH; ++y)
      for (uint32_t x = 0; x < kCW; ++x) {
        float d = std::min(float(x) - 7.5f, 23.5f - float(x)) / 64.0f;
        if (x >= 26 && x <= 27 && y >= 6 && y <= 7) d = 0.02f;
        else if (x >= 24) d = -0.3f;  // deep water around the island
        else if (d < 0.0f) d = std::max(d, -0.5f);
        coast[size_t(y) * kCW + x] = uint8_t(int8_t(std::lround(std::clamp(d, -1.0f, 1.0f) * 127.0f)));
      }
    for (uint32_t y = 0; y < kIH; ++y)
      for (uint32_t x = 0; x < kIW; ++x) {
        const bool inland = x >= 5 && x <= 10;
        for (int c = 0; c < 3; ++c) rgb[(size_t(y) * kIW + x) * 3 + c] = inland ? kGreen[c] : kSea[c];
      }
  }
};

// The land shader's old formula, as it stood in GLSL, over the fixture's textures: bilinear lookups
// with wrapping, the distance's snorm8 texels as max(s / 127, -1).
struct cOldShader {
  const cFixture& f;
  static float Smoothstep(float a, float b, float x) {
    const float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
  }
  template <class At>
  static float Bilinear(float u, float v, uint32_t w, uint32_t h, At at) {
    const float x = u * w - 0.5f, y = v * h - 0.5f, x0 = std::floor(x), y0 = std::floor(y);
    const float fx = x - x0, fy = y - y0;
    auto wrap = [](int i, uint32_t n) { return uint32_t(((i % int(n)) + int(n)) % int(n)); };
    const uint32_t xa = wrap(int(x0), w), xb = wrap(int(x0) + 1, w), ya = wrap(int(y0), h), yb = wrap(int(y0) + 1, h);
    return (at(xa, ya) * (1 - fx) + at(xb, ya) * fx) * (1 - fy) + (at(xa, yb) * (1 - fx) + at(xb, yb) * fx) * fy;
  }
  float Land(float u, float v) const {
    return Bilinear(u, v, kCW, kCH, [&](uint32_t x, uint32_t y) {
      return std::max(float(int8_t(f.coast[size_t(y) * kCW + x])) / 127.0f, -1.0f);
    });
  }
  void World(float u, float v, float out[3]) const {
    for (int c = 0; c < 3; ++c)
      out[c] = Bilinear(u, v, kIW, kIH, [&](uint32_t x, uint32_t y) { return f.rgb[(size_t(y) * kIW + x) * 3 + c] / 255.0f; });
  }
  // The shader's albedo at (u, v); false where it discards (water).
  bool Albedo(float u, float v, float albedo[3]) const {
    const float coast = Land(u, v);
    if (coast < 0.0f) return false;
    World(u, v, albedo);
    const float stepX = 2.0f / kCW, stepY = 2.0f / kCH;
    const float up[2] = {Land(u + stepX, v) - Land(u - stepX, v), Land(u, v + stepY) - Land(u, v - stepY)};
    const float shore = 1.0f - Smoothstep(0.0f, 0.06f, coast);
    if (up[0] * up[0] + up[1] * up[1] > 1e-10f) {
      const float len = std::sqrt(up[0] * up[0] + up[1] * up[1]);
      const float iu = u + up[0] / len * (2.5f / kIW), iv = v + up[1] / len * (2.5f / kIH);
      if (Land(iu, iv) > coast) {
        float inland[3];
        World(iu, iv, inland);
        for (int c = 0; c < 3; ++c) albedo[c] = albedo[c] * (1 - shore) + inland[c] * shore;
      }
    }
    const float seaLike = std::clamp((albedo[2] - std::max(albedo[0], albedo[1] * 0.9f)) * 6.0f, 0.0f, 1.0f) *
                          (1.0f - Smoothstep(0.0f, 0.2f, coast));
    const float plain[3] = {0.36f, 0.34f, 0.24f};
    for (int c = 0; c < 3; ++c) albedo[c] = albedo[c] * (1 - seaLike) + plain[c] * seaLike;
    return true;
  }
};

TEST(TexgenShoreBake, LandTexelsHoldTheShadersOldFixAndOpenSeaIsUntouched) {
  cFixture f;
  std::vector<uint8_t> baked = f.rgb;
  shorebake::BakeShore(shorebake::cSnormPlane{kCW, kCH, &f.coast}, kIW, kIH, &baked);
  const cOldShader old{f};
  int land = 0, openSea = 0;
  for (uint32_t y = 0; y < kIH; ++y)
    for (uint32_t x = 0; x < kIW; ++x) {
      const float u = (x + 0.5f) / kIW, v = (y + 0.5f) / kIH;
      const uint8_t* b = &baked[(size_t(y) * kIW + x) * 3];
      const uint8_t* o = &f.rgb[(size_t(y) * kIW + x) * 3];
      float want[3];
      if (old.Albedo(u, v, want)) {
        ++land;
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(b[c], want[c] * 255.0f, 0.51f) << x << "," << y << " channel " << c;
      } else if (!shorebake::IsShoreWater(shorebake::cSnormPlane{kCW, kCH, &f.coast}, kIW, kIH, x, y)) {
        ++openSea;
        for (int c = 0; c < 3; ++c) EXPECT_EQ(b[c], o[c]) << x << "," << y;
      }
    }
  EXPECT_EQ(land, 8 * 8 + 1);  // the land's eight columns and the island
  EXPECT_GT(openSea, 8 * 3);
}

TEST(TexgenShoreBake, TheFringeTakesTheInlandColourAndTheIslandPlainLand) {
  cFixture f;
  std::vector<uint8_t> baked = f.rgb;
  const shorebake::cSnormPlane coast{kCW, kCH, &f.coast};
  shorebake::BakeShore(coast, kIW, kIH, &baked);
  auto at = [&](uint32_t x, uint32_t y) { return &baked[(size_t(y) * kIW + x) * 3]; };
  // The land's outer columns (4 and 11) were sea-coloured: now mostly the green from inland.
  for (uint32_t x : {4u, 11u}) {
    EXPECT_GT(at(x, 3)[1], 90) << "column " << x;
    EXPECT_LT(at(x, 3)[2], 60) << "column " << x;
  }
  // The island has no inland: its sea colour becomes plain land.
  EXPECT_NEAR(at(13, 3)[0], 0.36f * 255, 6);
  EXPECT_NEAR(at(13, 3)[2], 0.24f * 255, 6);
  // The water next to the land is filtered by the land's pixels: it takes the land's fix; the water
  // a texel farther out keeps the imagery.
  EXPECT_TRUE(shorebake::IsShoreWater(coast, kIW, kIH, 3, 3));
  EXPECT_FALSE(shorebake::IsShoreWater(coast, kIW, kIH, 2, 3));
  EXPECT_NEAR(at(3, 3)[1], kGreen[1], 3);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(at(2, 3)[c], kSea[c]);
}

}  // namespace
