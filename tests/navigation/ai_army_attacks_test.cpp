// Attacks of a computer nation on enemy armies: clusters, encirclement, formations and their pools,
// reinforcement plans of running battles, the subset value, the orders and the reinforcements.
#include "navigation/ai/ai_army_attacks.h"

#include <cmath>
#include <vector>

#include "core/byte_order.h"
#include "core/vec3.h"
#include "navigation/ai/ai_candidates.h"
#include "tests/navigation/ai_fixture.h"
#include "world/battles.h"
#include "world/tasks.h"

namespace {
constexpr i32 AI = THREAD_SLOT_AI;
constexpr i32 MAIN = THREAD_SLOT_MAIN;
constexpr i32 NATION = 1;
constexpr f64 kDeg = 3.14159265358979 / 180.0;

class AIArmyAttackTest : public AIWorldTest {
 protected:
  void SetUp() override {
    AIWorldTest::SetUp();
    Computer(NATION);
  }
  void TearDown() override {
    SetAINationPassesEnabled(true);
    AIWorldTest::TearDown();
  }
  // The snapshot with every army's strategic point, after the world passes and no nation's.
  void Analyse() {
    SetAINationPassesEnabled(false);
    TakeAISnapshot();
    RunAIPass(false);
    SetAINationPassesEnabled(true);
  }
  // An army at a compass bearing (degrees from north, clockwise) and an arc (degrees) from a place.
  cUnit* ArmyFrom(i32 type, u8 owner, f64 lat, f64 lon, f64 bearing, f64 arc, f32 strength = 1.0f) {
    cUnit* u = ArmyAt(type, owner, lat + arc * std::cos(bearing * kDeg),
                      lon + arc * std::sin(bearing * kDeg) / std::cos(lat * kDeg));
    u->m_fStrength = strength;
    return u;
  }
  cUnit* Army(i32 type, u8 owner, f64 lat, f64 lon, f32 strength) {
    cUnit* u = ArmyAt(type, owner, lat, lon);
    u->m_fStrength = strength;
    return u;
  }
  static u32 Plans() { return g_anAIAttackPlanCount[NATION]; }
  static bool Ordered(cUnit* live) { return (Snap(live)->m_nFlagsC & UNIT_C_AI_ORDERED) != 0; }
  // The attack image of the army's record in this pass: its target's handle and approach direction.
  static bool AttackRecord(cUnit* live, PoolHandle* target, f32 approach[3]) {
    return AttackRecordOf(Snap(live), target, approach);
  }
  static bool AttackRecordOf(const cUnit* snap, PoolHandle* target, f32 approach[3]) {
    const u8* record = static_cast<const u8*>(snap->m_pAIOrderRecord);
    if (!record || GetU32(record + 4 + 4) != TASK_ATTACK) return false;
    *target = GetU32(record + 4 + 20);
    GetF32Array(record + 4 + 48, approach, 3);
    return true;
  }
};

f32 Angle(const f32 a[3], const f32 b[3]) { return std::acos(std::fmax(-1.0f, std::fmin(1.0f, Dot3(a, b)))); }
}  // namespace

TEST_F(AIArmyAttackTest, AnOwnersArmiesWithin50KmMakeOneTarget) {
  const struct {
    f64 km;
    u32 plans;
  } cases[] = {{40, 1}, {60, 2}};
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    Army(UNIT_INFANTRY, 2, -4, -1, 0.2f);
    ArmyFrom(UNIT_INFANTRY, 2, -4, -1, 90, c.km / 111.1, 0.2f);
    Army(UNIT_CAVALRY, NATION, -4.8, -0.5, 1.0f);
    Army(UNIT_CAVALRY, NATION, -4.9, -0.5, 1.0f);
    Analyse();
    AIPlanAttacksOnArmies(AI, NATION);
    EXPECT_EQ(Plans(), c.plans) << c.km << " km";
    for (u32 p = 0; p < g_nAIAttackPlans; ++p) {
      EXPECT_EQ(g_aAIAttackPlans[p].m_nKind, AI_PLAN_ATTACK_ARMY);
      ASSERT_EQ(g_aAIAttackPlans[p].m_nFormations, 1);
      EXPECT_EQ(g_aAIAttackPlans[p].m_aFormations[0].m_nKind, AI_FORMATION_NEAREST);
    }
  }
}

TEST_F(AIArmyAttackTest, EncirclementClosesTheCircleAndKeepsTheNearestSpreadEvenly) {
  struct cAttacker {
    f64 bearing, arc;
    bool retained;
  };
  const struct {
    const char* name;
    std::vector<cAttacker> attackers;
    bool closes;
  } cases[] = {
      {"all to the north", {{-20, 0.8, true}, {0, 0.8, true}, {20, 0.8, true}}, false},
      // Each covers a little less than half the circle, more the nearer it stands (250 km apart).
      {"two opposite, far", {{0, 3.0, true}, {180, 3.0, true}}, false},
      {"two opposite, near", {{0, 0.8, true}, {180, 0.8, true}}, true},
      {"three at 120 degrees", {{0, 0.8, true}, {120, 0.8, true}, {240, 0.8, true}}, true},
      // The farthest goes (its neighbours still meet), the next farthest stays (they would not),
      // the third farthest goes; three remain.
      {"five around", {{0, 0.5, true}, {72, 0.6, true}, {144, 0.7, false}, {216, 0.8, true}, {288, 0.9, false}}, true},
      // An attacker on the target covers the whole circle by itself.
      {"one on the target", {{0, 0.0, true}, {90, 0.8, true}}, true},
  };
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    cUnit* target = Army(UNIT_INFANTRY, 2, -4, 0, 1.0f);
    std::vector<cUnit*> armies;
    for (const cAttacker& a : c.attackers) armies.push_back(ArmyFrom(UNIT_INFANTRY, NATION, -4, 0, a.bearing, a.arc));
    const i32 n = i32(armies.size());
    bool retained[8];
    f32 dirs[8][3];
    i32 kept = -1;
    ASSERT_EQ(PlanEncirclement(target, armies.data(), n, retained, &kept, dirs), c.closes) << c.name;
    if (!c.closes) continue;
    f32 sum[3] = {0, 0, 0};
    i32 expected = 0;
    for (i32 i = 0; i < n; ++i) {
      EXPECT_EQ(retained[i], c.attackers[i].retained) << c.name << " attacker " << i;
      EXPECT_NEAR(Length3(dirs[i]), 1.0f, 1e-5f) << c.name;
      if (!retained[i]) {
        f32 toTarget[3];
        Sub3(target->m_afPosition, armies[i]->m_afPosition, toTarget);
        Normalise3(toTarget);
        EXPECT_LT(Angle(dirs[i], toTarget), 1e-3f) << c.name << ": a dropped attacker heads straight in";
        continue;
      }
      ++expected;
      EXPECT_NEAR(Dot3(dirs[i], target->m_afPosition), 0.0f, 1e-5f) << c.name;  // in the tangent plane
      for (i32 k = 0; k < 3; ++k) sum[k] += dirs[i][k];
    }
    EXPECT_EQ(kept, expected) << c.name;
    EXPECT_GE(kept, 2) << c.name;
    EXPECT_LT(Length3(sum), 1e-4f) << c.name << ": the kept ones close in at equal angles";
  }
}

TEST_F(AIArmyAttackTest, EncirclementAtThePoleUsesTheSecondReference) {
  cUnit* target = Army(UNIT_INFANTRY, 2, -4, 0, 1.0f);
  const f32 pole[3] = {0, 0, 1};
  Copy3(target->m_afPosition, pole);
  cUnit* armies[3];
  for (i32 i = 0; i < 3; ++i) {
    armies[i] = Army(UNIT_INFANTRY, NATION, -4, 0.1 * i, 1.0f);
    const f32 a = f32(i) * 2.0943951f, s = 0.01f;
    armies[i]->m_afPosition[0] = s * std::sin(a);
    armies[i]->m_afPosition[1] = s * std::cos(a);
    armies[i]->m_afPosition[2] = std::sqrt(1.0f - s * s);
  }
  bool retained[3];
  f32 dirs[3][3];
  i32 kept = 0;
  ASSERT_TRUE(PlanEncirclement(target, armies, 3, retained, &kept, dirs));
  EXPECT_EQ(kept, 3);
  f32 sum[3] = {0, 0, 0};
  for (auto& d : dirs) {
    EXPECT_TRUE(std::isfinite(d[0]) && std::isfinite(d[1]) && std::isfinite(d[2]));
    EXPECT_NEAR(Length3(d), 1.0f, 1e-5f);
    for (i32 k = 0; k < 3; ++k) sum[k] += d[k];
  }
  EXPECT_LT(Length3(sum), 1e-4f);
}

TEST_F(AIArmyAttackTest, FormationsByTargetTypeAndDays) {
  const struct {
    const char* name;
    i32 targetType;
    i32 ringType;
    f32 ringDays;
    f32 armorDays;  // one more armor of the nation, south of the target; < 0 none
    std::vector<i32> formations;
  } cases[] = {
      {"infantry ringed by infantry, armor 1.2 days away",
       UNIT_INFANTRY,
       UNIT_INFANTRY,
       2.4f,
       1.2f,
       {AI_FORMATION_ENCIRCLE}},
      {"infantry ringed, armor 0.9 days away",
       UNIT_INFANTRY,
       UNIT_INFANTRY,
       2.4f,
       0.9f,
       {AI_FORMATION_ENCIRCLE, AI_FORMATION_NEAREST}},
      {"infantry ring too far", UNIT_INFANTRY, UNIT_INFANTRY, 2.6f, 1.2f, {}},
      {"armor ringed by armor 1.2 days away", UNIT_CAVALRY, UNIT_CAVALRY, 1.2f, -1, {AI_FORMATION_ENCIRCLE}},
      {"armor ringed by armor 1.35 days away", UNIT_CAVALRY, UNIT_CAVALRY, 1.35f, -1, {}},
      {"armor ringed by infantry", UNIT_CAVALRY, UNIT_INFANTRY, 0.5f, -1, {}},
  };
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    cAIAttackPlan plan{};
    plan.m_pTarget = Army(c.targetType, 2, -4, 0, 1.0f);
    plan.m_Candidates.Clear();
    plan.m_Candidates.Add(plan.m_pTarget, 0.0f);
    for (i32 b = 0; b < 3; ++b) plan.m_Candidates.Add(ArmyFrom(c.ringType, NATION, -4, 0, 120 * b, 0.8), c.ringDays);
    if (c.armorDays >= 0) plan.m_Candidates.Add(ArmyFrom(UNIT_CAVALRY, NATION, -4, 0, 180, 1.5), c.armorDays);
    g_nAIAttackMembers = g_nAIAttackDirections = 0;
    EXPECT_EQ(BuildPlanFormations(AI, &plan, NATION), !c.formations.empty()) << c.name;
    ASSERT_EQ(plan.m_nFormations, i32(c.formations.size())) << c.name;
    for (i32 f = 0; f < plan.m_nFormations; ++f) {
      EXPECT_EQ(plan.m_aFormations[f].m_nKind, c.formations[f]) << c.name;
      EXPECT_EQ(plan.m_aFormations[f].m_nCount, c.formations[f] == AI_FORMATION_ENCIRCLE ? 3 : 1) << c.name;
    }
  }
}

TEST_F(AIArmyAttackTest, AFormationThatDoesNotFitThePoolsIsNotFormed) {
  cAIAttackPlan plan{};
  plan.m_pTarget = Army(UNIT_INFANTRY, 2, -4, 0, 1.0f);
  plan.m_Candidates.Clear();
  for (i32 b = 0; b < 3; ++b) plan.m_Candidates.Add(ArmyFrom(UNIT_INFANTRY, NATION, -4, 0, 120 * b, 0.8), 1.0f);
  plan.m_Candidates.Add(ArmyFrom(UNIT_CAVALRY, NATION, -4, 0, 180, 1.5), 0.5f);
  const struct {
    u32 members, directions;
    std::vector<i32> formations;
  } cases[] = {
      {AI_ATTACK_MEMBER_CAPACITY - 4, 0, {AI_FORMATION_ENCIRCLE, AI_FORMATION_NEAREST}},  // exactly full
      {AI_ATTACK_MEMBER_CAPACITY - 3, 0, {AI_FORMATION_ENCIRCLE}},
      {AI_ATTACK_MEMBER_CAPACITY - 2, 0, {AI_FORMATION_NEAREST}},  // the ring of three does not fit
      {0, AI_ATTACK_DIRECTION_CAPACITY - 2, {AI_FORMATION_NEAREST}},
      {AI_ATTACK_MEMBER_CAPACITY, 0, {}},
  };
  for (const auto& c : cases) {
    plan.ClearFormations();
    g_nAIAttackMembers = c.members;
    g_nAIAttackDirections = c.directions;
    EXPECT_EQ(BuildPlanFormations(AI, &plan, NATION), !c.formations.empty());
    ASSERT_EQ(plan.m_nFormations, i32(c.formations.size())) << c.members << " " << c.directions;
    for (i32 f = 0; f < plan.m_nFormations; ++f) EXPECT_EQ(plan.m_aFormations[f].m_nKind, c.formations[f]);
    EXPECT_LE(g_nAIAttackMembers, AI_ATTACK_MEMBER_CAPACITY);
    EXPECT_LE(g_nAIAttackDirections, AI_ATTACK_DIRECTION_CAPACITY);
  }
}

// 120 weak enemy infantry (four owners on one grid) and a few armies of armor: every target could
// have a plan, each plan's armor group takes one member per armor.
TEST_F(AIArmyAttackTest, PlansStopAtAHundredOrWhenTheMemberPoolIsFull) {
  const struct {
    i32 armor;
    u32 plans;
  } cases[] = {{4, 100}, {5, 80}};
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    for (u8 owner = 2; owner <= 5; ++owner)
      for (f64 lat : {-5.5, -4.75, -4.0, -3.25, -2.5})
        for (f64 lon : {-2.5, -1.5, -0.5, 0.5, 1.5, 2.5}) Army(UNIT_INFANTRY, owner, lat, lon + 0.01 * owner, 0.05f);
    for (i32 a = 0; a < c.armor; ++a) Army(UNIT_CAVALRY, NATION, -4.2, 0.05 * a, 1.0f);
    Analyse();
    AIPlanAttacksOnArmies(AI, NATION);
    EXPECT_EQ(Plans(), c.plans) << c.armor << " armor";
    EXPECT_EQ(g_nAIAttackMembers, c.plans * u32(c.armor));
    // More than 30 optional plans: none of them is carried out, and nobody is ordered.
    AIIssuePlannedAttacks(AI, NATION);
    for (u32 p = 0; p < g_nAIAttackPlans; ++p) EXPECT_EQ(g_aAIAttackPlans[p].m_nFlags & AI_PLAN_EXECUTED, 0);
    EXPECT_EQ(g_nAIOrderBytes, 0u);
  }
}

// The subset choice by the number of optional plans: up to 30 some are carried out (weighed one by
// one from 13 on), from 31 on none.
TEST_F(AIArmyAttackTest, OptionalPlansAreCarriedOutUpToThirty) {
  const struct {
    i32 targets;
    bool carriedOut;
  } cases[] = {{12, true}, {15, true}, {30, true}, {31, false}};
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    for (i32 k = 0; k < c.targets; ++k)
      Army(UNIT_INFANTRY, u8(2 + k % 2), -5.5 + 0.75 * (k / 12), -2.75 + 0.5 * (k % 12), 0.05f);
    for (i32 a = 0; a < 4; ++a) Army(UNIT_CAVALRY, NATION, -4.2, 0.05 * a, 1.0f);
    Analyse();
    AIPlanAttacksOnArmies(AI, NATION);
    ASSERT_EQ(Plans(), u32(c.targets));
    AIIssuePlannedAttacks(AI, NATION);
    u32 executed = 0;
    for (u32 p = 0; p < g_nAIAttackPlans; ++p) executed += (g_aAIAttackPlans[p].m_nFlags & AI_PLAN_EXECUTED) != 0;
    EXPECT_EQ(executed > 0, c.carriedOut) << c.targets << " optional plans";
    EXPECT_EQ(g_nAIOrderBytes > 0, c.carriedOut) << c.targets << " optional plans";
  }
}

// The nation's infantry fights the target; fresh armies of the nation may come to help.
TEST_F(AIArmyAttackTest, ABattleBecomesAReinforcementPlanOnlyWhenHelpImprovesIt) {
  const struct {
    const char* name;
    f32 ownInBattle, enemy;
    std::vector<f64> helpersArc;  // fresh infantry of the nation south of the battle
    bool secondEnemy;             // another owner's armor in the same battle: still one plan
    bool plan;
  } cases[] = {
      {"two helpers close by", 0.6f, 1.0f, {0.3, 0.35}, false, true},
      {"two helpers, two enemies in the battle", 0.6f, 1.0f, {0.3, 0.35}, true, true},
      {"no helpers", 0.6f, 1.0f, {}, false, false},
      {"the battle is over before the helper comes", 1.0f, 0.2f, {2.5}, false, false},
  };
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    cUnit* own = Army(UNIT_INFANTRY, NATION, -4, 0, c.ownInBattle);
    cUnit* enemy = Army(UNIT_INFANTRY, 2, -4, 0.01, c.enemy);
    StartBattle(MAIN, own, enemy);
    ASSERT_GE(own->m_iBattle, 0);
    GiveTaskBattle(MAIN, own, u16(own->m_iBattle), false);
    GiveTaskBattle(MAIN, enemy, u16(own->m_iBattle), false);
    if (c.secondEnemy) {
      cUnit* second = Army(UNIT_CAVALRY, 3, -4, 0.02, 0.3f);
      g_aBattles[own->m_iBattle].AddUnit(MAIN, second);
      GiveTaskBattle(MAIN, second, u16(own->m_iBattle), false);
    }
    for (f64 arc : c.helpersArc) ArmyFrom(UNIT_INFANTRY, NATION, -4, 0, 180 + 10 * arc, arc);
    Analyse();
    AIPlanAttacksOnArmies(AI, NATION);
    ASSERT_EQ(Plans(), c.plan ? 1u : 0u) << c.name;
    if (!c.plan) continue;
    EXPECT_EQ(g_aAIAttackPlans[0].m_nKind, AI_PLAN_JOIN_BATTLE) << c.name;
    EXPECT_EQ(g_aAIAttackPlans[0].m_nFormations, 0) << c.name;
    i32 used = 0;
    f32 enemyLoss = 0, ownLoss = 0;
    const f32 r = EvaluateArmyAttack(&g_aAIAttackPlans[0], AI, NATION, -1, &used, &enemyLoss, &ownLoss);
    const f32 r2 = EvaluateJoinBattle(&g_aAIAttackPlans[0], AI, NATION, Snap(own)->m_iBattle, -1, &enemyLoss, &ownLoss);
    EXPECT_GT(r, r2) << c.name;
    EXPECT_GE(used, 2) << c.name;
  }
}

TEST_F(AIArmyAttackTest, AnEncirclingGroupWithAnOrderedMemberIsSkippedWhole) {
  for (bool oneOrdered : {false, true}) {
    TearDown();
    SetUp();
    cUnit* target = Army(UNIT_INFANTRY, 2, -4, 0, 0.3f);
    cUnit* ring[3];
    for (i32 b = 0; b < 3; ++b) ring[b] = ArmyFrom(UNIT_INFANTRY, NATION, -4, 0, 120 * b + 30, 0.5);
    Analyse();
    AIPlanAttacksOnArmies(AI, NATION);
    ASSERT_EQ(Plans(), 1u);
    const cAIAttackPlan& plan = g_aAIAttackPlans[0];
    ASSERT_GE(plan.m_nFormations, 1);
    ASSERT_EQ(plan.m_aFormations[0].m_nKind, AI_FORMATION_ENCIRCLE);
    ASSERT_EQ(plan.m_aFormations[0].m_nCount, 3);
    if (oneOrdered) Snap(ring[1])->m_nFlagsC |= UNIT_C_AI_ORDERED;  // another plan's group took it
    AIIssuePlannedAttacks(AI, NATION);
    if (oneOrdered) {
      EXPECT_EQ(plan.m_nFlags & AI_PLAN_EXECUTED, 0);
      EXPECT_EQ(g_nAIOrderBytes, 0u);
      for (cUnit* u : ring) EXPECT_NE(Snap(u)->m_nAIActivity, AI_ACT_ENCIRCLE);
      continue;
    }
    EXPECT_TRUE(plan.m_nFlags & AI_PLAN_EXECUTED);
    // Each member closes in along its own direction; the reinforcements that follow leave them so.
    for (i32 m = 0; m < 3; ++m) {
      cUnit* member = g_apAIAttackMembers[plan.m_aFormations[0].m_nFirstMember + m];
      EXPECT_EQ(member->m_nAIActivity, AI_ACT_ENCIRCLE);
      PoolHandle h = 0;
      f32 approach[3];
      ASSERT_TRUE(AttackRecordOf(member, &h, approach));
      EXPECT_EQ(h, GetUnitHandle(target));
      EXPECT_LT(Angle(approach, g_aafAIAttackDirections[plan.m_aFormations[0].m_nFirstDirection + m]), 1e-4f);
    }
  }
}

// Two running attacks: the first has an army to spare, the second none of its own. The spare army
// goes to the second within 1.4 days when it holds a city assignment, else within 4.9 days (the
// surplus rule alone would stop at 3.5).
TEST_F(AIArmyAttackTest, ReleasedArmiesReinforceWithinTheirLimit) {
  const struct {
    bool assigned;
    f64 days;  // from the spare army to the second target, roughly
    f32 low, high;
    bool goes;
  } cases[] = {
      {true, 1.2, 0.6f, 1.4f, true},
      {true, 2.5, 1.4f, 3.5f, false},
      {false, 2.5, 1.4f, 3.5f, true},
      {false, 4.2, 3.5f, 4.9f, true},
  };
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    const f64 spareLon = -2.2;
    cUnit* weak = Army(UNIT_INFANTRY, 2, -4, -2.7, 0.5f);
    cUnit* strong = Army(UNIT_INFANTRY, 3, -4, spareLon + c.days * 120.0 / (111.1 * std::cos(4 * kDeg)) * 0.97, 1.0f);
    cUnit* near[3];
    for (i32 b = 0; b < 3; ++b) near[b] = ArmyFrom(UNIT_INFANTRY, NATION, -4, -2.7, 120 * b, 0.15);
    cUnit* spare = Army(UNIT_INFANTRY, NATION, -4, spareLon, 1.0f);
    Analyse();
    f32 toWeak = 0, toStrong = 0;
    ASSERT_TRUE(AITravelDaysToPoint(Snap(spare), u32(Snap(weak)->m_iRoutePoint), &toWeak, AI));
    ASSERT_TRUE(AITravelDaysToPoint(Snap(spare), u32(Snap(strong)->m_iRoutePoint), &toStrong, AI));
    ASSERT_LT(toWeak, toStrong);
    ASSERT_GT(toStrong, c.low) << c.days;
    ASSERT_LT(toStrong, c.high) << c.days;
    // Both plans reinforce battles, so both are carried out whatever the subset value says.
    for (i32 p = 0; p < 2; ++p) {
      cAIAttackPlan& plan = g_aAIAttackPlans[p];
      plan = cAIAttackPlan{};
      plan.m_nKind = AI_PLAN_JOIN_BATTLE;
      plan.m_pTarget = Snap(p == 0 ? weak : strong);
      plan.m_Candidates.Clear();
    }
    g_nAIAttackPlans = 2;
    g_anAIAttackPlanFirst[NATION] = 0;
    g_anAIAttackPlanCount[NATION] = 2;
    if (c.assigned) {
      ASSERT_TRUE(AppendAIAssignment(Snap(spare), cAIAssignment{0, -1, 5.0f, 0}));
    }
    AIIssuePlannedAttacks(AI, NATION);
    PoolHandle h = 0;
    f32 approach[3];
    for (cUnit* u : near) {
      ASSERT_TRUE(AttackRecord(u, &h, approach));
      EXPECT_EQ(h, GetUnitHandle(weak));
      EXPECT_EQ(Snap(u)->m_nAIActivity, AI_ACT_REINFORCE);
    }
    if (!c.goes) {
      EXPECT_FALSE(Ordered(spare)) << c.days << " days, assigned " << c.assigned;
      continue;
    }
    ASSERT_TRUE(AttackRecord(spare, &h, approach)) << c.days << " days, assigned " << c.assigned;
    EXPECT_EQ(h, GetUnitHandle(strong));
    EXPECT_EQ(Snap(spare)->m_nAIActivity, AI_ACT_REINFORCE);
  }
}

// Each land army weighs by its days to the nearest point; across the sea or in the air it weighs nothing.
TEST_F(AIArmyAttackTest, LandThreatWeighsEachArmyByItsNearestPoint) {
  cUnit* atA = Army(UNIT_INFANTRY, NATION, -5.5, -2.5, 0.8f);
  cUnit* atB = Army(UNIT_CAVALRY, 2, -5.5, -1.5, 0.5f);
  cUnit* between = Army(UNIT_INFANTRY, 3, -5.3, -1.7, 1.0f);  // nearer to B
  cUnit* far = Army(UNIT_INFANTRY, 4, -2.5, 2.8, 1.0f);       // more than 4.2 days' march from both
  Army(UNIT_INFANTRY, 5, 4, 0, 1.0f);                         // the other island: no way there
  Army(UNIT_FIGHTER, 6, -5.5, -2.5, 1.0f);
  Analyse();
  const u32 points[2] = {u32(Snap(atA)->m_iRoutePoint), u32(Snap(atB)->m_iRoutePoint)};
  f32 out[64];
  LandThreatNearPoints(AI, 2, points, out);
  EXPECT_FLOAT_EQ(out[NATION], 0.8f);
  EXPECT_FLOAT_EQ(out[2], 0.5f);
  f32 toA = 0, toB = 0;
  ASSERT_TRUE(AITravelDaysToPoint(Snap(between), points[0], &toA, AI));
  ASSERT_TRUE(AITravelDaysToPoint(Snap(between), points[1], &toB, AI));
  ASSERT_LT(toB, toA);
  EXPECT_NEAR(out[3], 1.0f - toB / 4.2f, 1e-5f);
  f32 farDays = 0;
  ASSERT_TRUE(AITravelDaysToPoint(Snap(far), points[1], &farDays, AI));
  ASSERT_GT(farDays, 4.2f);
  EXPECT_EQ(out[4], 0.0f);
  EXPECT_EQ(out[5], 0.0f);
  EXPECT_EQ(out[6], 0.0f);
}

// A world of armies of three owners: the cheap subset value equals the plain sweep for every mask,
// and the gathering from the owners' lists equals the sweep of every army.
TEST_F(AIArmyAttackTest, TheSubsetValueAndTheGatheringEqualTheirPlainForms) {
  u32 seed = 12345;
  auto next = [&](f64 lo, f64 hi) {
    seed = seed * 1664525u + 1013904223u;
    return lo + (hi - lo) * f64(seed >> 8) / f64(1u << 24);
  };
  std::vector<cUnit*> armies;
  for (i32 i = 0; i < 60; ++i) {
    const u8 owner = u8(1 + i % 3);
    const i32 type = i % 4 == 3 ? UNIT_CAVALRY : i % 11 == 5 ? UNIT_FIGHTER : UNIT_INFANTRY;
    armies.push_back(Army(type, owner, next(-5.8, -2.2), next(-2.8, 2.8), f32(next(0.1, 1.0))));
  }
  Analyse();
  std::vector<u32> fixed, optional;
  std::vector<cUnit*> targets;
  for (cUnit* u : armies) {
    if (u->m_nOwner == NATION || u->IsPlane()) continue;
    if (fixed.size() < 2)
      fixed.push_back(u32(Snap(u)->m_iRoutePoint));
    else if (optional.size() < 10)
      optional.push_back(u32(Snap(u)->m_iRoutePoint));
    targets.push_back(u);
  }
  ASSERT_EQ(optional.size(), 10u);
  PrepareThreatSubsetValue(AI, NATION, fixed.data(), 2, optional.data(), 10);
  i32 differing = 0;
  for (u32 mask = 0; mask < 1024; ++mask) {
    const f32 fast = ThreatSubsetValue(nullptr, mask);
    const f32 plain = ThreatSubsetValuePlain(AI, NATION, fixed.data(), 2, optional.data(), 10, mask);
    EXPECT_EQ(fast, plain) << "mask " << mask;
    differing += ThreatSubsetValue(nullptr, mask) != ThreatSubsetValue(nullptr, 0);
  }
  EXPECT_GT(differing, 0) << "the masks should matter";
  // Some armies ordered or garrisons: the gathering leaves them out as the sweep does.
  Snap(armies[0])->m_nFlagsC |= UNIT_C_AI_ORDERED;
  Snap(armies[3])->m_nFlagsD |= AI_FLAG_GARRISON;
  PrepareAttackGathering(NATION);
  for (cUnit* t : targets) {
    cAICandidateList fast, plain;
    GatherPlanCandidates(&fast, AI, u32(Snap(t)->m_iRoutePoint), NATION, t->m_nOwner);
    GatherUnitsOfOwners(&plain, AI, u32(Snap(t)->m_iRoutePoint), NATION, t->m_nOwner, AI_ATTACK_REACH_DAYS,
                        g_UnitTypeMask_LandAir);
    ASSERT_EQ(fast.m_nCount, plain.m_nCount);
    for (i32 i = 0; i < fast.m_nCount; ++i) {
      EXPECT_EQ(fast.m_apItems[i], plain.m_apItems[i]);
      EXPECT_EQ(fast.m_afScores[i], plain.m_afScores[i]);
    }
  }
}
