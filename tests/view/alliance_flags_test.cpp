// The alliance flag row: one flag (and its darker frame) per ally of the local player, rising while an
// alliance is about to start; the counter of alliances not ending holds even while the row is hidden.
#include "interface/hud.h"
#include "render/quad_queue.h"
#include "view_fixture.h"
#include "world/diplomacy.h"

namespace {

TEST_F(ViewTest, AllianceFlagsOneFlagPerAlly) {
  for (u8 p : {1, 2, 3, 4}) m_World.Army(UNIT_INFANTRY, p, f32(p) * 50.0f, 0);
  g_iLocalPlayer = 1;
  g_aRelations[1][2] = g_aRelations[2][1] = RELATION_ALLIED;
  g_aPendingAllianceStarts[0] = {3.0f, 1, 3, {0, 0}};
  g_nPendingAllianceStarts = 1;
  ResetQuadQueue();
  const u32 before = GetQueuedQuadCount();
  DrawAllianceFlags();
  EXPECT_EQ(GetQueuedQuadCount() - before, 4u);  // two allies, two quads each
  EXPECT_EQ(g_nAlliancesNotEnding, 2);
  g_bHideAllianceFlags = 1;
  ResetQuadQueue();
  DrawAllianceFlags();
  EXPECT_EQ(GetQueuedQuadCount(), 0u);
  EXPECT_EQ(g_nAlliancesNotEnding, 2);
  g_bHideAllianceFlags = 0;
  g_nPendingAllianceStarts = 0;
  g_aRelations[1][2] = g_aRelations[2][1] = RELATION_WAR;
  g_iLocalPlayer = 0;
}

}  // namespace
