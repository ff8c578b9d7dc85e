#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <vector>

#include "core/globe_geometry.h"
#include "navigation/ai_mesh.h"
#include "navigation/bridges.h"
#include "navigation/coast_bsp.h"
#include "navigation/distance_tables.h"
#include "navigation/map_graph.h"
#include "navigation/regions.h"
#include "navigation/route_finder.h"
#include "navigation/visibility.h"
#include "tests/navigation/nav_world_fixture.h"

namespace {

std::vector<unsigned char> ReadAll(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(f), {});
}
void WriteAll(const std::string& p, const std::vector<unsigned char>& d) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(d.data()), std::streamsize(d.size()));
}
void Put32(std::vector<unsigned char>& d, size_t at, u32 v) {
  for (int k = 0; k < 4; ++k) d[at + k] = u8(v >> (8 * k));
}
void Put16(std::vector<unsigned char>& d, size_t at, u16 v) {
  d[at] = u8(v);
  d[at + 1] = u8(v >> 8);
}

// Runs a loader that must refuse its file, with standard error captured: the player is told in one
// line that names the file.
template <class Load> void ExpectRefusedAndNamed(const std::string& path, const char* what, Load load) {
  testing::internal::CaptureStderr();
  const bool loaded = load(path.c_str());
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(loaded) << what;
  const std::string prefix = "Telvaro: data file " + path + ": ";
  EXPECT_EQ(said.rfind(prefix, 0), 0u) << what << ": " << said;
  EXPECT_EQ(said.find('\n'), said.size() - 1) << what << ": " << said;
}

void RandomUnit(std::mt19937& rng, f32 out[3], f32 latSpan = 12.0f, f32 lonSpan = 12.0f) {
  std::uniform_real_distribution<f32> u(-1.0f, 1.0f);
  LatLonToGlobe({u(rng) * latSpan, u(rng) * lonSpan}, out);
}

f32 Chord(const f32 a[3], const f32 b[3]) {
  const f32 d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

bool BruteBlocked(const f32 a[3], const f32 b[3]) {
  for (u32 e = 0; e < g_nMapNodes; ++e) {
    const f32* c = g_aMapNodes[e].m_afPos;
    const f32* d = g_aMapNodes[g_aMapNodes[e].m_nNext].m_afPos;
    if (DoGreatCircleSegmentsCross(a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2], d[0], d[1], d[2])) return true;
  }
  return false;
}

}  // namespace

TEST(WorldFiles, RoundTripKeepsEveryTable) {
  const cWorldBuildResult& r = UseWorld("strait", MakeStraitWorld);
  EXPECT_EQ(g_nMapNodes, r.nodes);
  EXPECT_EQ(g_nMapLinks, r.links);
  EXPECT_GT(g_nBspNodes, 1u);
  EXPECT_EQ(g_nBridges, 1u);
  EXPECT_EQ(g_nMapRegions, 1u);
  EXPECT_EQ(g_AIMesh.m_nPoints, 3u);
  EXPECT_EQ(g_AIMesh.m_nLinks, 4u);
  EXPECT_EQ(g_nStaticLandPoints, 3u);
  EXPECT_EQ(g_nStaticSeaPoints, 3u);
  // Writing what was read and reading it again keeps every field (positions up to the
  // normalisation at load).
  const std::string f = NavTestFolder("strait");
  std::vector<cMapNode> nodes(g_aMapNodes, g_aMapNodes + g_nMapNodes);
  std::vector<u16> targets(g_anMapLinkTargets, g_anMapLinkTargets + g_nMapLinks);
  std::vector<u16> costs(g_anMapLinkCosts, g_anMapLinkCosts + g_nMapLinks);
  ASSERT_TRUE(WriteMapGraph((f + "/map2").c_str()));
  ASSERT_TRUE(WriteCoastBsp((f + "/bsp2").c_str()));
  EXPECT_EQ(ReadAll(f + "/bsp"), ReadAll(f + "/bsp2"));
  ASSERT_TRUE(LoadMapGraph((f + "/map2").c_str()));
  ASSERT_EQ(g_nMapNodes, nodes.size());
  for (u32 i = 0; i < g_nMapNodes; ++i) {
    const cMapNode& a = nodes[i];
    const cMapNode& b = g_aMapNodes[i];
    EXPECT_TRUE(a.m_nNext == b.m_nNext && a.m_nPrev == b.m_nPrev && a.m_nNextCost == b.m_nNextCost &&
                a.m_nPrevCost == b.m_nPrevCost && a.m_nLinksA == b.m_nLinksA && a.m_nLinksB == b.m_nLinksB &&
                a.m_nComponent == b.m_nComponent)
        << i;
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(a.m_afPos[k], b.m_afPos[k], 1e-6f);
  }
  EXPECT_EQ(std::vector<u16>(g_anMapLinkTargets, g_anMapLinkTargets + g_nMapLinks), targets);
  EXPECT_EQ(std::vector<u16>(g_anMapLinkCosts, g_anMapLinkCosts + g_nMapLinks), costs);
}

// Each case damages one file of a good world; its reader must refuse it and leave its table empty.
TEST(WorldFiles, DamagedFilesAreRefused) {
  UseWorld("strait", MakeStraitWorld);
  const std::string f = NavTestFolder("strait");
  const std::vector<unsigned char> map = ReadAll(f + "/map");
  const u32 n = u32(map[0] | (map[1] << 8));
  const size_t linkCountAt = 4 + 52 * size_t(n);
  struct cCase {
    const char* what;
    std::function<void(std::vector<unsigned char>&)> damage;
  };
  const std::vector<cCase> mapCases = {
      {"short", [](auto& d) { d.resize(d.size() - 1); }},
      {"long", [](auto& d) { d.push_back(0); }},
      {"empty", [](auto& d) { d.clear(); }},
      {"too many nodes", [](auto& d) { Put32(d, 0, 30001); }},
      {"next out of range", [](auto& d) { Put16(d, 4 + 32, 0xFFF0); }},
      {"prev breaks chain", [n](auto& d) { Put16(d, 4 + 34, u16(n - 1 == 1 ? 2 : 1)); }},
      {"zero edge cost", [](auto& d) { Put16(d, 4 + 36, 0); }},
      {"asymmetric edge cost", [](auto& d) { Put16(d, 4 + 36, u16(d[4 + 36] + 1)); }},
      {"nan position", [](auto& d) { Put32(d, 4 + 20, 0x7FC00000); }},
      {"zero position", [](auto& d) {
         Put32(d, 4 + 20, 0);
         Put32(d, 4 + 24, 0);
         Put32(d, 4 + 28, 0);
       }},
      {"links outside the table", [](auto& d) { Put32(d, 4 + 44, (1u << 1) | (0xFFFFFu << 10)); }},
      {"link count beyond file", [linkCountAt](auto& d) { Put32(d, linkCountAt, 250001); }},
      {"link target out of range",
       [linkCountAt](auto& d) {
         if (d[linkCountAt] | d[linkCountAt + 1]) Put16(d, linkCountAt + 4, 0xFFFE);
         else Put32(d, 0, 0);
       }},
  };
  for (const cCase& c : mapCases) {
    std::vector<unsigned char> d = map;
    c.damage(d);
    WriteAll(f + "/bad", d);
    ExpectRefusedAndNamed(f + "/bad", c.what, LoadMapGraph);
    EXPECT_EQ(g_nMapNodes, 0u) << c.what;
  }
  ExpectRefusedAndNamed(f + "/missing", "missing", LoadMapGraph);

  ASSERT_TRUE(LoadMapGraph((f + "/map").c_str()));
  const std::vector<unsigned char> bsp = ReadAll(f + "/bsp");
  const size_t slotWords = 3000 * 52;
  const std::vector<cCase> bspCases = {
      {"short", [](auto& d) { d.resize(d.size() - 2); }},
      {"long", [](auto& d) { d.push_back(0); }},
      {"root not in use", [slotWords](auto& d) { Put32(d, slotWords, 0); }},
      {"child is the root (cycle)", [](auto& d) { Put32(d, 44, 0); }},
      {"child out of range", [](auto& d) { Put32(d, 48, 5000); }},
      {"child not in use", [](auto& d) { Put32(d, 48, 2999); }},
      {"shared child", [](auto& d) {
         const u32 front = u32(d[44] | (d[45] << 8) | (d[46] << 16) | (d[47] << 24));
         Put32(d, 48, front);
       }},
  };
  for (const cCase& c : bspCases) {
    std::vector<unsigned char> d = bsp;
    c.damage(d);
    WriteAll(f + "/bad", d);
    ExpectRefusedAndNamed(f + "/bad", c.what, [](const char* p) { return LoadCoastBsp(p); });
    EXPECT_EQ(g_nBspNodes, 0u) << c.what;
  }
  // A leaf whose items run past the item table, found by walking to the first leaf.
  {
    std::vector<unsigned char> d = bsp;
    ASSERT_TRUE(LoadCoastBsp((f + "/bsp").c_str()));
    u32 i = 0;
    while (!g_aBspNodes[i].IsLeaf()) i = g_aBspNodes[i].m_nFront;
    Put32(d, i * 52 + 44, 49999u | (5u << 22));
    WriteAll(f + "/bad", d);
    EXPECT_FALSE(LoadCoastBsp((f + "/bad").c_str()));
  }

  const std::vector<unsigned char> regions = ReadAll(f + "/regions");
  {
    std::vector<unsigned char> d = regions;
    Put32(d, 4, 990);  // first point
    Put32(d, 8, 20);   // 20 points: past the outline table
    WriteAll(f + "/bad", d);
    EXPECT_FALSE(LoadMapRegions((f + "/bad").c_str()));
    EXPECT_EQ(g_aMapRegions[0].m_nPoints, 0u);
    d = regions;
    d.resize(100);
    WriteAll(f + "/bad", d);
    EXPECT_FALSE(LoadMapRegions((f + "/bad").c_str()));
  }

  const std::vector<unsigned char> mesh = ReadAll(f + "/aimesh");
  const std::vector<cCase> meshCases = {
      {"points beyond capacity", [](auto& d) { Put32(d, 0, 501); }},
      {"links beyond capacity", [](auto& d) { Put32(d, 4, 1001); }},
      {"short", [](auto& d) { d.pop_back(); }},
      {"link target out of range", [](auto& d) { Put16(d, d.size() - 2, 400); }},
  };
  for (const cCase& c : meshCases) {
    std::vector<unsigned char> d = mesh;
    c.damage(d);
    WriteAll(f + "/bad", d);
    ExpectRefusedAndNamed(f + "/bad", c.what, [](const char* p) { return LoadAIMesh(p); });
    EXPECT_EQ(g_AIMesh.m_nPoints, 0u) << c.what;
  }

  const std::vector<unsigned char> bridges = ReadAll(f + "/bridges");
  {
    std::vector<unsigned char> d = bridges;
    Put32(d, 0, 17);
    WriteAll(f + "/bad", d);
    EXPECT_FALSE(LoadBridges((f + "/bad").c_str()));
    EXPECT_EQ(g_nBridges, 0u);
    d = bridges;
    Put32(d, 0, 3);
    d.resize(4 + 48 * 2);
    WriteAll(f + "/bad", d);
    EXPECT_FALSE(LoadBridges((f + "/bad").c_str()));
    EXPECT_TRUE(LoadBridges((f + "/missing").c_str()));
    EXPECT_EQ(g_nBridges, 0u);
  }

  // Distance data: every header word, the static counts, a point's list range and its vertices.
  ASSERT_TRUE(LoadWorldFiles(f));
  const std::vector<unsigned char> dist = ReadAll(f + "/staticdistancedata");
  const size_t points = 40 + 2560000 + 1000000;
  std::vector<cCase> distCases = {
      {"short", [](auto& d) { d.pop_back(); }},
      {"static land count", [](auto& d) { Put32(d, 28, 801); }},
      {"list past the static list", [points](auto& d) { Put32(d, points + 12, 49999);
         Put32(d, points + 16, 2);
       }},
      {"vertex out of range", [points](auto& d) {
         const u32 first = u32(d[points + 12] | (d[points + 13] << 8));
         Put16(d, 40 + 2560000 + 1000000 + 36000 + 2 * first, 0xFFF0);
       }},
  };
  for (u32 w = 0; w < 7; ++w)
    distCases.push_back({"header word", [w](auto& d) { Put32(d, 4 * w, u32(d[4 * w] + 1)); }});
  // A refused file keeps the tables that were loaded before it.
  const u32 landBefore = g_nStaticLandPoints;
  const u32 stored = GetStoredStrategicPointDistance(0, 1);
  for (const cCase& c : distCases) {
    std::vector<unsigned char> d = dist;
    c.damage(d);
    WriteAll(f + "/bad", d);
    ExpectRefusedAndNamed(f + "/bad", c.what, LoadStaticDistanceDataFrom);
    EXPECT_EQ(g_nStaticLandPoints, landBefore) << c.what;
    EXPECT_EQ(GetStoredStrategicPointDistance(0, 1), stored) << c.what;
  }
  std::remove((f + "/bad").c_str());
}

TEST(MapGraph, ComponentLabels) {
  auto labelsOf = [](const cWorldBuildResult& r) {
    std::vector<u16> out;
    for (u32 first : r.outlineFirstVertex) out.push_back(g_aMapNodes[first].m_nComponent);
    return out;
  };
  // Islands joined only by sea links stay apart; a bridge (a land link) joins them.
  std::vector<u16> apart = labelsOf(UseWorld("strait-nobridge", MakeStraitWorldWithoutBridge));
  ASSERT_EQ(apart.size(), 2u);
  EXPECT_NE(apart[0], apart[1]);
  EXPECT_EQ(apart[0], 1);
  std::vector<u16> joined = labelsOf(UseWorld("strait", MakeStraitWorld));
  EXPECT_EQ(joined[0], joined[1]);
  // A lake inside a continent is linked to the outer coast over land.
  std::vector<u16> lake = labelsOf(UseWorld("lake", MakeLakeWorld));
  ASSERT_EQ(lake.size(), 2u);
  EXPECT_EQ(lake[0], lake[1]);
  // Every vertex of a chain carries its chain's label.
  const cWorldBuildResult& r = UseWorld("strait-nobridge", MakeStraitWorldWithoutBridge);
  for (size_t c = 0; c < r.outlineFirstVertex.size(); ++c)
    for (u32 v = r.outlineFirstVertex[c]; v < r.outlineFirstVertex[c] + r.outlineVertexCount[c]; ++v)
      EXPECT_EQ(g_aMapNodes[v].m_nComponent, apart[c]);
}

TEST(MapGraph, CoastOffsetsAndSides) {
  UseWorld("square", MakeSquareIslandWorld);
  for (u32 v = 0; v < g_nMapNodes; ++v) {
    f32 sea[3], land[3];
    GetCoastVertexSeaPoint(v, sea);
    GetCoastVertexLandPoint(v, land);
    EXPECT_NEAR(Chord(sea, g_aMapNodes[v].m_afPos), 10 * ANGLE_PER_KM, 1e-6f);
    EXPECT_NEAR(Chord(land, g_aMapNodes[v].m_afPos), 3 * ANGLE_PER_KM, 1e-6f);
    // The sea point is in the sea and the land point on land.
    f32 p[3] = {sea[0], sea[1], sea[2]};
    u16 vert;
    u8 near;
    EXPECT_TRUE(CheckCoastSide(p, true, &vert, &near)) << v;
    EXPECT_EQ(p[0], sea[0]);
    f32 q[3] = {land[0], land[1], land[2]};
    EXPECT_TRUE(CheckCoastSide(q, false, &vert, &near)) << v;
    EXPECT_EQ(q[0], land[0]);
  }
  // The flags shorten the offsets.
  g_aMapNodes[3].m_nLinksB |= MAPNODE_SHORT_SEA_OFFSET | MAPNODE_SHORT_LAND_OFFSET;
  f32 s[3], l[3];
  GetCoastVertexSeaPoint(3, s);
  GetCoastVertexLandPoint(3, l);
  EXPECT_NEAR(Chord(s, g_aMapNodes[3].m_afPos), 1 * ANGLE_PER_KM, 1e-6f);
  EXPECT_NEAR(Chord(l, g_aMapNodes[3].m_afPos), 0.5f * ANGLE_PER_KM, 1e-6f);
  g_aMapNodes[3].m_nLinksB &= ~(MAPNODE_SHORT_SEA_OFFSET | MAPNODE_SHORT_LAND_OFFSET);

  struct cSide {
    cLatLon at;
    bool sea;
    bool result;
    bool moved;
    u8 near;
  };
  // The island spans -2..2 degrees; one degree is about 0.01745 of chord, so a position is moved
  // within about 3.4 degrees of the coast and counts as near within about 0.29 degrees.
  const cSide cases[] = {
      {{0, 0}, false, true, false, 1},     // inland, asked for land
      {{0, 0}, true, true, true, 0},       // 222 km inland, asked for sea: moved, not near
      {{0, 1.9}, true, true, true, 1},     // 11 km inside: moved, near
      {{0, 2.5}, true, true, false, 1},    // at sea
      {{0, 2.5}, false, true, true, 0},    // 55 km out at sea, asked for land: moved ashore
      {{0, 6.0}, false, false, false, 0},  // far out at sea: too far to move
      {{0, -6.0}, true, true, false, 1},   // far out at sea, asked for sea
  };
  for (const cSide& c : cases) {
    f32 p[3], o[3];
    LatLonToGlobe(c.at, p);
    LatLonToGlobe(c.at, o);
    u16 vert = 0;
    u8 near = 7;
    EXPECT_EQ(CheckCoastSide(p, c.sea, &vert, &near), c.result) << c.at.lon;
    EXPECT_EQ(p[0] != o[0] || p[1] != o[1] || p[2] != o[2], c.moved) << c.at.lon;
    EXPECT_EQ(near, c.result && !c.moved ? 1 : c.near) << c.at.lon;
  }
  // Without any coastline the side cannot be told.
  ClearMapGraph();
  ClearCoastBsp();
  f32 p[3] = {1, 0, 0};
  u16 vert;
  u8 near;
  EXPECT_FALSE(CheckCoastSide(p, true, &vert, &near));
}

TEST(CoastBsp, QueriesMatchBruteForce) {
  UseWorld("bay", MakeBayWorld);
  std::mt19937 rng(7);
  for (int i = 0; i < 3000; ++i) {
    f32 a[3], b[3];
    RandomUnit(rng, a, 8, 10);
    RandomUnit(rng, b, 8, 10);
    ASSERT_EQ(IsSegmentBlockedByCoast(a, b, i % 3), BruteBlocked(a, b)) << i;
    f32 x[3];
    const bool crossed = FindNearestCoastCrossing(a, b, x, 0);
    EXPECT_EQ(crossed, BruteBlocked(a, b)) << i;
  }
  for (int i = 0; i < 2000; ++i) {
    f32 p[3];
    RandomUnit(rng, p, 8, 10);
    u16 edge, end;
    f32 c[3];
    FindNearestCoastPoint(p, &edge, c, &end);
    f32 best = 10.0f;
    for (u32 e = 0; e < g_nMapNodes; ++e) {
      const f32* A = g_aMapNodes[e].m_afPos;
      const f32* B = g_aMapNodes[g_aMapNodes[e].m_nNext].m_afPos;
      f32 q[3];
      i32 code;
      const f32 ang = AngleToGreatCircleSegment(A[0], A[1], A[2], B[0], B[1], B[2], p[0], p[1], p[2], q, 4.0f, &code);
      if (code != ARC_CODE_FAR) best = std::min(best, ang);
    }
    ASSERT_NE(edge, MAP_NO_VERTEX);
    EXPECT_NEAR(AngleBetweenUnitVectors(p, c), best, 1e-5f) << i;
  }
  std::vector<u16> list(BSP_LEAF_ITEM_CAPACITY);
  for (int i = 0; i < 500; ++i) {
    f32 c[3];
    RandomUnit(rng, c, 10, 12);
    const f32 radius = std::uniform_real_distribution<f32>(0.001f, 0.08f)(rng);
    u32 count = 0;
    CollectCoastVerticesInCap(c, radius, list.data(), &count, u32(list.size()), 1);
    std::set<u16> got(list.begin(), list.begin() + count), want;
    for (u32 v = 0; v < g_nMapNodes; ++v)
      if (g_aMapNodes[v].m_afPos[0] * c[0] + g_aMapNodes[v].m_afPos[1] * c[1] + g_aMapNodes[v].m_afPos[2] * c[2] >=
          std::cos(radius))
        want.insert(u16(v));
    EXPECT_EQ(got, want) << i;
  }
  // A cap far from every coast touches nothing.
  f32 far[3];
  LatLonToGlobe({-60, 120}, far);
  u32 count = 9;
  CollectCoastVerticesInCap(far, 0.01f, list.data(), &count, u32(list.size()), 0);
  EXPECT_EQ(count, 0u);
}

// A world whose links overrun a capacity is refused with the reason, not cut short: every cape of a
// round, finely notched lake sees every other across the water, more than a vertex's 511 links.
TEST(WorldFiles, LinksOverCapacityFailTheBuild) {
  cWorldSpec s;
  s.land.push_back({{{-15, -15}, {-15, 15}, {15, 15}, {15, -15}}});
  cWorldOutline lake;
  for (int k = 0; k < 800; ++k) {
    const f64 a = 6.2831853 * k / 800, r = k % 2 ? 5.0 : 4.9;
    lake.points.push_back({r * std::sin(a), r * std::cos(a)});
  }
  s.lakes.push_back(lake);
  const cWorldBuildResult r = BuildWorld(s, NavTestFolder("overfull"));
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("links"), std::string::npos) << r.error;
}

// A coastline longer than leaves of 12 edges can hold in the node pool: the builder grows its leaves
// until the tree fits, and the tree still answers exactly as the brute force over every edge.
TEST(CoastBsp, LongCoastGrowsTheLeavesAndStaysExact) {
  ClearCoastBsp();
  ClearMapGraph();
  std::mt19937 rng(11);
  std::uniform_real_distribution<f32> u(-1.0f, 1.0f);
  constexpr u32 kRings = 3000, kRingVertices = 8;  // 24000 edges, more than 3000 nodes of 12 hold
  for (u32 r = 0; r < kRings; ++r) {
    const cLatLon c{std::asin(u(rng)) * 57.29578, u(rng) * 180.0};
    for (u32 k = 0; k < kRingVertices; ++k) {
      const u32 v = r * kRingVertices + k;
      const f64 a = 6.2831853 * k / kRingVertices;
      LatLonToGlobe({c.lat + 0.6 * std::sin(a), c.lon + 0.6 * std::cos(a) / std::max(0.2, std::cos(c.lat / 57.29578))},
                    g_aMapNodes[v].m_afPos);
      g_aMapNodes[v].m_nNext = u16(r * kRingVertices + (k + 1) % kRingVertices);
      g_aMapNodes[v].m_nPrev = u16(r * kRingVertices + (k + kRingVertices - 1) % kRingVertices);
    }
  }
  g_nMapNodes = kRings * kRingVertices;
  u32 leafEdges = 0, leafItems = 0;
  ASSERT_TRUE(BuildCoastBspFromGraph(&leafEdges, &leafItems));
  EXPECT_GT(leafEdges, 12u);
  EXPECT_LE(leafItems, BSP_LEAF_ITEM_CAPACITY);
  EXPECT_LE(g_nBspNodes, BSP_NODE_CAPACITY);
  u32 blocked = 0;
  for (int i = 0; i < 300; ++i) {
    f32 a[3], b[3];
    RandomUnit(rng, a, 90, 180);
    const f32 d[3] = {a[0] + 0.3f * u(rng), a[1] + 0.3f * u(rng), a[2] + 0.3f * u(rng)};
    const f32 l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (int k = 0; k < 3; ++k) b[k] = d[k] / l;
    const bool want = BruteBlocked(a, b);
    blocked += want;
    ASSERT_EQ(IsSegmentBlockedByCoast(a, b, 0), want) << i;
  }
  EXPECT_GT(blocked, 0u);
  std::vector<u16> list(BSP_LEAF_ITEM_CAPACITY);
  for (int i = 0; i < 100; ++i) {
    f32 c[3];
    RandomUnit(rng, c, 90, 180);
    u32 count = 0;
    CollectCoastVerticesInCap(c, 0.05f, list.data(), &count, u32(list.size()), 0);
    std::set<u16> got(list.begin(), list.begin() + count), want;
    for (u32 v = 0; v < g_nMapNodes; ++v)
      if (g_aMapNodes[v].m_afPos[0] * c[0] + g_aMapNodes[v].m_afPos[1] * c[1] + g_aMapNodes[v].m_afPos[2] * c[2] >=
          std::cos(0.05f))
        want.insert(u16(v));
    EXPECT_EQ(got, want) << i;
  }
  // The tree survives its own writer and reader.
  const std::string f = NavTestFolder("longcoast");
  std::filesystem::create_directories(f);
  ASSERT_TRUE(WriteCoastBsp((f + "/bsp").c_str()));
  EXPECT_TRUE(LoadCoastBsp((f + "/bsp").c_str()));
  ClearCoastBsp();
  ClearMapGraph();
}

TEST(VisibilitySweep, MatchesBruteForceVisibility) {
  UseWorld("bay", MakeBayWorld);
  std::mt19937 rng(11);
  std::vector<u16> out(512), nearList(512);
  u32 total = 0, corners = 0;
  for (int i = 0; i < 300; ++i) {
    f32 p[3];
    RandomUnit(rng, p, 7, 9);
    f32 copy[3] = {p[0], p[1], p[2]};
    u16 v;
    u8 near;
    const bool sea = CheckCoastSide(copy, true, &v, &near) && copy[0] == p[0] && copy[1] == p[1];
    u32 n = 0, nn = 0;
    FindVisibleCoastVertices(p, out.data(), 512, &n, sea, nullptr, 0, nearList.data(), &nn, i % 3);
    total += n;
    for (u32 k = 0; k < n; ++k) {
      const u32 w = out[k];
      // Visible: nothing but the vertex's own edges lies between.
      f32 t[3];
      const f32* q = g_aMapNodes[w].m_afPos;
      for (int c = 0; c < 3; ++c) t[c] = p[c] + (q[c] - p[c]) * 0.999f;
      EXPECT_FALSE(BruteBlocked(p, t)) << "viewpoint " << i << " vertex " << w;
    }
    // Complete: every visible vertex whose two neighbours lie on one side of the sight line and
    // that bends away from the viewpoint's side is reported.
    std::set<u16> got(out.begin(), out.begin() + n);
    for (u32 w = 0; w < g_nMapNodes; ++w) {
      const f32* q = g_aMapNodes[w].m_afPos;
      f32 t[3];
      for (int c = 0; c < 3; ++c) t[c] = p[c] + (q[c] - p[c]) * 0.999f;
      if (BruteBlocked(p, t)) continue;
      const f32 nrm[3] = {p[1] * q[2] - p[2] * q[1], p[2] * q[0] - p[0] * q[2], p[0] * q[1] - p[1] * q[0]};
      const f32* a = g_aMapNodes[g_aMapNodes[w].m_nPrev].m_afPos;
      const f32* b = g_aMapNodes[g_aMapNodes[w].m_nNext].m_afPos;
      const f32 sa = nrm[0] * a[0] + nrm[1] * a[1] + nrm[2] * a[2];
      const f32 sb = nrm[0] * b[0] + nrm[1] * b[1] + nrm[2] * b[2];
      if (sa * sb <= 0) continue;
      // A corner of the side walked: the chain bends away from that side at w.
      const f32* wn = sea ? a : b;
      const f32* wp = sea ? b : a;
      const f32 u[3] = {wn[0] - q[0], wn[1] - q[1], wn[2] - q[2]}, v[3] = {wp[0] - q[0], wp[1] - q[1], wp[2] - q[2]};
      const f32 x[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
      if (x[0] * q[0] + x[1] * q[1] + x[2] * q[2] <= 0) continue;
      if (!got.count(u16(w))) ADD_FAILURE() << "viewpoint " << i << " misses corner " << w;
      ++corners;
    }
    for (u32 k = 0; k < nn; ++k) EXPECT_LT(AngleBetweenUnitVectors(g_aMapNodes[nearList[k]].m_afPos, p), 0.1f);
  }
  EXPECT_GT(total, 300u);
  EXPECT_GT(corners, 300u);
  // Every vertex state flag the sweep uses is cleared again.
  const cRouteVertexState* st = GetRouteVertexStates(0);
  for (u32 v = 0; v < g_nMapNodes; ++v) EXPECT_EQ(st[v].m_nFlags, 0) << v;
  // Degenerate viewpoints: on a vertex, at its antipode and along the frame axis.
  const f32* v0 = g_aMapNodes[0].m_afPos;
  const f32 anti[3] = {-v0[0], -v0[1], -v0[2]};
  f32 axis[3] = {0.13f, 0.77f, 0.5324320f};
  const f32 l = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
  for (f32& c : axis) c /= l;
  for (const f32* vp : {v0, anti, static_cast<const f32*>(axis)}) {
    u32 n = 0;
    FindVisibleCoastVertices(vp, out.data(), 512, &n, true, nullptr, 0, nullptr, nullptr, 0);
    EXPECT_LE(n, 512u);
  }
  // The output stops at its capacity.
  f32 p[3];
  LatLonToGlobe({0, 2}, p);
  u32 n = 0, small = 0;
  FindVisibleCoastVertices(p, out.data(), 512, &n, true, nullptr, 0, nullptr, nullptr, 0);
  ASSERT_GE(n, 2u);
  FindVisibleCoastVertices(p, out.data(), 1, &small, true, nullptr, 0, nullptr, nullptr, 0);
  EXPECT_EQ(small, 1u);
  EXPECT_EQ(out[0], out[0]);
}

TEST(Regions, ContainsPoint) {
  UseWorld("square", MakeSquareIslandWorld);
  struct cCase {
    cLatLon at;
    bool inside;
  };
  const cCase cases[] = {{{0, 0}, true}, {{2.9, 2.9}, true}, {{0, 3.5}, false}, {{-20, 0}, false}, {{3.01, 0}, false}};
  for (const cCase& c : cases) {
    f32 p[3];
    LatLonToGlobe(c.at, p);
    EXPECT_EQ(g_aMapRegions[0].ContainsPoint(p), c.inside) << c.at.lat << "," << c.at.lon;
  }
  // An outline across the date line still contains its inside.
  cMapRegion saved = g_aMapRegions[1];
  const cLatLon ring[] = {{-2, 178}, {-2, -178}, {2, -178}, {2, 178}, {-2, 178}};
  for (int i = 0; i < 5; ++i) LatLonToGlobe(ring[i], g_aafRegionPoints[900 + i]);
  g_aMapRegions[1] = {900, 5, {0, 0, 0}, 3.0f};
  f32 in[3], out[3];
  LatLonToGlobe({0, 179.5}, in);
  LatLonToGlobe({0, 175}, out);
  EXPECT_TRUE(g_aMapRegions[1].ContainsPoint(in));
  EXPECT_FALSE(g_aMapRegions[1].ContainsPoint(out));
  g_aMapRegions[1].m_nPoints = 1;
  EXPECT_FALSE(g_aMapRegions[1].ContainsPoint(in));
  g_aMapRegions[1] = saved;
}

TEST(MapGraph, NextShoreBeyondTheNearest) {
  UseWorld("strait", MakeStraitWorld);
  struct cCase {
    cLatLon at;
    bool sea;
    i32 want;
  };
  const cCase cases[] = {
      {{0, 20}, false, 0},      // far out at sea: not even the nearest shore can be reached
      {{2.25, -0.15}, true, 2}, // on the arm's tip: the strait beyond is sea of the other island too
  };
  for (const cCase& c : cases) {
    f32 p[3], copy[3];
    LatLonToGlobe(c.at, p);
    EXPECT_EQ(CheckCoastSideBeyondNearestShore(p, copy, c.sea), c.want) << c.at.lon;
  }
  const cRouteVertexState* st = GetRouteVertexStates(0);
  for (u32 v = 0; v < g_nMapNodes; ++v) EXPECT_EQ(st[v].m_nFlags & ROUTE_VERTEX_HIDDEN, 0) << v;
}
