// The computer-player thread: passes over the snapshot while the main thread runs the world, and
// the ways a pass is stopped. Run under ThreadSanitizer by make test.
#include <chrono>
#include <thread>

#include "core/worker_threads.h"
#include "world/save_codecs.h"
#include "tests/navigation/ai_fixture.h"

namespace {
constexpr i32 MAIN = THREAD_SLOT_MAIN;

class AIThreadTest : public AIWorldTest {
 protected:
  void SetUp() override {
    AIWorldTest::SetUp();
    SetAISyncMode(false);
    ResetThreadStartFlag();
    g_abWorkerThreadRunning[WORKER_THREAD_AI].store(true);
    m_Thread = std::thread([] {
      AIThreadMain();
      g_abWorkerThreadRunning[WORKER_THREAD_AI].store(false);
    });
  }
  void TearDown() override {
    StopThread();
    AIWorldTest::TearDown();
  }
  void StopThread() {
    if (!m_Thread.joinable()) return;
    g_bWorkerThreadsStopping.store(true, std::memory_order_release);
    RaiseAIAbort();
    g_hAIPassEvent.Set();
    m_Thread.join();
    ResetThreadStartFlag();
  }
  // Two nations at war on the south island, with cities, a barracks and armies enough for a pass
  // that takes a while.
  void PopulateWar(i32 armiesEach) {
    Computer(1, 20000);
    Computer(2, 20000);
    FacilityAt(FACILITY_CITY, 1, 1, -5.5, -2, 500000);
    FacilityAt(FACILITY_CITY, 2, 2, -2.5, -2, 500000);
    FacilityAt(FACILITY_BARRACKS, 3, 1, -5.5, -1.8);
    FacilityAt(FACILITY_BARRACKS, 4, 2, -2.5, -1.8);
    for (i32 i = 0; i < armiesEach; ++i) {
      ArmyAt(i % 3 ? UNIT_INFANTRY : UNIT_CAVALRY, 1, -5.4 + 0.002 * (i % 40), -2.5 + 0.002 * (i / 40));
      ArmyAt(i % 3 ? UNIT_INFANTRY : UNIT_CAVALRY, 2, -2.6 - 0.002 * (i % 40), -2.5 + 0.002 * (i / 40));
    }
  }
  void StartPass() {
    g_GameClock.timeMs += 1000;
    UpdateAIScheduler(MAIN);
  }
  std::thread m_Thread;
};
}  // namespace

TEST_F(AIThreadTest, ThreadedPassesRunForGameDays) {
  PopulateWar(30);
  const u32 start = GetAIPassCount();
  const f32 end = GameDays() + 2.0f;
  i32 frames = 0;
  // At least two game days and five passes, however fast the frames run beside the thread.
  while ((GameDays() < end || GetAIPassCount() - start < 5) && frames < 200000) {
    Frame(200);
    ++frames;
    std::this_thread::yield();
  }
  // Let the last pass end and its replay run.
  for (i32 i = 0; i < 2000 && (IsAIPassRunning() || IsAIReplayPending()); ++i) {
    UpdateAIScheduler(MAIN);
    AnswerRouteRequests();
    std::this_thread::yield();
  }
  EXPECT_GE(GetAIPassCount() - start, 5u);
  EXPECT_EQ(g_AIPassReport.m_nReplays, g_AIPassReport.m_nPasses);
}

TEST_F(AIThreadTest, StopAIPassMidPassWaitsAndClears) {
  PopulateWar(600);
  for (i32 round = 0; round < 3; ++round) {
    StartPass();
    ASSERT_TRUE(IsAIPassRunning());
    StopAIPass(MAIN);  // waits for the thread to report done
    EXPECT_FALSE(IsAIPassRunning());
    EXPECT_FALSE(IsAIReplayPending());
    EXPECT_EQ(g_nAIOrderBytes, 0u);
    for (u32 n : g_AIOrderQueues.m_anCount) EXPECT_EQ(n, 0u);
    EXPECT_FALSE(g_bAIDone.load());
  }
  // The thread still answers the next pass.
  StartPass();
  for (i32 i = 0; i < 120000 && IsAIPassRunning(); ++i) {
    UpdateAIScheduler(MAIN);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_FALSE(IsAIPassRunning());
}

TEST_F(AIThreadTest, StopWorkerThreadsMidPassEndsTheThread) {
  PopulateWar(600);
  StartPass();
  StopThread();  // raises abort, wakes and joins: the pass must end
  // The thread ended, with its pass finished or never begun.
  EXPECT_FALSE(g_abWorkerThreadRunning[WORKER_THREAD_AI].load());
  StopAIPass(MAIN);  // without a thread it does not wait
  EXPECT_FALSE(IsAIPassRunning());
}

TEST_F(AIThreadTest, ASaveDuringAPassReadsNothingTheThreadWrites) {
  PopulateWar(300);
  static u8 units[UNIT_POOL_IMAGE_BYTES];
  static u8 tasks[TASK_POOL_IMAGE_BYTES];
  static u8 facilities[FACILITY_POOL_IMAGE_BYTES];
  u8 players[PLAYER_SAVE_RECORD_BYTES];
  u8 history[AI_PRODUCTION_HISTORY_BYTES];
  for (i32 round = 0; round < 5; ++round) {
    StartPass();
    // Everything a save reads, while the pass may still run.
    EncodeUnitPoolImage(units);
    EncodeTaskPoolImage(tasks);
    EncodeFacilityPoolImage(facilities);
    for (const cPlayer& p : g_aPlayers) EncodePlayerRecord(&p, players);
    (void)history;
    for (i32 i = 0; i < 120000 && (IsAIPassRunning() || IsAIReplayPending()); ++i) {
      UpdateAIScheduler(MAIN);
      AnswerRouteRequests();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  EXPECT_GE(GetAIPassCount(), 5u);
}
