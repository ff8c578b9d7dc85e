// Pixel tests of the world view on the GL backend: a mesh shows its outside, tile copy i sits where
// instance i puts it, and a close-up lands in its own atlas cell the right way up.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/globe_geometry.h"
#include "core/shell_state.h"
#include "core/vec3.h"
#include "platform/gpu/gpu.h"
#include "render/camera_control.h"
#include "render/buffer_rings.h"
#include "render/cameras.h"
#include "render/colours.h"
#include "render/globe_harness_local.h"
#include "render/globe_surface.h"
#include "render/render_states.h"
#include "render/shader_binders.h"
#include "render/shader_library.h"
#include "render/quad_queue.h"
#include "render/screen_passes.h"
#include "render/sky.h"
#include "tests/fixtures/test_images.h"
#include "tests/render/gl_test_device.h"
#include "tests/render/render_test_util.h"
#include "tests/world/world_fixture.h"
#include "world/unit_types.h"
#include "view/city_lights_file.h"
#include "view/globe_effects.h"
#include "view/info_tags.h"
#include "view/meshes.h"
#include "view/mini_renders.h"
#include "view/models.h"
#include "view/tiles.h"

namespace {

class GlViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveGlContext(nullptr)) GTEST_SKIP() << "no GL 3.3 core context here";
    m_pDevice = GpuCreateDevice(GPU_BACKEND_GL);
    if (m_pDevice == nullptr) GTEST_SKIP() << "no GL device with clip control here";
    m_Folder = (std::filesystem::temp_directory_path() / ("telvaro-view-gl-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(m_Folder + "/textures");
    std::vector<u8> white(4 * 4 * 3, 255);
    test_images::WriteFile(m_Folder + "/textures/whitepixel.bmp", test_images::MakeBmp24(4, 4, white));
    // A flags sheet whose cell 0 is red, in the upper half and among the tile flags of the lower half,
    // and every other texel blue; outline2 transparent.
    std::vector<u8> sheet(256 * 256 * 4);
    for (u32 y = 0; y < 256; ++y)
      for (u32 x = 0; x < 256; ++x) {
        u8* p = &sheet[(y * 256 + x) * 4];
        const bool cell0 = x < 32 && y % 128 < 32;
        p[0] = cell0 ? 255 : 0, p[1] = 0, p[2] = cell0 ? 0 : 255, p[3] = 255;
      }
    test_images::WriteFile(m_Folder + "/textures/flags_sheet.dds", test_images::MakeDds(256, 256, sheet, true, 28));
    std::vector<u8> clear(4 * 4 * 4, 0);
    test_images::WriteFile(m_Folder + "/textures/outline2.dds", test_images::MakeDds(4, 4, clear, true, 28));
    // The city lights' soft glow: bright in the middle, nothing left at the edge of its square.
    std::vector<u8> glow(64 * 64 * 4);
    for (u32 y = 0; y < 64; ++y)
      for (u32 x = 0; x < 64; ++x) {
        const f32 u = (f32(x) + 0.5f) / 32.0f - 1.0f, v = (f32(y) + 0.5f) / 32.0f - 1.0f;
        const f32 g = std::max(0.0f, std::exp(-3.0f * (u * u + v * v)) - std::exp(-3.0f));
        for (int c = 0; c < 4; ++c) glow[(y * 64 + x) * 4 + c] = u8(g * 255.0f + 0.5f);
      }
    test_images::WriteFile(m_Folder + "/textures/fontglow2.dds", test_images::MakeDds(64, 64, glow, true, 28));
    g_nBackBufferWidth = 64;
    g_nBackBufferHeight = 64;
    m_Inputs->backBufferWidth = 64;
    m_Inputs->backBufferHeight = 64;
    std::string failed;
    ASSERT_TRUE(CreateTestDeviceObjects(m_pDevice, m_Folder.c_str(), &failed)) << failed;
    m_bCreated = true;
    ASSERT_TRUE(TileMeshes_OnD3D10CreateDevice(m_pDevice));
    cGpuRenderTargetView* main = cRenderStates::m_pRTView_Main_Screen;
    m_pDevice->OMSetRenderTargets(1, &main, cRenderStates::m_pDSV_Main_Screen);
    SetViewportToBackBuffer();
    const f32 black[4] = {0, 0, 0, 1};
    m_pDevice->ClearRenderTargetView(main, black);
    m_pDevice->ClearDepthStencilView(cRenderStates::m_pDSV_Main_Screen, GPU_CLEAR_DEPTH, 1.0f, 0);
    ResetConstantBufferRingsForFrame();
    ResetVertexBufferRings();
  }
  void TearDown() override {
    if (m_bCreated) {
      TileMeshes_OnD3D10DestroyDevice();
      DestroyTestDeviceObjects();
    }
    cRenderStates::m_pDevice = nullptr;
    if (m_pDevice != nullptr) GpuDestroyDevice(m_pDevice);
    std::error_code ec;
    if (!m_Folder.empty()) std::filesystem::remove_all(m_Folder, ec);
  }
  // A camera at eye looking along forward with up.
  void Camera(cBaseCam* cam, const f32 eye[3], const f32 f[3], const f32 u[3], f32 nearZ, f32 farZ) {
    cam->fov = 0.9f;
    cam->aspect = 1.0f;
    cam->nearZ = nearZ;
    cam->farZ = farZ;
    BuildPerspectiveMatrix(cam->projection, cam->fov, cam->aspect, nearZ, farZ);
    f32 r[3];
    Cross3(u, f, r);
    cam->BuildView(r, u, f, eye);
    Copy3(cam->eye, eye);
    Copy3(cam->forward, f);
  }
  u8 Red(int x, int y) {
    u8 px[4] = {};
    EXPECT_TRUE(m_pDevice->ReadPixels(cRenderStates::m_pRTView_Main_Screen, u32(x), u32(y), 1, 1, px));
    return px[0];
  }
  u8 Blue(int x, int y) {
    u8 px[4] = {};
    EXPECT_TRUE(m_pDevice->ReadPixels(cRenderStates::m_pRTView_Main_Screen, u32(x), u32(y), 1, 1, px));
    return px[2];
  }
  cFixedRenderInputs m_Inputs;
  cGpuDevice* m_pDevice = nullptr;
  bool m_bCreated = false;
  std::string m_Folder;
};

// The glow quad faces +z: seen from above it is drawn, from below it is culled (its outside is +z).
TEST_F(GlViewTest, AMeshShowsItsOutside) {
  const cMesh& quad = g_aTileMeshes[TILE_MESH_GLOW_QUAD];
  const f32 world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const f32 above[3] = {0, 0, 5}, down[3] = {0, 0, -1}, north[3] = {0, 1, 0};
  cBaseCam cam{};
  Camera(&cam, above, down, north, 0.1f, 100.0f);
  g_vSunDirection[0] = 0, g_vSunDirection[1] = 0, g_vSunDirection[2] = 1;
  const f32 p[3] = {0, 0, 1};
  SetupUnitsMeshPass(p, true);
  m_pDevice->RSSetState(cRenderStates::m_pRasterizerStateSolid);
  DrawMesh(world, &cam, &quad, 1.0f);
  EXPECT_GT(Red(32, 32), 20);
  const f32 black[4] = {0, 0, 0, 1};
  m_pDevice->ClearRenderTargetView(cRenderStates::m_pRTView_Main_Screen, black);
  m_pDevice->ClearDepthStencilView(cRenderStates::m_pDSV_Main_Screen, GPU_CLEAR_DEPTH, 1.0f, 0);
  const f32 below[3] = {0, 0, -5}, up[3] = {0, 0, 1};
  Camera(&cam, below, up, north, 0.1f, 100.0f);
  SetupUnitsMeshPass(p, true);
  m_pDevice->RSSetState(cRenderStates::m_pRasterizerStateSolid);
  DrawMesh(world, &cam, &quad, 1.0f);
  EXPECT_LT(Red(32, 32), 5);
}

// The tile shadow's shader computes the soft square of the shadow texture it stands for: a shadow quad
// over the whole screen (each pixel on a texel of a 64-texel texture) has the texture's alpha there.
TEST_F(GlViewTest, TileShadowShaderIsTheShadowTexture) {
  cGpuBuffer* cb = g_cbTilesShadowInstances.GetNext();
  f32* c = static_cast<f32*>(MapRingBuffer(cb));
  ASSERT_NE(c, nullptr);
  std::fill(c, c + 2304 / 4, 0.0f);
  c[0] = c[5] = 1.0f / 1.3f;  // the quad's corners at +-1.3 onto the screen's edges
  c[10] = c[15] = 1.0f;
  c[256] = c[261] = c[266] = c[271] = 1.0f;
  c[512] = 1.0f;  // the shadow's own alpha
  UnmapRingBuffer(cb);
  const f32 zero[4] = {0, 0, 0, 0};
  m_pDevice->ClearRenderTargetView(cRenderStates::m_pRTView_Main_Screen, zero);
  SetShader_TilesShadowBatch();
  m_pDevice->VSSetConstantBuffers(0, 1, &cb);
  m_pDevice->RSSetState(cRenderStates::m_pRasterizerStateSolid_NoBackfaceCulling);
  m_pDevice->OMSetDepthStencilState(cRenderStates::m_pDepthStencilState_NoZTest, 0);
  m_pDevice->OMSetBlendState(cRenderStates::m_pBlendStateNoAlpha, zero, 0xFFFFFFFFu);
  m_pDevice->IASetPrimitiveTopology(GPU_TOPOLOGY_TRIANGLE_LIST);
  const cMesh& quads = g_aTileMeshes[TILE_MESH_SHADOW_QUAD_SET];
  const u32 stride = sizeof(cMeshVertex), offset = 0;
  cGpuBuffer* vb = quads.m_pVertexBuffer;
  m_pDevice->IASetVertexBuffers(0, 1, &vb, &stride, &offset);
  m_pDevice->IASetIndexBuffer(quads.m_pIndexBuffer, GPU_FORMAT_R32_UINT, 0);
  m_pDevice->DrawIndexed(6, 0, 0);
  std::vector<u8> px(64 * 64 * 4);
  ASSERT_TRUE(m_pDevice->ReadPixels(cRenderStates::m_pRTView_Main_Screen, 0, 0, 64, 64, px.data()));
  // The texture's formula (the texture tool's) at each texel's centre.
  int worst = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const f64 u = (x + 0.5) / 32.0 - 1.0, v = (y + 0.5) / 32.0 - 1.0;
      const f64 ax = std::fabs(u) * 1.3, ay = std::fabs(v) * 1.3;
      const f64 d = std::max({ax - 1.0, ay - 1.0, (ax + ay - 1.9) / std::sqrt(2.0)});
      const int texel = int(std::lround(0.75 / (1.0 + std::exp(d * 9.0)) * 255.0));
      worst = std::max(worst, std::abs(int(px[(y * 64 + x) * 4 + 3]) - texel));
      EXPECT_EQ(px[(y * 64 + x) * 4], 0) << x << ", " << y;  // black
    }
  EXPECT_LE(worst, 1);
  EXPECT_GT(px[(32 * 64 + 32) * 4 + 3], 180);  // dark in the middle, 0.75 at most
  EXPECT_LT(px[(0 * 64 + 0) * 4 + 3], 5);      // nearly nothing left in the corners
}

// The city lights' shader computes the glow texture it stands for: a light quad over the whole screen
// (each pixel on its texel) comes out as the texture drawn there, within the texture's rounding.
TEST_F(GlViewTest, CityLightGlowShaderIsTheGlowTexture) {
  auto draw = [&](bool computed) {
    const f32 black[4] = {0, 0, 0, 1};
    m_pDevice->ClearRenderTargetView(cRenderStates::m_pRTView_Main_Screen, black);
    cGpuBuffer* vp = g_cbViewProjection.GetNext();
    f32* m = static_cast<f32*>(MapRingBuffer(vp));
    EXPECT_NE(m, nullptr);
    if (m == nullptr) return std::vector<u8>();
    for (int i = 0; i < 16; ++i) m[i] = i % 5 == 0 ? 1.0f : 0.0f;
    UnmapRingBuffer(vp);
    m_pDevice->VSSetConstantBuffers(0, 1, &vp);
    const u32 stride = computed ? SetShader_Sprites3dGlow() : SetShader_Sprites3d(), offset = 0;
    cGpuShaderResourceView* glow = cRenderStates::m_apSRViews[23];
    m_pDevice->PSSetShaderResources(0, 1, &glow);
    cGpuSamplerState* sampler = cRenderStates::m_pSamplerState_Default;
    m_pDevice->PSSetSamplers(0, 1, &sampler);
    m_pDevice->RSSetState(cRenderStates::m_pRasterizerStateSolid_NoBackfaceCulling);
    m_pDevice->OMSetDepthStencilState(cRenderStates::m_pDepthStencilState_NoZTest, 0);
    m_pDevice->OMSetBlendState(cRenderStates::m_pBlendStateAdditive, nullptr, 0xFFFFFFFFu);
    m_pDevice->IASetPrimitiveTopology(GPU_TOPOLOGY_TRIANGLE_LIST);
    cGpuBuffer* vb = g_vbMidRing.GetNext();
    auto* v = static_cast<cSpriteVertex*>(MapRingBuffer(vb));
    EXPECT_NE(v, nullptr);
    if (v == nullptr) return std::vector<u8>();
    const f32 corner[6][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}, {1, -1}, {-1, 1}};
    for (int k = 0; k < 6; ++k)
      v[k] = {{corner[k][0], corner[k][1], 0.5f}, {1.0f, 0.8f, 0.5f, 1.0f}, {(corner[k][0] + 1) * 0.5f, (1 - corner[k][1]) * 0.5f}, 0.0f};
    UnmapRingBuffer(vb);
    m_pDevice->IASetVertexBuffers(0, 1, &vb, &stride, &offset);
    m_pDevice->Draw(6, 0);
    std::vector<u8> px(64 * 64 * 4);
    EXPECT_TRUE(m_pDevice->ReadPixels(cRenderStates::m_pRTView_Main_Screen, 0, 0, 64, 64, px.data()));
    return px;
  };
  const std::vector<u8> texture = draw(false), computed = draw(true);
  ASSERT_EQ(texture.size(), computed.size());
  int worst = 0;
  for (size_t i = 0; i < texture.size(); ++i)
    if (i % 4 != 3) worst = std::max(worst, std::abs(int(texture[i]) - int(computed[i])));
  EXPECT_LE(worst, 2);
  EXPECT_GT(computed[(32 * 64 + 32) * 4], 230);                  // bright in the middle
  EXPECT_EQ(computed[(1 * 64 + 1) * 4], 0);                      // nothing in the corners
  EXPECT_NEAR(computed[(32 * 64 + 32) * 4 + 2], 0.5 * computed[(32 * 64 + 32) * 4], 2);  // the vertex colour
}

// The city lights through the globe surface from their map come out as their glow squares drawn
// straight over the surface: the same soft glows in the same places, added to what the surface shows,
// over land and sea. A small globe view at midnight over Europe, close enough for each glow to span
// dozens of pixels; the lights stand unevenly (a brighter one, two dimmer ones that overlap), so that
// a map read mirrored, shifted or stretched shows. They differ by the map's filtering (a glow spans
// about 18 of its texels, so the bilinear lookup misses the glow's curve by a few hundredths of its
// peak), the half floats' rounding and the squares lying flat where the surface curves away under
// them: a few 8-bit steps at most.
eCityGlowWay g_eDrawnWay = CITY_GLOW_NONE;
void DrawSurfaceAndLights() {
  static const f32 kZero[3] = {0, 0, 0};
  SetCityGlowWayOverride(g_eDrawnWay);
  ChooseCityGlowForFrame();
  RenderGlobeSurface(THREAD_SLOT_MAIN, g_pGlobeCam, kZero, false);
  RenderCityGlow(0);
  SetCityGlowWayOverride(CITY_GLOW_NONE);
}

TEST(GlCityLights, TheMapThroughTheSurfaceLooksAsTheSquares) {
  SKIP_WITHOUT_GL_AND_GLOBE_DATA();
  const i32 w = 160, h = 120;
  cGlobeHarness harness;
  ASSERT_TRUE(OpenGlobeHarness(harness, w, h));
  const f32 europe[3] = {0.6957847f, -0.0944609f, 0.7120118f};
  harness.SetView(europe, 0.0f, std::atan2(-europe[0], -europe[1]));  // midnight under the camera
  g_fFlicker = 0.0f;
  for (int i = 0; i < 3; ++i) harness.RenderFrame();
  // Lights about the view's centre: one bright over the land, two dim ones overlapping over the sea
  // south of it.
  f32 east[3], north[3];
  MakeTangentFrameFromPole(europe, north, east);
  const f32 offsets[3][2] = {{0.01f, 0.01f}, {-0.01f, -0.05f}, {-0.002f, -0.048f}};
  std::vector<f32> positions, brightness = {0.7f, 0.4f, 0.35f};
  for (const auto& o : offsets) {
    f32 p[3];
    for (int k = 0; k < 3; ++k) p[k] = europe[k] + east[k] * o[0] + north[k] * o[1];
    ScaleToUnit3(p);
    positions.insert(positions.end(), {p[0], p[1], p[2]});
  }
  const std::string path = std::string(::testing::TempDir()) + "/cityglow-gl";
  test_images::WriteFile(path, EncodeCityLights(positions.data(), brightness.data(), 3));
  LoadCityGlow(path.c_str());
  ASSERT_EQ(GetCityLightCount(), 3u);
  g_eDrawnWay = CITY_GLOW_BAKED;
  const std::vector<u8> baked = harness.DrawAloneOnBlack(DrawSurfaceAndLights);
  EXPECT_EQ(GetCityGlowWay(), CITY_GLOW_BAKED);
  g_eDrawnWay = CITY_GLOW_SPRITES;
  const std::vector<u8> squares = harness.DrawAloneOnBlack(DrawSurfaceAndLights);
  EXPECT_EQ(GetCityGlowWay(), CITY_GLOW_SPRITES);
  LoadCityGlow((std::string(::testing::TempDir()) + "/no lights").c_str());
  const std::vector<u8> dark = harness.DrawAloneOnBlack(DrawSurfaceAndLights);
  ASSERT_EQ(baked.size(), size_t(w) * h * 4);
  ASSERT_EQ(squares.size(), baked.size());
  ASSERT_EQ(dark.size(), baked.size());
  // The lights show: many pixels brighter than the night's surface, the brightest by far.
  int lit = 0, brightest = 0, worst = 0;
  double sum = 0;
  for (size_t i = 0; i < baked.size(); ++i) {
    if (i % 4 == 3) continue;  // alpha is not shown
    const int added = int(squares[i]) - int(dark[i]);
    brightest = std::max(brightest, added);
    if (i % 4 == 0) lit += added > 20;
    const int d = std::abs(int(baked[i]) - int(squares[i]));
    worst = std::max(worst, d);
    sum += d;
  }
  EXPECT_GT(brightest, 120);
  EXPECT_GT(lit, 400);
  EXPECT_LE(worst, 6);
  EXPECT_LT(sum / (w * h * 3.0), 0.2);
}

// Two flag tiles: tile 0 (red flag) left of tile 1 (blue flag) on the screen, as their instances put
// them; neither copy draws at the other's place.
class GlTileTest : public GlViewTest {
 protected:
  void SetUp() override {
    GlViewTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    m_World.SetUp();
  }
  void TearDown() override {
    if (m_bCreated) m_World.TearDown();
    GlViewTest::TearDown();
  }
  struct cWorld : WorldTest {
    void SetUp() override { WorldTest::SetUp(); }
    void TearDown() override { WorldTest::TearDown(); }
    void TestBody() override {}
    using WorldTest::Army;
  } m_World;
};

TEST_F(GlTileTest, TileCopyISitsAtInstanceI) {
  cUnit* a = m_World.Army(UNIT_CAVALRY, 1, -200, 0);
  cUnit* b = m_World.Army(UNIT_CAVALRY, 2, 200, 0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  a->m_fStackKey = b->m_fStackKey = 0;
  a->m_fStackOffset = b->m_fStackOffset = 0;
  a->m_fCombatFactor = b->m_fCombatFactor = 1.0f;
  g_aPlayers[1].m_nFlagPicture = 0;  // red
  g_aPlayers[2].m_nFlagPicture = 5;  // blue
  cGlobeCam cam{};
  const f32 eye[3] = {430, 0, 0}, f[3] = {-1, 0, 0}, up[3] = {0, 0, 1};
  Camera(&cam, eye, f, up, 1.0f, 1000.0f);
  cGlobeCam* saved = g_pGlobeCam;
  g_pGlobeCam = &cam;
  g_fCameraZoom = 0.0f;
  cUnit* units[2] = {a, b};
  const f32 alphas[2] = {1, 1};
  m_pDevice->RSSetState(cRenderStates::m_pRasterizerStateSolid);
  const f32 zero[4] = {0, 0, 0, 0};
  m_pDevice->OMSetBlendState(cRenderStates::m_pBlendStateNoAlpha, zero, 0xFFFFFFFFu);
  m_pDevice->OMSetDepthStencilState(cRenderStates::m_pDepthStencilState, 0);
  cGpuSamplerState* sampler = cRenderStates::m_pSamplerState_Default;
  m_pDevice->PSSetSamplers(0, 1, &sampler);
  m_pDevice->IASetPrimitiveTopology(GPU_TOPOLOGY_TRIANGLE_LIST);
  RenderTilesFlagOnlyBatch(0, 2, units, alphas);
  g_pGlobeCam = saved;
  ResetTileQueues();
  // Each army's own screen point shows its own flag: copy i is placed by instance i.
  auto pixelOf = [&cam](const cUnit* u, int* x, int* y) {
    const f32 p[3] = {u->m_afPosition[0] * 400, u->m_afPosition[1] * 400, u->m_afPosition[2] * 400};
    f32 c[4];
    for (int j = 0; j < 4; ++j)
      c[j] = p[0] * cam.viewProjection[j] + p[1] * cam.viewProjection[4 + j] + p[2] * cam.viewProjection[8 + j] +
             cam.viewProjection[12 + j];
    *x = int((c[0] / c[3] + 1) * 32);
    *y = int((1 - c[1] / c[3]) * 32);
  };
  int ax, ay, bx, by;
  pixelOf(a, &ax, &ay);
  pixelOf(b, &bx, &by);
  ASSERT_GT(std::abs(ax - bx), 20);
  EXPECT_GT(Red(ax, ay), 150);
  EXPECT_LT(Blue(ax, ay), 80);
  EXPECT_GT(Blue(bx, by), 150);
  EXPECT_LT(Red(bx, by), 80);
}

// The flag globes drawn sixteen spheres a draw come out as when each globe and each shell had its own
// draw: three cities, one blinking, one with a small flag cell (half the sphere's uv), their globes
// and see-through shells overlapping.
TEST_F(GlTileTest, BatchedFlagGlobesMatchTheGlobesDrawnOneByOne) {
  g_aPlayers[1].m_nFlagPicture = 0;   // a large cell, red
  g_aPlayers[2].m_nFlagPicture = 81;  // a small cell, red at its origin's column, blue one cell further
  cGlobeCam cam{};
  const f32 eye[3] = {416, 0, 0}, f[3] = {-1, 0, 0}, up[3] = {0, 0, 1};
  Camera(&cam, eye, f, up, 1.0f, 1000.0f);
  cGlobeCam* saved = g_pGlobeCam;
  g_pGlobeCam = &cam;
  g_fCameraZoom = 0.0f;
  g_vSunDirection[0] = 1, g_vSunDirection[1] = 0, g_vSunDirection[2] = 0;
  const cFlagGlobe globes[3] = {{{405, -2.0f, 0.5f}, 1, 0, 1.2f}, {{405, -0.4f, 0.0f}, 2, 1, 1.0f},
                                {{404, 2.5f, -1.0f}, 2, 0, 1.4f}};
  auto render = [&](bool batched) {
    const f32 black[4] = {0, 0, 0, 1};
    m_pDevice->ClearRenderTargetView(cRenderStates::m_pRTView_Main_Screen, black);
    m_pDevice->ClearDepthStencilView(cRenderStates::m_pDSV_Main_Screen, GPU_CLEAR_DEPTH, 1.0f, 0);
    if (batched) {
      for (u32 i = 0; i < 3; ++i) g_aFlagGlobeQueue[i] = globes[i];
      g_nFlagGlobeQueueCount = 3;
      RenderFacilityFlagGlobes(0);
    } else {
      m_pDevice->RSSetState(cRenderStates::m_pRasterizerStateSolid);
      for (const cFlagGlobe& g : globes) {
        sFlagGlobeSpheres spheres;
        GetFlagGlobeSpheres(g, &cam, g_fCameraZoom, &spheres);
        for (int part = 0; part < 2; ++part) {
          const i32 picture = spheres.picture[part];
          SetupFlagGlobePass(spheres.unit, picture, part == 1, spheres.blink);
          DrawMesh(spheres.world[part], &cam, &g_aTileMeshes[picture < 16 ? TILE_MESH_SPHERE_LARGE : TILE_MESH_SPHERE_SMALL],
                   1.0f);
        }
      }
    }
    std::vector<u8> pixels(64 * 64 * 4);
    EXPECT_TRUE(m_pDevice->ReadPixels(cRenderStates::m_pRTView_Main_Screen, 0, 0, 64, 64, pixels.data()));
    return pixels;
  };
  const std::vector<u8> batched = render(true), single = render(false);
  g_pGlobeCam = saved;
  int drawn = 0, worst = 0;
  for (size_t i = 0; i < single.size(); i += 4) {
    drawn += single[i] + single[i + 1] + single[i + 2] > 0;
    for (size_t c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(batched[i + c]) - int(single[i + c])));
  }
  EXPECT_GT(drawn, 600);  // the globes fill a good part of the picture
  EXPECT_LE(worst, 1) << drawn;
}

// An info tag shows its owner's flag from the flags sheet in a band along its top, over its own
// picture (here plain white), which fills the rest.
TEST_F(GlTileTest, AnInfoTagShowsItsFlagInItsTopBand) {
  cUnit* tank = m_World.Army(UNIT_CAVALRY, 1, 0, 0);
  ASSERT_NE(tank, nullptr);
  tank->m_fCombatFactor = 1.0f;
  g_aPlayers[1].m_nFlagPicture = 0;  // red
  g_fScreenDim = 0.0f;
  ResetQuadQueue();
  DrawEntityInfoTag(0, tank, nullptr, nullptr, 1, 0.5f, 0.5f, 0.25f, 0.25f, nullptr, -1.0f, -1, -1.0f, -1.0f, -1.0f,
                    cRenderStates::m_apSRViews[0], 0, 1.0f, INFO_TAG_NO_NAME | INFO_TAG_NO_STRENGTH | INFO_TAG_NO_MARKS);
  m_pDevice->RSSetState(cRenderStates::m_pRasterizerStateSolid);
  FlushQuadQueue(0, 1);
  ResetQuadQueue();
  // The tag covers rows and columns 16 to 48; its band the top 16% of it, rows 16 to 21.
  u8 band[4] = {}, body[4] = {};
  ASSERT_TRUE(m_pDevice->ReadPixels(cRenderStates::m_pRTView_Main_Screen, 32, 18, 1, 1, band));
  ASSERT_TRUE(m_pDevice->ReadPixels(cRenderStates::m_pRTView_Main_Screen, 32, 34, 1, 1, body));
  EXPECT_GT(band[0], 200);
  EXPECT_LT(band[1], 60);
  EXPECT_LT(band[2], 60);
  EXPECT_GT(body[0], 200);
  EXPECT_GT(body[1], 200);
  EXPECT_GT(body[2], 200);
}

// Close-ups rendered on the GL backend into their atlas. Pool slot 57 owns atlas 1 and its cells 14 and
// 15 (row 1, columns 4 and 5); every atlas starts green so that a stray write shows.
class GlCloseupTest : public GlTileTest {
 protected:
  static constexpr u32 kSlot = 57;
  void SetUp() override {
    GlTileTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ComputeMiniRenderViewSizes();
    ASSERT_TRUE(cMiniRenderSheets::OnD3D10CreateDevice(m_pDevice));
    m_bSheets = true;
    for (const cMiniRenderSheet& sheet : cMiniRenderSheets::m_aSheets) {
      ASSERT_NE(sheet.m_pRTV, nullptr);
      m_pDevice->ClearRenderTargetView(sheet.m_pRTV, kGreen);
    }
    m_iSavedModel = g_aUnitTypes[UNIT_CAVALRY].m_nModelIndex;
    m_iModel = GetUnitTypeModel(UNIT_CAVALRY);
    ASSERT_GE(m_iModel, 0);
    g_aUnitTypes[UNIT_CAVALRY].m_nModelIndex = m_iModel;
    m_SavedMesh = g_aModelMeshes[m_iModel];
    g_aModelMeshes[m_iModel] = cMesh{};
    g_iCameraZoomTarget = 5;  // the strength frame at its most opaque
    g_fSunAngleOverride = -1.0f;
    g_vSunDirection[0] = 1, g_vSunDirection[1] = 0, g_vSunDirection[2] = 0;  // noon over the army
    g_aPlayers[1].m_nFlagPicture = 0;  // red
    m_pArmy = m_World.Army(UNIT_CAVALRY, 1, 0, 0);
    ASSERT_NE(m_pArmy, nullptr);
  }
  void TearDown() override {
    if (m_bSheets) {
      ReleaseMesh(&g_aModelMeshes[m_iModel]);
      g_aModelMeshes[m_iModel] = m_SavedMesh;
      g_aUnitTypes[UNIT_CAVALRY].m_nModelIndex = m_iSavedModel;
      ResetMiniRenderPool();
      cMiniRenderSheets::OnD3D10DestroyDevice();
    }
    GlTileTest::TearDown();
  }
  // Renders the army's close-up in pool slot 57 through a camera behind it looking along its heading.
  cMiniRender& Render(f32 strength) {
    cMiniRender& m = Prepare(kSlot, strength);
    m.RenderToSheet(g_GameClock.timeMs);
    return m;
  }
  // The close-up of an army (the fixture's by default) in any pool slot, its camera updated, not yet
  // rendered.
  cMiniRender& Prepare(u32 slot, f32 strength, cUnit* army = nullptr) {
    if (army == nullptr) army = m_pArmy;
    cMiniRender& m = g_aMiniRenders[slot];
    if (!m.m_bInUse) {
      m.m_bInUse = 1;
      ++g_nMiniRenderCount;
    }
    m.Clear();
    army->m_fStrength = strength;
    army->m_nModelFrameFlags = 0;
    const PoolHandle h = GetUnitHandle(army);
    m.SetupUnitView(g_GameClock.timeMs, &h, 1);
    delete m.m_pCamera;
    m.m_pCamera = CreateMiniRenderCam(MINI_CAM_FOLLOW_BEHIND);
    EXPECT_NE(m.m_pCamera, nullptr);
    m.m_pCamera->InitFollow(40.0f, 0);
    m.m_pCamera->UpdateCamera(g_GameClock.timeMs, &m);
    m.m_iCell = 0;
    return m;
  }
  // The pixels of one cell of the close-up's atlas, top row first, RGBA.
  std::vector<u8> Cell(const cMiniRender& m, i32 cell) {
    const u32 w = u32(g_MiniRenderCellWidth), h = u32(g_MiniRenderCellHeight);
    std::vector<u8> px(w * h * 4);
    EXPECT_TRUE(m_pDevice->ReadPixels(cMiniRenderSheets::m_aSheets[m.m_iSheet].m_pRTV,
                                      u32(m.m_afCellU[cell] * 10.0f + 0.5f) * w, u32(m.m_afCellV[cell] * 10.0f + 0.5f) * h,
                                      w, h, px.data()));
    return px;
  }
  static const u8* At(const std::vector<u8>& px, int x, int y) { return &px[(y * g_MiniRenderCellWidth + x) * 4]; }
  static bool IsGreen(const u8* p) { return p[0] < 10 && p[1] > 245 && p[2] < 10; }

  static constexpr f32 kGreen[4] = {0, 1, 0, 1};
  bool m_bSheets = false;
  i32 m_iModel = -1, m_iSavedModel = -1;
  cMesh m_SavedMesh;
  cUnit* m_pArmy = nullptr;
};

// At a quarter strength the strength frame is filled from the top centre clockwise to the middle of the
// right side: in the atlas the cell's top right is the owner's red, the other corners are dim. Nothing
// is written outside the cell: the second cell beside it and the cells above and below stay green.
TEST_F(GlCloseupTest, ACloseupLandsInItsOwnCellTheRightWayUp) {
  cMiniRender& m = Render(0.25f);
  EXPECT_EQ(m.m_iSheet, 1);
  EXPECT_FLOAT_EQ(m.m_afCellU[0], 0.4f);
  EXPECT_FLOAT_EQ(m.m_afCellV[0], 0.1f);
  const std::vector<u8> px = Cell(m, 0);
  const int W = g_MiniRenderCellWidth, H = g_MiniRenderCellHeight;
  for (int y = 0; y < H; y += 4)
    for (int x = 0; x < W; x += 4) ASSERT_FALSE(IsGreen(At(px, x, y))) << x << ", " << y;
  const u8 topRight = At(px, W - 6, 4)[0], topLeft = At(px, 5, 4)[0];
  const u8 bottomRight = At(px, W - 6, H - 5)[0], bottomLeft = At(px, 5, H - 5)[0];
  EXPECT_GT(topRight, 150);
  EXPECT_GT(int(topRight), int(topLeft) + 60);
  EXPECT_GT(int(topRight), int(bottomRight) + 60);
  EXPECT_GT(int(topRight), int(bottomLeft) + 60);
  EXPECT_GT(At(px, W - 6, H / 2 - 8)[0], 150);  // the right side down to its middle
  EXPECT_LT(int(At(px, W - 6, H / 2 + 8)[0]), int(topRight) - 60);
  // The neighbours: the close-up's other cell, the cell to its left and the cells above and below.
  for (const std::vector<u8>& other : {Cell(m, 1)}) EXPECT_TRUE(IsGreen(At(other, W / 2, H / 2)));
  const u32 x0 = 4 * u32(W), y0 = u32(H);
  u8 p[4];
  const u32 probes[4][2] = {{x0 - 2, y0 + 10}, {x0 + 10, y0 - 2}, {x0 + 10, y0 + u32(H) + 1}, {x0 + 2 * u32(W) + 1, y0 + 10}};
  for (const auto& q : probes) {
    ASSERT_TRUE(m_pDevice->ReadPixels(cMiniRenderSheets::m_aSheets[1].m_pRTV, q[0], q[1], 1, 1, p));
    EXPECT_TRUE(IsGreen(p)) << q[0] << ", " << q[1];
  }
  ASSERT_TRUE(m_pDevice->ReadPixels(cMiniRenderSheets::m_aSheets[0].m_pRTV, x0 + 10, y0 + 10, 1, 1, p));
  EXPECT_TRUE(IsGreen(p));
}

// A frame renders all its close-ups into a row of temporary pictures, which reach their atlases at the
// next frame's close-ups: of three chosen close-ups, the last (in the third place of the row) comes out
// exactly as it does rendered alone; the two before it, of stronger armies, show their own pictures in
// their own cells. Until they land, no cell and no cell time has changed.
TEST_F(GlCloseupTest, EveryCloseupOfAFrameComesOutAsIfRenderedAlone) {
  const std::vector<u8> alone = Cell(Render(0.25f), 0);
  for (const cMiniRenderSheet& sheet : cMiniRenderSheets::m_aSheets) m_pDevice->ClearRenderTargetView(sheet.m_pRTV, kGreen);
  const u32 slots[3] = {kSlot + 2, kSlot + 4, kSlot};
  cUnit* armies[3] = {m_World.Army(UNIT_CAVALRY, 1, 0, 0), m_World.Army(UNIT_CAVALRY, 1, 0, 0), m_pArmy};
  for (u32 k = 0; k < 3; ++k) {
    ASSERT_NE(armies[k], nullptr);
    Prepare(slots[k], k == 0 ? 1.0f : (k == 1 ? 0.6f : 0.25f), armies[k]);
    g_aiChosenMiniRenders[k] = i32(slots[k]);
  }
  g_nChosenMiniRenders = 3;
  RenderChosenMiniRenders(g_GameClock.timeMs);
  EXPECT_EQ(g_nChosenMiniRenders, 0u);
  EXPECT_EQ(PendingMiniRenderCount(), 3u);
  for (u32 k = 0; k < 3; ++k) {
    EXPECT_EQ(g_aMiniRenders[slots[k]].m_iCell, 0u) << k;
    EXPECT_EQ(g_aMiniRenders[slots[k]].m_anCellTime[0], 0u) << k;
    EXPECT_TRUE(IsGreen(At(Cell(g_aMiniRenders[slots[k]], 0), 60, 48))) << k;
  }
  RenderChosenMiniRenders(g_GameClock.timeMs);  // the next frame, none chosen: the pictures land
  EXPECT_EQ(PendingMiniRenderCount(), 0u);
  const int W = g_MiniRenderCellWidth, H = g_MiniRenderCellHeight;
  std::vector<u8> pictures[3];
  for (u32 k = 0; k < 3; ++k) {
    const cMiniRender& m = g_aMiniRenders[slots[k]];
    EXPECT_EQ(m.m_iCell, 1u) << k;
    pictures[k] = Cell(m, 0);
    ASSERT_EQ(pictures[k].size(), alone.size());
    for (int y = 0; y < H; y += 4)
      for (int x = 0; x < W; x += 4) ASSERT_FALSE(IsGreen(At(pictures[k], x, y))) << k << ": " << x << ", " << y;
    EXPECT_TRUE(IsGreen(At(Cell(m, 1), W / 2, H / 2))) << k;
  }
  auto differing = [](const std::vector<u8>& a, const std::vector<u8>& b) {
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
  };
  EXPECT_EQ(differing(pictures[2], alone), 0);
  EXPECT_GT(differing(pictures[0], alone), 100);
  EXPECT_GT(differing(pictures[1], pictures[0]), 100);
}

// A close-up freed, or cleared for another army, before its picture lands drops the picture: the cell
// of the record that takes its pool slot stays as it was.
TEST_F(GlCloseupTest, APictureOnItsWayIsDroppedWithItsCloseup) {
  for (const bool reused : {false, true}) {
    SCOPED_TRACE(reused);
    for (const cMiniRenderSheet& sheet : cMiniRenderSheets::m_aSheets) m_pDevice->ClearRenderTargetView(sheet.m_pRTV, kGreen);
    cMiniRender& m = Prepare(kSlot, 1.0f);
    g_aiChosenMiniRenders[0] = i32(kSlot);
    g_nChosenMiniRenders = 1;
    RenderChosenMiniRenders(g_GameClock.timeMs);
    ASSERT_EQ(PendingMiniRenderCount(), 1u);
    if (reused) {
      m.Clear();  // taken for another view: a fresh record in the same slot
    } else {
      cMiniRender* owner = &m;
      ReleaseMiniRender(&owner);
    }
    EXPECT_EQ(PendingMiniRenderCount(), 0u);
    LandPendingMiniRenders();
    EXPECT_TRUE(IsGreen(At(Cell(m, 0), 60, 48)));
    EXPECT_EQ(m.m_anCellTime[0], 0u);
  }
}

// Nothing comes out mirrored: an army model with a tower on its +x side (forward x up), filmed from
// behind, shows the tower on the left of the picture, rising upward. The model's pixels are those that
// differ from the same close-up without the model.
TEST_F(GlCloseupTest, TheModelsPlusXShowsOnTheLeftSeenFromBehind) {
  const cMiniRender& empty = Render(0.01f);
  const std::vector<u8> before = Cell(empty, 0);
  const f32 boxes[] = {8, 6, 1, 0, 0, 0.5f,   // the body, symmetric
                       3, 2, 5, 2.5f, 0, 3.5f};  // the tower at +x, from z 1 to 6
  ASSERT_TRUE(CreateBoxListMesh(m_pDevice, &g_aModelMeshes[m_iModel], boxes, 2));
  const cMiniRender& m = Render(0.01f);
  const std::vector<u8> after = Cell(m, 0);
  const int W = g_MiniRenderCellWidth, H = g_MiniRenderCellHeight;
  int top = H, bottom = -1, count = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const u8 *a = At(before, x, y), *b = At(after, x, y);
      if (std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])}) < 24) continue;
      ++count;
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  ASSERT_GT(count, 40);
  // The target stands at the picture's centre; the tower reaches far above it, the body a little below.
  EXPECT_GT(H / 2 - top, bottom - H / 2 + 4);
  // The upper rows of the model are the tower's: left of the centre.
  int left = 0, right = 0;
  for (int y = top; y < top + (bottom - top) / 3; ++y)
    for (int x = 0; x < W; ++x) {
      const u8 *a = At(before, x, y), *b = At(after, x, y);
      if (std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])}) < 24) continue;
      (x < W / 2 ? left : right) += 1;
    }
  EXPECT_GT(left, 10);
  EXPECT_EQ(right, 0);
}

}  // namespace
