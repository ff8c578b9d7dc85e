// The window layer on the offscreen video driver: the GL context with clip control, the back
// buffer that follows its size, reading it back, and what a present reports; the window's own
// framebuffer as the back buffer, drawn into as our own back buffer is.
#include <gtest/gtest.h>

#include <SDL.h>
#include <epoxy/gl.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/shell_state.h"
#include "platform/shell/shell.h"
#include "render/shader_binders.h"
#include "tests/render/gl_test_device.h"

namespace {

// Every test here asks for a window of this size (the first one made stays for the process).
constexpr i32 kWindowWidth = 320, kWindowHeight = 240;

TEST(WindowShell, BackBufferFollowsItsSizeAndReadsBack) {
  if (!ShellCreateWindow("Telvaro.", kWindowWidth, kWindowHeight, false))
    GTEST_SKIP() << "no OpenGL 3.3 with clip control here";
  // At the window's size the back buffer is the window's own framebuffer, where the driver gives it
  // depth and stencil.
  EXPECT_EQ(ShellGetBackBufferFramebuffer() == 0u, ShellIsWindowBackBuffer());
  EXPECT_EQ(ShellBackBufferWidth(), kWindowWidth);
  EXPECT_EQ(ShellBackBufferHeight(), kWindowHeight);
  GLint origin = 0, depth = 0;
  glGetIntegerv(GL_CLIP_ORIGIN, &origin);
  glGetIntegerv(GL_CLIP_DEPTH_MODE, &depth);
  EXPECT_EQ(origin, GL_UPPER_LEFT);
  EXPECT_EQ(depth, GL_ZERO_TO_ONE);

  ASSERT_TRUE(ShellResizeBackBuffer(32, 16));
  EXPECT_EQ(ShellBackBufferWidth(), 32);
  ASSERT_FALSE(ShellIsWindowBackBuffer());  // the window is larger: our own back buffer
  glBindFramebuffer(GL_FRAMEBUFFER, ShellGetBackBufferFramebuffer());
  EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
  glViewport(0, 0, 32, 16);
  glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  std::vector<u8> pixels(32 * 16 * 4);
  ASSERT_TRUE(ShellReadBackBuffer(0, 0, 32, 16, pixels.data()));
  EXPECT_EQ(pixels[0], 255);
  EXPECT_EQ(pixels[1], 0);
  EXPECT_EQ(pixels[pixels.size() - 1], 255);
  EXPECT_FALSE(ShellReadBackBuffer(0, 0, 33, 16, pixels.data()));  // past the buffer
  EXPECT_FALSE(ShellResizeBackBuffer(0, 16));
  EXPECT_EQ(ShellPresent(0, false), SHELL_PRESENT_OK);
  EXPECT_EQ(ShellPresent(0, true), SHELL_PRESENT_OK);
  // A hidden window is occluded until it shows again.
  SDL_HideWindow(SDL_GL_GetCurrentWindow());
  EXPECT_EQ(ShellPresent(0, false), SHELL_PRESENT_OCCLUDED);
  EXPECT_EQ(ShellPresent(0, true), SHELL_PRESENT_OCCLUDED);
  SDL_ShowWindow(SDL_GL_GetCurrentWindow());
  EXPECT_EQ(ShellPresent(0, true), SHELL_PRESENT_OK);

  // Posted messages come out one per call, before anything else.
  sShellMessage quit;
  quit.m_eKind = SHELL_MSG_QUIT;
  ShellPostMessage(quit);
  sShellMessage out;
  ASSERT_TRUE(ShellPollMessage(&out));
  EXPECT_EQ(out.m_eKind, SHELL_MSG_QUIT);
  // The window stays for the rest of the process: unloading the GL driver early would leave its
  // own allocations unreachable.
  EXPECT_TRUE(ShellHasWindow());
}

// A small scene drawn through the device into the back buffer: a clear, a quad in a viewport that
// leaves the target's top and bottom rows at different distances, a half of that quad given by clip
// space's upper half, a quad behind the first one's depth, and two triangles under back-face culling,
// one wound clockwise on the screen (drawn) and one counter-clockwise (culled).
class cBackBufferScene {
 public:
  static constexpr u32 kWidth = u32(kWindowWidth), kHeight = u32(kWindowHeight);
  static constexpr u32 kUnit = kWidth / 64;  // the scene is laid out on a grid of 64 x 48 cells
  bool Create(std::string* failed) {
    g_nBackBufferWidth = i32(kWidth);
    g_nBackBufferHeight = i32(kHeight);
    m_pDevice = GpuCreateDevice(GPU_BACKEND_GL);
    if (m_pDevice == nullptr) return false;
    m_pDevice->SetValidation(true);
    const std::string folder =
        (std::filesystem::temp_directory_path() / ("telvaro-shell-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(folder + "/textures");
    if (!CreateTestDeviceObjects(m_pDevice, folder.c_str(), failed)) return false;
    m_bObjects = true;
    sGpuBufferDesc b;
    b.m_nByteWidth = 36 * 64;
    b.m_eUsage = GPU_USAGE_DYNAMIC;
    b.m_nBindFlags = GPU_BIND_VERTEX_BUFFER;
    b.m_nCpuAccess = GPU_CPU_ACCESS_WRITE;
    return m_pDevice->CreateBuffer(b, nullptr, &m_pVertices) == GPU_OK;
  }
  ~cBackBufferScene() {
    if (m_pVertices) m_pVertices->Release();
    if (m_bObjects) DestroyTestDeviceObjects();
    if (m_pDevice) GpuDestroyDevice(m_pDevice);
  }

  // Draws the scene into the shell's back buffer as it now is; the pixels come back top row first,
  // through the shell and through the device.
  void Draw(std::vector<u8>* shell, std::vector<u8>* device) {
    cGpuDevice* d = m_pDevice;
    d->SetBackBuffer(ShellGetBackBufferFramebuffer(), kWidth, kHeight);
    cGpuRenderTargetView* back = d->BackBufferRenderTargetView();
    const f32 background[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    d->ClearRenderTargetView(back, background);
    d->ClearDepthStencilView(d->BackBufferDepthStencilView(), GPU_CLEAR_DEPTH | GPU_CLEAR_STENCIL, 1.0f, 0);
    d->OMSetRenderTargets(1, &back, d->BackBufferDepthStencilView());
    const f32 factor[4] = {0, 0, 0, 0};
    d->OMSetBlendState(cRenderStates::m_pBlendStateNoAlpha, factor, 0xFFFFFFFFu);
    d->OMSetDepthStencilState(cRenderStates::m_pDepthStencilState, 0);
    d->RSSetState(cRenderStates::m_pRasterizerStateSolid);
    SetShader_Clear();
    const f32 red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1}, blue[4] = {0, 0, 1, 1}, white[4] = {1, 1, 1, 1};
    Viewport(8 * kUnit, 4 * kUnit, 32 * kUnit, 16 * kUnit);
    Rect(-1, -1, 1, 1, 0.5f, red);
    Rect(-1, 0, 1, 1, 0.4f, green);  // clip space's upper half: the viewport's top rows
    Viewport(0, 0, kWidth, kHeight);
    Rect(-1, -1, 0, 1, 0.7f, blue);  // the left half, behind the red and green
    // Clockwise on the screen near the bottom right, counter-clockwise near the top right.
    Triangle({{0.5f, -1}, {1, -0.5f}, {1, -1}}, white);
    Triangle({{0.5f, 1}, {1, 0.5f}, {1, 1}}, white);
    shell->assign(size_t(kWidth) * kHeight * 4, 0);
    device->assign(size_t(kWidth) * kHeight * 4, 0);
    EXPECT_TRUE(ShellReadBackBuffer(0, 0, i32(kWidth), i32(kHeight), shell->data()));
    EXPECT_TRUE(d->ReadPixels(back, 0, 0, kWidth, kHeight, device->data()));
    EXPECT_EQ(d->TotalErrorCount(), 0u) << GpuErrorName(d->LastError());
  }

 private:
  void Viewport(u32 x, u32 y, u32 w, u32 h) {
    sGpuViewport v;
    v.m_fTopLeftX = f32(x);
    v.m_fTopLeftY = f32(y);
    v.m_fWidth = f32(w);
    v.m_fHeight = f32(h);
    m_pDevice->RSSetViewports(1, &v);
  }
  void Rect(f32 x0, f32 y0, f32 x1, f32 y1, f32 z, const f32 c[4]) {
    const f32 corners[6][2] = {{x0, y1}, {x1, y1}, {x0, y0}, {x1, y1}, {x1, y0}, {x0, y0}};  // clockwise
    std::vector<f32> v;
    for (const auto& p : corners) v.insert(v.end(), {p[0], p[1], z, c[0], c[1], c[2], c[3], 0, 0});
    Vertices(v);
  }
  void Triangle(const std::vector<std::array<f32, 2>>& corners, const f32 c[4]) {
    std::vector<f32> v;
    for (const auto& p : corners) v.insert(v.end(), {p[0], p[1], 0.5f, c[0], c[1], c[2], c[3], 0, 0});
    Vertices(v);
  }
  void Vertices(const std::vector<f32>& v) {
    sGpuMapped m;
    ASSERT_EQ(m_pDevice->Map(m_pVertices, GPU_MAP_WRITE_DISCARD, &m), GPU_OK);
    std::memcpy(m.m_pData, v.data(), v.size() * 4);
    m_pDevice->Unmap(m_pVertices);
    const u32 stride = 36, offset = 0;
    m_pDevice->IASetVertexBuffers(0, 1, &m_pVertices, &stride, &offset);
    m_pDevice->IASetPrimitiveTopology(GPU_TOPOLOGY_TRIANGLE_LIST);
    m_pDevice->Draw(u32(v.size() / 9), 0);
  }

  cGpuDevice* m_pDevice = nullptr;
  cGpuBuffer* m_pVertices = nullptr;
  bool m_bObjects = false;
};

TEST(WindowShell, WindowFramebufferIsTheBackBufferAndDrawsAsOurOwn) {
  using S = cBackBufferScene;
  if (!ShellCreateWindow("Telvaro.", kWindowWidth, kWindowHeight, false))
    GTEST_SKIP() << "no OpenGL 3.3 with clip control here";
  ShellAllowWindowBackBuffer(true);
  ASSERT_TRUE(ShellResizeBackBuffer(kWindowWidth, kWindowHeight));
  if (!ShellIsWindowBackBuffer())
    GTEST_SKIP() << "the window's framebuffer has not the back buffer's size, depth 24 and stencil 8 here";
  EXPECT_EQ(ShellGetBackBufferFramebuffer(), 0u);
  S scene;
  std::string failed;
  ASSERT_TRUE(scene.Create(&failed)) << failed;
  std::vector<u8> windowShell, windowDevice, ownShell, ownDevice;
  scene.Draw(&windowShell, &windowDevice);

  // Our own back buffer of the same size, and the same scene.
  ShellAllowWindowBackBuffer(false);
  ASSERT_TRUE(ShellResizeBackBuffer(i32(S::kWidth), i32(S::kHeight)));
  ASSERT_FALSE(ShellIsWindowBackBuffer());
  ASSERT_NE(ShellGetBackBufferFramebuffer(), 0u);
  scene.Draw(&ownShell, &ownDevice);
  EXPECT_TRUE(ownShell == ownDevice);
  // Top row first: what each part of the scene must have put where (in the middle of the grid cell).
  struct sPixel {
    const char* what;
    u32 x, y;
    u8 rgb[3];
  } const expected[] = {
      {"background, right of the blue", 44, 30, {51, 102, 153}},
      {"green, the viewport's top half", 12, 6, {0, 255, 0}},
      {"red, the viewport's bottom half", 12, 17, {255, 0, 0}},
      {"blue, left of the viewport", 4, 10, {0, 0, 255}},
      {"blue, below the viewport", 20, 30, {0, 0, 255}},
      {"background, right of the viewport", 44, 10, {51, 102, 153}},
      {"white, the clockwise triangle", 62, 46, {255, 255, 255}},
      {"background, the culled triangle", 62, 1, {51, 102, 153}},
  };
  for (const sPixel& p : expected) {
    SCOPED_TRACE(p.what);
    for (const std::vector<u8>* pixels : {&windowShell, &ownShell}) {
      const size_t x = p.x * S::kUnit + S::kUnit / 2, y = p.y * S::kUnit + S::kUnit / 2;
      const u8* px = pixels->data() + (y * S::kWidth + x) * 4;
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(px[c], p.rgb[c], 1) << "channel " << c;
      EXPECT_EQ(px[3], 255);
    }
  }

  // The choice follows the window's size at every resize, and at a present that finds it changed.
  ShellAllowWindowBackBuffer(true);
  ASSERT_TRUE(ShellResizeBackBuffer(i32(S::kWidth) / 2, i32(S::kHeight) / 2));
  EXPECT_FALSE(ShellIsWindowBackBuffer());
  ASSERT_TRUE(ShellResizeBackBuffer(i32(S::kWidth), i32(S::kHeight)));
  EXPECT_TRUE(ShellIsWindowBackBuffer());
  ShellAllowWindowBackBuffer(false);
  EXPECT_EQ(ShellPresent(0, false), SHELL_PRESENT_OK);
  EXPECT_FALSE(ShellIsWindowBackBuffer());
  EXPECT_NE(ShellGetBackBufferFramebuffer(), 0u);
  ShellAllowWindowBackBuffer(true);
  EXPECT_EQ(ShellPresent(0, false), SHELL_PRESENT_OK);
  EXPECT_TRUE(ShellIsWindowBackBuffer());
  EXPECT_EQ(ShellBackBufferWidth(), i32(S::kWidth));
}

}  // namespace
