/*
 * Checks that latitude 0, longitude 90 maps to minus Y.
 */
#include <gtest/gtest.h>

#include "core/globe_mapping.h"

TEST(GlobeMapping, EuropeFacesMinusY) {
  double v[3];
  globe_mapping::LatLonDegreesToVector(0.0, 90.0, v);
  EXPECT_NEAR(v[1], -1.0, 1e-12);
}
