/*
 * Keeps one snapshot of pad 0, fed by SDL controller events or by a test pad, and wraps SDL's
 * mouse and cursor calls. An event for the open controller makes RefreshPadFromController read its
 * whole state and pass it to PublishPad, which stores it under a mutex; PlatformReadPad copies it
 * out under the same mutex. While a test pad is set, SDL events are ignored, so its values stay
 * until replaced or cleared. SDL's controller subsystem must be running before a controller can be
 * opened, and PlatformInputInit starts it if needed.
 */
#include "platform/input/input.h"

#include <mutex>

namespace {

// The snapshot of pad 0. Written by the main thread's event pump, read by the game's per-frame update
// and by the probe thread, which must never call SDL itself.
std::mutex s_PadMutex;
// This and s_bPadConnected are written together under s_PadMutex, so a reader cannot pair one
// update's flag with another's buttons.
cPadState s_PadSnapshot = {};
bool s_bPadConnected = false;

// Main thread only.
SDL_GameController* s_pController = nullptr;
// SDL's instance ID of the open controller, or -1 when none is open; events are matched against
// it.
SDL_JoystickID s_nControllerId = -1;
bool s_bTestPad = false;

void (*s_pFocusLostHandler)() = nullptr;

struct cButtonMapping {
  SDL_GameControllerButton m_eSdlButton;
  u16 m_nMask;
};

const cButtonMapping s_aButtonMappings[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, PAD_DPAD_UP},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PAD_DPAD_DOWN},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PAD_DPAD_LEFT},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PAD_DPAD_RIGHT},
    {SDL_CONTROLLER_BUTTON_START, PAD_START},
    {SDL_CONTROLLER_BUTTON_BACK, PAD_BACK},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, PAD_LEFT_THUMB},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, PAD_RIGHT_THUMB},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, PAD_LEFT_SHOULDER},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, PAD_RIGHT_SHOULDER},
    {SDL_CONTROLLER_BUTTON_A, PAD_A},
    {SDL_CONTROLLER_BUTTON_B, PAD_B},
    {SDL_CONTROLLER_BUTTON_X, PAD_X},
    {SDL_CONTROLLER_BUTTON_Y, PAD_Y},
};
constexpr u32 BUTTON_MAPPING_COUNT = sizeof(s_aButtonMappings) / sizeof(s_aButtonMappings[0]);

}  // namespace

i16 PadStickFromSdlAxis(i16 value, bool bFlip) {
  if (!bFlip) return value;
  // SDL's y axis points down; the pad's points up. -(-32768) does not fit and becomes full up.
  return value == -32768 ? i16(32767) : i16(-value);
}

u8 PadTriggerFromSdlAxis(i16 value) {
  if (value <= 0) return 0;
  // Adding 16383, half the divisor, rounds to nearest: 32767 gives 255, 16384 gives 128, 64 gives
  // 0 and 65 gives 1. The product needs the 32-bit cast.
  return u8((i32(value) * 255 + 16383) / 32767);
}

namespace {

void PublishPad(bool bConnected, const cPadButtons& buttons) {
  std::lock_guard<std::mutex> lock(s_PadMutex);
  const cPadButtons& old = s_PadSnapshot.m_Gamepad;
  const bool bChanged = old.m_nButtons != buttons.m_nButtons || old.m_nLeftTrigger != buttons.m_nLeftTrigger ||
                        old.m_nRightTrigger != buttons.m_nRightTrigger || old.m_nThumbLX != buttons.m_nThumbLX ||
                        old.m_nThumbLY != buttons.m_nThumbLY || old.m_nThumbRX != buttons.m_nThumbRX ||
                        old.m_nThumbRY != buttons.m_nThumbRY;
  // The packet number moves only when a button, trigger or stick differs, so a reader can compare
  // numbers to detect new input. A change of connection alone leaves it as it was.
  if (bChanged) s_PadSnapshot.m_nPacketNumber++;
  s_PadSnapshot.m_Gamepad = buttons;
  s_bPadConnected = bConnected;
}

// Builds the state from zero on each call, so a released button needs no clearing. With no
// controller open it publishes a disconnected, neutral pad, which keeps held buttons from sticking
// after an unplug.
void RefreshPadFromController() {
  cPadButtons buttons = {};
  if (!s_pController) {
    PublishPad(false, buttons);
    return;
  }
  for (u32 i = 0; i < BUTTON_MAPPING_COUNT; ++i) {
    if (SDL_GameControllerGetButton(s_pController, s_aButtonMappings[i].m_eSdlButton))
      buttons.m_nButtons |= s_aButtonMappings[i].m_nMask;
  }
  buttons.m_nLeftTrigger =
      PadTriggerFromSdlAxis(SDL_GameControllerGetAxis(s_pController, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
  buttons.m_nRightTrigger =
      PadTriggerFromSdlAxis(SDL_GameControllerGetAxis(s_pController, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
  buttons.m_nThumbLX = PadStickFromSdlAxis(SDL_GameControllerGetAxis(s_pController, SDL_CONTROLLER_AXIS_LEFTX), false);
  buttons.m_nThumbLY = PadStickFromSdlAxis(SDL_GameControllerGetAxis(s_pController, SDL_CONTROLLER_AXIS_LEFTY), true);
  buttons.m_nThumbRX = PadStickFromSdlAxis(SDL_GameControllerGetAxis(s_pController, SDL_CONTROLLER_AXIS_RIGHTX), false);
  buttons.m_nThumbRY = PadStickFromSdlAxis(SDL_GameControllerGetAxis(s_pController, SDL_CONTROLLER_AXIS_RIGHTY), true);
  PublishPad(true, buttons);
}

// Opens the first attached game controller when none is open.
void OpenFirstController() {
  // An open controller keeps its place when another is plugged in, and a test pad keeps hardware
  // from being opened at all.
  if (s_pController || s_bTestPad) return;
  const int count = SDL_NumJoysticks();
  for (int i = 0; i < count; ++i) {
    if (!SDL_IsGameController(i)) continue;
    SDL_GameController* pController = SDL_GameControllerOpen(i);
    if (!pController) continue;
    s_pController = pController;
    // The loop's i is a device index that can shift as devices come and go; the instance ID stays
    // with this controller while it is attached.
    s_nControllerId = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pController));
    break;
  }
  // Runs even if nothing was opened, in which case it publishes the pad as disconnected.
  RefreshPadFromController();
}

void CloseController() {
  if (s_pController) SDL_GameControllerClose(s_pController);
  s_pController = nullptr;
  s_nControllerId = -1;
  // Must follow the reset of s_pController: the refresh then takes its no-controller path instead
  // of reading a closed handle.
  RefreshPadFromController();
}

}  // namespace

void PlatformInputInit() {
  if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return;
  }
  OpenFirstController();
}

void PlatformInputShutdown() {
  if (s_pController) CloseController();
}

void PlatformInputOnSdlEvent(const SDL_Event& event) {
  if (s_bTestPad) return;
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
      // For this event SDL's which is a device index, not an instance ID, so it is not compared
      // with s_nControllerId; the devices are simply scanned again.
      OpenFirstController();
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      if (s_pController && event.cdevice.which == s_nControllerId) {
        CloseController();
        OpenFirstController();  // a second controller becomes the first pad
      }
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      // The event serves only as a trigger: its own button value is not used, and other
      // controllers' events are dropped.
      if (s_pController && event.cbutton.which == s_nControllerId) RefreshPadFromController();
      break;
    case SDL_CONTROLLERAXISMOTION:
      if (s_pController && event.caxis.which == s_nControllerId) RefreshPadFromController();
      break;
    case SDL_CONTROLLERDEVICEREMAPPED:
      if (s_pController && event.cdevice.which == s_nControllerId) RefreshPadFromController();
      break;
    default:
      break;
  }
}

void PlatformInputOnFocusLost() {
  if (s_pFocusLostHandler) s_pFocusLostHandler();
}

bool PlatformReadPad(u32 index, cPadState* pOut) {
  std::lock_guard<std::mutex> lock(s_PadMutex);
  // Only index 0 can be connected. On false *pOut is left untouched, and a null pOut turns the
  // call into a plain connection test.
  if (index != 0 || !s_bPadConnected) return false;
  if (pOut) *pOut = s_PadSnapshot;
  return true;
}

void PlatformSetTestPad(bool bConnected, const cPadButtons& buttons) {
  // Closing publishes a disconnected pad, so it has to come before the test values are published
  // or it would overwrite them.
  if (s_pController) CloseController();
  s_bTestPad = true;
  PublishPad(bConnected, buttons);
}

void PlatformClearTestPad() {
  s_bTestPad = false;
  // Leaves the pad disconnected without looking for hardware; a controller is opened again by the
  // next device-added event or PlatformInputInit.
  PublishPad(false, cPadButtons{});
}

void PlatformInputSetFocusLostHandler(void (*pHandler)()) { s_pFocusLostHandler = pHandler; }

void PlatformSetRelativeMouse(bool bOn) {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  SDL_SetRelativeMouseMode(bOn ? SDL_TRUE : SDL_FALSE);
}

void PlatformShowCursor(bool bShow) {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  SDL_ShowCursor(bShow ? SDL_ENABLE : SDL_DISABLE);
}

void PlatformCentreCursor() {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  // Relative mode keeps the cursor still by itself, and a warp there would only be ignored.
  if (SDL_GetRelativeMouseMode()) return;
  // The warp is relative to the window with keyboard focus; if none of the program's windows has
  // it, the cursor is left where it is.
  SDL_Window* pWindow = SDL_GetKeyboardFocus();
  if (!pWindow) return;
  int w = 0, h = 0;
  SDL_GetWindowSize(pWindow, &w, &h);
  SDL_WarpMouseInWindow(pWindow, w / 2, h / 2);
}
