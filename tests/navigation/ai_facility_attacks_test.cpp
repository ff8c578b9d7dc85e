// Attacks on facilities and regional offensives: the facility estimate, just enough attackers (never
// without the last infantry), idle infantry walking in, the way round hostile garrisoned cities and the
// careful advance on an offensive point.
#include <cstring>
#include <vector>

#include "navigation/ai/ai_attacks.h"
#include "navigation/ai/ai_candidates.h"
#include "navigation/ai/ai_facility_attacks.h"
#include "navigation/ai/ai_minor.h"
#include "tests/navigation/ai_fixture.h"
#include "world/diplomacy.h"
#include "world/tasks.h"

namespace {
constexpr i32 AI = THREAD_SLOT_AI;

class AIFacilityAttackTest : public AIWorldTest {
 protected:
  void SetUp() override {
    AIWorldTest::SetUp();
    Computer(1);
    Computer(2);
  }
  // The world passes of a pass (the armies' points, the regions), then the start of nation 1's.
  void WorldPasses(i32 nation = 1) {
    SetAINationPassesEnabled(false);
    TakeAISnapshot();
    RunAIPass(false);
    SetAINationPassesEnabled(true);
    AIFindAllianceBlocs(nation);
  }
  cCity* City(u32 slot, u8 owner, f64 lat, f64 lon) {
    return static_cast<cCity*>(FacilityAt(FACILITY_CITY, slot, owner, lat, lon, 1000));
  }
  cUnit* Army(i32 type, u8 owner, f64 lat, f64 lon, f32 strength = 1.0f) {
    cUnit* u = ArmyAt(type, owner, lat, lon);
    u->m_fStrength = strength;
    return u;
  }
  // The task type of the army's order record of this pass (0 none) and a follow-path's destination.
  static u32 OrderType(cUnit* live) {
    const u8* r = static_cast<const u8*>(Snap(live)->m_pAIOrderRecord);
    return r && GetU32(r) ? GetU32(r + 8) : 0;
  }
  static bool OrderGoesTo(cUnit* live, const f32 p[3]) {
    const u8* r = static_cast<const u8*>(Snap(live)->m_pAIOrderRecord);
    if (!r || GetU32(r + 8) != TASK_FOLLOW_PATH) return false;
    f32 d[3];
    GetF32Array(r + 20, d, 3);
    return Dist3(d, p) < 1e-6f;  // the route keeps the destination as a unit vector
  }
};

}  // namespace

TEST_F(AIFacilityAttackTest, TheFacilityEstimate) {
  // Nation 2's city in the north-west of the west island; nation 1's armies to the south of it.
  struct Case {
    const char* what;
    i32 type;
    f64 lat, lon;
    bool noCity, scoreOnly;
    i32 barracks;
    bool cityHasBarracks;
    bool accepted;
  } cases[] = {
      {"infantry five days off, nation with cities: 4.2 days", UNIT_INFANTRY, -2.5, -2.5, false, false, 1, false, false},
      {"the same without cities: 14 days", UNIT_INFANTRY, -2.5, -2.5, true, false, 1, false, true},
      {"armor only: the nation brings no infantry", UNIT_CAVALRY, 1.5, -5.5, false, false, 1, false, false},
      {"armor only, the score alone", UNIT_CAVALRY, 1.5, -5.5, false, true, 1, false, true},
      {"no barracks and a city without one", UNIT_INFANTRY, 1.5, -5.5, false, false, 0, false, false},
      {"no barracks and a city with one", UNIT_INFANTRY, 1.5, -5.5, false, false, 0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearUnitPoolAtLevelEnd();
    ClearFacilityPool();
    cCity* target = City(3, 2, 2.5, -5.5);
    target->m_nFacilityFlags = c.cityHasBarracks ? 0x02 : 0;
    GiveFacilitiesStaticPoints();
    Army(c.type, 1, c.lat, c.lon);
    WorldPasses();
    cAICandidateList list;
    f32 score = 0, tally[3] = {1, 1, 1};
    EXPECT_EQ(EvaluateFacilityAttack(AI, 3, &list, 0.0f, &score, tally, c.barracks, c.scoreOnly, 1, c.noCity), c.accepted);
    if (!c.accepted) continue;
    // Nobody defends it: the city's bonus, less for every day the first infantry needs.
    const f32 t = c.scoreOnly ? 0.0f : list.FirstScore(1, UNIT_INFANTRY, true);
    EXPECT_FLOAT_EQ(score, 1500.0f * 3.0f / (3.0f + t));
    EXPECT_EQ(tally[0] + tally[1] + tally[2], 0.0f);
  }
}

TEST_F(AIFacilityAttackTest, DefendersAreWeighedAndTallied) {
  // Three infantry against one half-strength defender win; the defender counts twice in the tally.
  // One infantry against three full defenders loses more than it takes: not worth it.
  struct Case { i32 attackers; i32 defenders; f32 defenderStrength; bool accepted; } cases[] = {
      {3, 1, 0.5f, true}, {1, 3, 1.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attackers);
    ClearUnitPoolAtLevelEnd();
    ClearFacilityPool();
    City(3, 2, 2.5, -5.5);
    GiveFacilitiesStaticPoints();
    for (i32 i = 0; i < c.defenders; ++i) Army(UNIT_INFANTRY, 2, 2.5, -5.5 + 0.01 * i, c.defenderStrength);
    for (i32 i = 0; i < c.attackers; ++i) Army(UNIT_INFANTRY, 1, 1.5, -5.5 + 0.01 * i);
    WorldPasses();
    cAICandidateList list;
    f32 score = 0, tally[3];
    ASSERT_EQ(EvaluateFacilityAttack(AI, 3, &list, 0.0f, &score, tally, 1, false, 1, false), c.accepted);
    if (c.accepted) {
      EXPECT_GT(score, 0.0f);
      EXPECT_FLOAT_EQ(tally[AI_CLASS_LINE], 2.0f * c.defenderStrength * f32(c.defenders));
    }
  }
}

TEST_F(AIFacilityAttackTest, AnAttackSendsJustEnoughAndKeepsItsLastInfantry) {
  // The target city holds one half-strength infantry (twice in the tally: 1.0); a city needs 2.0 more.
  // Attackers worth exactly the need (3.0) are not sent; the march of a sent attacker is detail 3.
  struct Case {
    const char* what;
    std::vector<i32> types;  // nation 1's armies, nearest first
    f32 strength;
    bool launched;
  } cases[] = {
      {"worth exactly the need", {UNIT_INFANTRY, UNIT_INFANTRY, UNIT_INFANTRY}, 1.0f, false},
      {"a little more", {UNIT_INFANTRY, UNIT_INFANTRY, UNIT_INFANTRY}, 1.1f, true},
      {"armor first, the only infantry last", {UNIT_CAVALRY, UNIT_CAVALRY, UNIT_CAVALRY, UNIT_CAVALRY, UNIT_INFANTRY},
       1.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearUnitPoolAtLevelEnd();
    ClearFacilityPool();
    cCity* own = City(1, 1, -2.5, -3);
    cFacility* barracks = FacilityAt(FACILITY_BARRACKS, 2, 1, -2.5, -3.05);
    barracks->m_hParent = MakeHandle(1, 1);
    (void)own;
    City(3, 2, 2.5, -5.5);
    GiveFacilitiesStaticPoints();
    Army(UNIT_INFANTRY, 2, 2.5, -5.5, 0.5f);
    std::vector<cUnit*> armies;
    for (size_t i = 0; i < c.types.size(); ++i)
      armies.push_back(Army(c.types[i], 1, 2.3 - 0.15 * f64(i), -5.5, c.strength));
    WorldPasses();
    AIPlanCityAttacks(AI, 1);
    i32 marched = 0, followed = 0;
    for (cUnit* u : armies) {
      const cUnit* s = Snap(u);
      if (s->m_nAIActivity != AI_ACT_FACILITY_ATTACK) continue;
      if (s->m_nAIActivityDetail == AI_DETAIL_DIRECT) ++marched;
      else if (s->m_nAIActivityDetail == 0) ++followed;  // the rest follow the launched attack
    }
    EXPECT_EQ(marched > 0, c.launched);
    if (c.types.back() == UNIT_CAVALRY || !c.launched) continue;
    if (c.types.front() == UNIT_CAVALRY) {
      // 5.0 against 3.0: from the last back, the infantry stays, one armor can be spared, then
      // no more (4.0 - 1.0 is not above the need).
      EXPECT_EQ(Snap(armies.back())->m_nAIActivityDetail, AI_DETAIL_DIRECT);
      EXPECT_EQ(marched, 4);
      EXPECT_EQ(followed, 1);
    }
  }
}

TEST_F(AIFacilityAttackTest, IdleInfantryWalksIntoTheNearestFacilityNonCitiesCountingLonger) {
  // An enemy barracks two days off counts 3.5 days: a city three days off is nearer, one four days
  // off is not. Nothing within 4.2 days: the infantry stays. Each facility holds a defender stronger
  // than the walker (so no attack plan takes it), which does not keep the walker out.
  struct Case { f64 cityDays; bool barracks; bool toCity; bool walks; } cases[] = {
      {3.0, true, true, true}, {4.0, true, false, true}, {4.0, false, true, true}, {4.5, false, false, false}};
  constexpr f64 kDegreesPerDay = 120.0 / (6366.1978 * 3.14159265358979 / 180.0);  // infantry: 5 km/h
  constexpr f64 kSouth = -2.6, kLon = -4.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cityDays << " " << c.barracks);
    ClearUnitPoolAtLevelEnd();
    ClearFacilityPool();
    cFacility* city = City(3, 2, kSouth + c.cityDays * kDegreesPerDay, kLon);
    cFacility* yard = c.barracks ? FacilityAt(FACILITY_BARRACKS, 4, 2, kSouth + 2.0 * kDegreesPerDay, kLon) : nullptr;
    GiveFacilitiesStaticPoints();
    Army(UNIT_INFANTRY, 2, kSouth + c.cityDays * kDegreesPerDay, kLon + 0.01);
    if (yard) Army(UNIT_INFANTRY, 2, kSouth + 2.0 * kDegreesPerDay, kLon + 0.01);
    cUnit* inf = Army(UNIT_INFANTRY, 1, kSouth, kLon);
    WorldPasses();
    AIPlanCityAttacks(AI, 1);
    const cUnit* s = Snap(inf);
    EXPECT_EQ(s->m_nAIActivity == AI_ACT_FACILITY_ATTACK && s->m_nAIActivityDetail == AI_DETAIL_WALK_IN, c.walks);
    if (!c.walks) continue;
    EXPECT_TRUE(OrderGoesTo(inf, (c.toCity ? city : yard)->m_afPosition));
  }
}

TEST(AIOffensivePointIds, PackNationRegionAndTarget) {
  struct Case { i32 nation, region, target; u32 id; } cases[] = {
      {0, 0, 0, 0x40u << 18},
      {1, 2, 3, ((0x41u << 8 | 2u) << 10) | 3u},
      {63, 254, 599, ((0x7Fu << 8 | 254u) << 10) | 599u},
  };
  for (const Case& c : cases) EXPECT_EQ(AIOffensivePointId(c.nation, c.region, c.target), c.id) << c.nation;
  // Each field stays in its own bits.
  EXPECT_NE(AIOffensivePointId(1, 254, 0), AIOffensivePointId(1, 0, 599));
  EXPECT_NE(AIOffensivePointId(62, 0, 0), AIOffensivePointId(63, 0, 0));
}

TEST_F(AIFacilityAttackTest, AnUnsafeWayToTheOffensivePointMakesTheArmyWait) {
  struct Case { f32 hostile; bool waits; } cases[] = {{0.0f, false}, {3.0f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hostile);
    ClearUnitPoolAtLevelEnd();
    cUnit* army = Army(UNIT_INFANTRY, 1, -2.5, -5.0);
    // Strong enemy infantry halfway along the way to the point (the static point at 2, -5).
    for (i32 i = 0; i < 3 && c.hostile > 0; ++i) Army(UNIT_INFANTRY, 2, 0.0, -5.0 + 0.01 * i);
    WorldPasses();
    cQueuedStrategicPoint known{};
    known.m_nPoint = u16(LandPointNear(2, -5));
    Copy3(known.m_afPos, g_aStrategicPoints[known.m_nPoint].m_afPos);
    ASSERT_TRUE(MoveTowardsOffensivePoint(Snap(army), known.m_afPos, &known, AI));
    EXPECT_EQ(OrderType(army), c.waits ? u32(TASK_WAIT) : u32(TASK_FOLLOW_PATH));
    EXPECT_EQ(Snap(army)->m_nAIActivityDetail, c.waits ? AI_DETAIL_WAIT_UNSAFE : 0);
  }
}

TEST_F(AIFacilityAttackTest, AnOffensiveSendsTheRegionsFreeArmiesAndTheyKeepTheirMarch) {
  // Nation 1's city in the south with two infantry; nation 2's open city three days north.
  City(1, 1, -2.5, -5.0);
  City(3, 2, 0.5, -5.0);
  GiveFacilitiesStaticPoints();
  cUnit* a = Army(UNIT_INFANTRY, 1, -2.45, -5.0);
  cUnit* b = Army(UNIT_INFANTRY, 1, -2.45, -4.95);
  WorldPasses();
  AILaunchRegionOffensives(AI, 1);
  for (cUnit* u : {a, b}) {
    EXPECT_EQ(Snap(u)->m_nAIActivity, AI_ACT_OFFENSIVE);
    EXPECT_EQ(OrderType(u), u32(TASK_FOLLOW_PATH));
  }
  ASSERT_TRUE(Replay());
  // The next pass knows the point queued under the offensive's id; the way there is safe and the
  // armies already march to it: no new order is written, and they stay on the offensive.
  WorldPasses();
  AILaunchRegionOffensives(AI, 1);
  for (cUnit* u : {a, b}) {
    EXPECT_EQ(Snap(u)->m_nAIActivity, AI_ACT_OFFENSIVE);
    EXPECT_TRUE(Snap(u)->m_nFlagsC & UNIT_C_AI_ORDERED);
    EXPECT_EQ(Snap(u)->m_pAIOrderRecord, nullptr);
  }
  EXPECT_EQ(g_nAIOrderBytes, 0u);
}

TEST_F(AIFacilityAttackTest, WithoutDistanceDataThePassesOnlyHold) {
  City(1, 1, -2.5, -3);
  City(3, 2, 1.5, -5.5);
  GiveFacilitiesStaticPoints();
  for (i32 i = 0; i < 3; ++i) Army(UNIT_INFANTRY, 1, 1.0, -5.5 + 0.01 * i);
  ClearDistanceTables();  // no static data: the cities' points name nothing
  WorldPasses();
  AIPlanCityAttacks(AI, 1);
  AILaunchRegionOffensives(AI, 1);
  EXPECT_EQ(g_nAIOrderBytes, 0u);
}

namespace {
// One wide island with a scatter of static land points: room to march round a city.
cWorldSpec MakeDetourWorld() {
  cWorldSpec s;
  s.land.push_back({{{-4, -7}, {-4, 7}, {4, 7}, {4, -7}}});
  s.maxEdgeKm = 150;
  // Uneven spacing, so that no two ways round are exactly as long.
  for (f64 lat : {-2.3, -1.1, 0.1, 1.3, 2.5})
    for (f64 lon : {-5.1, -3.6, -2.2, -0.7, 0.9, 2.3, 3.8, 5.2}) s.landPoints.push_back({lat, lon});
  s.seaPoints = {{6, 0}, {-6, 0}};
  s.meshPoints = {{0, 0}, {6, 0}};
  s.regions.push_back({{{-5, -8}, {-5, 8}, {5, 8}, {5, -8}}});
  return s;
}

// The searches of the detour graph, keeping what they found.
std::vector<u64> g_distances[2];
std::vector<u32> g_predecessors[2];
template <i32 K> bool Keep(u32 n, tAIDetourEdge edge, void* context, u64* distance, u32* predecessor) {
  const bool ok = K == 0 ? FindDetourDistances(n, edge, context, distance, predecessor)
                         : RelaxDetourDistances(n, edge, context, distance, predecessor);
  g_distances[K].assign(distance, distance + n);
  g_predecessors[K].assign(predecessor, predecessor + n);
  return ok;
}

class AIDetourTest : public AIFacilityAttackTest {
 protected:
  void SetUp() override {
    AIFacilityAttackTest::SetUp();
    ASSERT_TRUE(UseNavWorld("ai-detour", MakeDetourWorld));
    ClearRouteCache();
    m_nWorldLandPoints = g_nStaticLandPoints;
    Computer(3);
    // Nation 1 marches from the west on nation 2's city in the east; nation 3's city stands
    // between them, just off the straight way.
    m_pTarget = City(2, 2, 0.05, 5.5);
    City(3, 3, 0.3, 0.0);
    GiveFacilitiesStaticPoints();
  }
  u32 TargetPoint() const { return u32(m_pTarget->m_iRoutePoint); }
  cFacility* m_pTarget = nullptr;
};
}  // namespace

TEST_F(AIDetourTest, AGarrisonedCityOnTheWayIsMarchedRound) {
  // Its garrison within a day forces the way round; 2.5 days off (300 km), it does not.
  struct Case { f64 garrisonLon; u8 detail; } cases[] = {{0.05, AI_DETAIL_DETOUR}, {2.7, AI_DETAIL_DIRECT}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.garrisonLon);
    ClearUnitPoolAtLevelEnd();
    cUnit* army = Army(UNIT_INFANTRY, 1, 0.0, -5.5);
    Army(UNIT_INFANTRY, 3, 0.3, c.garrisonLon);
    WorldPasses();
    const u32 from = u32(Snap(army)->m_iRoutePoint);
    u32 dest[2] = {};
    u8 detail[2] = {};
    ASSERT_TRUE(ChooseAIDetour(1, from, TargetPoint(), Keep<0>, &dest[0], &detail[0], AI));
    EXPECT_EQ(detail[0], c.detail);
    if (c.detail == AI_DETAIL_DIRECT) {
      EXPECT_EQ(dest[0], TargetPoint());
      continue;
    }
    // The plain relaxation over all pairs finds the same shortest ways and the same waypoint.
    ASSERT_TRUE(ChooseAIDetour(1, from, TargetPoint(), Keep<1>, &dest[1], &detail[1], AI));
    EXPECT_EQ(g_distances[0], g_distances[1]);
    EXPECT_EQ(g_predecessors[0], g_predecessors[1]);
    EXPECT_EQ(dest[1], dest[0]);
    EXPECT_EQ(detail[1], AI_DETAIL_DETOUR);
    EXPECT_NE(g_distances[0][1], AI_DETOUR_NO_PATH);
    // The waypoint is a static point off the city: more than 75 km from it.
    EXPECT_LT(dest[0], g_nStaticLandPoints);
    f32 city[3];
    LatLon(0.3, 0.0, city);
    EXPECT_GT(Dist3(g_aStrategicPoints[dest[0]].m_afPos, city), 0.0118f);
  }
}

TEST_F(AIDetourTest, TheWayRoundIsSearchedOncePerArmyPointAndTarget) {
  cUnit* a = Army(UNIT_INFANTRY, 1, 0.0, -5.5);
  cUnit* b = Army(UNIT_INFANTRY, 1, 0.0, -5.5);  // the same spot: the same point
  cUnit* c = Army(UNIT_INFANTRY, 1, 0.6, -5.5);
  Army(UNIT_INFANTRY, 3, 0.3, 0.05);
  WorldPasses();
  ASSERT_EQ(Snap(a)->m_iRoutePoint, Snap(b)->m_iRoutePoint);
  ASSERT_NE(Snap(a)->m_iRoutePoint, Snap(c)->m_iRoutePoint);
  ResetAIDetourChoices();  // as the nation's facility attacks begin
  const u32 before = GetAIDetourSearchCount();
  ASSERT_TRUE(MoveAroundHostileCities(Snap(a), u16(TargetPoint()), 2, AI));
  ASSERT_TRUE(MoveAroundHostileCities(Snap(b), u16(TargetPoint()), 2, AI));
  EXPECT_EQ(GetAIDetourSearchCount(), before + 1);
  EXPECT_EQ(Snap(b)->m_nAIActivityDetail, AI_DETAIL_DETOUR);
  u32 dest = 0;
  u8 detail = 0;
  ASSERT_TRUE(ChooseAIDetour(1, u32(Snap(a)->m_iRoutePoint), TargetPoint(), FindDetourDistances, &dest, &detail, AI));
  EXPECT_TRUE(OrderGoesTo(a, g_aStrategicPoints[dest].m_afPos));
  EXPECT_TRUE(OrderGoesTo(b, g_aStrategicPoints[dest].m_afPos));
  // Another point: a search of its own (the graph starts at the army's point).
  ASSERT_TRUE(MoveAroundHostileCities(Snap(c), u16(TargetPoint()), 2, AI));
  EXPECT_EQ(GetAIDetourSearchCount(), before + 3);  // the check above searched once too
}
