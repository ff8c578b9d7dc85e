// Creating the device on the offscreen video driver: the projection and the HUD metrics follow the
// back buffer it made at once, with no window-size message after it.
#include <gtest/gtest.h>

#include "core/shell_state.h"
#include "game/device_callbacks.h"
#include "game/shell.h"
#include "interface/fonts.h"
#include "platform/gpu/gpu.h"
#include "platform/shell/shell.h"
#include "render/camera_control.h"
#include "render/cameras.h"
#include "render/render_states.h"
#include "render/shader_library.h"
#include "view/mini_renders.h"

TEST(DeviceCreation, TheNewBackBufferSetsTheProjectionAndTheHudMetrics) {
  ResetShellHooks();
  g_ShellState = sShellState{};
  g_ShellState.m_bOverrideWindowed = true;
  if (g_pGlobeCam == nullptr) InitGlobeCamera();
  SetDeviceDataFolder(TELVARO_RUN_DIR);
  g_nHudFont = 0;
  g_fHudBoxHeight = 20.0f / 1080.0f;
  const ShellResult r = DXUTCreateDevice(true, 1600, 900);
  SetDeviceDataFolder(nullptr);
  if (r == SHELL_ERR_NO_DIRECT3D) GTEST_SKIP() << "no OpenGL 3.3 with clip control here";
  ASSERT_EQ(r, SHELL_OK);
  EXPECT_EQ(g_nHudFont, 3);
  EXPECT_FLOAT_EQ(g_fHudBoxHeight, 30.0f / 900.0f);
  EXPECT_FLOAT_EQ(cRenderStates::m_fAspectRatio, 1600.0f / 900.0f);
  EXPECT_FLOAT_EQ(g_pGlobeCam->aspect, 1600.0f / 900.0f);
  EXPECT_FLOAT_EQ(g_CloseupPanelMetrics.fHalfW, 75.0f * 0.5f / 1600.0f);
  // The device goes; the window stays for the rest of the process (unloading the GL driver early
  // would leave its own allocations unreachable).
  OnD3D10DestroyDevice(nullptr);
  GpuDestroyDevice(g_ShellState.m_pDevice);
  g_ShellState = sShellState{};
}
