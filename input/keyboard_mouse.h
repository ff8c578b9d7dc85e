#pragma once
// Keyboard and raw mouse input: the event handlers write raw accumulators as events arrive;
// UpdateMouse (early in the tick) and UpdateKeyboard (last in the tick) turn them into the frame's
// lockable and unlocked states, with edge, hold and tap tests, Ctrl-drag zoom and the shake detector.
// Main thread only: the events arrive between ticks.
#include <cstdio>

#include "core/types.h"

// Virtual-key codes the game names.
enum : u32 {
  VK_CODE_BACK = 0x08,
  VK_CODE_TAB = 0x09,
  VK_CODE_RETURN = 0x0D,
  VK_CODE_SHIFT = 0x10,
  VK_CODE_CONTROL = 0x11,
  VK_CODE_MENU = 0x12,
  VK_CODE_ESCAPE = 0x1B,
  VK_CODE_SPACE = 0x20,
  VK_CODE_UP = 0x26,
  VK_CODE_DOWN = 0x28,
  VK_CODE_R = 0x52,
  VK_CODE_COUNT = 256,
};

enum : i32 {
  MOUSE_BUTTON_LEFT = 0,
  MOUSE_BUTTON_RIGHT = 1,
  MOUSE_BUTTON_MIDDLE = 2,
  MOUSE_BUTTON_X1 = 3,
  MOUSE_BUTTON_X2 = 4,
  MOUSE_BUTTON_SLOTS = 8,
};

struct cMouseState {
  u8 m_abButtons[MOUSE_BUTTON_SLOTS];  // non-zero = down; slots 5..7 unused
  f32 m_fDX;                           // raw counts x 0.001
  f32 m_fDY;
  i32 m_nWheel;                        // notches, one per event
};

enum : i32 {
  MOUSE_RECORD_COUNT = 3,    // this frame, the frame before, the one before that
  MOUSE_REVERSAL_COUNT = 4,  // direction reversals the shake detector keeps
};

extern u8 g_abKeysRaw[VK_CODE_COUNT];
extern u8 g_abKeys[VK_CODE_COUNT];
extern u8 g_abKeysPrevious[VK_CODE_COUNT];
extern u8 g_abKeysUnlocked[VK_CODE_COUNT];
extern u8 g_abKeysUnlockedPrevious[VK_CODE_COUNT];
extern u32 g_nTabHoldStart;

extern cMouseState g_MouseRaw;
extern cMouseState g_aMouse[MOUSE_RECORD_COUNT];
extern cMouseState g_aMouseUnlocked[MOUSE_RECORD_COUNT];
extern f32 g_fMouseDeltaX, g_fMouseDeltaY;
extern i32 g_nMouseWheel;
extern f32 g_fMouseZoomDrag;
extern u32 g_nMouseActivityTime;
extern u32 g_nMouseLeftLastUp, g_nMouseLeftHoldStart;
extern u32 g_nMouseRightLastUp, g_nMouseRightHoldStart;
extern u32 g_nMouseX2HoldStart;
extern u32 g_anMouseReversalTimes[MOUSE_REVERSAL_COUNT];  // real clock, newest first
extern f32 g_vMouseLastDir[2];
extern u32 g_nMouseBlockTime;

// Event entry points (main thread, from the window procedure and the keyboard callback).
void OnKeyEvent(u32 vk, u8 bDown);
void OnRawInputMouseMove(i32 dx, i32 dy);
void OnRawInputMouseWheel(i32 delta);
void OnMouseLeftDown();
void OnMouseLeftUp();
void OnMouseRightDown();
void OnMouseRightUp();
void OnMouseMiddleDown();
void OnMouseMiddleUp();
void OnMouseX1Down();
void OnMouseX1Up();
void OnMouseX2Down();
void OnMouseX2Up();
// Releases every key and mouse button (the window lost the focus).
void ReleaseKeysAndButtons();

void RegisterRawInputMouse();
void InitMouse();
void ResetMouseForLevel();
// frontendPausing: the single-player frontend holds the game, so the input lock does not apply.
void UpdateMouse(bool frontendPausing);
void UpdateKeyboard(bool frontendPausing);
void ShowSystemCursor();

bool WasKeyPressed(i32 vk);
bool WasKeyPressedIgnoringLock(i32 vk);
bool IsKeyHeld(i32 vk);
bool DidTabReachHold500();
// A mouse button went down this tick (up in the frame before).
bool WasMouseButtonPressed(i32 button);
bool WasMouseLeftTapped();
bool WasMouseRightTapped();
bool DidMouseRightReachHold500();
bool DidMouseX2ReachHold800();
bool DidMouseLeftReachHold320();
bool DidMouseLeftReachHold640();
bool DidMouseLeftReachHold960();
bool IsMouseLeftHeld320();
bool IsMouseLeftHeld960();
bool WasMouseUsedWithin(u32 ms);
bool IsMouseShaken();
void ResetMouseShake();
void BlockMouseInput(u32 ms);
void ShiftKeyTimestamps(u32 ms);
void ShiftMouseTimestamps(u32 ms);
