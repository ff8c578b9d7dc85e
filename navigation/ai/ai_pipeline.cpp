#include "navigation/ai/ai_pipeline.h"

#include <cstring>

#include "core/clocks.h"
#include "core/files.h"
#include "core/worker_threads.h"
#include "navigation/route_finder.h"
#include "platform/sys/sys.h"
#include "world/units.h"

u8 g_bAIDisabled = 0;
std::atomic<u8> g_bAIRunning{0};
std::atomic<u8> g_bAIDone{0};
i32 g_aAIProductionHistory[64][10];

namespace {
std::atomic<u8> g_bAIAbort{0};
u32 g_nAILastStartMs = 0;
u32 g_nAIPassCount = 0;
u32 g_nAIPassCounter = 0;
u32 g_nAISnapshotTimeMs = 0;
bool g_bAIReplayPending = false;
}  // namespace

void ResetAIThreadState() {
  g_nAILastStartMs = 0;
  g_bAIDone.store(0);
  g_bAIRunning.store(0);
  g_bAIReplayPending = false;
  g_bAIDisabled = 0;
  g_nAIPassCount = 0;
}

void ResetAIForLevel() {
  g_nAISnapshotTimeMs = g_GameClock.timeMs;
  SetRouteCacheTime(THREAD_SLOT_AI, g_nAISnapshotTimeMs);
  g_nAIPassCounter = 0;
  std::memset(g_aAIProductionHistory, 0, sizeof(g_aAIProductionHistory));
}

void UpdateAIScheduler(i32) {
  if (g_bAIDone.load(std::memory_order_acquire)) {
    // No planning passes yet, so the replay has nothing to apply.
    g_bAIDone.store(0);
    g_bAIRunning.store(0, std::memory_order_release);
    ++g_nAIPassCount;
  }
  if (g_bAIRunning.load(std::memory_order_acquire)) return;
  const u32 now = g_GameClock.timeMs;
  if (now <= g_nAILastStartMs + 500 && now >= g_nAILastStartMs) return;
  if (g_bAIDisabled) return;
  g_nAILastStartMs = now;
  g_nAISnapshotTimeMs = now;
  // The pass works on the snapshot: its route cache is stamped with the snapshot's time.
  SetRouteCacheTime(THREAD_SLOT_AI, g_nAISnapshotTimeMs);
  g_bAIDone.store(0);
  g_bAIRunning.store(1, std::memory_order_release);
  g_hAIPassEvent.Set();
}

void StopAIPass(i32) {
  g_bAIAbort.store(1);
  // The thread reports done only when it exists; without it a started pass never ends.
  if (g_bAIRunning.load() && IsWorkerThreadRunning(WORKER_THREAD_AI)) {
    while (!g_bAIDone.load(std::memory_order_acquire)) SysSleepMs(1);
  }
  g_bAIRunning.store(0);
  g_bAIDone.store(0);
  g_bAIAbort.store(0);
}

void ClearAISnapshot() { ClearUnitAndTaskSnapshot(); }

bool IsAIPassRunning() { return g_bAIRunning.load(std::memory_order_acquire) != 0; }

void AIThreadMain() {
  for (;;) {
    g_hAIPassEvent.Wait();
    if (g_bWorkerThreadsStopping.load(std::memory_order_acquire)) return;
    ++g_nAIPassCounter;
    g_bAIDone.store(1, std::memory_order_release);
  }
}

void SaveAIDisabledFlag(FILE* file) {
  const u8 b = g_bAIDisabled ? 1 : 0;
  WriteFileBytes(file, &b, 1);
}

bool LoadAIDisabledFlag(FILE* file) {
  u8 b = 0;
  if (ReadFileBytes(file, &b, 1) != 1) return false;
  g_bAIDisabled = b ? 1 : 0;
  return true;
}
