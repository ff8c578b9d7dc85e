// Pixel tests on the GL backend: the globe's centre lit and a corner black, a fade quad darkening by its
// alpha, and a scorch mark landing in the row of its latitude with north at the top.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "render/shader_library.h"
#include "game/shell.h"
#include "platform/gpu/gpu.h"
#include "render/buffer_rings.h"
#include "render/cameras.h"
#include "render/globe_harness_local.h"
#include "render/globe_patches.h"
#include "render/globe_surface.h"
#include "render/render_states.h"
#include "render/scorch_marks.h"
#include "render/screen_passes.h"
#include "render/sky.h"
#include "render_device_fixture.h"
#include "tests/fixtures/test_images.h"
#include "tests/render/gl_test_device.h"

namespace {

// A one-colour 24-bit BMP.
void WriteBmp(const std::string& path, u32 w, u32 h, u8 r, u8 g, u8 bl) {
  std::vector<u8> rgb;
  for (u32 i = 0; i < w * h; ++i) rgb.insert(rgb.end(), {r, g, bl});
  test_images::WriteFile(path, test_images::MakeBmp24(w, h, rgb));
}
// A one-colour RGBA8 DDS with a DX10 header.
void WriteDds(const std::string& path, u32 w, u32 h, u8 r, u8 g, u8 bl, u8 a) {
  std::vector<u8> texels;
  for (u32 i = 0; i < w * h; ++i) texels.insert(texels.end(), {r, g, bl, a});
  test_images::WriteFile(path, test_images::MakeDds(w, h, texels, true, 28));
}

class GlRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!HaveGlContext(&why)) GTEST_SKIP() << "no GL 3.3 core context here: " << why;
    m_pDevice = GpuCreateDevice(GPU_BACKEND_GL);
    if (m_pDevice == nullptr) GTEST_SKIP() << "no GL device with clip control here";
    m_Folder = (std::filesystem::temp_directory_path() / ("telvaro-render-gl-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(m_Folder + "/textures");
    WriteBmp(m_Folder + "/textures/whitepixel.bmp", 4, 4, 255, 255, 255);
    WriteBmp(m_Folder + "/textures/world.bmp", 512, 256, 255, 255, 255);
    WriteDds(m_Folder + "/textures/scorchmark.dds", 8, 8, 0, 0, 0, 255);
    g_nBackBufferWidth = 64;
    g_nBackBufferHeight = 48;
    inputs->backBufferWidth = 64;
    inputs->backBufferHeight = 48;
    std::string failed;
    ASSERT_TRUE(CreateTestDeviceObjects(m_pDevice, m_Folder.c_str(), &failed)) << failed;
    m_bCreated = true;
  }
  void TearDown() override {
    if (m_bCreated) DestroyTestDeviceObjects();
    cRenderStates::m_pDevice = nullptr;
    if (m_pDevice != nullptr) GpuDestroyDevice(m_pDevice);
    std::error_code ec;
    if (!m_Folder.empty()) std::filesystem::remove_all(m_Folder, ec);
  }
  cFixedRenderInputs inputs;
  cGpuDevice* m_pDevice = nullptr;
  bool m_bCreated = false;
  std::string m_Folder;
};

TEST_F(GlRenderTest, FadeQuadDarkensByItsAlpha) {
  cGpuRenderTargetView* main = cRenderStates::m_pRTView_Main_Screen;
  ASSERT_NE(main, nullptr);
  m_pDevice->OMSetRenderTargets(1, &main, cRenderStates::m_pDSV_Main_Screen);
  SetViewportToBackBuffer();
  const f32 white[4] = {1, 1, 1, 1};
  m_pDevice->ClearRenderTargetView(main, white);
  ResetConstantBufferRingsForFrame();
  ResetVertexBufferRings();
  RenderFadeQuad(0.25f);
  u8 px[4] = {};
  ASSERT_TRUE(m_pDevice->ReadPixels(main, 32, 24, 1, 1, px));
  EXPECT_NEAR(px[0], 64, 3);
  EXPECT_NEAR(px[2], 64, 3);
}

TEST_F(GlRenderTest, ScorchMarkLandsInTheRowOfItsLatitudeWithNorthAtTheTop) {
  cGpuRenderTargetView* world = cRenderStates::m_apRTViews[1];
  ASSERT_NE(world, nullptr);
  ResetConstantBufferRingsForFrame();
  ResetVertexBufferRings();
  // 45° north, on the meridian of azimuth π (longitude 0): u 0.5, v 0.75, five rows high.
  const f32 p[3] = {0.70710678f, 0.0f, 0.70710678f};
  StampScorchMark(p);
  EXPECT_EQ(cRenderStates::m_bWorldTextureScorched, 1);
  std::vector<u8> px(512 * 256 * 4);
  ASSERT_TRUE(m_pDevice->ReadPixels(world, 0, 0, 512, 256, px.data()));
  auto at = [&](int x, int y) { return px[(size_t(y) * 512 + x) * 4]; };
  EXPECT_LT(at(256, 64), 40);    // row (1 - 0.75) × 256 from the top
  EXPECT_GT(at(256, 192), 200);  // the mirrored southern row is untouched
  EXPECT_GT(at(100, 64), 200);   // and so is the same row far from the mark
  EXPECT_GT(at(256, 56), 200);   // and the rows above and below the mark
  EXPECT_GT(at(256, 72), 200);
  SetDeviceDataFolder(m_Folder.c_str());
  ReloadWorldTextureIfScorched();
  SetDeviceDataFolder(nullptr);
  EXPECT_EQ(cRenderStates::m_bWorldTextureScorched, 0);
  world = cRenderStates::m_apRTViews[1];
  ASSERT_NE(world, nullptr);
  ASSERT_TRUE(m_pDevice->ReadPixels(world, 0, 0, 512, 256, px.data()));
  EXPECT_GT(at(256, 64), 200);
}

TEST(GlGlobe, CentreOfTheGlobeIsLitAndACornerIsBlack) {
  SKIP_WITHOUT_GL_AND_GLOBE_DATA();
  cGlobeHarness harness;
  ASSERT_TRUE(OpenGlobeHarness(harness, 160, 120));
  // The start view over Europe at the farthest zoom, the sun above it.
  const f32 europe[3] = {0.6957847f, -0.0944609f, 0.7120118f};
  harness.SetView(europe, 5.0f, std::atan2(europe[0], europe[1]));
  for (int i = 0; i < 3; ++i) harness.RenderFrame();
  std::vector<u8> rgba;
  ASSERT_TRUE(harness.ReadBackBuffer(&rgba));
  auto lum = [&](int x, int y) {
    const u8* p = &rgba[(size_t(y) * 160 + x) * 4];
    return (int(p[0]) + p[1] + p[2]) / 3;
  };
  EXPECT_GT(lum(80, 60), 40);
  int corner = 0;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) corner += lum(x, y);
  EXPECT_LT(corner / 16, 25);
}

TEST(GlGlobe, ThePoleSeenFromAboveHasNoRays) {
  SKIP_WITHOUT_GL_AND_GLOBE_DATA();
  cGlobeHarness harness;
  const i32 w = 256, h = 192;
  ASSERT_TRUE(OpenGlobeHarness(harness, w, h));
  // Straight above the north pole, the sun over the equator; the pole lies at the middle of the view.
  const f32 pole[3] = {0.0174f, 0.0f, 0.99985f};
  harness.SetView(pole, 3.0f, 0.0f);
  for (int i = 0; i < 6; ++i) harness.RenderFrame();
  std::vector<u8> rgba;
  ASSERT_TRUE(harness.ReadBackBuffer(&rgba));
  auto lum = [&](f32 x, f32 y) {
    const int xi = int(x + 0.5f), yi = int(y + 0.5f);
    const u8* p = &rgba[(size_t(yi) * w + xi) * 4];
    return f32(int(p[0]) + p[1] + p[2]) / 3.0f;
  };
  // Rays from the pole change the brightness from one step around a small circle to the next; the
  // pole's ice and the clouds over it change slowly.
  for (const f32 radius : {8.0f, 16.0f}) {
    const int steps = 180;
    f32 jumps = 0.0f;
    for (int i = 0; i < steps; ++i) {
      const f32 a0 = 6.2831853f * f32(i) / steps, a1 = 6.2831853f * f32(i + 1) / steps;
      jumps += std::fabs(lum(w / 2 + radius * std::cos(a0), h / 2 + radius * std::sin(a0)) -
                         lum(w / 2 + radius * std::cos(a1), h / 2 + radius * std::sin(a1)));
    }
    EXPECT_LT(jumps / steps, 4.0f) << "radius " << radius;
  }
}

// The globe surface drawn with its variants by the sun gives the pixels the full shaders give: a
// view across the terminator, close (the detailed patches) and from afar (the whole globe by
// patches), each with patches wholly by day, wholly by night and on the terminator. The two draws
// follow one another on the same frame (the clouds move from frame to frame).
TEST(GlGlobe, TheSurfaceVariantsGiveTheFullShadersPixels) {
  SKIP_WITHOUT_GL_AND_GLOBE_DATA();
  const i32 w = 256, h = 192;
  cGlobeHarness harness;
  ASSERT_TRUE(OpenGlobeHarness(harness, w, h));
  cGpuPixelShader** ps = cRenderStates::m_apPixelShaders;
  // Each variant of the surface and the whole shader it stands for.
  const struct {
    i32 variant, whole;
  } variants[] = {{PS_LAND_DAY, PS_LAND},        {PS_LAND_NIGHT, PS_LAND},         {PS_WATER_NIGHT, PS_WATER},
                  {PS_WATER_DAY, PS_WATER},      {PS_LAND_NOGLOW, PS_LAND},        {PS_LAND_NIGHT_NOGLOW, PS_LAND},
                  {PS_WATER_NOGLOW, PS_WATER},   {PS_WATER_NIGHT_NOGLOW, PS_WATER}};
  std::vector<cGpuPixelShader*> kept;
  for (const auto& v : variants) kept.push_back(ps[v.variant]);
  for (cGpuPixelShader* p : kept) ASSERT_NE(p, nullptr);
  cGpuDevice* dev = harness.Device();
  cGpuRenderTargetView* main = cRenderStates::m_pRTView_Main_Screen;
  auto drawSurface = [&](bool useVariants, std::vector<u8>* rgba) {
    if (!useVariants)
      for (const auto& v : variants) ps[v.variant] = ps[v.whole];
    dev->OMSetRenderTargets(1, &main, cRenderStates::m_pDSV_Main_Screen);
    SetViewportToBackBuffer();
    static const f32 kBlack[4] = {0, 0, 0, 1};
    dev->ClearRenderTargetView(main, kBlack);
    dev->ClearDepthStencilView(cRenderStates::m_pDSV_Main_Screen, GPU_CLEAR_DEPTH | GPU_CLEAR_STENCIL, 1.0f, 0);
    static const f32 kZero[3] = {0, 0, 0};
    RenderGlobeSurface(THREAD_SLOT_MAIN, g_pGlobeCam, kZero, false);
    rgba->assign(size_t(w) * h * 4, 0);
    EXPECT_TRUE(dev->ReadPixels(main, 0, 0, u32(w), u32(h), rgba->data()));
    for (size_t i = 0; i < kept.size(); ++i) ps[variants[i].variant] = kept[i];
  };
  const f32 europe[3] = {0.6957847f, -0.0944609f, 0.7120118f};
  // The sun over the Atlantic's far side: the terminator runs through eastern Europe.
  const f32 sunAngle = std::atan2(europe[0], europe[1]) - 1.5f;
  for (const f32 zoom : {1.0f, 3.0f}) {
    SCOPED_TRACE(zoom);
    harness.SetView(europe, zoom, sunAngle);
    for (int i = 0; i < 3; ++i) harness.RenderFrame();
    std::vector<u8> full, chosen;
    drawSurface(false, &full);
    drawSurface(true, &chosen);
    int lights[3] = {0, 0, 0};
    for (i32 y = 0; y < GLOBE_PATCHES_Y; ++y)
      for (i32 x = 0; x < GLOBE_PATCHES_X; ++x)
        if (IsGlobePatchVisible(x, y))
          ++lights[ChooseGlobeSurfaceLight(g_aGlobePatchCentres[x][y], GetGlobePatchCapRadius(y), g_vSunDirection)];
    EXPECT_GT(lights[GLOBE_SURFACE_WHOLLY_DAY], 0);
    EXPECT_GT(lights[GLOBE_SURFACE_WHOLLY_NIGHT], 0);
    EXPECT_GT(lights[GLOBE_SURFACE_FULL], 0);
    int differing = 0, worst = 0, drawn = 0, bright = 0;
    for (size_t i = 0; i < full.size(); ++i) {
      const int d = std::abs(int(full[i]) - int(chosen[i]));
      worst = std::max(worst, d);
      if (d > 1) ++differing;
      if (i % 4 == 0) drawn += std::max({full[i], full[i + 1], full[i + 2]}) > 0;
      if (i % 4 == 0) bright += std::max({full[i], full[i + 1], full[i + 2]}) > 40;
    }
    EXPECT_GT(drawn, w * h / 4);  // the globe is in the picture, lit in part
    EXPECT_GT(bright, w * h / 20);
    EXPECT_EQ(differing, 0) << "the worst channel differs by " << worst;
  }
}


// The surface drawn only by the cells of its patches that the camera sees gives the pixels of every
// patch drawn whole: the start view close (the detailed patches) and from afar (the whole globe by
// patches), and a close-up's low camera, shaken, just above the ground.
TEST(GlGlobe, CulledPatchCellsGiveTheWholePatchesPixels) {
  SKIP_WITHOUT_GL_AND_GLOBE_DATA();
  const i32 w = 256, h = 192;
  cGlobeHarness harness;
  ASSERT_TRUE(OpenGlobeHarness(harness, w, h));
  cGpuDevice* dev = harness.Device();
  cGpuRenderTargetView* main = cRenderStates::m_pRTView_Main_Screen;
  auto draw = [&](const cBaseCam* camera, const f32 origin[3], bool sheetPass, bool cells, std::vector<u8>* rgba) {
    SetGlobePatchCellCulling(cells);
    dev->OMSetRenderTargets(1, &main, cRenderStates::m_pDSV_Main_Screen);
    SetViewportToBackBuffer();
    static const f32 kBlack[4] = {0, 0, 0, 1};
    dev->ClearRenderTargetView(main, kBlack);
    dev->ClearDepthStencilView(cRenderStates::m_pDSV_Main_Screen, GPU_CLEAR_DEPTH | GPU_CLEAR_STENCIL, 1.0f, 0);
    RenderGlobeSurface(THREAD_SLOT_MAIN, camera, origin, sheetPass);
    SetGlobePatchCellCulling(true);
    rgba->assign(size_t(w) * h * 4, 0);
    EXPECT_TRUE(dev->ReadPixels(main, 0, 0, u32(w), u32(h), rgba->data()));
  };
  auto compare = [&](const std::vector<u8>& whole, const std::vector<u8>& culled) {
    int differing = 0, drawn = 0;
    for (size_t i = 0; i < whole.size(); i += 4) {
      differing += std::memcmp(&whole[i], &culled[i], 3) != 0;
      drawn += std::max({whole[i], whole[i + 1], whole[i + 2]}) > 0;
    }
    EXPECT_GT(drawn, w * h / 2);
    EXPECT_EQ(differing, 0);
  };
  const f32 europe[3] = {0.6957847f, -0.0944609f, 0.7120118f};
  static const f32 kZero[3] = {0, 0, 0};
  for (const f32 zoom : {1.0f, 3.0f}) {
    SCOPED_TRACE(zoom);
    harness.SetView(europe, zoom, std::atan2(europe[0], europe[1]));
    for (int i = 0; i < 3; ++i) harness.RenderFrame();
    std::vector<u8> whole, culled;
    draw(g_pGlobeCam, kZero, false, false, &whole);
    draw(g_pGlobeCam, kZero, false, true, &culled);
    compare(whole, culled);
  }
  // A close-up's camera: 12 units behind and 4 above a point of Europe, looking down at it past the
  // surface's edge, in the space the close-up draws in (the point at the origin).
  cBaseCam closeUp{};
  closeUp.fov = 0.8f, closeUp.aspect = f32(w) / f32(h), closeUp.nearZ = 0.1f, closeUp.farZ = 400.0f;
  BuildPerspectiveMatrix(closeUp.projection, closeUp.fov, closeUp.aspect, closeUp.nearZ, closeUp.farZ);
  const f32 east[3] = {0.1345f, 0.9909f, 0.0f};  // across the point's up, near enough at right angles
  f32 up[3], forward[3], right[3];
  for (int k = 0; k < 3; ++k) up[k] = europe[k];
  for (int k = 0; k < 3; ++k) forward[k] = 0.95f * east[k] - 0.31f * up[k];
  const f32 fl = std::sqrt(forward[0] * forward[0] + forward[1] * forward[1] + forward[2] * forward[2]);
  for (f32& f : forward) f /= fl;
  right[0] = up[1] * forward[2] - up[2] * forward[1];
  right[1] = up[2] * forward[0] - up[0] * forward[2];
  right[2] = up[0] * forward[1] - up[1] * forward[0];
  const f32 rl = std::sqrt(right[0] * right[0] + right[1] * right[1] + right[2] * right[2]);
  for (f32& r : right) r /= rl;
  f32 camUp[3] = {forward[1] * right[2] - forward[2] * right[1], forward[2] * right[0] - forward[0] * right[2],
                  forward[0] * right[1] - forward[1] * right[0]};
  if (camUp[0] * up[0] + camUp[1] * up[1] + camUp[2] * up[2] < 0.0f)
    for (f32& u : camUp) u = -u;
  f32 eye[3];
  for (int k = 0; k < 3; ++k) eye[k] = -12.0f * forward[k] + 4.0f * up[k];
  closeUp.BuildViewWithShake(right, camUp, forward, eye, 40.0f, -30.0f, 25.0f);
  for (int k = 0; k < 3; ++k) closeUp.forward[k] = forward[k], closeUp.eye[k] = eye[k];
  std::vector<u8> whole, culled;
  draw(&closeUp, europe, true, false, &whole);
  draw(&closeUp, europe, true, true, &culled);
  compare(whole, culled);
}

}  // namespace
