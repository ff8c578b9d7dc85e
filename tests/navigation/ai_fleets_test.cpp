// Fleets of the computer players on the two-island world: forming at the first pass, the rebuild of
// the groups, joining, merging and air cover.
#include "navigation/ai/ai_fleets.h"
#include "navigation/distance_tables.h"
#include "tests/navigation/ai_fixture.h"

namespace {
constexpr i32 AI = THREAD_SLOT_AI;
// About 111.1 km, one degree of latitude on a sphere of that radius. Dividing by it turns a
// distance along a meridian into degrees: 100 km is 0.9 degrees.
constexpr f64 kKmPerDegree = 6366.1978 * 3.14159265358979 / 180.0;

class AIFleetTest : public AIWorldTest {
 protected:
  void SetUp() override {
    AIWorldTest::SetUp();
    SetAINationPassesEnabled(false);  // the world passes only: the groups are what is looked at
  }
  void TearDown() override {
    // The switch is global and outlives the fixture. Left off, it would also silence the nation
    // passes in tests that run later in the same process.
    SetAINationPassesEnabled(true);
    AIWorldTest::TearDown();
  }
  // Open sea south of both islands, along the meridian between them.
  cUnit* ShipSouth(i32 type, u8 owner, f64 kmSouth) { return ArmyAt(type, owner, -3.5 - kmSouth / kKmPerDegree, 0); }
  // The cases of one test share a level, so ships and groups of the last case must go first.
  // Facilities are not cleared here; tests that place them in a loop call ClearFacilityPool
  // themselves.
  void Fresh() {
    ClearUnitPoolAtLevelEnd();
    ResetAIForLevel();
  }
  // The pass works on snapshot copies, and its results reach the live armies only through the
  // replayed orders. Without the replay, the next snapshot would start again from the old fleet
  // ids. Snap() keeps showing this pass's copies until the next snapshot is taken.
  void Pass(bool first) {
    TakeAISnapshot();
    RunAIPass(first);
    ASSERT_TRUE(Replay());  // the fleet ids reach the live armies
  }
};
}  // namespace

// Only the second ship moves between cases, and 399 against 401 km pins the limit. Both ships must
// carry an id either way; the distance decides only whether it is the same one.
TEST_F(AIFleetTest, FirstPassSharesFleetIdsWithinFourHundredKm) {
  struct Case { f64 km; bool shared; } cases[] = {{50, true}, {399, true}, {401, false}, {900, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.km);
    Fresh();
    cUnit* a = ShipSouth(UNIT_FRIGATE, 1, 0);
    cUnit* b = ShipSouth(UNIT_BATTLESHIP, 1, c.km);
    Pass(true);
    ASSERT_GE(Snap(a)->m_iFleet, 0);
    ASSERT_GE(Snap(b)->m_iFleet, 0);
    EXPECT_EQ(Snap(a)->m_iFleet == Snap(b)->m_iFleet, c.shared);
    // The groups follow the ids at once, one owner each.
    const cAIGroup& g = g_aAIGroups[Snap(a)->m_iFleet];
    EXPECT_EQ(g.m_nMembers, c.shared ? 2 : 1);
    EXPECT_TRUE(g.Contains(Snap(a)));
    EXPECT_TRUE(g.HasType(UNIT_FRIGATE));
    EXPECT_NE(g.m_pLead, nullptr);
  }
}

// The outer ships lie 600 km apart, too far to share a fleet directly, but each is 300 km from the
// middle one. The joined fleet keeps the lower id, 4, and group 9 ends up empty.
TEST_F(AIFleetTest, FirstPassJoinsTwoNumberedFleetsThroughAnUnnumberedShip) {
  cUnit* west = ShipSouth(UNIT_FRIGATE, 1, 0);
  cUnit* mid = ShipSouth(UNIT_FRIGATE, 1, 300);
  cUnit* east = ShipSouth(UNIT_FRIGATE, 1, 600);
  west->m_iFleet = 4;
  east->m_iFleet = 9;
  Pass(true);
  EXPECT_EQ(Snap(mid)->m_iFleet, 4);
  EXPECT_EQ(Snap(west)->m_iFleet, 4);
  EXPECT_EQ(Snap(east)->m_iFleet, 4);
  EXPECT_EQ(g_aAIGroups[4].m_nMembers, 3);
  EXPECT_EQ(g_aAIGroups[9].m_nMembers, 0);
}

// A later ship may join from farther off than the 400 km of the first pass: 450 km is still near
// enough, 600 is not. The human's ship is well within reach at 100 km and still gets no id.
TEST_F(AIFleetTest, NewWarshipsJoinTheirNationsFleetOrFoundOneButTheLocalHumansStayAlone) {
  struct Case { u8 kind; f64 km; bool joins; bool fleet; } cases[] = {
      {PLAYER_COMPUTER, 450, true, true},
      {PLAYER_COMPUTER, 600, false, true},
      {PLAYER_LOCAL_HUMAN, 100, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.km);
    Fresh();
    g_aPlayers[1].m_nKind = c.kind;
    cUnit* old = ShipSouth(UNIT_FRIGATE, 1, 0);
    old->m_iFleet = 7;
    // The old ship's group 7 has to stand before the new ship appears, so that the next pass meets
    // an unnumbered ship beside an existing fleet.
    Pass(false);
    cUnit* fresh = ShipSouth(UNIT_FRIGATE, 1, c.km);
    Pass(false);
    const i32 id = Snap(fresh)->m_iFleet;
    EXPECT_EQ(id >= 0, c.fleet);
    EXPECT_EQ(id == 7, c.joins);
    if (c.fleet && !c.joins) {
      EXPECT_EQ(id, 0);  // the lowest id nobody carries
      EXPECT_EQ(g_aAIGroups[id].m_pLead, Snap(fresh));
    }
    if (c.joins) {
      Pass(false);  // counted from the next pass
      EXPECT_EQ(g_aAIGroups[7].m_nMembers, 2);
    }
  }
}

// Both ships start with id 5, but a group has one owner. The computer's stranger founds a fleet of
// its own under the lowest free id, 0, while the local human's is left at -1.
TEST_F(AIFleetTest, AStrangerInAnotherOwnersFleetLosesTheIdAtTheRebuild) {
  struct Case { u8 kind; i32 expected; } cases[] = {{PLAYER_COMPUTER, 0}, {PLAYER_LOCAL_HUMAN, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Fresh();
    g_aPlayers[2].m_nKind = c.kind;
    cUnit* own = ShipSouth(UNIT_FRIGATE, 1, 0);
    cUnit* stranger = ShipSouth(UNIT_FRIGATE, 2, 50);
    own->m_iFleet = 5;
    stranger->m_iFleet = 5;
    Pass(false);
    EXPECT_EQ(Snap(own)->m_iFleet, 5);
    EXPECT_EQ(g_aAIGroups[5].m_nMembers, 1);
    EXPECT_EQ(Snap(stranger)->m_iFleet, c.expected);
  }
}

TEST_F(AIFleetTest, MergingPastTheMemberPoolLeavesBothGroups) {
  cUnit* a = ShipSouth(UNIT_FRIGATE, 1, 0);
  // At 1000 km the passes leave the two groups apart, so the merge below is the only thing that
  // can join them.
  cUnit* b = ShipSouth(UNIT_FRIGATE, 1, 1000);
  a->m_iFleet = 1;
  b->m_iFleet = 2;
  Pass(false);
  ASSERT_EQ(g_aAIGroups[1].m_nMembers, 1);
  ASSERT_EQ(g_aAIGroups[2].m_nMembers, 1);
  const i32 used = g_nAIGroupMembersUsed;
  // With one member in each group the sum is exactly the capacity, and that already counts as
  // full. The refusal must come before anything is changed, which the next three checks confirm.
  g_nAIGroupMembersUsed = AI_FLEET_MEMBER_CAPACITY - 2;  // used + both counts reach the pool
  EXPECT_FALSE(MergeGroups(&g_aAIGroups[1], &g_aAIGroups[2], AI));
  EXPECT_EQ(g_aAIGroups[1].m_nMembers, 1);
  EXPECT_EQ(g_aAIGroups[2].m_nId, 2);
  EXPECT_EQ(Snap(b)->m_iFleet, 2);
  // With the true count back, the same call finds room, so the refusal was due to the pool alone.
  g_nAIGroupMembersUsed = used;
  EXPECT_TRUE(MergeGroups(&g_aAIGroups[1], &g_aAIGroups[2], AI));
  EXPECT_EQ(g_aAIGroups[1].m_nMembers, 2);
  EXPECT_TRUE(g_aAIGroups[1].Contains(Snap(b)));
  // The absorbed group gives up its id, and its ship's snapshot copy carries the new one at once,
  // with no pass or replay in between.
  EXPECT_EQ(g_aAIGroups[2].m_nId, -1);
  EXPECT_EQ(Snap(b)->m_iFleet, 1);
}

// Both needs lie at the first carrier's own position, so it is the first choice for each. 1.98 +
// 0.02 reaches 2.0 and brings in the second carrier; 1.97 + 0.02 stays below and the first takes
// both.
TEST_F(AIFleetTest, ACarrierLoadedToTheLimitTakesNoFurtherCover) {
  struct Case { f32 first; bool secondCarrierNeeded; } cases[] = {{1.98f, true}, {1.97f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    Fresh();
    cUnit* a = ShipSouth(UNIT_CARRIER, 1, 0);
    cUnit* b = ShipSouth(UNIT_CARRIER, 1, 20);
    a->m_iFleet = 0;
    b->m_iFleet = 1;
    Pass(false);
    f32 points[2][3];
    Copy3(points[0], Snap(a)->m_afPosition);
    Copy3(points[1], Snap(a)->m_afPosition);
    const f32 needs[2] = {c.first, 0.02f};
    g_aAIGroups[1].m_nFlags = AI_GROUP_AIR_COVER;  // cleared by the call
    MarkCarrierGroupsForAirCover(1, points, needs, 2, AI);
    EXPECT_TRUE(g_aAIGroups[0].m_nFlags & AI_GROUP_AIR_COVER);
    EXPECT_EQ((g_aAIGroups[1].m_nFlags & AI_GROUP_AIR_COVER) != 0, c.secondCarrierNeeded);
  }
}

TEST_F(AIFleetTest, FleetDamageGrades) {
  struct Case { f32 a, b; bool damaged, badly; } cases[] = {
      {1.0f, 1.0f, false, false}, {0.85f, 0.85f, true, false}, {0.81f, 1.0f, false, false}, {0.81f, 0.95f, true, false},
      {0.79f, 1.0f, true, false}, {0.44f, 1.0f, true, true},   {0.69f, 0.69f, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a);
    Fresh();
    cUnit* a = ShipSouth(UNIT_FRIGATE, 1, 0);
    cUnit* b = ShipSouth(UNIT_FRIGATE, 1, 10);
    a->m_fStrength = c.a;
    b->m_fStrength = c.b;
    // A snapshot without a pass is enough, because the assessment takes a plain array of members
    // and needs no group.
    TakeAISnapshot();
    cUnit* members[2] = {Snap(a), Snap(b)};
    bool badly = false, damaged = false;
    f32 cost = 0;
    AssessFleetDamage(members, 2, &badly, &damaged, &cost);
    EXPECT_EQ(damaged, c.damaged);
    EXPECT_EQ(badly, c.badly);
    const f32 frigate = f32(g_aUnitTypes[UNIT_FRIGATE].m_nCost);
    // Half the price of the missing strength: two frigates at 0.85 lack 0.3 together, which costs
    // 0.15 of a frigate. A fleet graded sound reports 0 even when some strength is missing.
    EXPECT_FLOAT_EQ(cost, c.damaged ? 0.5f * frigate * ((1 - c.a) + (1 - c.b)) : 0.0f);
  }
}

TEST_F(AIFleetTest, OnlyAGroupWithAFrigateStrikesAnEnemyShip) {
  struct Case { i32 type; bool strikes; } cases[] = {{UNIT_BATTLESHIP, false}, {UNIT_FRIGATE, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Fresh();
    SetRelation(1, 2, RELATION_WAR);
    g_aWarTargetFlags[1][2] = 0x2;
    cUnit* own = ShipSouth(c.type, 1, 0);
    // This battleship carries no id and joins fleet 3 during the passes, which gives the two
    // members asserted below. Only the type of the first ship differs between the cases.
    ShipSouth(UNIT_BATTLESHIP, 1, 5);
    cUnit* enemy = ShipSouth(UNIT_TRANSPORT, 2, 100);
    own->m_iFleet = 3;
    Pass(false);
    Pass(false);  // the group's lead and tallies of a pass the test can look at
    cAIGroup& g = g_aAIGroups[3];
    ASSERT_EQ(g.m_nMembers, 2);
    // The passes may have left orders and marks behind. Clearing both means that the bytes counted
    // below come from the direct call alone.
    ResetAIOrderQueues();
    AIClearPassMarks(AI);
    EXPECT_EQ(StrikeSeaTarget(AI, &g, true, 1), c.strikes);
    if (c.strikes) {
      // 100 km off: every member attacks at once.
      EXPECT_EQ(Snap(own)->m_nAIActivity, AI_ACT_STRIKE_AT_SEA);
      EXPECT_GT(g_nAIOrderBytes, 0u);
    }
    (void)enemy;
  }
}

// Here km is the distance allowed, not the spacing, which is fixed at 100 km. Limits of 50 and 0
// leave a straggler to call in; 150 covers both ships, so nothing is ordered.
TEST_F(AIFleetTest, RegroupCallsStragglersBeyondTheDistance) {
  struct Case { f32 km; bool acts; } cases[] = {{50, true}, {0, true}, {150, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.km);
    Fresh();
    cUnit* a = ShipSouth(UNIT_FRIGATE, 1, 0);
    cUnit* b = ShipSouth(UNIT_FRIGATE, 1, 100);
    a->m_iFleet = b->m_iFleet = 0;
    Pass(false);
    Pass(false);
    ResetAIOrderQueues();
    AIClearPassMarks(AI);
    EXPECT_EQ(Regroup(&g_aAIGroups[0], c.km, AI), c.acts);
    EXPECT_EQ(g_nAIOrderBytes > 0, c.acts);
  }
}

class AISeaTransportTest : public AIFleetTest {
 protected:
  // An enemy city of nation 2 on the east island with its harbour at the sea point between the
  // islands; nation 1 is at war with it.
  cCity* EnemyHarbourCity(i32 defenders) {
    SetRelation(1, 2, RELATION_WAR);
    g_aWarTargetFlags[1][2] = 0x3;
    cCity* c = static_cast<cCity*>(FacilityAt(FACILITY_CITY, 10, 2, 0, 2.3, 1000));
    c->m_iRoutePoint = LandPointNear(0, 2.3);  // the attack on it is weighed from its point
    c->m_nHarbours = 1;
    c->m_anHarbourPoints[0] = u16(PointNear(0, 0, true));
    // The harbour is stored both as a point index and as a position. Copying the position from the
    // point keeps the two in agreement.
    Copy3(c->m_aafHarbours[0], g_aStrategicPoints[c->m_anHarbourPoints[0]].m_afPos);
    for (i32 i = 0; i < defenders; ++i) ArmyAt(UNIT_INFANTRY, 2, 0, 2.3);
    return c;
  }
  // The load is linked both ways, the transport naming its cargo and the infantry its carrier, so
  // both handles must be set. The transport has no fleet until GroupOf gives it one.
  cUnit* LoadedTransport(f64 lat, f64 lon) {
    cUnit* t = ArmyAt(UNIT_TRANSPORT, 1, lat, lon);
    cUnit* inf = ArmyAt(UNIT_INFANTRY, 1, lat, lon);
    static_cast<cTransport*>(t)->m_hCargo = GetUnitHandle(inf);
    static_cast<cInfantry*>(inf)->m_hCarrier = GetUnitHandle(t);
    return t;
  }
  // Puts the ship in fleet 0 and leaves the group as a mission would find it, with an empty order
  // buffer. The nation passes are switched off in this fixture, so the alliance blocs have to be
  // found by hand. Returns null when the group came out empty, which callers assert against.
  cAIGroup* GroupOf(cUnit* live) {
    live->m_iFleet = 0;
    Pass(false);
    Pass(false);
    ResetAIOrderQueues();
    AIClearPassMarks(AI);
    AIFindAllianceBlocs(1);  // as nation 1's passes begin
    return g_aAIGroups[0].m_nMembers > 0 ? &g_aAIGroups[0] : nullptr;
  }
};

// Nation 1 owns nothing but the transport, so there is no infantry to fetch. The city is
// undefended and its harbour is shown to be in reach first, which rules out the other reasons for
// a refusal.
TEST_F(AISeaTransportTest, EmptyTransportsWithoutASurplusAnywhereDoNotLoad) {
  EnemyHarbourCity(0);
  cAIGroup* g = GroupOf(ArmyAt(UNIT_TRANSPORT, 1, 0, -1));
  ASSERT_NE(g, nullptr);
  bool reachable = false;
  i32 harbour = -1;
  ChooseLandingTarget(AI, g, &harbour, true, &reachable, 1.0f);
  ASSERT_TRUE(reachable);  // a landing harbour lies in reach: the missing surplus is what stops it
  EXPECT_FALSE(SeaTransportMission(AI, g, 1));
  EXPECT_EQ(g_nAIOrderBytes, 0u);
}

TEST_F(AISeaTransportTest, ALoadedGroupSailsForATargetItCanTakeElseWaitsForSupport) {
  struct Case { i32 defenders; bool ordered; } cases[] = {{0, true}, {6, false}};  // 6: too strong for one infantry
  for (const Case& c : cases) {
    SCOPED_TRACE(c.defenders);
    Fresh();
    // Fresh leaves facilities standing, and each case creates its city in the same slot 10.
    ClearFacilityPool();
    EnemyHarbourCity(c.defenders);
    cUnit* t = LoadedTransport(0, -1);
    cAIGroup* g = GroupOf(t);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(SeaTransportMission(AI, g, 1), c.ordered);
    EXPECT_EQ((g->m_nFlags & AI_GROUP_WAITS_FOR_SUPPORT) != 0, !c.ordered);
    // Delivering is set in both cases: a group that waits for support still has its cargo to land.
    EXPECT_TRUE(g->m_nFlags & AI_GROUP_DELIVERING);
    if (c.ordered) {
      EXPECT_EQ(Snap(t)->m_nAIActivity, AI_ACT_SAIL_TO_LANDING_CITY);  // 110 km off: sails first
    }
  }
}

TEST_F(AISeaTransportTest, ALandingStartsOnlyWithEveryLoadedTransportAtTheHarbour) {
  // Kilometres from the harbour point, along the meridian.
  struct Case { f64 km; bool dropsOff; } cases[] = {{10, true}, {30, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.km);
    Fresh();
    ClearFacilityPool();
    cCity* city = EnemyHarbourCity(0);
    const u32 hp = city->m_anHarbourPoints[0];
    // 10 km is 0.09 degrees south of the harbour point and counts as being there; 30 km is 0.27
    // degrees and does not, so the transport sails on first.
    cAIGroup* g = GroupOf(LoadedTransport(-c.km / kKmPerDegree, 0));
    ASSERT_NE(g, nullptr);
    LandCargo(g, hp, city->m_afPosition, AI_ACT_SAIL_TO_LANDING_CITY, false, AI);
    // The group's members are snapshot copies already, so the activity is read without Snap().
    cUnit* t = g->m_ppMembers[0];
    EXPECT_EQ(t->m_nAIActivity, c.dropsOff ? AI_ACT_DROP_CARGO : AI_ACT_SAIL_TO_LANDING_CITY);
  }
}

TEST_F(AIFleetTest, ADamagedFleetRepairsOnlyNearAShipyardABadlyDamagedOneAnywhere) {
  // The fleet lies at 4 degrees south: the southern sea point is a quarter day off, the northern two.
  struct Case { f32 strength; f64 yardLat; bool repairs; } cases[] = {
      {0.85f, -5, true}, {0.85f, 5, false}, {0.40f, 5, true}, {1.0f, -5, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.strength << " " << c.yardLat);
    Fresh();
    ClearFacilityPool();
    auto* yard = static_cast<cShipyard*>(FacilityAt(FACILITY_SHIPYARD, 20, 1, c.yardLat, 0));
    // The distance to a yard is measured over water, so it needs a sea point of its own; the
    // nearest one to its latitude is taken.
    yard->m_nSeaPoint = u16(PointNear(c.yardLat, 0, true));
    cUnit* a = ArmyAt(UNIT_FRIGATE, 1, -4, 0);
    cUnit* b = ArmyAt(UNIT_FRIGATE, 1, -4.1, 0);
    a->m_fStrength = b->m_fStrength = c.strength;
    a->m_iFleet = b->m_iFleet = 0;
    Pass(false);
    Pass(false);
    ResetAIOrderQueues();
    AIClearPassMarks(AI);
    cAIGroup& g = g_aAIGroups[0];
    bool badly = false, damaged = false;
    f32 cost = 0;
    // RepairFleet is handed the grades instead of working them out, so they are taken from the
    // same members first. 0.85 is damaged, 0.40 badly damaged, and 1.0 neither, which keeps it
    // from repairing even with a yard close by.
    AssessFleetDamage(g.m_ppMembers, g.m_nMembers, &badly, &damaged, &cost);
    EXPECT_EQ(RepairFleet(&g, 1, badly, damaged, AI), c.repairs);
    if (c.repairs) {
      EXPECT_EQ(Snap(a)->m_nAIActivity, AI_ACT_REPAIR);
      EXPECT_EQ(Snap(b)->m_nAIActivity, AI_ACT_REPAIR);
    }
  }
}

TEST_F(AIFleetTest, AnEnemyAboveTheGroupsStrengthMakesEveryHomePatrolPointWorthless) {
  // enemy: strength of an enemy frigate near home against the group's 1.0 (0: none).
  struct Case { f32 enemy; bool patrols; } cases[] = {{0.0f, true}, {0.5f, true}, {1.1f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.enemy);
    Fresh();
    ClearFacilityPool();
    SetRelation(1, 2, RELATION_WAR);
    cCity* home = static_cast<cCity*>(FacilityAt(FACILITY_CITY, 10, 1, -2.5, -3, 1000));
    home->m_nHarbours = 1;
    home->m_anHarbourPoints[0] = u16(PointNear(-5, 0, true));
    Copy3(home->m_aafHarbours[0], g_aStrategicPoints[home->m_anHarbourPoints[0]].m_afPos);
    cUnit* own = ArmyAt(UNIT_FRIGATE, 1, -4, 0);
    own->m_iFleet = 0;
    // The enemy lies half a degree, about 56 km, from the sea point nearest 5 degrees south that
    // serves as the home harbour. Strength 0 places no ship at all.
    if (c.enemy > 0) ArmyAt(UNIT_FRIGATE, 2, -5.5, 0)->m_fStrength = c.enemy;
    Pass(false);
    Pass(false);
    ResetAIOrderQueues();
    AIClearPassMarks(AI);
    cAIGroup& g = g_aAIGroups[0];
    // The enemy strengths are chosen around this figure: 0.5 is below it and the patrol goes out,
    // 1.1 is above it and no point is worth sailing to.
    ASSERT_FLOAT_EQ(g.Strength(), 1.0f);
    EXPECT_EQ(PatrolHomeWaters(&g, 1, AI), c.patrols);
    if (!c.patrols) continue;
    EXPECT_EQ(Snap(own)->m_nAIActivity, AI_ACT_PATROL);
  }
}
