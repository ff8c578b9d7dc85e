#include "navigation/ai/ai_pipeline.h"

#include <cstring>

#include "core/clocks.h"
#include "core/files.h"
#include "core/worker_threads.h"
#include "navigation/route_finder.h"
#include "navigation/auto_shipping.h"
#include "navigation/distance_tables.h"
#include "platform/sys/sys.h"
#include "world/army_manager.h"
#include "world/battle_estimator.h"
#include "world/battles.h"
#include "world/calendar.h"
#include "world/facilities.h"
#include "world/players.h"
#include "world/unit_types.h"
#include "world/units.h"
#include "world/world_links.h"

u8 g_bAIDisabled = 0;
std::atomic<u8> g_bAIRunning{0};
std::atomic<u8> g_bAIDone{0};
i32 g_aAIProductionHistory[64][10];
cPlayer g_aSnapshotPlayers[64];

namespace {
std::atomic<u8> g_bAIAbort{0};
u32 g_nAILastStartMs = 0;
u32 g_nAIPassCount = 0;
u32 g_nAIPassCounter = 0;
u32 g_nAISnapshotTimeMs = 0;
bool g_bAIReplayPending = false;
bool g_bAIFirstPass = true;
f32 g_fAISnapshotDay = 0;
i32 g_nAIFreeCapacity = 0;
cStrategicPointUser g_aAIPointUsers[UNIT_POOL_COUNT];

u8 MoveKindOf(const cUnit* u) {
  if (!IsValidUnitType(u->m_nType)) return 0;
  const i32 c = g_aUnitTypes[u->m_nType].m_nMoveClass;
  return c == MOVE_SEA ? STRATEGIC_KIND_SEA : c == MOVE_AIR ? STRATEGIC_KIND_AIR : STRATEGIC_KIND_LAND;
}

// Every snapshot army gets the strategic point it stands on this pass.
void RebuildSnapshotPoints(i32 slot) {
  u32 n = 0;
  for (i32 i = 0; i <= g_SnapshotUnitPool.m_iHighestIndex; ++i) {
    cUnit* u = g_SnapshotUnitPool.GetByIndex(i);
    if (!u) continue;
    cStrategicPointUser& p = g_aAIPointUsers[n++];
    for (i32 k = 0; k < 3; ++k) p.m_afPos[k] = u->m_afPosition[k];
    p.m_nKind = MoveKindOf(u);
    p.m_nPoint = STRATEGIC_NO_POINT;
  }
  RebuildStrategicPoints(g_aAIPointUsers, n, slot);
  n = 0;
  for (i32 i = 0; i <= g_SnapshotUnitPool.m_iHighestIndex; ++i) {
    cUnit* u = g_SnapshotUnitPool.GetByIndex(i);
    if (u) u->m_iRoutePoint = i16(g_aAIPointUsers[n++].m_nPoint);
  }
}
}  // namespace

u32 GetAIPassCounter() { return g_nAIPassCounter; }

void TakeAISnapshot() {
  CopyUnitsAndTasksToSnapshot();
  for (u32 i = 0; i < BATTLE_COUNT; ++i) g_aSnapshotBattles[i] = g_aBattles[i];
  for (u32 i = 0; i < 64; ++i) g_aSnapshotPlayers[i] = g_aPlayers[i];
  FOR_EACH_FACILITY(f) { f->m_nAIOwner = f->m_nOwner; }
  g_fAISnapshotDay = f32(g_Calendar.m_nDay) + g_Calendar.m_fHour / 24.0f;
  g_nAIFreeCapacity = GetFreeUnitCapacity(false);
}

void RunAIPass(bool firstPass) {
  const i32 slot = THREAD_SLOT_AI;
  ++g_nAIPassCounter;
  QueueShippingDestination(slot);
  RebuildSnapshotPoints(slot);
  EvaluateShippingRequest(slot);
  (void)firstPass;
  if (g_bAIAbort.load(std::memory_order_acquire)) return;
  EstimateSnapshotBattles(slot);
}

void ResetAIThreadState() {
  g_nAILastStartMs = 0;
  g_bAIDone.store(0);
  g_bAIRunning.store(0);
  g_bAIReplayPending = false;
  g_bAIDisabled = 0;
  g_nAIPassCount = 0;
  g_bAIFirstPass = true;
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
  TakeAISnapshot();
  g_bAIRunning.store(1, std::memory_order_release);
  if (!IsWorkerThreadRunning(WORKER_THREAD_AI)) {
    // No computer-player thread (tests, the simulator): the pass runs here, on the same slot.
    RunAIPass(g_bAIFirstPass);
    g_bAIFirstPass = false;
    g_bAIDone.store(1, std::memory_order_release);
    return;
  }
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
    RunAIPass(g_bAIFirstPass);
    g_bAIFirstPass = false;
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
