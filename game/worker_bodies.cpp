// The bodies of the five worker threads, and their start and stop.
#include "game/worker_bodies.h"

#include "core/debug.h"
#include "core/worker_threads.h"
#include "input/gamepad.h"
#include "multiplayer/matchmaker.h"
#include "navigation/ai/ai_pipeline.h"
#include "navigation/route_requests.h"
#include "render/wind_field.h"

namespace {

cSysThread g_aWorkerThreads[WORKER_THREAD_COUNT];

void RunCloudThread() {
  CloudFieldThreadProc();
  g_bCloudThreadRunning.store(false, std::memory_order_release);
  // A cloud update that waits right now must not wait forever.
  g_hCloudDoneEvent.Set();
}

void (*const kThreadBodies[WORKER_THREAD_COUNT])() = {
    AIThreadMain, RouteThreadMain, RunCloudThread, GamepadProbeThread, MatchmakerConnectThread,
};
const char* const kThreadNames[WORKER_THREAD_COUNT] = {
    "computer players", "route", "cloud", "gamepad probe", "matchmaker connection",
};

}  // namespace

bool StartWorkerThreads() {
  bool allStarted = true;
  for (i32 t = 0; t < WORKER_THREAD_COUNT; ++t) {
    if (g_aWorkerThreads[t].IsRunning()) continue;
    if (t == WORKER_THREAD_CLOUD) g_bCloudThreadRunning.store(true, std::memory_order_release);
    void (*body)() = kThreadBodies[t];
    const bool started = g_aWorkerThreads[t].Start([t, body] {
      body();
      g_abWorkerThreadRunning[t].store(false, std::memory_order_release);
    });
    if (started) {
      g_abWorkerThreadRunning[t].store(true, std::memory_order_release);
    } else {
      if (t == WORKER_THREAD_CLOUD) g_bCloudThreadRunning.store(false, std::memory_order_release);
      DebugPrint("Could not start the %s thread\n", kThreadNames[t]);
      allStarted = false;
    }
  }
  // The matchmaker thread may block in a connect for a while: it is never joined.
  g_aWorkerThreads[WORKER_THREAD_MATCHMAKER].Detach();
  // The helpers of the computer players' strategic-point rebuild (none on a single core). Without
  // them the rebuild runs on the computer-player thread alone, with the same result.
  StartAIHelperThreads();
  return allStarted;
}

void StopWorkerThreads() {
  g_bWorkerThreadsStopping.store(true, std::memory_order_release);
  // A pass under way ends at its next poll instead of running to its end.
  RaiseAIAbort();
  g_hAIPassEvent.Set();
  g_hCloudStepEvent.Set();
  g_hPadProbeEvent.Set();
  // The matchmaker thread is woken too so that it can leave when it is idle; it is not waited for.
  g_hMatchmakerEvent.Set();
  for (i32 t = 0; t < WORKER_THREAD_MATCHMAKER; ++t) g_aWorkerThreads[t].Join();
  g_bCloudThreadRunning.store(false, std::memory_order_release);
  // Only the computer-player pass wakes the rebuild's helpers: with its thread gone they are idle.
  StopAIHelperThreads();
}

