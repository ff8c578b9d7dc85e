/*
 * Defines the shell's shared state with its starting values, full screen at 1024 x 768, and
 * answers three read-only queries from it.
 */
#include "core/shell_state.h"

u8 g_bFullScreen = 1;
i32 g_nBackBufferWidth = 1024;
i32 g_nBackBufferHeight = 768;
u8 g_bSlowOption = 0;
u8 g_bQuitRequested = 0;
u8 g_bResolutionChangeRequested = 0;
u8 g_bResolutionRetry = 0;
u8 g_bAppClosing = 0;
u8 g_bIgnoreResize = 0;

sShellState g_ShellState;

bool DXUTIsRenderingPaused() { return g_ShellState.m_nPauseRenderingCount > 0; }
cGpuDevice* DXUTGetD3D10Device() { return g_ShellState.m_pDevice; }
i32 DXUTGetExitCode() { return g_ShellState.m_nExitCode; }
