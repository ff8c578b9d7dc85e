#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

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
    const u32 cores = std::thread::hardware_concurrency();
    EXPECT_EQ(GetAIHelperThreadCount(), std::min<u32>(cores > 1 ? cores - 1 : 0, AI_HELPER_THREAD_MAX));
    StopWorkerThreads();
    for (i32 t = WORKER_THREAD_AI; t < WORKER_THREAD_MATCHMAKER; ++t) EXPECT_FALSE(IsWorkerThreadRunning(t)) << t;
    EXPECT_EQ(GetAIHelperThreadCount(), 0u);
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

// Every job runs its body once on the caller and once on each helper, with the limit lowered,
// raised and set to none (the caller alone) between jobs.
TEST(WorkerThreads, AIHelperThreadsRunEachWorkerOnceAJob) {
  struct cCounts {
    std::atomic<u32> runs[AI_HELPER_THREAD_MAX + 1];
    std::thread::id caller;
    std::atomic<bool> workerZeroOnCaller{true};
  } counts;
  auto body = [](void* context, u32 worker) {
    cCounts& c = *static_cast<cCounts*>(context);
    c.runs[worker].fetch_add(1);
    if (worker == 0 && std::this_thread::get_id() != c.caller) c.workerZeroOnCaller = false;
  };
  counts.caller = std::this_thread::get_id();
  for (const i32 limit : {3, 1, 4, 0}) {
    SCOPED_TRACE(limit);
    for (auto& r : counts.runs) r = 0;
    SetAIHelperThreadLimit(limit);
    ASSERT_EQ(StartAIHelperThreads(), u32(limit));
    for (i32 job = 0; job < 50; ++job) RunOnAIHelperThreads(body, &counts);
    for (i32 w = 0; w <= AI_HELPER_THREAD_MAX; ++w) EXPECT_EQ(counts.runs[w].load(), w <= limit ? 50u : 0u) << w;
  }
  EXPECT_TRUE(counts.workerZeroOnCaller);
  SetAIHelperThreadLimit(-1);
  StopAIHelperThreads();
  EXPECT_EQ(GetAIHelperThreadCount(), 0u);
}

}  // namespace
