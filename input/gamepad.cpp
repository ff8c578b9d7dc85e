/*
 * Reads pad 0 and answers the game's questions about it: presses, taps, holds, stick and trigger
 * values, and the continue press shared with mouse and keyboard. UpdateGamepad moves the current
 * state into the previous one, reads the pad or watches for one to appear, applies the timed block
 * and the input lock, then moves the hold timestamps, so the queries rely on it having run for the
 * frame. A second pair of states escapes the lock's masking. A missing pad is looked for on the
 * probe thread, which reports back through one atomic flag.
 */
#include "input/gamepad.h"

#include <cmath>
#include <cstring>

#include "audio/audio_engine.h"
#include "core/clocks.h"
#include "core/files.h"
#include "input/input_mode.h"
#include "input/keyboard_mouse.h"
#include "audio/sound_table.h"
#include "core/worker_threads.h"

cPadState g_PadState = {};
cPadState g_PadStatePrevious = {};
cPadState g_PadStateUnlocked = {};
cPadState g_PadStateUnlockedPrevious = {};
u8 g_bPadConnected = 0;
// Set by the probe thread, which does not touch g_bPadConnected; UpdateGamepad turns the one into
// the other.
std::atomic<u8> g_bPadFound{0};
u8 g_bInputLocked = 0;
// Milliseconds of real time left in the block; 0 means no block is running.
u32 g_nPadBlockTime = 0;
u32 g_nPadActivityTime = 0;
u32 g_nPadALastUp = 0, g_nPadAHoldStart = 0;
u32 g_nPadBLastUp = 0, g_nPadBHoldStart = 0;
u32 g_nPadYHoldStart = 0;
u8 g_bContinueAsked = 0;
u8 g_bContinueTaken = 0;
u32 g_nContinueTime = 0;
u8 g_bConsumePadA = 0;
u8 g_bConsumePadAInForce = 0;

namespace {

constexpr u32 PAD_PROBE_PERIOD_MS = 1500;
constexpr i32 TEXT_CONTROLLER_DETECTED = 189;
constexpr i32 TEXT_CONTROLLER_LOST = 190;
constexpr f32 STICK_DEAD_ZONE = 0.2f;
constexpr f32 STICK_SCALE = 1.25f;  // 1 / (1 - dead zone)
constexpr f32 TRIGGER_DEAD_ZONE = 0.15f;
constexpr f32 TRIGGER_SCALE = 1.1764705f;  // 1 / (1 - dead zone)
// Buttons whose press counts as using the pad; START, BACK and the stick clicks do not.
constexpr u16 PAD_USE_BUTTONS = PAD_A | PAD_B | PAD_X | PAD_Y | PAD_DPAD_UP | PAD_DPAD_DOWN | PAD_DPAD_LEFT |
                                PAD_DPAD_RIGHT | PAD_LEFT_SHOULDER | PAD_RIGHT_SHOULDER;

u32 GameNow() { return g_GameClock.timeMs; }
u32 GameBefore() { return g_GameClock.prevTimeMs; }
u32 RealNow() { return g_RealClock.timeMs; }

// A threshold crossed in this frame of the game clock: fires in exactly one frame of a hold.
bool CrossedThisFrame(u32 t) { return GameNow() >= t && GameBefore() < t; }

// The connection notice waits for the message line, which takes it (TakePadNotice).
i32 g_nPadNoticeText = -1;
// There is one slot: a newer notice replaces one not yet taken, and -1 marks it empty.
void PostPadNotice(i32 textId) { g_nPadNoticeText = textId; }

// Subtracting the dead zone before scaling lets the value grow from 0 at its edge instead of
// jumping to 0.2. A raw 16384 is 0.5 and gives (0.5 - 0.2) * 1.25 = 0.375; -32768 gives exactly
// -1.
f32 StickAxis(i16 raw) {
  const f32 v = f32(raw) / 32768.0f;
  if (v < -STICK_DEAD_ZONE) return (v + STICK_DEAD_ZONE) * STICK_SCALE;
  if (v > STICK_DEAD_ZONE) return (v - STICK_DEAD_ZONE) * STICK_SCALE;
  return 0.0f;
}

f32 TriggerAxis(u8 raw) {
  const f32 v = f32(raw) / 255.0f;
  return v > TRIGGER_DEAD_ZONE ? (v - TRIGGER_DEAD_ZONE) * TRIGGER_SCALE : 0.0f;
}

// Uses the dead zones of StickAxis and TriggerAxis, so drift that reads as zero does not count as
// use.
bool PadStateCountsAsUse(const cPadButtons& pad) {
  if (pad.m_nButtons & PAD_USE_BUTTONS) return true;
  const i16 axes[4] = {pad.m_nThumbLX, pad.m_nThumbLY, pad.m_nThumbRX, pad.m_nThumbRY};
  for (i16 a : axes) {
    if (std::fabs(f32(a) / 32768.0f) > STICK_DEAD_ZONE) return true;
  }
  return f32(pad.m_nLeftTrigger) / 255.0f > TRIGGER_DEAD_ZONE || f32(pad.m_nRightTrigger) / 255.0f > TRIGGER_DEAD_ZONE;
}

bool PressedIn(const cPadState& now, const cPadState& before, u16 mask) {
  return (now.m_Gamepad.m_nButtons & mask) != 0 && (before.m_Gamepad.m_nButtons & mask) == 0;
}

}  // namespace

void InitGamepad() {
  ClearGamepadStates();
  PlatformInputInit();
  g_bPadConnected = PlatformReadPad(0, nullptr) ? 1 : 0;
  g_bPadFound.store(0, std::memory_order_relaxed);
  g_bInputLocked = 0;
  g_bContinueTaken = 0;
  g_nContinueTime = 0;
}

void ResetGamepadForLevel() {
  // Counts the level start as pad use, so WasPadUsedWithin holds for its first milliseconds.
  g_nPadActivityTime = RealNow();
  g_bInputLocked = 0;
  g_bContinueAsked = 0;
  g_nPadBlockTime = 0;
}

void UpdateGamepad(bool frontendPausing) {
  // Copied once per update, so a change to g_bConsumePadA during a frame comes into force at the
  // next update.
  g_bConsumePadAInForce = g_bConsumePadA;
  g_PadStatePrevious = g_PadState;
  g_PadStateUnlockedPrevious = g_PadStateUnlocked;

  if (!g_bPadConnected) {
    if (g_bPadFound.exchange(0, std::memory_order_acquire)) {
      g_bPadConnected = 1;
      // The states stay empty in this update; the pad is first read in the next one.
      PostPadNotice(TEXT_CONTROLLER_DETECTED);
    } else if (RealNow() / PAD_PROBE_PERIOD_MS != g_RealClock.prevTimeMs / PAD_PROBE_PERIOD_MS) {
      // The quotients differ when the real clock crosses a multiple of 1500: from 1490 to 1510
      // they go from 0 to 1 and wake the probe.
      g_hPadProbeEvent.Set();
    }
    g_PadState = {};
    g_PadStateUnlocked = {};
  } else if (PlatformReadPad(0, &g_PadState)) {
    g_PadStateUnlocked = g_PadState;
  } else {
    g_PadState = {};
    g_PadStateUnlocked = {};
    g_bPadConnected = 0;
    // A probe that answered just before the pad went away must not announce it again.
    g_bPadFound.store(0, std::memory_order_relaxed);
    PostPadNotice(TEXT_CONTROLLER_LOST);
  }

  if (g_nPadBlockTime != 0) {
    // Whole milliseconds, fraction dropped. A block of 100 with steps of 16 leaves 84, 68, 52, 36,
    // 20, 4 and ends in the seventh update.
    const u32 elapsed = u32(g_RealClock.dtSeconds * 1000.0f);
    if (g_nPadBlockTime > elapsed) {
      g_nPadBlockTime -= elapsed;
      ClearGamepadStates();
    } else {
      // A button held as the block ends is copied into the previous state too, so it does not read
      // as a fresh press.
      g_PadStatePrevious = g_PadState;
      g_PadStateUnlockedPrevious = g_PadStateUnlocked;
      g_nPadBlockTime = 0;
    }
    // Holds that span the block are measured from now, not from the start of time.
    g_nPadALastUp = g_nPadAHoldStart = GameNow();
    g_nPadBLastUp = g_nPadBHoldStart = GameNow();
  }

  // Only the locked view is masked, and START survives. This comes before the timestamps and the
  // use check, so masked buttons count as up and do not mark the pad as used.
  if (g_bInputLocked && !frontendPausing) {
    cPadButtons& pad = g_PadState.m_Gamepad;
    pad.m_nButtons &= PAD_START;
    pad.m_nLeftTrigger = pad.m_nRightTrigger = 0;
    pad.m_nThumbLX = pad.m_nThumbLY = pad.m_nThumbRX = pad.m_nThumbRY = 0;
  }

  const u16 buttons = g_PadState.m_Gamepad.m_nButtons;
  const u32 now = GameNow();
  // The start trails the last-up time by one update, so that in the release frame it still tells
  // when the press began. Up at 100 and 116, held from 132, released at 200: the start is 100
  // during the hold and 116 at the release, where a tap is judged.
  if (!(buttons & PAD_B)) {
    g_nPadBHoldStart = g_nPadBLastUp;
    g_nPadBLastUp = now;
  }
  if (!(buttons & PAD_A)) {
    g_nPadAHoldStart = g_nPadALastUp;
    g_nPadALastUp = now;
  }
  if (!(buttons & PAD_Y)) g_nPadYHoldStart = now;

  if (PadStateCountsAsUse(g_PadState.m_Gamepad)) {
    g_nPadActivityTime = RealNow();
    NoteGamepadUsed();
  }
  // Allows one continue press to be taken until the next update.
  g_bContinueTaken = 0;
}

void GamepadProbeThread() {
  for (;;) {
    g_hPadProbeEvent.Wait();
    // The stop flag is tested after the wait, so whoever stops the thread must set the flag before
    // the event.
    if (g_bWorkerThreadsStopping.load(std::memory_order_acquire)) return;
    cPadState probe;
    if (PlatformReadPad(0, &probe)) g_bPadFound.store(1, std::memory_order_release);
  }
}

i32 TakePadNotice() {
  const i32 text = g_nPadNoticeText;
  g_nPadNoticeText = -1;
  return text;
}

bool IsPadButtonHeld(u16 mask) { return (g_PadState.m_Gamepad.m_nButtons & mask) != 0; }
bool WasPadButtonPressed(u16 mask) { return PressedIn(g_PadState, g_PadStatePrevious, mask); }
bool WasPadButtonPressedIgnoringLock(u16 mask) {
  return PressedIn(g_PadStateUnlocked, g_PadStateUnlockedPrevious, mask);
}

bool WasPadATapped() {
  return (g_PadStatePrevious.m_Gamepad.m_nButtons & PAD_A) && !(g_PadState.m_Gamepad.m_nButtons & PAD_A) &&
         g_nPadAHoldStart + 320 > GameNow();
}
// The button itself is not tested: while it is up the start keeps moving along, so the time is not
// reached at ordinary frame lengths.
bool IsPadAHeld320() { return GameNow() >= g_nPadAHoldStart + 320; }
bool IsPadAHeld960() { return GameNow() >= g_nPadAHoldStart + 960; }
// With a start of 1000 the threshold is 1320, which fires in the frame that goes from 1310 to
// 1326.
bool DidPadAReachHold320() { return CrossedThisFrame(g_nPadAHoldStart + 320); }
bool DidPadAReachHold640() { return CrossedThisFrame(g_nPadAHoldStart + 640); }
bool DidPadAReachHold960() { return CrossedThisFrame(g_nPadAHoldStart + 960); }
bool WasPadBTapped() {
  return (g_PadStatePrevious.m_Gamepad.m_nButtons & PAD_B) && !(g_PadState.m_Gamepad.m_nButtons & PAD_B) &&
         g_nPadBHoldStart + 500 > GameNow();
}
bool DidPadBReachHold500() { return CrossedThisFrame(g_nPadBHoldStart + 500); }
bool DidPadYReachHold800() { return CrossedThisFrame(g_nPadYHoldStart + 800); }
bool WasPadUsedWithin(u32 ms) { return RealNow() < g_nPadActivityTime + ms; }

bool IsContinuePressed(f32 beepVolume) {
  g_bContinueAsked = 1;
  // The first caller to see the press takes it; later callers before the next update get false, so
  // one press does not continue two things.
  if (g_bContinueTaken) return false;
  const bool bPad = WasPadButtonPressedIgnoringLock(PAD_X);
  const bool bMouse = g_aMouseUnlocked[0].m_abButtons[MOUSE_BUTTON_X1] && !g_aMouseUnlocked[1].m_abButtons[MOUSE_BUTTON_X1];
  const bool bKey = WasKeyPressedIgnoringLock(VK_CODE_SPACE);
  if (!bPad && !bMouse && !bKey) return false;
  g_bContinueTaken = 1;
  g_nContinueTime = GameNow();
  cAudioEngine::PlaySound(SOUND_BEEP_PLEASANT, 4.0f, 0.1f * beepVolume);
  return true;
}

void GetLeftStick(f32 out[2], bool bPrevious) {
  const cPadButtons& pad = (bPrevious ? g_PadStatePrevious : g_PadState).m_Gamepad;
  out[0] = StickAxis(pad.m_nThumbLX);
  out[1] = StickAxis(pad.m_nThumbLY);
}

void GetRightStick(f32 out[2], bool bPrevious) {
  const cPadButtons& pad = (bPrevious ? g_PadStatePrevious : g_PadState).m_Gamepad;
  out[0] = StickAxis(pad.m_nThumbRX);
  out[1] = StickAxis(pad.m_nThumbRY);
}

f32 GetLeftTrigger(bool bPrevious) {
  return TriggerAxis((bPrevious ? g_PadStatePrevious : g_PadState).m_Gamepad.m_nLeftTrigger);
}
f32 GetRightTrigger(bool bPrevious) {
  return TriggerAxis((bPrevious ? g_PadStatePrevious : g_PadState).m_Gamepad.m_nRightTrigger);
}

// Clears both pairs, so no edge is left over in this frame; UpdateGamepad counts the time down. A
// new call replaces the time left, even with a shorter one.
void BlockPadInput(u32 ms) {
  ClearGamepadStates();
  g_nPadBlockTime = ms;
}

void ClearGamepadStates() {
  g_PadState = {};
  g_PadStatePrevious = {};
  g_PadStateUnlocked = {};
  g_PadStateUnlockedPrevious = {};
}

// Makes current and previous equal in both views: what is held now stays held but gives no press
// or release. The lock's mask is gone from the current state until the next update applies it
// again.
void SyncGamepadStates() {
  g_PadState = g_PadStateUnlocked;
  g_PadStatePrevious = g_PadStateUnlocked;
  g_PadStateUnlockedPrevious = g_PadStateUnlocked;
}

// Moves the stamps by the same amount, so the distances between them stay as they were.
void ShiftPadTimestamps(u32 ms) {
  g_nPadALastUp += ms;
  g_nPadAHoldStart += ms;
  g_nPadBLastUp += ms;
  g_nPadBHoldStart += ms;
  g_nPadYHoldStart += ms;
  g_nPadActivityTime += ms;
  g_nContinueTime += ms;
}

bool SaveInputLock(FILE* pFile) {
  if (!pFile) return false;
  const u8 b = g_bInputLocked;
  WriteFileBytes(pFile, &b, 1);
  return std::ferror(pFile) == 0;
}

bool LoadInputLock(FILE* pFile) {
  if (!pFile) return false;
  u8 b = 0;
  // A failed read leaves the present lock unchanged.
  if (ReadFileBytes(pFile, &b, 1) != 1) return false;
  g_bInputLocked = b;
  return true;
}
