// The city lights file on good and damaged bytes, and the night-side pass on the recording backend.
#include <cmath>
#include <cstdio>
#include <string>
#include <limits>
#include <vector>

#include "core/byte_order.h"
#include "render/sky.h"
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

// 49 lights on the night side facing the camera take two draws (48 quads a draw); with the sun on the
// horizon of the lights none is drawn.
TEST_F(ViewTest, CityLightsBatchOnTheNightSide) {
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
  m_pDevice->ClearRecordedCalls();
  RenderCityGlow(0);
  auto draws = Draws();
  EXPECT_EQ(GetCityGlowScale(), 1);  // so few lights go straight into the scene
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0]->m_nCount, 288u);
  EXPECT_EQ(draws[1]->m_nCount, 6u);
  g_vSunDirection[0] = 0.0f;
  g_vSunDirection[2] = 1.0f;
  m_pDevice->ClearRecordedCalls();
  RenderCityGlow(0);
  EXPECT_EQ(Draws().size(), 0u);
}

}  // namespace
