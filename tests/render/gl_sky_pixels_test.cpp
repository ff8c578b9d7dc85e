// Pixel tests of the sky's passes on the GL backend, with the generated globe data: the cloud layers'
// variants without the polar caps' blend, the atmosphere's variants for one side of the limb and its
// cells left out (unseen or unlit) change no pixel, and the gamma pass.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/gpu/gpu.h"
#include "render/camera_control.h"
#include "render/cameras.h"
#include "render/clouds.h"
#include "render/globe_harness_local.h"
#include "render/globe_mesh.h"
#include "render/globe_surface.h"
#include "render/render_states.h"
#include "render/render_draw_local.h"
#include "render/render_inputs_local.h"
#include "render/screen_passes.h"
#include "render/buffer_rings.h"
#include "tests/render/gl_test_device.h"

namespace {

struct sSkyView {
  const char* name;
  f32 lat, lon, zoom;
  f32 sunAway = 0.0f;  // radians the sun stands round from over the point
};
// Over each pole close up (the patches) and from afar (the whole-globe shell), the start view and the
// whole globe with the glow beyond its limb, by day and with the sun behind the globe.
const sSkyView kViews[] = {{"north close", 72.0f, 20.0f, 0.0f},
                           {"north far", 72.0f, -40.0f, 3.0f},
                           {"south", -75.0f, 60.0f, 1.0f},
                           {"start view", 48.0f, 10.0f, 2.0f},
                           {"whole globe", 20.0f, 100.0f, 5.0f},
                           {"start view by night", 48.0f, 10.0f, 2.0f, 3.0f},
                           {"whole globe at dusk", 20.0f, 100.0f, 5.0f, 2.0f}};

void PointOf(f32 latDeg, f32 lonDeg, f32 out[3]) {
  const f32 lat = latDeg * 3.14159265f / 180.0f, lon = lonDeg * 3.14159265f / 180.0f;
  out[0] = std::cos(lat) * std::cos(lon);
  out[1] = -std::cos(lat) * std::sin(lon);
  out[2] = std::sin(lat);
}
// Pixels whose colour differs; every pixel when the pictures differ in size or are empty.
i32 DifferentPixels(const std::vector<u8>& a, const std::vector<u8>& b) {
  if (a.empty() || a.size() != b.size()) return i32(std::max(a.size(), b.size()) / 4) + 1;
  i32 n = 0;
  for (size_t i = 0; i + 3 < a.size(); i += 4) n += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
  return n;
}
i32 LitPixels(const std::vector<u8>& a) {
  i32 n = 0;
  for (size_t i = 0; i + 3 < a.size(); i += 4) n += a[i] != 0 || a[i + 1] != 0 || a[i + 2] != 0;
  return n;
}

const f32 kCentre[3] = {0, 0, 0};

// The harness's camera over the view's point with its sun, four frames rendered to settle.
void ShowSkyView(cGlobeHarness& harness, const sSkyView& v) {
  f32 p[3];
  PointOf(v.lat, v.lon, p);
  harness.SetView(p, v.zoom, std::atan2(p[0], p[1]) + v.sunAway);
  for (int i = 0; i < 4; ++i) harness.RenderFrame();
}

TEST(GlSky, CloudAndAtmosphereVariantsAndTheAtmosphereCutChangeNoPixel) {
  SKIP_WITHOUT_GL_AND_GLOBE_DATA();
  cGlobeHarness harness;
  ASSERT_TRUE(OpenGlobeHarness(harness, 256, 192));
  ASSERT_NE(cRenderStates::m_apPixelShaders[PS_ATMOSPHERE_INSIDE_LIMB], nullptr);
  ASSERT_NE(cRenderStates::m_apPixelShaders[PS_ATMOSPHERE_OUTSIDE_LIMB], nullptr);
  const std::pair<i32, i32> variants[] = {{PS_CLOUDS_NOPOLAR, PS_CLOUDS},
                                          {PS_CLOUDS_ZOOMEDOUT_NOPOLAR, PS_CLOUDS_ZOOMEDOUT},
                                          {PS_CLOUDSHIGH_NOPOLAR, PS_CLOUDSHIGH},
                                          {PS_CLOUDSHIGH_ZOOMEDOUT_NOPOLAR, PS_CLOUDSHIGH_ZOOMEDOUT}};
  for (const sSkyView& v : kViews) {
    SCOPED_TRACE(v.name);
    ShowSkyView(harness, v);
    for (const bool high : {false, true}) {
      if (high && v.zoom >= 1.999f) continue;  // the high layer is drawn only near the globe
      SCOPED_TRACE(high ? "high layer" : "low layer");
      static bool s_high;
      s_high = high;
      auto layer = [] { RenderGlobeCloudLayer(0, g_pGlobeCam, kCentre, s_high); };
      const std::vector<u8> chosen = harness.DrawAloneOnBlack(layer);
      // Every draw through the whole shaders.
      cGpuPixelShader* kept[4];
      for (int k = 0; k < 4; ++k) {
        kept[k] = cRenderStates::m_apPixelShaders[variants[k].first];
        cRenderStates::m_apPixelShaders[variants[k].first] = cRenderStates::m_apPixelShaders[variants[k].second];
      }
      const std::vector<u8> whole = harness.DrawAloneOnBlack(layer);
      for (int k = 0; k < 4; ++k) cRenderStates::m_apPixelShaders[variants[k].first] = kept[k];
      EXPECT_GT(LitPixels(whole), 1000);
      EXPECT_EQ(DifferentPixels(chosen, whole), 0);
    }
    // The atmosphere as drawn (its cells by the side of the limb, through the variants), and its whole
    // shell drawn with the whole shader and the same constants.
    const std::vector<u8> cut = harness.DrawAloneOnBlack([] { RenderGlobeAtmosphere(0, g_pGlobeCam, kCentre); });
    const std::vector<u8> all = harness.DrawAloneOnBlack([] {
      RenderGlobeAtmosphere(0, g_pGlobeCam, kCentre);
      cGpuDevice* dev = render_draw::Device();
      static const f32 kBlack[4] = {0, 0, 0, 0};
      dev->ClearRenderTargetView(cRenderStates::m_pRTView_Main_Screen, kBlack);
      render_draw::SetBlend(render_draw::BLEND_ADDITIVE);
      SetShader_Atmosphere();
      cGpuBuffer* vb = g_GlobeModels.m_pVertexBuffer_FullGlobe_Clouds;
      const u32 stride = 48, offset = 0;
      dev->IASetVertexBuffers(0, 1, &vb, &stride, &offset);
      dev->IASetIndexBuffer(g_GlobeModels.m_pIndexBuffer_FullGlobe_Clouds, GPU_FORMAT_R32_UINT, 0);
      dev->DrawIndexed(u32(g_GlobeModels.m_nIndexCount_FullGlobe_Clouds), 0, 0);
      render_draw::SetBlend(render_draw::BLEND_NO_ALPHA);
    });
    EXPECT_GT(LitPixels(all), 1000);
    EXPECT_LE(WorstChannelDifference(cut, all), 1);
  }
}

// The shown cloud picture's occupancy holds every texel the layers could show, and a layer drawn with
// the cells it leaves out equals the layer drawn with every cell (the picture taken as all cloud).
TEST(GlSky, CloudOccupancyHoldsThePaintedCloudsAndItsLeftOutCellsChangeNoPixel) {
  SKIP_WITHOUT_GL_AND_GLOBE_DATA();
  cGlobeHarness harness;
  ASSERT_TRUE(OpenGlobeHarness(harness, 256, 192));
  ASSERT_TRUE(GetCloudSpriteReach().Built());
  constexpr i32 N = cCloudOccupancy::kCells;
  for (const sSkyView& v : kViews) {
    SCOPED_TRACE(v.name);
    ShowSkyView(harness, v);
    const i32 shown = GetShownCloudTexture();
    cCloudOccupancy& occupancy = GetCloudOccupancy(shown);
    const cGpuTexture2D* target = cRenderStates::m_apTextures[CLOUD_TEXTURE_FIRST + shown];
    ASSERT_NE(target, nullptr);
    const i32 w = i32(target->m_Desc.m_nWidth), h = i32(target->m_Desc.m_nHeight);
    std::vector<u8> picture(size_t(w) * size_t(h) * 4);
    ASSERT_TRUE(harness.Device()->ReadPixels(cRenderStates::m_apRTViews[CLOUD_TEXTURE_FIRST + shown], 0, 0, u32(w),
                                             u32(h), picture.data()));
    // From 57 the low layer may show (56 / 255 is below 0.22), from 121 the high one.
    i32 shownTexels = 0, missed = 0, missedHigh = 0, marked = 0, markedHigh = 0;
    for (i32 y = 0; y < h; ++y)
      for (i32 x = 0; x < w; ++x) {
        const u8 texel = picture[(size_t(y) * size_t(w) + size_t(x)) * 4];
        if (texel < 57) continue;
        ++shownTexels;
        missed += !occupancy.IsMarked(x * N / w, y * N / h, CLOUD_LEVEL_LOW);
        missedHigh += texel >= 121 && !occupancy.IsMarked(x * N / w, y * N / h, CLOUD_LEVEL_HIGH);
      }
    for (i32 y = 0; y < N; ++y)
      for (i32 x = 0; x < N; ++x) {
        marked += occupancy.IsMarked(x, y, CLOUD_LEVEL_LOW);
        markedHigh += occupancy.IsMarked(x, y, CLOUD_LEVEL_HIGH);
      }
    EXPECT_GT(shownTexels, w * h / 20);
    EXPECT_EQ(missed, 0);
    EXPECT_EQ(missedHigh, 0);
    EXPECT_LT(marked, N * N * 9 / 10);
    EXPECT_LT(markedHigh, marked);
    for (const bool high : {false, true}) {
      if (high && v.zoom >= 1.999f) continue;
      SCOPED_TRACE(high ? "high layer" : "low layer");
      static bool s_high;
      s_high = high;
      auto layer = [] { RenderGlobeCloudLayer(0, g_pGlobeCam, kCentre, s_high); };
      const std::vector<u8> chosen = harness.DrawAloneOnBlack(layer);
      const cCloudOccupancy kept = occupancy;
      occupancy.Fill();
      const std::vector<u8> whole = harness.DrawAloneOnBlack(layer);
      occupancy = kept;
      EXPECT_GT(LitPixels(whole), 1000);
      EXPECT_EQ(DifferentPixels(chosen, whole), 0);
    }
  }
}

// The cloud picture the game paints (two frames, half the clouds each, four corners a quad through the
// shared index buffer) equals the same sprites painted as plain triangle lists, six vertices a quad, each
// half where it stood when painted.
TEST(GlSky, CloudPicturePaintedByQuadsEqualsThePlainTriangles) {
  SKIP_WITHOUT_GL_AND_GLOBE_DATA();
  cGlobeHarness harness;
  ASSERT_TRUE(OpenGlobeHarness(harness, 256, 192));
  ShowSkyView(harness, kViews[3]);
  while (render_inputs::FixedInputs().realFrameCount % 4 != 3) harness.RenderFrame();
  std::vector<cCloud> halves[2];
  for (auto& half : halves) {  // the frames that paint target 0: its first half, then its second
    harness.RenderFrame();
    half.assign(g_aClouds, g_aClouds + CLOUD_COUNT);
  }
  cGpuRenderTargetView* rtv = cRenderStates::m_apRTViews[CLOUD_TEXTURE_FIRST];
  const cGpuTexture2D* target = cRenderStates::m_apTextures[CLOUD_TEXTURE_FIRST];
  ASSERT_NE(target, nullptr);
  const u32 w = target->m_Desc.m_nWidth, h = target->m_Desc.m_nHeight;
  std::vector<u8> painted(size_t(w) * h * 4), plain(painted.size());
  ASSERT_TRUE(harness.Device()->ReadPixels(rtv, 0, 0, w, h, painted.data()));

  cGpuDevice* dev = harness.Device();
  ResetVertexBufferRings();
  dev->OMSetRenderTargets(1, &rtv, nullptr);
  render_draw::ClearPixelResources();
  sGpuViewport vp;
  vp.m_fWidth = f32(w);
  vp.m_fHeight = f32(h);
  dev->RSSetViewports(1, &vp);
  static const f32 kBlack[4] = {0, 0, 0, 0};
  dev->ClearRenderTargetView(rtv, kBlack);
  render_draw::BeginSpriteState(render_draw::BLEND_MAX, render_draw::DEPTH_NONE);
  render_draw::BindTexture(0, 30);  // the sprites' atlas
  render_draw::cSpriteBatch batch;
  for (i32 i = 0; i < CLOUD_COUNT; ++i) {
    const cCloud& c = halves[i < CLOUDS_PER_FRAME ? 0 : 1][size_t(i)];
    for (i32 pass = 0; pass < GetCloudPassCount(i); ++pass) {
      cSpriteVertex corners[16];
      const f32 r = pass == 0 ? c.rotation : 2.0f * c.rotation;
      const i32 quads = BuildCloudSpriteQuads(c, GetCloudSize(i), r, GetCloudAtlasCell(i, pass), corners);
      for (i32 q = 0; q < quads; ++q)
        for (const int k : {0, 1, 2, 3, 2, 1}) batch.AddVertex(corners[4 * q + k]);
    }
  }
  batch.Draw();
  ASSERT_TRUE(dev->ReadPixels(rtv, 0, 0, w, h, plain.data()));
  EXPECT_GT(LitPixels(plain), i32(w * h / 10));
  EXPECT_EQ(DifferentPixels(painted, plain), 0);
}

// The gamma pass takes each pixel's own texel and raises it to 1 / gamma; at a gamma of exactly 1 the
// scene goes to the back buffer as it is.
TEST(GlSky, GammaPassRaisesEachPixelAndCopiesAtOne) {
  SKIP_WITHOUT_GL_AND_GLOBE_DATA();
  cGlobeHarness harness;
  ASSERT_TRUE(OpenGlobeHarness(harness, 64, 48));
  cGpuDevice* dev = harness.Device();
  for (const f32 brightness : {0.7f, 1.0f, 0.0f}) {
    render_inputs::FixedInputs().brightness = brightness;
    const f32 gamma = GetGammaValue(brightness);
    for (const u8 level : {0, 1, 7, 40, 128, 200, 254, 255}) {
      SCOPED_TRACE(testing::Message() << "brightness " << brightness << " level " << int(level));
      const f32 value = f32(level) / 255.0f;
      const f32 colour[4] = {value, value * 0.5f, 1.0f - value, 1.0f};
      dev->ClearRenderTargetView(cRenderStates::m_pRTView_Main_Screen, colour);
      u8 scene[4];
      ASSERT_TRUE(dev->ReadPixels(cRenderStates::m_pRTView_Main_Screen, 20, 30, 1, 1, scene));
      ResetConstantBufferRingsForFrame();
      ResetVertexBufferRings();
      RenderGammaCorrection();
      std::vector<u8> rgba;
      ASSERT_TRUE(harness.ReadBackBuffer(&rgba));
      for (const i32 at : {0, 20 + 30 * 64, 64 * 48 - 1})
        for (int k = 0; k < 3; ++k) {
          const f32 want = std::pow(f32(scene[k]) / 255.0f, 1.0f / gamma) * 255.0f;
          if (gamma == 1.0f) {
            EXPECT_EQ(rgba[size_t(at) * 4 + k], scene[k]) << k;
          } else {
            EXPECT_NEAR(f32(rgba[size_t(at) * 4 + k]), want, 0.51f) << k;
          }
        }
    }
  }
}

}  // namespace
