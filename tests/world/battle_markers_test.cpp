// Battle markers: kinds, rows and their slide, expiry at the reuse time, badges' quads, the save block.
#include <cstring>

#include "interface/hud.h"
#include "render/quad_queue.h"
#include "tests/world/world_fixture.h"
#include "world/battle_markers.h"

// Gives players 1 to 4 a computer owner and empties the battles, so each test starts without
// participants. Only the counts are reset here; a test that needs other battle fields sets them
// itself.
class MarkerTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    for (u8 p : {1, 2, 3, 4}) g_aPlayers[p].m_nKind = PLAYER_COMPUTER;
    for (cBattle& b : g_aBattles) b.m_nCount = 0;
  }
  cBattle& BattleOf(i32 index, std::initializer_list<cUnit*> armies) {
    cBattle& b = g_aBattles[index];
    b.m_nCount = 0;
    for (cUnit* u : armies) b.AddUnit(THREAD_SLOT_MAIN, u);
    return b;
  }
};

TEST_F(MarkerTest, KindsAndColours) {
  struct {
    const char* what;
    std::vector<i32> types;
    i32 kind;
  } cases[] = {
      {"land and an aircraft", {UNIT_INFANTRY, UNIT_FIGHTER}, BATTLE_KIND_LAND},
      {"a ship and an aircraft", {UNIT_FRIGATE, UNIT_BOMBER}, BATTLE_KIND_SEA},
      {"aircraft only", {UNIT_FIGHTER, UNIT_BOMBER}, BATTLE_KIND_AIR},
      {"land and sea", {UNIT_CAVALRY, UNIT_FIGHTER, UNIT_BATTLESHIP}, BATTLE_KIND_LAND_AND_SEA},
      {"no live participant", {}, BATTLE_KIND_NONE},
  };
  for (const auto& c : cases) {
    cBattle& b = g_aBattles[0];
    b.m_nCount = 0;
    for (i32 t : c.types) b.AddUnit(THREAD_SLOT_MAIN, Army(t, 2, 0, 0));
    // Aircraft decide the kind only when no land or sea army takes part. An empty battle yields
    // its own kind instead of failing.
    EXPECT_EQ(GetBattleKind(b, THREAD_SLOT_MAIN), c.kind) << c.what;
  }
  f32 col[4];
  GetBattleKindColour(BATTLE_KIND_SEA, col);
  EXPECT_EQ(col[0], 0.6f);
  GetBattleKindColour(BATTLE_KIND_NONE, col);
  EXPECT_EQ(col[0] + col[1] + col[2] + col[3], 4.0f);
}

TEST_F(MarkerTest, RowsSlideAndFull) {
  for (i32 k = 0; k < 8; ++k) {
    EXPECT_EQ(AllocBattleMarker(k), k);
    // The link runs both ways, row to battle and battle to row, and the allocator is given only
    // the battle's index, so the test fills in the battle's side.
    g_aBattles[k].m_iMarkerSlot = k;
  }
  EXPECT_EQ(AllocBattleMarker(9), -1);  // all 8 taken: no row
  // Row 2 freed with rows 3 and 4 taken: the walk moves both up in one tick.
  g_aBattleMarkers[2] = cBattleMarker{0, -1, 0, 0};
  g_aBattles[2].m_iMarkerSlot = -1;
  for (cBattleMarker& m : g_aBattleMarkers) m.m_fSlide = 0;
  g_GameClock.Advance(100);
  // One call closes the gap for every row behind it: battle 3 goes to row 2, battle 4 to row 3,
  // and so on until battle 7 sits in row 6 and row 7 is free. Each battle's slot must follow its
  // record. A moved record starts with slide 1.0, one whole row still to travel.
  UpdateBattleMarkers();
  EXPECT_EQ(g_aBattleMarkers[2].m_iBattle, 3);
  EXPECT_EQ(g_aBattleMarkers[3].m_iBattle, 4);
  EXPECT_EQ(g_aBattleMarkers[2].m_fSlide, 1.0f);
  EXPECT_EQ(g_aBattles[3].m_iMarkerSlot, 2);
  EXPECT_EQ(g_aBattles[7].m_iMarkerSlot, 6);
  EXPECT_TRUE(g_aBattleMarkers[7].IsFree());
  // A row with slide left first slides: half a second per row.
  g_GameClock.Advance(250);
  UpdateBattleMarkers();
  // 250 ms is half of the time for one row, so the slide falls from 1.0 to 0.5.
  EXPECT_NEAR(g_aBattleMarkers[2].m_fSlide, 0.5f, 1e-5f);
}

TEST_F(MarkerTest, ExpiryFreesRowAndSlotTogether) {
  cUnit* a = Army(UNIT_INFANTRY, 1, 0, 0);
  cUnit* b = Army(UNIT_INFANTRY, 2, 5, 0);
  StartBattle(THREAD_SLOT_MAIN, a, b);
  cBattle& bt = g_aBattles[0];
  ASSERT_EQ(bt.m_nCount, 2);
  bt.m_iMarkerSlot = AllocBattleMarker(0);
  bt.End(THREAD_SLOT_MAIN);
  bt.m_nLastActive = g_GameClock.timeMs;
  bt.m_nEffectPeriod = 3333;
  // The clock is set directly to hit the boundary: at 3332 ms of 3333 the row is kept, and one
  // millisecond later it is freed.
  g_GameClock.timeMs += 3332;
  ExpireBattleMarkers();
  EXPECT_EQ(bt.m_iMarkerSlot, 0);
  g_GameClock.timeMs += 1;  // the exact moment the battle slot may be taken again
  ExpireBattleMarkers();
  EXPECT_EQ(bt.m_iMarkerSlot, -1);
  EXPECT_TRUE(g_aBattleMarkers[0].IsFree());
  // A record still naming a battle index is freed when a new battle takes the index.
  g_aBattleMarkers[5] = cBattleMarker{0, 0, 0, 0};
  // Row 5 names battle 0 while that battle's own slot is -1, so the row can't be found from the
  // battle's side. The new battle must still clear it, or the row would show a battle it was never
  // given for.
  StartBattle(THREAD_SLOT_MAIN, Army(UNIT_INFANTRY, 3, 100, 0), Army(UNIT_INFANTRY, 4, 105, 0));
  EXPECT_EQ(g_aBattles[0].m_nCount, 2);
  EXPECT_TRUE(g_aBattleMarkers[5].IsFree());
}

TEST_F(MarkerTest, SidesFlagsAndSizes) {
  SetRelation(1, 3, RELATION_ALLIED);
  i32 present[64] = {};
  present[1] = present[2] = present[3] = present[4] = 1;
  i32 order[64], group[64], n, groups;
  bool allied;
  // The expected order is 1, 3, 4, 2 in three groups: players 1 and 3 together, then 4 and 2 each
  // alone.
  OrderBattleSides(order, &n, &groups, group, &allied, present);
  ASSERT_EQ(n, 4);
  EXPECT_EQ(order[0], 1);  // the local player first
  EXPECT_EQ(order[1], 3);  // its ally in its group
  EXPECT_EQ(group[1], 0);
  EXPECT_TRUE(allied);
  EXPECT_EQ(order[2], 4);  // then the highest index opens a new group
  EXPECT_EQ(groups, 3);
  i32 none[64] = {};
  OrderBattleSides(order, &n, &groups, group, &allied, none);
  EXPECT_EQ(n, 0);

  const f32 uv[4] = {0, 0, 1, 1};
  f32 out[4];
  // Cell 9 is column 1, row 1 in a grid eight wide, so both axes start at 0.125 plus a small
  // inset.
  MapUVsToFlagCell(9, uv, out, 2);
  EXPECT_NEAR(out[0], 0.125f + 0.0014648438f, 1e-6f);
  EXPECT_NEAR(out[1], 0.125f + 0.0014648438f, 1e-6f);
  // From 16 on, the expected values fit cells of 0.0625, sixteen to a row: 17 is column 1, row 1,
  // with v starting 0.25 further on. The span 0.059570313 is 0.0625 less the inset on both sides.
  MapUVsToFlagCell(16 + 17, uv, out, 2);
  EXPECT_NEAR(out[2], 0.059570313f + 0.0625f + 0.0014648438f, 1e-6f);
  EXPECT_NEAR(out[3], 0.059570313f + 0.0625f + 0.25146484f, 1e-6f);

  f32 lost[64] = {}, destroyed[64] = {}, size[64];
  destroyed[2] = 10000;
  ComputeDamageFlagSizes(lost, destroyed, size);
  // A player with nothing lost or destroyed still gets 0.25, not zero.
  EXPECT_FLOAT_EQ(size[1], 0.25f);
  EXPECT_FLOAT_EQ(size[2], 2.5f);
}

TEST_F(MarkerTest, BadgeQuads) {
  cUnit* a = Army(UNIT_INFANTRY, 1, 0, 0);
  cUnit* b = Army(UNIT_CAVALRY, 2, 0, 0);
  const f32 centre[3] = {0.5f, 0.5f, 0};
  struct {
    const char* what;
    f32 strength;
    u32 items;  // three discs and two glows, one polygon per flag sector
  } cases[] = {{"two fighting players", 1.0f, 7}, {"every value 0: discs only", 0.0f, 5}};
  for (const auto& c : cases) {
    a->m_fStrength = b->m_fStrength = c.strength;
    cBattle& bt = BattleOf(1, {a, b});
    // The queue keeps adding up between draws, so each case must start from an empty one.
    ResetQuadQueue();
    DrawBattleBadge(bt, centre, 0.03f, false, 0.5f, 1.0f, THREAD_SLOT_MAIN);
    EXPECT_EQ(GetQueuedQuadCount(), c.items) << c.what;
  }
  ResetQuadQueue();
}

TEST_F(MarkerTest, SummaryStaysUnderDetails) {
  cBattle& bt = g_aBattles[2];
  bt.m_nCount = 0;
  bt.m_iMarkerSlot = AllocBattleMarker(2);
  bt.m_nEffectPeriod = 3333;
  bt.m_nLastActive = g_GameClock.timeMs - 3000;
  bt.m_afValueDestroyed[1] = 500;
  g_bShowBattleDetails = 1;
  DrawBattlePanel(bt, nullptr, 0, THREAD_SLOT_MAIN);
  // The battle is empty and has 333 ms of its 3333 left. Drawing it with details shown moves the
  // last active time up to now, which restarts the countdown.
  EXPECT_EQ(bt.m_nLastActive, g_GameClock.timeMs);
  g_bShowBattleDetails = 0;
  ResetQuadQueue();
}

TEST_F(MarkerTest, SaveBlock) {
  g_aBattleMarkers[0] = cBattleMarker{0, 3, 0.5f, 0x01020304};
  g_aBattles[3].m_iMarkerSlot = 0;
  g_aBattleMarkers[1] = cBattleMarker{0, 6, 0, 0};  // battle 6 does not name row 1
  g_aBattles[6].m_iMarkerSlot = -1;
  u8 block[BATTLE_MARKERS_BYTES];
  EncodeBattleMarkers(block);
  // Each row takes 16 bytes, low byte first: the battle index is at offset 4, the slide at 8 (0.5
  // is 0x3f000000) and the blink time at 12.
  const u8 golden[16] = {0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0x3f, 4, 3, 2, 1};
  EXPECT_EQ(std::memcmp(block, golden, 16), 0);
  block[2 * 16 + 4] = 40;  // battle 40 is outside the table
  EXPECT_FALSE(DecodeBattleMarkers(block, 100));
  // A block that is too short is refused, but a bad row doesn't sink the rest: rows 1 and 2 come
  // back free, while row 0, whose battle names it in return, survives.
  ASSERT_TRUE(DecodeBattleMarkers(block, sizeof(block)));
  EXPECT_EQ(g_aBattleMarkers[0].m_iBattle, 3);
  EXPECT_EQ(g_aBattleMarkers[0].m_nBlinkUntil, 0x01020304u);
  EXPECT_TRUE(g_aBattleMarkers[1].IsFree());
  EXPECT_TRUE(g_aBattleMarkers[2].IsFree());
}
