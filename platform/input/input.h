#pragma once
// The input stand-in: the first game controller as a pad state with the classic pad layout (button
// bit mask, triggers 0..255, sticks -32768..32767 with y up), kept from SDL's events by the main
// thread's event pump, and the table from SDL keys to the game's 8-bit virtual-key codes.
#include <SDL.h>

#include "platform/types.h"

// Button masks of the pad state.
enum : u16 {
  PAD_DPAD_UP = 0x0001,
  PAD_DPAD_DOWN = 0x0002,
  PAD_DPAD_LEFT = 0x0004,
  PAD_DPAD_RIGHT = 0x0008,
  PAD_START = 0x0010,
  PAD_BACK = 0x0020,
  PAD_LEFT_THUMB = 0x0040,
  PAD_RIGHT_THUMB = 0x0080,
  PAD_LEFT_SHOULDER = 0x0100,
  PAD_RIGHT_SHOULDER = 0x0200,
  PAD_A = 0x1000,
  PAD_B = 0x2000,
  PAD_X = 0x4000,
  PAD_Y = 0x8000,
};

struct cPadButtons {
  u16 m_nButtons;
  u8 m_nLeftTrigger;
  u8 m_nRightTrigger;
  i16 m_nThumbLX;
  i16 m_nThumbLY;
  i16 m_nThumbRX;
  i16 m_nThumbRY;
};

struct cPadState {
  u32 m_nPacketNumber;
  cPadButtons m_Gamepad;
};

// Main thread: opens the game-controller subsystem and the first controller already attached.
void PlatformInputInit();
void PlatformInputShutdown();

// Called by the event pump with every SDL controller and joystick event, and when the window loses
// the input focus.
void PlatformInputOnSdlEvent(const SDL_Event& event);
void PlatformInputOnFocusLost();

// Reads the state of pad `index` (only pad 0 exists). False when that pad is not connected. Never
// calls SDL, so any thread may call it.
bool PlatformReadPad(u32 index, cPadState* pOut);

// Tests: replaces the controller by a fake pad with these buttons (connected or not) until cleared.
void PlatformSetTestPad(bool bConnected, const cPadButtons& buttons);
void PlatformClearTestPad();

// The conversions of SDL's axis values into the pad's ranges.
i16 PadStickFromSdlAxis(i16 value, bool bFlip);
u8 PadTriggerFromSdlAxis(i16 value);

// The game's handler for a loss of focus (releases its keys and buttons).
void PlatformInputSetFocusLostHandler(void (*pHandler)());

// The game's virtual-key code for an SDL key (0 for a key the game does not know).
u8 PlatformVirtualKeyFromSdl(SDL_Scancode scancode, SDL_Keycode keycode);

// The system cursor and the raw (relative) mouse motion.
void PlatformSetRelativeMouse(bool bOn);
void PlatformShowCursor(bool bShow);
// Moves the system cursor to the centre of the focused window (not needed in relative mode).
void PlatformCentreCursor();
