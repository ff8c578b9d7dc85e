#pragma once
// Fake clocks and a fake pad for the input tests: each frame advances both clocks and runs the
// per-frame input updates in the tick's order.
#include "core/clocks.h"
#include "input/gamepad.h"
#include "input/input_mode.h"
#include "input/keyboard_mouse.h"
#include "platform/input/input.h"

namespace input_frames {

inline void ResetClocks(u32 startMs) {
  g_GameClock = {};
  g_RealClock = {};
  g_GameClock.timeMs = g_GameClock.prevTimeMs = startMs;
  g_RealClock.timeMs = g_RealClock.prevTimeMs = startMs;
}

// One tick: the clocks (the game clock held while bGamePaused), then the pad, the mouse and the input
// mode; the keyboard is read last, as the tick does.
inline void Frame(u32 ms, bool bGamePaused = false) {
  g_RealClock.Advance(ms);
  if (bGamePaused) {
    g_GameClock.dtMs = 0;
    g_GameClock.dtSeconds = 0.0f;
  } else {
    g_GameClock.Advance(ms);
  }
  UpdateGamepad(false);
  UpdateMouse(false);
  UpdateInputMode();
}

inline void EndFrame() { UpdateKeyboard(false); }

inline void SetPad(u16 buttons) {
  cPadButtons pad = {};
  pad.m_nButtons = buttons;
  PlatformSetTestPad(true, pad);
}

inline void ResetAllInput(u32 startMs = 10000) {
  ResetClocks(startMs);
  InitInputMode();
  InitGamepad();
  InitMouse();
  ResetGamepadForLevel();
  ResetMouseForLevel();
  ReleaseKeysAndButtons();
  g_MouseRaw = {};
  for (u8* keys : {g_abKeys, g_abKeysPrevious, g_abKeysUnlocked, g_abKeysUnlockedPrevious})
    for (u32 i = 0; i < VK_CODE_COUNT; ++i) keys[i] = 0;
  g_bInputLocked = 0;
  g_bConsumePadA = 0;
  // Hold references left by an earlier test would lie in this test's future.
  g_nPadALastUp = g_nPadAHoldStart = g_nPadBLastUp = g_nPadBHoldStart = g_nPadYHoldStart = startMs;
  g_nMouseLeftLastUp = g_nMouseLeftHoldStart = g_nMouseRightLastUp = g_nMouseRightHoldStart = startMs;
  g_nMouseX2HoldStart = g_nTabHoldStart = startMs;
  g_vMouseLastDir[0] = g_vMouseLastDir[1] = 0.0f;
}

}  // namespace input_frames
