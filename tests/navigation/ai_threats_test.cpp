// Threat estimates of the computer players on the two-island world: land and sea routes, the sea
// threat at a point, air power, the strength balance and site safety of facilities; and the holding,
// withdrawal and production passes that rest on them.
#include <cmath>

#include "navigation/ai/ai_air.h"
#include "navigation/ai/ai_candidates.h"
#include "navigation/ai/ai_fleets.h"
#include "navigation/ai/ai_production.h"
#include "navigation/ai/ai_threats.h"
#include "navigation/distance_tables.h"
#include "tests/navigation/ai_fixture.h"
#include "world/battles.h"
#include "world/diplomacy.h"

namespace {
constexpr i32 AI = THREAD_SLOT_AI;
constexpr f64 kPi = 3.14159265358979;

// The task a snapshot army is ordered this pass, or the one it keeps when it has no record (an army
// that already waits gets no second wait).
u32 OrderedOrKeptTask(const cUnit* s) {
  if (s->m_pAIOrderRecord) return GetU32(static_cast<const u8*>(s->m_pAIOrderRecord) + 8);
  const cTask* t = AITaskByIndex(s->m_iTask);
  return t ? t->m_nType : 0xFFFFFFFFu;
}

class AIThreatTest : public AIWorldTest {
 protected:
  void SetUp() override {
    AIWorldTest::SetUp();
    SetAINationPassesEnabled(false);  // the world passes give every army its point; the test asks
  }
  void TearDown() override {
    SetAINationPassesEnabled(true);
    AIWorldTest::TearDown();
  }
  void Fresh() {
    ClearFacilityPool();
    ClearUnitPoolAtLevelEnd();
    ClearTaskPool();
    ResetAIForLevel();
  }
  // Snapshot, points, fleets and air network, then the blocs as the nation's passes would see them.
  void Pass(i32 nation, bool first = true) {
    TakeAISnapshot();
    RunAIPass(first);
    AIFindAllianceBlocs(nation);
  }
  static u32 PointOf(cUnit* live) { return u32(Snap(live)->m_iRoutePoint); }
  static const cAIGroup& GroupOf(cUnit* live) { return g_aAIGroups[Snap(live)->m_iFleet]; }
};
}  // namespace

// --- Land routes ------------------------------------------------------------------------------------

TEST_F(AIThreatTest, LandRoutesWeighHostileStrengthMetAlongTheWay) {
  // A march of about 580 km up the west island; hostile armies stand on it or beside it.
  struct Case {
    const char* what;
    f64 lat, lon;  // the other army
    u8 relation;   // of its owner towards nation 1
    f32 strength, own;
    bool safe;
  } cases[] = {
      {"nobody near", 0, -5.5, RELATION_PEACE, 1.0f, 1.0f, true},
      {"hostile on the from point, equal mover", -2.6, -3.5, RELATION_WAR, 1.0f, 1.0f, true},
      {"hostile on the from point, stronger mover", -2.6, -3.5, RELATION_WAR, 0.5f, 1.0f, true},
      {"hostile halfway, much stronger than the mover", 0, -3.5, RELATION_WAR, 1.0f, 0.3f, false},
      {"hostile halfway, barely stronger", 0, -3.5, RELATION_WAR, 1.0f, 0.95f, true},
      {"hostile halfway, weaker", 0, -3.5, RELATION_WAR, 0.5f, 1.0f, true},
      {"a nation at peace halfway", 0, -3.5, RELATION_PEACE, 1.0f, 0.3f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    Computer(1);
    Computer(2);
    Computer(9);
    SetRelation(1, 2, c.relation);
    SetRelation(2, 1, c.relation);
    cUnit* mover = ArmyAt(UNIT_INFANTRY, 1, -2.6, -3.5);
    cUnit* goal = ArmyAt(UNIT_INFANTRY, 9, 2.6, -3.5);  // a nation at peace marks the destination
    SetRelation(9, 1, RELATION_PEACE);
    cUnit* other = ArmyAt(UNIT_INFANTRY, 2, c.lat, c.lon);
    other->m_fStrength = c.strength;
    Pass(1);
    ASSERT_GE(Snap(mover)->m_iRoutePoint, 0);
    ASSERT_GE(Snap(goal)->m_iRoutePoint, 0);
    EXPECT_EQ(IsLandRouteSafe(1, PointOf(mover), PointOf(goal), Snap(mover), c.own, AI), c.safe);
  }
}

TEST_F(AIThreatTest, AnUnreachableHostileArmyNearALandRouteMakesItUnsafe) {
  Computer(1);
  Computer(2);
  Computer(9);
  SetRelation(9, 1, RELATION_PEACE);
  // Along the west island's arm towards the strait; the hostile army stands across it on the east arm.
  cUnit* mover = ArmyAt(UNIT_INFANTRY, 1, 2.25, -1.5);
  cUnit* goal = ArmyAt(UNIT_INFANTRY, 9, 2.25, -0.4);
  cUnit* across = ArmyAt(UNIT_INFANTRY, 2, 2.25, 0.4);
  across->m_fStrength = 0.1f;
  Pass(1);
  EXPECT_FALSE(IsLandRouteSafe(1, PointOf(mover), PointOf(goal), Snap(mover), 1.0f, AI));
  // The same way with that army at peace, and a way of length 0, are safe.
  SetRelation(2, 1, RELATION_PEACE);
  Pass(1);
  EXPECT_TRUE(IsLandRouteSafe(1, PointOf(mover), PointOf(goal), Snap(mover), 1.0f, AI));
  EXPECT_TRUE(IsLandRouteSafe(1, PointOf(mover), PointOf(mover), Snap(mover), 0.0f, AI));
}

// --- Sea routes and sea points ------------------------------------------------------------------------

TEST_F(AIThreatTest, SeaRoutesWeighEveryBlocAgainstTheGroupAndTheNationsOwnBloc) {
  struct Case {
    const char* what;
    i32 owner;  // of the other ship: 1 own, 3 allied, 2 enemy, 4 at peace
    f32 strength;
    bool safe;
    f32 threat;
  } cases[] = {
      {"own ship on the way", 1, 1.0f, true, 0.0f},
      {"allied ship on the way", 3, 1.0f, true, 0.0f},
      {"enemy ship on the way, stronger than the group", 2, 1.0f, false, 1.0f},
      {"enemy ship on the way, weaker than the group", 2, 0.2f, true, 0.2f},
      {"ship at peace on the way", 4, 1.0f, true, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    for (i32 p = 1; p <= 4; ++p) Computer(p);
    SetRelation(1, 3, RELATION_ALLIED);
    SetRelation(3, 1, RELATION_ALLIED);
    SetRelation(1, 4, RELATION_PEACE);
    SetRelation(4, 1, RELATION_PEACE);
    cUnit* lead = ArmyAt(UNIT_FRIGATE, 1, -5, -4);
    lead->m_fStrength = 0.3f;
    cUnit* other = ArmyAt(UNIT_FRIGATE, u8(c.owner), -5.3, 0);  // beyond a fleet's 400 km
    other->m_fStrength = c.strength;
    if (c.owner == 1) other->m_iFleet = 50;  // a fleet of its own, not the group
    Pass(1);
    const cAIGroup& g = GroupOf(lead);
    ASSERT_FALSE(g.Contains(Snap(other)));
    f32 threat = -1.0f;
    EXPECT_EQ(IsSeaRouteSafe(1, &g, PointNear(-5, 0, true), &threat, 1.0f, AI), c.safe);
    EXPECT_NEAR(threat, c.threat, 1e-5f);
    // Going nowhere is safe whatever is about.
    EXPECT_TRUE(IsSeaRouteSafe(1, &g, PointOf(lead), &threat, 1.0f, AI));
  }
}

TEST_F(AIThreatTest, AFriendlyFleetNearAnEnemyOneOffsetsSevenTenthsOfItsStrength) {
  for (bool friendThere : {false, true}) {
    SCOPED_TRACE(friendThere);
    Fresh();
    Computer(1);
    Computer(2);
    Computer(3);
    SetRelation(1, 3, RELATION_ALLIED);
    SetRelation(3, 1, RELATION_ALLIED);
    cUnit* own = ArmyAt(UNIT_FRIGATE, 1, -5, -1);
    own->m_fStrength = 0.5f;
    cUnit* enemy = ArmyAt(UNIT_FRIGATE, 2, -5, 1);
    if (friendThere) ArmyAt(UNIT_FRIGATE, 3, -5, 1.1);
    Pass(1);
    cUnit* nearest = nullptr;
    f32 net = 0, excess = 0;
    bool suffices = true;
    const bool safe = AssessSeaPoint(1, &GroupOf(own), PointNear(-5, 0, true), &nearest, &net, &suffices, &excess, AI);
    EXPECT_NEAR(net, friendThere ? 1.0f - 0.7f - 0.5f : 0.5f, 1e-5f);
    EXPECT_EQ(safe, friendThere);
    EXPECT_NEAR(excess, 0.5f, 1e-5f);  // the group alone does not outweigh the enemy either way
    EXPECT_FALSE(suffices);
    EXPECT_EQ(nearest, Snap(enemy));
  }
  // Only the nation's own bloc about: safe, nobody to avoid.
  Fresh();
  Computer(1);
  cUnit* own = ArmyAt(UNIT_FRIGATE, 1, -5, -1);
  Pass(1);
  cUnit* nearest = own;
  f32 net = 1, excess = 0;
  bool suffices = false;
  EXPECT_TRUE(AssessSeaPoint(1, &GroupOf(own), PointNear(-5, 0, true), &nearest, &net, &suffices, &excess, AI));
  EXPECT_EQ(nearest, nullptr);
  EXPECT_FLOAT_EQ(net, 0.0f);
  EXPECT_TRUE(suffices);
}

// --- Air power ----------------------------------------------------------------------------------------

TEST_F(AIThreatTest, AirPowerAtCountsOnlyComponentsWithABaseInRange) {
  Computer(1);
  Computer(2);
  cFacility* base = FacilityAt(FACILITY_AIRBASE, 10, 2, 0, 40);
  ArmyAt(UNIT_FIGHTER, 2, 0, 40.1);
  ArmyAt(UNIT_FIGHTER, 2, 0, 40.2);
  Pass(1);
  f32 nearBase[3], far[3], power[AI_BLOC_SLOTS];
  LatLon(0, 41, nearBase);
  LatLon(0, 90, far);  // beyond the fighters' and bombers' reach of their only base
  const u32 bloc2 = u32(AIBlocOf(2));
  AirPowerAt(power, nearBase, 1);
  EXPECT_FLOAT_EQ(power[bloc2], 2.0f);
  AirPowerAt(power, far, 1);
  for (f32 v : power) EXPECT_FLOAT_EQ(v, 0.0f);
  // Nations at peace fly no danger.
  SetRelation(2, 1, RELATION_PEACE);
  (void)base;
  Pass(1);
  AirPowerAt(power, nearBase, 1);
  for (f32 v : power) EXPECT_FLOAT_EQ(v, 0.0f);
}

TEST_F(AIThreatTest, AirPowerAlongASegmentRisesAndFallsWhereTheBasesReach) {
  const f64 rangeDeg = 2.0 * std::asin(g_aUnitTypes[UNIT_FIGHTER].m_fAirRange / 2.0) * 180.0 / kPi;
  struct Case {
    const char* what;
    f64 baseLon;
    u8 relation;
    f32 initial;      // times the fighters' strength
    u32 events;
  } cases[] = {
      {"a base ahead: danger rises and falls", 30, RELATION_WAR, 0.0f, 2},
      {"a base at the start: danger from the start, falling", 5, RELATION_WAR, 1.0f, 1},
      {"an ally's base: its cover is negative", 30, RELATION_ALLIED, 0.0f, 2},
      {"a base beyond the end is out of reach", 60 + 2 * rangeDeg, RELATION_WAR, 0.0f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    Computer(1);
    Computer(2);
    SetRelation(2, 1, c.relation);
    SetRelation(1, 2, c.relation);
    FacilityAt(FACILITY_AIRBASE, 10, 2, 0, c.baseLon);
    ArmyAt(UNIT_FIGHTER, 2, 0, c.baseLon + 0.1);  // no bomber: fighters alone
    Pass(1);
    static cAIBlocProfiles profiles;
    profiles.Clear();
    f32 from[3], to[3];
    LatLon(0, 0, from);
    LatLon(0, 60, to);
    AirPowerAlongSegment(&profiles, from, to, 1);
    const u32 b = u32(AIBlocOf(2));
    const f32 sign = c.relation == RELATION_ALLIED ? -1.0f : 1.0f;
    EXPECT_NEAR(profiles.m_afInitial[b], sign * c.initial, 1e-5f);
    ASSERT_EQ(profiles.m_anCount[b], c.events);
    if (c.events == 2) {
      const f32 rad = f32(rangeDeg * kPi / 180.0);
      EXPECT_NEAR(profiles.m_aEvents[b][0].m_fDistance, f32(30 * kPi / 180) - rad, 0.01f);
      EXPECT_FLOAT_EQ(profiles.m_aEvents[b][0].m_fValue, sign);
      EXPECT_NEAR(profiles.m_aEvents[b][1].m_fDistance, f32(30 * kPi / 180) + rad, 0.01f);
      EXPECT_FLOAT_EQ(profiles.m_aEvents[b][1].m_fValue, -sign);
    }
  }
}

// --- Strength balance and site safety ----------------------------------------------------------------

TEST_F(AIThreatTest, StrengthBalanceOfAFacility) {
  struct Case {
    const char* what;
    f32 own, enemy;
    f32 expected;
  } cases[] = {
      {"nobody: 1", 0, 0, 1.0f},
      {"own only: 1", 1, 0, 1.0f},
      {"equal: one half", 1, 1, 0.5f},
      {"an enemy only: the least own strength counts", 0, 0.9f, f32((1 - std::cos(kPi * 0.1)) * 0.5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    Computer(1);
    Computer(2);
    FacilityAt(FACILITY_BARRACKS, 5, 1, 0, -4);
    if (c.own > 0) ArmyAt(UNIT_INFANTRY, 1, 0.1, -4)->m_fStrength = c.own;
    if (c.enemy > 0) ArmyAt(UNIT_INFANTRY, 2, -0.1, -4)->m_fStrength = c.enemy;
    Pass(1);
    const f32 b = AIRateStrengthBalance(5, AI);
    EXPECT_NEAR(b, c.expected, 1e-4f);
    EXPECT_GT(b, 0.0f);
    EXPECT_LE(b, 1.0f);
  }
}

TEST_F(AIThreatTest, SiteSafetyWeighsTheNearestCitiesOwners) {
  struct Case {
    const char* what;
    i32 otherOwner;  // of the city 1 degree away (-1 none); the own city stands half a degree away
    f32 a;
  } cases[] = {
      {"own city only", -1, 1.0f},
      {"an enemy city farther", 2, 0.75f},           // 0.6 own against 0.2
      {"a neutral city farther", 0, 1.1f / 1.5f},     // 0.6 + 0.5 own against 0.4
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    Computer(1);
    Computer(2);
    FacilityAt(FACILITY_BARRACKS, 5, 1, 0, -4);
    FacilityAt(FACILITY_CITY, 6, 1, 0.5, -4);
    if (c.otherOwner >= 0) FacilityAt(FACILITY_CITY, 7, u8(c.otherOwner), -1.0, -4);
    Pass(1);
    EXPECT_NEAR(AIRateFacilitySafety(5, AI), 0.6f * c.a + 0.4f, 2e-3f);
  }
}

// --- Withdrawal and holding ----------------------------------------------------------------------------

TEST_F(AIWorldTest, OutweighedArmiesWithdrawToASafeCity) {
  struct {
    const char* what;
    i32 type;
    f64 enemyLat;  // the enemies stand this far south of the army (0.5 degrees: about half a day)
    bool withdraws;
  } cases[] = {
      {"infantry, enemies close: withdraws", UNIT_INFANTRY, 0.5, true},
      {"infantry, enemies two days off: withdraws", UNIT_INFANTRY, 1.8, true},
      {"armor, enemies close: withdraws", UNIT_CAVALRY, 0.5, true},
      {"armor, enemies two days off: stays", UNIT_CAVALRY, 1.8, false},
  };
  for (const auto& c : cases) {
    ClearFacilityPool();
    ClearUnitPoolAtLevelEnd();
    ClearTaskPool();
    Computer(1);
    g_aPlayers[2].m_nKind = PLAYER_LOCAL_HUMAN;  // played by the test: not planned for
    g_aPlayers[1].m_fArmyLimitAbsolute = 0;
    // The safe city in the north of the west island, on its strategic point.
    const u32 cityPoint = PointNear(2, -5, false);
    cFacility* city = FacilityAt(FACILITY_CITY, 1, 1, 2, -5, 1000);
    city->m_iRoutePoint = i16(cityPoint);
    // The army in the middle, the enemies south of it (more than three days from the city). The city's
    // garrison stands north of it, nearer to it than the army and out of the army's reach: the city
    // holds with it, and nobody else is called to defend it.
    ArmyAt(UNIT_INFANTRY, 1, 2.9, -5);
    cUnit* u = ArmyAt(c.type, 1, -1.1, -4);
    for (i32 i = 0; i < 2; ++i) ArmyAt(UNIT_INFANTRY, 2, -1.1 - c.enemyLat, -4 + 0.05 * i);
    TakeAISnapshot();
    RunAIPass(false);
    const cUnit* s = Snap(u);
    EXPECT_EQ(OrderedOrKeptTask(s), c.withdraws ? u32(TASK_FOLLOW_PATH) : u32(TASK_WAIT)) << c.what;
    EXPECT_EQ(s->m_nAIActivity == AI_ACT_WITHDRAW, c.withdraws) << c.what;
  }
}

TEST_F(AIThreatTest, AnArmyOrderedThisPassNeitherWithdrawsNorHolds) {
  Computer(1);
  g_aPlayers[2].m_nKind = PLAYER_LOCAL_HUMAN;
  cFacility* city = FacilityAt(FACILITY_CITY, 1, 1, 2, -5, 1000);
  city->m_iRoutePoint = i16(PointNear(2, -5, false));
  cUnit* ordered = ArmyAt(UNIT_INFANTRY, 1, -2, -4);
  cUnit* idle = ArmyAt(UNIT_INFANTRY, 1, 2.7, -5.8);  // more than 3.5 days from everyone: holds
  cUnit* threatened = ArmyAt(UNIT_INFANTRY, 1, -2, -4.1);
  for (i32 i = 0; i < 3; ++i) ArmyAt(UNIT_INFANTRY, 2, -2.5, -4 + 0.05 * i);
  Pass(1);
  Snap(ordered)->m_nFlagsC |= UNIT_C_AI_ORDERED;  // as an attack would have left it
  Snap(idle)->m_iAICityCount = 1;
  AIWithdrawThreatenedUnits(AI, 1);
  AIHoldUnorderedUnits(AI, 1);
  EXPECT_EQ(Snap(ordered)->m_pAIOrderRecord, nullptr);
  EXPECT_EQ(Snap(threatened)->m_nAIActivity, AI_ACT_WITHDRAW);
  EXPECT_EQ(OrderedOrKeptTask(Snap(idle)), u32(TASK_WAIT));
  EXPECT_EQ(Snap(idle)->m_nAIActivity, AI_ACT_GO_TO_ASSIGNMENT);  // it holds an assignment
}

TEST_F(AIThreatTest, NoSafeCityNoWithdrawal) {
  // The only city lies behind the enemies: the way there is not safe, so the army stays.
  Computer(1);
  g_aPlayers[2].m_nKind = PLAYER_LOCAL_HUMAN;
  cFacility* city = FacilityAt(FACILITY_CITY, 1, 1, -2.8, -4, 1000);
  city->m_iRoutePoint = i16(PointNear(-2.8, -4, false));
  cUnit* u = ArmyAt(UNIT_INFANTRY, 1, 2.5, -4);
  for (i32 i = 0; i < 3; ++i) ArmyAt(UNIT_INFANTRY, 2, -0.5, -4 + 0.05 * i);
  Pass(1);
  EXPECT_EQ(NearestSafeOwnCity(Snap(u), 1, AI), -1);
  AIWithdrawThreatenedUnits(AI, 1);
  EXPECT_EQ(Snap(u)->m_pAIOrderRecord, nullptr);
}

// --- Production -------------------------------------------------------------------------------------------

TEST(AIProduction, LandOrAirChoice) {
  struct Case {
    f32 inf, armor, fighters, bombers;
    bool alarm;
    i32 first, second;
  } cases[] = {
      {1.9f, 0, 0, 0, false, UNIT_INFANTRY, UNIT_FIGHTER},
      {3, 0.7f, 0, 0, false, UNIT_CAVALRY, UNIT_FIGHTER},     // armor under a quarter of 3.7
      {3, 1.5f, 0, 0, true, UNIT_CAVALRY, UNIT_FIGHTER},      // under half of 4.5 under an alarm
      {3, 1.5f, 0.7f, 0, false, UNIT_INFANTRY, UNIT_FIGHTER}, // air at least 12 %
      {3, 1.5f, 0.2f, 0.1f, false, UNIT_FIGHTER, UNIT_INFANTRY},
  };
  for (const Case& c : cases) {
    i32 first = -1, second = -1;
    ChooseLandOrAirToBuild(c.inf, c.armor, c.fighters, c.bombers, c.alarm, &first, &second);
    EXPECT_EQ(first, c.first) << c.inf << " " << c.armor << " " << c.fighters;
    EXPECT_EQ(second, c.second);
  }
}

TEST_F(AIThreatTest, ShipyardsBalanceFrigatesAndTransportsWhenNoRegionWantsTroops) {
  struct Case {
    i32 frigates, transports;
    i32 built;
  } cases[] = {{0, 0, UNIT_FRIGATE}, {1, 0, UNIT_TRANSPORT}, {1, 1, UNIT_FRIGATE}, {0, 1, UNIT_FRIGATE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frigates * 10 + c.transports);
    Fresh();
    Computer(1, 50000);
    g_aPlayers[1].m_nFlags = 0x01;
    g_aPlayers[1].m_fArmyLimitRelative = g_aPlayers[1].m_fArmyLimitAbsolute = -1.0f;
    FacilityAt(FACILITY_CITY, 1, 1, -2.5, -4, 1000);
    FacilityAt(FACILITY_SHIPYARD, 2, 1, -2.6, -4);
    for (i32 i = 0; i < 4; ++i) ArmyAt(UNIT_INFANTRY, 1, -2.4, -4);  // the region has all it wants
    for (i32 i = 0; i < c.frigates; ++i) ArmyAt(UNIT_FRIGATE, 1, -4, -4 - i);
    for (i32 i = 0; i < c.transports; ++i) ArmyAt(UNIT_TRANSPORT, 1, -4.5, -4 - i);
    Pass(1);
    g_iAIInvasionInfantryRequest = -1;
    AIPlanProduction(AI, 1, 0.0f);
    ASSERT_EQ(g_AIOrderQueues.m_anCount[AI_QUEUE_BUILDS], 1u);
    EXPECT_EQ(g_AIOrderQueues.m_aBuilds[0].m_nType, u32(c.built));
  }
}

TEST_F(AIThreatTest, TheInvasionRequestGetsInfantryOnlyFromAnOwnBarracks) {
  struct Case {
    const char* what;
    u8 owner;  // of the requested barracks
    u32 builds;
  } cases[] = {{"own barracks", 1, 1}, {"a barracks taken by another nation", 2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    Computer(1, 50000);
    Computer(2);
    g_aPlayers[1].m_nFlags = 0x01;
    g_aPlayers[1].m_fArmyLimitRelative = g_aPlayers[1].m_fArmyLimitAbsolute = -1.0f;
    FacilityAt(FACILITY_CITY, 1, 1, -2.5, -4, 1000);
    FacilityAt(FACILITY_BARRACKS, 3, c.owner, -2.6, -4);
    for (i32 i = 0; i < 4; ++i) ArmyAt(UNIT_INFANTRY, 1, -2.4, -4);
    Pass(1);
    g_iAIInvasionInfantryRequest = 3;
    AIPlanProduction(AI, 1, 0.0f);
    ASSERT_EQ(g_AIOrderQueues.m_anCount[AI_QUEUE_BUILDS], c.builds);
    if (c.builds) {
      EXPECT_EQ(g_AIOrderQueues.m_aBuilds[0].m_nType, u32(UNIT_INFANTRY));
      EXPECT_EQ(g_AIOrderQueues.m_aBuilds[0].m_hFacility, AIFacility(3)->m_hHandle);
    }
    g_iAIInvasionInfantryRequest = -1;
  }
}

TEST_F(AIThreatTest, FightersComeOnlyFromASafeAviationFactoryElseTheRegionGetsInfantry) {
  struct Case {
    const char* what;
    bool factory;
    i32 type;
    u32 site;
  } cases[] = {{"with an aviation factory", true, UNIT_FIGHTER, 4}, {"without one", false, UNIT_INFANTRY, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    Computer(1, 50000);
    g_aPlayers[1].m_nFlags = 0x01;
    g_aPlayers[1].m_fArmyLimitRelative = g_aPlayers[1].m_fArmyLimitAbsolute = -1.0f;
    // Two neighbouring cities want 3.2; two infantry and an armor (3.0) call for aircraft first.
    auto* a = static_cast<cCity*>(FacilityAt(FACILITY_CITY, 1, 1, -2.5, -4, 1000));
    auto* b = static_cast<cCity*>(FacilityAt(FACILITY_CITY, 2, 1, -2.5, -3.5, 1000));
    a->m_aiNeighbours[0] = 2;
    b->m_aiNeighbours[0] = 1;
    FacilityAt(FACILITY_BARRACKS, 3, 1, -2.6, -4);
    if (c.factory) FacilityAt(FACILITY_AVIATION_FACTORY, 4, 1, -2.6, -3.5);
    ArmyAt(UNIT_INFANTRY, 1, -2.4, -4);
    ArmyAt(UNIT_INFANTRY, 1, -2.4, -4);
    ArmyAt(UNIT_CAVALRY, 1, -2.4, -3.5);
    Pass(1);
    g_iAIInvasionInfantryRequest = -1;
    AIPlanProduction(AI, 1, 0.0f);
    ASSERT_EQ(g_AIOrderQueues.m_anCount[AI_QUEUE_BUILDS], 1u);
    EXPECT_EQ(g_AIOrderQueues.m_aBuilds[0].m_nType, u32(c.type));
    EXPECT_EQ(g_AIOrderQueues.m_aBuilds[0].m_hFacility, AIFacility(i32(c.site))->m_hHandle);
  }
}

TEST_F(AIThreatTest, CarriersHoldUnderCoverWhereTheNationsFightersFightBeyondAirbaseRange) {
  const f64 rangeDeg = 2.0 * std::asin(g_aUnitTypes[UNIT_FIGHTER].m_fAirRange / 2.0) * 180.0 / kPi;
  struct Case {
    const char* what;
    f64 battleLat;
    bool held;
  } cases[] = {{"battle beyond airbase range", -1.2 * rangeDeg, true}, {"battle in range", -0.5 * rangeDeg, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    Computer(1);
    Computer(2);
    FacilityAt(FACILITY_AIRBASE, 10, 1, 0, -4);
    cUnit* f = ArmyAt(UNIT_FIGHTER, 1, c.battleLat, -4);
    cUnit* e = ArmyAt(UNIT_FRIGATE, 2, c.battleLat, -4);
    cUnit* carrier = ArmyAt(UNIT_CARRIER, 1, c.battleLat + 0.5, -4);
    cBattle& battle = g_aBattles[1];
    battle.m_nCount = 0;
    for (cUnit* u : {f, e}) {
      battle.m_ahParticipants[battle.m_nCount++] = GetUnitHandle(u);
      u->m_iBattle = 1;
    }
    LatLon(c.battleLat, -4, battle.m_afPosition);
    Pass(1);
    AIFindBattlesBeyondAirbaseRange(AI, 1);
    f32 repair = 0;
    AIDirectFleets(AI, 1, &repair);
    EXPECT_EQ((GroupOf(carrier).m_nFlags & AI_GROUP_AIR_COVER) != 0, c.held);
    EXPECT_EQ(Snap(carrier)->m_nAIActivity == AI_ACT_HOLD_UNDER_COVER, c.held);
    battle.m_nCount = 0;
  }
}

// --- Queries of the passes ---------------------------------------------------------------------------------

TEST_F(AIThreatTest, NearestOwnBasesCitiesAndStrengthWithinDays) {
  Computer(1);
  auto* city = static_cast<cCity*>(FacilityAt(FACILITY_CITY, 1, 1, -2.5, -1, 1000));
  city->m_nHarbours = 1;
  city->m_anHarbourPoints[0] = u16(PointNear(-5, 0, true));
  auto* yard = static_cast<cShipyard*>(FacilityAt(FACILITY_SHIPYARD, 2, 1, 2.5, -1));
  yard->m_nSeaPoint = u16(PointNear(5, 0, true));
  cUnit* ship = ArmyAt(UNIT_FRIGATE, 1, -5, -3);
  cUnit* near = ArmyAt(UNIT_INFANTRY, 1, 0, -4);
  ArmyAt(UNIT_INFANTRY, 1, 2.5, -5.5)->m_fStrength = 0.5f;  // about three days' march from near
  ArmyAt(UNIT_INFANTRY, 2, 0.1, -4);                        // another nation's
  Pass(1);
  u32 point = 0;
  f32 km = 0;
  ASSERT_TRUE(AIFindNearestOwnBasePoint(PointOf(ship), 1, &point, &km, AI));
  EXPECT_EQ(point, PointNear(-5, 0, true));
  EXPECT_NEAR(km, f32(GetStrategicPointDistance(PointOf(ship), point, AI)) * 0.31830987f, 1e-3f);
  EXPECT_FALSE(AIFindNearestOwnBasePoint(PointOf(ship), 5, &point, &km, AI));  // a nation with nothing
  f32 days = 0;
  ASSERT_TRUE(GetStrategicPointTravelDays(PointOf(ship), PointNear(-5, 0, true), 20.0f, &days, AI));
  EXPECT_FLOAT_EQ(AIDaysToNearestOwnCity(PointOf(ship), 20.0f, 1, AI), days);
  EXPECT_FLOAT_EQ(AIDaysToNearestOwnCity(PointOf(ship), 20.0f, 5, AI), 99999.9f);
  EXPECT_FLOAT_EQ(AIStrengthWithinDays(PointOf(near), 1, 1.0f, AI), 1.0f);
  EXPECT_FLOAT_EQ(AIStrengthWithinDays(PointOf(near), 1, 5.0f, AI), 1.5f);
}
