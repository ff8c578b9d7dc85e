// The geographic extraction on small hand-made shapes.
#include <gtest/gtest.h>

#include <cmath>

#include "tools/geodata/geodata.h"

using namespace geodata;

namespace {

// A ring counterclockwise on a map (east to the right) when mapCcw is set. The globe mapping mirrors
// east and west (y = -cos(lat) sin(lon)), so seen from outside the globe that ring runs clockwise.
cGeoRing Square(double lat0, double lon0, double lat1, double lon1, bool mapCcw) {
  cGeoRing r;
  r.m_aPoints = {FromLatLonDegrees(lat0, lon0), FromLatLonDegrees(lat0, lon1), FromLatLonDegrees(lat1, lon1),
                 FromLatLonDegrees(lat1, lon0)};
  if (!mapCcw) std::reverse(r.m_aPoints.begin(), r.m_aPoints.end());
  return r;
}

}  // namespace

TEST(GeoTopoJson, DecodesQuantisedDeltaArcsAndReversedArcs) {
  // Two arcs forming one square: arc 0 goes (0,0)->(10,0)->(10,10), arc 1 (10,10)->(0,10)->(0,0);
  // the polygon uses arc 0 then arc 1 reversed twice over (~1 = arc 1 reversed) in a second feature.
  const char* text = R"({"type":"Topology","transform":{"scale":[1,1],"translate":[-5,-5]},
    "arcs":[[[0,0],[10,0],[0,10]],[[10,10],[-10,0],[0,-10]]],
    "objects":{"land":{"type":"GeometryCollection","geometries":[
      {"type":"Polygon","id":"7","properties":{"name":"Box"},"arcs":[[0,1]]},
      {"type":"Point","coordinates":[1,2]},
      {"type":"MultiPolygon","arcs":[[[-2,-1]]]}]}}})";
  std::vector<cGeoFeature> f;
  std::string err;
  ASSERT_TRUE(ParseTopoJsonFeatures(text, "land", &f, &err)) << err;
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].m_sId, "7");
  EXPECT_EQ(f[0].m_sName, "Box");
  ASSERT_EQ(f[0].m_aRings.size(), 1u);
  ASSERT_EQ(f[0].m_aRings[0].m_aPoints.size(), 4u);  // the shared and closing points appear once
  double lat, lon;
  ToLatLonDegrees(f[0].m_aRings[0].m_aPoints[1], &lat, &lon);
  EXPECT_NEAR(lat, -5.0, 1e-9);
  EXPECT_NEAR(lon, 5.0, 1e-9);
  ASSERT_EQ(f[1].m_aRings.size(), 1u);
  EXPECT_NEAR(SphericalSignedArea(f[0].m_aRings[0]), -SphericalSignedArea(f[1].m_aRings[0]), 1e-12);
}

TEST(GeoTopoJson, RefusesMalformedInput) {
  std::vector<cGeoFeature> f;
  std::string err;
  for (const char* bad : {"", "[1,2]", R"({"arcs":[],"objects":{}})",
                          R"({"arcs":[[[0,0],[1,1]]],"objects":{"land":{"type":"Polygon","arcs":[[5]]}}})",
                          R"({"arcs":[[[0,"x"]]],"objects":{"land":{"type":"Polygon","arcs":[[0]]}}})",
                          R"({"transform":{"scale":[1,"a"],"translate":[0,0]},"arcs":[],"objects":{}})",
                          R"({"transform":{"scale":{"a":1,"b":2},"translate":[0,0]},"arcs":[],"objects":{}})",
                          R"({"transform":[1,2],"arcs":[],"objects":{}})"})
    EXPECT_FALSE(ParseTopoJsonFeatures(bad, "land", &f, &err)) << bad;
}

TEST(GeoRings, StitchJoinsRingsCutAtTheAntimeridianAndDropsAntarcticCuts) {
  // An island from 170°E to 170°W cut at 180° into two rings, both counterclockwise.
  std::vector<cGeoRing> rings;
  cGeoRing west, east;
  west.m_aPoints = {FromLatLonDegrees(-10, 170), FromLatLonDegrees(-10, 180), FromLatLonDegrees(10, 180),
                    FromLatLonDegrees(10, 170)};
  east.m_aPoints = {FromLatLonDegrees(-10, -180), FromLatLonDegrees(-10, -170), FromLatLonDegrees(10, -170),
                    FromLatLonDegrees(10, -180)};
  rings = {west, east};
  StitchRings(&rings);
  ASSERT_EQ(rings.size(), 1u);
  EXPECT_EQ(rings[0].m_aPoints.size(), 6u);
  EXPECT_NEAR(RingAreaKm2(rings[0]), RingAreaKm2(west) * 2.0, RingAreaKm2(west) * 1e-6);

  // A polar cap drawn as the source draws Antarctica: coast, then down the meridian, along the pole
  // line and back up. Only the coast remains, closed on itself.
  cGeoRing cap;
  for (int lon = -180; lon <= 180; lon += 30) cap.m_aPoints.push_back(FromLatLonDegrees(-70, lon));
  cap.m_aPoints.push_back(FromLatLonDegrees(-89.999, 180));
  cap.m_aPoints.push_back(FromLatLonDegrees(-89.999, 0));
  cap.m_aPoints.push_back(FromLatLonDegrees(-89.999, -180));
  rings = {cap};
  StitchRings(&rings);
  ASSERT_EQ(rings.size(), 1u);
  EXPECT_EQ(rings[0].m_aPoints.size(), 12u);
  for (const auto& p : rings[0].m_aPoints) EXPECT_NEAR(p.z, std::sin(-70.0 * M_PI / 180.0), 1e-9);
}

TEST(GeoRings, AreaOrientationAndCleaning) {
  const cGeoRing ccw = Square(0, 0, 1, 1, false);
  EXPECT_GT(SphericalSignedArea(ccw), 0.0);
  EXPECT_NEAR(SphericalSignedArea(Square(0, 0, 1, 1, true)), -SphericalSignedArea(ccw), 1e-15);
  EXPECT_NEAR(RingAreaKm2(ccw), 12364.0, 100.0);  // one degree square at the equator
  std::vector<cGeoRing> rings = {ccw, Square(0, 0, 1, 1, false)};
  rings[1].m_bHole = true;
  rings[0].m_aPoints.insert(rings[0].m_aPoints.begin() + 1, rings[0].m_aPoints[1]);   // duplicate
  rings[0].m_aPoints.insert(rings[0].m_aPoints.begin() + 2, FromLatLonDegrees(0, 3));  // spike out and back
  rings[0].m_aPoints.insert(rings[0].m_aPoints.begin() + 3, rings[0].m_aPoints[1]);
  rings.push_back(cGeoRing{{FromLatLonDegrees(5, 5), FromLatLonDegrees(5, 6)}, false});  // too short
  CleanRings(&rings);
  ASSERT_EQ(rings.size(), 2u);
  EXPECT_EQ(rings[0].m_aPoints.size(), 4u);
  OrientRings(&rings);
  EXPECT_LT(SphericalSignedArea(rings[0]), 0.0);  // land: sea on the left, so clockwise
  EXPECT_GT(SphericalSignedArea(rings[1]), 0.0);  // lake: counterclockwise around its water
}

TEST(GeoRings, SegmentCrossingCases) {
  struct cCase {
    double a[4], b[4];
    bool cross;
  } cases[] = {
      {{0, 0, 0, 2}, {-1, 1, 1, 1}, true},     // a plain cross
      {{0, 0, 0, 2}, {-1, 3, 1, 3}, false},    // beyond the end
      {{0, 0, 0, 2}, {0, 2, 1, 3}, false},     // touching ends do not count
      {{0, 0, 0, 2}, {0, -1, 0, -3}, false},   // same great circle, apart
      {{0, 0, 0, 2}, {1, 179, -1, 179}, false}, // the antipodal crossing of the great circles
  };
  for (const auto& c : cases)
    EXPECT_EQ(DoSegmentsCross(FromLatLonDegrees(c.a[0], c.a[1]), FromLatLonDegrees(c.a[2], c.a[3]),
                              FromLatLonDegrees(c.b[0], c.b[1]), FromLatLonDegrees(c.b[2], c.b[3])),
              c.cross);
}

TEST(GeoRings, PointInRingsAcrossTheAntimeridianAndAroundThePole) {
  cGeoRing island;
  island.m_aPoints = {FromLatLonDegrees(-10, 170), FromLatLonDegrees(-10, -170), FromLatLonDegrees(10, -170),
                      FromLatLonDegrees(10, 170)};
  cGeoRing polar;
  for (int lon = 180; lon > -180; lon -= 20) polar.m_aPoints.push_back(FromLatLonDegrees(-70, lon));
  cPointInRings in({island, polar});
  EXPECT_TRUE(in.Contains(FromLatLonDegrees(0, 179.9)));
  EXPECT_TRUE(in.Contains(FromLatLonDegrees(0, -179.9)));
  EXPECT_FALSE(in.Contains(FromLatLonDegrees(0, 160)));
  EXPECT_FALSE(in.Contains(FromLatLonDegrees(20, 180)));
  EXPECT_TRUE(in.Contains(FromLatLonDegrees(-80, 45)));
  EXPECT_FALSE(in.Contains(FromLatLonDegrees(-60, 45)));
}

TEST(GeoRings, SimplificationKeepsRingsApartAndReachesItsTarget) {
  // A wiggly coast with a small island just off it: simplifying the coast must not swallow the
  // island nor make edges cross.
  cGeoRing coast;
  for (int i = 0; i <= 200; ++i) coast.m_aPoints.push_back(FromLatLonDegrees(0.2 * std::sin(i * 0.7), i * 0.05));
  coast.m_aPoints.push_back(FromLatLonDegrees(-3, 10));
  coast.m_aPoints.push_back(FromLatLonDegrees(-3, 0));
  cGeoRing island = Square(0.21, 4.9, 0.26, 5.1, true);
  std::vector<cGeoRing> rings = {coast, island};
  SimplifyRings(&rings, 60, 4);
  ASSERT_EQ(rings.size(), 2u);
  EXPECT_LE(CountRingPoints(rings), 60u);
  EXPECT_EQ(rings[1].m_aPoints.size(), 4u);
  cPointInRings land({rings[0]});
  for (const auto& p : rings[1].m_aPoints) EXPECT_FALSE(land.Contains(p));
  for (size_t r = 0; r < 2; ++r)
    for (size_t i = 0; i < rings[r].m_aPoints.size(); ++i)
      for (size_t s = 0; s < 2; ++s)
        for (size_t j = 0; j < rings[s].m_aPoints.size(); ++j) {
          const auto& a = rings[r].m_aPoints;
          const auto& b = rings[s].m_aPoints;
          EXPECT_FALSE(DoSegmentsCross(a[i], a[(i + 1) % a.size()], b[j], b[(j + 1) % b.size()]));
        }
}
