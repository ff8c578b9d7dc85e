// The game's 8-bit virtual-key codes (the classic desktop values) for SDL's keys. Letters and digits
// follow the keyboard layout (the key's character); every other key follows its position. Both
// Control keys are 0x11, both Shift keys 0x10 and both Alt keys 0x12, as the game expects.
#include "platform/input/input.h"

namespace {

// Turns an SDL key into one virtual-key byte in stages, where the first match wins: the keycode if
// it is a letter or digit, then the scancode if it lies in the letter or digit block, then a
// linear search of a constant table of scancode pairs. Nothing is stored between calls, so the
// result depends on the two arguments alone.
struct cScancodeKey {
  SDL_Scancode m_eScancode;
  u8 m_nVirtualKey;
};

// Each scancode appears once, so row order does not affect the result. Codes may repeat: both
// Enter keys give 0x0D, so a code cannot always be traced back to one key.
const cScancodeKey s_aScancodeKeys[] = {
    {SDL_SCANCODE_BACKSPACE, 0x08},
    {SDL_SCANCODE_TAB, 0x09},
    {SDL_SCANCODE_RETURN, 0x0D},
    {SDL_SCANCODE_KP_ENTER, 0x0D},
    {SDL_SCANCODE_LSHIFT, 0x10},
    {SDL_SCANCODE_RSHIFT, 0x10},
    {SDL_SCANCODE_LCTRL, 0x11},
    {SDL_SCANCODE_RCTRL, 0x11},
    {SDL_SCANCODE_LALT, 0x12},
    {SDL_SCANCODE_RALT, 0x12},
    {SDL_SCANCODE_PAUSE, 0x13},
    {SDL_SCANCODE_CAPSLOCK, 0x14},
    {SDL_SCANCODE_ESCAPE, 0x1B},
    {SDL_SCANCODE_SPACE, 0x20},
    {SDL_SCANCODE_PAGEUP, 0x21},
    {SDL_SCANCODE_PAGEDOWN, 0x22},
    {SDL_SCANCODE_END, 0x23},
    {SDL_SCANCODE_HOME, 0x24},
    {SDL_SCANCODE_LEFT, 0x25},
    {SDL_SCANCODE_UP, 0x26},
    {SDL_SCANCODE_RIGHT, 0x27},
    {SDL_SCANCODE_DOWN, 0x28},
    {SDL_SCANCODE_PRINTSCREEN, 0x2C},
    {SDL_SCANCODE_INSERT, 0x2D},
    {SDL_SCANCODE_DELETE, 0x2E},
    {SDL_SCANCODE_LGUI, 0x5B},
    {SDL_SCANCODE_RGUI, 0x5C},
    {SDL_SCANCODE_APPLICATION, 0x5D},
    {SDL_SCANCODE_KP_0, 0x60},
    {SDL_SCANCODE_KP_1, 0x61},
    {SDL_SCANCODE_KP_2, 0x62},
    {SDL_SCANCODE_KP_3, 0x63},
    {SDL_SCANCODE_KP_4, 0x64},
    {SDL_SCANCODE_KP_5, 0x65},
    {SDL_SCANCODE_KP_6, 0x66},
    {SDL_SCANCODE_KP_7, 0x67},
    {SDL_SCANCODE_KP_8, 0x68},
    {SDL_SCANCODE_KP_9, 0x69},
    {SDL_SCANCODE_KP_MULTIPLY, 0x6A},
    {SDL_SCANCODE_KP_PLUS, 0x6B},
    {SDL_SCANCODE_KP_MINUS, 0x6D},
    {SDL_SCANCODE_KP_PERIOD, 0x6E},
    {SDL_SCANCODE_KP_DIVIDE, 0x6F},
    {SDL_SCANCODE_F1, 0x70},
    {SDL_SCANCODE_F2, 0x71},
    {SDL_SCANCODE_F3, 0x72},
    {SDL_SCANCODE_F4, 0x73},
    {SDL_SCANCODE_F5, 0x74},
    {SDL_SCANCODE_F6, 0x75},
    {SDL_SCANCODE_F7, 0x76},
    {SDL_SCANCODE_F8, 0x77},
    {SDL_SCANCODE_F9, 0x78},
    {SDL_SCANCODE_F10, 0x79},
    {SDL_SCANCODE_F11, 0x7A},
    {SDL_SCANCODE_F12, 0x7B},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x90},
    {SDL_SCANCODE_SCROLLLOCK, 0x91},
    {SDL_SCANCODE_SEMICOLON, 0xBA},
    {SDL_SCANCODE_EQUALS, 0xBB},
    {SDL_SCANCODE_COMMA, 0xBC},
    {SDL_SCANCODE_MINUS, 0xBD},
    {SDL_SCANCODE_PERIOD, 0xBE},
    {SDL_SCANCODE_SLASH, 0xBF},
    {SDL_SCANCODE_GRAVE, 0xC0},
    {SDL_SCANCODE_LEFTBRACKET, 0xDB},
    {SDL_SCANCODE_BACKSLASH, 0xDC},
    {SDL_SCANCODE_RIGHTBRACKET, 0xDD},
    {SDL_SCANCODE_APOSTROPHE, 0xDE},
    {SDL_SCANCODE_NONUSBACKSLASH, 0xE2},
};
constexpr u32 SCANCODE_KEY_COUNT = sizeof(s_aScancodeKeys) / sizeof(s_aScancodeKeys[0]);

}  // namespace

u8 PlatformVirtualKeyFromSdl(SDL_Scancode scancode, SDL_Keycode keycode) {
  // SDL letter keycodes are lowercase characters but the codes are uppercase, hence the rebasing:
  // SDLK_c gives 'A' + 2 = 0x43.
  if (keycode >= SDLK_a && keycode <= SDLK_z) return u8('A' + (keycode - SDLK_a));
  // Keypad digits have keycodes outside this range, so they reach the table and keep their own
  // codes, 0x60 to 0x69.
  if (keycode >= SDLK_0 && keycode <= SDLK_9) return u8('0' + (keycode - SDLK_0));
  // Letters and digits by position where the layout's key gives no Latin letter or digit.
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return u8('A' + (scancode - SDL_SCANCODE_A));
  // SDL numbers the digit scancodes 1 to 9 and then 0, so 0 needs its own test below.
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) return u8('1' + (scancode - SDL_SCANCODE_1));
  if (scancode == SDL_SCANCODE_0) return u8('0');
  // Punctuation rows apply only when the keycode was no letter or digit: on a French layout the
  // SEMICOLON position types m and has already returned 'M'.
  for (u32 i = 0; i < SCANCODE_KEY_COUNT; ++i) {
    if (s_aScancodeKeys[i].m_eScancode == scancode) return s_aScancodeKeys[i].m_nVirtualKey;
  }
  // No table row holds 0, so it unambiguously means no match, as for F13.
  return 0;
}
