/*
 * Checks which action the right mouse button offers for a given selection and cursor surroundings,
 * and what a short or a long press then does. The selection is filled by hand and its handles
 * stored, a frame works out the action with its prompt and highlight, and the button events
 * followed by frames carry it out. Outcomes are read from sounds, unit tasks and, in a network
 * client, the queue of commands. The time of the last release is shared between presses, so some
 * cases zero it before pressing again.
 */
#include <functional>
#include <initializer_list>
#include "navigation/group_orders.h"
#include "tests/interface/controls_fixture.h"

class PlayerOrdersTest : public ControlsTest {
 protected:
  // Armies are appended at the current count, so the selection has to be cleared first. The array
  // is written directly without a class or size check, and the handles are stored last because
  // resolving the selection works from them.
  void Select(std::initializer_list<cUnit*> armies) {
    ClearSelection();
    for (cUnit* u : armies) g_Selection.m_apUnits[g_Selection.m_nCount++] = u;
    StoreSelectionHandles();
  }
  void PressOrder() {
    OnMouseRightDown();
    Frame();
  }
  void ReleaseOrder() {
    OnMouseRightUp();
    Frame();
  }
  // Holds the right button past 500 ms and lets it go.
  void LongPress() {
    OnMouseRightDown();
    // Runs 33 frames of 16 ms, 528 ms in all, since the last one starts at t = 512.
    for (u32 t = 0; t < 520; t += 16) Frame(16);
    OnMouseRightUp();
    Frame();
  }
};

TEST_F(PlayerOrdersTest, ChoiceOfTheCursorAction) {
  struct Case {
    const char* name;
    // Kept as a function because the armies may only be created after the pools have been emptied
    // for this case.
    std::function<void()> build;
    i32 kind;
    i32 prompt;
  };
  const Case cases[] = {
      {"infantry over an own empty transport loads, even with an enemy nearer",
       [&] {
         // The transport at 10 beats the enemy at 2, so loading does not go by distance alone.
         Select({Own(UNIT_INFANTRY, 60, 0)});
         Own(UNIT_TRANSPORT, 10, 0);
         Army(UNIT_INFANTRY, 2, 2, 0);
       },
       CURSOR_ACTION_LOAD, 174},
      {"an enemy city a little farther than an enemy army is captured by infantry",
       [&] {
         // The distances are 5 against 1 here and 30 against 0 in the next case: only the first
         // gap is small enough for the city to be preferred.
         Select({Own(UNIT_INFANTRY, 60, 0)});
         Facility(FACILITY_CITY, 9, 2, 5, 0);
         Army(UNIT_INFANTRY, 2, 1, 0);
       },
       CURSOR_ACTION_CAPTURE, 180},
      {"the army wins when it is more than a tenth of the radius nearer",
       [&] {
         Select({Own(UNIT_INFANTRY, 60, 0)});
         Facility(FACILITY_CITY, 9, 2, 30, 0);
         Army(UNIT_INFANTRY, 2, 0, 0);
       },
       CURSOR_ACTION_ATTACK, 179},
      {"without infantry the city is never offered",
       [&] {
         Select({Own(UNIT_CAVALRY, 60, 0)});
         Facility(FACILITY_CITY, 9, 2, 0, 0);
         Army(UNIT_INFANTRY, 2, 30, 0);
       },
       CURSOR_ACTION_ATTACK, 179},
      {"an ally's city is never a target",
       [&] {
         Select({Own(UNIT_INFANTRY, 60, 0)});
         Facility(FACILITY_CITY, 9, 3, 0, 0);
         g_aRelations[3][1] = g_aRelations[1][3] = RELATION_ALLIED;
       },
       CURSOR_ACTION_NONE, -1},
      {"a damaged frigate repairs at the nearer allied shipyard",
       [&] {
         cUnit* f = Own(UNIT_FRIGATE, 60, 0);
         f->m_fStrength = 0.5f;
         Select({f});
         Facility(FACILITY_SHIPYARD, 9, 1, 1, 0);
         Army(UNIT_FRIGATE, 2, 10, 0);
       },
       CURSOR_ACTION_REPAIR, 176},
      {"and attacks when the enemy is nearer",
       [&] {
         cUnit* f = Own(UNIT_FRIGATE, 60, 0);
         f->m_fStrength = 0.5f;
         Select({f});
         Facility(FACILITY_SHIPYARD, 9, 1, 10, 0);
         Army(UNIT_FRIGATE, 2, 1, 0);
       },
       CURSOR_ACTION_ATTACK, 179},
      {"a selection all in battle attacks nothing",
       [&] {
         cUnit* u = Own(UNIT_CAVALRY, 60, 0);
         // Index 0 is a real battle, so this puts the army in one.
         u->m_iBattle = 0;
         Select({u});
         Army(UNIT_INFANTRY, 2, 0, 0);
       },
       CURSOR_ACTION_NONE, -1},
  };
  for (const Case& c : cases) {
    ClearUnitPoolAtLevelEnd();
    ClearFacilityPool();
    // Undoes the alliance an earlier case set, leaving each player at war with all others.
    for (i32 a = 0; a < 64; ++a)
      for (i32 b = 0; b < 64; ++b) g_aRelations[a][b] = a == b ? RELATION_SELF : RELATION_WAR;
    c.build();
    Frame();
    EXPECT_EQ(g_nCursorActionShown, c.kind) << c.name;
    if (c.prompt >= 0) { EXPECT_TRUE(Prompted(c.prompt)) << c.name; }
    for (i32 p : {173, 174, 176, 179, 180})
      if (p != c.prompt) { EXPECT_FALSE(Prompted(p)) << c.name << " shows " << p; }
  }
}

TEST_F(PlayerOrdersTest, LongPressAttacksAndCaptures) {
  cUnit* inf = Own(UNIT_INFANTRY, 60, 0);
  cUnit* enemy = Army(UNIT_INFANTRY, 2, 0, 0);
  Select({inf});
  Frame();
  EXPECT_EQ(enemy->m_nHighlightKind, 1);
  LongPress();
  EXPECT_EQ(Sounds(12), 1u);
  EXPECT_EQ(inf->GetTaskType(), TASK_ATTACK);
  EXPECT_NE(inf->m_nFlagsE & ORDERED_BY_PLAYER, 0);
  EXPECT_EQ(Sounds(11), 0u) << "releasing a long press is no plain move";

  DestroyUnit(enemy);
  cFacility* city = Facility(FACILITY_CITY, 9, 2, 0, 0);
  Frame();
  EXPECT_EQ(city->m_nHighlightKind, 4);
  // Without this the second press at the unchanged spot could be taken as a repeat of the first
  // order.
  g_nLastOrderReleaseTime = 0;
  LongPress();
  EXPECT_EQ(Sounds(12), 2u);
}

TEST_F(PlayerOrdersTest, PlainMoveOnPressWithoutAnActionAndOnTapWithOne) {
  cUnit* inf = Own(UNIT_INFANTRY, 60, 0);
  Select({inf});
  PressOrder();
  EXPECT_EQ(Sounds(11), 1u) << "no action on offer: the press moves";
  ReleaseOrder();
  EXPECT_EQ(Sounds(11), 1u);

  Army(UNIT_INFANTRY, 2, 0, 0);
  PointCursorAt(0, 0);
  g_nLastOrderReleaseTime = 0;
  ClearRequestedSounds();
  PressOrder();
  EXPECT_EQ(Sounds(11), 0u) << "with an attack on offer the press waits";
  ReleaseOrder();
  EXPECT_EQ(Sounds(11), 1u) << "a short press moves on release";
}

TEST_F(PlayerOrdersTest, ASecondOrderAtTheSameSpotRestoresTopSpeed) {
  cUnit* inf = Own(UNIT_INFANTRY, 60, 0);
  Select({inf});
  PressOrder();
  ReleaseOrder();
  ASSERT_NE(g_nLastOrderReleaseTime, 0u);
  ClearRequestedSounds();
  PressOrder();
  EXPECT_EQ(Sounds(13), 1u);
  EXPECT_EQ(Sounds(11), 0u);
  Frames(12);
  // The second beep is only scheduled by the press; it enters the list when this runs after enough
  // time has passed.
  cAudioEngine::UpdateScheduledSounds();
  EXPECT_EQ(Sounds(13), 2u) << "the second beep follows 150 ms later";
  ReleaseOrder();

  // Moving the cursor in between gives a new route instead.
  ClearRequestedSounds();
  // Gives an order at this spot again, so that the mouse movement is what sets the next press
  // apart.
  PressOrder();
  ReleaseOrder();
  ClearRequestedSounds();
  OnRawInputMouseMove(400, 0);
  Frame();
  PressOrder();
  EXPECT_EQ(Sounds(11), 1u);
  EXPECT_EQ(Sounds(13), 0u);
}

TEST_F(PlayerOrdersTest, LockedMoveOrdersRefuseThePlainMoveOnly) {
  cUnit* inf = Own(UNIT_INFANTRY, 60, 0);
  Select({inf});
  g_nControlLocks = CONTROL_LOCK_MOVE;
  PressOrder();
  EXPECT_EQ(Sounds(8), 1u);
  EXPECT_EQ(Sounds(11), 0u);
  ReleaseOrder();
  Army(UNIT_INFANTRY, 2, 0, 0);
  LongPress();
  EXPECT_EQ(Sounds(12), 1u) << "the attack still works";
}

TEST_F(PlayerOrdersTest, AClientSendsMergeAndLaunchAndChangesNothingHere) {
  SetNetworkGame(false, 3);
  ASSERT_TRUE(IsNetworkGameClient());
  cUnit* a = Own(UNIT_INFANTRY, 60, 0);
  cUnit* b = Own(UNIT_INFANTRY, 60, 0);
  a->m_fStrength = b->m_fStrength = 0.3f;
  Select({a, b});
  Frame();
  if (Prompted(170)) {
    LongPress();
    ASSERT_GE(g_nClientCommands, 1);
    EXPECT_EQ(g_aClientCommands[0].m_nKind, CLIENT_COMMAND_MERGE);
    EXPECT_EQ(g_aClientCommands[0].m_nValue, 2);
    EXPECT_NE(ResolveUnit(GetUnitHandle(b)), nullptr) << "nothing merged here";
  }
  ClearSelection();
  StoreSelectionHandles();
  // Drops a merge command counted above, so the launch is expected at entry 0.
  g_nClientCommands = 0;
  cFacility* base = Facility(FACILITY_NUCLEAR_BASE, 10, 1, 30, 0);
  static_cast<cNuclearBase*>(base)->m_nMissileState = 2;
  g_hHoveredFacility = g_FacilityPool.GetHandle(base);
  PointCursorAt(300, 0);
  Frame();
  EXPECT_TRUE(Prompted(181));
  LongPress();
  ASSERT_EQ(g_nClientCommands, 1);
  EXPECT_EQ(g_aClientCommands[0].m_nKind, CLIENT_COMMAND_LAUNCH_NUKE);
  EXPECT_EQ(static_cast<cNuclearBase*>(base)->m_nMissileState, 2) << "the host launches";
}

TEST_F(PlayerOrdersTest, TheLaunchNeedsTheCursorInsideTheRingOnTheBasesSide) {
  cFacility* base = Facility(FACILITY_NUCLEAR_BASE, 10, 1, 0, 0);
  static_cast<cNuclearBase*>(base)->m_nMissileState = 2;
  // The refused pass comes first because a launch moves the state from 2 to 3, and the second pass
  // has to start from 2.
  for (bool inside : {false, true}) {
    // Set again in each pass, since the frames of the first one may have dropped the hover.
    g_hHoveredFacility = g_FacilityPool.GetHandle(base);
    if (inside) PointCursorAt(1000, 0);
    else PointAtKm(1000.0f, 0, g_vGlobeCursor), g_vGlobeCursor[0] = -g_vGlobeCursor[0];  // the far side
    Frame();
    EXPECT_EQ(Prompted(181), inside) << "hovered " << g_hHoveredFacility;
    LongPress();
    EXPECT_EQ(static_cast<cNuclearBase*>(base)->m_nMissileState == 3, inside) << inside;
  }
}
