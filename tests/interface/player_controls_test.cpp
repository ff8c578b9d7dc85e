/*
 * Plays clicks, key taps and timed frames against the player controls and checks what is then
 * selected, hovered or under the army cursor. A case places armies and facilities at or near the
 * cursor, feeds the input, and reads the result from shared globals and from the list of requested
 * sounds. That state carries over from step to step, so the order of inputs within a case matters,
 * and the cases that loop reset the controls and empty the pool they fill at the start of each
 * pass.
 */
#include "tests/interface/controls_fixture.h"

using PlayerControlsTest = ControlsTest;

TEST_F(PlayerControlsTest, TapsCycleThroughTheStackThenTheBarracksThenBackToTheTop) {
  cUnit* a[3];
  for (i32 i = 0; i < 3; ++i) {
    a[i] = Own(i == 2 ? UNIT_CAVALRY : UNIT_INFANTRY, 0, 0);
    // The keys come out as 0.9, 0.6 and 0.3, and the taps are expected to take the armies in that
    // falling order before reaching the barracks.
    a[i]->m_fStackKey = 0.9f - 0.3f * f32(i);  // a[0] on top
  }
  cFacility* barracks = Facility(FACILITY_BARRACKS, 5, 1, 0, 0);
  ClickLeft();
  ASSERT_EQ(g_Selection.m_nCount, 1);
  EXPECT_EQ(g_Selection.m_apUnits[0], a[0]);
  EXPECT_NE(a[0]->m_nFlagsA & MARK_HIGHLIGHT, 0);
  EXPECT_NE(a[1]->m_nFlagsA & MARK_NEAR_CURSOR, 0);
  EXPECT_GE(Sounds(9), 1u);
  ClickLeft();
  ASSERT_EQ(g_Selection.m_nCount, 1);
  EXPECT_EQ(g_Selection.m_apUnits[0], a[1]);
  ClickLeft();
  EXPECT_EQ(g_Selection.m_apUnits[0], a[2]);
  ClickLeft();
  EXPECT_EQ(g_Selection.m_nCount, 0);
  EXPECT_EQ(g_hHoveredFacility, g_FacilityPool.GetHandle(barracks));
  ClickLeft();
  ASSERT_EQ(g_Selection.m_nCount, 1);
  EXPECT_EQ(g_Selection.m_apUnits[0], a[0]);
  EXPECT_EQ(g_hHoveredFacility, 0u);
}

TEST_F(PlayerControlsTest, TappingEmptyGroundClearsWithASoundOnlyWhenTheCursorStayed) {
  for (bool moved : {false, true}) {
    // Both passes need the same start, so the army and selection of the first pass must be gone
    // before the second builds its own.
    ClearUnitPoolAtLevelEnd();
    ResetPlayerControls();
    PointCursorAt(0, 0);
    Own(UNIT_INFANTRY, 0, 0);
    ClickLeft();
    ASSERT_EQ(g_Selection.m_nCount, 1);
    PointCursorAt(0, 400);  // far from the army, jumped there
    // Written after the cursor jump, so the flag holds the value this pass asks for whatever the
    // jump did to it.
    g_bCursorMovedSinceTap = moved ? 1 : 0;
    ClearRequestedSounds();
    ClickLeft();
    EXPECT_EQ(g_Selection.m_nCount, 0);
    EXPECT_EQ(Sounds(10), moved ? 0u : 1u) << "moved " << moved;
  }
}

TEST_F(PlayerControlsTest, HoldingSweepsTheSameTypeThenTheSameClassThenStopsAtTheFrigate) {
  cUnit* inf1 = Own(UNIT_INFANTRY, 0, 0);
  cUnit* inf2 = Own(UNIT_INFANTRY, 1, 0);
  cUnit* armor = Own(UNIT_CAVALRY, 0, 1);
  cUnit* frigate = Own(UNIT_FRIGATE, 1, 1);
  cUnit* one[1] = {inf1};
  SetSelection(one, 1);
  StoreSelectionHandles();
  OnMouseLeftDown();
  u32 held = 0;
  // Time already held carries over between calls, and whole 16 ms frames overshoot the target a
  // little: 330 is reached after 21 frames, at 336 ms, then 650 at 656, 1000 at 1008 and 1100 at
  // 1104.
  auto holdUntil = [&](u32 ms) {
    while (held < ms) {
      Frame(16);
      held += 16;
    }
  };
  holdUntil(330);
  EXPECT_EQ(g_nHoldSelectStage, 1);
  EXPECT_TRUE(IsArmySelected(inf2));
  EXPECT_FALSE(IsArmySelected(armor));
  holdUntil(650);
  EXPECT_EQ(g_nHoldSelectStage, 2);
  EXPECT_TRUE(IsArmySelected(armor));
  holdUntil(1000);
  EXPECT_EQ(g_nHoldSelectStage, 3);
  EXPECT_FALSE(IsArmySelected(frigate));
  EXPECT_EQ(g_Selection.m_nCount, 3);
  // From now on the button paints every own land army the cursor passes.
  cUnit* passed = Own(UNIT_INFANTRY, 200, 0);
  PointCursorAt(200, 0);
  holdUntil(1100);
  EXPECT_TRUE(IsArmySelected(passed));
  OnMouseLeftUp();
  Frame();
  EXPECT_EQ(g_Selection.m_nCount, 4) << "releasing a long hold is no tap";
}

TEST_F(PlayerControlsTest, TheSelectionLockStopsTapsHoldsAndShakesButNotThePlaneSelection) {
  Own(UNIT_INFANTRY, 0, 0);
  g_nControlLocks = CONTROL_LOCK_SELECTION;
  ClickLeft();
  EXPECT_EQ(g_Selection.m_nCount, 0);
  ClearRequestedSounds();
  TapKey(VK_CODE_TAB);
  EXPECT_EQ(Sounds(8), 1u) << "Tab still looks for squadrons (none here)";
}

TEST_F(PlayerControlsTest, TheArmyCursorExpiresAndComesBackToTheSameArmy) {
  cUnit* a = Own(UNIT_INFANTRY, 0, 0);
  cUnit* b = Own(UNIT_CAVALRY, 0, 0);
  a->m_fStackKey = 0.8f;
  b->m_fStackKey = 0.4f;
  TapKey(VK_CODE_DOWN);
  ASSERT_EQ(g_bArmyCursorActive, 1);
  EXPECT_EQ(ResolveUnit(g_hArmyCursorUnit), b) << "placed on the first near army and stepped down at once";
  TapKey(VK_CODE_DOWN);
  EXPECT_EQ(ResolveUnit(g_hArmyCursorUnit), a) << "the step wraps";
  ClickLeft();
  EXPECT_TRUE(IsArmySelected(a)) << "a tap adds the army under the army cursor";
  ClearRequestedSounds();
  Frames(170, 16);  // 2.7 s
  EXPECT_EQ(g_bArmyCursorActive, 0);
  EXPECT_EQ(Sounds(23), 1u);
  // The list was emptied before the wait, so entry 0 is the first sound requested during it.
  EXPECT_NEAR(g_aRequestedSounds[0].m_fFrequencyRatio, 0.8f, 1e-6f);
  TapKey(VK_CODE_UP);
  EXPECT_EQ(ResolveUnit(g_hArmyCursorUnit), a) << "back on the same army within a second, and a cursor just placed at the top stays";
}

TEST_F(PlayerControlsTest, TheArmyCursorGoesAwayWhenNothingIsLeftToPointAt) {
  Own(UNIT_INFANTRY, 0, 0);
  TapKey(VK_CODE_DOWN);
  ASSERT_EQ(g_bArmyCursorActive, 1);
  ClearUnitPoolAtLevelEnd();
  Frame();
  EXPECT_EQ(g_bArmyCursorActive, 0);
}

TEST_F(PlayerControlsTest, HoverStaysUntilTheCursorDriftsFartherExceptOnAirbases) {
  for (u8 type : {FACILITY_BARRACKS, FACILITY_AIRBASE}) {
    ClearFacilityPool();
    ResetPlayerControls();
    cFacility* f = Facility(type, 6, 1, 0, 0);
    PointCursorAt(0, 0);
    ClickLeft();
    ASSERT_EQ(g_hHoveredFacility, g_FacilityPool.GetHandle(f));
    PointCursorAt(120, 0);  // off the pick radius
    Frame();
    EXPECT_EQ(g_hHoveredFacility, g_FacilityPool.GetHandle(f)) << "the first frame away only notes the distance";
    // This move from 120 to 200 is judged against the distance noted in the frame before, which is
    // why one frame away was not enough.
    PointCursorAt(200, 0);
    Frame();
    EXPECT_EQ(g_hHoveredFacility != 0, type == FACILITY_AIRBASE) << int(type);
  }
}

TEST_F(PlayerControlsTest, AForeignFacilityIsNeverHovered) {
  cFacility* enemy = Facility(FACILITY_BARRACKS, 6, 2, 0, 0);
  // The handle is written directly, past any picking, so the frame itself has to notice that the
  // owner is player 2 and drop it.
  g_hHoveredFacility = g_FacilityPool.GetHandle(enemy);
  Frame();
  EXPECT_EQ(g_hHoveredFacility, 0u);
}
