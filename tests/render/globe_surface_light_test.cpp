// The globe surface's shader variant chosen per patch by the sun: wholly by day, wholly by night, or
// the full shader where the terminator may cross the patch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "render/globe_patches.h"
#include "render/globe_surface.h"

namespace {

constexpr f32 kDeg = 3.14159265f / 180.0f;

void Direction(f32 azDeg, f32 polDeg, f32 out[3]) {
  const f32 az = azDeg * kDeg, pol = polDeg * kDeg;
  out[0] = -std::cos(az) * std::sin(pol);
  out[1] = std::sin(az) * std::sin(pol);
  out[2] = std::cos(pol);
}

// The sun at angleDeg from the centre of patch (0, 7) on the equator, along the equator.
eGlobeSurfaceLight LightAtAngle(f32 angleDeg) {
  f32 centre[3], sun[3];
  Direction(6.0f, 90.0f, centre);
  Direction(6.0f + angleDeg, 90.0f, sun);
  return ChooseGlobeSurfaceLight(centre, GetGlobePatchCapRadius(7), sun);
}

TEST(GlobeSurfaceLight, TheTerminatorTakesTheFullShaderAndEachSideItsVariantPastTheCap) {
  const f32 r = GetGlobePatchCapRadius(7) / kDeg;
  const f32 dayEdge = std::acos(0.04f) / kDeg, nightEdge = std::acos(-0.1f) / kDeg;
  const struct {
    f32 angle;
    eGlobeSurfaceLight light;
  } cases[] = {
      {0.0f, GLOBE_SURFACE_WHOLLY_DAY},
      {dayEdge - r - 0.05f, GLOBE_SURFACE_WHOLLY_DAY},  // the cap's far edge just short of ndl 0.04
      {dayEdge - r + 0.05f, GLOBE_SURFACE_FULL},
      {90.0f, GLOBE_SURFACE_FULL},                        // the terminator through the patch's centre
      {nightEdge + r - 0.05f, GLOBE_SURFACE_FULL},
      {nightEdge + r + 0.05f, GLOBE_SURFACE_WHOLLY_NIGHT},  // the cap's near edge just past ndl -0.1
      {180.0f, GLOBE_SURFACE_WHOLLY_NIGHT},
      {-90.0f, GLOBE_SURFACE_FULL},
  };
  for (const auto& c : cases) EXPECT_EQ(LightAtAngle(c.angle), c.light) << c.angle;
  // A sun of any length; none at all leaves the full shader.
  f32 centre[3], sun[3];
  Direction(6.0f, 90.0f, centre);
  Direction(6.0f, 90.0f, sun);
  for (f32& v : sun) v *= 7.0f;
  EXPECT_EQ(ChooseGlobeSurfaceLight(centre, GetGlobePatchCapRadius(7), sun), GLOBE_SURFACE_WHOLLY_DAY);
  const f32 none[3] = {0.0f, 0.0f, 0.0f};
  EXPECT_EQ(ChooseGlobeSurfaceLight(centre, GetGlobePatchCapRadius(7), none), GLOBE_SURFACE_FULL);
}

TEST(GlobeSurfaceLight, TheSunOverAPoleLightsEachRowAlike) {
  BuildGlobePatchCentres();
  const f32 north[3] = {0.0f, 0.0f, 1.0f};
  for (i32 y = 0; y < GLOBE_PATCHES_Y; ++y) {
    SCOPED_TRACE(y);
    const eGlobeSurfaceLight first = ChooseGlobeSurfaceLight(g_aGlobePatchCentres[0][y], GetGlobePatchCapRadius(y), north);
    for (i32 x = 1; x < GLOBE_PATCHES_X; ++x)
      EXPECT_EQ(ChooseGlobeSurfaceLight(g_aGlobePatchCentres[x][y], GetGlobePatchCapRadius(y), north), first) << x;
    // The rows reach 12 degrees each from the north pole: the equator's row 7 holds the terminator.
    if (y <= 5) {
      EXPECT_EQ(first, GLOBE_SURFACE_WHOLLY_DAY);
    }
    if (y >= 7 && y <= 8) {
      EXPECT_EQ(first, GLOBE_SURFACE_FULL);
    }
    if (y >= 9) {
      EXPECT_EQ(first, GLOBE_SURFACE_WHOLLY_NIGHT);
    }
  }
}

// Over many suns, every point of every patch (its cell's grid and the normals a triangle between its
// vertices interpolates) keeps what the variant leaves out at exactly 0: the night term
// 1 - smoothstep(-0.22, 0.04, ndl) for wholly day, the daylight smoothstep(-0.1, 0.2, ndl) for
// wholly night. The cap is also no wider than the cell needs.
TEST(GlobeSurfaceLight, AVariantsLeftOutTermsAreZeroAllOverItsPatch) {
  BuildGlobePatchCentres();
  auto smoothstep = [](f32 a, f32 b, f32 x) {
    const f32 t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
  };
  int variants[3] = {0, 0, 0};
  for (i32 y = 0; y < GLOBE_PATCHES_Y; ++y) {
    f32 widest = 0.0f;
    for (int s = 0; s < 48; ++s) {
      f32 sun[3];
      Direction(f32(s) * 37.0f, f32(s % 12) * 15.0f + 7.0f, sun);
      for (i32 x = 0; x < GLOBE_PATCHES_X; x += 7) {
        const f32* c = g_aGlobePatchCentres[x][y];
        const f32 centre[3] = {c[0] / kGlobeRadius, c[1] / kGlobeRadius, c[2] / kGlobeRadius};
        const eGlobeSurfaceLight light = ChooseGlobeSurfaceLight(centre, GetGlobePatchCapRadius(y), sun);
        ++variants[light];
        constexpr int kGrid = 8;
        for (int j = 0; j <= kGrid; ++j)
          for (int i = 0; i <= kGrid; ++i) {
            f32 a[3], b[3], n[3];
            Direction((f32(x) + f32(i) / kGrid) * 12.0f, (f32(y) + f32(j) / kGrid) * 12.0f, a);
            Direction((f32(x) + f32(std::min(i + 1, kGrid)) / kGrid) * 12.0f, (f32(y) + f32(j) / kGrid) * 12.0f, b);
            // The vertex itself and the normal halfway to its neighbour along the row.
            for (int half = 0; half < 2; ++half) {
              f32 len = 0.0f;
              for (int k = 0; k < 3; ++k) {
                n[k] = half ? (a[k] + b[k]) * 0.5f : a[k];
                len += n[k] * n[k];
              }
              len = std::sqrt(len);
              f32 ndl = 0.0f, toCentre = 0.0f;
              for (int k = 0; k < 3; ++k) {
                ndl += n[k] / len * sun[k];
                toCentre += n[k] / len * centre[k];
              }
              widest = std::max(widest, std::acos(std::clamp(toCentre, -1.0f, 1.0f)));
              if (light == GLOBE_SURFACE_WHOLLY_DAY) {
                ASSERT_EQ(1.0f - smoothstep(-0.22f, 0.04f, ndl), 0.0f) << x << "," << y;
              }
              if (light == GLOBE_SURFACE_WHOLLY_NIGHT) {
                ASSERT_EQ(smoothstep(-0.1f, 0.2f, ndl), 0.0f) << x << "," << y;
              }
            }
          }
      }
    }
    EXPECT_LT(GetGlobePatchCapRadius(y), widest + 0.02f) << y;
  }
  EXPECT_GT(variants[GLOBE_SURFACE_WHOLLY_DAY], 0);
  EXPECT_GT(variants[GLOBE_SURFACE_WHOLLY_NIGHT], 0);
  EXPECT_GT(variants[GLOBE_SURFACE_FULL], 0);
}

}  // namespace
