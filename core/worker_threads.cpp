/*
 * Holds the locks, events and flags that worker threads share, and runs a pool of helpers that
 * work on one job beside the calling thread. RunOnAIHelperThreads publishes the job, wakes every
 * helper, does worker 0's share itself and waits for the last helper to finish. Starting,
 * stopping, limiting and running all take the same lock, so the set of helpers cannot change
 * during a job.
 */
#include "core/worker_threads.h"

#include <algorithm>
#include <mutex>
#include <thread>


// References to heap objects that are not destroyed at exit, so a thread still running then does
// not lose them.
cSysMutex& g_hRouteQueueMutex = *new cSysMutex;
cSysMutex& g_hShippingMutex = *new cSysMutex;
cSysEvent& g_hAIPassEvent = *new cSysEvent;
cSysEvent& g_hCloudStepEvent = *new cSysEvent;
cSysEvent& g_hCloudDoneEvent = *new cSysEvent;
cSysEvent& g_hPadProbeEvent = *new cSysEvent;
cSysEvent& g_hMatchmakerEvent = *new cSysEvent;

std::atomic<bool> g_bWorkerThreadsStopping{false};
std::atomic<bool> g_bCloudThreadRunning{false};

std::atomic<bool> g_abWorkerThreadRunning[WORKER_THREAD_COUNT];

bool IsWorkerThreadRunning(i32 thread) {
  if (thread < 0 || thread >= WORKER_THREAD_COUNT) return false;
  return g_abWorkerThreadRunning[thread].load(std::memory_order_acquire);
}

void ResetThreadStartFlag() {
  g_bWorkerThreadsStopping.store(false, std::memory_order_release);
  // Wake-ups left over from the stop must not start work in the next run.
  g_hAIPassEvent.TryConsume();
  g_hCloudStepEvent.TryConsume();
  g_hCloudDoneEvent.TryConsume();
  g_hPadProbeEvent.TryConsume();
}

// --- Helpers of the strategic-point rebuild -------------------------------------------------------

namespace {

struct cAIHelperPool {
  // Start, stop and the limit are taken under this lock; a job is only ever run by the one pass.
  std::mutex control;
  cSysThread threads[AI_HELPER_THREAD_MAX];
  cSysEvent wake[AI_HELPER_THREAD_MAX];
  cSysEvent done;
  std::atomic<u32> count{0};
  // Negative means no set limit: the core count decides.
  std::atomic<i32> limit{-1};
  std::atomic<bool> stopping{false};
  std::atomic<u32> pending{0};
  std::atomic<void (*)(void*, u32)> body{nullptr};
  std::atomic<void*> context{nullptr};

  void Loop(u32 worker) {
    for (;;) {
      // Worker 0 is the calling thread, so helper numbers start at 1 and their array slots at 0.
      wake[worker - 1].Wait();
      // Tested before the job is read, so a wake-up meant to stop the helper runs nothing.
      if (stopping.load(std::memory_order_acquire)) return;
      body.load(std::memory_order_acquire)(context.load(std::memory_order_acquire), worker);
      // fetch_sub returns the value before the subtraction, so only the last helper sees 1 and
      // signals.
      if (pending.fetch_sub(1, std::memory_order_acq_rel) == 1) done.Set();
    }
  }
  // The caller must hold control. The flag is raised before the wake-ups and lowered only after
  // every join, or a helper could miss it and sleep on.
  void StopLocked() {
    const u32 n = count.load(std::memory_order_relaxed);
    if (!n) return;
    stopping.store(true, std::memory_order_release);
    for (u32 i = 0; i < n; ++i) wake[i].Set();
    for (u32 i = 0; i < n; ++i) threads[i].Join();
    count.store(0, std::memory_order_release);
    stopping.store(false, std::memory_order_release);
  }
  u32 Wanted() const {
    const i32 l = limit.load(std::memory_order_relaxed);
    if (l >= 0) return u32(std::min<i32>(l, AI_HELPER_THREAD_MAX));
    // One core is left for the caller: 4 cores give 3 helpers, 16 give the maximum of 6. An
    // unknown count is reported as 0 and gives none.
    const u32 cores = std::thread::hardware_concurrency();
    return std::min<u32>(cores > 1 ? cores - 1 : 0, AI_HELPER_THREAD_MAX);
  }
  ~cAIHelperPool() {
    std::lock_guard<std::mutex> lock(control);
    StopLocked();
  }
};

cAIHelperPool g_AIHelpers;

}  // namespace

void SetAIHelperThreadLimit(i32 limit) {
  std::lock_guard<std::mutex> lock(g_AIHelpers.control);
  g_AIHelpers.limit.store(limit < 0 ? -1 : limit, std::memory_order_relaxed);
  // Stops all helpers, not just the surplus; the next start brings up the allowed number.
  if (g_AIHelpers.count.load(std::memory_order_relaxed) > g_AIHelpers.Wanted()) g_AIHelpers.StopLocked();
}

u32 StartAIHelperThreads() {
  std::lock_guard<std::mutex> lock(g_AIHelpers.control);
  const u32 want = g_AIHelpers.Wanted();
  u32 n = g_AIHelpers.count.load(std::memory_order_relaxed);
  if (n >= want) return n;
  // Wake-ups left over from a stop must not run a job.
  for (u32 i = n; i < want; ++i) g_AIHelpers.wake[i].TryConsume();
  for (; n < want; ++n) {
    const u32 worker = n + 1;
    // A failed start keeps the helpers already running, and their slots stay contiguous from 0.
    if (!g_AIHelpers.threads[n].Start([worker] { g_AIHelpers.Loop(worker); })) break;
  }
  g_AIHelpers.count.store(n, std::memory_order_release);
  return n;
}

void StopAIHelperThreads() {
  std::lock_guard<std::mutex> lock(g_AIHelpers.control);
  g_AIHelpers.StopLocked();
}

u32 GetAIHelperThreadCount() { return g_AIHelpers.count.load(std::memory_order_acquire); }

void RunOnAIHelperThreads(void (*body)(void* context, u32 worker), void* context) {
  // Held until the job ends, so the body must not call the functions that take this lock; it would
  // deadlock.
  std::lock_guard<std::mutex> lock(g_AIHelpers.control);
  const u32 n = g_AIHelpers.count.load(std::memory_order_relaxed);
  if (n) {
    g_AIHelpers.body.store(body, std::memory_order_release);
    g_AIHelpers.context.store(context, std::memory_order_release);
    // Set in full before any wake-up, because a fast helper may finish before the others are
    // woken.
    g_AIHelpers.pending.store(n, std::memory_order_release);
    for (u32 i = 0; i < n; ++i) g_AIHelpers.wake[i].Set();
  }
  // Without helpers this is the only call, so the body must be able to complete the job as worker
  // 0 alone.
  body(context, 0);
  if (n) g_AIHelpers.done.Wait();
}
