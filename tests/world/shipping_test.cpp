// Automatic shipping: the verdict of the pass, the group's pairing and landing, its save block, and
// the pass on its own thread.
#include <cmath>
#include <cstring>
#include <chrono>
#include <thread>

#include "core/worker_threads.h"
#include "interface/player_controls.h"
#include "navigation/ai/ai_pipeline.h"
#include "navigation/auto_shipping.h"
#include "navigation/distance_tables.h"
#include "navigation/map_graph.h"
#include "navigation/route_finder.h"
#include "tests/world/nav_world.h"

class ShippingTest : public NavWorldTest {
 protected:
  void SetUp() override {
    NavWorldTest::SetUp();
    ResetAutoShipping();
    ResetAIThreadState();
    ResetAIForLevel();
    ResetDistanceTableCache();
    g_iLocalPlayer = 1;
    g_aPlayers[1].m_nKind = PLAYER_LOCAL_HUMAN;  // the player aiming, not a computer nation
    g_Selection.m_nCount = 0;
  }
  void TearDown() override {
    g_Selection.m_nCount = 0;
    NavWorldTest::TearDown();
  }
  void Select(std::initializer_list<cUnit*> armies) {
    g_Selection.m_nCount = 0;
    for (cUnit* u : armies) {
      g_Selection.m_apUnits[g_Selection.m_nCount] = u;
      g_Selection.m_ahUnits[g_Selection.m_nCount++] = GetUnitHandle(u);
    }
  }
  // Aims at the destination for a few frames, the pass answering in between (in-line).
  u8 Aim(const f32 dest[3], i32 frames = 3) {
    u8 hint = 0;
    for (i32 f = 0; f < frames; ++f) {
      i32 n = 0;
      RequestAutoShipping(dest, &n, false, &hint);
      g_GameClock.Advance(600);
      UpdateAIScheduler(THREAD_SLOT_MAIN);
      UpdateAIScheduler(THREAD_SLOT_MAIN);
    }
    i32 n = 0;
    RequestAutoShipping(dest, &n, false, &hint);
    return hint;
  }
};

TEST_F(ShippingTest, VerdictsWalkOrShip) {
  cUnit* inf = ArmyAt(UNIT_INFANTRY, 1, -4, -2.8);
  ArmyAt(UNIT_TRANSPORT, 1, 0, -1);
  f32 across[3], inland[3], far[3], beyond400[3], within400[3];
  // Along a clear straight line on the island: the table holds the straight units, and more than
  // 400 km of them ship.
  const f64 degPerKm = 1.0 / (111.19 * std::cos(4.0 * 3.14159265 / 180.0));
  LatLon(-4, -2.8 + 403 * degPerKm, beyond400);
  LatLon(-4, -2.8 + 396 * degPerKm, within400);
  LatLon(4, 0, across);   // the other island
  LatLon(-4.5f, -2, inland);  // the same island, close by
  LatLon(-4, 120, far);   // beyond 6000 km: never asks
  struct {
    const char* what;
    const f32* dest;
    u8 hint;
  } cases[] = {{"across the sea: ship", across, SHIPPING_HINT_SHIP},
               {"inland: walk", inland, 0},
               {"403 km on a straight land line: ship", beyond400, SHIPPING_HINT_SHIP},
               {"396 km on a straight land line: walk", within400, 0},
               {"too far: nothing", far, 0}};
  for (const auto& c : cases) {
    ResetAutoShipping();
    Select({inf});
    EXPECT_EQ(Aim(c.dest), c.hint) << c.what;
  }
  // With the computer players disabled no pass runs and no ship hint is ever set.
  ResetAutoShipping();
  g_bAIDisabled = 1;
  EXPECT_EQ(Aim(across), 0);
  g_bAIDisabled = 0;
  // Nothing selected, or clearing the request: no hint.
  ResetAutoShipping();
  g_Selection.m_nCount = 0;
  EXPECT_EQ(Aim(across), 0);
  u8 hint = 9;
  EXPECT_FALSE(RequestAutoShipping(across, nullptr, true, &hint));
  EXPECT_EQ(hint, 0);
}

TEST_F(ShippingTest, ConfirmedShippingLandsTheInfantry) {
  cUnit* inf = ArmyAt(UNIT_INFANTRY, 1, -4, 0);
  cUnit* tr = ArmyAt(UNIT_TRANSPORT, 1, 0, -1);
  Select({inf});
  f32 dest[3];
  LatLon(4, 0, dest);
  ASSERT_EQ(Aim(dest), SHIPPING_HINT_SHIP);
  ApplyShippingRequest(dest, 1);
  ASSERT_TRUE(g_ShippingGroup.m_nFlags & SHIPPING_GROUP_ACTIVE);
  EXPECT_EQ(inf->m_iShippingSlot, 0);
  EXPECT_EQ(tr->m_iShippingSlot, 0);
  bool boarded = false;
  ASSERT_TRUE(TickUntil([&] {
    UpdateAutoShipping(THREAD_SLOT_MAIN);
    boarded |= inf->IsCarried();
    return boarded && !inf->IsCarried() && inf->GetTaskType() == TASK_WAIT;
  }, 20000));
  EXPECT_LT(Dist3(inf->m_afPosition, dest), 0.001f);
  EXPECT_EQ(inf->m_iShippingSlot, -1);
  // The group ran out of infantry and let the transport go.
  for (i32 i = 0; i < 3; ++i) UpdateAutoShipping(THREAD_SLOT_MAIN);
  EXPECT_FALSE(g_ShippingGroup.m_nFlags & SHIPPING_GROUP_ACTIVE);
  EXPECT_EQ(tr->m_iShippingSlot, -1);
}

TEST_F(ShippingTest, PairingFloodsMatchTheMeetingSearch) {
  const f32 vT = g_aUnitTypes[UNIT_TRANSPORT].m_fSpeed, vI = g_aUnitTypes[UNIT_INFANTRY].m_fSpeed;
  std::vector<u32> a(g_nMapNodes), b(g_nMapNodes);
  const f64 seaAt[][2] = {{0, -1}, {0, -5}, {0, 5}, {-7, 0}};
  const f64 landAt[][2] = {{-4, 0}, {4, 1}, {-5, -2}};
  for (const auto& s : seaAt)
    for (const auto& l : landAt)
      for (bool later : {true, false}) {
        f32 ps[3], pl[3];
        LatLon(s[0], s[1], ps);
        LatLon(l[0], l[1], pl);
        f32 want = 0, got = 0;
        const i32 v = FindMeetingVertex(ps, pl, vT, vI, later, &want, THREAD_SLOT_MAIN);
        ASSERT_TRUE(FloodRouteCostsInto(ps, true, THREAD_SLOT_MAIN, a.data()));
        ASSERT_TRUE(FloodRouteCostsInto(pl, false, THREAD_SLOT_MAIN, b.data()));
        EXPECT_EQ(ScoreMeetingVertex(a.data(), b.data(), vT, vI, later, &got), v);
        EXPECT_EQ(got, want);
        // Over the vertices the infantry's flood reached: the same vertex and score.
        std::vector<u32> reached;
        for (u32 k = 0; k < g_nMapNodes; ++k)
          if (b[k] != ROUTE_COST_UNREACHABLE) reached.push_back(k);
        got = 0;
        EXPECT_EQ(ScoreMeetingVertexOver(a.data(), b.data(), reached.data(), u32(reached.size()), vT, vI, later, &got), v);
        EXPECT_EQ(got, want);
      }
}

TEST_F(ShippingTest, GroupMergesSharesAndDropsStrangers) {
  cUnit* i1 = ArmyAt(UNIT_INFANTRY, 1, -4, 0);
  cUnit* i2 = ArmyAt(UNIT_INFANTRY, 1, -4.003, 0);  // 0.3 km from the first
  cUnit* t1 = ArmyAt(UNIT_TRANSPORT, 1, 0, -1);
  cUnit* t2 = ArmyAt(UNIT_TRANSPORT, 1, 0.004, -1);  // 0.45 km from the first
  cUnit* busy = ArmyAt(UNIT_TRANSPORT, 1, 0, -5);
  cUnit* stranger = ArmyAt(UNIT_INFANTRY, 1, -4, 1);
  static_cast<cTransport*>(busy)->m_hCargo = GetUnitHandle(stranger);
  static_cast<cInfantry*>(stranger)->m_hCarrier = GetUnitHandle(busy);
  f32 dest[3];
  LatLon(4, 0, dest);
  cShippingRequest r{};
  r.m_ahInfantry[0] = GetUnitHandle(i1);
  r.m_ahTransports[0] = GetUnitHandle(t1);
  r.m_ahTransports[1] = GetUnitHandle(busy);
  Copy3(r.m_afDestination, dest);
  g_PendingShippingRequest = r;
  ApplyShippingRequest(dest, 1);
  // A second confirmation while the group is active adds to it.
  cShippingRequest r2{};
  r2.m_ahInfantry[0] = GetUnitHandle(i2);
  r2.m_ahTransports[0] = GetUnitHandle(t2);
  Copy3(r2.m_afDestination, dest);
  g_PendingShippingRequest = r2;
  ApplyShippingRequest(dest, 1);
  EXPECT_EQ(g_ShippingGroup.m_ahInfantry[0], GetUnitHandle(i1));
  EXPECT_EQ(g_ShippingGroup.m_ahInfantry[1], GetUnitHandle(i2));
  UpdateAutoShipping(THREAD_SLOT_MAIN);
  // The transport carrying an army outside the group leaves it with its own task.
  EXPECT_EQ(busy->m_iShippingSlot, -1);
  EXPECT_NE(busy->GetTaskType(), u32(TASK_DROP_OFF_UNIT));
  // The two near transports meet the two near infantry at the same coast vertex.
  ASSERT_EQ(t1->GetTaskType(), u32(TASK_PICKUP_UNIT));
  ASSERT_EQ(t2->GetTaskType(), u32(TASK_PICKUP_UNIT));
  auto* p1 = static_cast<cTaskPickupUnit*>(t1->GetTask());
  auto* p2 = static_cast<cTaskPickupUnit*>(t2->GetTask());
  EXPECT_EQ(std::memcmp(p1->m_afSeaPoint, p2->m_afSeaPoint, sizeof(p1->m_afSeaPoint)), 0);
  EXPECT_NE(p1->m_hPassenger, p2->m_hPassenger);
}

TEST_F(ShippingTest, SaveBlock) {
  cUnit* inf = ArmyAt(UNIT_INFANTRY, 1, -4, 0);
  cUnit* tr = ArmyAt(UNIT_TRANSPORT, 1, 0, -1);
  g_ShippingGroup.Clear();
  g_ShippingGroup.m_ahInfantry[0] = GetUnitHandle(inf);
  g_ShippingGroup.m_ahTransports[0] = GetUnitHandle(tr);
  g_ShippingGroup.m_afDestination[0] = 1.0f;
  g_ShippingGroup.m_afDestination[1] = g_ShippingGroup.m_afDestination[2] = 0;
  g_ShippingGroup.m_anWords[0] = 0x0A0B0C0D;
  g_ShippingGroup.m_nFlags = SHIPPING_GROUP_ACTIVE;
  u8 block[SHIPPING_GROUP_BYTES];
  EncodeShippingGroup(g_ShippingGroup, block);
  EXPECT_EQ(block[0], GetUnitHandle(inf) & 0xFF);
  EXPECT_EQ(block[256], GetUnitHandle(tr) & 0xFF);
  const u8 dest[12] = {0, 0, 0x80, 0x3f, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(block + 512, dest, 12), 0);
  EXPECT_EQ(block[524], 0x0D);
  EXPECT_EQ(block[532], SHIPPING_GROUP_ACTIVE);
  cShippingGroup g;
  EXPECT_FALSE(DecodeShippingGroup(block, 535, &g));
  u8 bad[SHIPPING_GROUP_BYTES];
  std::memcpy(bad, block, sizeof(bad));
  bad[515] = 0x7f;
  bad[514] = 0xc0;  // NaN destination
  EXPECT_FALSE(DecodeShippingGroup(bad, sizeof(bad), &g));
  // Entries behind a list's first 0 are dropped; membership follows the lists.
  std::memcpy(bad, block, sizeof(bad));
  bad[4 * 2] = 0x77;
  ASSERT_TRUE(DecodeShippingGroup(bad, sizeof(bad), &g));
  EXPECT_EQ(g.m_ahInfantry[2], 0u);
  g_ShippingGroup = g;
  inf->m_iShippingSlot = -1;
  RecomputeShippingMembership();
  EXPECT_EQ(inf->m_iShippingSlot, 0);
  EXPECT_EQ(tr->m_iShippingSlot, 0);
}

TEST_F(ShippingTest, ThreadedPassAnswersTheRequest) {
  cUnit* inf = ArmyAt(UNIT_INFANTRY, 1, -4, 0);
  ArmyAt(UNIT_TRANSPORT, 1, 0, -1);
  ArmyAt(UNIT_INFANTRY, 2, -4, 0.1);
  Select({inf});
  f32 dest[3];
  LatLon(4, 0, dest);
  ResetThreadStartFlag();
  g_abWorkerThreadRunning[WORKER_THREAD_AI].store(true);
  std::thread ai(AIThreadMain);
  bool shipped = false;
  for (i32 frame = 0; frame < 400; ++frame) {
    u8 hint = 0;
    i32 n = 0;
    shipped |= RequestAutoShipping(dest, &n, false, &hint);
    g_GameClock.Advance(200);
    UpdateAIScheduler(THREAD_SLOT_MAIN);
    if (frame % 50 == 49) ApplyShippingRequest(dest, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));  // a frame's work on the main thread
  }
  StopAIPass(THREAD_SLOT_MAIN);
  g_bWorkerThreadsStopping.store(true);
  g_hAIPassEvent.Set();
  ai.join();
  g_abWorkerThreadRunning[WORKER_THREAD_AI].store(false);
  ResetThreadStartFlag();
  EXPECT_TRUE(shipped);
  EXPECT_GT(GetAIPassCounter(), 10u);
}
