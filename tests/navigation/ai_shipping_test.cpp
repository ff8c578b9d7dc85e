// The walk-or-ship verdict is written back only for the request it was judged for: aiming the same
// order keeps the request's number, changing armies or destination raises it.
#include <thread>

#include "core/worker_threads.h"
#include "interface/player_controls.h"
#include "navigation/auto_shipping.h"
#include "navigation/distance_tables.h"
#include "tests/navigation/ai_fixture.h"

namespace {
constexpr i32 AI = THREAD_SLOT_AI;

class AIShippingTest : public AIWorldTest {
 protected:
  void SetUp() override {
    AIWorldTest::SetUp();
    ResetAutoShipping();
    ResetDistanceTableCache();
    g_iLocalPlayer = 1;
    m_pInfantry = ArmyAt(UNIT_INFANTRY, 1, -4, 0);
    ArmyAt(UNIT_TRANSPORT, 1, 0, -1);
    g_Selection.m_nCount = 0;
    g_Selection.m_apUnits[g_Selection.m_nCount] = m_pInfantry;
    g_Selection.m_ahUnits[g_Selection.m_nCount++] = GetUnitHandle(m_pInfantry);
    LatLon(4, 0, m_afAcross);    // the other island: ship
    LatLon(-4.5f, 1, m_afInland);  // close by: walk
  }
  void TearDown() override {
    g_Selection.m_nCount = 0;
    AIWorldTest::TearDown();
  }
  u8 AimOnce(const f32 dest[3]) {
    u8 hint = 0;
    i32 n = 0;
    RequestAutoShipping(dest, &n, false, &hint);
    return hint;
  }
  cUnit* m_pInfantry = nullptr;
  f32 m_afAcross[3], m_afInland[3];
};
}  // namespace

TEST_F(AIShippingTest, SequenceRisesOnlyWhenTheRequestChanges) {
  AimOnce(m_afAcross);
  const u32 first = g_ShippingRequest.m_nSequence;
  AimOnce(m_afAcross);
  AimOnce(m_afAcross);
  EXPECT_EQ(g_ShippingRequest.m_nSequence, first);
  AimOnce(m_afInland);
  EXPECT_EQ(g_ShippingRequest.m_nSequence, first + 1);
  g_Selection.m_nCount = 0;  // no infantry: nothing to ask
  u8 hint = 0;
  RequestAutoShipping(m_afInland, nullptr, true, &hint);
  EXPECT_EQ(g_ShippingRequest.m_nSequence, first + 2);
}

TEST_F(AIShippingTest, AVerdictForAChangedRequestIsNotWritten) {
  // A pass judges the request that stands: inland, walk.
  TakeAISnapshot();
  AimOnce(m_afInland);
  RunAIPass(false);
  EXPECT_EQ(g_ShippingRequest.m_nState, u32(SHIPPING_WALK));
  // A stale evaluation: queued for one request, judged after another was aimed.
  AimOnce(m_afAcross);
  QueueShippingDestination(AI);  // the point is placed for "across"...
  AimOnce(m_afInland);           // ...the player aims inland before the verdict
  EvaluateShippingRequest(AI);
  EXPECT_EQ(g_ShippingRequest.m_nState, u32(SHIPPING_REQUESTED));  // judged by the next pass instead
}

TEST_F(AIShippingTest, ThreadedAimingNeverShowsAStaleVerdict) {
  SetAISyncMode(false);
  ResetThreadStartFlag();
  g_abWorkerThreadRunning[WORKER_THREAD_AI].store(true);
  std::thread ai([] {
    AIThreadMain();
    g_abWorkerThreadRunning[WORKER_THREAD_AI].store(false);
  });
  // The verdict standing on the request (read under the mutex before each aim) always belongs to
  // the request's own destination: across is ship, inland walk.
  u32 ship = 0, walk = 0, stale = 0;
  for (i32 frame = 0; frame < 600; ++frame) {
    {
      g_hShippingMutex.Lock();
      const cShippingRequest r = g_ShippingRequest;
      g_hShippingMutex.Unlock();
      const bool across = std::memcmp(r.m_afDestination, m_afAcross, sizeof(m_afAcross)) == 0;
      if (r.m_nState == SHIPPING_SHIP) across ? ++ship : ++stale;
      if (r.m_nState == SHIPPING_WALK) across ? ++stale : ++walk;
    }
    // Across for a while, then inland, and so on, each long enough for several passes.
    AimOnce((frame / 150) % 2 == 0 ? m_afAcross : m_afInland);
    g_GameClock.Advance(200);
    UpdateAIScheduler(THREAD_SLOT_MAIN);
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  StopAIPass(THREAD_SLOT_MAIN);
  g_bWorkerThreadsStopping.store(true);
  g_hAIPassEvent.Set();
  ai.join();
  ResetThreadStartFlag();
  EXPECT_GT(ship, 0u);
  EXPECT_GT(walk, 0u);
  EXPECT_EQ(stale, 0u);
}
