/*
 * Event handlers gather raw keys, buttons and motion, and the two update functions turn them into
 * per-frame states that the query functions compare with the frame before. Each state exists
 * twice: one copy is emptied by the input lock, the other is not. Hold and tap tests rest on
 * game-clock stamps that keep moving while a button is up and stand still while it is down.
 * UpdateMouse reads the Ctrl key from the state UpdateKeyboard left behind, so it sees the key as
 * of the last keyboard update.
 */
#include "input/keyboard_mouse.h"

#include <cmath>
#include <cstring>

#include "core/clocks.h"
#include "input/gamepad.h"
#include "input/input_mode.h"
#include "core/shell_state.h"
#include "platform/input/input.h"

u8 g_abKeysRaw[VK_CODE_COUNT] = {};
u8 g_abKeys[VK_CODE_COUNT] = {};
u8 g_abKeysPrevious[VK_CODE_COUNT] = {};
u8 g_abKeysUnlocked[VK_CODE_COUNT] = {};
u8 g_abKeysUnlockedPrevious[VK_CODE_COUNT] = {};
u32 g_nTabHoldStart = 0;

cMouseState g_MouseRaw = {};
cMouseState g_aMouse[MOUSE_RECORD_COUNT] = {};
cMouseState g_aMouseUnlocked[MOUSE_RECORD_COUNT] = {};
f32 g_fMouseDeltaX = 0.0f, g_fMouseDeltaY = 0.0f;
i32 g_nMouseWheel = 0;
f32 g_fMouseZoomDrag = 0.0f;
u32 g_nMouseActivityTime = 0;
u32 g_nMouseLeftLastUp = 0, g_nMouseLeftHoldStart = 0;
u32 g_nMouseRightLastUp = 0, g_nMouseRightHoldStart = 0;
u32 g_nMouseX2HoldStart = 0;
u32 g_anMouseReversalTimes[MOUSE_REVERSAL_COUNT] = {0, 10000, 20000, 30000};
f32 g_vMouseLastDir[2] = {};
u32 g_nMouseBlockTime = 0;

namespace {

constexpr f32 MOUSE_COUNT_SCALE = 0.001f;  // raw counts to motion units
constexpr f32 ZOOM_DRAG_KICK = 0.12f;
constexpr f32 SHAKE_MIN_MOTION = 0.001f;
constexpr u32 SHAKE_WINDOW_MS = 500;

u32 GameNow() { return g_GameClock.timeMs; }
u32 GameBefore() { return g_GameClock.prevTimeMs; }
u32 RealNow() { return g_RealClock.timeMs; }
// True only in the frame whose step passes t: with t = 320, a step from 316 to 332 fires and the
// next, from 332 to 348, does not.
bool CrossedThisFrame(u32 t) { return GameNow() >= t && GameBefore() < t; }

bool IsValidKey(i32 vk) { return vk >= 0 && vk < i32(VK_CODE_COUNT); }

void OnMouseButton(i32 button, u8 bDown) {
  g_nMouseActivityTime = RealNow();
  NoteMouseKeyboardUsed();
  g_MouseRaw.m_abButtons[button] = bDown;
}

// The raw state is left alone, so a button still held down reappears at the next unblocked update.
void ClearMouseRecords() {
  std::memset(g_aMouse, 0, sizeof(g_aMouse));
  std::memset(g_aMouseUnlocked, 0, sizeof(g_aMouseUnlocked));
}

bool ButtonReleasedThisFrame(i32 button) {
  return !g_aMouse[0].m_abButtons[button] && g_aMouse[1].m_abButtons[button];
}

}  // namespace

void OnKeyEvent(u32 vk, u8 bDown) {
  // vk is unsigned, so this one test keeps the write inside the table.
  if (vk >= VK_CODE_COUNT) return;
  g_abKeysRaw[vk] = bDown ? 1 : 0;
  NoteMouseKeyboardUsed();
}

// Several events may arrive between updates, so motion is summed. Use is not noted here;
// UpdateInputMode judges the motion of the whole frame.
void OnRawInputMouseMove(i32 dx, i32 dy) {
  g_MouseRaw.m_fDX += f32(dx) * MOUSE_COUNT_SCALE;
  g_MouseRaw.m_fDY += f32(dy) * MOUSE_COUNT_SCALE;
}

void OnRawInputMouseWheel(i32 delta) {
  if (delta < 0) g_MouseRaw.m_nWheel -= 1;
  if (delta > 0) g_MouseRaw.m_nWheel += 1;
}

void OnMouseLeftDown() { OnMouseButton(MOUSE_BUTTON_LEFT, 1); }
void OnMouseLeftUp() { OnMouseButton(MOUSE_BUTTON_LEFT, 0); }
void OnMouseRightDown() { OnMouseButton(MOUSE_BUTTON_RIGHT, 1); }
void OnMouseRightUp() { OnMouseButton(MOUSE_BUTTON_RIGHT, 0); }
void OnMouseMiddleDown() { OnMouseButton(MOUSE_BUTTON_MIDDLE, 1); }
void OnMouseMiddleUp() { OnMouseButton(MOUSE_BUTTON_MIDDLE, 0); }
void OnMouseX1Down() { OnMouseButton(MOUSE_BUTTON_X1, 1); }
void OnMouseX1Up() { OnMouseButton(MOUSE_BUTTON_X1, 0); }
void OnMouseX2Down() { OnMouseButton(MOUSE_BUTTON_X2, 1); }
void OnMouseX2Up() { OnMouseButton(MOUSE_BUTTON_X2, 0); }

// Only raw state is cleared, so the next update sees an ordinary release edge.
void ReleaseKeysAndButtons() {
  // The window no longer hears the releases, so nothing may stay held.
  std::memset(g_abKeysRaw, 0, sizeof(g_abKeysRaw));
  std::memset(g_MouseRaw.m_abButtons, 0, sizeof(g_MouseRaw.m_abButtons));
}

void RegisterRawInputMouse() { PlatformSetRelativeMouse(true); }

void InitMouse() {
  ResetMouseShake();
  g_MouseRaw = {};
  ClearMouseRecords();
  PlatformInputSetFocusLostHandler(ReleaseKeysAndButtons);
  PlatformShowCursor(false);
}

void ResetMouseForLevel() {
  g_nMouseActivityTime = RealNow();
  g_nMouseBlockTime = 0;
  g_fMouseZoomDrag = 0.0f;
  ResetMouseShake();
}

void UpdateMouse(bool frontendPausing) {
  // Copied from the raw state before the block and the lock apply; the wheel count in g_aMouse[0]
  // is the one they clear.
  g_nMouseWheel = g_MouseRaw.m_nWheel;

  // Oldest first, so each record is copied on before it is overwritten.
  for (i32 i = MOUSE_RECORD_COUNT - 1; i > 0; --i) {
    g_aMouse[i] = g_aMouse[i - 1];
    g_aMouseUnlocked[i] = g_aMouseUnlocked[i - 1];
  }
  g_fMouseDeltaX = g_MouseRaw.m_fDX;
  g_fMouseDeltaY = g_MouseRaw.m_fDY;
  g_aMouse[0] = g_MouseRaw;
  g_aMouseUnlocked[0] = g_MouseRaw;
  // Motion and wheel are sums for one frame and start again; buttons are states that stay until
  // their next event.
  g_MouseRaw.m_fDX = 0.0f;
  g_MouseRaw.m_fDY = 0.0f;
  g_MouseRaw.m_nWheel = 0;

  // The block runs on the real clock: 200 ms left and a frame of 16 ms leave 184, with the records
  // held empty meanwhile.
  if (g_nMouseBlockTime != 0) {
    const u32 elapsed = u32(g_RealClock.dtSeconds * 1000.0f);
    if (g_nMouseBlockTime > elapsed) {
      g_nMouseBlockTime -= elapsed;
      ClearMouseRecords();
    } else {
      g_nMouseBlockTime = 0;
      // No edge in the frame that ends the block.
      for (i32 i = 1; i < MOUSE_RECORD_COUNT; ++i) {
        g_aMouse[i] = g_aMouse[0];
        g_aMouseUnlocked[i] = g_aMouseUnlocked[0];
      }
    }
    // A button already down when the block ends starts its hold from this moment instead of from
    // before the block.
    g_nMouseLeftLastUp = g_nMouseLeftHoldStart = GameNow();
    g_nMouseRightLastUp = g_nMouseRightHoldStart = GameNow();
  }

  // The lock empties only the newest lockable record. The X1 and X2 buttons and the unlocked
  // records pass through.
  if (g_bInputLocked && !frontendPausing) {
    cMouseState& m = g_aMouse[0];
    m.m_abButtons[MOUSE_BUTTON_LEFT] = 0;
    m.m_abButtons[MOUSE_BUTTON_RIGHT] = 0;
    m.m_abButtons[MOUSE_BUTTON_MIDDLE] = 0;
    m.m_fDX = m.m_fDY = 0.0f;
    m.m_nWheel = 0;
    g_fMouseDeltaX = g_fMouseDeltaY = 0.0f;
    g_fMouseZoomDrag = 0.0f;
  }

  const u32 now = GameNow();
  const cMouseState& cur = g_aMouse[0];
  // Two stamps keep the length of a press readable in the frame of its release. With the button up
  // at 100 and 116, down from 132 and up again at 300, the release sets the hold start to 116, the
  // last frame up before the press, and 116 + 320 > 300 makes it a tap of the left button. The
  // next frame up moves the hold start to 300.
  if (!cur.m_abButtons[MOUSE_BUTTON_RIGHT]) {
    g_nMouseRightHoldStart = g_nMouseRightLastUp;
    g_nMouseRightLastUp = now;
  }
  if (!cur.m_abButtons[MOUSE_BUTTON_LEFT]) {
    g_nMouseLeftHoldStart = g_nMouseLeftLastUp;
    g_nMouseLeftLastUp = now;
  }
  // Nothing tests X2 for a tap, so one stamp is enough.
  if (!cur.m_abButtons[MOUSE_BUTTON_X2]) g_nMouseX2HoldStart = now;

  // Motion along one axis only (a table edge, a stuck sensor) is not counted as use.
  if (g_fMouseDeltaX != 0.0f && g_fMouseDeltaY != 0.0f) g_nMouseActivityTime = RealNow();

  // Ctrl turns vertical motion into zoom. The first moving frame adds a kick in the direction of
  // the drag: a delta of 0.02 gives -0.12 - 0.02 = -0.14, and 0.03 more gives -0.17. A frame
  // without vertical motion resets the drag, so the next one gets the kick again. Both deltas end
  // at zero, which also keeps a drag out of the shake test below.
  if (IsKeyHeld(VK_CODE_CONTROL)) {
    g_fMouseDeltaX = 0.0f;
    if (g_fMouseDeltaY == 0.0f) {
      g_fMouseZoomDrag = 0.0f;
    } else {
      if (g_fMouseZoomDrag == 0.0f) g_fMouseZoomDrag = g_fMouseDeltaY > 0.0f ? -ZOOM_DRAG_KICK : ZOOM_DRAG_KICK;
      g_fMouseZoomDrag -= g_fMouseDeltaY;
    }
    g_fMouseDeltaY = 0.0f;
  } else {
    g_fMouseZoomDrag = 0.0f;
  }

  const f32 length = std::sqrt(g_fMouseDeltaX * g_fMouseDeltaX + g_fMouseDeltaY * g_fMouseDeltaY);
  // The comparison is with the direction stored at the last reversal, not with the last frame, so
  // a turn of 90 degrees or more counts even when it is made gradually. The stored direction
  // starts at zero, so the first real motion counts as well.
  const f32 dot = g_fMouseDeltaX * g_vMouseLastDir[0] + g_fMouseDeltaY * g_vMouseLastDir[1];
  if (length > SHAKE_MIN_MOTION && dot <= 0.0f) {
    for (i32 i = MOUSE_REVERSAL_COUNT - 1; i > 0; --i) g_anMouseReversalTimes[i] = g_anMouseReversalTimes[i - 1];
    g_anMouseReversalTimes[0] = RealNow();
    g_vMouseLastDir[0] = g_fMouseDeltaX;
    g_vMouseLastDir[1] = g_fMouseDeltaY;
  }

  if (g_bFullScreen) PlatformCentreCursor();
}

void UpdateKeyboard(bool frontendPausing) {
  // The previous states must be saved before the raw keys overwrite the current ones, or no press
  // edge would ever show.
  std::memcpy(g_abKeysPrevious, g_abKeys, sizeof(g_abKeys));
  std::memcpy(g_abKeysUnlockedPrevious, g_abKeysUnlocked, sizeof(g_abKeysUnlocked));
  std::memcpy(g_abKeys, g_abKeysRaw, sizeof(g_abKeys));
  std::memcpy(g_abKeysUnlocked, g_abKeysRaw, sizeof(g_abKeysUnlocked));
  // Reads the raw key, so the input lock does not restart a Tab hold.
  if (!g_abKeysRaw[VK_CODE_TAB]) g_nTabHoldStart = GameNow();
  if (g_bInputLocked && !frontendPausing) {
    // Escape is the one key that survives the lock.
    const u8 escape = g_abKeys[VK_CODE_ESCAPE];
    std::memset(g_abKeys, 0, sizeof(g_abKeys));
    g_abKeys[VK_CODE_ESCAPE] = escape;
  }
}

void ShowSystemCursor() {
  PlatformSetRelativeMouse(false);
  PlatformShowCursor(true);
}

bool WasKeyPressed(i32 vk) { return IsValidKey(vk) && g_abKeys[vk] && !g_abKeysPrevious[vk]; }
bool WasKeyPressedIgnoringLock(i32 vk) {
  return IsValidKey(vk) && g_abKeysUnlocked[vk] && !g_abKeysUnlockedPrevious[vk];
}
bool IsKeyHeld(i32 vk) { return IsValidKey(vk) && g_abKeys[vk]; }
// While Tab is up its stamp follows the clock, so the 500 ms mark is reached only by holding the
// key.
bool DidTabReachHold500() { return CrossedThisFrame(g_nTabHoldStart + 500); }

bool WasMouseButtonPressed(i32 button) {
  if (button < 0 || button >= MOUSE_BUTTON_SLOTS) return false;
  return g_aMouse[0].m_abButtons[button] && !g_aMouse[1].m_abButtons[button];
}
bool WasMouseLeftTapped() { return ButtonReleasedThisFrame(MOUSE_BUTTON_LEFT) && g_nMouseLeftHoldStart + 320 > GameNow(); }
bool WasMouseRightTapped() {
  return ButtonReleasedThisFrame(MOUSE_BUTTON_RIGHT) && g_nMouseRightHoldStart + 500 > GameNow();
}
bool DidMouseRightReachHold500() { return CrossedThisFrame(g_nMouseRightHoldStart + 500); }
bool DidMouseX2ReachHold800() {
  // Strict on the other side from the other holds: a frame landing exactly on 800 does not fire.
  const u32 t = g_nMouseX2HoldStart + 800;
  return GameNow() > t && GameBefore() <= t;
}
bool DidMouseLeftReachHold320() { return CrossedThisFrame(g_nMouseLeftHoldStart + 320); }
bool DidMouseLeftReachHold640() { return CrossedThisFrame(g_nMouseLeftHoldStart + 640); }
bool DidMouseLeftReachHold960() { return CrossedThisFrame(g_nMouseLeftHoldStart + 960); }
// Stays true for as long as the hold lasts, unlike the DidMouseLeftReach tests, which fire in a
// single frame.
bool IsMouseLeftHeld320() { return GameNow() >= g_nMouseLeftHoldStart + 320; }
bool IsMouseLeftHeld960() { return GameNow() >= g_nMouseLeftHoldStart + 960; }
bool WasMouseUsedWithin(u32 ms) { return RealNow() < g_nMouseActivityTime + ms; }

// All four kept reversals must lie within the last 500 ms: at 9000, an oldest one at 8550 passes
// and one at 8450 fails. The t <= now half rejects the seeds of ResetMouseShake that still lie
// ahead of the clock.
bool IsMouseShaken() {
  const u32 now = RealNow();
  for (u32 t : g_anMouseReversalTimes) {
    if (!(t <= now && now <= t + SHAKE_WINDOW_MS)) return false;
  }
  return true;
}

void ResetMouseShake() {
  // Spread so far apart that they are never all within the window of any time.
  for (i32 i = 0; i < MOUSE_REVERSAL_COUNT; ++i) g_anMouseReversalTimes[i] = u32(i) * 10000u;
}

// The records are emptied at once, so queries made before the next update already see nothing. A
// new call replaces the time left.
void BlockMouseInput(u32 ms) {
  g_nMouseBlockTime = ms;
  ClearMouseRecords();
}

void ShiftKeyTimestamps(u32 ms) { g_nTabHoldStart += ms; }

// Moves the game-clock stamps together, so held times are unchanged when that clock jumps by the
// same amount. Activity and reversal times run on the real clock and are left out.
void ShiftMouseTimestamps(u32 ms) {
  g_nMouseLeftLastUp += ms;
  g_nMouseLeftHoldStart += ms;
  g_nMouseRightLastUp += ms;
  g_nMouseRightHoldStart += ms;
  g_nMouseX2HoldStart += ms;
}
