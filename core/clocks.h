#pragma once
// The game clock (stands still while the single-player frontend pauses the game) and the real clock
// (always runs), both in whole milliseconds and advanced once per tick; the smoothed frame time; the
// tutorial's snapshot; and the clocks' save-game block.
#include <cstdio>

#include "core/types.h"

struct cClock {
  u32 frameCount;
  u32 timeMs;
  u32 prevTimeMs;
  u32 dtMs;  // at least 1 after an advance; 0 while the game clock is paused
  f32 dtSeconds;

  void Advance(u32 ms);
};

constexpr u32 CLOCK_RECORD_BYTES = 20;
constexpr u32 CLOCKS_SAVE_BLOCK_BYTES = 80;
constexpr u32 FRAME_TIME_RING_COUNT = 10;
// One frame's step never exceeds this, so a stall never turns into a jump of the simulation.
constexpr u32 CLOCK_STEP_CAP_MS = 200;

extern cClock g_GameClock;
extern cClock g_RealClock;
extern u32 g_nPerfFrequency;
extern f32 g_fSmoothedFrameTime;
extern f32 g_afFrameTimeRing[FRAME_TIME_RING_COUNT];

void InitPerformanceFrequency();
void InitClocks();
// One tick of both clocks with the counter reading and the pause decision given; the game's tick
// passes the counter and the frontend's pause state.
void TickClocksAt(u32 counterLow, bool gamePaused);
f32 GetSmoothedFrameTime();
void ResetFrameTimeRing();
void SnapshotClocks();
// Puts the clocks back to the snapshot; returns the step (modulo 2^32) that moves a game-clock
// timestamp taken since the snapshot back with the clock.
u32 RestoreClocks(bool alsoRealClock);
void SaveClocks(FILE* file);
// False (and the clocks untouched) when the block is short.
bool LoadClocks(FILE* file);
// The codec of the save block, for the file functions and the tests.
void EncodeClocksBlock(u8 out[CLOCKS_SAVE_BLOCK_BYTES]);
void DecodeClocksBlock(const u8 in[CLOCKS_SAVE_BLOCK_BYTES]);
bool IsClocksBlockValid(const u8 in[CLOCKS_SAVE_BLOCK_BYTES]);
