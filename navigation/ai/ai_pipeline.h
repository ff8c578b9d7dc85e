#pragma once
// The computer players' pipeline: the main thread copies armies, tasks, battles and players into a
// snapshot and wakes the thread; a pass runs the world passes over the snapshot (strategic points,
// the shipping verdict, the battle estimates). The nations' planning passes are not built yet: they
// give no orders. Without a running computer-player thread (tests, the simulator) the pass runs
// in-line on the main thread.
#include <atomic>
#include <cstdio>

#include "core/types.h"

extern u8 g_bAIDisabled;
extern std::atomic<u8> g_bAIRunning;
extern std::atomic<u8> g_bAIDone;
extern i32 g_aAIProductionHistory[64][10];

struct cPlayer;
extern cPlayer g_aSnapshotPlayers[64];

void ResetAIThreadState();
// The copies the pass reads, taken on the main thread just before the wake.
void TakeAISnapshot();
// One pass (computer-player slot): the world passes in their order.
void RunAIPass(bool firstPass);
// Passes started since the level start.
u32 GetAIPassCounter();
void ResetAIForLevel();
void UpdateAIScheduler(i32 iThreadSlot);
void StopAIPass(i32 iThreadSlot);
void ClearAISnapshot();
// Thread body: waits for the pass event, runs a pass, reports done; returns when the worker
// threads stop.
void AIThreadMain();
bool IsAIPassRunning();
// The save block of the computer players: the one byte of g_bAIDisabled. Load returns false (flag
// unchanged) when the byte is missing.
void SaveAIDisabledFlag(FILE* file);
bool LoadAIDisabledFlag(FILE* file);
