/*
 * Checks the army tile column: LayoutArmyTileColumn gives each army a position and marks it for
 * the panel, and SplitOffUnmarkedArmies divides a list in two. Expected spacings and shifts are
 * taken from the panel metrics, so they follow the tile size.
 */
#include "interface/tile_columns.h"
#include "tests/interface/controls_fixture.h"

using TileColumnsTest = ControlsTest;

TEST_F(TileColumnsTest, ColumnsThatFitStandOneStepApartAndAreMarked) {
  const cCloseupPanelMetrics m = GetCloseupPanelMetrics();
  cUnit* a[5];
  for (i32 i = 0; i < 5; ++i) a[i] = Army(UNIT_INFANTRY, u8(1 + i), 0, 0);
  f32 pos[5][2];
  LayoutArmyTileColumn(a, 5, 0.1f, 0.2f, pos, false);
  for (i32 i = 0; i < 5; ++i) {
    EXPECT_FLOAT_EQ(pos[i][1], 0.2f + f32(i) * m.fHalfH24);
    EXPECT_NE(a[i]->m_nFlagsA & MARK_HUD_PANEL, 0);
  }
}

TEST_F(TileColumnsTest, OverflowingRunsArePushedTogetherWithinTheirBounds) {
  const cCloseupPanelMetrics m = GetCloseupPanelMetrics();
  struct Case {
    i32 n;
    bool sameRun;
  };
  for (const Case c : {Case{20, true}, Case{60, true}, Case{40, false}}) {
    ClearUnitPoolAtLevelEnd();
    cUnit* a[64];
    // In the mixed case the second argument differs for every army, so no two neighbours can form
    // a run.
    for (i32 i = 0; i < c.n; ++i) a[i] = Army(c.sameRun ? u8(UNIT_INFANTRY) : u8(1 + i % 9), c.sameRun ? u8(1) : u8(1 + i), 0, 0);
    f32 pos[64][2];
    LayoutArmyTileColumn(a, c.n, 0.1f, 0.2f, pos, false);
    for (i32 i = 1; i < c.n; ++i) {
      // The amount taken off the full step, 0 when untouched. Forty mixed armies keep the full
      // step while twenty alike are squeezed, so count alone does not decide it.
      const f32 closer = m.fHalfH24 - (pos[i][1] - pos[i - 1][1]);
      if (!c.sameRun) {
        EXPECT_NEAR(closer, 0.0f, 1e-6f);
        continue;
      }
      EXPECT_GE(closer, 0.75f * m.fHalfH - 1e-6f);
      EXPECT_LE(closer, 1.92f * m.fHalfH + 1e-6f);
    }
  }
}

TEST_F(TileColumnsTest, ArmiesAwayFromTheCursorShiftRightAndTheSplitKeepsOrder) {
  const cCloseupPanelMetrics m = GetCloseupPanelMetrics();
  cUnit* nearArmy = Own(UNIT_INFANTRY, 0, 0);
  cUnit* farArmy = Own(UNIT_CAVALRY, 500, 0);
  nearArmy->m_nFlagsA |= MARK_NEAR_CURSOR;
  cUnit* list[2] = {nearArmy, farArmy};
  f32 pos[2][2];
  LayoutArmyTileColumn(list, 2, 0.5f, 0.2f, pos, true);
  EXPECT_FLOAT_EQ(pos[1][0] - pos[0][0], 0.8f * m.fHalfW);

  cUnit* all[4] = {Own(1, 0, 0), Own(2, 0, 0), Own(1, 0, 0), Own(2, 0, 0)};
  all[0]->m_nFlagsE |= ARMY_E_ON_ICON_LIST;
  all[2]->m_nFlagsE |= ARMY_E_ON_ICON_LIST;
  // Saved before the call because the split compacts the list in place: n drops from 4 to 2 and
  // all[1] becomes the old all[2].
  cUnit* expectedKept[2] = {all[0], all[2]};
  cUnit* expectedOut[2] = {all[1], all[3]};
  cUnit* out[4];
  i32 n = 4, nOut = 0;
  SplitOffUnmarkedArmies(all, &n, out, &nOut);
  ASSERT_EQ(n, 2);
  ASSERT_EQ(nOut, 2);
  for (i32 i = 0; i < 2; ++i) {
    EXPECT_EQ(all[i], expectedKept[i]);
    EXPECT_EQ(out[i], expectedOut[i]);
  }
}
