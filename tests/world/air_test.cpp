// Air bases, flight planning, turn-backs and fighter support.
#include <cmath>

#include "tests/world/world_fixture.h"
#include "world/air_bases.h"
#include "world/diplomacy.h"
#include "world/routes.h"

namespace {

constexpr f32 kFighterR = 0.23561947f;
constexpr f32 kBomberR = 0.62831855f;

// A point on the equator at the given chord from (1, 0, 0), east (sign +1) or west.
void AtChord(f32 chord, f32 out[3], f32 sign = 1.0f) { PointAtKm(sign * 2.0f * std::asin(chord / 2.0f) / kKm, 0, out); }

}  // namespace

class AirTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    for (u8 p : {1, 2}) g_aPlayers[p].m_nKind = PLAYER_COMPUTER;
    m_nSlot = 10;
  }
  void TearDown() override {
    g_aUnitTypes[UNIT_FIGHTER].m_fAirRange = kFighterR;
    WorldTest::TearDown();
  }
  cFacility* Strip(u8 owner, const f32 p[3]) {
    cFacility* f = CreateFacilityAtHandle(FACILITY_AIRBASE, MakeHandle(m_nSlot++, 1));
    f->m_nOwner = owner;
    f->SetPosition(p);
    return f;
  }
  cUnit* ArmyAt(i32 type, u8 owner, const f32 p[3]) {
    f32 h[3] = {0, 1, 0};
    return SpawnUnit(THREAD_SLOT_MAIN, type, owner, p, h);
  }
  u32 m_nSlot;
};

TEST_F(AirTest, TurnBacksAndLosses) {
  f32 home[3] = {1, 0, 0};
  struct {
    const char* what;
    i32 type;
    bool carrierBase;
    f32 chord;  // from the base, in ranges
    bool lost, turned;
    f32 backTo;  // in ranges from the base
  } cases[] = {
      {"fighter 1.2 R from an airstrip", UNIT_FIGHTER, false, 1.2f, false, true, 0.975f},
      {"fighter 1.2 R from a carrier", UNIT_FIGHTER, true, 1.2f, false, true, 0.89f},
      {"fighter within 0.9 R", UNIT_FIGHTER, false, 0.85f, false, false, 0},
      {"fighter beyond 5 R", UNIT_FIGHTER, false, 5.2f, true, false, 0},
      {"bomber 1.1 R from an airstrip", UNIT_BOMBER, false, 1.1f, false, true, 0.975f},
      {"bomber within R", UNIT_BOMBER, false, 0.95f, false, false, 0},
  };
  for (const auto& c : cases) {
    ClearFacilityPool();
    ClearUnitPoolAtLevelEnd();
    const f32 R = c.type == UNIT_BOMBER ? kBomberR : kFighterR;
    if (c.carrierBase) ArmyAt(UNIT_CARRIER, 1, home);
    else Strip(1, home);
    f32 p[3];
    AtChord(c.chord * R, p);
    cUnit* plane = ArmyAt(c.type, 1, p);
    BuildAirBaseLists();
    plane->Update(THREAD_SLOT_MAIN);
    EXPECT_EQ(plane->m_fStrength == -1.0f, c.lost) << c.what;
    EXPECT_EQ(plane->GetTaskType() == TASK_FOLLOW_FLIGHT_PATH, c.turned) << c.what;
    if (!c.turned) continue;
    auto* t = static_cast<cTaskFollowFlightPath*>(plane->GetTask());
    ASSERT_EQ(t->m_Path.m_nWaypoints, 1) << c.what;
    // The point k R out from the base, put back on the globe (a little further as a chord).
    EXPECT_NEAR(Dist3(t->m_Path.m_aafWaypoints[0], home), c.backTo * R, 0.015f * R) << c.what;
    EXPECT_FALSE(t->m_nFlags & TASK_FLAG_REPLACEABLE) << c.what;  // orders cannot override it
  }
  // A bomber whose owner has no base anywhere is lost at once.
  ClearFacilityPool();
  ClearUnitPoolAtLevelEnd();
  cUnit* b = ArmyAt(UNIT_BOMBER, 2, home);
  BuildAirBaseLists();
  b->Update(THREAD_SLOT_MAIN);
  EXPECT_EQ(b->m_fStrength, -1.0f);
  // A nation held out of play keeps its bases: its aircraft wait for the script that wakes it.
  g_aPlayers[2].m_nKind = PLAYER_OUT_OF_PLAY;
  cUnit* waiting = ArmyAt(UNIT_BOMBER, 2, home);
  Strip(2, home);
  BuildAirBaseLists();
  waiting->Update(THREAD_SLOT_MAIN);
  EXPECT_EQ(waiting->m_fStrength, 1.0f);
  EXPECT_EQ(waiting->GetTaskType(), u32(TASK_WAIT));
}

TEST_F(AirTest, PlannerHopsAndRangeCircle) {
  f32 a[3] = {1, 0, 0}, b[3], c[3];
  AtChord(1.5f * kFighterR, b);
  AtChord(3.0f * kFighterR, c);
  Strip(1, a);
  Strip(1, b);
  Strip(1, c);
  BuildAirBaseLists();
  struct {
    const char* what;
    f32 targetBeyondC;  // chord beyond the last base, east
    bool ok;
    i32 waypoints;      // -1: not checked
    bool moved;
  } cases[] = {
      {"hops through the three bases", 0.5f * kFighterR, true, 4, false},
      {"0.05 beyond the range: pulled onto the circle", kFighterR + 0.05f, true, -1, true},
      {"0.07 beyond the range: no plan", kFighterR + 0.07f, false, -1, false},
  };
  for (const auto& k : cases) {
    f32 start[3], target[3], before[3];
    AtChord(0.3f * kFighterR, start, -1.0f);
    f32 ang = 2.0f * std::asin(3.0f * kFighterR / 2.0f) + 2.0f * std::asin(k.targetBeyondC / 2.0f);
    PointAtKm(ang / kKm, 0, target);
    Copy3(before, target);
    cFlightPath path;
    bool ok = PlanFlightPath(1, start, target, &path, false, false, THREAD_SLOT_MAIN);
    EXPECT_EQ(ok, k.ok) << k.what;
    if (!ok) continue;
    if (k.waypoints >= 0) { EXPECT_EQ(path.m_nWaypoints, k.waypoints) << k.what; }
    EXPECT_EQ(Dist3(target, before) > 1e-5f, k.moved) << k.what;
    if (k.moved) { EXPECT_NEAR(Dist3(target, c), kFighterR, 0.005f * kFighterR) << k.what; }
    f32 last[3];
    path.GetLastWaypoint(last);
    EXPECT_EQ(Dist3(last, target), 0.0f) << k.what;
    // Every leg stays within twice the range.
    const f32* from = start;
    for (i32 i = 0; i < path.m_nWaypoints; ++i) {
      EXPECT_LT(Dist3(from, path.m_aafWaypoints[i]), 2.0f * kFighterR) << k.what << " leg " << i;
      from = path.m_aafWaypoints[i];
    }
  }
  // A start within range of a base that is within range of the target: the target alone.
  f32 start[3], target[3];
  AtChord(0.5f * kFighterR, start, -1.0f);
  AtChord(0.5f * kFighterR, target);
  cFlightPath path;
  ASSERT_TRUE(PlanFlightPath(1, start, target, &path, false, false, THREAD_SLOT_MAIN));
  EXPECT_EQ(path.m_nWaypoints, 1);
  // A player with no allied base plans nothing; a direct flight needs none.
  EXPECT_FALSE(PlanFlightPath(2, start, target, &path, false, false, THREAD_SLOT_MAIN));
  EXPECT_TRUE(PlanFlightPath(2, start, target, &path, false, true, THREAD_SLOT_MAIN));
  SetRelation(1, 2, RELATION_ALLIED);
  BuildAirBaseLists();
  EXPECT_TRUE(PlanFlightPath(2, start, target, &path, false, false, THREAD_SLOT_MAIN));
}

TEST_F(AirTest, LongChainsAndLinkLimit) {
  // A short range makes long chains: 1.9 R between airstrips along the equator.
  const f32 R = 0.01f;
  g_aUnitTypes[UNIT_FIGHTER].m_fAirRange = R;
  for (i32 i = 0; i < 40; ++i) {
    f32 p[3];
    PointAtKm(i * 1.9f * R / kKm, 0, p);
    Strip(1, p);
  }
  BuildAirBaseLists();
  struct {
    i32 lastBase;
    bool ok;
  } cases[] = {{20, true}, {29, true}, {35, false}};  // 35 bases need more than 32 waypoints
  for (const auto& c : cases) {
    f32 start[3] = {1, 0, 0}, target[3];
    PointAtKm((c.lastBase * 1.9f * R + 0.5f * R) / kKm, 0, target);
    cFlightPath path;
    EXPECT_EQ(PlanFlightPath(1, start, target, &path, false, false, THREAD_SLOT_MAIN), c.ok) << c.lastBase;
    if (c.ok) { EXPECT_LE(path.m_nWaypoints, i32(FLIGHT_PATH_WAYPOINT_CAPACITY)); }
  }
  // 40 strips within 2 R of one another: the first 33 fill each other's 32 links, and the last
  // seven, finding every one of them full, link only among themselves although those are nearer.
  ClearFacilityPool();
  for (i32 i = 0; i < 40; ++i) {
    f32 p[3];
    PointAtKm(i * 0.04f * R / kKm, 0, p);
    Strip(1, p);
  }
  BuildAirBaseLists();
  EXPECT_EQ(GetAirBaseLinkCount(1, false, 0, THREAD_SLOT_MAIN), 32u);
  EXPECT_EQ(GetAirBaseLinkCount(1, false, 32, THREAD_SLOT_MAIN), 32u);
  EXPECT_EQ(GetAirBaseLinkCount(1, false, 33, THREAD_SLOT_MAIN), 6u);
  EXPECT_EQ(GetAirBaseLinkCount(1, false, 39, THREAD_SLOT_MAIN), 6u);
}

TEST_F(AirTest, FighterSupportFromCarriers) {
  f32 c[3] = {1, 0, 0};
  struct {
    const char* what;
    std::vector<f32> strengths;
    f32 expect;
  } cases[] = {
      {"three full fighters share 2.0", {1.0f, 1.0f, 1.0f}, 2.0f / 3.0f},
      {"one fighter at 0.5 gets its strength", {0.5f}, 0.5f},
      {"two fighters get their strength", {1.0f, 1.0f}, 1.0f},
  };
  for (const auto& k : cases) {
    ClearUnitPoolAtLevelEnd();
    ArmyAt(UNIT_CARRIER, 1, c);
    std::vector<cUnit*> fs;
    for (f32 s : k.strengths) {
      f32 p[3];
      AtChord(0.5f * kFighterR, p);
      cUnit* f = ArmyAt(UNIT_FIGHTER, 1, p);
      f->m_fStrength = s;
      f->m_iBattle = 3;
      fs.push_back(f);
    }
    BuildAirBaseLists();
    for (cUnit* f : fs) EXPECT_NEAR(f->m_fSuppliedStrength, k.expect, 1e-5f) << k.what;
  }
  // The carrier with fewer fighters gives first: the lone one of the second carrier is filled
  // there, and the first carrier's 2.0 goes to the other two alone.
  {
    ClearUnitPoolAtLevelEnd();
    ArmyAt(UNIT_CARRIER, 1, c);
    f32 west[3], east[3], second[3];
    AtChord(0.6f * kFighterR, west, -1.0f);
    AtChord(0.3f * kFighterR, east);
    AtChord(1.5f * kFighterR, second, -1.0f);
    std::vector<cUnit*> fs = {ArmyAt(UNIT_FIGHTER, 1, west), ArmyAt(UNIT_FIGHTER, 1, east), ArmyAt(UNIT_FIGHTER, 1, east)};
    ArmyAt(UNIT_CARRIER, 1, second);
    for (cUnit* f : fs) f->m_iBattle = 3;
    BuildAirBaseLists();
    for (cUnit* f : fs) EXPECT_NEAR(f->m_fSuppliedStrength, 1.0f, 1e-5f) << "two carriers";
  }
  // Beyond every carrier's reach: nothing; outside a battle: full.
  ClearUnitPoolAtLevelEnd();
  f32 far[3];
  AtChord(2.0f * kFighterR, far);
  cUnit* lone = ArmyAt(UNIT_FIGHTER, 1, far);
  lone->m_iBattle = 3;
  cUnit* idle = ArmyAt(UNIT_FIGHTER, 1, far);
  ArmyAt(UNIT_CARRIER, 1, c);
  BuildAirBaseLists();
  EXPECT_EQ(lone->m_fSuppliedStrength, 0.0f);
  EXPECT_EQ(idle->m_fSuppliedStrength, 1.0f);
  // An airstrip within 1.04 R keeps it independent.
  Strip(1, far);
  BuildAirBaseLists();
  EXPECT_EQ(lone->m_fSuppliedStrength, 1.0f);
}

TEST_F(AirTest, WithdrawnAircraftFlyHome) {
  f32 home[3] = {1, 0, 0}, near[3], far[3];
  Strip(1, home);
  PointAtKm(100, 0, near);
  PointAtKm(1000, 0, far);
  BuildAirBaseLists();
  cUnit* a = ArmyAt(UNIT_BOMBER, 1, near);
  cUnit* b = ArmyAt(UNIT_BOMBER, 1, far);
  SendAircraftToNearestBase(a, 150, THREAD_SLOT_MAIN);
  SendAircraftToNearestBase(b, 150, THREAD_SLOT_MAIN);
  ASSERT_EQ(a->GetTaskType(), u32(TASK_FOLLOW_FLIGHT_PATH));
  ASSERT_EQ(b->GetTaskType(), u32(TASK_FOLLOW_FLIGHT_PATH));
  f32 la[3], lb[3];
  static_cast<cTaskFollowFlightPath*>(a->GetTask())->m_Path.GetLastWaypoint(la);
  static_cast<cTaskFollowFlightPath*>(b->GetTask())->m_Path.GetLastWaypoint(lb);
  EXPECT_LT(Dist3(la, home), 1e-5f);
  EXPECT_NEAR(Dist3(lb, far), 150 * kKm, 1e-4f);  // 150 km toward home
}
