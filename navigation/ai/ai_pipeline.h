#pragma once
// The computer players' thread protocol: at most every 500 ms of game time the main thread takes
// a snapshot and wakes the computer-player thread, which runs one pass over it and writes its
// decisions into the order buffer and side queues; the main thread then replays them onto the live
// world, one step a frame. In sync mode (the simulator, the tests) the pass runs on the calling
// thread where the event would be set: the same code over the same snapshot.
#include <atomic>
#include <cstdio>

#include "core/types.h"
#include "navigation/ai/ai_snapshot.h"  // TakeAISnapshot, which the scheduler calls
#include "world/pools.h"

extern u8 g_bAIDisabled;
extern std::atomic<u8> g_bAIRunning;
extern std::atomic<u8> g_bAIDone;

// What a pass and its replay cost (wall-clock, for reports only: nothing decides by it). Written
// by the main thread only: the thread's figures are taken over when its pass is seen done.
struct cAIPassReport {
  u32 m_nPasses;          // passes seen done
  u32 m_nReplays;         // replays finished
  u32 m_nReplayFrames;    // frames spent replaying, all replays
  u32 m_nDroppedReplays;  // replays dropped because an operation started or a game was loaded
  f64 m_fLastPassMs;
  f64 m_fLastSnapshotMs;
  f64 m_fLastReplayMs;    // main-thread time of the last replay, all its frames
  f64 m_fReplayMsRunning;
};
extern cAIPassReport g_AIPassReport;

void ResetAIThreadState();
void ResetAIForLevel();
void UpdateAIScheduler(i32 iThreadSlot);
// Level end: stops a running pass, waits for it, and forgets its orders.
void StopAIPass(i32 iThreadSlot);
// Thread body: waits for the pass event, runs a pass, reports done; returns when the worker
// threads stop.
void AIThreadMain();
bool IsAIPassRunning();
// The pass on the calling thread (the computer-player thread, or the scheduler in sync mode).
void RunAIPass(bool firstPass);
// The replay, one step a frame: true when it has finished.
bool ApplyAIOrders(i32 iThreadSlot);
bool IsAIReplayPending();
u32 GetAIPassCounter();
u32 GetAIPassCount();

void SetAISyncMode(bool sync);
// The simulator's scripted scenarios order every army themselves: passes then run only their world
// steps. On by default.
void SetAINationPassesEnabled(bool on);
bool IsAISyncMode();
// The pass polls it after the world passes, before each nation and inside long loops.
bool IsAIPassAborted();
// StopWorkerThreads raises it too, so a pass under way ends soon.
void RaiseAIAbort();

// After the pass: the handle and fleet id of every snapshot army slot (0 and 0xFFFF when empty).
PoolHandle GetAIPublishedHandle(u32 slot);
u16 GetAIPublishedFleet(u32 slot);

// The save block of the computer players' switch: the one byte of g_bAIDisabled. Load returns
// false (flag unchanged) when the byte is missing.
void SaveAIDisabledFlag(FILE* file);
bool LoadAIDisabledFlag(FILE* file);
