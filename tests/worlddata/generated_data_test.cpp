// The generated world data, read with the game's own loaders. Skipped when the data was not
// generated (builds with data generation off).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>

#include "core/globe_mapping.h"
#include "core/math_random.h"
#include "navigation/bridges.h"
#include "navigation/coast_bsp.h"
#include "navigation/distance_tables.h"
#include "navigation/map_graph.h"
#include "navigation/regions.h"
#include "navigation/route_finder.h"
#include "tools/geodata/geodata.h"
#include "tools/worldgen/world_files.h"
#include "tools/worldgen/worldgen_tables.h"
#include "world/placement.h"

namespace {

// The presence check, the loaders and the raw reads of the placement file all build their paths
// from this one folder, so they look at the same generated set.
const std::string kData = std::string(TELVARO_RUN_DIR) + "/data";

// A single missing name is enough to skip the tests, so a half-finished generation skips instead
// of failing. Only existence is checked: an empty or damaged file passes here and shows up later
// in the loaders.
bool DataPresent() {
  for (const char* f : {"map", "bsp", "staticdistancedata", "regions", "aimesh", "bridges", "cityglow",
                        "placement/world.fac"})
    if (!std::filesystem::exists(kData + "/" + f)) return false;
  return true;
}

// Loads the map into the game's globals before each test. The strategic points and their distances
// are not loaded here; a test that reads them must call LoadStaticDistanceDataFrom itself.
class GeneratedWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp and keeps the test body from running, so no test reads an
    // unloaded map. A failed load on the next line stops the body in the same way.
    if (!DataPresent()) GTEST_SKIP() << "no generated data in " << kData;
    ASSERT_TRUE(LoadWorldMapFrom(kData.c_str()));
  }
};

void ToF3(double lat, double lon, f32 out[3]) {
  double v[3];
  globe_mapping::LatLonDegreesToVector(lat, lon, v);
  for (int i = 0; i < 3; ++i) out[i] = (f32)v[i];
}

// The angle is in radians. Where kilometres are needed it is multiplied by 6366.2, the radius of a
// globe 40,000 km around (40,000 / 2π).
double AngleF(const f32* a, const f32* b) {
  const geodata::cGeoVector x{a[0], a[1], a[2]}, y{b[0], b[1], b[2]};
  return geodata::AngleBetween(x, y);
}

// Unused records are kept too, so that a record's index in the result is its slot in the file. The
// parent lookup in the facilities test depends on that.
std::vector<cFacilityPlacementRecord> ReadFacilities() {
  std::ifstream in(kData + "/placement/world.fac", std::ios::binary);
  std::vector<u8> bytes((std::istreambuf_iterator<char>(in)), {});
  std::vector<cFacilityPlacementRecord> out;
  // The bound drops an incomplete record at the end instead of reading past the buffer; a file
  // that cannot be opened gives an empty list.
  for (size_t off = 0; off + FACILITY_PLACEMENT_RECORD_BYTES <= bytes.size(); off += FACILITY_PLACEMENT_RECORD_BYTES) {
    cFacilityPlacementRecord r;
    DecodeFacilityPlacementRecord(bytes.data() + off, &r);
    out.push_back(r);
  }
  return out;
}

}  // namespace

TEST_F(GeneratedWorld, LoadersAcceptEveryFile) {
  EXPECT_GT(g_nBspNodes, 0u);
  EXPECT_GE(g_nMapRegions, 3u);
  EXPECT_LE(g_nBridges, BRIDGE_CAPACITY);
  EXPECT_TRUE(LoadStaticDistanceDataFrom((kData + "/staticdistancedata").c_str()));
  EXPECT_EQ(std::filesystem::file_size(kData + "/placement/world.fac"),
            (uintmax_t)FACILITY_PLACEMENT_RECORD_COUNT * FACILITY_PLACEMENT_RECORD_BYTES);
  EXPECT_EQ(std::filesystem::file_size(kData + "/aimesh"), 8u);  // P = L = 0
}

TEST_F(GeneratedWorld, GraphKeepsTheRulesTheRouteFinderRelies) {
  const u32 n = g_nMapNodes;
  ASSERT_GT(n, 1000u);
  ASSERT_LE(n, MAP_NODE_CAPACITY);
  ASSERT_LE(g_nMapLinks, MAP_LINK_CAPACITY);
  for (u32 i = 0; i < n; ++i) {
    const cMapNode& m = g_aMapNodes[i];
    ASSERT_LT(m.m_nNext, n);
    // Every node being the predecessor of its own successor means that no two nodes share a
    // successor, so following the successors always closes into rings. The range check above must
    // come first, as this line indexes with the value.
    ASSERT_EQ(g_aMapNodes[m.m_nNext].m_nPrev, i);
    // The cost of a coast edge is stored at both of its ends, and the two copies must agree or a
    // route would cost more one way than the other.
    ASSERT_EQ(m.m_nNextCost, g_aMapNodes[m.m_nNext].m_nPrevCost);
    ASSERT_GE(m.m_nNextCost, 1u);
    for (int set = 0; set < 2; ++set) {
      const bool sea = set == 1;
      for (u32 k = 0; k < m.LinkCount(sea); ++k) {
        const u32 t = g_anMapLinkTargets[m.LinkBegin(sea) + k];
        const u16 c = g_anMapLinkCosts[m.LinkBegin(sea) + k];
        ASSERT_GE(c, 1u);
        const cMapNode& o = g_aMapNodes[t];
        // Links are stored once per direction. The search goes through the target's list of the
        // same set, land or sea, for an entry that leads back to i at the same cost.
        bool back = false;
        for (u32 j = 0; j < o.LinkCount(sea); ++j)
          back |= g_anMapLinkTargets[o.LinkBegin(sea) + j] == i && g_anMapLinkCosts[o.LinkBegin(sea) + j] == c;
        ASSERT_TRUE(back) << "link " << i << "-" << t << " is not listed back with its cost";
      }
    }
  }
  // No two coastline edges cross.
  worldgen::cGraph g;
  ASSERT_TRUE(worldgen::GraphFromLoadedMap(&g));
  const auto rings = worldgen::RingsOfGraph(g);
  geodata::cEdgeIndex index;
  index.Build(rings);
  for (u32 i = 0; i < n; ++i) {
    const auto a = g.m_aPos[i], b = g.m_aPos[g.m_aNext[i]];
    // Both ends are pulled in by a ten-thousandth of the edge, 1 m on a 10 km edge, so that the
    // corner shared with the neighbouring edges is not taken for a crossing.
    const auto a2 = geodata::Normalise(a + (b - a) * 1e-4), b2 = geodata::Normalise(b + (a - b) * 1e-4);
    ASSERT_FALSE(index.IsSegmentBlocked(a2, b2)) << "edge " << i;
  }
}

TEST_F(GeneratedWorld, BspAgreesWithBruteForce) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int k = 0; k < 400; ++k) {
    geodata::cGeoVector a = geodata::Normalise({u(rng), u(rng), u(rng)});
    // Odd rounds reach up to 0.3 of the globe's radius along each axis, about 1,900 km, and even
    // rounds a tenth of that, so both long and short segments are compared.
    geodata::cGeoVector b = geodata::Normalise(a + geodata::cGeoVector{u(rng), u(rng), u(rng)} * (k % 2 ? 0.3 : 0.03));
    bool brute = false;
    // Each node stands for the edge to its successor, so one pass over the nodes tries every coast
    // edge once and ends at the first crossing.
    for (u32 e = 0; e < g_nMapNodes && !brute; ++e) {
      const f32* p = g_aMapNodes[e].m_afPos;
      const f32* q = g_aMapNodes[g_aMapNodes[e].m_nNext].m_afPos;
      brute = geodata::DoSegmentsCross(a, b, {p[0], p[1], p[2]}, {q[0], q[1], q[2]});
    }
    const f32 fa[3] = {(f32)a.x, (f32)a.y, (f32)a.z}, fb[3] = {(f32)b.x, (f32)b.y, (f32)b.z};
    EXPECT_EQ(IsSegmentBlockedByCoast(fa, fb, THREAD_SLOT_MAIN), brute) << "segment " << k;
  }
}

TEST_F(GeneratedWorld, FacilitiesLoadAndPointWhereTheyShould) {
  ASSERT_TRUE(LoadStaticDistanceDataFrom((kData + "/staticdistancedata").c_str()));
  std::ifstream in(kData + "/placement/world.fac", std::ios::binary);
  std::vector<u8> bytes((std::istreambuf_iterator<char>(in)), {});
  const auto recs = ReadFacilities();
  i32 used = 0;
  // A record counts as used when bit 0 of its slot word is set and its type is not zero. The
  // loader must place exactly this many.
  for (const auto& r : recs) used += (r.m_nSlotWord & 1) && r.m_nType != 0;
  // The counter is a global, so it is cleared first to hold only the refusals of the next call.
  g_nPlacementRecordsRefused = 0;
  EXPECT_EQ(ApplyFacilityPlacementBytes(bytes.data(), (u32)bytes.size()), used);
  EXPECT_EQ(g_nPlacementRecordsRefused, 0u);
  f32 mid[3];
  ToF3(30.0, -40.0, mid);
  // Starts from the first sea point and moves to any that lies nearer to 30° N, 40° W. Sea points
  // follow one another in the shared array from STRATEGIC_SEA_FIRST on.
  u32 atlantic = STRATEGIC_SEA_FIRST;
  for (u32 j = STRATEGIC_SEA_FIRST; j < STRATEGIC_SEA_FIRST + g_nStaticSeaPoints; ++j)
    if (AngleF(g_aStrategicPoints[j].m_afPos, mid) < AngleF(g_aStrategicPoints[atlantic].m_afPos, mid)) atlantic = j;
  for (size_t i = 0; i < recs.size(); ++i) {
    const auto& r = recs[i];
    if (!(r.m_nSlotWord & 1)) continue;
    const std::string name(r.m_acName, strnlen(r.m_acName, 32));
    ASSERT_LT(r.m_nRoutePoint, g_nStaticLandPoints) << name;
    // Type 1 is a city: it has no parent, and its harbour fields are checked only when it has
    // harbours. The checks after this block are for facilities that belong to a city.
    if (r.m_nType == 1) {
      ASSERT_EQ(r.m_hParent, 0u) << name;
      ASSERT_LE(r.m_nHarbours, 2u) << name;
      if (r.m_nHarbours > 0) {
        EXPECT_GE(r.m_nWordC, STRATEGIC_SEA_FIRST) << name;
        EXPECT_LT(r.m_nWordC, STRATEGIC_SEA_FIRST + g_nStaticSeaPoints) << name;
        f32 h[3] = {r.m_afPointA[0], r.m_afPointA[1], r.m_afPointA[2]};
        u16 v;
        u8 near;
        EXPECT_TRUE(CheckCoastSide(h, true, &v, &near, THREAD_SLOT_MAIN)) << name << " harbour";
        EXPECT_GE(AngleF(r.m_afPointA, r.m_afPosition) * 6366.2, 10.0) << name << " harbour";
      }
      continue;
    }
    // The low 12 bits of the handle are the parent's slot: 0x1005 gives record 5.
    const u32 parent = r.m_hParent & 0xFFF;
    ASSERT_LT(parent, recs.size()) << name;
    EXPECT_EQ(recs[parent].m_nType, 1) << name << " has no city as parent";
    EXPECT_EQ(r.m_nOwner, recs[parent].m_nOwner) << name;
    if (r.m_nType == 3 || r.m_nType == 4 || r.m_nType == 5) {
      f32 spawn[3] = {r.m_afPointA[0], r.m_afPointA[1], r.m_afPointA[2]};
      u16 v;
      u8 near;
      // Only type 4, the shipyard, must have its spawn point on the water side; types 3 and 5 need
      // land.
      EXPECT_TRUE(CheckCoastSide(spawn, r.m_nType == 4, &v, &near, THREAD_SLOT_MAIN)) << name << " spawn point";
    }
    if (r.m_nType == 4) {
      // A shipyard's sea point reaches the open ocean (the sea point nearest the mid-Atlantic).
      EXPECT_GE(r.m_nWordC, STRATEGIC_SEA_FIRST) << name;
      // The ocean point itself is accepted by the first comparison, without asking the table for
      // its distance to itself.
      EXPECT_TRUE(r.m_nWordC == atlantic ||
                  GetStoredStrategicPointDistance(r.m_nWordC, atlantic) < ROUTE_COST_UNREACHABLE)
          << name << " is cut off from the ocean";
    }
  }
}

TEST_F(GeneratedWorld, NamedCitiesExistWithUniqueNamesAndHashes) {
  std::set<std::string> names;
  std::set<u32> hashes;
  for (const auto& r : ReadFacilities()) {
    if (!(r.m_nSlotWord & 1) || r.m_nType != 1) continue;
    const std::string name(r.m_acName, strnlen(r.m_acName, 32));
    // At most 31 characters leave room for the closing zero, which the hash below needs because it
    // is given the bare array with no length.
    ASSERT_LE(name.size(), 31u);
    EXPECT_TRUE(names.insert(name).second) << name;
    // Different names can still share a hash, so the hashes are checked apart from the names.
    EXPECT_TRUE(hashes.insert(HashStringOneAtATime(r.m_acName)).second) << name;
    EXPECT_GE(r.m_nPopulation, 2500);
    EXPECT_LE(r.m_nPopulation, 40000);
  }
  for (u32 i = 0; i < worldgen::kRequiredCityCount; ++i)
    EXPECT_TRUE(names.count(worldgen::kRequiredCities[i].name)) << worldgen::kRequiredCities[i].name;
}

TEST_F(GeneratedWorld, EveryNationThatIsACountryHoldsCities) {
  // Counts cities by owner; the bound on the owner keeps the index inside the 64 entries.
  std::vector<u32> cities(64, 0);
  for (const auto& r : ReadFacilities())
    if ((r.m_nSlotWord & 1) && r.m_nType == 1 && r.m_nOwner < 64) ++cities[r.m_nOwner];
  for (u32 n = 1; n < 62; ++n) {
    const bool territoryless = n == 2 || n == 11 || n == 61;  // The South, United Arab Nations, rogue
    if (territoryless) EXPECT_EQ(cities[n], 0u) << "nation " << n;
    else EXPECT_GE(cities[n], 1u) << "nation " << n;
  }
  EXPECT_GE(cities[1], 10u);   // the USA
  EXPECT_GE(cities[12], 5u);   // Russia
  EXPECT_GT(cities[0], 20u);   // the countries outside the table stay neutral
}

TEST_F(GeneratedWorld, RealRoutesExistOrNotWithRealLengths) {
  struct cWay {
    const char* name;
    bool sea;
    bool exists;
    // The route finder gets only the first and last points. Those between serve to measure the
    // real length, since a straight arc from Alaska to Patagonia would be too short a yardstick.
    std::vector<std::pair<double, double>> way;  // start, real waypoints along the way, destination
  };
  const cWay ways[] = {
      {"Lisbon to Vladivostok by land", false, true,
       {{38.8, -9.0}, {40.4, -3.7}, {48.85, 2.35}, {52.5, 13.4}, {55.75, 37.6}, {56.8, 60.6}, {55.0, 82.9},
        {52.3, 104.3}, {52.0, 113.5}, {48.5, 135.1}, {43.2, 132.0}}},
      {"Paris to Moscow by land", false, true, {{48.85, 2.35}, {55.75, 37.6}}},
      {"Cairo to Cape Town by land", false, true,
       {{30.0, 31.2}, {15.6, 32.5}, {-1.3, 36.8}, {-15.4, 28.3}, {-26.2, 28.0}, {-33.9, 18.6}}},
      {"Alaska to Patagonia by land", false, true,
       {{61.2, -149.7}, {49.3, -123.0}, {34.0, -118.2}, {19.4, -99.1}, {9.0, -79.5}, {4.7, -74.1},
        {-12.0, -77.0}, {-33.4, -70.6}, {-53.0, -71.0}}},
      {"London to New York by land", false, false, {{51.5, -0.1}, {40.75, -73.9}}},
      {"Sydney to Jakarta by land", false, false, {{-33.8, 151.0}, {-6.2, 106.8}}},
      {"New York to Rotterdam by sea", true, true, {{40.3, -73.6}, {49.8, -6.0}, {51.1, 1.6}, {52.0, 3.8}}},
      {"Shanghai to Sydney by sea", true, true, {{30.8, 123.0}, {10.0, 135.0}, {-10.0, 155.0}, {-33.9, 151.4}}},
      {"Lagos to Mombasa around Africa", true, true,
       {{6.0, 3.4}, {-35.5, 19.0}, {-30.0, 33.0}, {-15.0, 42.0}, {-4.1, 39.9}}},
  };
  for (const auto& w : ways) {
    f32 a[3], b[3];
    ToF3(w.way.front().first, w.way.front().second, a);
    ToF3(w.way.back().first, w.way.back().second, b);
    cRoute route;
    const bool found = FindRoute(a, b, &route, w.sea, -1.0f, THREAD_SLOT_MAIN);
    ASSERT_EQ(found, w.exists) << w.name;
    // A pair with no route has no length to compare.
    if (!found) continue;
    double real = 0;
    for (size_t i = 0; i + 1 < w.way.size(); ++i) {
      f32 p[3], q[3];
      ToF3(w.way[i].first, w.way[i].second, p);
      ToF3(w.way[i + 1].first, w.way[i + 1].second, q);
      real += AngleF(p, q);
    }
    double len = 0;
    const f32* from = a;
    // The bound is inclusive: a count of 3 visits the vertices 0 to 3. The legs from the start to
    // the first vertex and from the last one to the destination are part of the sum.
    for (i32 i = 0; i <= route.CountWaypoints(); ++i) {
      len += AngleF(from, g_aMapNodes[route.m_anVertices[i]].m_afPos);
      from = g_aMapNodes[route.m_anVertices[i]].m_afPos;
    }
    len += AngleF(from, b);
    // For 10,000 real kilometres, 8,500 to 11,500 pass, which catches needless detours as well as
    // cuts across the wrong terrain.
    EXPECT_NEAR(len / real, 1.0, 0.15) << w.name << ": " << len * 6366.2 << " km against " << real * 6366.2;
  }
}
