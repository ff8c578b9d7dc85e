// The computer players' air network, air missions, nuclear strikes and the small tidy-up passes.
#include <cmath>
#include <vector>

#include "navigation/ai/ai_air.h"
#include "navigation/ai/ai_minor.h"
#include "navigation/ai/ai_nuclear.h"
#include "navigation/distance_tables.h"
#include "tests/navigation/ai_fixture.h"
#include "world/battles.h"

namespace {
constexpr i32 AI = THREAD_SLOT_AI;

// Degrees of longitude on the equator for a chord.
f64 DegreesForChord(f64 chord) { return 2.0 * std::asin(chord / 2.0) * 180.0 / 3.14159265358979; }
f64 FighterRangeDegrees(f64 ranges) { return DegreesForChord(ranges * g_aUnitTypes[UNIT_FIGHTER].m_fAirRange); }

u16 FighterLabelOfFacility(i32 slot) {
  for (u32 i = 0; i < g_AIAirNetwork.m_nBases; ++i)
    if (!g_AIAirNetwork.m_aBases[i].m_bCarrier && g_AIAirNetwork.m_aBases[i].m_iSlot == slot)
      return g_AIAirNetwork.m_aBases[i].m_nFighterLabel;
  return 0;
}

void PutBattle(i32 b, const f32 pos[3], std::initializer_list<cUnit*> units) {
  cBattle& battle = g_aBattles[b];
  battle.m_nCount = 0;
  for (cUnit* u : units) {
    battle.m_ahParticipants[battle.m_nCount++] = GetUnitHandle(u);
    u->m_iBattle = i16(b);
  }
  for (i32 a = 0; a < 3; ++a) battle.m_afPosition[a] = pos[a];
}
}  // namespace

TEST_F(AIWorldTest, AirbasesJoinOneFighterComponentWithinTwoRanges) {
  struct Case {
    f64 ranges;
    bool joined;
  } cases[] = {{1.9, true}, {2.1, false}};
  u32 slot = 10;
  u8 nation = 1;
  for (const Case& c : cases) {  // a nation and two slots of its own per case
    Computer(nation);
    FacilityAt(FACILITY_AIRBASE, slot, nation, 0, 0);
    FacilityAt(FACILITY_AIRBASE, slot + 1, nation, 0, FighterRangeDegrees(c.ranges));
    TakeAISnapshot();
    AIBuildAirHopGraph(AI);
    EXPECT_NE(FighterLabelOfFacility(i32(slot)), 0) << c.ranges;
    EXPECT_EQ(FighterLabelOfFacility(i32(slot)) == FighterLabelOfFacility(i32(slot + 1)), c.joined) << c.ranges;
    slot += 2;
    ++nation;
  }
}

TEST_F(AIWorldTest, AirNetworkHoldsManyBasesInRangeAndCarriersHaveNoBomberComponent) {
  // 100 airbases all within hop range of one another (9,900 links as pairs), and carriers at sea:
  // everything fits, one fighter component for all, carriers bomber label 0.
  Computer(1);
  for (u32 i = 0; i < 100; ++i) FacilityAt(FACILITY_AIRBASE, 100 + i, 1, 0.01 * (i % 10), 10 + 0.01 * (i / 10));
  cUnit* carrier = ArmyAt(UNIT_CARRIER, 1, 0.5, 10.5);
  cUnit* far = ArmyAt(UNIT_CARRIER, 1, 0.5, 10.5 + FighterRangeDegrees(3.0));
  cUnit* fighter = ArmyAt(UNIT_FIGHTER, 1, 0.2, 10.2);
  cUnit* bomber = ArmyAt(UNIT_BOMBER, 1, 0.2, 10.2);
  TakeAISnapshot();
  AIBuildAirHopGraph(AI);
  const cAIAirNetwork& n = g_AIAirNetwork;
  ASSERT_EQ(n.m_anAirbases[1], 100u);
  ASSERT_EQ(n.m_anCarriers[1], 2u);
  const u16 fighterLabel = FighterLabelOfFacility(100);
  for (u32 i = 0; i < n.m_nBases; ++i) {
    const cAIAirBase& b = n.m_aBases[i];
    if (b.m_bCarrier) {
      EXPECT_EQ(b.m_nBomberLabel, 0);
      EXPECT_EQ(b.m_nFighterLabel == fighterLabel, b.m_iSlot == AIUnitSlot(Snap(carrier)));
    } else {
      EXPECT_EQ(b.m_nFighterLabel, fighterLabel);
      EXPECT_NE(b.m_nBomberLabel, 0);
    }
  }
  EXPECT_NE(g_anAIAirComponent[AIUnitSlot(Snap(far))], fighterLabel);  // carriers are no aircraft
  EXPECT_EQ(g_anAIAirComponent[AIUnitSlot(Snap(fighter))], fighterLabel);
  const u16 bomberLabel = g_anAIAirComponent[AIUnitSlot(Snap(bomber))];
  EXPECT_NE(bomberLabel, 0);
  EXPECT_FLOAT_EQ(n.m_afStrength[fighterLabel], fighter->m_fStrength);
  EXPECT_FLOAT_EQ(n.m_afStrength[bomberLabel], bomber->m_fStrength);
  // Bombers find no base at a carrier; fighters do.
  f32 at[3];
  LatLon(0.5, 10.5 + FighterRangeDegrees(3.0), at);
  EXPECT_TRUE(HasAirBaseInRange(1, at, UNIT_FIGHTER));
  EXPECT_NE(NearestBaseComponent(1, at, UNIT_BOMBER, false), 0);
  EXPECT_EQ(NearestBaseComponent(1, at, UNIT_BOMBER, true), 0);
}

TEST_F(AIWorldTest, FightersBeyondAirbaseRangeMakeAtMostEightCoverPoints) {
  Computer(1);
  Computer(2);
  FacilityAt(FACILITY_AIRBASE, 10, 1, 0, 0);
  // Nine battles 1.1 fighter ranges away, and one within range that needs no cover.
  for (i32 b = 0; b < 10; ++b) {
    const f64 lon = b == 9 ? FighterRangeDegrees(0.5) : FighterRangeDegrees(1.1);
    cUnit* f = ArmyAt(UNIT_FIGHTER, 1, 0.3 * b, lon);
    cUnit* g = ArmyAt(UNIT_FIGHTER, 1, 0.3 * b, lon);
    cUnit* e = ArmyAt(UNIT_INFANTRY, 2, 0.3 * b, lon);
    f32 p[3];
    LatLon(0.3 * b, lon, p);
    PutBattle(b == 9 ? 0 : b + 1, p, {f, g, e});
  }
  TakeAISnapshot();
  AIBuildAirHopGraph(AI);
  AIFindBattlesBeyondAirbaseRange(AI, 1);
  ASSERT_EQ(g_nAICoverPoints, 8u);
  for (u32 k = 0; k < 8; ++k) {
    EXPECT_EQ(g_aAICoverPoints[k].m_iBattle, i32(k + 1));
    EXPECT_FLOAT_EQ(g_aAICoverPoints[k].m_fNeed, 2.0f);  // both fighters of the battle
  }
}

TEST_F(AIWorldTest, AirMissionsGoOnlyWhereFriendsFight) {
  // A battle with nobody on the nation's side but its own aircraft gets no support; one with a
  // friendly infantry does.
  Computer(1);
  Computer(2);
  FacilityAt(FACILITY_AIRBASE, 10, 1, 0, 0);
  for (bool friends : {false, true}) {
    cUnit* own = ArmyAt(friends ? UNIT_INFANTRY : UNIT_FIGHTER, 1, 1, 1);
    cUnit* foe = ArmyAt(UNIT_INFANTRY, 2, 1, 1);
    f32 p[3];
    LatLon(1, 1, p);
    PutBattle(0, p, {own, foe});
    cUnit* bomber = ArmyAt(UNIT_BOMBER, 1, 0, 0.1);
    TakeAISnapshot();
    ResetAIOrderQueues();
    AIClearPassMarks(AI);
    AIBuildAirHopGraph(AI);
    AIPlanAirMissions(AI, 1);
    EXPECT_EQ(Snap(bomber)->m_pAIOrderRecord != nullptr, friends);
    for (cUnit* u : {own, foe, bomber}) {
      u->m_fStrength = 0;  // out of the next case
      u->m_iBattle = -1;
    }
    g_aBattles[0].m_nCount = 0;
  }
}

TEST_F(AIWorldTest, SoundCarriersTakeAtMostTwoEscorts) {
  struct Case {
    f32 strength;
    bool underRepair;
    i32 escorts;
  } cases[] = {{1.0f, false, 2}, {0.3f, false, 0}, {1.0f, true, 0}};
  u8 nation = 1;
  std::vector<cUnit*> fighters[3];
  for (const Case& c : cases) {  // a nation of its own per case, all in one snapshot
    Computer(nation);
    cUnit* carrier = ArmyAt(UNIT_CARRIER, nation, 0, 3 + nation);
    carrier->m_fStrength = c.strength;
    if (c.underRepair) {
      auto* repair = static_cast<cTaskRepair*>(CreateTask(TASK_REPAIR));
      repair->m_nState = 2;
      carrier->m_iTask = GetTaskIndex(repair);
    }
    for (i32 i = 0; i < 3; ++i) fighters[nation - 1].push_back(ArmyAt(UNIT_FIGHTER, nation, 0.1 * i, 3 + nation));
    ++nation;
  }
  TakeAISnapshot();
  ResetAIOrderQueues();
  AIClearPassMarks(AI);
  AIBuildAirHopGraph(AI);
  for (i32 k = 0; k < 3; ++k) {
    AIPlanAirMissions(AI, k + 1);
    i32 escorting = 0;
    for (cUnit* f : fighters[k]) escorting += Snap(f)->m_pAIOrderRecord != nullptr;
    EXPECT_EQ(escorting, cases[k].escorts) << k;
    if (cases[k].escorts) {
      EXPECT_NE(Snap(fighters[k][0])->m_pAIOrderRecord, nullptr);  // nearest pairs first
    }
  }
}

TEST_F(AIWorldTest, PlanesComeHomeOnlyWhenThreatened) {
  Computer(1);
  Computer(2);
  FacilityAt(FACILITY_AIRBASE, 10, 1, 0, -2.5);
  FacilityAt(FACILITY_CITY, 11, 1, 0, -1.5);
  cUnit* calm = ArmyAt(UNIT_FIGHTER, 1, 0, 12);  // far from any base, nobody near
  cUnit* threatened = ArmyAt(UNIT_FIGHTER, 1, 0, 1.0);
  ArmyAt(UNIT_INFANTRY, 2, 0, 1.05);
  TakeAISnapshot();
  AIClearPassMarks(AI);
  AIBuildAirHopGraph(AI);
  f32 out[3], city[3];
  EXPECT_FALSE(FindSafeBaseForPlane(AI, Snap(calm), out));
  ASSERT_TRUE(FindSafeBaseForPlane(AI, Snap(threatened), out));
  LatLon(0, -1.5, city);
  EXPECT_LT(Dist3(out, city), 1e-5f);  // the nearer of the two, both its own
  AIRebaseIdlePlanes(AI, 1);
  EXPECT_EQ(Snap(threatened)->m_nAIActivity, AI_ACT_RETURN_TO_BASE);
  EXPECT_EQ(Snap(calm)->m_pAIOrderRecord, nullptr);
}

// The safe base as the plain scans find it: every non-allied army and city asked about every place.
static bool PlainSafeBase(const cUnit* plane, f32 out[3]) {
  const f32 chord = 0.03141593f;
  const i32 owner = plane->m_nOwner;
  auto threatened = [&](const f32* p) {
    return AIIsNonAlliedArmyNear(p, chord, owner) || AIIsNonAlliedCityNear(p, chord, owner);
  };
  if (!threatened(plane->m_afPosition)) return false;
  const u16 component = g_anAIAirComponent[AIUnitSlot(plane)];
  i32 best = -1;
  bool bestOwn = false;
  f32 bestD = 1e30f;
  for (i32 c = 0; c <= AIFacilityHighestIndex(); ++c) {
    const cAIFacilityCopy* f = AIFacility(c);
    if (!f || f->m_nOwner == OWNER_OUT_OF_PLAY) continue;
    if (f->m_nType != FACILITY_CITY && !(f->m_nType == FACILITY_AIRBASE && f->m_hParent == 0)) continue;
    if (AIRelation(f->m_nOwner, owner) < RELATION_ALLIED) continue;
    const f32* p = AIFacilityRecord(c)->m_afPosition;
    if (NearestBaseComponent(owner, p, plane->m_nType, false) != component || threatened(p)) continue;
    const bool own = f->m_nOwner == owner;
    const f32 d = Dist3(plane->m_afPosition, p);
    if ((own && !bestOwn) || (own == bestOwn && d < bestD)) {
      best = c;
      bestOwn = own;
      bestD = d;
    }
  }
  if (best < 0) return false;
  Copy3(out, AIFacilityRecord(best)->m_afPosition);
  return true;
}

TEST_F(AIWorldTest, SafeBasesEqualThePlainScansAmongScatteredThreats) {
  // Nation 1 with an ally (2) and an enemy (3), everything scattered at random over a band of
  // latitudes so that threats stand on both sides of the bands the search sorts them into.
  Computer(1);
  Computer(2);
  Computer(3);
  SetRelation(1, 2, RELATION_ALLIED);
  SetRelation(1, 3, RELATION_WAR);
  u32 seed = 777;
  auto draw = [&](f64 lo, f64 hi) {
    seed = seed * 1664525u + 1013904223u;
    return lo + (hi - lo) * f64(seed >> 8) / f64(1u << 24);
  };
  FacilityAt(FACILITY_AIRBASE, 1, 1, 0, -4);
  FacilityAt(FACILITY_AIRBASE, 2, 2, 0, 20);
  for (u32 k = 0; k < 60; ++k) FacilityAt(FACILITY_CITY, 10 + k, u8(1 + k % 3), draw(-10, 10), draw(-20, 20));
  for (u32 k = 0; k < 30; ++k) ArmyAt(UNIT_INFANTRY, 3, draw(-10, 10), draw(-20, 20));
  std::vector<cUnit*> planes;
  for (u32 k = 0; k < 60; ++k) planes.push_back(ArmyAt(k % 2 ? UNIT_FIGHTER : UNIT_BOMBER, 1, draw(-10, 10), draw(-20, 20)));
  TakeAISnapshot();
  AIClearPassMarks(AI);
  AIBuildAirHopGraph(AI);
  u32 rebased = 0;
  std::vector<bool> found;
  for (cUnit* p : planes) {
    f32 want[3] = {}, got[3] = {};
    const bool plain = PlainSafeBase(Snap(p), want);
    ASSERT_EQ(FindSafeBaseForPlane(AI, Snap(p), got), plain);
    if (plain) {
      EXPECT_EQ(std::memcmp(want, got, sizeof(want)), 0);
    }
    found.push_back(plain);
    rebased += plain;
  }
  ASSERT_GT(rebased, 3u);
  ASSERT_LT(rebased, planes.size());
  // The pass over all the nation's planes decides each as the plain scan did.
  AIRebaseIdlePlanes(AI, 1);
  for (size_t k = 0; k < planes.size(); ++k)
    EXPECT_EQ(Snap(planes[k])->m_nAIActivity == AI_ACT_RETURN_TO_BASE, found[k]) << k;
}

// --- Nuclear strikes --------------------------------------------------------------------------------

class AINuclearTest : public AIWorldTest {
 protected:
  void SetUp() override {
    AIWorldTest::SetUp();
    Computer(1);
    Computer(2);
    Computer(3);
    g_iLocalPlayer = 2;
    FacilityAt(FACILITY_CITY, 20, 2, -5.5, -2);
    auto* base = static_cast<cNuclearBase*>(FacilityAt(FACILITY_NUCLEAR_BASE, 21, 1, -3, 2));
    base->m_nMissileState = 2;
  }
  // The pass counter moved until (counter + nation) is a multiple of 32.
  void AlignPassCounter(i32 nation) {
    SetAINationPassesEnabled(false);
    while ((GetAIPassCounter() + u32(nation)) % 32 != 0) RunAIPass(false);
    SetAINationPassesEnabled(true);
  }
  u32 Launches() const { return g_AIOrderQueues.m_anCount[AI_QUEUE_NUCLEAR]; }
};

TEST_F(AINuclearTest, SevenInfantryOnALocalCityAreStruckOnTheNationsPassOnly) {
  for (i32 i = 0; i < 7; ++i) ArmyAt(UNIT_INFANTRY, 2, -5.5, -2);
  AlignPassCounter(1);
  for (i32 pass = 0; pass < 33; ++pass) {
    TakeAISnapshot();
    ResetAIOrderQueues();
    f32 target[3], value = 0;
    f32 base[3];
    LatLon(-3, 2, base);
    ASSERT_TRUE(ChooseNuclearTarget(base, 1, target, &value, AI));
    EXPECT_FLOAT_EQ(value, 7.0f);
    AIPlanNuclearStrike(1, AI);
    EXPECT_EQ(Launches(), (pass == 0 || pass == 32) ? 1u : 0u) << pass;
    SetAINationPassesEnabled(false);
    RunAIPass(false);
    SetAINationPassesEnabled(true);
  }
}

TEST_F(AINuclearTest, TargetsByRelationAndWorth) {
  struct Case {
    const char* what;
    u8 relation;       // of nation 1 towards the owner of the cluster
    i32 infantry;      // full infantry in the cluster on the local city
    i32 defenders;     // enemy infantry by the base (the base about to be lost)
    bool launched;
  } cases[] = {
      {"ally never", RELATION_ALLIED, 7, 0, false},
      {"peace can be", RELATION_PEACE, 7, 0, true},
      {"5000, base safe", RELATION_WAR, 5, 0, false},
      {"5000, base threatened", RELATION_WAR, 5, 4, true},
  };
  for (const Case& c : cases) {
    SetRelation(1, 2, c.relation);
    std::vector<cUnit*> made;
    for (i32 i = 0; i < c.infantry; ++i) made.push_back(ArmyAt(UNIT_INFANTRY, 2, -5.5, -2));
    for (i32 i = 0; i < c.defenders; ++i) made.push_back(ArmyAt(UNIT_INFANTRY, 3, -3, 2.02));
    SetRelation(1, 3, RELATION_WAR);
    AlignPassCounter(1);
    TakeAISnapshot();
    ResetAIOrderQueues();
    AIPlanNuclearStrike(1, AI);
    EXPECT_EQ(Launches(), c.launched ? 1u : 0u) << c.what;
    for (cUnit* u : made) u->m_fStrength = 0;  // out of the next case
  }
}

TEST_F(AINuclearTest, ProximityFallsAwayFromLocalCities) {
  cUnit* on = ArmyAt(UNIT_INFANTRY, 3, -5.5, -2);
  cUnit* far = ArmyAt(UNIT_INFANTRY, 3, -5.5, 20);
  TakeAISnapshot();
  EXPECT_FLOAT_EQ(ProximityToLocalPlayer(Snap(on), AI), 1.0f);
  const f32 p = ProximityToLocalPlayer(Snap(far), AI);
  EXPECT_GT(p, 0.0f);
  EXPECT_LT(p, 0.5f);
  g_iLocalPlayer = 9;  // no city: the far end of the scale, never zero
  TakeAISnapshot();
  EXPECT_GT(ProximityToLocalPlayer(Snap(on), AI), 0.0f);
}

// --- Minor passes -----------------------------------------------------------------------------------

TEST_F(AIWorldTest, WeakArmiesOnOneSpotMerge) {
  struct Case {
    f32 a, b;
    bool merged;
  } cases[] = {{0.5f, 0.5f, true}, {0.6f, 0.5f, false}, {0.3f, 0.6f, true}};
  Computer(1);
  for (const Case& c : cases) {
    cUnit* a = ArmyAt(UNIT_INFANTRY, 1, -5.5, -2);
    cUnit* b = ArmyAt(UNIT_INFANTRY, 1, -5.5, -2);
    a->m_fStrength = c.a;
    b->m_fStrength = c.b;
    TakeAISnapshot();
    ResetAIOrderQueues();
    AIMergeWeakUnits(AI, 1);
    ASSERT_EQ(g_AIOrderQueues.m_anCount[AI_QUEUE_MERGES], c.merged ? 1u : 0u) << c.a << " " << c.b;
    if (c.merged) {
      // The stronger receives; the first in slot order on equal strength.
      EXPECT_EQ(g_AIOrderQueues.m_aMerges[0].m_hReceiver, GetUnitHandle(c.b > c.a ? b : a));
    }
    a->m_fStrength = b->m_fStrength = 0;  // out of the next case
  }
}

TEST_F(AIWorldTest, OutOfPlayNationsGarrisonTheirCities) {
  struct Case {
    f64 km;
    bool inBattle;
    bool moves;
  } cases[] = {{50, false, true}, {5, false, false}, {50, true, false}};
  g_aPlayers[4].m_nKind = PLAYER_OUT_OF_PLAY;
  Computer(5);
  FacilityAt(FACILITY_CITY, 30, 4, -5.5, -2);
  for (const Case& c : cases) {
    cUnit* near = ArmyAt(UNIT_INFANTRY, 4, -5.5, -2 + c.km / 111.2);
    cUnit* other = ArmyAt(UNIT_CAVALRY, 4, -5.5, -2 + 60 / 111.2);
    cUnit* foe = ArmyAt(UNIT_INFANTRY, 5, -5.5, -2 + 60 / 111.2);
    if (c.inBattle) {
      f32 p[3];
      LatLon(-5.5, -2 + 60 / 111.2, p);
      PutBattle(0, p, {other, foe});
    }
    TakeAISnapshot();
    ResetAIOrderQueues();
    AIClearPassMarks(AI);
    AIGarrisonCities(4, AI);
    EXPECT_EQ(Snap(near)->m_pAIOrderRecord != nullptr, c.moves) << c.km << " " << c.inBattle;
    g_aBattles[0].m_nCount = 0;
    for (cUnit* u : {near, other, foe}) {
      u->m_fStrength = 0;  // out of the next case
      u->m_iBattle = -1;
    }
  }
}

TEST_F(AIWorldTest, DonationsGoToAlliesBeforeNationsAtPeace) {
  Computer(1);
  Computer(2);
  Computer(3);
  g_aPlayers[4].m_nKind = PLAYER_LOCAL_HUMAN;
  SetRelation(1, 2, RELATION_PEACE);
  SetRelation(1, 3, RELATION_ALLIED);
  SetRelation(1, 4, RELATION_ALLIED);
  TakeAISnapshot();
  ResetAIRandom();
  bool seen3 = false, seen4 = false;
  for (i32 i = 0; i < 64; ++i) {
    const i32 r = ChooseDonationRecipientNation(1);
    ASSERT_TRUE(r == 3 || r == 4) << r;
    seen3 |= r == 3;
    seen4 |= r == 4;
  }
  EXPECT_TRUE(seen3 && seen4);
  SetRelation(1, 3, RELATION_WAR);
  SetRelation(1, 4, RELATION_WAR);
  TakeAISnapshot();
  EXPECT_EQ(ChooseDonationRecipientNation(1), 2);
}

TEST_F(AIWorldTest, AirStrengthNearCountsAircraftOfTheReachingComponent) {
  Computer(1);
  FacilityAt(FACILITY_AIRBASE, 10, 1, 0, 0);
  ArmyAt(UNIT_FIGHTER, 1, 0, 0.1);
  cUnit* fighting = ArmyAt(UNIT_FIGHTER, 1, 0, 0.2);
  fighting->m_iBattle = 3;
  ArmyAt(UNIT_BOMBER, 1, 0, 0.1);
  TakeAISnapshot();
  AIBuildAirHopGraph(AI);
  f32 near[3], beyondFighters[3], beyondAll[3];
  LatLon(0, 1, near);
  LatLon(0, FighterRangeDegrees(1.1), beyondFighters);
  LatLon(0, DegreesForChord(1.1 * g_aUnitTypes[UNIT_BOMBER].m_fAirRange), beyondAll);
  EXPECT_FLOAT_EQ(AirStrengthNear(near, 1, 0.5f, AI), 2.5f);
  EXPECT_FLOAT_EQ(AirStrengthNear(beyondFighters, 1, 0.0f, AI), 1.0f);  // the bomber only
  EXPECT_FLOAT_EQ(AirStrengthNear(beyondAll, 1, 1.0f, AI), 0.0f);
}

TEST_F(AIWorldTest, OffensiveTargetsMustOutweighTheirDefence) {
  // Nation 1's city by land point 2, nation 2's by land point 0 on the same island, one infantry
  // of nation 2 defending (doubled: 2.0). An attack of exactly the defence scores 0.
  struct Case {
    f32 extra;
    bool chosen;
  } cases[] = {{0.0f, false}, {2.05f, false}, {3.0f, true}};
  Computer(1);
  Computer(2);
  SetRelation(1, 2, RELATION_WAR);
  g_aWarTargetFlags[1][2] = 1;
  FacilityAt(FACILITY_CITY, 40, 1, 2, -5)->m_iRoutePoint = 2;
  FacilityAt(FACILITY_CITY, 41, 2, 0, -3)->m_iRoutePoint = 0;
  ArmyAt(UNIT_INFANTRY, 2, 0, -3);
  SetAINationPassesEnabled(false);
  TakeAISnapshot();
  RunAIPass(false);  // the armies' points and the region table
  SetAINationPassesEnabled(true);
  ASSERT_LT(GetStrategicPointDistance(2, 0, AI), 9424u);
  const i32 region = g_anAICityRegion[40];
  ASSERT_NE(region, AI_REGION_NONE);
  for (const Case& c : cases) {
    i32 city = -1;
    f32 staging[3];
    EXPECT_EQ(ChooseOffensiveTarget(1, region, c.extra, &city, staging, AI), c.chosen) << c.extra;
    if (c.chosen) {
      EXPECT_EQ(city, 41);
    }
  }
}

TEST_F(AIWorldTest, IdleLandArmiesCloseRanksOnce) {
  Computer(1);
  cUnit* a = ArmyAt(UNIT_INFANTRY, 1, 0, -3.3);
  cUnit* b = ArmyAt(UNIT_INFANTRY, 1, 0, -3);
  cUnit* c = ArmyAt(UNIT_INFANTRY, 1, 0, -3);  // on b's spot: b and c are already together
  TakeAISnapshot();
  SetAINationPassesEnabled(false);
  RunAIPass(false);  // the armies' points
  SetAINationPassesEnabled(true);
  AIClearPassMarks(AI);
  AIPairIdleLandUnits(AI, 1);
  EXPECT_EQ(Snap(a)->m_nAIActivity, AI_ACT_REGROUP);
  EXPECT_NE(Snap(a)->m_pAIOrderRecord, nullptr);
  EXPECT_EQ(Snap(b)->m_pAIOrderRecord, nullptr);  // the partner stays
  EXPECT_EQ(Snap(c)->m_pAIOrderRecord, nullptr);
}
