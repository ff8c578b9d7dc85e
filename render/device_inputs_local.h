#pragma once
// What the device modules (render states, display modes, device callbacks) read and write of the
// shell, the settings and the top level. Until a module's header exists its values are declared here
// and given neutral definitions in device_inputs.cpp (weak, so the owner's definitions win).
#include "core/types.h"
#include "platform/gpu/gpu.h"

#if __has_include("core/shell.h")
#include "core/shell.h"
#define TELVARO_HAVE_SHELL_H 1
#else
extern u8 g_bFullScreen;
extern i32 g_nBackBufferWidth;
extern i32 g_nBackBufferHeight;
#endif

#if __has_include("campaign/settings.h")
#include "campaign/settings.h"
#define TELVARO_HAVE_SETTINGS_H 1
#else
extern i32 g_nFullScreenWidth;
extern i32 g_nFullScreenHeight;
extern u8 g_bSettingsLoaded;
#endif

#if __has_include("core/game.h")
#include "core/game.h"
#define TELVARO_HAVE_GAME_H 1
#else
class cGpuDevice;
GpuResult CreateAllDeviceObjects(cGpuDevice* device);
void DestroyAllDeviceObjects();
void RenderGameFrame();
#endif
