// City defence of the computer nations: garrisons, the day-by-day estimate of a city's fight, the
// two reinforcement stages, the dispatch to assignments, and counter-attacks on intruding infantry.
#include "core/globe_geometry.h"
#include "navigation/ai/ai_city_defence.h"
#include "tests/navigation/ai_fixture.h"
#include "world/tasks.h"

namespace {
constexpr i32 AI = THREAD_SLOT_AI;
// Row points on the equator: longitude -8 + index.
constexpr u32 RowPoint(i32 lon) { return u32(lon + 8); }

class AICityDefenceTest : public AICityWorldTest {
 protected:
  void SetUp() override {
    AICityWorldTest::SetUp();
    Computer(1);
    Computer(2);
  }
  // The world passes only: every army gets its strategic point; then the blocs of nation 1.
  void WorldPass() {
    SetAINationPassesEnabled(false);
    TakeAISnapshot();
    RunAIPass(false);
    SetAINationPassesEnabled(true);
    AIFindAllianceBlocs(1);
  }
  void DefencePasses() {
    WorldPass();
    AIAssignCityDefenders(AI, 1);
    AIReinforceThreatenedCities(AI, 1);
  }
  static f32 Days(cUnit* live, u32 point) {
    f32 d = -1;
    cUnit* s = Snap(live);
    EXPECT_TRUE(GetUnitTravelDays(u32(s->m_iRoutePoint), point, s, &d, AI));
    return d;
  }
  static i32 ListIndexOf(const cFacility* city) {
    for (i32 i = 0; i < g_nAICityList; ++i)
      if (g_aAICityList[i].m_iFacility == i32(city->m_nPoolIndex)) return i;
    return -1;
  }
  static i32 TimesListed(const cAICandidateList& l, const cUnit* u) {
    i32 n = 0;
    for (i32 i = 0; i < l.m_nCount; ++i) n += l.m_apItems[i] == u;
    return n;
  }
};
}  // namespace

TEST_F(AICityDefenceTest, LargeOrExposedCitiesTakeOneGarrisonWithinSixDays) {
  struct Case {
    i32 population;
    f64 infantryLon;  // the nation's infantry on the equator; the city at longitude 0
    i32 enemyRelation;  // -1: no enemy; else the relation of an infantry of nation 2 at longitude -8
    bool garrison;
  } cases[] = {
      {30001, 5, -1, true},               // 4.6 days
      {30000, 5, -1, false},              // exactly 30000: neither large nor exposed
      {30001, 7.2, -1, false},            // the nearer one 6.2 days out: too far
      {1000, 5, RELATION_WAR, true},      // enemy infantry 7.4 days away: exposed
      {1000, 5, RELATION_PEACE, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.population << " " << c.infantryLon << " " << c.enemyRelation);
    TearDown();
    SetUp();
    cCity* city = CityOn(1, 1, RowPoint(0), c.population);
    cUnit* inf = ArmyAt(UNIT_INFANTRY, 1, 0, c.infantryLon);
    cUnit* second = ArmyAt(UNIT_INFANTRY, 1, 0, c.infantryLon - 0.5);  // nearer: it is the one taken
    if (c.enemyRelation >= 0) {
      SetRelation(1, 2, u8(c.enemyRelation));
      ArmyAt(UNIT_INFANTRY, 2, 0, -8);
    }
    WorldPass();
    AIAssignCityDefenders(AI, 1);
    ASSERT_EQ(g_nAICityList, 1);
    EXPECT_EQ(g_aAICityList[0].m_iFacility, i32(city->m_nPoolIndex));
    EXPECT_EQ(Snap(inf)->m_iAICityCount, 0);  // one garrison only
    cUnit* g = Snap(second);
    EXPECT_EQ(g->m_iAICityCount, c.garrison ? 1 : 0);
    EXPECT_EQ((g->m_nFlagsD & (AI_FLAG_DEFENDER | AI_FLAG_GARRISON)) != 0, c.garrison);
    if (!c.garrison) continue;
    const cAIAssignment a = GetAIAssignment(g, 0);
    EXPECT_EQ(a.m_iCity, 0);
    EXPECT_EQ(a.m_iHarbour, -1);
    EXPECT_EQ(a.m_fDeadline, 0.0f);
    EXPECT_EQ(a.m_bStay, 0);
    EXPECT_TRUE(g_aAICityList[0].m_Defenders.Contains(g));
    EXPECT_FALSE(g->m_nFlagsC & UNIT_C_AI_ORDERED);  // the dispatch moves it
  }
}

TEST_F(AICityDefenceTest, TheListPutsALargerCityAheadOfItsPredecessorOnce) {
  CityOn(1, 1, RowPoint(-6), 100);
  CityOn(2, 1, RowPoint(-4), 200);
  CityOn(3, 1, RowPoint(-2), 300);
  CityOn(4, 2, RowPoint(2), 900);  // another nation's
  WorldPass();
  AIAssignCityDefenders(AI, 1);
  ASSERT_EQ(g_nAICityList, 3);
  // One sweep of neighbour swaps: 100 200 300 -> 200 300 100.
  EXPECT_EQ(g_aAICityList[0].m_iFacility, 2);
  EXPECT_EQ(g_aAICityList[1].m_iFacility, 3);
  EXPECT_EQ(g_aAICityList[2].m_iFacility, 1);
  // Every city carries the token infantry threat when no enemy infantry comes.
  EXPECT_FLOAT_EQ(g_aAICityList[0].m_Threats.FirstScore(1, -1, false), 12.0f);
}

TEST_F(AICityDefenceTest, TheFightForACityInOrderOfArrival) {
  SetRelation(1, 2, RELATION_WAR);
  SetRelation(2, 1, RELATION_WAR);
  cUnit* enemyInf = ArmyAt(UNIT_INFANTRY, 2, 0, 1);
  cUnit* enemyArmor = ArmyAt(UNIT_CAVALRY, 2, 0, 2);
  cUnit* ownInf = ArmyAt(UNIT_INFANTRY, 1, 0, 3);
  cUnit* ownFighter = ArmyAt(UNIT_FIGHTER, 1, 0, 4);
  WorldPass();  // the players' kinds of the snapshot, then the blocs
  struct Entry {
    cUnit* army;  // null: the token threat
    f32 days;
    f32 strength;
  };
  struct Case {
    const char* what;
    std::vector<Entry> threats, defenders;
    bool infantryNeeded;
    bool lost;
    f32 loss, secure;
  } cases[] = {
      {"the token threat alone takes an empty city", {{nullptr, 12, 0}}, {}, true, true, 10, AI_CITY_HOLDS},
      {"one own infantry holds against it", {{nullptr, 12, 0}}, {{ownInf, 0, 1}}, true, false, AI_CITY_HOLDS, 0},
      {"help five days after the fall comes too late", {{enemyInf, 3, 1}}, {{ownInf, 6, 1}}, true, true, 1, 6},
      {"help within two days of the fall clears it", {{enemyInf, 3, 1}}, {{ownInf, 2.5f, 1}}, true, false, AI_CITY_HOLDS,
       2.5f},
      // At 8.5 days an attacker counts half: 2.2 of strength as 1.1 against an infantry's 2.0 (doubled).
      {"late attackers fade", {{enemyInf, 8.5f, 2.2f}}, {{ownInf, 0, 1}}, true, false, AI_CITY_HOLDS, 0},
      {"in time they do not", {{enemyInf, 4.0f, 2.2f}}, {{ownInf, 0, 1}}, true, true, 2, 0},
      {"armor alone takes no city when infantry is needed", {{enemyArmor, 1, 3}}, {}, true, false, AI_CITY_HOLDS,
       AI_CITY_HOLDS},
      {"it does when it is not", {{enemyArmor, 1, 3}}, {}, false, true, 0, AI_CITY_HOLDS},
      // The token infantry is a bloc of its own: it lends the armor, which beats the defence, no
      // infantry.
      {"the token threat is nobody's ally", {{enemyArmor, 1, 3}, {nullptr, 12, 0}}, {{ownInf, 0, 1}}, true, false,
       AI_CITY_HOLDS, 0},
      // Aircraft strike but hold no ground: even the token threat beats a defence of planes only.
      {"planes alone hold nothing", {{nullptr, 12, 0}}, {{ownFighter, 0, 1}}, true, true, 10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cAICandidateList threats, defenders;
    for (const Entry& e : c.threats) {
      if (e.army) e.army->m_fStrength = e.strength;
      threats.Add(e.army, e.days);
    }
    for (const Entry& e : c.defenders) {
      e.army->m_fStrength = e.strength;
      defenders.Add(e.army, e.days);
    }
    f32 loss = -1, secure = -1;
    EXPECT_EQ(SimulateCityDefence(&threats, &defenders, &loss, 1, c.infantryNeeded, &secure, 4.0f, 13.0f), c.lost);
    EXPECT_FLOAT_EQ(loss, c.loss);
    EXPECT_FLOAT_EQ(secure, c.secure);
  }
}

TEST_F(AICityDefenceTest, TheFirstStageSendsTheArmiesThatHelpMostToCitiesFallingWithinAWeek) {
  SetRelation(1, 2, RELATION_WAR);
  struct Case {
    const char* what;
    f64 infantryLon, armorLon;
    bool infantryTaken, armorTaken;
  } cases[] = {
      // Enemy infantry 6.5 days from the city (it falls on day 4.5). The infantry 6 days out is
      // worth (10 - 6) x 0.1 x urgency; armor 1.9 days out only a tenth of (10 - 1.9) x 0.1 x
      // urgency: the infantry goes, and the city then holds.
      {"infantry before nearer armor", -6.5, -8, true, false},
      {"armor when infantry is almost out of reach", -9.8, 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    SetRelation(1, 2, RELATION_WAR);
    CityOn(1, 1, RowPoint(0));
    ArmyAt(UNIT_INFANTRY, 2, 0, 7);
    cUnit* inf = ArmyAt(UNIT_INFANTRY, 1, 0, c.infantryLon);
    cUnit* armor = ArmyAt(UNIT_CAVALRY, 1, 0, c.armorLon);
    WorldPass();
    AIAssignCityDefenders(AI, 1);
    AIReinforceThreatenedCities(AI, 1);
    EXPECT_EQ(Snap(inf)->m_iAICityCount, c.infantryTaken ? 1 : 0);
    EXPECT_EQ(Snap(armor)->m_iAICityCount, c.armorTaken ? 1 : 0);
    cUnit* taken = Snap(c.infantryTaken ? inf : armor);
    EXPECT_TRUE(taken->m_nFlagsD & AI_FLAG_DEFENDER);
    // Its deadline is the day the city would have fallen.
    EXPECT_NEAR(GetAIAssignment(taken, 0).m_fDeadline, 4.48f, 0.05f);
    EXPECT_EQ(AICityDefenceState(0), AI_DEFENCE_DEFENDED);
  }
}

TEST_F(AICityDefenceTest, ACityFallingInEightDaysWaitsForTheSecondStage) {
  SetRelation(1, 2, RELATION_WAR);
  CityOn(1, 1, RowPoint(-6));
  cUnit* enemy = ArmyAt(UNIT_INFANTRY, 2, 0, 4.8);  // 10 days out: the city falls on day 8
  cUnit* armor = ArmyAt(UNIT_CAVALRY, 1, 0, -8);
  WorldPass();
  AIAssignCityDefenders(AI, 1);
  EXPECT_NEAR(g_aAICityList[0].m_Threats.FirstScore(1, -1, false), 10.0f, 0.1f);
  (void)enemy;
  AIReinforceThreatenedCities(AI, 1);
  // The second stage took it: no defender mark of the first, its deadline the day of the fall.
  cUnit* a = Snap(armor);
  ASSERT_EQ(a->m_iAICityCount, 1);
  EXPECT_FALSE(a->m_nFlagsD & AI_FLAG_DEFENDER);
  EXPECT_NEAR(GetAIAssignment(a, 0).m_fDeadline, 8.0f, 0.1f);
  EXPECT_EQ(AICityDefenceState(0), AI_DEFENCE_DEFENDED);
}

TEST_F(AICityDefenceTest, AssignmentAdditionsWeighTheWaysBetweenTheCities) {
  for (i32 k = 0; k < 6; ++k) CityOn(u32(1 + k), 1, RowPoint(-8 + 2 * k), 1000 - k);  // list order = slot order
  cUnit* live = ArmyAt(UNIT_INFANTRY, 1, 0, 8);
  WorldPass();
  AIAssignCityDefenders(AI, 1);
  ASSERT_EQ(g_nAICityList, 6);
  cUnit* u = Snap(live);
  const f32 twoDegrees = Days(live, RowPoint(-6)) - Days(live, RowPoint(-4));  // 1.85 days
  bool conflict = true;
  f32 extra = -1;
  ASSERT_TRUE(CheckAssignmentAddition(u, 2, &conflict, &extra, AI));
  EXPECT_FALSE(conflict);
  EXPECT_EQ(extra, 0.0f);
  AppendAIAssignment(u, {0, -1, 1.0f, 0});
  ASSERT_TRUE(CheckAssignmentAddition(u, 2, &conflict, &extra, AI));
  EXPECT_NEAR(extra, 2 * twoDegrees - 1.0f, 0.01f);
  // Three cities: every way stretched by 1.155; the two held ones (2 x 1.155 x ... > 1 + 1) clash.
  AppendAIAssignment(u, {1, -1, 1.0f, 0});
  ASSERT_TRUE(CheckAssignmentAddition(u, 2, &conflict, &extra, AI));
  EXPECT_TRUE(conflict);
  EXPECT_NEAR(extra, 2 * twoDegrees * 1.155f - 1.0f, 0.01f);
  // Reachability from a point: a travel time equal to the deadline passes only the lenient form.
  cUnit* probe = u;
  probe->m_iAICityCount = 0;
  const f32 exact = Days(live, RowPoint(-8));
  AppendAIAssignment(probe, {0, -1, exact, 0});
  EXPECT_TRUE(AssignmentsReachableFrom(probe, u32(probe->m_iRoutePoint), AI));
  EXPECT_FALSE(AssignmentsStrictlyReachableFrom(probe, u32(probe->m_iRoutePoint), AI));
  for (i32 k = 1; k < 5; ++k) AppendAIAssignment(u, {i16(k), -1, 50.0f, 0});
  EXPECT_FALSE(AppendAIAssignment(u, {5, -1, 50.0f, 0}));
  EXPECT_FALSE(CheckAssignmentAddition(u, 5, &conflict, &extra, AI));  // a sixth is refused
}

TEST_F(AICityDefenceTest, RefusedAndTakenCandidatesAreNeverChosenAgain) {
  // City 0 is beyond saving (12 of enemy infantry 2.8 days away, south of it and off the way
  // in); three infantry 11-13 days out are the candidates of the second stage, the last holding
  // five assignments already (to city 1), so refused. The loop takes the two others once each,
  // widening its window twice, and ends.
  SetRelation(1, 2, RELATION_WAR);
  cCity* doomed = CityOn(1, 1, RowPoint(-8), 2000);
  CityOn(2, 1, RowPoint(8), 1000);
  cUnit* enemy = ArmyAt(UNIT_INFANTRY, 2, -3, -8);
  cUnit* a = ArmyAt(UNIT_INFANTRY, 1, 0, 4);
  cUnit* b = ArmyAt(UNIT_INFANTRY, 1, 0, 5);
  cUnit* c = ArmyAt(UNIT_INFANTRY, 1, 0, 6);
  enemy->m_fStrength = 12.0f;
  WorldPass();
  AIAssignCityDefenders(AI, 1);
  ASSERT_EQ(ListIndexOf(doomed), 0);
  for (i32 k = 0; k < 5; ++k) AppendAIAssignment(Snap(c), {1, -1, 30.0f, 0});
  AIReinforceThreatenedCities(AI, 1);
  const cAICandidateList& defenders = g_aAICityList[0].m_Defenders;
  EXPECT_EQ(TimesListed(defenders, Snap(a)), 1);
  EXPECT_EQ(TimesListed(defenders, Snap(b)), 1);
  EXPECT_EQ(TimesListed(defenders, Snap(c)), 0);
  EXPECT_EQ(Snap(c)->m_iAICityCount, 5);
  // 12 against 2 x (1 + 1): hopeless, but the enemy is 2.8 days away: nothing is assigned to it.
  EXPECT_EQ(AICityDefenceState(0), AI_DEFENCE_HOPELESS);
  EXPECT_EQ(g_anAIDefenceState[doomed->m_nPoolIndex], AI_DEFENCE_HOPELESS);
  EXPECT_FALSE(HoldsAIAssignmentTo(Snap(a), 0));
  EXPECT_FALSE(HoldsAIAssignmentTo(Snap(b), 0));
}

TEST_F(AICityDefenceTest, AnOverwhelmingThreatCloseByLeavesACityToFall) {
  struct Case {
    f32 enemyStrength;
    f64 enemyLat;  // south of the city at longitude -8
    u8 state;
  } cases[] = {
      {12.0f, -1.62, AI_DEFENCE_FALLING},  // 1.5 days, six times the garrison (doubled)
      {12.0f, -3.0, AI_DEFENCE_HOPELESS},  // 2.8 days
      {4.0f, -1.62, AI_DEFENCE_DEFENDED},  // twice the garrison: not overwhelming
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.enemyStrength << " " << c.enemyLat);
    TearDown();
    SetUp();
    SetRelation(1, 2, RELATION_WAR);
    CityOn(1, 1, RowPoint(-8));
    cUnit* garrison = ArmyAt(UNIT_INFANTRY, 1, 0, -7);
    cUnit* far = ArmyAt(UNIT_INFANTRY, 1, 0, 3);  // 11 days: only the second stage may call it
    ArmyAt(UNIT_INFANTRY, 2, c.enemyLat, -8)->m_fStrength = c.enemyStrength;
    DefencePasses();
    EXPECT_TRUE(Snap(garrison)->m_nFlagsD & AI_FLAG_GARRISON);
    EXPECT_EQ(AICityDefenceState(0), c.state);
    if (c.state != AI_DEFENCE_DEFENDED) {
      EXPECT_EQ(Snap(far)->m_iAICityCount, 0);
    }
  }
}

TEST_F(AICityDefenceTest, ArmiesGoWhereTheyAreNeededMostAndOnlyWhenLate) {
  // The army at longitude 0; list cities 0, 1, 2 at longitudes -2, 2 and -6.
  struct Case {
    const char* what;
    f32 firstDeadline;  // times the days to city 0
    u8 stay;
    i32 second;         // -1 none
    f32 secondDeadline;  // days
    bool moved;
    i32 target;
  } cases[] = {
      {"exactly on time", 1.0f, 0, -1, 0, false, -1},
      {"late", 0.9f, 0, -1, 0, true, 0},
      {"late but told to stay", 0.9f, 1, -1, 0, false, -1},
      // City 0 needs it twice over, city 2 (3.7 days beyond) has ten days: the way is shared.
      {"two assignments share the way", 0.5f, 0, 2, 10.0f, true, 0},
      // Both deadlines 0: the farther city needs it most, and the way between them is split evenly.
      {"two deadlines of 0", 0.0f, 0, 2, 0.0f, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    CityOn(1, 1, RowPoint(-2), 1000);
    CityOn(2, 1, RowPoint(2), 999);
    CityOn(3, 1, RowPoint(-6), 998);
    cUnit* live = ArmyAt(UNIT_INFANTRY, 1, 0, 0);
    WorldPass();
    AIAssignCityDefenders(AI, 1);
    ASSERT_EQ(g_nAICityList, 3);
    cUnit* u = Snap(live);
    const u32 points[3] = {RowPoint(-2), RowPoint(2), RowPoint(-6)};
    const f32 toFirst = Days(live, points[0]);
    AppendAIAssignment(u, {0, -1, c.firstDeadline * toFirst, c.stay});
    if (c.second >= 0) AppendAIAssignment(u, {i16(c.second), -1, c.secondDeadline, 0});
    AIDispatchAssignedUnits(AI, 1);
    EXPECT_EQ((u->m_nFlagsC & UNIT_C_AI_ORDERED) != 0, c.moved);
    if (!c.moved) {
      EXPECT_EQ(g_nAIOrderBytes, 0u);
      continue;
    }
    EXPECT_EQ(u->m_nAIActivity, AI_ACT_GO_TO_ASSIGNMENT);
    ASSERT_TRUE(Replay());
    ASSERT_EQ(live->GetTaskType(), u32(TASK_FOLLOW_PATH));
    const cTaskFollowPath* t = static_cast<const cTaskFollowPath*>(live->GetTask());
    EXPECT_LT(Dist3(t->m_Route.m_afDestination, g_aStrategicPoints[points[c.target]].m_afPos), 1e-4f);
    const f32 perDay = g_aUnitTypes[UNIT_INFANTRY].m_fSpeed * 0.0037699111f;
    if (c.second < 0) {
      EXPECT_GT(t->m_fBudget, 99999.0f);
      continue;
    }
    const i32 other = c.target == 0 ? c.second : 0;
    f32 between = 0;
    ASSERT_TRUE(GetUnitTravelDays(points[c.target], points[other], u, &between, AI));
    const f32 df = c.target == 0 ? c.firstDeadline * toFirst : c.secondDeadline;
    const f32 ds = c.target == 0 ? c.secondDeadline : c.firstDeadline * toFirst;
    const f32 share = df + ds > 0 ? df * between / (df + ds) : between * 0.5f;
    EXPECT_NEAR(t->m_fBudget, (Days(live, points[c.target]) - share) * perDay, 0.001f * perDay);
  }
}

TEST_F(AICityDefenceTest, TerritoryIsTheTrianglesAroundTheNearestOwnCity) {
  // Nation 1's cities on the equator at longitude 0 and north of it at (2, -1) and (2, 1), all
  // neighbours. South of the corner at the equator a point lies outside the triangle by 0.447 of
  // its distance: within the tolerance (1.35 degrees) at 2.6 degrees, beyond it at 3.4.
  cCity* n = CityOn(1, 1, RowPoint(0));
  cCity* i = CityOn(2, 1, 20);
  cCity* j = CityOn(3, 1, 21);
  n->m_aiNeighbours[0] = 2;
  n->m_aiNeighbours[1] = 3;
  i->m_aiNeighbours[0] = 3;
  j->m_aiNeighbours[0] = 2;
  struct Case {
    f64 lat, lon;
    bool inside;
  } cases[] = {{1, 0, true},
               {-2.6, 0, true},
               {-3.4, 0, false},
               {1, 4, false},      // nearest to the city at (2, 1), whose one neighbour makes no triangle
               {0.3, 0.8, true}};  // 0.58 degrees beyond the edge
  constexpr i32 N = 5;
  cUnit* probes[N];
  for (i32 k = 0; k < N; ++k) probes[k] = ArmyAt(UNIT_INFANTRY, 2, cases[k].lat, cases[k].lon);
  WorldPass();
  for (i32 k = 0; k < N; ++k) {
    SCOPED_TRACE(testing::Message() << cases[k].lat << " " << cases[k].lon);
    EXPECT_EQ(IsPointInOwnTerritory(u32(Snap(probes[k])->m_iRoutePoint), 1, AI), cases[k].inside);
  }
  // The nearest city decides: another owner's city nearer to the point takes the territory away.
  CityOn(4, 2, RowPoint(1));
  WorldPass();
  EXPECT_TRUE(IsPointInOwnTerritory(u32(Snap(probes[0])->m_iRoutePoint), 1, AI));
  EXPECT_FALSE(IsPointInOwnTerritory(u32(Snap(probes[4])->m_iRoutePoint), 1, AI));
}

TEST_F(AICityDefenceTest, ACounterAttackNeedsAStrongerForceAndTheSlowestSetsItsTime) {
  struct Case {
    const char* what;
    u8 relation;
    f32 strengthA, strengthB;  // B absent at 0
    bool committed, aOrdered, bOrdered, answered;
  } cases[] = {
      // A (3 days out) would be 2.6 days early for B (5.6 days): it waits; B attacks.
      {"the slowest sets the time", RELATION_WAR, 1.0f, 1.0f, true, false, true, false},
      {"intruders at peace provoke nothing", RELATION_PEACE, 1.0f, 1.0f, false, false, false, false},
      {"1.25 cannot outweigh 1.3", RELATION_WAR, 0.6f, 0.65f, false, false, false, false},
      // A alone (T = 3 days, below 4): it goes, and the enemy near the target is answered.
      {"one strong army", RELATION_WAR, 2.0f, 0.0f, true, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    SetRelation(1, 2, c.relation);
    cCity* n = CityOn(1, 1, RowPoint(0));
    cCity* i = CityOn(2, 1, 20);
    CityOn(3, 1, 21);
    n->m_aiNeighbours[0] = 2;
    n->m_aiNeighbours[1] = 3;
    i->m_aiNeighbours[0] = 3;
    cUnit* intruder = ArmyAt(UNIT_INFANTRY, 2, 1, 0);
    cUnit* a = ArmyAt(UNIT_INFANTRY, 1, 0, -3);
    cUnit* b = c.strengthB > 0 ? ArmyAt(UNIT_INFANTRY, 1, 0, -6) : nullptr;
    a->m_fStrength = c.strengthA;
    if (b) b->m_fStrength = c.strengthB;
    WorldPass();
    AIAttackEnemyInfantry(AI, 1);
    cUnit* sa = Snap(a);
    EXPECT_EQ((sa->m_nFlagsD & AI_FLAG_COUNTER_ATTACK) != 0, c.committed);
    EXPECT_EQ((sa->m_nFlagsC & UNIT_C_AI_ORDERED) != 0, c.aOrdered);
    EXPECT_EQ((Snap(intruder)->m_nFlagsD & AI_FLAG_ANSWERED) != 0, c.answered);
    if (c.committed) {
      const f32 slowest = b ? Days(b, u32(Snap(intruder)->m_iRoutePoint)) : Days(a, u32(Snap(intruder)->m_iRoutePoint));
      EXPECT_FLOAT_EQ(sa->m_fAICounterSlowestDays, slowest);
      EXPECT_FLOAT_EQ(sa->m_fAICounterDays, Days(a, u32(Snap(intruder)->m_iRoutePoint)));
    }
    if (c.aOrdered) {
      EXPECT_EQ(sa->m_nAIActivity, AI_ACT_COUNTER_ATTACK);
    }
    if (b) {
      cUnit* sb = Snap(b);
      EXPECT_EQ((sb->m_nFlagsC & UNIT_C_AI_ORDERED) != 0, c.bOrdered);
      if (c.bOrdered) {
        EXPECT_EQ(sb->m_nAIActivity, AI_ACT_COUNTER_ATTACK);
      }
    }
  }
}

TEST_F(AICityDefenceTest, AnArmyAheadOfTheStrikeClosesInThroughAStagingCity) {
  // The intruder in the triangle of (0, 0), (2, -1) and (2, 1). A stands 1 day from the city at
  // (2, -1), which is 1.3 days from the intruder; B, 3.8 days out, sets the time of the strike. A
  // goes by way of that city, B attacks straight away.
  SetRelation(1, 2, RELATION_WAR);
  cCity* n = CityOn(1, 1, RowPoint(0));
  cCity* i = CityOn(2, 1, 20);
  CityOn(3, 1, 21);
  n->m_aiNeighbours[0] = 2;
  n->m_aiNeighbours[1] = 3;
  i->m_aiNeighbours[0] = 3;
  cUnit* intruder = ArmyAt(UNIT_INFANTRY, 2, 1, 0);
  cUnit* a = ArmyAt(UNIT_INFANTRY, 1, 2.8, -1.8);
  cUnit* b = ArmyAt(UNIT_INFANTRY, 1, 0, -4);
  WorldPass();
  i32 staging[AI_STAGING_CITY_LIMIT];
  i32 count = 0;
  FindStagingCities(staging, &count, 1, Snap(intruder), AI);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(staging[0], 1);  // the nearest first; none of the three lies on another's way
  AIAttackEnemyInfantry(AI, 1);
  auto recordType = [](const cUnit* s) {
    return s->m_pAIOrderRecord ? GetU32(static_cast<const u8*>(s->m_pAIOrderRecord) + 8) : 0u;
  };
  EXPECT_EQ(recordType(Snap(a)), u32(TASK_FOLLOW_PATH));
  EXPECT_EQ(recordType(Snap(b)), u32(TASK_ATTACK));
  EXPECT_EQ(Snap(a)->m_nAIActivity, AI_ACT_COUNTER_ATTACK);
  EXPECT_EQ(Snap(b)->m_nAIActivity, AI_ACT_COUNTER_ATTACK);
  ASSERT_TRUE(Replay());
  ASSERT_EQ(a->GetTaskType(), u32(TASK_FOLLOW_PATH));
  EXPECT_LT(Dist3(static_cast<const cTaskFollowPath*>(a->GetTask())->m_Route.m_afDestination, i->m_afPosition), 1e-4f);
}
