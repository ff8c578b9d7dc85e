#pragma once
// Shared set-up of the GL pixel tests: whether a GL 3.3 core context can be had here, and the
// renderer's device objects (buffer rings, shaders, render states) made and released around a test.
#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gpu/gpu.h"
#include "render/buffer_rings.h"
#include "render/globe_harness_local.h"
#include "render/render_states.h"
#include "render/shader_library.h"

// Tried once per process; the reason is SDL's when it fails.
inline bool HaveGlContext(std::string* why) {
  static bool tried = false, ok = false;
  static std::string reason;
  if (!tried) {
    tried = true;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      reason = SDL_GetError();
    } else {
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
      SDL_Window* w = SDL_CreateWindow("pixel test", 0, 0, 32, 32, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
      ok = w != nullptr && SDL_GL_CreateContext(w) != nullptr;
      if (!ok) reason = SDL_GetError();
    }
  }
  if (why) *why = reason;
  return ok;
}

// Skips the test unless a GL 3.3 core context can be had and the generated globe data (meshes and the
// land texture) is in the build's run folder.
#define SKIP_WITHOUT_GL_AND_GLOBE_DATA()                                                                      \
  do {                                                                                                         \
    std::string whyNoGl_;                                                                                      \
    if (!HaveGlContext(&whyNoGl_)) GTEST_SKIP() << "no GL 3.3 core context here: " << whyNoGl_;                \
    const std::string run_ = TELVARO_RUN_DIR;                                                                  \
    if (!std::filesystem::exists(run_ + "/data/globemodels_lores") ||                                          \
        !std::filesystem::exists(run_ + "/textures/land.dds"))                                                 \
      GTEST_SKIP() << "the generated globe data is not in " << run_;                                           \
  } while (0)

// A globe harness of width x height pixels over the source tree's shaders and the run folder's data;
// for ASSERT_TRUE, with the step that failed in its message.
inline ::testing::AssertionResult OpenGlobeHarness(cGlobeHarness& harness, i32 width, i32 height) {
  std::string failed;
  if (harness.Create(width, height, TELVARO_SOURCE_DIR, TELVARO_RUN_DIR, &failed)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << failed;
}

// The largest difference of any of the first `channels` channels of two RGBA pictures; 255 when they
// differ in size or are empty (a picture that could not be read never matches).
inline int WorstChannelDifference(const std::vector<u8>& a, const std::vector<u8>& b, int channels = 3) {
  if (a.empty() || a.size() != b.size()) return 255;
  int worst = 0;
  for (size_t i = 0; i + 3 < a.size(); i += 4)
    for (int k = 0; k < channels; ++k) worst = std::max(worst, std::abs(int(a[i + k]) - int(b[i + k])));
  return worst;
}

inline bool CreateTestDeviceObjects(cGpuDevice* device, const char* textureFolder, std::string* failed) {
  cRenderStates::m_pDevice = device;
  SetDeviceDataFolder(TELVARO_SOURCE_DIR);
  const char* step = nullptr;
  if (GpuFailed(ConstantBufferPools_OnD3D10CreateDevice(device))) step = "constant buffer rings";
  else if (GpuFailed(VertexBufferPools_OnD3D10CreateDevice(device))) step = "vertex buffer rings";
  else if (GpuFailed(CreateShadersAndLayouts(device))) step = "shaders";
  if (!step) {
    SetDeviceDataFolder(textureFolder);
    if (GpuFailed(cRenderStates::OnD3D10CreateDevice(device, false))) step = "render states";
  }
  SetDeviceDataFolder(nullptr);
  if (step && failed) *failed = step;
  return step == nullptr;
}

inline void DestroyTestDeviceObjects() {
  cRenderStates::OnD3D10DestroyDevice(false);
  ConstantBufferPools_OnD3D10DestroyDevice();
  VertexBufferPools_OnD3D10DestroyDevice();
  ReleaseShadersAndLayouts();
}
