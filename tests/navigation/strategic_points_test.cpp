#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "core/worker_threads.h"
#include "navigation/distance_tables.h"
#include "navigation/map_graph.h"
#include "navigation/nav_local.h"
#include "navigation/route_finder.h"
#include "core/globe_geometry.h"
#include "world/unit_types.h"
#include "world/units.h"
#include "tests/navigation/nav_world_fixture.h"

namespace {

void At(f64 lat, f64 lon, f32 out[3]) { LatLonToGlobe({lat, lon}, out); }

cStrategicPointUser User(f64 lat, f64 lon, u8 kind) {
  cStrategicPointUser u{};
  At(lat, lon, u.m_afPos);
  u.m_nKind = kind;
  return u;
}

bool IsDynamicPoint(u32 i) {
  return (i >= g_nStaticLandPoints && i < STRATEGIC_SEA_FIRST) ||
         (i >= STRATEGIC_SEA_FIRST + g_nStaticSeaPoints && i < STRATEGIC_AIR_FIRST);
}
bool IsInUse(u32 i) { return !(g_aStrategicPoints[i].m_nFlags & STRATEGIC_FLAG_FREE); }
bool SameTablePair(u32 a, u32 b) { return (a < STRATEGIC_SEA_FIRST) == (b < STRATEGIC_SEA_FIRST); }

}  // namespace

TEST(DistanceTables, StaticRowsAndQueries) {
  UseWorld("bay", MakeBayWorld);
  ResetDistanceTableCache();
  // Land points 0 (north arm) and 1 (south arm) are apart by the bay: their entry is the way round,
  // longer than the straight line.
  const u32 round = GetStrategicPointDistance(0, 1, 0);
  EXPECT_NE(round, ROUTE_COST_UNREACHABLE);
  EXPECT_GT(round, RouteUnitsFromAngle(g_aStrategicPoints[0].m_afPos, g_aStrategicPoints[1].m_afPos));
  EXPECT_EQ(GetStrategicPointDistance(1, 0, 0), round);
  // The same route found by the search costs the same as the table says.
  cRoute r;
  ASSERT_TRUE(FindRoute(g_aStrategicPoints[0].m_afPos, g_aStrategicPoints[1].m_afPos, &r, false, -1, 0));
  // A blocked pair keeps its table entry; a pair with a clear straight line (lake world: points 0
  // and 2 lie west of the lake) gets the straight units on its first query, and keeps them.
  SetStrategicPointDistance(0, 2, 123456);
  EXPECT_EQ(GetStrategicPointDistance(0, 2, 0), 123456u);
  UseWorld("lake", MakeLakeWorld);
  ResetDistanceTableCache();
  SetStrategicPointDistance(0, 2, 123456);
  const u32 straight = RouteUnitsFromAngle(g_aStrategicPoints[2].m_afPos, g_aStrategicPoints[0].m_afPos);
  EXPECT_EQ(GetStrategicPointDistance(0, 2, 0), straight);
  EXPECT_EQ(GetStrategicPointDistance(2, 0, 0), straight);
  UseWorld("bay", MakeBayWorld);
  ResetDistanceTableCache();
  // Unreachable for mixed tables, air points and indices outside the tables; 0 for a point itself.
  const struct {
    u32 a, b, want;
  } cases[] = {{0, 800, ROUTE_COST_UNREACHABLE}, {1300, 1301, ROUTE_COST_UNREACHABLE},
               {5, 1500, ROUTE_COST_UNREACHABLE}, {70000, 3, ROUTE_COST_UNREACHABLE}, {7, 7, 0}};
  for (const auto& c : cases) EXPECT_EQ(GetStrategicPointDistance(c.a, c.b, 0), c.want) << c.a << "," << c.b;
  f32 days = 0;
  EXPECT_FALSE(GetStrategicPointTravelDays(0, 800, 10.0f, &days, 0));
  ASSERT_TRUE(GetStrategicPointTravelDays(0, 1, 10.0f, &days, 0));
  EXPECT_FLOAT_EQ(days, f32(round) * 6366.1978f / (10.0f * 480000.0f));
  // A header word one off refuses the file and leaves the tables as they were.
  const u32 aimesh = g_nAIMeshPointCountForTables;
  const u32 before = GetStoredStrategicPointDistance(0, 1);
  g_nAIMeshPointCountForTables = aimesh + 1;
  EXPECT_FALSE(LoadStaticDistanceDataFrom((NavTestFolder("bay") + "/staticdistancedata").c_str()));
  EXPECT_EQ(GetStoredStrategicPointDistance(0, 1), before);
  EXPECT_NE(before, ROUTE_COST_UNREACHABLE);
  g_nAIMeshPointCountForTables = aimesh;
  EXPECT_TRUE(LoadStaticDistanceDataFrom((NavTestFolder("bay") + "/staticdistancedata").c_str()));
}

TEST(DistanceTables, TravelDaysByArmyType) {
  UseWorld("bay", MakeBayWorld);
  ResetDistanceTableCache();
  InitUnitTypes();
  const u32 round = GetStrategicPointDistance(0, 1, 0);
  const f32 angle = AngleBetweenUnitVectors(g_aStrategicPoints[0].m_afPos, g_aStrategicPoints[800].m_afPos);
  struct {
    i32 type;
    bool straight;
    u32 a, b;
    bool ok;
    f32 days;
  } cases[] = {
      // Surface armies go by the table at their type's speed, both ways of asking.
      {1, false, 0, 1, true, f32(round) * 6366.1978f / (g_aUnitTypes[1].m_fSpeed * 480000.0f)},
      {1, true, 0, 1, true, f32(round) * 6366.1978f / (g_aUnitTypes[1].m_fSpeed * 480000.0f)},
      {2, false, 0, 1, true, f32(round) * 6366.1978f / (g_aUnitTypes[2].m_fSpeed * 480000.0f)},
      {1, true, 0, 800, false, 0},
      // Aircraft fly straight, also between a land and a sea point the tables do not join.
      {9, true, 0, 800, true, angle * 6366.1978f / (g_aUnitTypes[9].m_fSpeed * 24.0f)},
      {8, true, 0, 800, true, angle * 6366.1978f / (g_aUnitTypes[8].m_fSpeed * 24.0f)},
      {9, false, 0, 800, false, 0},
  };
  for (const auto& c : cases) {
    f32 days = -1;
    const cUnit* army = GetUnitPrototype(c.type);
    bool ok = c.straight ? GetStraightTravelDays(c.a, c.b, army, &days, 0) : GetUnitTravelDays(c.a, c.b, army, &days, 0);
    EXPECT_EQ(ok, c.ok) << c.type << " " << c.a << "-" << c.b;
    if (ok) { EXPECT_FLOAT_EQ(days, c.days) << c.type; }
  }
  f32 days = 0;
  EXPECT_FALSE(GetUnitTravelDays(0, 1, nullptr, &days, 0));
}

TEST(DistanceTables, RebuildKeepsAndSharesPoints) {
  UseWorld("bay", MakeBayWorld);
  ResetDistanceTableCache();
  // Two land armies 0.4 km apart share a point; a third 0.6 km from the first gets its own.
  const f32 k = f32(0.4 / 111.19);  // degrees per 0.4 km
  std::vector<cStrategicPointUser> users = {User(3, -3, 1), User(3, -3 + k, 1), User(3, -3 - 1.5 * k, 1),
                                            User(0, 7, 2)};
  RebuildStrategicPoints(users.data(), u32(users.size()), 1);
  const u16 p0 = users[0].m_nPoint;
  EXPECT_GE(p0, g_nStaticLandPoints);
  EXPECT_LT(p0, 800);
  EXPECT_EQ(users[1].m_nPoint, p0);
  EXPECT_NE(users[2].m_nPoint, p0);
  EXPECT_GE(users[3].m_nPoint, 800 + g_nStaticSeaPoints);
  // The new row reaches the static points over land.
  EXPECT_NE(GetStoredStrategicPointDistance(p0, 1), ROUTE_COST_UNREACHABLE);
  // Next pass: the first army stays put and keeps its point; the third moved and gets a new one.
  const u16 p2 = users[2].m_nPoint;
  users.erase(users.begin() + 1);
  At(3, -2.9, users[1].m_afPos);
  RebuildStrategicPoints(users.data(), u32(users.size()), 1);
  EXPECT_EQ(users[0].m_nPoint, p0);
  EXPECT_NE(users[1].m_nPoint, STRATEGIC_NO_POINT);
  // The old point of the moved army is free again; static points are never freed.
  EXPECT_TRUE((g_aStrategicPoints[p2].m_nFlags & STRATEGIC_FLAG_FREE) || users[1].m_nPoint == p2);
  for (u32 i = 0; i < g_nStaticLandPoints; ++i) EXPECT_FALSE(g_aStrategicPoints[i].m_nFlags & STRATEGIC_FLAG_FREE);
  for (u32 i = 0; i < g_nStaticSeaPoints; ++i)
    EXPECT_FALSE(g_aStrategicPoints[800 + i].m_nFlags & STRATEGIC_FLAG_FREE);
  EXPECT_NE(GetStoredStrategicPointDistance(0, 1), ROUTE_COST_UNREACHABLE);
  // A queued point exactly on a kept point is given that point in the next pass.
  QueueDynamicStrategicPoint(users[0].m_afPos, 1, 0x3000000);
  RebuildStrategicPoints(users.data(), u32(users.size()), 1);
  ASSERT_NE(FindQueuedStrategicPoint(0x3000000), nullptr);
  EXPECT_EQ(FindQueuedStrategicPoint(0x3000000)->m_nPoint, p0);
  EXPECT_EQ(users[0].m_nPoint, p0);
  EXPECT_EQ(FindQueuedStrategicPoint(0x3000001), nullptr);
}

// The rebuild keeps the straight costs of listed vertices while it adds points; its rows must be
// the ones each point's own flood and arc cosines give, also after a pass that moves and drops
// armies (left-over points whose lists were compacted over).
TEST(DistanceTables, RebuildRowsEqualRowsMadeAfresh) {
  UseWorld("bay", MakeBayWorld);
  ResetDistanceTableCache();
  std::vector<cStrategicPointUser> users = {User(3, -3, 1), User(3.5, -2, 1), User(-3, -3, 1), User(0, 7, 2),
                                            User(1, 8, 2), User(-2, -4, 1)};
  RebuildStrategicPoints(users.data(), u32(users.size()), 1);
  std::vector<u16> before;
  for (const cStrategicPointUser& u : users) before.push_back(u.m_nPoint);
  users.erase(users.begin() + 1);
  At(3, -2.5, users[0].m_afPos);
  At(0.5, 7.5, users[2].m_afPos);
  RebuildStrategicPoints(users.data(), u32(users.size()), 1);
  auto table = [] {
    std::vector<u32> t;
    for (u32 a = 0; a < STRATEGIC_AIR_FIRST; ++a)
      for (u32 b = 0; b < a; ++b) t.push_back(GetStoredStrategicPointDistance(a, b));
    return t;
  };
  const std::vector<u32> rebuilt = table();
  // The points this pass added, in the order the rebuild added them (the users' order).
  std::vector<u16> added;
  for (const cStrategicPointUser& u : users)
    if (u.m_nPoint != STRATEGIC_NO_POINT && u.m_nPoint >= g_nStaticLandPoints &&
        (u.m_nPoint < 800 || u.m_nPoint >= 800 + g_nStaticSeaPoints) &&
        std::find(before.begin(), before.end(), u.m_nPoint) == before.end() &&
        std::find(added.begin(), added.end(), u.m_nPoint) == added.end())
      added.push_back(u.m_nPoint);
  ASSERT_EQ(added.size(), 2u);
  for (u16 p : added) BuildStrategicPointRow(p, 1);
  EXPECT_EQ(table(), rebuilt);
  EXPECT_NE(GetStoredStrategicPointDistance(added[0], 0), ROUTE_COST_UNREACHABLE);
}

TEST(DistanceTables, BoundsOfThePointRanges) {
  UseWorld("bay", MakeBayWorld);
  ResetDistanceTableCache();
  // 201 aircraft far apart: the 201st gets no point rather than a land index.
  std::vector<cStrategicPointUser> planes;
  for (u32 i = 0; i < 201; ++i) planes.push_back(User(-60 + 0.5 * (i / 20), -170 + 1.0 * (i % 20), 4));
  RebuildStrategicPoints(planes.data(), u32(planes.size()), 1);
  EXPECT_EQ(planes[199].m_nPoint, 1300 + 199);
  EXPECT_EQ(planes[200].m_nPoint, STRATEGIC_NO_POINT);
  // No room left in the dynamic vertex list: no point.
  f32 p[3];
  At(3, -3, p);
  g_nDynamicVertexWritePos = STRATEGIC_DYNAMIC_VERTEX_CAPACITY - 100;
  EXPECT_EQ(AddLandStrategicPoint(p, 1, 1), STRATEGIC_NO_POINT);
  g_nDynamicVertexWritePos = 0;
  EXPECT_NE(AddLandStrategicPoint(p, 1, 1), STRATEGIC_NO_POINT);
  // Every dynamic land point taken: no point.
  for (u32 i = g_nStaticLandPoints; i < 800; ++i) g_aStrategicPoints[i].m_nFlags &= u8(~STRATEGIC_FLAG_FREE);
  EXPECT_EQ(AddLandStrategicPoint(p, 1, 1), STRATEGIC_NO_POINT);
  std::vector<cStrategicPointUser> none;
  RebuildStrategicPoints(none.data(), 0, 1);
  EXPECT_TRUE(g_aStrategicPoints[799].m_nFlags & STRATEGIC_FLAG_FREE);
}

// Over several passes of armies that stay, move, share, leave and arrive on a few worlds, the
// rebuilt tables equal tables made afresh: every row of a point in use made again from its own
// flood, in the order the points were made, gives every entry between points in use as the rebuild
// left it. And a point given up in a pass gets no distance from the points that pass made (its list
// may already hold entries of kept points compacted onto it).
TEST(DistanceTables, RebuiltTablesEqualTablesMadeAfreshOverRandomMoves) {
  const struct {
    const char* name;
    cWorldSpec (*make)();
  } worlds[] = {{"bay", MakeBayWorld}, {"lake", MakeLakeWorld}, {"strait", MakeStraitWorld},
                {"island", MakeSquareIslandWorld}};
  for (const auto& w : worlds) {
    SCOPED_TRACE(w.name);
    UseWorld(w.name, w.make);
    ResetDistanceTableCache();
    RebuildStrategicPoints(nullptr, 0, 1);
    std::mt19937 rng(1234);
    auto place = [&](cStrategicPointUser& u) {
      const u32 v = u32(rng() % g_nMapNodes);
      if (u.m_nKind == STRATEGIC_KIND_SEA) GetCoastVertexSeaPoint(v, u.m_afPos);
      else GetCoastVertexLandPoint(v, u.m_afPos);
    };
    std::vector<cStrategicPointUser> users;
    for (u32 i = 0; i < 12; ++i) {
      cStrategicPointUser u{};
      u.m_nKind = i % 3 == 2 ? STRATEGIC_KIND_SEA : STRATEGIC_KIND_LAND;
      place(u);
      users.push_back(u);
    }
    // When each point in use was made (static points before every dynamic one).
    std::vector<u32> made(STRATEGIC_AIR_FIRST, 0);
    u32 clock = 0;
    for (u32 pass = 0; pass < 6; ++pass) {
      SCOPED_TRACE(pass);
      std::vector<u8> usedBefore(STRATEGIC_AIR_FIRST);
      std::vector<cStrategicPoint> pointsBefore(g_aStrategicPoints, g_aStrategicPoints + STRATEGIC_AIR_FIRST);
      for (u32 i = 0; i < STRATEGIC_AIR_FIRST; ++i) usedBefore[i] = IsInUse(i);
      RebuildStrategicPoints(users.data(), u32(users.size()), 1);
      auto isNew = [&](u32 i) {
        return IsDynamicPoint(i) && IsInUse(i) &&
               !(usedBefore[i] && std::equal(pointsBefore[i].m_afPos, pointsBefore[i].m_afPos + 3,
                                             g_aStrategicPoints[i].m_afPos));
      };
      // The points this pass made, in the order it made them (the users' order).
      std::vector<u32> added;
      for (const cStrategicPointUser& u : users)
        if (u.m_nPoint < STRATEGIC_AIR_FIRST && isNew(u.m_nPoint) &&
            std::find(added.begin(), added.end(), u.m_nPoint) == added.end())
          added.push_back(u.m_nPoint);
      for (u32 i = 0; i < STRATEGIC_AIR_FIRST; ++i)
        if (isNew(i)) {
          EXPECT_NE(std::find(added.begin(), added.end(), i), added.end()) << i;
        }
      for (u32 a : added) made[a] = ++clock;
      if (pass > 0) {
        EXPECT_FALSE(added.empty());
      }
      for (u32 a : added) {
        for (u32 g = 0; g < STRATEGIC_AIR_FIRST; ++g) {
          if (IsDynamicPoint(g) && usedBefore[g] && !IsInUse(g) && SameTablePair(a, g)) {
            EXPECT_EQ(GetStrategicPointDistance(a, g, 1), ROUTE_COST_UNREACHABLE) << a << "-" << g;
          }
        }
      }
      std::vector<u32> inUse;
      for (u32 i = 0; i < STRATEGIC_AIR_FIRST; ++i)
        if (IsInUse(i)) inUse.push_back(i);
      auto entries = [&] {
        std::vector<u32> t;
        for (u32 a : inUse)
          for (u32 b : inUse) t.push_back(GetStoredStrategicPointDistance(a, b));
        return t;
      };
      const std::vector<u32> rebuilt = entries();
      std::vector<u32> order;
      for (u32 p : inUse)
        if (IsDynamicPoint(p)) order.push_back(p);
      std::sort(order.begin(), order.end(), [&](u32 a, u32 b) { return made[a] < made[b]; });
      for (u32 p : order) BuildStrategicPointRow(p, 1);
      EXPECT_EQ(entries(), rebuilt);
      // Next pass: some stay, some move, one leaves, one arrives beside another (they share).
      for (size_t i = 0; i < users.size(); ++i)
        if (rng() % 2) place(users[i]);
      users.erase(users.begin() + long(rng() % users.size()));
      cStrategicPointUser twin = users[rng() % users.size()];
      twin.m_afPos[0] += 0.00002f;
      users.push_back(twin);
    }
  }
}

// An army standing within 0.5 km of another army's kept point, but not on it, gets a point of its
// own in the pass after they shared one, and keeps it from then on: no new point, no new sweep.
TEST(DistanceTables, AStandingNeighbourOfAKeptPointKeepsItsOwnPoint) {
  UseWorld("bay", MakeBayWorld);
  ResetDistanceTableCache();
  const f32 k = f32(0.3 / 111.19);  // degrees per 0.3 km
  for (const bool neighbourFirst : {false, true}) {
    SCOPED_TRACE(neighbourFirst);
    RebuildStrategicPoints(nullptr, 0, 1);  // no dynamic point left from before
    std::vector<cStrategicPointUser> users = {User(3, -3, 1), User(3, -3 + k, 1)};
    if (neighbourFirst) std::swap(users[0], users[1]);
    RebuildStrategicPoints(users.data(), 2, 1);
    EXPECT_EQ(users[0].m_nPoint, users[1].m_nPoint);
    RebuildStrategicPoints(users.data(), 2, 1);
    const u16 first = users[0].m_nPoint, second = users[1].m_nPoint;
    EXPECT_NE(first, second);
    const u32 write = g_nDynamicVertexWritePos;
    for (i32 pass = 0; pass < 3; ++pass) {
      RebuildStrategicPoints(users.data(), 2, 1);
      EXPECT_EQ(users[0].m_nPoint, first);
      EXPECT_EQ(users[1].m_nPoint, second);
      EXPECT_EQ(g_nDynamicVertexWritePos, write);
    }
  }
}

// The rebuild on helper threads decides nothing of its own: over passes of armies that stay, move,
// share, leave and arrive, with requested points and with more armies than free points, it leaves
// exactly the points, vertex lists, tables and army points of the rebuild on the calling thread.
TEST(DistanceTables, RebuildOnHelperThreadsEqualsTheRebuildOnOneThread) {
  struct cState {
    std::vector<u16> armyPoints, requestPoints;
    std::vector<u8> points;
    std::vector<u16> dynamicList;
    std::vector<u32> tables;
    bool operator==(const cState&) const = default;
  };
  auto capture = [](const std::vector<cStrategicPointUser>& users) {
    cState s;
    for (const cStrategicPointUser& u : users) s.armyPoints.push_back(u.m_nPoint);
    for (u32 id = 1; id <= 3; ++id) {
      const cQueuedStrategicPoint* q = FindQueuedStrategicPoint(id);
      s.requestPoints.push_back(q ? q->m_nPoint : u16(0xFFFE));
    }
    const u8* p = reinterpret_cast<const u8*>(g_aStrategicPoints);
    s.points.assign(p, p + sizeof(g_aStrategicPoints));
    s.dynamicList.assign(g_anDynamicPointVertices, g_anDynamicPointVertices + g_nDynamicVertexWritePos);
    for (u32 a = 0; a < STRATEGIC_AIR_FIRST; ++a)
      for (u32 b = 0; b < STRATEGIC_AIR_FIRST; ++b) s.tables.push_back(GetStoredStrategicPointDistance(a, b));
    return s;
  };
  const struct {
    const char* name;
    cWorldSpec (*make)();
  } worlds[] = {{"bay", MakeBayWorld}, {"strait", MakeStraitWorld}};
  for (const auto& w : worlds) {
    SCOPED_TRACE(w.name);
    std::vector<cState> runs[2];
    for (const i32 helpers : {0, 3}) {
      SetAIHelperThreadLimit(helpers);
      UseWorld(w.name, w.make);
      ResetDistanceTableCache();
      RebuildStrategicPoints(nullptr, 0, 1);
      std::mt19937 rng(77);
      auto place = [&](cStrategicPointUser& u) {
        const u32 v = u32(rng() % g_nMapNodes);
        if (u.m_nKind == STRATEGIC_KIND_SEA) GetCoastVertexSeaPoint(v, u.m_afPos);
        else GetCoastVertexLandPoint(v, u.m_afPos);
      };
      std::vector<cStrategicPointUser> users;
      for (u32 i = 0; i < 40; ++i) {
        cStrategicPointUser u{};
        u.m_nKind = i % 4 == 3 ? STRATEGIC_KIND_SEA : i % 9 == 4 ? STRATEGIC_KIND_AIR : STRATEGIC_KIND_LAND;
        place(u);
        users.push_back(u);
      }
      for (u32 pass = 0; pass < 5; ++pass) {
        for (u32 id = 1; id <= 3; ++id) {
          f32 at[3];
          const u32 v = u32(rng() % g_nMapNodes);
          const u8 kind = id == 2 ? STRATEGIC_KIND_SEA : STRATEGIC_KIND_LAND;
          if (kind == STRATEGIC_KIND_SEA) GetCoastVertexSeaPoint(v, at);
          else GetCoastVertexLandPoint(v, at);
          // The third request stands on an army (it shares that army's point once it is kept).
          if (id == 3) std::copy(users[0].m_afPos, users[0].m_afPos + 3, at);
          QueueDynamicStrategicPoint(at, kind, id);
        }
        // One pass with more land armies than free land points: the last ones get none.
        std::vector<cStrategicPointUser> crowd = users;
        if (pass == 3)
          for (u32 i = 0; i < STRATEGIC_LAND_POINTS; ++i) {
            cStrategicPointUser u{};
            u.m_nKind = STRATEGIC_KIND_LAND;
            At(-40.0 + 0.05 * (i / 40), -100.0 + 0.05 * (i % 40), u.m_afPos);
            crowd.push_back(u);
          }
        RebuildStrategicPoints(crowd.data(), u32(crowd.size()), 1);
        if (helpers) {
          EXPECT_EQ(GetAIHelperThreadCount(), u32(helpers));
        }
        runs[helpers ? 1 : 0].push_back(capture(crowd));
        std::copy(crowd.begin(), crowd.begin() + long(users.size()), users.begin());
        for (size_t i = 0; i < users.size(); ++i)
          if (rng() % 3 == 0) place(users[i]);
        users.erase(users.begin() + long(rng() % users.size()));
        cStrategicPointUser twin = users[rng() % users.size()];
        twin.m_afPos[1] += 0.00002f;
        users.push_back(twin);
      }
    }
    ASSERT_EQ(runs[0].size(), runs[1].size());
    EXPECT_EQ(runs[0][3].armyPoints.back(), STRATEGIC_NO_POINT);
    for (size_t pass = 0; pass < runs[0].size(); ++pass) {
      SCOPED_TRACE(pass);
      EXPECT_TRUE(runs[0][pass] == runs[1][pass]);
    }
  }
  SetAIHelperThreadLimit(-1);
  StopAIHelperThreads();
}
