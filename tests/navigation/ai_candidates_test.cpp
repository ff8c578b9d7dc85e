// Scored candidate lists: capacity, per-owner limits, alignment, placeholders and the fastest choice.
#include "navigation/ai/ai_candidates.h"
#include "tests/navigation/ai_fixture.h"

TEST_F(AIWorldTest, AFullListKeepsTheHundredLowestScores) {
  cAICandidateList list;
  cUnit* a = ArmyAt(UNIT_INFANTRY, 1, -4, 0);
  cUnit* b = ArmyAt(UNIT_INFANTRY, 1, -4.1, 0);
  for (i32 i = 0; i < AI_CANDIDATE_CAPACITY; ++i) list.Add(a, f32(i));
  list.Add(b, 99.0f);  // equal to the worst: no change
  EXPECT_FALSE(list.Contains(b));
  list.Add(b, 50.5f);  // lower: replaces the worst
  ASSERT_TRUE(list.Contains(b));
  list.Sort();
  EXPECT_EQ(list.m_nCount, AI_CANDIDATE_CAPACITY);
  EXPECT_EQ(list.m_apItems[51], b);
  EXPECT_FLOAT_EQ(list.m_afScores[99], 98.0f);
}

TEST_F(AIWorldTest, AddLimitedPerOwnerReplacesOnlyWhenFaster) {
  cUnit* x1 = ArmyAt(UNIT_INFANTRY, 2, -4, 0);
  cUnit* x2 = ArmyAt(UNIT_INFANTRY, 2, -4.1, 0);
  cUnit* slow = ArmyAt(UNIT_INFANTRY, 2, -4.2, 0);
  cUnit* fast = ArmyAt(UNIT_INFANTRY, 2, -4.3, 0);
  cUnit* y = ArmyAt(UNIT_INFANTRY, 3, -4.4, 0);
  cAICandidateList list;
  list.AddLimitedPerOwner(x1, 1.0f, 2);
  list.AddLimitedPerOwner(x2, 3.0f, 2);
  list.AddLimitedPerOwner(y, 2.0f, 2);
  list.AddLimitedPerOwner(slow, 4.0f, 2);  // owner 2 has two already, both faster
  EXPECT_FALSE(list.Contains(slow));
  list.AddLimitedPerOwner(fast, 0.5f, 2);  // replaces owner 2's second entry
  EXPECT_FALSE(list.Contains(x2));
  EXPECT_EQ(list.m_bSorted, 0);
  EXPECT_FLOAT_EQ(list.FirstScore(2, -1, true), 0.5f);  // re-sorted before its ordered use
  EXPECT_EQ(list.m_nCount, 3);
}

TEST_F(AIWorldTest, ListQueriesAndPlaceholders) {
  cAICandidateList list;
  EXPECT_FLOAT_EQ(list.FirstScore(1, -1, true), AI_NO_SCORE);
  cUnit* f1 = ArmyAt(UNIT_FIGHTER, 1, -4, 0);
  cUnit* f2 = ArmyAt(UNIT_BOMBER, 1, -4.1, 0);
  list.Add(f1, 0.3f);
  list.Add(f2, 0.1f);
  list.AlignAirArrivals();  // one owner's aircraft alone wait 7 days for the ground
  EXPECT_FLOAT_EQ(list.m_afScores[0], 7.0f);
  EXPECT_FLOAT_EQ(list.m_afScores[1], 7.0f);
  // With no infantry a token threat appears; filters pass it by, FirstScore sees it as a stranger's.
  list.AddInfantryPlaceholder();
  EXPECT_EQ(list.m_nCount, 3);
  f1->m_iBattle = 2;
  list.RemoveInBattle();
  EXPECT_EQ(list.m_nCount, 2);
  EXPECT_FLOAT_EQ(list.FirstScore(1, UNIT_INFANTRY, false), 12.0f);  // the token, whatever the type
  EXPECT_FLOAT_EQ(list.FirstScore(1, -1, true), 7.0f);               // the bomber is owner 1's
  f1->m_iBattle = -1;
  cUnit* inf = ArmyAt(UNIT_INFANTRY, 1, -4.2, 0);
  cAICandidateList withInf;
  withInf.Add(inf, 1.0f);
  withInf.AddInfantryPlaceholder();
  EXPECT_EQ(withInf.m_nCount, 1);
}

TEST_F(AIWorldTest, ChooseFastestTakesAircraftFirstAndArmorLast) {
  cUnit* armor = ArmyAt(UNIT_CAVALRY, 1, -4, 0);
  cUnit* inf = ArmyAt(UNIT_INFANTRY, 1, -4.1, 0);
  cUnit* plane = ArmyAt(UNIT_FIGHTER, 1, -4.2, 0);
  cAICandidateList list;
  list.Add(armor, 0.5f);  // x10: 5 days
  list.Add(inf, 2.0f);
  list.Add(plane, 3.0f);  // 0
  cUnit* out[AI_CANDIDATE_CAPACITY];
  f32 days[AI_CANDIDATE_CAPACITY];
  i32 n = 0;
  ASSERT_TRUE(ChooseFastestUntil(&list, 2.5f, 10.0f, out, days, &n));
  ASSERT_EQ(n, 3);
  EXPECT_EQ(out[0], plane);
  EXPECT_EQ(out[1], inf);
  EXPECT_EQ(out[2], armor);
  EXPECT_FLOAT_EQ(days[2], 0.5f);  // reported with its own score
  EXPECT_FALSE(ChooseFastestUntil(&list, 3.5f, 10.0f, out, days, &n));
}

TEST_F(AIWorldTest, KeepOwnAndStrongestNonAlly) {
  Computer(1);
  Computer(2);
  Computer(3);
  Computer(4);
  SetRelation(1, 4, RELATION_ALLIED);
  cUnit* own = ArmyAt(UNIT_INFANTRY, 1, -4, 0);
  // Owner 2: 0.6 on the ground and 1.0 in the air, which counts only as far as its ground: 1.2.
  // Owner 3: 0.8 on the ground. The ally is never the strongest non-ally.
  cUnit* ground2 = ArmyAt(UNIT_INFANTRY, 2, -4.1, 0);
  cUnit* ground3 = ArmyAt(UNIT_INFANTRY, 3, -4.2, 0);
  cUnit* air2 = ArmyAt(UNIT_FIGHTER, 2, -4.3, 0);
  cUnit* ally = ArmyAt(UNIT_CAVALRY, 4, -4.4, 0);
  ground2->m_fStrength = 0.6f;
  ground3->m_fStrength = 0.8f;
  TakeAISnapshot();
  cAICandidateList list;
  for (cUnit* u : {own, ground2, ground3, air2, ally}) list.Add(u, 1.0f);
  cAICandidateList copy = list;
  list.KeepOwnAndStrongestNonAlly(1, false);
  EXPECT_EQ(list.m_nCount, 3);
  EXPECT_TRUE(list.Contains(own) && list.Contains(ground2) && list.Contains(air2));
  copy.KeepOwnAndStrongestNonAlly(1, true);
  EXPECT_EQ(copy.m_nCount, 2);
  EXPECT_FALSE(copy.Contains(own));
}
