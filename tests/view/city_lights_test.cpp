// The city lights file on good and damaged bytes, and the night-side pass on the recording backend.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <limits>
#include <vector>

#include "core/byte_order.h"
#include "render/sky.h"
#include "view/city_glow_cells.h"
#include "view/city_lights_file.h"
#include "view/globe_effects.h"
#include "view_fixture.h"

namespace {

std::vector<u8> Lights(u32 n, f32 brightness = 1.0f) {
  std::vector<f32> p, b;
  for (u32 i = 0; i < n; ++i) {
    p.insert(p.end(), {1, 0, 0});
    b.push_back(brightness);
  }
  return EncodeCityLights(p.data(), b.data(), n);
}

// 49 lights close together on the night side under the camera (at +x), loaded; midnight there.
void WriteLights49() {
  std::vector<f32> p, b;
  for (int i = 0; i < 49; ++i) {
    const f32 a = 0.002f * f32(i - 24);
    p.insert(p.end(), {std::cos(a), std::sin(a), 0.0f});
    b.push_back(1.0f);
  }
  const std::vector<u8> bytes = EncodeCityLights(p.data(), b.data(), 49);
  const std::string path = std::string(::testing::TempDir()) + "/cityglow49";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  LoadCityGlow(path.c_str());
  ASSERT_EQ(GetCityLightCount(), 49u);
  g_vSunDirection[0] = -1.0f;
  g_vSunDirection[1] = g_vSunDirection[2] = 0.0f;
}

TEST(CityLightsFile, DamagedFilesKeepNoLights) {
  static f32 pos[CITY_LIGHT_CAPACITY * 3], bright[CITY_LIGHT_CAPACITY];
  u32 n = 0;
  const std::vector<u8> good = Lights(3);
  ASSERT_TRUE(DecodeCityLights(good.data(), good.size(), pos, bright, CITY_LIGHT_CAPACITY, &n));
  EXPECT_EQ(n, 3u);
  std::vector<u8> zero = good, nan = good, negative = good, tooMany = good;
  PutF32(zero.data() + 4, 0.0f);
  zero[4 + 4] = zero[4 + 5] = zero[4 + 6] = zero[4 + 7] = 0;
  PutF32(zero.data() + 8, 0.0f);
  PutF32(zero.data() + 12, 0.0f);
  PutF32(nan.data() + 16, std::numeric_limits<f32>::quiet_NaN());
  PutF32(negative.data() + 4 + 36, -0.5f);
  PutU32(tooMany.data(), 100000);
  const struct {
    const char* name;
    std::vector<u8> bytes;
  } cases[] = {{"short", std::vector<u8>(good.begin(), good.end() - 1)},
               {"long", [&] { auto b = good; b.push_back(0); return b; }()},
               {"cut count", std::vector<u8>(good.begin(), good.begin() + 3)},
               {"zero position", zero},
               {"nan position", nan},
               {"negative brightness", negative},
               {"count above 99999", tooMany}};
  for (const auto& c : cases) {
    n = 7;
    EXPECT_FALSE(DecodeCityLights(c.bytes.data(), c.bytes.size(), pos, bright, CITY_LIGHT_CAPACITY, &n)) << c.name;
    EXPECT_EQ(n, 0u) << c.name;
  }
  const std::vector<u8> none = Lights(0);
  EXPECT_TRUE(DecodeCityLights(none.data(), none.size(), pos, bright, CITY_LIGHT_CAPACITY, &n));
}

TEST(CityLightsFile, GeneratedFileLoads) {
  const std::string path = std::string(TELVARO_RUN_DIR) + "/data/cityglow";
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) std::fclose(f);
  else GTEST_SKIP() << "no generated city lights in " << TELVARO_RUN_DIR;
  LoadCityGlow(path.c_str());
  EXPECT_GT(GetCityLightCount(), 1000u);
  testing::internal::CaptureStderr();
  LoadCityGlow((std::string(TELVARO_SOURCE_DIR) + "/README.md").c_str());
  EXPECT_NE(testing::internal::GetCapturedStderr().find("README.md"), std::string::npos);
  EXPECT_EQ(GetCityLightCount(), 0u);
}

// 49 lights on the night side facing the camera take two draws (48 quads a draw), straight into the
// scene where the step stands (the early picture draws nothing for them); with the sun on the horizon
// of the lights none is drawn.
TEST_F(ViewTest, CityLightsBatchOnTheNightSide) {
  WriteLights49();
  m_pDevice->ClearRecordedCalls();
  DrawCityGlowPicture();
  EXPECT_EQ(Draws().size(), 0u);
  RenderCityGlow(0);
  auto draws = Draws();
  EXPECT_EQ(GetCityGlowScale(), 1);  // so few lights go straight into the scene
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0]->m_nCount, 288u);
  EXPECT_EQ(draws[1]->m_nCount, 6u);
  EXPECT_EQ(draws[0]->m_State.m_apRenderTargets[0], cRenderStates::m_pRTView_Main_Screen);
  g_vSunDirection[0] = 0.0f;
  g_vSunDirection[2] = 1.0f;
  for (bool early : {false, true}) {
    m_pDevice->ClearRecordedCalls();
    if (early) DrawCityGlowPicture();
    RenderCityGlow(0);
    EXPECT_EQ(Draws().size(), 0u);
    EXPECT_EQ(GetCityGlowScale(), 0);
  }
}

// Drawn smaller, the lights go into their picture early in the frame and the step only adds it: the
// lights are culled and drawn once. Whatever changes in between (the sun, the device) has the step
// draw them again itself; a step without the early call draws both halves; a picture that cannot be
// made leaves the lights to the step, straight into the scene.
TEST_F(ViewTest, CityLightsPictureDrawnEarlyIsAddedOnce) {
  WriteLights49();
  SetCityGlowScaleOverride(4);
  cGpuRenderTargetView* scene = cRenderStates::m_pRTView_Main_Screen;
  // One frame: the early call's draws (the lights' two draws into the picture), then the step's (the
  // add pass into the scene, after the lights' draws when the step has to draw them itself).
  struct sDraw {
    u32 count;
    const void* target;
    const void* depth;
  };
  auto frame = [&](bool early, auto between) {
    m_pDevice->ClearRecordedCalls();
    size_t before = 0;
    if (early) {
      DrawCityGlowPicture();
      before = Draws().size();
    }
    between();
    RenderCityGlow(0);
    std::vector<sDraw> draws;
    for (const sGpuRecordedCall* d : Draws())
      draws.push_back({d->m_nCount, d->m_State.m_apRenderTargets[0], d->m_State.m_pDepthStencil});
    EXPECT_EQ(GetCityGlowScale(), 4);
    return std::make_pair(before, draws);
  };
  auto nothing = [] {};
  const auto [early, draws] = frame(true, nothing);
  ASSERT_EQ(early, 2u);
  ASSERT_EQ(draws.size(), 3u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_NE(draws[i].target, scene);
    EXPECT_EQ(draws[i].depth, nullptr);
  }
  EXPECT_EQ(draws[2].target, scene);
  EXPECT_EQ(draws[2].depth, cRenderStates::m_pDSV_Main_Screen);
  // The lights stand together in the middle of the screen: a few cells' rectangles.
  EXPECT_GT(draws[2].count, 0u);
  EXPECT_LE(draws[2].count, 6u * 4u);
  const auto [sunEarly, sunDraws] = frame(true, [] { g_vSunDirection[1] = 0.01f; });
  EXPECT_EQ(sunEarly, 2u);
  EXPECT_EQ(sunDraws.size(), 5u);
  const auto [resetEarly, resetDraws] = frame(true, [] { CityGlow_OnD3D10DestroyDevice(); });
  EXPECT_EQ(resetEarly, 2u);
  EXPECT_EQ(resetDraws.size(), 5u);
  const auto [plainEarly, plainDraws] = frame(false, nothing);
  EXPECT_EQ(plainEarly, 0u);
  ASSERT_EQ(plainDraws.size(), 3u);
  EXPECT_EQ(plainDraws[2].count, draws[2].count);
  // The step alone twice: each time a frame of its own.
  m_pDevice->ClearRecordedCalls();
  RenderCityGlow(0);
  RenderCityGlow(0);
  EXPECT_EQ(Draws().size(), 6u);
  // A screen too wide for the picture: the lights go straight into the scene at the step.
  const i32 width = g_nBackBufferWidth;
  g_nBackBufferWidth = 80000;  // a quarter of it beyond the largest texture
  m_pDevice->ClearRecordedCalls();
  DrawCityGlowPicture();
  EXPECT_EQ(Draws().size(), 0u);
  RenderCityGlow(0);
  EXPECT_EQ(GetCityGlowScale(), 1);
  ASSERT_EQ(Draws().size(), 2u);
  EXPECT_EQ(Draws()[0]->m_State.m_apRenderTargets[0], scene);
  g_nBackBufferWidth = width;
  SetCityGlowScaleOverride(0);
  CityGlow_OnD3D10DestroyDevice();
}

// The screen cells the lights' picture is added over. Lights are given as pixel rectangles (y down),
// their corners at w = 2; each pixel of a light's rectangle widened by the margin lies in a cell, no
// cell is drawn that no widened rectangle touches, none twice, and all lie within the screen.
TEST(CityGlowCells, CoverWhereTheLightsAdd) {
  constexpr u32 W = 1000, H = 750;  // neither a whole number of cells
  auto light = [](f32 x0, f32 y0, f32 x1, f32 y1, std::vector<f32>* c) {
    const f32 px[4][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
    for (const auto& p : px) c->insert(c->end(), {(p[0] / W * 2 - 1) * 2, (1 - p[1] / H * 2) * 2, 2.0f});
  };
  const struct {
    const char* name;
    std::vector<std::array<f32, 4>> lights;
    size_t rects;  // 0: not checked
  } cases[] = {
      {"one light inside a cell", {{{40, 40, 50, 50}}}, 1},
      {"one light over nine cells", {{{40, 40, 120, 120}}}, 1},
      {"two apart", {{{10, 10, 20, 20}}, {{500, 300, 520, 330}}}, 2},
      {"an L of three cells", {{{5, 5, 20, 20}}, {{37, 5, 50, 20}}, {{5, 37, 20, 50}}}, 2},
      {"over the right and bottom edges", {{{980, 730, 1030, 790}}}, 1},
      {"over the left and top edges", {{{-30, -20, 15, 10}}}, 1},
      {"beyond the screen", {{{1010, 10, 1040, 40}}, {{10, -60, 40, -40}}}, 0},
      {"a cluster and strays", {{{200, 200, 300, 260}}, {{250, 240, 330, 300}}, {{700, 100, 705, 105}}, {{20, 700, 60, 749}}}, 0},
  };
  for (const auto& c : cases) {
    for (const f32 margin : {0.0f, 8.0f}) {
      std::vector<f32> corners;
      for (const auto& l : c.lights) light(l[0], l[1], l[2], l[3], &corners);
      std::vector<sScreenRect> rects;
      CoverCityGlowCells(corners.data(), u32(c.lights.size()), 0.1f, W, H, 32, margin, &rects);
      std::vector<u8> covered(W * H, 0);
      for (const sScreenRect& r : rects) {
        EXPECT_TRUE(r.x0 < r.x1 && r.y0 < r.y1 && r.x1 <= W && r.y1 <= H) << c.name;
        EXPECT_TRUE(r.x0 % 32 == 0 && r.y0 % 32 == 0 && (r.x1 % 32 == 0 || r.x1 == W) && (r.y1 % 32 == 0 || r.y1 == H))
            << c.name;
        for (u32 y = r.y0; y < std::min(r.y1, H); ++y)
          for (u32 x = r.x0; x < std::min(r.x1, W); ++x) ++covered[y * W + x];
      }
      std::vector<u8> needed(W * H, 0), nearby(W * H, 0);
      for (const auto& l : c.lights) {
        const f32 x0 = std::floor(l[0] - margin), y0 = std::floor(l[1] - margin);
        const f32 x1 = std::ceil(l[2] + margin), y1 = std::ceil(l[3] + margin);
        for (f32 y = std::max(0.0f, y0); y < std::min(f32(H), y1); ++y)
          for (f32 x = std::max(0.0f, x0); x < std::min(f32(W), x1); ++x) needed[u32(y) * W + u32(x)] = 1;
        // The cells such a rectangle touches.
        for (f32 y = std::max(0.0f, y0 - 32); y < std::min(f32(H), y1 + 32); ++y)
          for (f32 x = std::max(0.0f, x0 - 32); x < std::min(f32(W), x1 + 32); ++x) nearby[u32(y) * W + u32(x)] = 1;
      }
      int missed = 0, twice = 0, far = 0;
      for (u32 i = 0; i < W * H; ++i) {
        missed += needed[i] && covered[i] == 0;
        twice += covered[i] > 1;
        far += covered[i] && !nearby[i];
      }
      EXPECT_EQ(missed, 0) << c.name << ", margin " << margin;
      EXPECT_EQ(twice, 0) << c.name;
      EXPECT_EQ(far, 0) << c.name;
      if (c.rects != 0 && margin == 0.0f) {
        EXPECT_EQ(rects.size(), c.rects) << c.name;
      }
      if (std::string(c.name) == "beyond the screen") {
        EXPECT_TRUE(rects.empty());
      }
      // Without cells: the one rectangle over all of them.
      CoverCityGlowCells(corners.data(), u32(c.lights.size()), 0.1f, W, H, 0, margin, &rects);
      int outside = 0;
      for (u32 i = 0; i < W * H; ++i) {
        const u32 x = i % W, y = i / W;
        const bool in = !rects.empty() && x >= rects[0].x0 && x < rects[0].x1 && y >= rects[0].y0 && y < rects[0].y1;
        outside += needed[i] && !in;
      }
      EXPECT_LE(rects.size(), 1u) << c.name;
      EXPECT_EQ(outside, 0) << c.name;
    }
  }
  // A corner near the camera's plane (or a bad one): the whole screen, with or without cells.
  for (const f32 w : {0.05f, -1.0f, std::numeric_limits<f32>::quiet_NaN()}) {
    std::vector<f32> corners;
    light(10, 10, 20, 20, &corners);
    light(400, 400, 410, 410, &corners);
    corners[12 + 2] = w;
    for (const u32 cell : {32u, 0u}) {
      std::vector<sScreenRect> rects;
      CoverCityGlowCells(corners.data(), 2, 0.1f, W, H, cell, 2.0f, &rects);
      ASSERT_EQ(rects.size(), 1u);
      EXPECT_TRUE(rects[0].x0 == 0 && rects[0].y0 == 0 && rects[0].x1 == W && rects[0].y1 == H);
    }
  }
  std::vector<sScreenRect> rects = {{1, 2, 3, 4}};
  CoverCityGlowCells(nullptr, 0, 0.1f, W, H, 32, 2.0f, &rects);
  EXPECT_TRUE(rects.empty());
}

}  // namespace
