/*
 * Checks the geometry on the unit sphere and the drawing of arcs and circles that builds on it.
 * The geometry tests make their points from angles, mostly along the equator, where the expected
 * distances and crossings can be read off directly. The drawing tests queue lines into shared
 * batches and then inspect their count, positions and colours. Since the batches, camera, screen
 * dimming and game clock are globals, a fixture sets them before each drawing test.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/clocks.h"
#include "core/globe_geometry.h"
#include "render/globe_arcs.h"
#include "render/camera_control.h"
#include "render/line_batches.h"
#include "render/screen_passes.h"

namespace {

constexpr f32 kPi = 3.14159265358979f;

// A polar angle of 0 is +z and pi/2 is the equator. Azimuth starts at -x and grows through +y, so
// pi is +x. The tests below place their points with this.
void Unit(f32 az, f32 pol, f32 out[3]) { GlobeAnglesToVector(az, pol, out, 1.0f); }

TEST(GlobeGeometry, AnglesAndVectors) {
  // At the poles the azimuth could be anything, and 0 is what is expected. The last vector has
  // length 2: angles ignore length, so the way back is compared with the vector divided by its
  // length.
  struct { f32 v[3]; f32 az, pol; } cases[] = {
      {{0, 0, 1}, 0, 0}, {{0, 0, -1}, 0, kPi}, {{-1, 0, 0}, 0, kPi / 2}, {{0, 1, 0}, kPi / 2, kPi / 2},
      {{1, 0, 0}, kPi, kPi / 2}, {{0, -2, 0}, 1.5f * kPi, kPi / 2},
  };
  for (auto& c : cases) {
    f32 a[2];
    GlobeVectorToAngles(c.v[0], c.v[1], c.v[2], a);
    EXPECT_NEAR(a[0], c.az, 1e-5f);
    EXPECT_NEAR(a[1], c.pol, 1e-5f);
    f32 back[3];
    GlobeAnglesToVector(a[0], a[1], back, 1.0f);
    const f32 len = std::sqrt(c.v[0] * c.v[0] + c.v[1] * c.v[1] + c.v[2] * c.v[2]);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], c.v[i] / len, 1e-5f);
  }
  // A dot product that rounds above 1 gives 0, below -1 gives pi.
  const f32 big[3] = {1.0000001f, 0, 0};
  EXPECT_EQ(AngleBetweenUnitVectors(big, big), 0.0f);
  const f32 neg[3] = {-1.0000001f, 0, 0};
  EXPECT_NEAR(AngleBetweenUnitVectors(big, neg), kPi, 1e-6f);
}

TEST(GlobeGeometry, DistanceToArcCodes) {
  f32 a[3], b[3];
  // The arc runs along the equator from azimuth 0 to 0.4, and each probe point below is placed
  // relative to those two ends.
  Unit(0.0f, kPi / 2, a);
  Unit(0.4f, kPi / 2, b);
  f32 out[3];
  i32 code = -1;
  f32 mid[3];
  Unit(0.2f, kPi / 2, mid);
  EXPECT_NEAR(AngleToGreatCircleSegment(a[0], a[1], a[2], b[0], b[1], b[2], mid[0], mid[1], mid[2], out, 0.5f, &code), 0.0f, 1e-3f);
  EXPECT_EQ(code, ARC_CODE_INSIDE);
  f32 beyond[3];
  // This point lies 0.2 past b and 0.05 off the equator. The nearest part of the arc is its end,
  // so the result is the angle to b and not the 0.05 to the full great circle.
  Unit(0.6f, kPi / 2 - 0.05f, beyond);
  const f32 toB = AngleBetweenUnitVectors(beyond, b);
  EXPECT_NEAR(AngleToGreatCircleSegment(a[0], a[1], a[2], b[0], b[1], b[2], beyond[0], beyond[1], beyond[2], out, 0.5f, &code), toB, 1e-5f);
  EXPECT_EQ(code, ARC_CODE_END_B);
  f32 behind[3];
  Unit(-0.1f, kPi / 2, behind);
  AngleToGreatCircleSegment(a[0], a[1], a[2], b[0], b[1], b[2], behind[0], behind[1], behind[2], out, 0.5f, &code);
  EXPECT_EQ(code, ARC_CODE_END_A);
  // The pole is pi/2 away, far over the limit of 0.1, so the call returns a fixed large number,
  // compared exactly here. Callers can tell this case by the code.
  EXPECT_EQ(AngleToGreatCircleSegment(a[0], a[1], a[2], b[0], b[1], b[2], 0, 0, 1, out, 0.1f, &code), 999999.875f);
  EXPECT_EQ(code, ARC_CODE_FAR);

  f32 cross = 0, along = 0;
  EXPECT_TRUE(MeasureCrossAlongTrack(a[0], a[1], a[2], b[0], b[1], b[2], behind[0], behind[1], behind[2], 0.5f, &cross, &along));
  EXPECT_LT(along, 0.0f);
  // The along-track distance is signed: a point 0.1 before a gives -0.1.
  EXPECT_NEAR(along, -0.1f, 1e-4f);
  // An arc whose ends coincide has no direction. The whole distance to the point, 0.2, is then
  // reported as cross-track and the along-track part is exactly 0.
  EXPECT_TRUE(MeasureCrossAlongTrack(a[0], a[1], a[2], a[0], a[1], a[2], mid[0], mid[1], mid[2], 0.5f, &cross, &along));
  EXPECT_NEAR(cross, 0.2f, 1e-4f);
  EXPECT_EQ(along, 0.0f);
}

TEST(GlobeGeometry, BetweenCrossingAndTriangles) {
  f32 a[3], b[3], c[3], d[3], far1[3], far2[3];
  Unit(0.0f, kPi / 2, a);
  Unit(0.4f, kPi / 2, b);
  // c and d sit 0.2 on either side of the equator at azimuth 0.2, so the segment between them
  // crosses the arc from a to b at its midpoint.
  Unit(0.2f, kPi / 2 - 0.2f, c);
  Unit(0.2f, kPi / 2 + 0.2f, d);
  // Both ends of a segment count as lying between them, unlike the crossing test below, which
  // leaves shared ends out.
  EXPECT_TRUE(IsBetweenOnGreatCircle(a[0], a[1], a[2], a[0], a[1], a[2], b[0], b[1], b[2]));
  EXPECT_TRUE(IsBetweenOnGreatCircle(b[0], b[1], b[2], a[0], a[1], a[2], b[0], b[1], b[2]));
  EXPECT_TRUE(DoGreatCircleSegmentsCross(a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2], d[0], d[1], d[2]));
  f32 x[3];
  ASSERT_TRUE(IntersectGreatCircleSegments(a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2], d[0], d[1], d[2], x));
  f32 expect[3];
  Unit(0.2f, kPi / 2, expect);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(x[i], expect[i], 1e-4f);
  // Sharing an endpoint is no crossing.
  EXPECT_FALSE(DoGreatCircleSegmentsCross(a[0], a[1], a[2], b[0], b[1], b[2], b[0], b[1], b[2], c[0], c[1], c[2]));
  // Great circles that cross only on the far side of the globe.
  Unit(0.2f + kPi, kPi / 2 - 0.2f, far1);
  // Adding pi to the azimuth moves the pair to the other side of the globe. Its great circle still
  // passes through the middle of the arc, but the segment itself does not.
  Unit(0.2f + kPi, kPi / 2 + 0.2f, far2);
  EXPECT_FALSE(DoGreatCircleSegmentsCross(a[0], a[1], a[2], b[0], b[1], b[2], far1[0], far1[1], far1[2], far2[0], far2[1], far2[2]));
  f32 inside[3];
  Unit(0.2f, kPi / 2 - 0.05f, inside);
  EXPECT_TRUE(IsInsideSphericalTriangle(inside[0], inside[1], inside[2], a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2], 0.0f));
  // d is on the far side of the edge from a to b, 0.2 outside the triangle, while the point
  // accepted above is 0.05 inside that same edge.
  EXPECT_FALSE(IsInsideSphericalTriangle(d[0], d[1], d[2], a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2], 0.0f));
}

TEST(GlobeGeometry, SteppingAndFacets) {
  f32 a[3], b[3], out[3];
  Unit(0.0f, kPi / 2, a);
  Unit(0.4f, kPi / 2, b);
  // The step of 1.0 is longer than the 0.4 left to go, so the result is exactly b, with no
  // overshoot and no rounding.
  StepTowardOnSphere(a[0], a[1], a[2], b[0], b[1], b[2], 1.0f, out);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(out[i], b[i]);
  StepTowardOnSphere(a[0], a[1], a[2], b[0], b[1], b[2], 0.2f, out);
  EXPECT_NEAR(std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]), 1.0f, 1e-6f);
  // The angle moved is held only to 2e-3, while the length must be 1 to within 1e-6: the result
  // stays on the sphere even where the step is slightly off.
  EXPECT_NEAR(AngleBetweenUnitVectors(a, out), 0.2f, 2e-3f);

  const f32 probes[][3] = {{0.3f, 0.4f, 0.866f}, {0.0001f, 0.0f, 1.0f}, {-0.7f, -0.7f, -0.1f}};
  for (auto& probe : probes) {
    // The probe is copied because the projection overwrites the point it is given.
    f32 p[3] = {probe[0], probe[1], probe[2]}, n[3];
    ProjectOntoGlobeFacet(p, n);
    const f32 len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    // Flat facets with their corners on the sphere dip slightly below it between the corners, so
    // the projected length may fall a little short of 1 but must not exceed it.
    EXPECT_LE(len, 1.0f + 1e-5f);
    EXPECT_GT(len, 0.99f);
    EXPECT_GT(n[0] * p[0] + n[1] * p[1] + n[2] * p[2], 0.0f);  // the normal points outward
  }
}

class GlobeDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLineBatches();
    g_fScreenDim = 0.0f;
    g_GameClock.timeMs = 0;
    GlobeAnglesToVector(0.0f, kPi / 2, m_a, 1.0f);
    // The camera stands over the arc's start, 2000 from the centre of a globe of radius 400, so
    // arcs near m_a face it.
    for (int i = 0; i < 3; ++i) g_vCameraPosition[i] = m_a[i] * 2000.0f;
  }
  void TearDown() override { ResetLineBatches(); }
  f32 m_a[3];
};

TEST_F(GlobeDrawing, PlainArcTouchesDownAtBothEnds) {
  f32 b[3];
  GlobeAnglesToVector(0.1005f, kPi / 2, b, 1.0f);  // just above the 0.1 rad floor: six sub-segments
  const f32 red[4] = {1, 0, 0, 1}, blue[4] = {0, 0, 1, 1};
  DrawGreatCircleArc(m_a[0], m_a[1], m_a[2], b[0], b[1], b[2], 0, false, red, blue, 1.0f, false, false, 0);
  ASSERT_EQ(GetThickLines3DCount(), 6u);
  const cThickLine* lines = GetThickLines3D();
  auto radius = [](const f32* p) { return std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]); };
  // The ends lie almost on the surface, at 400.004, while the first inner point is raised to
  // 400.4. The tolerance of 0.001 is fine enough to tell the two heights apart.
  EXPECT_NEAR(radius(lines[0].line.end[0].position), 400.0f * 1.00001f, 1e-3f);
  EXPECT_NEAR(radius(lines[0].line.end[1].position), 400.0f * 1.001f, 1e-3f);
  EXPECT_NEAR(radius(lines[5].line.end[1].position), 400.0f * 1.00001f, 1e-3f);
  // The colour runs from the first to the last: the start is fully red and the far end fully blue.
  EXPECT_FLOAT_EQ(lines[0].line.end[0].colour[0], 1.0f);
  EXPECT_FLOAT_EQ(lines[5].line.end[1].colour[2], 1.0f);
}

TEST_F(GlobeDrawing, GameDashesQueueOneLineEachAndTheBackSideNothing) {
  f32 b[3];
  GlobeAnglesToVector(0.1f, kPi / 2, b, 1.0f);
  const f32 white[4] = {1, 1, 1, 1};
  // Dashes start every 0.022 rad. The sixth starts at 0.090, inside the 0.1 arc, and a seventh
  // would start at 0.112, past its end.
  DrawGreatCircleArc(m_a[0], m_a[1], m_a[2], b[0], b[1], b[2], 0, false, white, white, 1.0f, true, false, 0);
  // Dashes start at -0.02, 0.002, 0.024, 0.046, 0.068 and 0.090.
  ASSERT_EQ(GetThickLines3DCount(), 6u);
  EXPECT_EQ(GetThickLines3D()[1].line.end[0].colour[0], 0.0f);  // thick game dashes start black
  ResetLineBatches();
  // With the camera moved to the opposite side the whole arc is behind the globe, so nothing may
  // be queued.
  for (int i = 0; i < 3; ++i) g_vCameraPosition[i] = -m_a[i] * 2000.0f;
  DrawGreatCircleArc(m_a[0], m_a[1], m_a[2], b[0], b[1], b[2], 0, true, white, white, 1.0f, false, false, 0);
  EXPECT_EQ(GetThinLineCount(0), 0u);
}

TEST_F(GlobeDrawing, CircleAtFullDimmingIsBlack) {
  g_fScreenDim = 1.0f;
  DrawCircleOnGlobe(m_a, 0.1f, 1.0f, 0.5f, 0.25f, 1.0f, 8);
  ASSERT_EQ(GetThickLines3DCount(), 8u);
  // Full dimming takes the alpha to 0 along with the three colours, although the circle was asked
  // for with an alpha of 1.
  for (u32 i = 0; i < 8; ++i)
    for (int k = 0; k < 4; ++k) EXPECT_EQ(GetThickLines3D()[i].line.end[0].colour[k], 0.0f);
  // TearDown resets only the line batches, so the dimming is put back here for tests outside this
  // fixture.
  g_fScreenDim = 0.0f;
}

}  // namespace
