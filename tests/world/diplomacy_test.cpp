/*
 * Exercises alliances from request to start and from break to war, plus the network roles and the
 * save block. Requests wait in per-player lists until UpdateDiplomacy turns them into pending
 * starts or ends, which then run down in game days and finally change g_aRelations. The tests fill
 * these global tables, step the clock and read back relations, pending entries and posted notices
 * by number.
 */
#include <vector>

#include "world_fixture.h"

namespace {
// Runs the diplomacy step for the given game days at time scale 1 in one-second ticks.
void RunDays(f32 days) {
  // At time scale 1 a day is 12 seconds, so it takes 12 ticks. Adding 0.5 rounds to the nearest
  // tick: 3.9 days is 46.8 and gives 47 ticks.
  for (int i = 0; i < int(days * 12.0f + 0.5f); ++i) {
    g_GameClock.Advance(1000);
    UpdateDiplomacy();
  }
}
}  // namespace

TEST_F(WorldTest, ComputerAcceptsAndAllianceStartsAfterSevenDays) {
  g_aPlayers[2].m_nKind = PLAYER_LOCAL_HUMAN;
  g_iLocalPlayer = 2;
  g_aPlayers[5].m_nKind = PLAYER_COMPUTER;
  AddAllianceRequest(2, 5);
  // The same request made twice is kept once, so the count stays at 1.
  AddAllianceRequest(2, 5);
  EXPECT_EQ(g_anAllianceRequestCounts[2], 1);
  g_GameClock.Advance(1000);
  UpdateDiplomacy();
  EXPECT_TRUE(IsAllianceStartPending(5, 2));
  EXPECT_EQ(g_aAllianceCounts[2], 1);
  EXPECT_EQ(g_aAllianceCounts[5], 1);
  EXPECT_TRUE(WasNoticePosted(232));
  EXPECT_FALSE(WasNoticePosted(234));
  // 5.5 days are 66 ticks and the 1.5 below are 18, together the 84 ticks of seven days. Stopping
  // between them shows that the later notice comes while the alliance is still pending.
  RunDays(5.5f);
  EXPECT_TRUE(WasNoticePosted(234));
  EXPECT_NE(g_aRelations[2][5], RELATION_ALLIED);
  // Cleared here so that the 1 read below can only come from the start of the alliance.
  g_bSendDiplomacyNow = 0;
  RunDays(1.5f);
  EXPECT_EQ(g_aRelations[2][5], RELATION_ALLIED);
  EXPECT_EQ(g_aRelations[5][2], RELATION_ALLIED);
  EXPECT_EQ(g_bSendDiplomacyNow, 1);  // the host's diplomacy message is due
  EXPECT_FALSE(IsAllianceStartPending(2, 5));
  EXPECT_TRUE(WasNoticePosted(236));
  // The mask has one bit per player and 64 players, so the 1 is widened to 64 bits before the
  // shift.
  EXPECT_NE(g_aAllyMasks[2] & (u64(1) << 5), 0u);
}

TEST_F(WorldTest, NetworkRolesComeFromTheNetworkGameAndTheOperation) {
  struct Case {
    bool networkOperation, host;
    i32 state;
    bool running, isHost, client;
  } cases[] = {
      {true, true, NETGAME_RUNNING, true, true, false},
      {true, false, NETGAME_RUNNING, true, false, true},
      {true, false, 2, false, false, false},            // the game is not running yet
      {false, false, NETGAME_RUNNING, false, false, false},  // not a network operation
  };
  for (const Case& c : cases) {
    SetNetworkGame(c.host, c.state);
    // The flags are cleared after the network game is set up, so the session still counts as
    // running and only the operation rules out a role.
    if (!c.networkOperation) g_aOperations[kNetworkTestOperation].flags = 0;
    EXPECT_EQ(IsNetworkGameRunning(), c.running) << c.host << c.state << c.networkOperation;
    EXPECT_EQ(IsNetworkHost(), c.isHost) << c.host << c.state << c.networkOperation;
    EXPECT_EQ(IsNetworkGameClient(), c.client) << c.host << c.state << c.networkOperation;
    ClearNetworkGame();
  }
}

TEST_F(WorldTest, HumansMustAskEachOther) {
  g_aPlayers[3].m_nKind = PLAYER_REMOTE_HUMAN;
  g_aPlayers[4].m_nKind = PLAYER_REMOTE_HUMAN;
  // One request between humans stays in the list. Only the matching one from the other side makes
  // a pending start, and that uses up both requests.
  AddAllianceRequest(3, 4);
  UpdateDiplomacy();
  EXPECT_FALSE(IsAllianceStartPending(3, 4));
  EXPECT_TRUE(HasAllianceRequest(3, 4));
  AddAllianceRequest(4, 3);
  UpdateDiplomacy();
  EXPECT_TRUE(IsAllianceStartPending(3, 4));
  EXPECT_FALSE(HasAllianceRequest(3, 4));
  EXPECT_FALSE(HasAllianceRequest(4, 3));
  EXPECT_EQ(g_nPendingAllianceStarts, 1);
}

TEST_F(WorldTest, BreakEndsAtWarAfterFourDaysAndIsNoticedOnce) {
  g_aPlayers[1].m_nKind = PLAYER_LOCAL_HUMAN;
  g_aPlayers[6].m_nKind = PLAYER_COMPUTER;
  SetRelation(1, 6, RELATION_ALLIED);
  // Each player has one break entry, holding the number of the ally to leave.
  g_aAllianceBreakRequests[1] = 6;
  UpdateDiplomacy();
  EXPECT_TRUE(IsAllianceEndPending(1, 6));
  EXPECT_EQ(g_nPendingAllianceEnds, 1);
  g_aAllianceBreakRequests[6] = 1;  // the other side asks too: still one pending end
  UpdateDiplomacy();
  EXPECT_EQ(g_nPendingAllianceEnds, 1);
  // 47 ticks fall one short of the 48 that make four days; the two more from 0.2 days pass it at
  // 49.
  RunDays(3.9f);
  EXPECT_EQ(g_aRelations[1][6], RELATION_ALLIED);
  RunDays(0.2f);
  EXPECT_EQ(g_aRelations[1][6], RELATION_WAR);
  EXPECT_TRUE(WasNoticePosted(237));

  // A break between players who are not allied posts no "ends in 4 days".
  ClearWorldNotices();
  g_aAllianceBreakRequests[1] = 7;
  UpdateDiplomacy();
  EXPECT_FALSE(WasNoticePosted(233));
  EXPECT_EQ(g_nPendingAllianceEnds, 0);
}

TEST_F(WorldTest, FullPendingListKeepsRequestsAndLimitDropsThem) {
  // p + 1 stays below 64 for each p here, so the partner is always 63 and the 32 pairs fill the
  // list.
  for (int p = 10; p < 42; ++p) ASSERT_TRUE(AddPendingAllianceStart(p, p + 1 < 64 ? 63 : 0));
  EXPECT_EQ(g_nPendingAllianceStarts, 32);
  EXPECT_TRUE(AddPendingAllianceStart(10, 63));  // already pending: not added twice
  EXPECT_EQ(g_nPendingAllianceStarts, 32);
  g_aPlayers[50].m_nKind = PLAYER_COMPUTER;
  // The computer would accept, but with no free entry the request stays for a later update.
  AddAllianceRequest(3, 50);
  g_iLocalPlayer = 1;
  UpdateDiplomacy();
  EXPECT_TRUE(HasAllianceRequest(3, 50));
  // The list is still full, yet with a limit of 0 the request is dropped, not kept.
  g_nAllianceLimit = 0;
  AddAllianceRequest(1, 50);
  UpdateDiplomacy();
  EXPECT_EQ(g_anAllianceRequestCounts[1], 0);
  // Puts the global limit back so that later tests can form alliances.
  g_nAllianceLimit = 64;
}

TEST_F(WorldTest, DiplomacyBlockRoundTripsAndRefusesDamage) {
  SetRelation(3, 9, RELATION_PEACE);
  AddPendingAllianceStart(4, 5);
  AddAllianceRequest(7, 8);
  g_aWarTargetFlags[2][3] = 1;
  std::vector<u8> block(DIPLOMACY_SAVE_BYTES);
  EncodeDiplomacy(block.data());
  ResetDiplomacy();
  ASSERT_TRUE(DecodeDiplomacy(block.data()));
  EXPECT_EQ(g_aRelations[9][3], RELATION_PEACE);
  EXPECT_TRUE(IsAllianceStartPending(5, 4));
  EXPECT_TRUE(HasAllianceRequest(7, 8));
  EXPECT_EQ(g_aWarTargetFlags[2][3], 1u);
  std::vector<u8> bad = block;
  // Request counts begin after 8832 bytes and take 4 each, so player 7's is at 8860.
  bad[4096 + 4096 + 640 + 7 * 4] = 200;  // a request count beyond the list
  ResetDiplomacy();
  EXPECT_FALSE(DecodeDiplomacy(bad.data()));
  // The block was saved with one request from player 7, so a 0 here shows that not even a valid
  // part was copied before the refusal.
  EXPECT_EQ(g_anAllianceRequestCounts[7], 0);  // the live state is untouched
}
