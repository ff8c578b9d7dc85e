// The globe's land and water meshes cut at the coast: every lookup the shaders keep by its sign is
// drawn by its pass, and the bisected meshes stay without T-junctions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "tools/globegen/globe_cut.h"

namespace {

// A coast field of 240 × 120 texels (4 texels to a cell of the 2-cell patches): a round island, a
// wavy coast with a lake behind it, distances held to ±64 and stepped as land.dds's 8 bits are.
globecut::cCoastField FixtureCoast() {
  globecut::cCoastField c;
  c.w = 240;
  c.h = 120;
  c.px.resize(size_t(c.w) * c.h);
  for (uint32_t y = 0; y < c.h; ++y)
    for (uint32_t x = 0; x < c.w; ++x) {
      const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
      const float island = 21.0f - std::hypot(fx - 60.0f, fy - 50.0f);
      float coast = fx - 150.0f - 6.0f * std::sin(fy / 5.0f);
      coast = std::min(coast, std::hypot(fx - 190.0f, fy - 70.0f) - 9.5f);  // the lake
      const float d = std::clamp(std::max(island, coast), -64.0f, 64.0f);
      c.px[size_t(y) * c.w + x] = std::round(d / 64.0f * 127.0f) / 127.0f * 64.0f;
    }
  return c;
}

// The triangles' texture coordinates of one kind of every patch.
std::vector<std::array<std::pair<float, float>, 3>> Triangles(const globecut::cCutGlobe& cut, int kind) {
  std::vector<std::array<std::pair<float, float>, 3>> out;
  for (const globecut::cPatchMesh& m : cut.patches[kind])
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
      std::array<std::pair<float, float>, 3> t;
      for (int k = 0; k < 3; ++k) t[size_t(k)] = {m.vertices[m.indices[i + k]].uv[0], m.vertices[m.indices[i + k]].uv[1]};
      out.push_back(t);
    }
  return out;
}

TEST(GlobeCut, CoastRangeHoldsEveryLookupOverTheTriangle) {
  const globecut::cCoastField coast = FixtureCoast();
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> centre(0.0f, 1.0f), step(-0.03f, 0.03f);
  int straddling = 0;
  for (int n = 0; n < 400; ++n) {
    const float cu = centre(rng), cv = 0.05f + 0.9f * centre(rng);
    const float a[2] = {cu, cv}, b[2] = {cu + step(rng), cv + step(rng)}, c[2] = {cu + step(rng), cv + step(rng)};
    float lo, hi;
    globecut::CoastRange(coast, a, b, c, &lo, &hi);
    float seenLo = 1e30f, seenHi = -1e30f;
    constexpr int kSteps = 60;
    for (int i = 0; i <= kSteps; ++i)
      for (int j = 0; i + j <= kSteps; ++j) {
        const double s = double(i) / kSteps, t = double(j) / kSteps;
        const float v = coast.At(a[0] + (b[0] - a[0]) * s + (c[0] - a[0]) * t, a[1] + (b[1] - a[1]) * s + (c[1] - a[1]) * t);
        seenLo = std::min(seenLo, v);
        seenHi = std::max(seenHi, v);
      }
    ASSERT_LE(lo, seenLo + 1e-3f) << "triangle " << n;
    ASSERT_GE(hi, seenHi - 1e-3f) << "triangle " << n;
    // Exact, not merely safe, where the lookups reach both sides of the coast: the sampled extremes
    // come close to it.
    if (seenLo < 0.0f && seenHi >= 0.0f) {
      EXPECT_NEAR(lo, seenLo, 0.5f) << "triangle " << n;
      EXPECT_NEAR(hi, seenHi, 0.5f) << "triangle " << n;
      ++straddling;
    }
  }
  EXPECT_GT(straddling, 20);
}

class GlobeCutDepth : public ::testing::TestWithParam<int> {};

TEST_P(GlobeCutDepth, EveryLookupIsDrawnByThePassThatKeepsIt) {
  const globecut::cCoastField coast = FixtureCoast();
  globecut::cCutGlobe cut;
  globecut::CutGlobe(coast, 2, GetParam(), &cut);
  // Four sample points to a texel, each covered (edges included) by a triangle of its pass.
  constexpr int kW = 960, kH = 480;
  std::vector<uint8_t> covered[2] = {std::vector<uint8_t>(size_t(kW) * kH), std::vector<uint8_t>(size_t(kW) * kH)};
  for (int kind = 0; kind < 2; ++kind)
    for (const auto& t : Triangles(cut, kind)) {
      const double x[3] = {t[0].first * kW - 0.5, t[1].first * kW - 0.5, t[2].first * kW - 0.5};
      const double y[3] = {t[0].second * kH - 0.5, t[1].second * kH - 0.5, t[2].second * kH - 0.5};
      const double area = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
      ASSERT_NE(area, 0.0);
      const int i0 = std::max(0, int(std::floor(std::min({x[0], x[1], x[2]})))),
                i1 = std::min(kW - 1, int(std::ceil(std::max({x[0], x[1], x[2]}))));
      const int j0 = std::max(0, int(std::floor(std::min({y[0], y[1], y[2]})))),
                j1 = std::min(kH - 1, int(std::ceil(std::max({y[0], y[1], y[2]}))));
      for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i) {
          bool inside = true;
          for (int k = 0; k < 3 && inside; ++k) {
            const int l = (k + 1) % 3;
            const double e = ((x[l] - x[k]) * (j - y[k]) - (y[l] - y[k]) * (i - x[k])) / area;
            inside = e >= -1e-9;
          }
          if (inside) covered[kind][size_t(j) * kW + size_t(i)] = 1;
        }
    }
  // The polar rows' cells lose a triangle collapsed at the pole, which covers nothing on the globe.
  int land = 0, water = 0;
  for (int j = kH / 30; j < kH - kH / 30; ++j)
    for (int i = 0; i < kW; ++i) {
      const bool isLand = coast.At((i + 0.5) / kW, (j + 0.5) / kH) >= 0.0f;
      ASSERT_TRUE(covered[isLand ? 0 : 1][size_t(j) * kW + size_t(i)])
          << (isLand ? "land" : "water") << " at sample " << i << ", " << j << " is drawn by neither pass";
      (isLand ? land : water)++;
    }
  EXPECT_GT(land, 0);
  EXPECT_GT(water, 0);
}

TEST_P(GlobeCutDepth, NoVertexLiesOnAnotherTrianglesSide) {
  const globecut::cCoastField coast = FixtureCoast();
  globecut::cCutGlobe cut;
  globecut::CutGlobe(coast, 2, GetParam(), &cut);
  // The triangles of both passes once each; every side away from the grid's edges is shared by
  // exactly two of them (a vertex on a side would leave that side alone, and a crack along it).
  auto key = [](std::pair<float, float> p) {
    uint64_t u, v;
    uint32_t a, b;
    std::memcpy(&a, &p.first, 4);
    std::memcpy(&b, &p.second, 4);
    u = a;
    v = b;
    return (u << 32) | v;
  };
  std::map<std::array<uint64_t, 3>, int> triangles;
  for (int kind = 0; kind < 2; ++kind)
    for (const auto& t : Triangles(cut, kind)) {
      std::array<uint64_t, 3> k = {key(t[0]), key(t[1]), key(t[2])};
      std::sort(k.begin(), k.end());
      triangles[k] = 1;
    }
  std::map<std::pair<uint64_t, uint64_t>, int> sides;
  for (const auto& [t, unused] : triangles)
    for (int k = 0; k < 3; ++k) sides[{std::min(t[size_t(k)], t[size_t((k + 1) % 3)]), std::max(t[size_t(k)], t[size_t((k + 1) % 3)])}]++;
  auto u = [](uint64_t k) {
    const uint32_t a = uint32_t(k >> 32);
    float f;
    std::memcpy(&f, &a, 4);
    return f;
  };
  auto v = [](uint64_t k) {
    const uint32_t a = uint32_t(k);
    float f;
    std::memcpy(&f, &a, 4);
    return f;
  };
  int inner = 0;
  for (const auto& [side, count] : sides) {
    // Sides at the poles, and within the polar rows, whose triangles collapsed there are left out.
    constexpr float kRow = 1.0f / 30.0f;
    auto polar = [&](uint64_t k) { return v(k) <= kRow * 1.0001f || v(k) >= 1.0f - kRow * 1.0001f; };
    const bool atPole = v(side.first) == 0.0f || v(side.first) == 1.0f || v(side.second) == 0.0f ||
                        v(side.second) == 1.0f || (polar(side.first) && polar(side.second));
    const bool onSeam = (u(side.first) == 0.0f && u(side.second) == 0.0f) || (u(side.first) == 1.0f && u(side.second) == 1.0f);
    if (atPole || onSeam) continue;
    ASSERT_EQ(count, 2) << "side " << u(side.first) << "," << v(side.first) << " - " << u(side.second) << ","
                        << v(side.second);
    ++inner;
  }
  EXPECT_GT(inner, 0);
}

// Unbisected (the level-0 meshes), once (the detailed ones) and deeper.
INSTANTIATE_TEST_SUITE_P(Bisections, GlobeCutDepth, ::testing::Values(0, 1, 4));

}  // namespace
