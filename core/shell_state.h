#pragma once
// The shell's state that every floor may read: the full-screen flag, the back-buffer size, the
// requests the frontend makes of the shell, the device, and the pause and exit-code queries. The
// shell (game/shell.cpp) is the one place that changes them.
#include "core/types.h"
#include "platform/gpu/gpu.h"

extern u8 g_bFullScreen;
extern i32 g_nBackBufferWidth;
extern i32 g_nBackBufferHeight;
extern u8 g_bSlowOption;
extern u8 g_bQuitRequested;
extern u8 g_bResolutionChangeRequested;
extern u8 g_bResolutionRetry;
extern u8 g_bAppClosing;
extern u8 g_bIgnoreResize;

struct sShellState {
  cGpuDevice* m_pDevice = nullptr;
  bool m_bHasSwapChain = false;
  bool m_bInsideMainLoop = false;
  bool m_bDeviceObjectsReset = true;
  bool m_bMinimized = false;
  bool m_bMaximized = false;
  bool m_bInSizeMove = false;
  bool m_bRenderingOccluded = false;  // the last present found the window hidden or minimised
  i32 m_nPauseTimeCount = 0;
  i32 m_nPauseRenderingCount = 0;
  i32 m_nOverrideWidth = 0;
  i32 m_nOverrideHeight = 0;
  bool m_bOverrideFullScreen = false;
  bool m_bOverrideWindowed = false;
  bool m_bOverrideForceVsync = false;
  bool m_bWindowed = true;  // the device settings' windowed flag
  sGpuModeDesc m_Mode;      // the device settings' full-screen mode description
  i32 m_nExitCode = 0;
  u32 m_nFrameCount = 0;
  u64 m_nLastFrameCounter = 0;
  f64 m_fTime = 0.0;
  f32 m_fElapsed = 0.0f;
  u32 m_nScreenTargetRebuilds = 0;
};
extern sShellState g_ShellState;

bool DXUTIsRenderingPaused();
cGpuDevice* DXUTGetD3D10Device();
i32 DXUTGetExitCode();
