// Neutral stand-ins for the shell, settings and top-level values the device modules use, for as long
// as their owners' modules are not in the tree.
#include "platform/gpu/gpu.h"
#include "render/device_inputs_local.h"

#ifndef TELVARO_HAVE_SHELL_H
__attribute__((weak)) u8 g_bFullScreen = 1;
__attribute__((weak)) i32 g_nBackBufferWidth = 1024;
__attribute__((weak)) i32 g_nBackBufferHeight = 768;
#endif

#ifndef TELVARO_HAVE_SETTINGS_H
__attribute__((weak)) i32 g_nFullScreenWidth = 1600;
__attribute__((weak)) i32 g_nFullScreenHeight = 900;
__attribute__((weak)) u8 g_bSettingsLoaded = 0;
#endif

#ifndef TELVARO_HAVE_GAME_H
__attribute__((weak)) GpuResult CreateAllDeviceObjects(cGpuDevice*) { return GPU_OK; }
__attribute__((weak)) void DestroyAllDeviceObjects() {}
__attribute__((weak)) void RenderGameFrame() {}
#endif
