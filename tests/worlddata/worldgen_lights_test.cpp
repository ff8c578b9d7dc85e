// The world generator's city lights: lights a few kilometres apart are added up into one.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tools/geodata/geodata.h"
#include "tools/worldgen/worldgen.h"

namespace {

using geodata::cGeoVector;

// A point km kilometres east of (1, 0, 0) along the equator.
cGeoVector East(double km) { return {std::cos(km * worldgen::kKm), std::sin(km * worldgen::kKm), 0.0}; }

// The brightest light takes those within 10 km of it and no others: a light 13 km from it stands
// alone, though only 7 km from one it took. The sum keeps the brightness and sits at the
// brightness-weighted centre.
TEST(CityLightsMerge, NearbyLightsAddUpAtTheirWeightedCentre) {
  std::vector<worldgen::cLight> lights = {
      {East(6.0), 0.4f}, {East(0.0), 0.8f}, {East(13.0), 0.3f}, {East(40.0), 0.5f}};
  worldgen::MergeNearbyLights(&lights, 10.0);
  ASSERT_EQ(lights.size(), 3u);
  EXPECT_FLOAT_EQ(lights[0].m_fBrightness, 1.2f);
  EXPECT_NEAR(geodata::AngleBetween(lights[0].m_vPos, East(2.0)) / worldgen::kKm, 0.0, 0.01);
  EXPECT_NEAR(geodata::Length(lights[0].m_vPos), 1.0, 1e-12);
  EXPECT_FLOAT_EQ(lights[1].m_fBrightness, 0.5f);
  EXPECT_NEAR(geodata::AngleBetween(lights[1].m_vPos, East(40.0)), 0.0, 1e-12);
  EXPECT_FLOAT_EQ(lights[2].m_fBrightness, 0.3f);
  EXPECT_NEAR(geodata::AngleBetween(lights[2].m_vPos, East(13.0)), 0.0, 1e-12);
}

}  // namespace
