#pragma once
// The first gamepad, read once per frame: button edges, holds and taps on the game clock, sticks and
// triggers through their dead zones, the continue test, the input lock, the timed block and the
// connection notices. While no pad is connected a worker thread probes for one. Main thread only,
// but for g_bPadFound, the one byte the probe thread writes.
#include <atomic>
#include <cstdio>

#include "core/types.h"
#include "platform/input/input.h"

extern cPadState g_PadState;
extern cPadState g_PadStatePrevious;
extern cPadState g_PadStateUnlocked;
extern cPadState g_PadStateUnlockedPrevious;
extern u8 g_bPadConnected;
extern std::atomic<u8> g_bPadFound;
extern u8 g_bInputLocked;
extern u32 g_nPadBlockTime;
extern u32 g_nPadActivityTime;
extern u32 g_nPadALastUp, g_nPadAHoldStart;
extern u32 g_nPadBLastUp, g_nPadBHoldStart;
extern u32 g_nPadYHoldStart;
extern u8 g_bContinueAsked;
extern u8 g_bContinueTaken;
extern u32 g_nContinueTime;
extern u8 g_bConsumePadA;
extern u8 g_bConsumePadAInForce;

void InitGamepad();
void ResetGamepadForLevel();
// frontendPausing: the single-player frontend holds the game, so the input lock does not apply.
void UpdateGamepad(bool frontendPausing);
// The pad's connection notice of this frame (the text of "controller detected" or "lost"), taken
// once by the message line; -1 when there is none.
i32 TakePadNotice();
// Body of the probe thread; returns when the worker threads are stopped.
void GamepadProbeThread();

bool IsPadButtonHeld(u16 mask);
bool WasPadButtonPressed(u16 mask);
bool WasPadButtonPressedIgnoringLock(u16 mask);
bool WasPadATapped();
bool IsPadAHeld320();
bool IsPadAHeld960();
bool DidPadAReachHold320();
bool DidPadAReachHold640();
bool DidPadAReachHold960();
bool WasPadBTapped();
bool DidPadBReachHold500();
bool DidPadYReachHold800();
bool WasPadUsedWithin(u32 ms);
// beepVolume: the effects volume the continue beep plays at.
bool IsContinuePressed(f32 beepVolume);
void GetLeftStick(f32 out[2], bool bPrevious);
void GetRightStick(f32 out[2], bool bPrevious);
f32 GetLeftTrigger(bool bPrevious);
f32 GetRightTrigger(bool bPrevious);

void BlockPadInput(u32 ms);
void ClearGamepadStates();
void SyncGamepadStates();
void ShiftPadTimestamps(u32 ms);
bool SaveInputLock(FILE* pFile);
bool LoadInputLock(FILE* pFile);
