// The order buffer, its issuers and the replay of records and side queues.
#include <cstring>

#include "navigation/group_orders.h"
#include "navigation/route_finder.h"
#include "tests/navigation/ai_fixture.h"

namespace {
constexpr i32 AI = THREAD_SLOT_AI;
constexpr i32 MAIN = THREAD_SLOT_MAIN;
}  // namespace

TEST_F(AIWorldTest, OnlyTheLastOrderOfAnArmyIsReplayed) {
  cUnit* a = ArmyAt(UNIT_INFANTRY, 1, -4, 0);
  cUnit* b = ArmyAt(UNIT_INFANTRY, 1, -4.1, 0);
  BeginHandPass();
  ASSERT_TRUE(AIOrderWait(Snap(a), AI));
  ASSERT_TRUE(AIOrderFollowClosely(Snap(a), Snap(b), AI));
  ASSERT_TRUE(AIOrderFollowClosely(Snap(b), Snap(a), AI));
  ASSERT_TRUE(AIOrderWait(Snap(b), AI));
  EXPECT_TRUE(Snap(a)->m_nFlagsC & UNIT_C_AI_ORDERED);
  EXPECT_EQ(GetU32(g_abAIOrderBuffer), 0u);  // the first record of a was voided
  ASSERT_TRUE(Replay());
  EXPECT_EQ(a->GetTaskType(), u32(TASK_FOLLOW_CLOSELY));
  EXPECT_EQ(static_cast<cTaskFollowClosely*>(a->GetTask())->m_hTarget, GetUnitHandle(b));
  EXPECT_EQ(b->GetTaskType(), u32(TASK_WAIT));
}

TEST_F(AIWorldTest, AFullBufferRefusesARecordAndKeepsTheEarlierOne) {
  cUnit* a = ArmyAt(UNIT_INFANTRY, 1, -4, 0);
  cUnit* b = ArmyAt(UNIT_INFANTRY, 1, -4.1, 0);
  BeginHandPass();
  ResetAIOrderStats();
  ASSERT_TRUE(AIOrderFollowClosely(Snap(a), Snap(b), AI));
  u32 filled = 0;
  while (AIOrderWait(Snap(b), AI)) ++filled;
  EXPECT_GT(filled, 4000u);
  EXPECT_LE(g_nAIOrderBytes, AI_ORDER_BUFFER_BYTES);
  EXPECT_EQ(g_AIOrderStats.m_nRecordDrops, 1u);
  // The follow order of a does not fit: nothing is voided, the follow-closely record stands.
  EXPECT_FALSE(AIOrderFollow(Snap(a), Snap(b), AI));
  EXPECT_EQ(GetU32(g_abAIOrderBuffer), GetUnitHandle(a));
  EXPECT_EQ(g_AIOrderStats.m_nRecordDrops, 2u);
  ASSERT_TRUE(Replay());
  EXPECT_EQ(a->GetTaskType(), u32(TASK_FOLLOW_CLOSELY));
}

TEST_F(AIWorldTest, APickupWritesBothRecordsOrNeither) {
  cUnit* inf = ArmyAt(UNIT_INFANTRY, 1, -4, 0);
  cUnit* tr = ArmyAt(UNIT_TRANSPORT, 1, 0, -1);
  cUnit* filler = ArmyAt(UNIT_INFANTRY, 1, -4.2, 0);
  // Room for the transport's record but not for the infantry's.
  BeginHandPass();
  while (g_nAIOrderBytes + 20 <= AI_ORDER_BUFFER_BYTES - 60) AIOrderWait(Snap(filler), AI);
  const u32 full = g_nAIOrderBytes;
  EXPECT_FALSE(AIOrderPickup(Snap(inf), Snap(tr), AI));
  EXPECT_EQ(g_nAIOrderBytes, full);
  EXPECT_FALSE(Snap(inf)->m_nFlagsC & UNIT_C_AI_ORDERED);
  EXPECT_FALSE(Snap(tr)->m_nFlagsC & UNIT_C_AI_ORDERED);
  // With room, the pair is replayed into the boarding tasks.
  BeginHandPass();
  ASSERT_TRUE(AIOrderPickup(Snap(inf), Snap(tr), AI));
  ASSERT_TRUE(Replay());
  EXPECT_EQ(tr->GetTaskType(), u32(TASK_PICKUP_UNIT));
  EXPECT_EQ(inf->GetTaskType(), u32(TASK_BE_PICKED_UP));
}

TEST_F(AIWorldTest, MoveOrdersAndDropOffPoints) {
  cUnit* a = ArmyAt(UNIT_INFANTRY, 1, -4, 0);
  cUnit* tr = ArmyAt(UNIT_TRANSPORT, 1, 0, -1);
  BeginHandPass();
  // At its destination: a wait.
  ASSERT_TRUE(AIOrderMoveTo(Snap(a), a->m_afPosition, 1e7f, AI));
  EXPECT_EQ(GetU32(g_abAIOrderBuffer + 8), u32(TASK_WAIT));
  f32 far[3];
  LatLon(-5, 1, far);
  ASSERT_TRUE(AIOrderMoveTo(Snap(a), far, 1e7f, AI));
  // A drop-off asked to land further than any of the nine vertices takes the farthest of them.
  f32 dest[3];
  LatLon(4, 0, dest);
  ASSERT_TRUE(AIOrderDropOff(Snap(tr), dest, 10.0f, AI));
  ASSERT_TRUE(Replay());
  EXPECT_EQ(a->GetTaskType(), u32(TASK_FOLLOW_PATH));
  ASSERT_EQ(tr->GetTaskType(), u32(TASK_DROP_OFF_UNIT));
  const f32* final = static_cast<cTaskDropOffUnit*>(tr->GetTask())->m_afFinal;
  EXPECT_FLOAT_EQ(final[0], dest[0]);
}

TEST_F(AIWorldTest, FollowPathRecordsShareARouteOnlyWithinAKilometreAndOneMedium) {
  f32 base[3], near[3], far[3], dest[3];
  LatLon(-4, 0, base);
  LatLon(-4 + 0.5 / 111.2, 0, near);
  LatLon(-4 + 2.0 / 111.2, 0, far);
  LatLon(-4.5, 2, dest);
  f32 h[3] = {0, 1, 0};
  Computer(1);
  cUnit* a = SpawnUnit(MAIN, UNIT_INFANTRY, 1, base, h);
  cUnit* b = SpawnUnit(MAIN, UNIT_INFANTRY, 1, near, h);
  cUnit* c = SpawnUnit(MAIN, UNIT_INFANTRY, 1, far, h);
  cUnit* ship = SpawnUnit(MAIN, UNIT_FRIGATE, 1, near, h);
  BeginHandPass();
  for (cUnit* u : {a, b, c}) ASSERT_TRUE(AIOrderMoveTo(Snap(u), dest, 1e7f, AI));
  // A ship's record with the same destination bytes.
  const u32 shipAt = g_nAIOrderBytes;
  {
    u8* img = BeginAIOrder(Snap(ship), GetTaskSize(TASK_FOLLOW_PATH), AI);
    std::memcpy(img, g_abAIOrderBuffer + 4, GetTaskSize(TASK_FOLLOW_PATH));
    CommitAIOrder(GetTaskSize(TASK_FOLLOW_PATH));
  }
  ClearRouteRequests();
  EXPECT_FALSE(ApplyAIOrders(MAIN));
  EXPECT_EQ(GetRouteRequestCount(), 3u);  // a (shared with b), c, the ship
  ASSERT_TRUE(Replay());
  EXPECT_EQ(GetU32(g_abAIOrderBuffer + 4 + 240), 0u);  // b's record was served by a's route
  EXPECT_NE(GetU32(g_abAIOrderBuffer + shipAt), 0u);
  for (cUnit* u : {a, b, c}) ASSERT_EQ(u->GetTaskType(), u32(TASK_FOLLOW_PATH));
  EXPECT_EQ(std::memcmp(static_cast<cTaskFollowPath*>(a->GetTask())->m_Route.m_anVertices,
                        static_cast<cTaskFollowPath*>(b->GetTask())->m_Route.m_anVertices, 200),
            0);
}

TEST_F(AIWorldTest, BuildQueueKeepsThirtyAndUsesCapacityForThem) {
  Computer(1, 1e6f);
  cFacility* yard = FacilityAt(FACILITY_BARRACKS, 3, 1, -4, 0);
  TakeAISnapshot();
  ResetAIOrderQueues();
  ResetAIOrderStats();
  const i32 capacity = AIFreeUnitCapacity();
  for (i32 i = 0; i < 31; ++i) QueueAIBuild(1, g_FacilityPool.GetHandle(yard), UNIT_INFANTRY);
  EXPECT_EQ(g_AIOrderQueues.m_anCount[AI_QUEUE_BUILDS], 30u);
  EXPECT_EQ(g_AIOrderStats.m_anQueueDrops[AI_QUEUE_BUILDS], 1u);
  EXPECT_EQ(AIFreeUnitCapacity(), capacity - 30);
  ResetAIOrderQueues();
  EXPECT_FALSE(QueueAIBuild(1, 0, UNIT_INFANTRY));  // no facility: not queued
  EXPECT_EQ(AIFreeUnitCapacity(), capacity - 30);
}

TEST_F(AIWorldTest, SideQueuesCheckTheLiveWorldAtReplay) {
  Computer(1, 50000);
  Computer(2, 50000);
  g_aPlayers[3].m_nKind = PLAYER_LOCAL_HUMAN;
  g_aPlayers[3].m_fFunds = 50000;
  cFacility* own = FacilityAt(FACILITY_BARRACKS, 3, 1, -4, 0);
  cFacility* captured = FacilityAt(FACILITY_BARRACKS, 4, 1, -4.5, 0);
  cFacility* human = FacilityAt(FACILITY_BARRACKS, 5, 3, -5, 0);
  cFacility* yard = FacilityAt(FACILITY_SHIPYARD, 6, 1, -5.5, 0);
  cUnit* r = ArmyAt(UNIT_INFANTRY, 1, -4, 0);
  cUnit* d = ArmyAt(UNIT_INFANTRY, 1, -4 + 0.5 / 111.2, 0);
  cUnit* farDonor = ArmyAt(UNIT_INFANTRY, 1, -4 + 3.0 / 111.2, 0);
  cUnit* gift = ArmyAt(UNIT_INFANTRY, 1, -5, -1);
  cUnit* badGift = ArmyAt(UNIT_INFANTRY, 1, -5.2, -1);
  r->m_fStrength = 0.6f;
  d->m_fStrength = 0.3f;
  farDonor->m_fStrength = 0.5f;
  TakeAISnapshot();
  ResetAIOrderQueues();
  const auto H = [](cFacility* f) { return g_FacilityPool.GetHandle(f); };
  QueueAIBuild(1, H(own), UNIT_INFANTRY);
  QueueAIBuild(1, H(captured), UNIT_INFANTRY);
  QueueAIBuild(3, H(human), UNIT_INFANTRY);
  QueueAIBuild(1, H(yard), UNIT_INFANTRY);  // a shipyard builds no infantry
  QueueAIMerge(GetUnitHandle(r), GetUnitHandle(d));
  QueueAIMerge(GetUnitHandle(r), GetUnitHandle(farDonor));
  QueueAIUnitTransfer(GetUnitHandle(gift), 1, 2);
  QueueAIUnitTransfer(GetUnitHandle(badGift), 1, 9);  // nobody plays 9
  QueueAIMoneyTransfer(70000, 1, 2);
  // Between pass and replay the second barracks is taken.
  captured->m_nOwner = 2;
  ASSERT_TRUE(Replay());
  struct {
    cFacility* f;
    i32 item;
  } builds[] = {{own, UNIT_INFANTRY}, {captured, -1}, {human, -1}, {yard, -1}};
  for (const auto& b : builds) EXPECT_EQ(b.f->GetProduction(), b.item) << b.f->m_nType;
  // The donor gives what the receiver misses; a donor 3 km off gives nothing.
  EXPECT_FLOAT_EQ(r->m_fStrength, 0.9f);
  EXPECT_FLOAT_EQ(d->m_fStrength, -0.0001f);
  EXPECT_FLOAT_EQ(farDonor->m_fStrength, 0.5f);
  EXPECT_EQ(gift->m_nOwner, 2);
  EXPECT_EQ(gift->m_iFleet, -1);
  EXPECT_EQ(badGift->m_nOwner, 1);
  // Funds: the build cost 1000, the gift is capped at what was left.
  EXPECT_FLOAT_EQ(g_aPlayers[1].m_fFunds, 0.0f);
  EXPECT_FLOAT_EQ(g_aPlayers[2].m_fFunds, 50000.0f + 49000.0f);
}

TEST_F(AIWorldTest, AReplayPlannedBeforeAnOperationStartIsDropped) {
  Computer(1, 50000);
  cFacility* own = FacilityAt(FACILITY_BARRACKS, 3, 1, -4, 0);
  cUnit* a = ArmyAt(UNIT_INFANTRY, 1, -4, 0);
  cUnit* b = ArmyAt(UNIT_INFANTRY, 1, -4.1, 0);
  TakeAISnapshot();
  ResetAIOrderQueues();
  AIOrderFollowClosely(Snap(a), Snap(b), AI);
  QueueAIBuild(1, g_FacilityPool.GetHandle(own), UNIT_INFANTRY);
  ++g_nOperationStartCount;
  ASSERT_TRUE(Replay());
  EXPECT_EQ(a->GetTaskType(), u32(TASK_WAIT));
  EXPECT_EQ(own->GetProduction(), -1);
  EXPECT_EQ(g_AIOrderQueues.m_anCount[AI_QUEUE_BUILDS], 0u);
  // A replay waiting for its route is dropped the same way when a game is loaded meanwhile.
  f32 dest[3];
  LatLon(-4.5, 2, dest);
  TakeAISnapshot();
  ResetAIOrderQueues();
  ASSERT_TRUE(AIOrderMoveTo(Snap(a), dest, 1e7f, AI));
  EXPECT_FALSE(ApplyAIOrders(MAIN));
  ++g_nOperationStartCount;
  AnswerRouteRequests();
  EXPECT_TRUE(ApplyAIOrders(MAIN));
  EXPECT_EQ(a->GetTaskType(), u32(TASK_WAIT));
}

TEST_F(AIWorldTest, StopAIPassMidReplayForgetsEverything) {
  Computer(1, 50000);
  cFacility* own = FacilityAt(FACILITY_BARRACKS, 3, 1, -4, 0);
  cUnit* a = ArmyAt(UNIT_INFANTRY, 1, -4, 0);
  f32 dest[3];
  LatLon(-4.5, 2, dest);
  // A pass that orders a and builds, then its replay waits for a's route.
  g_GameClock.timeMs += 1000;
  UpdateAIScheduler(MAIN);  // the pass (sync)
  TakeAISnapshot();
  ResetAIOrderQueues();
  ASSERT_TRUE(AIOrderMoveTo(Snap(a), dest, 1e7f, AI));
  QueueAIBuild(1, g_FacilityPool.GetHandle(own), UNIT_INFANTRY);
  UpdateAIScheduler(MAIN);  // the replay starts and waits
  ASSERT_TRUE(IsAIReplayPending());
  StopAIPass(MAIN);
  EXPECT_FALSE(IsAIReplayPending());
  EXPECT_FALSE(IsAIPassRunning());
  EXPECT_EQ(g_nAIOrderBytes, 0u);
  for (u32 n : g_AIOrderQueues.m_anCount) EXPECT_EQ(n, 0u);
  AnswerRouteRequests();
  UpdateAIScheduler(MAIN);
  EXPECT_EQ(own->GetProduction(), -1);
  EXPECT_NE(a->GetTaskType(), u32(TASK_FOLLOW_PATH));
}

TEST_F(AIWorldTest, GroupOrdersForTheComputerPlayersBecomeRecords) {
  cUnit* nearer = ArmyAt(UNIT_INFANTRY, 1, -4.5, 0);
  cUnit* farther = ArmyAt(UNIT_INFANTRY, 1, -5, 0);
  f32 dest[3];
  LatLon(-3, 0.5, dest);
  BeginHandPass();
  cUnit* group[2] = {Snap(nearer), Snap(farther)};
  OrderGroupMoveForAI(group, 2, dest, 1, false, AI_ACT_OFFENSIVE, 1e7f, AI);
  EXPECT_EQ(Snap(nearer)->m_nAIActivity, AI_ACT_OFFENSIVE);
  EXPECT_EQ(nearer->GetTaskType(), u32(TASK_WAIT));  // nothing live changed on the pass
  ASSERT_TRUE(Replay());
  ASSERT_EQ(nearer->GetTaskType(), u32(TASK_FOLLOW_PATH));
  ASSERT_EQ(farther->GetTaskType(), u32(TASK_FOLLOW_PATH));
  // They arrive together: the nearer one walks slower.
  const f32 vNear = static_cast<cTaskFollowPath*>(nearer->GetTask())->m_fSpeed;
  const f32 vFar = static_cast<cTaskFollowPath*>(farther->GetTask())->m_fSpeed;
  EXPECT_LT(vNear, vFar);
  EXPECT_FLOAT_EQ(vFar, g_aUnitTypes[UNIT_INFANTRY].m_fSpeed);
}

TEST_F(AIWorldTest, RememberedRoutesEqualNewSearches) {
  // Round a cape, along one coast, into the other island (no way by land), by sea through the strait
  // and round an arm.
  struct Case {
    f64 lat0, lon0, lat1, lon1;
    bool sea;
  } cases[] = {{0, -4, 2.25, -0.5, false}, {-2, -5, 1, -3, false}, {0, -4, 0, 4, false},
               {0, 0, 5, 0, true},          {0, -1, 5, -1, true},   {-5, 0, 4, -1, true}};
  ResetAIRouteMemory();
  u32 found = 0;
  for (u32 round = 0; round < 2; ++round)
    for (const Case& c : cases) {
      f32 a[3], b[3];
      LatLon(c.lat0, c.lon0, a);
      LatLon(c.lat1, c.lon1, b);
      cRoute want, got;
      std::memset(&got, 0xAB, sizeof(got));
      const bool searched = FindRoute(a, b, &want, c.sea, -1.0f, AI);
      ASSERT_EQ(AIFindRoute(a, b, &got, c.sea, AI), searched) << c.lat0 << " " << c.lon0 << " round " << round;
      if (searched) {
        EXPECT_EQ(std::memcmp(&got, &want, sizeof(cRoute)), 0) << c.lat0 << " " << c.lon0;
      }
      found += searched;
    }
  EXPECT_GT(found, 4u);
  EXPECT_LT(found, 12u);  // the way into the other island is none, and none is remembered too
  const u32 n = sizeof(cases) / sizeof(cases[0]);
  EXPECT_EQ(GetAIRouteMemoryCounters().m_nSearches, n);
  EXPECT_EQ(GetAIRouteMemoryCounters().m_nHits, n);
  // Other slots always search; a reset forgets.
  f32 a[3], b[3];
  LatLon(0, -4, a);
  LatLon(2.25, -0.5, b);
  cRoute r;
  AIFindRoute(a, b, &r, false, THREAD_SLOT_MAIN);
  EXPECT_EQ(GetAIRouteMemoryCounters().m_nSearches, n);
  ResetAIRouteMemory();
  AIFindRoute(a, b, &r, false, AI);
  EXPECT_EQ(GetAIRouteMemoryCounters().m_nSearches, 1u);
  EXPECT_EQ(GetAIRouteMemoryCounters().m_nHits, 0u);
}
