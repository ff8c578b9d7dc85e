// Scored candidate lists: capacity, per-owner limits, alignment, placeholders and the fastest choice.
#include <algorithm>
#include <limits>
#include <vector>

#include "navigation/ai/ai_candidates.h"
#include "navigation/ai/ai_state.h"
#include "tests/navigation/ai_fixture.h"
#include "world/diplomacy.h"

namespace {
constexpr i32 AI = THREAD_SLOT_AI;
}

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

// The insertion the lists sort by gives the order of neighbour-swap sweeps, ties and NaNs included.
TEST(AICandidateSort, SortByKeyGivesTheOrderOfTheSweeps) {
  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  const std::vector<std::vector<f32>> cases = {
      {},
      {3},
      {5, 4, 3, 2, 1},
      {1, 2, 2, 1, 0, 2, 1},
      {0.0f, -0.0f, 0.0f, -1.0f},
      {1, 2, 3, 4, 5, 6, 0.5f},
      {3, nan, 1, 2, nan, 0},
  };
  for (const std::vector<f32>& keys : cases) {
    const i32 n = i32(keys.size());
    std::vector<i32> items(n), sweptItems(n);
    for (i32 i = 0; i < n; ++i) items[i] = sweptItems[i] = i;
    std::vector<f32> sorted = keys, swept = keys;
    SortByKey(items.data(), sorted.data(), n);
    for (bool swapped = true; swapped;) {
      swapped = false;
      for (i32 i = 0; i + 1 < n; ++i)
        if (swept[i] > swept[i + 1]) {
          std::swap(swept[i], swept[i + 1]);
          std::swap(sweptItems[i], sweptItems[i + 1]);
          swapped = true;
        }
    }
    EXPECT_EQ(items, sweptItems);
  }
  // A hundred keys with many ties.
  std::vector<f32> keys(100), swept;
  std::vector<i32> items(100), sweptItems;
  for (i32 i = 0; i < 100; ++i) {
    keys[i] = f32((i * 37) % 11);
    items[i] = i;
  }
  swept = keys;
  sweptItems = items;
  SortByKey(items.data(), keys.data(), 100);
  std::stable_sort(sweptItems.begin(), sweptItems.end(), [&](i32 a, i32 b) { return swept[a] < swept[b]; });
  EXPECT_EQ(items, sweptItems);
}

namespace {
// Scattered armies of several owners and types on and around the islands, given their points.
class AIGatheringTest : public AIWorldTest {
 protected:
  void SetUp() override {
    AIWorldTest::SetUp();
    for (i32 p = 1; p <= 6; ++p) Computer(p);
    FacilityAt(FACILITY_AIRBASE, 10, 2, 0, -3);
    FacilityAt(FACILITY_AIRBASE, 11, 3, 0, 3);
    const i32 types[] = {UNIT_INFANTRY, UNIT_CAVALRY, UNIT_FIGHTER, UNIT_BOMBER, UNIT_INFANTRY};
    for (i32 i = 0; i < 150; ++i) {
      const f64 lat = -3.0 + f64((i * 7) % 13) * 0.5, lon = -9.0 + f64((i * 11) % 37) * 0.5;
      ArmyAt(types[i % 5], u8(1 + i % 6), lat, lon);
    }
    SetRelation(1, 4, RELATION_ALLIED);
    SetRelation(1, 5, RELATION_PEACE);
    SetAINationPassesEnabled(false);
    TakeAISnapshot();
    RunAIPass(false);  // gives the armies their points and the aircraft their networks
    SetAINationPassesEnabled(true);
  }
  // Every snapshot army in slot order that the test keeps, scored by AIArrivesWithin on its own.
  template <class F> static void PlainGathering(cAICandidateList* list, u32 point, f32 maxDays, i32 typeMask, F keep) {
    list->Clear();
    for (i32 i = 0; i <= AIUnitHighestIndex(); ++i) {
      cUnit* u = AIUnitByIndex(i);
      f32 days = 0;
      if (AIIsLive(u) && u->m_nOwner < 64 && ((typeMask >> u->m_nType) & 1) && !u->IsCarried() && keep(u) &&
          AIArrivesWithin(u, point, maxDays, &days, AI))
        list->Add(u, days);
    }
    list->Sort();
  }
  static void ExpectSameList(const cAICandidateList& a, const cAICandidateList& b, const char* what) {
    ASSERT_EQ(a.m_nCount, b.m_nCount) << what;
    for (i32 i = 0; i < a.m_nCount; ++i) {
      EXPECT_EQ(a.m_apItems[i], b.m_apItems[i]) << what << " " << i;
      EXPECT_EQ(a.m_afScores[i], b.m_afScores[i]) << what << " " << i;
    }
  }
};
}  // namespace

// The grid over the packed armies never leaves out an army within the reach, and leaves out some
// beyond it.
TEST_F(AIGatheringTest, PackedGridMarksEveryArmyWithinReach) {
  i32 n = 0;
  const cAIPackedArmy* armies = AIPackedArmies(&n);
  ASSERT_GT(n, 100);
  const f32 chords[] = {0.0f, 0.001f, 0.02f, 0.06f, 0.25f, 0.9f, 2.5f};
  i32 cleared = 0;
  for (i32 k = 0; k < n; k += 7)
    for (f32 chord : chords) {
      f32 reach2[32] = {};
      for (i32 t = 0; t < 10; ++t) reach2[t] = chord * chord * f32(1 + t % 3);
      u64 marks[AI_PACKED_MARK_WORDS];
      AIMarkPackedArmiesNear(armies[k].m_afPos, reach2, g_UnitTypeMask_LandAir, marks);
      for (i32 j = 0; j < n; ++j) {
        const bool marked = (marks[j / 64] >> (j % 64)) & 1;
        const bool inMask = (g_UnitTypeMask_LandAir >> armies[j].m_nType) & 1;
        if (!inMask || chord == 0.0f) {
          EXPECT_FALSE(marked) << j;
          continue;
        }
        const f32* a = armies[j].m_afPos;
        const f32* t = armies[k].m_afPos;
        const f32 d2 = (a[0] - t[0]) * (a[0] - t[0]) + (a[1] - t[1]) * (a[1] - t[1]) + (a[2] - t[2]) * (a[2] - t[2]);
        if (d2 < reach2[armies[j].m_nType]) EXPECT_TRUE(marked) << k << " " << j << " " << chord;
        cleared += !marked;
      }
    }
  EXPECT_GT(cleared, 0);
}

// The gatherings through the owners' lists and the grid give the lists a plain scan of every army
// gives, item for item and score for score.
TEST_F(AIGatheringTest, FastGatheringsEqualThePlainScan) {
  const u32 points[] = {PointNear(0, -3, false), PointNear(0, 3, false), PointNear(1, -6, false), PointNear(0, 0, true)};
  const f32 days[] = {0.5f, 3.0f, 12.0f, 999.9f};
  cAICandidateList fast, plain;
  i32 nonEmpty = 0;
  for (u32 point : points) {
    if (point >= STRATEGIC_POINT_COUNT) continue;
    for (f32 maxDays : days) {
      // A few owners (their own lists), and everyone (the grid).
      GatherUnitsNear(&fast, AI, nullptr, point, false, 2, 3, -1, -1, maxDays, g_UnitTypeMask_LandAir);
      PlainGathering(&plain, point, maxDays, g_UnitTypeMask_LandAir, [](const cUnit* u) { return u->m_nOwner == 2 || u->m_nOwner == 3; });
      ExpectSameList(fast, plain, "two owners");
      GatherUnitsNear(&fast, AI, nullptr, point, false, -1, -1, 1, -1, maxDays, g_UnitTypeMask_Air);
      PlainGathering(&plain, point, maxDays, g_UnitTypeMask_Air,
                     [](const cUnit* u) { return AIRelation(u->m_nOwner, 1) >= RELATION_ALLIED; });
      ExpectSameList(fast, plain, "allies");
      GatherUnitsNear(&fast, AI, nullptr, point, true, -1, -1, -1, -1, maxDays, g_UnitTypeMask_LandAir);
      PlainGathering(&plain, point, maxDays, g_UnitTypeMask_LandAir, [](const cUnit*) { return true; });
      ExpectSameList(fast, plain, "all");
      GatherEnemiesNear(&fast, AI, point, 0, nullptr, 1, maxDays, g_UnitTypeMask_LandAir);
      PlainGathering(&plain, point, maxDays, g_UnitTypeMask_LandAir, [](const cUnit* u) {
        return u->m_nOwner != 1 && AIRelation(1, u->m_nOwner) == RELATION_WAR;
      });
      ExpectSameList(fast, plain, "enemies");
      GatherUnitsOfOwners(&fast, AI, point, 1, -1, maxDays, g_UnitTypeMask_LandAir);
      PlainGathering(&plain, point, maxDays, g_UnitTypeMask_LandAir, [](const cUnit* u) { return u->m_nOwner != 1 || !(u->m_nFlagsC & UNIT_C_AI_ORDERED); });
      ExpectSameList(fast, plain, "owners");
      nonEmpty += fast.m_nCount > 0;
    }
  }
  EXPECT_GT(nonEmpty, 4);
}
