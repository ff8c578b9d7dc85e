#pragma once
// The game's shell over the window and the graphics device: the shell globals, the command line,
// the main loop and the per-frame function, the window procedure, device creation, the resolution
// change, full-screen switching, the error message with its exit codes, and the shutdown. The
// DXUT... and OnD3D10... names are the game's own names for these steps; under them stand the SDL
// window with its OpenGL back buffer (platform/shell) and the GL device (platform/gpu).
#include <vector>

#include "core/shell_state.h"
#include "core/types.h"
#include "platform/gpu/gpu.h"
#include "platform/shell/shell.h"

// --- Results and exit codes ---------------------------------------------------------------------
typedef i32 ShellResult;
constexpr ShellResult SHELL_OK = 0;
constexpr ShellResult SHELL_ERR_NO_DIRECT3D = (ShellResult)0x80040901u;
constexpr ShellResult SHELL_ERR_NO_COMPATIBLE_DEVICES = (ShellResult)0x80040902u;
constexpr ShellResult SHELL_ERR_MEDIA_NOT_FOUND = (ShellResult)0x80040903u;
constexpr ShellResult SHELL_ERR_NONZERO_REFCOUNT = (ShellResult)0x80040904u;
constexpr ShellResult SHELL_ERR_CREATING_DEVICE = (ShellResult)0x80040905u;
constexpr ShellResult SHELL_ERR_RESETTING_DEVICE = (ShellResult)0x80040906u;
constexpr ShellResult SHELL_ERR_CREATE_CALLBACK = (ShellResult)0x80040907u;
constexpr ShellResult SHELL_ERR_RESET_CALLBACK = (ShellResult)0x80040908u;
constexpr ShellResult SHELL_ERR_DEVICE_REMOVED = (ShellResult)0x8004090Au;
// The window layer's "a mode change is still in progress" status: a full-screen mode switch that has
// not finished yet is tried again on a later pass.
constexpr ShellResult SHELL_STATUS_MODE_CHANGE_IN_PROGRESS = (ShellResult)0x087A0008;

struct sShellErrorText {
  ShellResult m_nResult;
  i32 m_nExitCode;
  const char* m_pszText;
};
// The known results with their exit codes and messages (any other result: exit code 1, no text).
extern const sShellErrorText g_aShellErrorTexts[];
extern const u32 g_nShellErrorTextCount;
const sShellErrorText* FindShellErrorText(ShellResult result);

// What the shell calls; the defaults are the platform shell and the game. Tests replace entries.
struct sShellHooks {
  bool (*m_pfnPollMessage)(sShellMessage* out);
  void (*m_pfnSleepMs)(u32 ms);
  void (*m_pfnUpdateGameFrame)();
  void (*m_pfnFrameRender)(cGpuDevice* device, f64 time, f32 elapsed);
  void (*m_pfnDiscardFrameQueues)();
  eShellPresentResult (*m_pfnPresent)(i32 syncInterval, bool testOnly);
  void (*m_pfnEndLevel)();
  void (*m_pfnShutdownGame)();
  // The window's target: its resize, its full-screen state and the switch between the two.
  ShellResult (*m_pfnResizeTarget)(const sGpuModeDesc& mode);
  bool (*m_pfnIsSwapChainFullScreen)();
  ShellResult (*m_pfnSetFullScreenState)(bool fullScreen);
  // The swap chain's description: its buffers' size and format.
  void (*m_pfnGetSwapChainMode)(sGpuModeDesc* out);
  // The screen-sized targets: BuildProjectionMatrix and the screen-only rebuild of the render states.
  void (*m_pfnBuildProjection)();
  void (*m_pfnRebuildScreenTargets)();
};
extern sShellHooks g_ShellHooks;
void ResetShellHooks();

// For the tools that write the game's frames as pictures: from now on every frame's picture is read
// just before its present (after a present the window's framebuffer, which is the back buffer when
// it has the window's size, holds no defined picture). The last one kept, top row first, RGBA: empty
// when it could not be read.
void KeepEachFrameBeforePresent();
const std::vector<u8>& GetKeptFrame(i32* width, i32* height);

// --- The command line ---------------------------------------------------------------------------
// args are the program's arguments after the program path.
void DXUTParseCommandLine(i32 argCount, const char* const* args);

// --- Device and window ----------------------------------------------------------------------------
ShellResult DXUTCreateWindow(const char* title);
ShellResult DXUTCreateDevice(bool windowed, i32 width, i32 height);
ShellResult DXUTCreate3DEnvironment10();
ShellResult DXUTReset3DEnvironment10();
ShellResult DXUTResizeDXGIBuffers(i32 width, i32 height, bool fullScreen);
ShellResult DXUTToggleFullScreen();
void DXUTPause(bool pauseTime, bool pauseRendering);

// --- Main loop and frame -------------------------------------------------------------------------
i32 DXUTMainLoop();
void DXUTRender3DEnvironment10();
void DXUTStaticWndProc(const sShellMessage& message);
void ApplyResolutionChange();

// --- Errors and shutdown ---------------------------------------------------------------------------
// Sets the exit code of a result and, for the known results, shows the message (standard error
// always, the message box when on).
void DXUTDisplayErrorMessage(ShellResult result);
void DXUTShutdown(i32 exitCode);

// The callbacks the shell calls in the game.
bool ModifyDeviceSettings();
void MsgProc(const sShellMessage& message);
void OnKeyboard(u8 virtualKey, bool down, bool alt);
void OnFrameMove();
bool IsD3D10DeviceAcceptable();
