/*
 * Gives device tests a real GL context, the game's device objects and a 32 by 32 target to draw
 * into and read back. The window and its context are made once per process, while a device and all
 * that hangs on it belong to a single test. SetUp skips the test when no context or device can be
 * had, and otherwise builds the game objects, the target with its depth buffer and one dynamic
 * vertex buffer that the drawing helpers share. Those helpers only feed vertices and issue the
 * draw, so a test has to bind its shaders, input layout and states first. TearDown lets the device
 * go last.
 */
#pragma once
// Fixtures of the device tests: a hidden SDL window with a GL 3.3 core context (offscreen EGL on
// llvmpipe) for the pixel tests, a recording device for the rest, and small file writers.
#include <SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "game/device_callbacks.h"
#include "render/shader_library.h"
#include "platform/gpu/gpu.h"
#include "render/buffer_rings.h"
#include "game/shell.h"
#include "render/render_states.h"
#include "render/shader_binders.h"
#include "tests/fixtures/test_images.h"

namespace gpu_test {

// One GL context per test process; null with the reason when none can be had.
inline SDL_Window* GlWindow(std::string* why) {
  static SDL_Window* s_pWindow = nullptr;
  static std::string s_Why;
  static bool s_bTried = false;
  if (!s_bTried) {
    // Set before the attempt, so a failure is remembered as well: later calls return null with the
    // same reason and do not start SDL again.
    s_bTried = true;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      s_Why = std::string("no SDL video: ") + SDL_GetError();
    } else {
      // SDL reads these attributes when the window and context are created, so they have to come
      // first.
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
      s_pWindow = SDL_CreateWindow("gpu test", 0, 0, 32, 32, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
      if (s_pWindow == nullptr || SDL_GL_CreateContext(s_pWindow) == nullptr) {
        s_Why = std::string("no GL 3.3 core context: ") + SDL_GetError();
        // Callers test only the window pointer, so a window without a context has to count as
        // none.
        s_pWindow = nullptr;
      }
    }
  }
  if (why) *why = s_Why;
  return s_pWindow;
}

inline std::string TempFolder(const char* name) {
  // The process id keeps test processes running at the same time apart. Calling again with the
  // same name reuses the folder and whatever it holds.
  std::filesystem::path p = std::filesystem::temp_directory_path() / ("telvaro-gpu-" + std::to_string(getpid()) + "-" + name);
  std::filesystem::create_directories(p / "textures");
  return p.string();
}

using test_images::MakeBmp24;
using test_images::MakeDds;
using test_images::WriteFile;

// The render states, rings and shaders of the game over a device; textures from folder (or none).
class cGameDeviceObjects {
 public:
  bool Create(cGpuDevice* device, const std::string& textureFolder, i32 width, i32 height) {
    g_nBackBufferWidth = width;
    g_nBackBufferHeight = height;
    // Stored before the first step that can fail, so Destroy also cleans up after a Create that
    // stopped halfway.
    m_pDevice = device;
    cRenderStates::m_pDevice = device;
    SetDeviceDataFolder(TELVARO_SOURCE_DIR);
    if (GpuFailed(ConstantBufferPools_OnD3D10CreateDevice(device))) return false;
    if (GpuFailed(VertexBufferPools_OnD3D10CreateDevice(device))) return false;
    if (GpuFailed(CreateShadersAndLayouts(device))) return false;
    // The shaders have been read from the source tree by now; from here on data files come from
    // the test's own folder.
    SetDeviceDataFolder(textureFolder.c_str());
    const bool ok = !GpuFailed(cRenderStates::OnD3D10CreateDevice(device, false));
    SetDeviceDataFolder(nullptr);
    return ok;
  }
  void Destroy() {
    // TearDown calls Destroy while the device still lives, and the destructor calls it again after
    // the device is gone. The cleared pointer turns that second call into nothing.
    if (m_pDevice == nullptr) return;
    cRenderStates::OnD3D10DestroyDevice(false);
    ConstantBufferPools_OnD3D10DestroyDevice();
    VertexBufferPools_OnD3D10DestroyDevice();
    ReleaseShadersAndLayouts();
    cRenderStates::m_pDevice = nullptr;
    m_pDevice = nullptr;
  }
  ~cGameDeviceObjects() { Destroy(); }

 private:
  cGpuDevice* m_pDevice = nullptr;
};

// Pixel tests draw into a small target of their own and read it back.
class cGlPixelTest : public ::testing::Test {
 protected:
  static constexpr u32 kSize = 32;
  void SetUp() override {
    std::string why;
    // GoogleTest still runs TearDown after a skip, with every pointer of the fixture null.
    if (GlWindow(&why) == nullptr) GTEST_SKIP() << "no GL 3.3 core context here: " << why;
    m_pDevice = GpuCreateDevice(GPU_BACKEND_GL);
    if (m_pDevice == nullptr) GTEST_SKIP() << "no GL 3.3 core context with clip control here";
    m_pDevice->SetValidation(true);
    ASSERT_TRUE(m_Objects.Create(m_pDevice, TempFolder(TextureFolderName()), (i32)kSize, (i32)kSize));
    sGpuTexture2DDesc d;
    d.m_nWidth = d.m_nHeight = kSize;
    d.m_nBindFlags = GPU_BIND_SHADER_RESOURCE | GPU_BIND_RENDER_TARGET;
    ASSERT_EQ(m_pDevice->CreateTexture2D(d, nullptr, &m_pTarget), GPU_OK);
    ASSERT_EQ(m_pDevice->CreateRenderTargetView(m_pTarget, &m_pRTV), GPU_OK);
    // The descriptor is reused, so the depth buffer keeps the 32 by 32 size of the colour target.
    d.m_eFormat = GPU_FORMAT_D24_UNORM_S8_UINT;
    d.m_nBindFlags = GPU_BIND_DEPTH_STENCIL;
    ASSERT_EQ(m_pDevice->CreateTexture2D(d, nullptr, &m_pDepth), GPU_OK);
    ASSERT_EQ(m_pDevice->CreateDepthStencilView(m_pDepth, &m_pDSV), GPU_OK);
    sGpuBufferDesc b;
    // 2560 bytes: 64 vertices of stride 40 or 71 of stride 36. DrawVertices copies without a
    // check, so one call must stay within this.
    b.m_nByteWidth = 40 * 64;
    b.m_eUsage = GPU_USAGE_DYNAMIC;
    b.m_nBindFlags = GPU_BIND_VERTEX_BUFFER;
    b.m_nCpuAccess = GPU_CPU_ACCESS_WRITE;
    ASSERT_EQ(m_pDevice->CreateBuffer(b, nullptr, &m_pVertices), GPU_OK);
    BindTarget();
  }
  void TearDown() override {
    // Views go before the textures they were made from; entries are null where SetUp stopped
    // early.
    for (cGpuObject* o : std::initializer_list<cGpuObject*>{m_pVertices, m_pDSV, m_pDepth, m_pRTV, m_pTarget}) {
      if (o) o->Release();
    }
    m_Objects.Destroy();
    if (m_pDevice) GpuDestroyDevice(m_pDevice);
  }
  // Called from SetUp and not from a constructor, so an override in a derived fixture takes
  // effect.
  virtual const char* TextureFolderName() { return "none"; }

  void BindTarget() {
    m_pDevice->OMSetRenderTargets(1, &m_pRTV, m_pDSV);
    sGpuViewport v;
    v.m_fWidth = v.m_fHeight = (f32)kSize;
    m_pDevice->RSSetViewports(1, &v);
  }
  void Clear(f32 r, f32 g, f32 b, f32 a, f32 depth = 1.0f) {
    const f32 c[4] = {r, g, b, a};
    m_pDevice->ClearRenderTargetView(m_pRTV, c);
    m_pDevice->ClearDepthStencilView(m_pDSV, GPU_CLEAR_DEPTH | GPU_CLEAR_STENCIL, depth, 0);
  }
  // Six colour-laid vertices (stride 36) of a clip-space rectangle at depth z.
  void DrawRect(f32 x0, f32 y0, f32 x1, f32 y1, f32 z, const f32 rgba[4], u32 stride = 36) {
    const f32 corners[6][2] = {{x0, y1}, {x1, y1}, {x0, y0}, {x1, y1}, {x1, y0}, {x0, y0}};  // clockwise on screen
    std::vector<f32> v;
    for (int i = 0; i < 6; ++i) {
      // Texture coordinates run from (0, 0) at the top left corner (x0, y1) to (1, 1) at the
      // bottom right (x1, y0). This needs x0 < x1 and y0 < y1; with a pair swapped, its coordinate
      // is 0 at every corner.
      const f32 u = corners[i][0] > x0 ? 1.0f : 0.0f, t = corners[i][1] < y1 ? 1.0f : 0.0f;
      const f32 vert[10] = {corners[i][0], corners[i][1], z, rgba[0], rgba[1], rgba[2], rgba[3], u, t, 0};
      // The stride cuts the vertex: 36 takes nine floats, up to u and t, and 40 takes the trailing
      // zero too. 40 is the largest stride the array can serve.
      v.insert(v.end(), vert, vert + stride / 4);
    }
    DrawVertices(v, stride, GPU_TOPOLOGY_TRIANGLE_LIST);
  }
  void DrawVertices(const std::vector<f32>& v, u32 stride, eGpuTopology topology) {
    sGpuMapped m;
    // Discarding gives every draw the buffer from offset 0 without disturbing earlier draws that
    // still read the old contents.
    ASSERT_EQ(m_pDevice->Map(m_pVertices, GPU_MAP_WRITE_DISCARD, &m), GPU_OK);
    std::memcpy(m.m_pData, v.data(), v.size() * 4);
    m_pDevice->Unmap(m_pVertices);
    const u32 offset = 0;
    m_pDevice->IASetVertexBuffers(0, 1, &m_pVertices, &stride, &offset);
    m_pDevice->IASetPrimitiveTopology(topology);
    // A rectangle of stride 36 has 54 floats, so 54 * 4 / 36 = 6 vertices.
    m_pDevice->Draw((u32)(v.size() * 4 / stride), 0);
  }
  // RGBA of one pixel, row 0 the top.
  std::array<int, 4> Pixel(u32 x, u32 y) {
    u8 p[4] = {};
    // A failed read is reported but does not stop the test, and the pixel comes back as zeros.
    EXPECT_TRUE(m_pDevice->ReadPixels(m_pRTV, x, y, 1, 1, p));
    return {p[0], p[1], p[2], p[3]};
  }

  cGpuDevice* m_pDevice = nullptr;
  cGameDeviceObjects m_Objects;
  cGpuTexture2D* m_pTarget = nullptr;
  cGpuRenderTargetView* m_pRTV = nullptr;
  cGpuTexture2D* m_pDepth = nullptr;
  cGpuDepthStencilView* m_pDSV = nullptr;
  cGpuBuffer* m_pVertices = nullptr;
};

// Within 3 of 255 x the expected channel values.
#define EXPECT_PIXEL_NEAR(px, r, g, b, a)                       \
  do {                                                          \
    const auto _p = (px);                                       \
    const f32 _e[4] = {(r), (g), (b), (a)};                     \
    for (int _c = 0; _c < 4; ++_c)                              \
      EXPECT_NEAR(_p[_c], _e[_c] * 255.0f, 3.0f) << "channel " << _c; \
  } while (0)

}  // namespace gpu_test
