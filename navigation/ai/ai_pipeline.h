#pragma once
// The computer players' thread protocol. The planning passes are not built yet: a pass that is
// started reports done at once with no orders, so the protocol and its flags behave as they will.
#include <atomic>
#include <cstdio>

#include "core/types.h"

extern u8 g_bAIDisabled;
extern std::atomic<u8> g_bAIRunning;
extern std::atomic<u8> g_bAIDone;
extern i32 g_aAIProductionHistory[64][10];

void ResetAIThreadState();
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
