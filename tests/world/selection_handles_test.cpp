// The selection keeps handles from frame to frame and resolves them at the start of every frame.
#include "interface/player_controls.h"
#include "world_fixture.h"

TEST_F(WorldTest, SelectionDropsDeadAndCarriedArmiesWhenResolved) {
  ResetPlayerControls();
  cUnit* a = Army(UNIT_INFANTRY, 1, 0, 0);
  cUnit* b = Army(UNIT_INFANTRY, 1, 100, 0);
  cUnit* c = Army(UNIT_INFANTRY, 1, 200, 0);
  cUnit* d = Army(UNIT_CAVALRY, 1, 300, 0);
  ASSERT_TRUE(a && b && c && d);
  cUnit* picked[4] = {a, b, c, d};
  for (int i = 0; i < 4; ++i) g_Selection.m_apUnits[i] = picked[i];
  g_Selection.m_nCount = 4;
  StoreSelectionHandles();
  const PoolHandle hd = GetUnitHandle(d);

  DestroyUnit(b);
  static_cast<cInfantry*>(c)->m_hCarrier = GetUnitHandle(a);  // boarded a transport
  cUnit* reuse = Army(UNIT_INFANTRY, 1, 400, 0);              // may take the freed slot anew
  ASSERT_NE(reuse, nullptr);
  UpdatePlayerControls(THREAD_SLOT_MAIN);

  // The survivors, in the selection's sorted order (owner, then stack key), handles matching.
  ASSERT_EQ(g_Selection.m_nCount, 2);
  const bool aFirst = g_Selection.m_apUnits[0] == a;
  EXPECT_EQ(g_Selection.m_apUnits[aFirst ? 0 : 1], a);
  EXPECT_EQ(g_Selection.m_apUnits[aFirst ? 1 : 0], d);
  EXPECT_EQ(g_Selection.m_ahUnits[aFirst ? 1 : 0], hd);
  EXPECT_EQ(g_Selection.m_ahUnits[2], 0u);
  EXPECT_EQ(g_Selection.m_nDomain, MOVE_LAND);
  EXPECT_EQ(g_Selection.m_bAllInBattle, 0);
  static_cast<cInfantry*>(c)->m_hCarrier = 0;

  // The render pass resolves again: the same armies, nothing lost.
  RefreshHoverAndSelection(THREAD_SLOT_MAIN);
  EXPECT_EQ(g_Selection.m_nCount, 2);
  ClearSelection();
  EXPECT_EQ(g_Selection.m_nCount, 0);
  EXPECT_EQ(g_Selection.m_nDomain, MOVE_AIR);
}
