#include <gtest/gtest.h>

#include "core/worker_threads.h"
#include "game/worker_bodies.h"

namespace {

TEST(WorkerThreads, StartAndStopTwiceInOneProcess) {
  for (int round = 0; round < 2; ++round) {
    ResetThreadStartFlag();
    ASSERT_TRUE(StartWorkerThreads());
    for (i32 t = WORKER_THREAD_AI; t < WORKER_THREAD_MATCHMAKER; ++t) {
      // A body may already have returned in a least build; a running one must stop below.
      (void)IsWorkerThreadRunning(t);
    }
    StopWorkerThreads();
    for (i32 t = WORKER_THREAD_AI; t < WORKER_THREAD_MATCHMAKER; ++t) EXPECT_FALSE(IsWorkerThreadRunning(t)) << t;
    EXPECT_FALSE(g_bCloudThreadRunning.load());
  }
  ResetThreadStartFlag();
}

TEST(WorkerThreads, WakeUpsBeforeAStopDoNotLeakIntoTheNextRun) {
  ResetThreadStartFlag();
  g_hAIPassEvent.Set();
  g_hPadProbeEvent.Set();
  ResetThreadStartFlag();
  EXPECT_FALSE(g_hAIPassEvent.TryConsume());
  EXPECT_FALSE(g_hPadProbeEvent.TryConsume());
}

}  // namespace
