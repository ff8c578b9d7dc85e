// The battle estimator: attrition steps, arrivals, snapshot estimates and tallies.
#include <cmath>

#include "tests/world/world_fixture.h"
#include "world/battle_estimator.h"

// Runs the attrition loop alone, without armies. Each row gives both sides' strength pools, their
// damage ratios and extra damage, and the pools and step count expected after at most maxSteps
// steps of 0.1 days.
TEST(BattleEstimator, AttritionSteps) {
  struct {
    const char* what;
    f32 pool[2], ratio[2], extra[2];
    i32 maxSteps;
    f32 wantPool[2];
    i32 wantSteps;
  } cases[] = {
      // Rates of 1 and 1 are raised to 1.5 each before the step: 0.15 lost by each.
      {"equal sides, one step", {1, 1}, {1, 1}, {0, 0}, 1, {0.85f, 0.85f}, 1},
      {"no damage at all stops undecided", {1, 1}, {0, 0}, {0, 0}, 50, {1, 1}, 0},
      {"a side already gone", {0, 1}, {1, 1}, {0, 0}, 50, {0, 1}, 0},
      {"aircraft alone decide", {1, 0.2f}, {0, 0}, {2, 0}, 999, {1, 0}, -1},
  };
  for (const auto& c : cases) {
    // The function changes the pools in place, so each row works on a copy.
    f32 pool[2] = {c.pool[0], c.pool[1]};
    f32 elapsed = 0;
    i32 steps = 0;
    RunAttritionSteps(pool, c.ratio, c.extra, &elapsed, &steps, c.maxSteps, 0.1f);
    for (i32 i = 0; i < 2; ++i) {
      EXPECT_TRUE(std::isfinite(pool[i])) << c.what;
      EXPECT_NEAR(pool[i], c.wantPool[i], 1e-5f) << c.what;
    }
    EXPECT_TRUE(std::isfinite(elapsed)) << c.what;
    if (c.wantSteps >= 0) { EXPECT_EQ(steps, c.wantSteps) << c.what; }
  }
}

TEST_F(WorldTest, SimulatedOutcomes) {
  // All armies belong to player 1, because the simulation takes its sides from the two lists it is
  // given and not from the owners.
  auto make = [&](i32 type, f32 s) {
    cUnit* u = Army(type, 1, 0, 0);
    u->m_fStrength = s;
    return u;
  };
  cUnit* inf = make(UNIT_INFANTRY, 1.0f);
  cUnit* inf2 = make(UNIT_INFANTRY, 1.0f);
  cUnit* cav = make(UNIT_CAVALRY, 1.0f);
  cUnit* carrier = make(UNIT_CARRIER, 1.0f);
  cUnit* transport = make(UNIT_TRANSPORT, 1.0f);
  cUnit* late = make(UNIT_CAVALRY, 1.0f);
  // da and db hold the arrival day of each army, and usedA and usedB the number of armies expected
  // to have joined the fight. A garrison is plain strength on side A and not counted as an army.
  struct {
    const char* what;
    std::vector<cUnit*> a;
    std::vector<f32> da;
    f32 garrison;
    std::vector<cUnit*> b;
    std::vector<f32> db;
    bool dblA, dblB;
    bool decided;
    i32 usedA, usedB;
    i32 winner;  // 0 side A keeps surface strength, 1 side B, -1 not checked
  } cases[] = {
      {"one army against nobody", {inf}, {1}, 0, {}, {}, false, false, false, 1, 0, -1},
      {"garrison against an arrival", {}, {}, 2.0f, {inf}, {3}, false, false, true, 0, 1, 0},
      {"a late army is not counted", {inf}, {0}, 0, {inf2, late}, {0.5f, 900}, false, false, true, 1, 1, -1},
      {"doubled infantry wins", {inf}, {0}, 0, {inf2}, {0}, true, false, true, 1, 1, 0},
      {"doubling leaves armor alone", {cav}, {0}, 0, {inf2}, {0}, true, true, true, 1, 1, 1},
      {"carriers against transports never decide", {carrier}, {0}, 0, {transport}, {0}, false, false, false, 1, 1, -1},
  };
  for (const auto& c : cases) {
    // Starting at -1 makes a count that the function never writes fail the test.
    i32 ua = -1, ub = -1;
    cBattleOutcome o{};
    // data() of an empty vector may be null, so an empty side relies on its count of 0.
    bool d = SimulateBattleOutcome(c.a.data(), c.da.data(), c.garrison, i32(c.a.size()), &ua, c.b.data(),
                                   c.db.data(), i32(c.b.size()), &ub, c.dblA, c.dblB, &o);
    EXPECT_EQ(d, c.decided) << c.what;
    EXPECT_EQ(ua, c.usedA) << c.what;
    EXPECT_EQ(ub, c.usedB) << c.what;
    for (f32 v : {o.m_afSurface[0], o.m_afSurface[1], o.m_afValueLost[0], o.m_afValueLost[1], o.m_fDay})
      EXPECT_TRUE(std::isfinite(v)) << c.what;
    if (!d) {
      // An undecided fight reports neither a day nor any losses, so callers must look at the
      // return value before using these fields.
      EXPECT_EQ(o.m_fDay, 0.0f) << c.what;
      EXPECT_EQ(o.m_afValueLost[0] + o.m_afValueLost[1], 0.0f) << c.what;
    }
    if (c.winner >= 0) {
      EXPECT_GT(o.m_afSurface[c.winner], 0.0f) << c.what;
      // The winner is 0 or 1, so 1 - winner is the loser, which must have no surface strength left
      // and some value lost.
      EXPECT_LE(o.m_afSurface[1 - c.winner], 0.0f) << c.what;
      EXPECT_GT(o.m_afValueLost[1 - c.winner], 0.0f) << c.what;
    }
  }
  // The day of a decided fight counts from the first arrival on.
  i32 ua, ub;
  cBattleOutcome o;
  cUnit* a1[1] = {inf};
  cUnit* b1[1] = {inf2};
  f32 da[1] = {2}, db[1] = {2};
  ASSERT_TRUE(SimulateBattleOutcome(a1, da, 0, 1, &ua, b1, db, 1, &ub, false, false, &o));
  EXPECT_GT(o.m_fDay, 2.0f);
}

TEST_F(WorldTest, SnapshotEstimatesAndTallies) {
  for (u8 p : {1, 2, 3}) g_aPlayers[p].m_nKind = PLAYER_COMPUTER;
  cUnit* a = Army(UNIT_INFANTRY, 1, 0, 0);
  cUnit* b = Army(UNIT_CAVALRY, 1, 0, 0);
  cUnit* c = Army(UNIT_INFANTRY, 2, 0, 0);
  cUnit* t = Army(UNIT_TRANSPORT, 3, 0, 0);  // a side of its own with no surface damage
  cUnit* f = Army(UNIT_FIGHTER, 3, 0, 0);
  for (cUnit* u : {a, b, c, t, f}) u->m_iBattle = 4;
  c->m_fStrength = 0.5f;
  // The copy must come after battle and strength are set, because the estimator reads the snapshot
  // pools and would not see later changes to the live armies.
  CopyUnitsAndTasksToSnapshot();
  // Emptied so that only the battles filled in here have participants to estimate.
  for (cBattle& x : g_aSnapshotBattles) x.m_nCount = 0;
  cBattle& sb = g_aSnapshotBattles[4];
  const PoolHandle hs[6] = {GetUnitHandle(a), GetUnitHandle(b), GetUnitHandle(c), GetUnitHandle(t), GetUnitHandle(f),
                            MakeHandle(1999, 77)};  // a stale handle is skipped
  for (i32 i = 0; i < 6; ++i) sb.m_ahParticipants[i] = hs[i];
  sb.m_nCount = 6;
  EstimateSnapshotBattles(THREAD_SLOT_AI);
  EXPECT_GT(sb.m_fAIDays, 0.0f);
  EXPECT_GT(sb.m_afAIOutlook[1], 0.0f);
  EXPECT_LE(sb.m_afAIOutlook[1], 1.0f);
  // Player 1 owns the first participant, so players 2 and 3 are fought as one combined side and
  // share its outlook, though player 3 has no surface damage.
  EXPECT_EQ(sb.m_afAIOutlook[2], sb.m_afAIOutlook[3]);  // one side against the first owner
  EXPECT_EQ(sb.m_afAIOutlook[9], 0.0f);                  // absent
  for (f32 v : sb.m_afAIOutlook) EXPECT_TRUE(std::isfinite(v));
  // A side without surface strength before the fight has outlook 0, not NaN.
  cBattle& air = g_aSnapshotBattles[5];
  air.m_ahParticipants[0] = GetUnitHandle(a);
  air.m_ahParticipants[1] = GetUnitHandle(f);
  air.m_nCount = 2;
  EstimateSnapshotBattles(THREAD_SLOT_AI);
  EXPECT_EQ(air.m_afAIOutlook[3], 0.0f);

  EXPECT_TRUE(BattleSnapshotHasPlayerUnit(2, 4));
  EXPECT_FALSE(BattleSnapshotHasPlayerUnit(9, 4));
  EXPECT_FALSE(BattleSnapshotHasPlayerUnit(1, 40));
  SetRelation(1, 2, RELATION_PEACE);
  SetRelation(1, 3, RELATION_ALLIED);
  f32 own, peace, allied, war;
  TallySnapshotBattleSides(1, 4, &own, &peace, &allied, &war);
  // Player 1 has two full-strength armies, 1 + 1. Player 2's infantry at half strength gives 0.5
  // to the peace sum, and player 3's two units give 0.3 and 1.0 to the allied sum.
  EXPECT_FLOAT_EQ(own, 2.0f);
  EXPECT_FLOAT_EQ(peace, 0.5f);
  EXPECT_FLOAT_EQ(allied, 0.3f + 1.0f);
  EXPECT_FLOAT_EQ(war, 0.0f);
  // The odds test weighs the peace sum against the own sum (as it stands).
  cUnit* sa = g_SnapshotUnitPool.GetByHandle(GetUnitHandle(a));
  EXPECT_EQ(EvaluateUnitBattleOdds(sa, 1), 0);  // peace 0.5 not above own 2.0
  EXPECT_EQ(EvaluateUnitBattleOdds(sa, 3), 0);  // no peace side for player 3
  SetRelation(3, 1, RELATION_PEACE);
  TallySnapshotBattleSides(3, 4, &own, &peace, &allied, &war);
  EXPECT_FLOAT_EQ(own, 1.3f);
  EXPECT_FLOAT_EQ(peace, 2.0f);
  // From player 3's view the peace sum 2.0 is above its own 1.3, and 2.0 + 0 also exceeds 1.1 *
  // 0.5 = 0.55.
  EXPECT_EQ(EvaluateUnitBattleOdds(sa, 3), 2);  // peace 2.0 + allied 0 > 1.1 x war 0.5
  // An army in no battle has no odds to weigh, so the result falls back to 0.
  sa->m_iBattle = -1;
  EXPECT_EQ(EvaluateUnitBattleOdds(sa, 3), 0);
}
