#include "core/worker_threads.h"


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
