#pragma once
// What the five worker threads (computer players, routes, clouds, gamepad probe, matchmaker
// connection) share with the main thread: their wake-up events, the two mutexes and the stop flag.
// Every body is a loop: wait, test g_bWorkerThreadsStopping, work, report. The bodies and their start
// and stop are the game's (game/worker_bodies.h).
#include <atomic>

#include "core/types.h"
#include "platform/sys/sys.h"

// The events and mutexes live for the whole process (they are never destroyed, so a detached
// thread waiting on one is always safe).
extern cSysMutex& g_hRouteQueueMutex;
extern cSysMutex& g_hShippingMutex;
extern cSysEvent& g_hAIPassEvent;
extern cSysEvent& g_hCloudStepEvent;
extern cSysEvent& g_hCloudDoneEvent;
extern cSysEvent& g_hPadProbeEvent;
extern cSysEvent& g_hMatchmakerEvent;

// Set once by StopWorkerThreads; every body returns when it sees it after a wake-up.
extern std::atomic<bool> g_bWorkerThreadsStopping;
// True while the cloud thread runs: without it nobody would answer g_hCloudStepEvent, so the cloud
// update must not wait for g_hCloudDoneEvent.
extern std::atomic<bool> g_bCloudThreadRunning;

enum eWorkerThread : i32 {
  WORKER_THREAD_AI = 0,
  WORKER_THREAD_ROUTE,
  WORKER_THREAD_CLOUD,
  WORKER_THREAD_PAD_PROBE,
  WORKER_THREAD_MATCHMAKER,
  WORKER_THREAD_COUNT = 5,
};

// Whether each thread's body is running; set by the bodies' start and stop (game/worker_bodies.cpp).
extern std::atomic<bool> g_abWorkerThreadRunning[WORKER_THREAD_COUNT];
bool IsWorkerThreadRunning(i32 thread);
// Clears the stop flag so that the threads can be started again (tests start and stop them more
// than once in one process).
void ResetThreadStartFlag();

// --- Helpers of the computer players' strategic-point rebuild ----------------------------------
// A few threads that each run a part of one job beside the calling thread (the computer-player
// pass), used only inside the rebuild: each waits on its own wake-up, runs the job's body as its
// worker number and reports to the caller. Started with the other worker threads, or by the first
// rebuild that wants them (sync mode, tools, tests); stopped by StopAIHelperThreads (flag, wake-up,
// join), at the latest when the process ends.

// How many helpers a rebuild may use: -1 (the default) as many as the machine has cores beside the
// caller's, at most AI_HELPER_THREAD_MAX; 0 none (the rebuild runs on the calling thread alone).
// When more run than a new limit allows, they are stopped; the next start starts as many as it allows.
void SetAIHelperThreadLimit(i32 limit);
// Starts the helpers the limit allows unless they run; the number now running.
u32 StartAIHelperThreads();
void StopAIHelperThreads();
u32 GetAIHelperThreadCount();
// Runs body(context, worker) on the calling thread as worker 0 and on each running helper as
// workers 1 to the count, and returns when every one of them has returned. One caller at a time.
void RunOnAIHelperThreads(void (*body)(void* context, u32 worker), void* context);
