// The host's notices as they travel: the header and the little-endian body.
#include <gtest/gtest.h>

#include "multiplayer/world_messages.h"

namespace {

TEST(WorldMessages, NoticesCarryTheHeaderAndTheirFields) {
  g_NetMatchId = 0x01020304u;
  g_NetLocalSlot = 0;
  cMessage_NoticeTwoNations_HostToClient two;
  two.Build(236, 3000, 1, 5, 40, 7);
  const u8 twoBytes[16] = {4, 3, 2, 1, 27, 0, 0, 0, 236, 0, 0xB8, 0x0B, 1, 5, 40, 7};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(two.m_aBytes[i], twoBytes[i]) << i;
  EXPECT_EQ(two.Process(), 16u);

  cMessage_NoticeNukeResult_HostToClient nuke;
  nuke.Build(3, 12, 9);
  const u8 nukeBytes[16] = {4, 3, 2, 1, 31, 0, 0, 0, 3, 0, 9, 0, 12, 0, 0, 0};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(nuke.m_aBytes[i], nukeBytes[i]) << i;

  // A facility message whose stream is longer than any facility table is refused.
  cMessage_Facilities_HostToClient facilities;
  EXPECT_EQ(facilities.Build(), 12u);
  EXPECT_EQ(facilities.Process(), 12u);
  facilities.m_aBytes[11] = 0xFF;
  EXPECT_EQ(facilities.Process(), 0u);
  g_NetMatchId = 0;
}

}  // namespace
