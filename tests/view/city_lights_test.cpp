// The city lights file on good and damaged bytes, their map over the globe, and the night-side pass
// on the recording backend.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <cstring>
#include <random>
#include <limits>
#include <vector>

#include "core/byte_order.h"
#include "core/globe_geometry.h"
#include "core/shell_state.h"
#include "core/vec3.h"
#include "render/cameras.h"
#include "render/colours.h"
#include "render/globe_surface.h"
#include "render/sky.h"
#include "view/city_glow_map.h"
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
// scene where the step stands (the early call draws nothing and hands the surface nothing); with the
// sun on the horizon of the lights none is drawn.
TEST_F(ViewTest, CityLightsBatchOnTheNightSide) {
  WriteLights49();
  m_pDevice->ClearRecordedCalls();
  ChooseCityGlowForFrame();
  EXPECT_EQ(Draws().size(), 0u);
  EXPECT_EQ(GetGlobeSurfaceCityGlowStrength(), 0.0f);
  RenderCityGlow(0);
  auto draws = Draws();
  EXPECT_EQ(GetCityGlowWay(), CITY_GLOW_SPRITES);  // so few lights go straight into the scene
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0]->m_nCount, 288u);
  EXPECT_EQ(draws[1]->m_nCount, 6u);
  EXPECT_EQ(draws[0]->m_State.m_apRenderTargets[0], cRenderStates::m_pRTView_Main_Screen);
  g_vSunDirection[0] = 0.0f;
  g_vSunDirection[2] = 1.0f;
  for (bool early : {false, true}) {
    m_pDevice->ClearRecordedCalls();
    if (early) ChooseCityGlowForFrame();
    RenderCityGlow(0);
    EXPECT_EQ(Draws().size(), 0u);
    EXPECT_EQ(GetCityGlowWay(), CITY_GLOW_NONE);
  }
}

// Lights whose squares would shade millions of fragments take the map: the early call hands it to
// the surface with the lights' strength and the step draws nothing, leaving the strength at 0 for
// the next frame. A step without the early call, or after the device's objects were released in
// between, draws the squares itself (the surface has been drawn without the lights).
TEST_F(ViewTest, CityLightsOnTheMapLeaveTheStepNothing) {
  EXPECT_EQ(ChooseCityGlowWay(1.9e6), CITY_GLOW_SPRITES);
  EXPECT_EQ(ChooseCityGlowWay(2.0e6), CITY_GLOW_BAKED);
  WriteLights49();
  SetCityGlowWayOverride(CITY_GLOW_BAKED);
  g_fFlicker = 0.5f;
  m_pDevice->ClearRecordedCalls();
  ChooseCityGlowForFrame();
  EXPECT_FLOAT_EQ(GetGlobeSurfaceCityGlowStrength(), 1.1f);
  RenderCityGlow(0);
  EXPECT_EQ(Draws().size(), 0u);
  EXPECT_EQ(GetCityGlowWay(), CITY_GLOW_BAKED);
  EXPECT_EQ(GetGlobeSurfaceCityGlowStrength(), 0.0f);
  for (const bool reset : {false, true}) {
    SCOPED_TRACE(reset ? "released in between" : "no early call");
    m_pDevice->ClearRecordedCalls();
    if (reset) {
      ChooseCityGlowForFrame();
      CityGlow_OnD3D10DestroyDevice();
      EXPECT_EQ(GetGlobeSurfaceCityGlowStrength(), 0.0f);
    }
    RenderCityGlow(0);
    EXPECT_EQ(GetCityGlowWay(), CITY_GLOW_SPRITES);
    EXPECT_EQ(Draws().size(), 2u);
  }
  // After the release the map is made again when next needed.
  ChooseCityGlowForFrame();
  EXPECT_GT(GetGlobeSurfaceCityGlowStrength(), 0.0f);
  RenderCityGlow(0);
  EXPECT_EQ(GetCityGlowWay(), CITY_GLOW_BAKED);
  SetCityGlowWayOverride(CITY_GLOW_NONE);
  g_fFlicker = 0.0f;
  CityGlow_OnD3D10DestroyDevice();
}

// The cull by groups passes over only lights that cannot show: against every light tested, the same
// lights (points and colours, in the file's order) and the same fragments, bit for bit, for lights
// packed in towns, strewn alone and of lengths off the unit (and the generated file when there), seen
// from near and far, every way round, by day, by night and at dusk.
TEST(CityLights, CullByGroupsEqualsEveryLightTested) {
  std::mt19937 random(11);
  auto uniform = [&](f32 a, f32 b) { return std::uniform_real_distribution<f32>(a, b)(random); };
  auto direction = [&](f32 out[3]) {
    do {
      for (int k = 0; k < 3; ++k) out[k] = uniform(-1.0f, 1.0f);
    } while (Length3(out) < 0.1f || Length3(out) > 1.0f);
    Normalise3(out);
  };
  std::vector<f32> p, b;
  for (int town = 0; town < 300; ++town) {
    f32 centre[3];
    direction(centre);
    const int n = town % 10 == 0 ? 200 : 1 + int(random() % 20);
    for (int k = 0; k < n; ++k) {
      const f32 spread = town % 3 == 0 ? 0.0f : 0.02f, length = town % 4 == 0 ? 1.0f : uniform(0.97f, 1.03f);
      for (int j = 0; j < 3; ++j) p.push_back((centre[j] + uniform(-spread, spread)) * length);
      b.push_back(uniform(0.0f, 2.0f));
    }
  }
  const std::string strewn = std::string(::testing::TempDir()) + "/cityglow_strewn";
  {
    const std::vector<u8> bytes = EncodeCityLights(p.data(), b.data(), u32(b.size()));
    std::FILE* f = std::fopen(strewn.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  std::vector<std::string> files = {strewn};
  const std::string generated = std::string(TELVARO_RUN_DIR) + "/data/cityglow";
  if (std::FILE* f = std::fopen(generated.c_str(), "rb")) {
    std::fclose(f);
    files.push_back(generated);
  }
  const i32 savedHeight = g_nBackBufferHeight;
  g_nBackBufferHeight = 768;
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    LoadCityGlow(file.c_str());
    ASSERT_GT(GetCityLightCount(), 1000u);
    i32 shownSum = 0, views = 0;
    for (int view = 0; view < 300; ++view) {
      cGlobeCam cam;
      std::memset(static_cast<void*>(&cam), 0, sizeof(cam));
      cam.fov = view % 5 == 0 ? 1.4f : 0.8f;
      cam.aspect = 4.0f / 3.0f;
      cam.nearZ = 1.0f;
      cam.farZ = 3000.0f;
      BuildPerspectiveMatrix(cam.projection, cam.fov, cam.aspect, cam.nearZ, cam.farZ);
      f32 e[3], f[3], r[3], u[3], up[3];
      direction(e);
      Scale3(e, view % 7 == 0 ? 402.0f : uniform(410.0f, 1600.0f), e);
      // Towards the globe's centre, or off it to a side (the globe half out of the view).
      f32 off[3];
      direction(off);
      Scale3(off, view % 2 == 0 ? 0.0f : uniform(0.0f, 0.6f), off);
      for (int k = 0; k < 3; ++k) f[k] = -e[k] / Length3(e) + off[k];
      Normalise3(f);
      direction(up);
      Cross3(up, f, r);
      Normalise3(r);
      Cross3(f, r, u);
      cam.BuildView(r, u, f, e);
      Copy3(cam.eye, e);
      Copy3(cam.forward, f);
      direction(g_vSunDirection);
      if (view % 3 == 0) {  // the sun over the view's middle, behind the globe or at its edge
        const f32 k = view % 9 == 0 ? 1.0f : (view % 9 == 3 ? -1.0f : 0.0f);
        for (int j = 0; j < 3; ++j) g_vSunDirection[j] = k * e[j] / Length3(e) + (1.0f - std::fabs(k)) * r[j];
      }
      if (view == 17) Set3(g_vSunDirection, 0.0f, 0.0f, 0.0f);
      if (view % 11 == 0) Scale3(g_vSunDirection, 0.5f, g_vSunDirection);
      g_fFlicker = uniform(0.0f, 1.0f);
      f64 allFragments = -1, groupFragments = -2;
      const u32 all = CullCityLights(&cam, &allFragments, false);
      const std::vector<f32> allLights(GetShownCityLights(), GetShownCityLights() + 4 * all);
      const u32 grouped = CullCityLights(&cam, &groupFragments, true);
      ASSERT_EQ(grouped, all) << view;
      if (all > 0) ASSERT_EQ(std::memcmp(allLights.data(), GetShownCityLights(), sizeof(f32) * 4 * all), 0) << view;
      ASSERT_EQ(std::memcmp(&allFragments, &groupFragments, sizeof(f64)), 0) << view;
      shownSum += i32(all);
      views += all > 0;
    }
    EXPECT_GT(views, 50);
    EXPECT_GT(shownSum, 10000);
  }
  g_nBackBufferHeight = savedHeight;
  g_fFlicker = 0.0f;
  LoadCityGlow("");
}

// The lights' map on a small fixture: a light on the seam, one beside the north pole, and two that
// overlap. Every texel holds the sum over all lights of brightness x glow at its centre's point,
// measured in each light's tangent plane (so the glows stay round on the globe however the map
// stretches them): the seam's glow reaches both edges of the map, the pole's every column of the
// rows round it, and where two glows overlap they add.
TEST(CityGlowMap, EveryTexelSumsTheGlowsAtItsPoint) {
  constexpr u32 W = 1024, H = 512;
  constexpr f32 kPi = 3.14159265f;
  const f32 kReach = CITY_LIGHT_HALF_SIZE / 400.0f;  // radians, about
  struct sLight {
    f32 az, pol, brightness;
  };
  const sLight lights[] = {
      {0.2f * kReach, 1.2f, 0.8f},           // on the seam: its glow crosses u = 0
      {1.0f, 0.4f * kReach, 1.5f},           // beside the north pole: its cap holds the pole
      {2.0f, 1.6f, 0.7f},                    // two overlapping on the equator's south
      {2.0f + 0.8f * kReach, 1.6f, 0.9f},
  };
  std::vector<f32> positions, brightness;
  for (const sLight& l : lights) {
    f32 p[3];
    GlobeAnglesToVector(l.az, l.pol, p, 1.0f);
    positions.insert(positions.end(), {p[0], p[1], p[2]});
    brightness.push_back(l.brightness);
  }
  std::vector<f32> map;
  BakeCityGlowMap(positions.data(), brightness.data(), 4, W, H, &map);
  ASSERT_EQ(map.size(), size_t(W) * H);
  auto texelPoint = [&](u32 x, u32 y, f32 q[3]) {
    GlobeAnglesToVector(2.0f * kPi * (f32(x) + 0.5f) / f32(W), kPi * (f32(y) + 0.5f) / f32(H), q, 1.0f);
  };
  // The two sums' roundings differ (the map's directions by tables, here one by one); a texel the bake
  // left out shows however faint the glow there.
  f32 worst = 0.0f;
  int missed = 0;
  for (u32 y = 0; y < H; ++y)
    for (u32 x = 0; x < W; ++x) {
      f32 q[3], sum = 0.0f;
      texelPoint(x, y, q);
      for (u32 i = 0; i < 4; ++i) {
        const f32* p = positions.data() + 3 * i;
        f32 c[3];
        Cross3(q, p, c);
        if (Dot3(q, p) > 0.0f) sum += brightness[i] * CityLightGlow(400.0f * Length3(c));
      }
      worst = std::max(worst, std::fabs(map[size_t(y) * W + x] - sum));
      missed += sum > 1e-4f && map[size_t(y) * W + x] == 0.0f;
    }
  EXPECT_LT(worst, 5e-5f);
  EXPECT_EQ(missed, 0);
  auto at = [&](u32 x, u32 y) { return map[size_t(y) * W + x]; };
  const u32 seamRow = u32(1.2f / kPi * H);
  EXPECT_GT(at(0, seamRow), 0.1f);
  EXPECT_GT(at(W - 1, seamRow), 0.1f);
  for (u32 x = 0; x < W; ++x) ASSERT_GT(at(x, 0), 0.0f) << x;
  // Where the two overlap, each adds its own glow, as baked alone.
  const u32 cx = u32((2.0f + 0.4f * kReach) / (2.0f * kPi) * W), cy = u32(1.6f / kPi * H);
  std::vector<f32> alone[2];
  for (u32 i = 0; i < 2; ++i) BakeCityGlowMap(positions.data() + 3 * (2 + i), brightness.data() + 2 + i, 1, W, H, &alone[i]);
  EXPECT_GT(alone[0][size_t(cy) * W + cx], 0.1f);
  EXPECT_GT(alone[1][size_t(cy) * W + cx], 0.1f);
  EXPECT_FLOAT_EQ(at(cx, cy), alone[0][size_t(cy) * W + cx] + alone[1][size_t(cy) * W + cx]);
  // Far from every light: nothing.
  EXPECT_EQ(at(W / 2 + 100, H / 2 + 100), 0.0f);
  // The surface's patches (12 degrees a side) the glows lie over: the seam's on both sides of it, the
  // pole's all round it, the pair's one; none far from them.
  u8 patches[GLOBE_PATCHES_X][GLOBE_PATCHES_Y];
  FindCityGlowPatches(map, W, H, 2, patches);
  auto patchOf = [&](f32 az, f32 pol) { return &patches[i32(az / kGlobePatchStep)][i32(pol / kGlobePatchStep)]; };
  EXPECT_EQ(patches[0][i32(1.2f / kGlobePatchStep)], 1);
  EXPECT_EQ(patches[GLOBE_PATCHES_X - 1][i32(1.2f / kGlobePatchStep)], 1);
  for (i32 x = 0; x < GLOBE_PATCHES_X; ++x) EXPECT_EQ(patches[x][0], 1) << x;
  EXPECT_EQ(*patchOf(2.0f, 1.6f), 1);
  int flagged = 0;
  for (const auto& column : patches)
    for (u8 f : column) flagged += f;
  EXPECT_EQ(flagged, GLOBE_PATCHES_X + 3);
  *patchOf(2.0f, 1.6f) = 7;
  FindCityGlowPatches(map, W, H, 0, patches);
  EXPECT_EQ(*patchOf(2.0f, 1.6f), 1);
  // Its mip chain: each level the mean of the one before, down to one texel, as half floats.
  std::vector<u16> chain;
  std::vector<size_t> levels;
  MakeHalfFloatMipChain(map, W, H, &chain, &levels);
  ASSERT_EQ(levels.size(), 11u);
  EXPECT_EQ(chain.size() - levels.back(), 1u);
  EXPECT_EQ(chain[levels[0] + size_t(cy) * W + cx], GpuFloatToHalf(at(cx, cy)));
  double mean = 0;
  for (f32 v : map) mean += v;
  EXPECT_LE(std::abs(int(chain.back()) - int(GpuFloatToHalf(f32(mean / double(map.size()))))), 1);
}

}  // namespace
