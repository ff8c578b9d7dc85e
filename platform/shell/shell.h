#pragma once
// The window layer: one SDL window with an OpenGL 3.3 core context (clip control applied: depth
// 0..1, row 0 at the top), a back buffer (RGBA8 + D24S8) that is the window's own framebuffer while
// the window has its size, else a framebuffer of our own that Present blits flipped and scaled to the
// window, an event pump that turns SDL events into the small window
// messages the game's window procedure handles, display-mode lists, full-screen switching and the
// error message box. Main thread only.
#include "platform/types.h"

typedef unsigned int GLuint;

// The window messages of the game's window procedure.
enum eShellMessageKind : i32 {
  SHELL_MSG_NONE = 0,
  SHELL_MSG_CLOSE,           // the user or a signal asks the window to close
  SHELL_MSG_QUIT,            // the loop's quit message (posted by ShellPostQuit)
  SHELL_MSG_SIZE,            // m_nSizeKind, client size in m_nWidth/m_nHeight
  SHELL_MSG_ENTER_SIZE_MOVE,
  SHELL_MSG_EXIT_SIZE_MOVE,
  SHELL_MSG_RAW_MOUSE,       // m_nMouseDx/Dy, m_nMouseButtonFlags, m_nMouseWheel
  SHELL_MSG_KEY_DOWN,        // m_nVirtualKey
  SHELL_MSG_KEY_UP,
  SHELL_MSG_SYS_KEY_DOWN,    // a key with Alt held: m_nVirtualKey, m_bAlt
  SHELL_MSG_FOCUS_LOST,
};

enum eShellSizeKind : i32 {
  SHELL_SIZE_RESTORED = 0,
  SHELL_SIZE_MINIMIZED = 1,
  SHELL_SIZE_MAXIMIZED = 2,
};

// Button bits of a raw mouse packet.
enum : u32 {
  SHELL_MOUSE_LEFT_DOWN = 0x0001,
  SHELL_MOUSE_LEFT_UP = 0x0002,
  SHELL_MOUSE_RIGHT_DOWN = 0x0004,
  SHELL_MOUSE_RIGHT_UP = 0x0008,
  SHELL_MOUSE_MIDDLE_DOWN = 0x0010,
  SHELL_MOUSE_MIDDLE_UP = 0x0020,
  SHELL_MOUSE_X1_DOWN = 0x0040,
  SHELL_MOUSE_X1_UP = 0x0080,
  SHELL_MOUSE_X2_DOWN = 0x0100,
  SHELL_MOUSE_X2_UP = 0x0200,
  SHELL_MOUSE_WHEEL = 0x0400,
};
constexpr i32 SHELL_WHEEL_STEP = 120;
constexpr u8 SHELL_VK_RETURN = 0x0D;

struct sShellMessage {
  eShellMessageKind m_eKind = SHELL_MSG_NONE;
  i32 m_nSizeKind = SHELL_SIZE_RESTORED;
  i32 m_nWidth = 0, m_nHeight = 0;
  i32 m_nMouseDx = 0, m_nMouseDy = 0;
  u32 m_nMouseButtonFlags = 0;
  i32 m_nMouseWheel = 0;
  u8 m_nVirtualKey = 0;
  u8 m_bAlt = 0;
};

struct sShellDisplayMode {
  i32 m_nWidth = 0, m_nHeight = 0;
  i32 m_nRefreshHz = 0;  // 0 when unknown
};

// SIGINT and SIGTERM become a close message (installed by ShellInit).
void ShellInstallSignalHandlers();
bool ShellInit();  // SDL video and events; false (ShellLastError says why) when they cannot start
void ShellQuit();

// Creates the window and its GL context; false (ShellLastError names what is missing) when GL 3.3
// core or clip control is not there.
bool ShellCreateWindow(const char* title, i32 width, i32 height, bool fullScreen);
void ShellDestroyWindow();
bool ShellHasWindow();

// The back buffer the game renders into: 0 when it is the window's own framebuffer (whose row 0 is
// its bottom row), the only case a present needs no copy for. Which one it is follows the window's
// drawable size each time the back buffer is resized and after each present (a window that took
// another size before the back buffer followed it): the framebuffer may then change.
GLuint ShellGetBackBufferFramebuffer();
bool ShellIsWindowBackBuffer();
// Whether the window's framebuffer may serve as the back buffer (on by default); applies from the
// next resize or present.
void ShellAllowWindowBackBuffer(bool allowed);
bool ShellResizeBackBuffer(i32 width, i32 height);
i32 ShellBackBufferWidth();
i32 ShellBackBufferHeight();
// What a present found. Occluded: the window is hidden or minimised, nothing was shown. Device reset:
// the blit or the swap failed with a GL error while the context still answers (the window's
// framebuffer changed under us); the caller applies its state again. Device removed: the GL context
// was lost (a reset reported through GL robustness) or there is no window or context any more.
enum eShellPresentResult : i32 {
  SHELL_PRESENT_OK = 0,
  SHELL_PRESENT_OCCLUDED,
  SHELL_PRESENT_DEVICE_RESET,
  SHELL_PRESENT_DEVICE_REMOVED,
};
// Shows the back buffer in the window (our own back buffer blitted, flipped in y and scaled, first)
// and swaps. With testOnly nothing is shown: it only reports whether the window can be presented to
// again.
eShellPresentResult ShellPresent(i32 syncInterval, bool testOnly);
// Reads RGBA8 pixels of the back buffer, rows top first. Read before the present: after it the
// window's framebuffer holds no defined picture.
bool ShellReadBackBuffer(i32 x, i32 y, i32 width, i32 height, u8* outRgba);

// Takes the next window message (one per call); false when none is waiting.
bool ShellPollMessage(sShellMessage* out);
// Posts the quit message that ends the main loop.
void ShellPostQuit();
// Puts a message in the queue as if the window had sent it (synthesised key events).
void ShellPostMessage(const sShellMessage& message);

void ShellGetClientSize(i32* width, i32* height);
bool ShellIsFullScreen();
// Full screen at the given mode size, or windowed.
bool ShellSetFullScreen(bool on, i32 width, i32 height);
// Resizes the window (windowed) or changes the display mode (full screen).
bool ShellResizeTarget(i32 width, i32 height, i32 refreshHz);
void ShellSetWindowTitle(const char* title);

// Display modes of a display, the display the window is on, and the desktop size.
i32 ShellDisplayCount();
i32 ShellListDisplayModes(i32 display, sShellDisplayMode* out, i32 maxModes);
i32 ShellWindowDisplayIndex();
bool ShellDesktopSize(i32 display, i32* width, i32* height);

// The error box: on by default, off when TELVARO_NO_MESSAGE_BOX is set or the video driver is
// offscreen or dummy (tests and headless runs read the exit code and standard error instead).
void ShellSetErrorBoxEnabled(bool on);
bool ShellIsErrorBoxEnabled();
void ShellShowErrorBox(const char* title, const char* text);
// Why the last start of the video system, the window or the back buffer failed ("the driver offers
// OpenGL 2.1 only"); empty when nothing failed since the last clear. The caller tells the player,
// in one line with its own words.
const char* ShellLastError();
void ShellClearLastError();

// Input as if from the devices, queued for ShellPollMessage: the scripted runs of the tests and the
// picture tools. Buttons are numbered 1 left, 2 middle, 3 right, 4 and 5 the side buttons; keys are
// SDL scancodes.
void ShellPushMouseMotion(i32 dx, i32 dy);
void ShellPushMouseButton(u8 button, bool down);
void ShellPushMouseWheel(i32 steps);  // up positive
void ShellPushKey(i32 scancode, bool down);
