#pragma once
// Computer players on the world builder's two islands: a fresh level per test, passes in sync mode,
// facilities and armies placed by the test.
#include <cstring>

#include "campaign/operations.h"
#include "core/byte_order.h"
#include "core/vec3.h"
#include "navigation/ai/ai_orders.h"
#include "navigation/distance_tables.h"
#include "world/facilities.h"
#include "navigation/ai/ai_passes.h"
#include "navigation/ai/ai_pipeline.h"
#include "navigation/ai/ai_snapshot.h"
#include "navigation/ai/ai_state.h"
#include "navigation/distance_tables.h"
#include "navigation/route_requests.h"
#include "tests/world/nav_world.h"

class AIWorldTest : public NavWorldTest {
 protected:
  void SetUp() override {
    NavWorldTest::SetUp();
    InitUnitTypeMasks();
    ResetAIThreadState();
    ResetAIForLevel();
    ResetAIOrderQueues();
    SetAISyncMode(true);
    ClearWorldNotices();
    m_nWorldLandPoints = g_nStaticLandPoints;
  }
  void TearDown() override {
    StopAIPass(THREAD_SLOT_MAIN);
    SetAISyncMode(false);
    NavWorldTest::TearDown();
  }
  cFacility* FacilityAt(u8 type, u32 slot, u8 owner, f64 lat, f64 lon, i32 population = 0) {
    cFacility* f = CreateFacilityAtHandle(type, MakeHandle(slot, 1));
    f32 p[3];
    LatLon(lat, lon, p);
    f->m_nOwner = owner;
    f->SetPosition(p);
    if (type == FACILITY_CITY) static_cast<cCity*>(f)->m_nPopulation = population;
    return f;
  }
  void Computer(i32 p, f32 funds = 0) {
    g_aPlayers[p].m_nKind = PLAYER_COMPUTER;
    g_aPlayers[p].m_fFunds = funds;
  }
  // The strategic point in use of a kind (land or sea) nearest a place; 0xFFFF when none.
  static u32 PointNear(f64 lat, f64 lon, bool sea) {
    f32 p[3];
    LatLon(lat, lon, p);
    u32 best = 0xFFFF;
    f32 bestD = 1e9f;
    const u32 first = sea ? STRATEGIC_SEA_FIRST : 0, last = sea ? STRATEGIC_AIR_FIRST : STRATEGIC_SEA_FIRST;
    for (u32 i = first; i < last; ++i) {
      if (g_aStrategicPoints[i].m_nFlags & STRATEGIC_FLAG_FREE) continue;
      const f32 d = Dist3(g_aStrategicPoints[i].m_afPos, p);
      if (d < bestD) {
        bestD = d;
        best = i;
      }
    }
    return best;
  }
  // The static land point nearest a place: what a placement file gives a facility as its point.
  static i16 LandPointNear(f64 lat, f64 lon) {
    f32 p[3];
    LatLon(lat, lon, p);
    i16 best = -1;
    f32 bestD = 1e9f;
    for (u32 i = 0; i < g_nStaticLandPoints; ++i) {
      const f32 d = Dist3(g_aStrategicPoints[i].m_afPos, p);
      if (d < bestD) {
        bestD = d;
        best = i16(i);
      }
    }
    return best;
  }
  // Static land points where a placement file puts them: every city in use gets one at its
  // position (after the world's own points), every other facility its parent city's (its own
  // position without a parent); the tables are rebuilt. Before the first pass.
  void GiveFacilitiesStaticPoints() {
    static f32 land[STRATEGIC_LAND_POINTS][3];
    static f32 sea[STRATEGIC_SEA_POINTS][3];
    u32 nLand = 0, nSea = 0;
    for (u32 i = 0; i < m_nWorldLandPoints && i < g_nStaticLandPoints; ++i) Copy3(land[nLand++], g_aStrategicPoints[i].m_afPos);
    for (u32 i = 0; i < g_nStaticSeaPoints; ++i) Copy3(sea[nSea++], g_aStrategicPoints[STRATEGIC_SEA_FIRST + i].m_afPos);
    for (u32 pass = 0; pass < 2; ++pass)
      for (u32 i = 0; i < FACILITY_POOL_COUNT; ++i) {
        cFacility* f = g_FacilityPool.GetByIndex(i32(i));
        if (!f || (f->m_nType == FACILITY_CITY) != (pass == 0)) continue;
        cFacility* parent = f->m_hParent ? g_FacilityPool.GetByHandle(f->m_hParent) : nullptr;
        if (parent && pass == 1) {
          f->m_iRoutePoint = parent->m_iRoutePoint;
          continue;
        }
        f->m_iRoutePoint = i16(nLand);
        Copy3(land[nLand++], f->m_afPosition);
      }
    ASSERT_TRUE(BuildStaticDistanceTables(land, nLand, sea, nSea, THREAD_SLOT_MAIN));
  }
  // The snapshot copy of a live army.
  static cUnit* Snap(cUnit* live) { return AIUnitByHandle(GetUnitHandle(live)); }
  // A pass's worth of orders written by hand: the snapshot is taken, the buffer emptied.
  void BeginHandPass() {
    TakeAISnapshot();
    ResetAIOrderQueues();
    AIClearPassMarks(THREAD_SLOT_AI);
  }
  // Replays until finished, answering route requests between frames as the route thread would.
  bool Replay(i32 frames = 50) {
    for (i32 i = 0; i < frames; ++i) {
      if (ApplyAIOrders(THREAD_SLOT_MAIN)) return true;
      AnswerRouteRequests();
    }
    return false;
  }
  // One frame of the game: the world's tick (which runs the scheduler), then the route thread's
  // answers.
  void Frame(u32 ms) { Tick(ms); }
  u32 m_nWorldLandPoints = 0;  // the static land points of the world's own files
  f32 GameDays() const { return f32(g_Calendar.m_nDay) + g_Calendar.m_fHour / 24.0f; }
};

// One wide island (latitude -7 to 7, longitude -10 to 10) whose cities stand on static strategic
// points, as the placement file puts them: a row along the equator every degree of longitude (points
// 0-16 at longitudes -8 to 8), the three cities of the sync scenario (17-19), two cities north of
// the row (20, 21 at latitude 2, longitudes -1 and 1), and a harbour point in the sea to the east.
inline cWorldSpec MakeCityDefenceWorld() {
  cWorldSpec s;
  s.land.push_back({{{-7, -10}, {7, -10}, {7, 10}, {-7, 10}}});
  s.maxEdgeKm = 150;
  for (i32 lon = -8; lon <= 8; ++lon) s.landPoints.push_back({0, f64(lon)});
  s.landPoints.push_back({-5.5, -2});
  s.landPoints.push_back({-5.5, 2});
  s.landPoints.push_back({-2.5, -2});
  s.landPoints.push_back({2, -1});
  s.landPoints.push_back({2, 1});
  s.seaPoints = {{0, 10.6}, {0, 14}};
  s.meshPoints = {{0, 0}, {0, 5}};
  s.regions.push_back({{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}});
  return s;
}
constexpr u32 CITY_ROW_POINT_AT_LON0 = 8;  // the row's point at longitude 0

class AICityWorldTest : public AIWorldTest {
 protected:
  void SetUp() override {
    AIWorldTest::SetUp();
    ASSERT_TRUE(UseNavWorld("citydefence", MakeCityDefenceWorld));
    ClearRouteCache();
  }
  // A city on a static point of the world.
  cCity* CityOn(u32 slot, u8 owner, u32 point, i32 population = 1000) {
    cCity* c = static_cast<cCity*>(CreateFacilityAtHandle(FACILITY_CITY, MakeHandle(slot, 1)));
    c->m_nOwner = owner;
    c->SetPosition(g_aStrategicPoints[point].m_afPos);
    c->m_iRoutePoint = i16(point);
    c->m_nPopulation = population;
    return c;
  }
};
