// City assignments on armies, the gathering of several owners, the choice of attackers that beat
// the defenders before they arrive, and the height slabs the threat questions look among.
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "navigation/ai/ai_candidates.h"
#include "navigation/ai/ai_height_slabs.h"
#include "navigation/ai/ai_state.h"
#include "tests/navigation/ai_fixture.h"

namespace {
constexpr i32 AI = THREAD_SLOT_AI;
}

TEST_F(AIWorldTest, AnArmyHoldsFiveAssignmentsInItsSavedBytes) {
  cUnit* u = ArmyAt(UNIT_INFANTRY, 1, -4, 0);
  for (i32 i = 0; i < AI_ASSIGNMENT_CAPACITY; ++i)
    ASSERT_TRUE(AppendAIAssignment(u, {i16(10 + i), i8(i % 2 ? 1 : -1), 0.5f * f32(i), u8(i == 3)}));
  EXPECT_FALSE(AppendAIAssignment(u, {20, -1, 1.0f, 0}));  // the sixth city does not take it
  EXPECT_EQ(u->m_iAICityCount, AI_ASSIGNMENT_CAPACITY);
  const cAIAssignment a = GetAIAssignment(u, 3);
  EXPECT_EQ(a.m_iCity, 13);
  EXPECT_EQ(a.m_iHarbour, 1);
  EXPECT_FLOAT_EQ(a.m_fDeadline, 1.5f);
  EXPECT_EQ(a.m_bStay, 1);
  // The record's bytes are little-endian whatever the machine: city 13 at 6, deadline 1.5 at 28.
  EXPECT_EQ(u->m_abAIAssignments[6], 13);
  EXPECT_EQ(u->m_abAIAssignments[7], 0);
  EXPECT_EQ(GetF32(u->m_abAIAssignments + 28), 1.5f);
  EXPECT_TRUE(HoldsAIAssignmentTo(u, 14));
  EXPECT_FALSE(HoldsAIAssignmentTo(u, 20));

  cUnit* v = ArmyAt(UNIT_INFANTRY, 1, -4.1, 0);
  cAICandidateList list;
  list.Add(u, 1.0f);
  list.Add(v, 2.0f);
  list.Add(nullptr, 3.0f);
  list.RemoveAssignedTo(12);
  ASSERT_EQ(list.m_nCount, 2);  // the placeholder stays
  EXPECT_EQ(list.m_apItems[0], v);
}

TEST_F(AIWorldTest, GatheringOfOwnersLeavesOutTheNationsBusyArmies) {
  Computer(1);
  Computer(2);
  Computer(3);
  cUnit* free1 = ArmyAt(UNIT_INFANTRY, 1, 0, -3.2);
  cUnit* ordered1 = ArmyAt(UNIT_INFANTRY, 1, 0, -3.3);
  cUnit* garrison1 = ArmyAt(UNIT_INFANTRY, 1, 0, -3.4);
  cUnit* two = ArmyAt(UNIT_INFANTRY, 2, 0, -3.5);
  cUnit* three = ArmyAt(UNIT_INFANTRY, 3, 0, -3.6);
  SetAINationPassesEnabled(false);
  TakeAISnapshot();
  RunAIPass(false);  // gives the armies their points
  SetAINationPassesEnabled(true);
  Snap(ordered1)->m_nFlagsC |= UNIT_C_AI_ORDERED;
  Snap(garrison1)->m_nFlagsD |= AI_FLAG_GARRISON;
  const u32 point = u32(Snap(free1)->m_iRoutePoint);
  struct Case {
    i32 a, b;
    std::vector<cUnit*> in;
  } cases[] = {{1, 2, {free1, two}}, {1, -1, {free1, two, three}}, {-1, 3, {three}}};
  for (const Case& c : cases) {
    cAICandidateList list;
    GatherUnitsOfOwners(&list, AI, point, c.a, c.b, 5.0f, g_UnitTypeMask_Land);
    EXPECT_EQ(list.m_nCount, i32(c.in.size())) << c.a << " " << c.b;
    for (cUnit* u : c.in) EXPECT_TRUE(list.Contains(Snap(u))) << c.a << " " << c.b;
  }
}

TEST_F(AIWorldTest, AttackersBeforeDefenders) {
  // One defending infantry of nation 2 arrives on day 2; nation 2's infantry counts twice (2.0), so the
  // attack needs more than 3.5. Attackers arriving more than 0.1 day before it are reported.
  cUnit* defender = ArmyAt(UNIT_INFANTRY, 2, -4, 0);
  cUnit* a1 = ArmyAt(UNIT_INFANTRY, 1, -4.1, 0);
  cUnit* a2 = ArmyAt(UNIT_INFANTRY, 1, -4.2, 0);
  cUnit* a3 = ArmyAt(UNIT_INFANTRY, 1, -4.3, 0);
  struct Case {
    f32 strength;
    bool withDefender;
    bool sufficient;
    std::vector<cUnit*> reported;
  } cases[] = {
      {2.0f, true, true, {a1, a3}},  // a1 and a2 beat it; a2 is too late to count as before it
      {1.0f, true, false, {a1}},     // all three (3.0) never beat it
      {1.0f, false, true, {a1, a2, a3}},
  };
  for (const Case& c : cases) {
    for (cUnit* a : {a1, a2, a3}) a->m_fStrength = c.strength;
    cAICandidateList attackers, defenders;
    attackers.Add(a3, 3.0f);
    attackers.Add(a1, 0.5f);
    attackers.Add(a2, 1.95f);
    if (c.withDefender) defenders.Add(defender, 2.0f);
    cUnit* out[AI_CANDIDATE_CAPACITY];
    i32 n = 0;
    EXPECT_EQ(ChooseAttackersBeforeDefenders(&attackers, &defenders, out, &n, 2), c.sufficient) << c.strength;
    EXPECT_EQ(std::vector<cUnit*>(out, out + n), c.reported) << c.strength;
  }
}

TEST(AIForceSuperiority, NeedsBothTheRatioAndTheMargin) {
  struct Case {
    f32 al, as, dl, ds;
    bool superior;
  } cases[] = {
      {4.9f, 0, 3.5f, 0, false},   // exactly 1.4 times
      {5.0f, 0, 3.5f, 0, false},   // exactly 1.5 more
      {5.01f, 0, 3.5f, 0, true},
      {2.0f, 0, 0.0f, 0, true},    // against nothing, the margin decides
      {1.5f, 0, 0.0f, 0, false},
      {4.0f, 10.0f, 3.5f, 0, true},  // support weighs 0.3
      {0.0f, 0, 0.0f, 0, false},   // nobody against nobody
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsForceSuperior(c.al, c.as, c.dl, c.ds), c.superior) << c.al << " " << c.as << " " << c.dl;
}

TEST(AIHeightSlabs, AnyWithinEqualsTheTestOfEveryPlace) {
  // Places all over the globe (the poles, where the slabs end, included), a few owners marked, and
  // slabs of the narrowest width and of a chord's: the slabs answer as the plain test of each place.
  std::mt19937 rng(11);
  std::uniform_real_distribution<f32> angle(-3.14159f, 3.14159f), height(-1.0f, 1.0f);
  auto onGlobe = [&](f32 out[3]) {
    const f32 z = height(rng), r = std::sqrt(std::max(0.0f, 1.0f - z * z)), a = angle(rng);
    out[0] = r * std::cos(a);
    out[1] = r * std::sin(a);
    out[2] = z;
  };
  constexpr u32 kPlaces = 600;
  static f32 pos[kPlaces][3];
  u8 run[kPlaces];
  for (u32 k = 0; k < kPlaces; ++k) {
    onGlobe(pos[k]);
    run[k] = u8(k % AI_OWNER_RUNS);
  }
  const f32 poles[2][3] = {{0, 0, 1}, {0, 0, -1}};
  Copy3(pos[0], poles[0]);
  Copy3(pos[1], poles[1]);
  u8 marked[AI_OWNER_RUNS];
  for (i32 r = 0; r < AI_OWNER_RUNS; ++r) marked[r] = r % 3 == 0 || r == 64;
  static cAIHeightSlabs<kPlaces> slabs;
  for (f32 width : {2.0f / f32(AI_HEIGHT_SLABS), 0.1f}) {
    slabs.m_fWidth = width;
    slabs.MadeFor(slabs.m_nStamp + 1);
    for (u32 k = 0; k < kPlaces; ++k) slabs.Add(pos[k], run[k]);
    slabs.Sort();
    EXPECT_EQ(slabs.m_anFirst[AI_HEIGHT_SLABS], kPlaces);
    for (i32 q = 0; q < 400; ++q) {
      f32 p[3];
      onGlobe(p);
      if (q < 2) Copy3(p, pos[q]);
      for (f32 chord : {0.01f, 0.0314f, 0.1f}) {
        bool plain = false;
        for (u32 k = 0; k < kPlaces; ++k) plain |= marked[run[k]] && Dist3(pos[k], p) < chord;
        ASSERT_EQ(slabs.AnyWithin(p, chord, marked), plain) << width << " " << chord << " " << q;
      }
    }
    // A lone place straight north or south of the point, its z nearly a chord away: found just
    // inside the chord, not just outside it, wherever the slabs' borders fall.
    const f32 chord = 0.0314f;
    for (i32 q = 0; q < 400; ++q) {
      const f32 lat = 0.3f * height(rng), lon = angle(rng), side = q % 2 ? 1.0f : -1.0f;
      const f32 p[3] = {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
      for (f32 share : {0.99f, 1.01f}) {
        const f32 to = lat + side * 2.0f * std::asin(0.5f * share * chord);
        const f32 place[3] = {std::cos(to) * std::cos(lon), std::cos(to) * std::sin(lon), std::sin(to)};
        slabs.MadeFor(slabs.m_nStamp + 1);
        slabs.Add(place, 0);
        slabs.Sort();
        EXPECT_EQ(slabs.AnyWithin(p, chord, marked), share < 1.0f) << width << " " << q;
      }
    }
  }
}
