/*
 * Drives the window, the graphics device and the main loop between the platform layer and the
 * game. The loop takes window messages first and, when none waits, applies a pending resolution
 * change and runs a frame: game update, render or discard, present. Platform and game calls in
 * that path mostly go through g_ShellHooks, so they can be replaced one at a time. Size changes
 * meet in shared state: the back-buffer globals and the mode in g_ShellState are set first, then
 * the projection is built, then the screen targets are remade. Device creation needs a window and
 * shutdown releases the device objects before the device.
 */
#include "game/shell.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "campaign/settings.h"
#include "core/debug.h"
#include "game/device_callbacks.h"
#include "game/game.h"
#include "input/keyboard_mouse.h"
#include "multiplayer/matchmaker.h"
#include "platform/sys/sys.h"
#include "render/display_modes.h"
#include "render/render_states.h"


// The texts name what this platform needs: OpenGL 3.3 core with clip control, and the GL device over it.
const sShellErrorText g_aShellErrorTexts[] = {
    {SHELL_ERR_NO_DIRECT3D, 2, "Could not start OpenGL 3.3 with clip control, which Telvaro requires"},
    {SHELL_ERR_NO_COMPATIBLE_DEVICES, 3, "Could not find a graphics driver with OpenGL 3.3 and clip control"},
    {SHELL_ERR_MEDIA_NOT_FOUND, 4, "Could not find required media"},
    {SHELL_ERR_NONZERO_REFCOUNT, 5, "The GL device still holds objects that were not released"},
    {SHELL_ERR_CREATING_DEVICE, 6, "Failed creating the GL device"},
    {SHELL_ERR_RESETTING_DEVICE, 7, "Failed resetting the GL device"},
    {SHELL_ERR_CREATE_CALLBACK, 8, "An error occurred in the device create callback function"},
    {SHELL_ERR_RESET_CALLBACK, 9, "An error occurred in the device reset callback function"},
    {SHELL_ERR_DEVICE_REMOVED, 11, "The GL device was lost"},
};
const u32 g_nShellErrorTextCount = sizeof(g_aShellErrorTexts) / sizeof(g_aShellErrorTexts[0]);

namespace {

const char* const kWindowTitle = "Telvaro.";

// --- Default hooks: the platform shell and the game ----------------------------------------------
void DefaultFrameRender(cGpuDevice* device, f64 time, f32 elapsed) { OnD3D10FrameRender(device, time, elapsed, nullptr); }

// The refresh rate is cut to whole hertz: 60000/1001 becomes 59. A zero denominator, which
// WriteModeForSize leaves for an unlisted size, passes 0 instead of dividing by zero.
ShellResult DefaultResizeTarget(const sGpuModeDesc& mode) {
  i32 refresh = 0;
  if (mode.m_nRefreshDenominator != 0) refresh = i32(mode.m_nRefreshNumerator / mode.m_nRefreshDenominator);
  return ShellResizeTarget(i32(mode.m_nWidth), i32(mode.m_nHeight), refresh) ? SHELL_OK : SHELL_ERR_RESETTING_DEVICE;
}

// Takes the size from the back-buffer globals, so a caller must set them before switching;
// DXUTToggleFullScreen does so ahead of DXUTReset3DEnvironment10.
ShellResult DefaultSetFullScreenState(bool fullScreen) {
  return ShellSetFullScreen(fullScreen, g_nBackBufferWidth, g_nBackBufferHeight) ? SHELL_OK : SHELL_ERR_RESETTING_DEVICE;
}

// The swap chain is the window with our back buffer, which is always RGBA8.
void DefaultGetSwapChainMode(sGpuModeDesc* out) {
  *out = sGpuModeDesc{};
  out->m_nWidth = u32(ShellBackBufferWidth());
  out->m_nHeight = u32(ShellBackBufferHeight());
  out->m_eFormat = GPU_FORMAT_R8G8B8A8_UNORM;
}

// The back buffer follows the back-buffer size; then the screen-sized targets are made anew.
void DefaultRebuildScreenTargets() {
  // Before the device exists, and again once DXUTShutdown has cleared it, there is nothing to
  // rebuild.
  cGpuDevice* device = g_ShellState.m_pDevice;
  if (device == nullptr) return;
  if (ShellResizeBackBuffer(g_nBackBufferWidth, g_nBackBufferHeight)) {
    device->SetBackBuffer(ShellGetBackBufferFramebuffer(), u32(g_nBackBufferWidth), u32(g_nBackBufferHeight));
  } else if (ShellLastError()[0] != 0) {
    // A failed resize is reported and the targets are still remade below; clearing the text keeps
    // it out of the next error message.
    std::fprintf(stderr, "Telvaro: %s.\n", ShellLastError());
    ShellClearLastError();
  }
  // The old targets go before the new ones are made, both against the same live device.
  cRenderStates::OnD3D10DestroyDevice(true);
  cRenderStates::OnD3D10CreateDevice(device, true);
}

// A present may move the back buffer between the window's framebuffer and one of its own (the window
// took another size than the back buffer, or came back to it): the device draws the next frame there.
eShellPresentResult DefaultPresent(i32 syncInterval, bool testOnly) {
  const eShellPresentResult r = ShellPresent(syncInterval, testOnly);
  cGpuDevice* device = g_ShellState.m_pDevice;
  if (device != nullptr && device->BackBufferFramebuffer() != ShellGetBackBufferFramebuffer())
    device->SetBackBuffer(ShellGetBackBufferFramebuffer(), u32(ShellBackBufferWidth()), u32(ShellBackBufferHeight()));
  return r;
}

// The entries are matched to the members of sShellHooks by position, so a hook added or moved
// there must move here too.
const sShellHooks kDefaultHooks = {
    ShellPollMessage,   SysSleepMs,        UpdateGameFrame,         DefaultFrameRender,
    DiscardFrameQueues, DefaultPresent,    EndLevel,                ShutdownGame,
    DefaultResizeTarget, ShellIsFullScreen, DefaultSetFullScreenState, DefaultGetSwapChainMode,
    BuildProjectionMatrix, DefaultRebuildScreenTargets,
};

// The caller has already stored the new size in the back-buffer globals; the override size is
// brought level with it here. The counter goes up even when the hook finds no device.
void RebuildScreenTargets() {
  ++g_ShellState.m_nScreenTargetRebuilds;
  g_ShellState.m_nOverrideWidth = g_nBackBufferWidth;
  g_ShellState.m_nOverrideHeight = g_nBackBufferHeight;
  g_ShellHooks.m_pfnRebuildScreenTargets();
}

// Writes the listed mode of the size on the window's monitor into the settings' mode description.
// A size without a listed mode keeps the size with no refresh rate (the platform then picks one).
void WriteModeForSize(i32 width, i32 height) {
  // For an unlisted size the format, scanline ordering and scaling keep the values of the previous
  // mode; the size and the refresh rate are what change.
  sGpuModeDesc& mode = g_ShellState.m_Mode;
  mode.m_nWidth = u32(width);
  mode.m_nHeight = u32(height);
  const sDisplayMode* listed = FindDisplayMode(u32(width), u32(height), GetWindowMonitorIndex());
  if (listed != nullptr) {
    mode.m_nRefreshNumerator = listed->m_Mode.m_nRefreshNumerator;
    mode.m_nRefreshDenominator = listed->m_Mode.m_nRefreshDenominator;
    mode.m_eFormat = listed->m_Mode.m_eFormat;
    mode.m_nScanlineOrdering = listed->m_Mode.m_nScanlineOrdering;
    mode.m_nScaling = listed->m_Mode.m_nScaling;
  } else {
    mode.m_nRefreshNumerator = 0;
    mode.m_nRefreshDenominator = 0;
  }
}

// Compares without regard to case and accepts the name when it is followed by the end of the text
// or by a colon. "Matchmaker:host" gives the value "host" and "slow" gives an empty value, while
// "windowed" does not match "window" because 'e' follows the sixth letter. The returned value
// points into the argument and owns nothing.
bool MatchesOption(const char* arg, const char* name, const char** value) {
  const size_t n = std::strlen(name);
  for (size_t i = 0; i < n; ++i) {
    // The test for the terminator stops an argument shorter than the name from being read past its
    // end; the u8 casts keep bytes above 127 valid for tolower.
    if (arg[i] == 0 || std::tolower(u8(arg[i])) != std::tolower(u8(name[i]))) return false;
  }
  if (arg[n] == 0) {
    *value = arg + n;
    return true;
  }
  if (arg[n] != ':') return false;
  *value = arg + n + 1;
  return true;
}

// Copies up to the first space or control character, so "host extra" yields "host". The cast to u8
// keeps bytes above 127, which a signed char would make negative and so end the value early.
std::string OptionValue(const char* value) {
  std::string out;
  for (const char* p = value; *p && u8(*p) > ' '; ++p) out.push_back(*p);
  return out;
}

// Sorts a size message by case, and the order matters: minimised, empty, maximised, restored from
// either of those, in the middle of a drag, plain windowed, and last a size change in full screen.
void HandleResize(const sShellMessage& m) {
  sShellState& s = g_ShellState;
  if (m.m_nSizeKind == SHELL_SIZE_MINIMIZED) {
    // Pauses on the first minimise message alone. A repeated one would raise the pause counts
    // again, and the single release on restoring would leave the game paused.
    if (!s.m_bMinimized) DXUTPause(true, true);
    s.m_bMinimized = true;
    s.m_bMaximized = false;
    return;
  }
  if (m.m_nHeight == 0 && m.m_nWidth == 0) return;
  // A zero height stops here, before it can reach the back-buffer size and the projection.
  if (m.m_nHeight == 0) return;
  if (m.m_nSizeKind == SHELL_SIZE_MAXIMIZED) {
    if (s.m_bMinimized) DXUTPause(false, false);
    s.m_bMinimized = false;
    s.m_bMaximized = true;
    g_nBackBufferWidth = m.m_nWidth;
    g_nBackBufferHeight = m.m_nHeight;
    // During shutdown the size is still recorded, but nothing is rebuilt for it.
    if (!g_bAppClosing) {
      g_ShellHooks.m_pfnBuildProjection();
      RebuildScreenTargets();
    }
    return;
  }
  if (s.m_bMaximized || s.m_bMinimized) {
    // Gives back the pause taken on minimising; coming back from maximised took none, so it
    // releases none.
    if (s.m_bMinimized) DXUTPause(false, false);
    s.m_bMinimized = false;
    s.m_bMaximized = false;
    return;
  }
  // Sizes reported during a drag are skipped so the targets are not remade at each step; the end
  // of the drag reads the final client size once.
  if (s.m_bInSizeMove) return;
  if (!g_ShellHooks.m_pfnIsSwapChainFullScreen()) {
    g_nBackBufferWidth = m.m_nWidth;
    g_nBackBufferHeight = m.m_nHeight;
    if (!g_bAppClosing) {
      g_ShellHooks.m_pfnBuildProjection();
      RebuildScreenTargets();
    }
    return;
  }
  // The monitor may offer other modes now, so the list is read again and the wanted full-screen
  // size moved to a listed one. The retry flag makes the next idle pass call
  // ApplyResolutionChange, which returns at once if the back buffer already has that size.
  EnumerateDisplayModes();
  SnapToNearestDisplayMode(&g_nFullScreenWidth, &g_nFullScreenHeight);
  g_bResolutionRetry = 1;
  g_nBackBufferWidth = m.m_nWidth;
  g_nBackBufferHeight = m.m_nHeight;
  s.m_nOverrideWidth = g_nBackBufferWidth;
  s.m_nOverrideHeight = g_nBackBufferHeight;
  s.m_bDeviceObjectsReset = false;
  DXUTPause(true, true);
  WriteModeForSize(g_nBackBufferWidth, g_nBackBufferHeight);
  g_ShellHooks.m_pfnResizeTarget(s.m_Mode);
  DXUTPause(false, false);
  g_ShellHooks.m_pfnBuildProjection();
  RebuildScreenTargets();
}

// One message can carry several button flags, hence separate tests rather than a chain. Movement
// is passed on first, so the buttons are handled after the move that came with them. The i16 cast
// restores the wheel's sign: 65416 becomes -120.
void HandleRawMouse(const sShellMessage& m) {
  OnRawInputMouseMove(m.m_nMouseDx, m.m_nMouseDy);
  const u32 f = m.m_nMouseButtonFlags;
  if (f & SHELL_MOUSE_WHEEL) OnRawInputMouseWheel(i16(m.m_nMouseWheel));
  if (f & SHELL_MOUSE_LEFT_DOWN) OnMouseLeftDown();
  if (f & SHELL_MOUSE_LEFT_UP) OnMouseLeftUp();
  if (f & SHELL_MOUSE_MIDDLE_DOWN) OnMouseMiddleDown();
  if (f & SHELL_MOUSE_MIDDLE_UP) OnMouseMiddleUp();
  if (f & SHELL_MOUSE_RIGHT_DOWN) OnMouseRightDown();
  if (f & SHELL_MOUSE_RIGHT_UP) OnMouseRightUp();
  if (f & SHELL_MOUSE_X1_DOWN) OnMouseX1Down();
  if (f & SHELL_MOUSE_X1_UP) OnMouseX1Up();
  if (f & SHELL_MOUSE_X2_DOWN) OnMouseX2Down();
  if (f & SHELL_MOUSE_X2_UP) OnMouseX2Up();
}

}  // namespace

sShellHooks g_ShellHooks = kDefaultHooks;

// Also takes out the frame-keeping present hook; the last kept frame stays readable, but keeping
// must be switched on again.
void ResetShellHooks() { g_ShellHooks = kDefaultHooks; }

namespace {
// Four bytes per pixel; empty until a frame has been kept and again after a failed read.
std::vector<u8> g_aKeptFrame;
i32 g_nKeptFrameWidth = 0, g_nKeptFrameHeight = 0;
// The present hook that was in place when keeping was switched on; KeepFrameThenPresent passes
// each call on to it.
eShellPresentResult (*g_pfnPresentAfterKeeping)(i32, bool) = nullptr;

// Reads the back buffer before the present, while it still holds the finished frame; 1024 by 768
// takes 3145728 bytes. A test-only present, used while the window is occluded, shows nothing new
// and leaves the earlier frame kept.
eShellPresentResult KeepFrameThenPresent(i32 syncInterval, bool testOnly) {
  if (!testOnly) {
    g_nKeptFrameWidth = ShellBackBufferWidth();
    g_nKeptFrameHeight = ShellBackBufferHeight();
    g_aKeptFrame.resize(size_t(g_nKeptFrameWidth) * size_t(g_nKeptFrameHeight) * 4);
    if (g_aKeptFrame.empty() ||
        !ShellReadBackBuffer(0, 0, g_nKeptFrameWidth, g_nKeptFrameHeight, g_aKeptFrame.data()))
      g_aKeptFrame.clear();
  }
  return g_pfnPresentAfterKeeping(syncInterval, testOnly);
}
}  // namespace

void KeepEachFrameBeforePresent() {
  // A second call must not save KeepFrameThenPresent as its own successor, or the present would
  // call itself without end.
  if (g_ShellHooks.m_pfnPresent == KeepFrameThenPresent) return;
  g_pfnPresentAfterKeeping = g_ShellHooks.m_pfnPresent;
  g_ShellHooks.m_pfnPresent = KeepFrameThenPresent;
}

// The reference is to the live buffer, which the next real present overwrites. The size is set
// even when the read failed, so test the vector for being empty before using it.
const std::vector<u8>& GetKeptFrame(i32* width, i32* height) {
  *width = g_nKeptFrameWidth;
  *height = g_nKeptFrameHeight;
  return g_aKeptFrame;
}

// Returns null for a result without a text; DXUTDisplayErrorMessage then falls back to exit code 1
// and prints nothing.
const sShellErrorText* FindShellErrorText(ShellResult result) {
  for (u32 i = 0; i < g_nShellErrorTextCount; ++i)
    if (g_aShellErrorTexts[i].m_nResult == result) return &g_aShellErrorTexts[i];
  return nullptr;
}

// --- Callbacks -------------------------------------------------------------------------------------
bool ModifyDeviceSettings() { return true; }
void MsgProc(const sShellMessage&) {}
void OnKeyboard(u8 virtualKey, bool down, bool) { OnKeyEvent(virtualKey, down ? 1 : 0); }
void OnFrameMove() {}
bool IsD3D10DeviceAcceptable() { return true; }

// --- Command line -----------------------------------------------------------------------------------
void DXUTParseCommandLine(i32 argCount, const char* const* args) {
  for (i32 i = 0; i < argCount; ++i) {
    const char* arg = args[i];
    if (arg == nullptr || (arg[0] != '/' && arg[0] != '-')) continue;
    const char* name = arg + 1;
    const char* value = nullptr;
    if (MatchesOption(name, "socketoffset", &value)) {
      (void)OptionValue(value);
    } else if (MatchesOption(name, "slow", &value)) {
      g_bSlowOption = 1;
    } else if (MatchesOption(name, "windowed", &value) || MatchesOption(name, "window", &value) ||
               MatchesOption(name, "win", &value)) {
      g_bFullScreen = 0;
    } else if (MatchesOption(name, "matchmaker", &value)) {
      const std::string address = OptionValue(value);
      if (!SetMatchmakerAddress(address.c_str()))
        std::fprintf(stderr, "Telvaro: ignoring the matchmaker address \"%s\" (expected HOST or HOST:PORT).\n",
                     address.c_str());
    }
  }
  // After parsing, exactly one of the two window overrides is set, whether the choice came from
  // the settings or from an option. DXUTCreateDevice therefore starts in full screen when
  // g_bFullScreen asks for it, although main passes windowed as true.
  g_ShellState.m_bOverrideForceVsync = true;
  g_ShellState.m_bOverrideFullScreen = g_bFullScreen != 0;
  g_ShellState.m_bOverrideWindowed = g_bFullScreen == 0;
  UpdateScreenAspect();
}

// --- Device and window --------------------------------------------------------------------------------
ShellResult DXUTCreateWindow(const char* title) {
  // Lets main open the window early and DXUTCreateDevice ask for it again without making a second
  // one.
  if (ShellHasWindow()) return SHELL_OK;
  const char* t = (title != nullptr && title[0] != 0) ? title : kWindowTitle;
  if (!ShellCreateWindow(t, 1024, 768, false)) return SHELL_ERR_NO_DIRECT3D;
  return SHELL_OK;
}

ShellResult DXUTCreateDevice(bool windowed, i32 width, i32 height) {
  sShellState& s = g_ShellState;
  if (s.m_pDevice != nullptr) return SHELL_OK;
  // The command-line overrides decide the real windowed state; the requested size is used exactly.
  if (s.m_bOverrideFullScreen) windowed = false;
  if (s.m_bOverrideWindowed) windowed = true;
  s.m_bWindowed = windowed;
  g_nBackBufferWidth = width;
  g_nBackBufferHeight = height;
  WriteModeForSize(width, height);
  // The listed mode's format and scaling are kept, but its refresh rate is dropped so that the
  // platform picks one at start.
  s.m_Mode.m_nRefreshNumerator = 0;
  s.m_Mode.m_nRefreshDenominator = 0;
  ShellResult r = DXUTCreateWindow(kWindowTitle);
  if (r != SHELL_OK) {
    DXUTDisplayErrorMessage(r);
    return r;
  }
  r = DXUTCreate3DEnvironment10();
  if (r != SHELL_OK) {
    DXUTDisplayErrorMessage(r);
    return r;
  }
  return SHELL_OK;
}

ShellResult DXUTCreate3DEnvironment10() {
  sShellState& s = g_ShellState;
  // A full-screen start makes the back buffer in the window first, then switches to full screen.
  g_bIgnoreResize = 1;
  ShellResizeTarget(g_nBackBufferWidth, g_nBackBufferHeight, 0);
  if (!ShellResizeBackBuffer(g_nBackBufferWidth, g_nBackBufferHeight)) {
    // Cleared on the failing path too: DXUTStaticWndProc drops size messages for as long as it is
    // set.
    g_bIgnoreResize = 0;
    return SHELL_ERR_CREATING_DEVICE;
  }
  if (!s.m_bWindowed) ShellSetFullScreen(true, g_nBackBufferWidth, g_nBackBufferHeight);
  g_bIgnoreResize = 0;

  cGpuDevice* device = GpuCreateDevice(GPU_BACKEND_GL);
  if (device == nullptr) return SHELL_ERR_CREATING_DEVICE;
  device->SetBackBuffer(ShellGetBackBufferFramebuffer(), u32(g_nBackBufferWidth), u32(g_nBackBufferHeight));
  // The state holds the device while the create callback runs. On failure both fields are taken
  // back, otherwise a later DXUTCreateDevice would find a device and report success.
  s.m_pDevice = device;
  s.m_bHasSwapChain = true;
  sGpuSurfaceDesc desc;
  desc.m_nWidth = u32(g_nBackBufferWidth);
  desc.m_nHeight = u32(g_nBackBufferHeight);
  if (GpuFailed(OnD3D10CreateDevice(device, &desc, nullptr))) {
    // Device objects are released first, while the device they belong to still exists.
    OnD3D10DestroyDevice(nullptr);
    GpuDestroyDevice(device);
    s.m_pDevice = nullptr;
    s.m_bHasSwapChain = false;
    return SHELL_ERR_CREATE_CALLBACK;
  }
  // On this failure the device stays in g_ShellState, and DXUTShutdown releases it.
  if (GpuFailed(OnD3D10ResizedSwapChain(device, &desc, nullptr))) return SHELL_ERR_RESET_CALLBACK;
  // The new back buffer's size reaches the projection, the close-up sizes and the HUD metrics now:
  // no window-size message need follow the device's creation.
  g_ShellHooks.m_pfnBuildProjection();
  s.m_bDeviceObjectsReset = true;
  // Starts the frame timing here, so the first elapsed time leaves out the set-up above.
  s.m_nLastFrameCounter = SysReadCounter();
  return SHELL_OK;
}

// Ignores its arguments: a windowed game takes the client size, full screen the back-buffer
// globals. An empty client area counts as success and leaves the present size and targets alone.
ShellResult DXUTResizeDXGIBuffers(i32, i32, bool) {
  // The buffers take the size of the target.
  i32 w = g_nBackBufferWidth, h = g_nBackBufferHeight;
  if (g_ShellState.m_bWindowed && ShellHasWindow()) ShellGetClientSize(&w, &h);
  if (w <= 0 || h <= 0) return SHELL_OK;
  g_nBackBufferWidth = w;
  g_nBackBufferHeight = h;
  g_ShellHooks.m_pfnBuildProjection();
  RebuildScreenTargets();
  return SHELL_OK;
}

// Brings the window in line with m_bWindowed and m_Mode, which the caller sets beforehand. It
// compares the wanted state with the actual one and enters full screen, leaves it, remakes the
// buffers for another format, does nothing, or resizes the target. There is one exit after the
// pause, so the release below runs on each path.
ShellResult DXUTReset3DEnvironment10() {
  sShellState& s = g_ShellState;
  DXUTPause(true, true);
  const bool chainFull = g_ShellHooks.m_pfnIsSwapChainFullScreen();
  sGpuModeDesc chain;
  g_ShellHooks.m_pfnGetSwapChainMode(&chain);
  if (s.m_bWindowed && !chainFull && ShellHasWindow()) {
    // A window that stays a window takes its mode size from the client area, so that a window
    // dragged to 1280 by 720 is not pulled back to an older size.
    i32 w = 0, h = 0;
    ShellGetClientSize(&w, &h);
    s.m_Mode.m_nWidth = u32(w);
    s.m_Mode.m_nHeight = u32(h);
  }
  ShellResult r = SHELL_OK;
  if (!s.m_bWindowed && !chainFull) {
    r = g_ShellHooks.m_pfnSetFullScreenState(true);
    if (r == SHELL_OK) r = g_ShellHooks.m_pfnResizeTarget(s.m_Mode);
    if (r == SHELL_OK) DXUTResizeDXGIBuffers(0, 0, true);
  } else if (s.m_bWindowed && chainFull) {
    // Leaving full screen gives the window back its own size.
    r = g_ShellHooks.m_pfnSetFullScreenState(false);
  } else if (chain.m_nWidth == s.m_Mode.m_nWidth && chain.m_nHeight == s.m_Mode.m_nHeight) {
    if (chain.m_eFormat != s.m_Mode.m_eFormat)
      DXUTResizeDXGIBuffers(0, 0, !s.m_bWindowed);
    else
      s.m_bDeviceObjectsReset = true;  // nothing to change: the device objects stand as they are
  } else {
    r = g_ShellHooks.m_pfnResizeTarget(s.m_Mode);
  }
  DXUTPause(false, false);
  return r;
}

ShellResult DXUTToggleFullScreen() {
  sShellState& s = g_ShellState;
  // These are what the failing path restores; they must be read before anything below changes
  // them.
  const bool wasWindowed = s.m_bWindowed;
  const sGpuModeDesc oldMode = s.m_Mode;
  const i32 oldW = g_nBackBufferWidth, oldH = g_nBackBufferHeight;
  s.m_bWindowed = !wasWindowed;
  if (s.m_bWindowed) {
    // Leaving full screen asks for 1024 by 768, not the size the window had earlier; entering it
    // uses the full-screen size from the settings.
    g_nBackBufferWidth = 1024;
    g_nBackBufferHeight = 768;
  } else {
    g_nBackBufferWidth = g_nFullScreenWidth;
    g_nBackBufferHeight = g_nFullScreenHeight;
  }
  WriteModeForSize(g_nBackBufferWidth, g_nBackBufferHeight);
  g_ShellHooks.m_pfnBuildProjection();
  ShellResult r = DXUTReset3DEnvironment10();
  if (r == SHELL_OK) {
    RebuildScreenTargets();
    return SHELL_OK;
  }
  // Back to the settings in force before the toggle; when that fails too, shut down.
  s.m_bWindowed = wasWindowed;
  s.m_Mode = oldMode;
  g_nBackBufferWidth = oldW;
  g_nBackBufferHeight = oldH;
  g_ShellHooks.m_pfnBuildProjection();
  if (DXUTReset3DEnvironment10() != SHELL_OK) DXUTShutdown(DXUTGetExitCode());
  return r;
}

// Pauses are counted, so nested ones work: on Alt+Enter the message handler raises both counts to
// 1, the reset takes them to 2 and back to 1, and the handler returns them to 0. Each pause needs
// its own release with the same arguments; a surplus release stops at 0.
void DXUTPause(bool pauseTime, bool pauseRendering) {
  sShellState& s = g_ShellState;
  s.m_nPauseTimeCount += pauseTime ? 1 : -1;
  if (s.m_nPauseTimeCount < 0) s.m_nPauseTimeCount = 0;
  s.m_nPauseRenderingCount += pauseRendering ? 1 : -1;
  if (s.m_nPauseRenderingCount < 0) s.m_nPauseRenderingCount = 0;
}


// --- Main loop ----------------------------------------------------------------------------------------
i32 DXUTMainLoop() {
  sShellState& s = g_ShellState;
  // A nested call is refused, since it would end the level and shut the game down beneath the
  // outer loop.
  if (s.m_bInsideMainLoop) {
    DXUTDisplayErrorMessage((ShellResult)0x80004005u);
    return s.m_nExitCode;
  }
  if (s.m_pDevice == nullptr) {
    if (DXUTCreateDevice(true, 1024, 768) != SHELL_OK || s.m_pDevice == nullptr) {
      s.m_nExitCode = 1;
      return 1;
    }
  }
  s.m_bInsideMainLoop = true;
  while (!g_bQuitRequested) {
    sShellMessage message;
    // Waiting messages are handled one per pass before a frame is run, and the quit flag is looked
    // at again after each.
    if (g_ShellHooks.m_pfnPollMessage(&message)) {
      if (message.m_eKind == SHELL_MSG_QUIT) break;
      DXUTStaticWndProc(message);
      continue;
    }
    // An idle pass.
    if (g_bResolutionChangeRequested || g_bResolutionRetry) {
      // Both flags are cleared before the call, because ApplyResolutionChange may set the retry
      // flag again while a mode change is in progress; clearing afterwards would lose that retry.
      g_bResolutionChangeRequested = 0;
      g_bResolutionRetry = 0;
      ApplyResolutionChange();
    }
    DXUTRender3DEnvironment10();
    if (g_bSlowOption) g_ShellHooks.m_pfnSleepMs(100);
  }
  g_ShellHooks.m_pfnEndLevel();
  g_ShellHooks.m_pfnShutdownGame();
  s.m_bInsideMainLoop = false;
  return 0;
}

void DXUTRender3DEnvironment10() {
  sShellState& s = g_ShellState;
  if (s.m_pDevice == nullptr || !s.m_bHasSwapChain) return;
  // Never sleeps while paused, inactive or occluded: the tick runs on every pass.
  const u64 now = SysReadCounter();
  const f32 elapsed = s.m_nPauseTimeCount > 0 ? 0.0f : f32(f64(now - s.m_nLastFrameCounter) / f64(SYS_COUNTER_FREQUENCY));
  // Stored even while time is paused, so the first frame after a pause measures from the last pass
  // and not from the start of the pause.
  s.m_nLastFrameCounter = now;
  s.m_fElapsed = elapsed;
  s.m_fTime += elapsed;
  OnFrameMove();
  // The device is checked again after a call that may have shut it down; the same holds after the
  // render below.
  if (s.m_pDevice == nullptr) return;
  g_ShellHooks.m_pfnUpdateGameFrame();
  if (!DXUTIsRenderingPaused()) {
    // A hidden or minimised window draws nothing; the present below asks whether it shows again.
    if (!s.m_bRenderingOccluded) {
      g_ShellHooks.m_pfnFrameRender(s.m_pDevice, s.m_fTime, s.m_fElapsed);
      if (s.m_pDevice == nullptr) return;
    }
  } else {
    // The update above has run even though rendering is paused, so its frame queues are emptied
    // here in place of being drawn.
    g_ShellHooks.m_pfnDiscardFrameQueues();
  }
  // While occluded the present is a test only. Once it returns OK the flag is cleared, and drawing
  // starts again on the next pass.
  switch (g_ShellHooks.m_pfnPresent(1, s.m_bRenderingOccluded)) {
    case SHELL_PRESENT_OK:
      s.m_bRenderingOccluded = false;
      break;
    case SHELL_PRESENT_OCCLUDED:
      s.m_bRenderingOccluded = true;
      break;
    case SHELL_PRESENT_DEVICE_RESET:
      if (DXUTReset3DEnvironment10() != SHELL_OK) {
        DXUTDisplayErrorMessage(SHELL_ERR_RESETTING_DEVICE);
        // Set here as well because DXUTShutdown sets it only if there is a window; without it the
        // main loop would go on with no device.
        g_bQuitRequested = 1;
        DXUTShutdown(0);
        return;
      }
      break;
    case SHELL_PRESENT_DEVICE_REMOVED:
      // A lost GL context takes every device object with it: there is no device to go on with.
      DXUTDisplayErrorMessage(SHELL_ERR_DEVICE_REMOVED);
      g_bQuitRequested = 1;
      DXUTShutdown(0);
      return;
  }
  // Counts passes that were paused or occluded too, not just frames drawn.
  ++s.m_nFrameCount;
}

// Moves the back buffer to the chosen full-screen size, or returns at once if it has that size
// already. The old values are kept until the resize answers, as a mode change still in progress
// puts them all back and asks for a retry on the next idle pass.
void ApplyResolutionChange() {
  sShellState& s = g_ShellState;
  if (g_nFullScreenWidth == g_nBackBufferWidth && g_nFullScreenHeight == g_nBackBufferHeight) return;
  const i32 oldW = g_nBackBufferWidth, oldH = g_nBackBufferHeight;
  const i32 oldOverrideW = s.m_nOverrideWidth, oldOverrideH = s.m_nOverrideHeight;
  const sGpuModeDesc oldMode = s.m_Mode;
  g_nBackBufferWidth = g_nFullScreenWidth;
  g_nBackBufferHeight = g_nFullScreenHeight;
  s.m_nOverrideWidth = g_nBackBufferWidth;
  s.m_nOverrideHeight = g_nBackBufferHeight;
  s.m_bDeviceObjectsReset = false;
  DXUTPause(true, true);
  WriteModeForSize(g_nBackBufferWidth, g_nBackBufferHeight);
  const ShellResult r = g_ShellHooks.m_pfnResizeTarget(s.m_Mode);
  if (r == SHELL_STATUS_MODE_CHANGE_IN_PROGRESS) {
    g_nBackBufferWidth = oldW;
    g_nBackBufferHeight = oldH;
    s.m_nOverrideWidth = oldOverrideW;
    s.m_nOverrideHeight = oldOverrideH;
    s.m_Mode = oldMode;
    s.m_bDeviceObjectsReset = true;
    g_bResolutionRetry = 1;
    DXUTPause(false, false);
    return;
  }
  DXUTPause(false, false);
  g_ShellHooks.m_pfnBuildProjection();
  RebuildScreenTargets();
}

void DXUTStaticWndProc(const sShellMessage& m) {
  sShellState& s = g_ShellState;
  MsgProc(m);
  switch (m.m_eKind) {
    case SHELL_MSG_RAW_MOUSE:
      HandleRawMouse(m);
      break;
    case SHELL_MSG_SIZE:
      if (!g_bIgnoreResize) HandleResize(m);
      break;
    case SHELL_MSG_ENTER_SIZE_MOVE:
      DXUTPause(true, true);
      s.m_bInSizeMove = true;
      break;
    case SHELL_MSG_EXIT_SIZE_MOVE:
      DXUTPause(false, false);
      ShellGetClientSize(&g_nBackBufferWidth, &g_nBackBufferHeight);
      g_ShellHooks.m_pfnBuildProjection();
      RebuildScreenTargets();
      s.m_bInSizeMove = false;
      break;
    case SHELL_MSG_SYS_KEY_DOWN:
      if (m.m_nVirtualKey == SHELL_VK_RETURN && m.m_bAlt) {
        // This outer pause holds across the whole toggle, including a second reset when the first
        // one fails.
        DXUTPause(true, true);
        DXUTToggleFullScreen();
        DXUTPause(false, false);
      } else {
        OnKeyboard(m.m_nVirtualKey, true, m.m_bAlt != 0);
      }
      break;
    case SHELL_MSG_KEY_DOWN:
      // Escape and Pause reach the game only: the window neither closes nor pauses.
      OnKeyboard(m.m_nVirtualKey, true, m.m_bAlt != 0);
      break;
    case SHELL_MSG_KEY_UP:
      OnKeyboard(m.m_nVirtualKey, false, m.m_bAlt != 0);
      break;
    case SHELL_MSG_CLOSE:
      // The window itself stays until the process ends.
      g_bQuitRequested = 1;
      break;
    default:
      break;
  }
}

// --- Errors and shutdown ------------------------------------------------------------------------------
void DXUTDisplayErrorMessage(ShellResult result) {
  const sShellErrorText* e = FindShellErrorText(result);
  // The exit code is set even for a result without a text, so the process still ends with a
  // failure code.
  g_ShellState.m_nExitCode = e != nullptr ? e->m_nExitCode : 1;
  if (e == nullptr) return;
  // One line per failure: the result's text, then what the window layer found missing, if anything.
  std::string text = e->m_pszText;
  if (ShellLastError()[0] != 0) text = text + ": " + ShellLastError();
  // Cleared once its text is copied, so a later failure does not repeat it.
  ShellClearLastError();
  std::fprintf(stderr, "Telvaro: %s. (exit code %d)\n", text.c_str(), e->m_nExitCode);
  text += ".";
  ShellShowErrorBox(kWindowTitle, text.c_str());
}

// Zero keeps the exit code already stored: after a failed reset DXUTDisplayErrorMessage has set 7,
// and the later calls with 0 leave it. A second call finds no device and skips the release.
void DXUTShutdown(i32 exitCode) {
  sShellState& s = g_ShellState;
  // Set before the device goes, so that HandleResize stops rebuilding targets from here on.
  g_bAppClosing = 1;
  if (ShellHasWindow()) g_bQuitRequested = 1;
  DebugPrint("Shutting down after %u frames\n", s.m_nFrameCount);
  if (exitCode != 0) s.m_nExitCode = exitCode;
  if (s.m_pDevice != nullptr) {
    OnD3D10DestroyDevice(nullptr);
    GpuDestroyDevice(s.m_pDevice);
    s.m_pDevice = nullptr;
  }
  s.m_bHasSwapChain = false;
  ShellQuit();
}
