// Two static decorations of the globe: the bridges (grey arcs across straits land armies may cross)
// and the city lights (glowing points on the night side), the latter read from "data//cityglow".
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/files.h"
#include "core/globe_geometry.h"
#include "core/shell_state.h"
#include "core/vec3.h"
#include "navigation/bridges.h"
#include "platform/gpu/gpu.h"
#include "render/buffer_rings.h"
#include "render/cameras.h"
#include "render/colours.h"
#include "render/globe_arcs.h"
#include "render/render_states.h"
#include "render/shader_binders.h"
#include "render/shader_library.h"
#include "render/sky.h"
#include "view/city_glow_cells.h"
#include "view/city_lights_file.h"
#include "view/globe_effects.h"

namespace {
constexpr i32 kTextureFontGlow2 = 23;
constexpr u32 kQuadsPerDraw = 48;
f32 g_afLightPositions[CITY_LIGHT_CAPACITY * 3];
f32 g_afLightBrightness[CITY_LIGHT_CAPACITY];
u32 g_nLights = 0;
const f32 kNoBlendFactor[4] = {0, 0, 0, 0};
constexpr f32 kLightHalfSize = 5.6f;

// The lights of this frame that passed the culling: position (world units) and colour value, and the
// half-size each shows on the screen in pixels.
f32 g_afShownLights[CITY_LIGHT_CAPACITY * 4];
f32 g_afShownHalfSizes[CITY_LIGHT_CAPACITY];
i32 g_iLastGlowScale = 0;
i32 g_iGlowScaleOverride = 0;

// The lights' own pictures at a half, a quarter and an eighth of the screen's size, added onto the
// scene in one pass; made when first needed and again when the screen's size changes.
struct sGlowTarget {
  cGpuTexture2D* texture = nullptr;
  cGpuShaderResourceView* view = nullptr;
  cGpuRenderTargetView* target = nullptr;
  u32 width = 0, height = 0;
};
sGlowTarget g_aGlowTargets[3];
cGpuSamplerState* g_pGlowSampler = nullptr;  // linear, clamped at the picture's edges

template <class T>
void ReleaseAndNull(T*& p) {
  if (p != nullptr) p->Release();
  p = nullptr;
}

void ReleaseGlowTarget(sGlowTarget* t) {
  ReleaseAndNull(t->target);
  ReleaseAndNull(t->view);
  ReleaseAndNull(t->texture);
  t->width = t->height = 0;
}

// The picture for a scale of 2, 4 or 8, of the screen's size divided by it (rounded up); null when
// it cannot be made (the lights are then drawn straight into the scene).
sGlowTarget* GlowTarget(cGpuDevice* dev, i32 scale) {
  sGlowTarget* t = &g_aGlowTargets[scale == 8 ? 2 : (scale == 4 ? 1 : 0)];
  const u32 w = (u32(std::max(1, g_nBackBufferWidth)) + u32(scale) - 1) / u32(scale);
  const u32 h = (u32(std::max(1, g_nBackBufferHeight)) + u32(scale) - 1) / u32(scale);
  if (t->target != nullptr && t->width == w && t->height == h) return t;
  ReleaseGlowTarget(t);
  sGpuTexture2DDesc d;
  d.m_nWidth = w;
  d.m_nHeight = h;
  d.m_nMipLevels = 1;
  d.m_eFormat = GPU_FORMAT_R8G8B8A8_UNORM;
  d.m_nBindFlags = GPU_BIND_RENDER_TARGET | GPU_BIND_SHADER_RESOURCE;
  bool ok = !GpuFailed(dev->CreateTexture2D(d, nullptr, &t->texture)) && t->texture != nullptr;
  ok = ok && !GpuFailed(dev->CreateShaderResourceView(t->texture, &t->view)) && t->view != nullptr;
  ok = ok && !GpuFailed(dev->CreateRenderTargetView(t->texture, &t->target)) && t->target != nullptr;
  if (ok && g_pGlowSampler == nullptr) {
    sGpuSamplerDesc s;  // linear and clamped
    ok = !GpuFailed(dev->CreateSamplerState(s, &g_pGlowSampler)) && g_pGlowSampler != nullptr;
  }
  if (!ok) {
    ReleaseGlowTarget(t);
    return nullptr;
  }
  t->target->SetDebugName(scale == 8 ? "city lights, eighth size"
                                      : (scale == 4 ? "city lights, quarter size" : "city lights, half size"));
  t->width = w;
  t->height = h;
  return t;
}

// Drops this frame's culled lights and picture (the lights or the device changed).
void ForgetGlowFrame();
}  // namespace

i32 ChooseCityGlowScale(f64 fragments, f32 medianHalfSize) {
  // Below this many fragments the two target switches and the pass adding the picture cost more
  // than they save.
  if (!(fragments >= 2.0e6)) return 1;
  // A light keeps its soft round shape while it spans ten texels or more of the smaller picture; the
  // eighth, whose texels would show at the glows' edges, only for lights twice that size.
  if (medianHalfSize >= 80.0f) return 8;
  if (medianHalfSize >= 20.0f) return 4;
  if (medianHalfSize >= 10.0f) return 2;
  return 1;
}

i32 GetCityGlowScale() { return g_iLastGlowScale; }

void SetCityGlowScaleOverride(i32 scale) {
  g_iGlowScaleOverride = scale == 1 || scale == 2 || scale == 4 || scale == 8 ? scale : 0;
}

void CityGlow_OnD3D10DestroyDevice() {
  ForgetGlowFrame();
  for (sGlowTarget& t : g_aGlowTargets) ReleaseGlowTarget(&t);
  ReleaseAndNull(g_pGlowSampler);
}

u32 GetCityLightCount() { return g_nLights; }

void LoadCityGlow(const char* path) {
  ForgetGlowFrame();
  g_nLights = 0;
  std::FILE* f = OpenFileRead(path);
  if (f == nullptr) return;  // no file, no lights
  std::vector<u8> bytes;
  u8 buffer[65536];
  u32 n;
  while ((n = ReadFileBytes(f, buffer, sizeof(buffer))) > 0 && bytes.size() <= 4 + 16 * size_t(CITY_LIGHT_CAPACITY))
    bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(f);
  if (!DecodeCityLights(bytes.data(), bytes.size(), g_afLightPositions, g_afLightBrightness, CITY_LIGHT_CAPACITY,
                        &g_nLights))
    ReportDataFileProblem(path, "malformed (count, length or a number); the globe shows no city lights");
}

void RenderBridges(i32) {
  const f32 grey[4] = {0.5f, 0.5f, 0.5f, 0.6f};
  for (u32 i = 0; i < g_nBridges && i < BRIDGE_CAPACITY; ++i) {
    f32 a[3], b[3], n[3];
    Copy3(a, g_aBridges[i].m_afEndA);
    Copy3(b, g_aBridges[i].m_afEndB);
    ProjectOntoGlobeFacet(a, n);
    ProjectOntoGlobeFacet(b, n);
    DrawGreatCircleArc(a[0], a[1], a[2], b[0], b[1], b[2], 0, false, grey, grey, 0.02f, false, false, 0);
  }
}

namespace {
// The add pass covers the cells of this grid (pixels) that the lights touch; 0: one rectangle over all.
u32 g_nGlowCellSize = 32;
// The add pass's quads a draw: as many as one vertex block of the ring holds.
constexpr u32 kCellQuadsPerDraw = decltype(g_vbMidRing)::kBytes / (6 * sizeof(cColourVertex));

// What this frame's lights were culled and sized from; made again when any of it differs.
struct sGlowKey {
  const void* device = nullptr;
  const void* camera = nullptr;
  f32 values[20] = {};  // the view-projection, the sun's direction, the flicker
  i32 counts[5] = {};   // the lights, the screen's width and height, the scale override, the cell size
  bool operator==(const sGlowKey&) const = default;
};

sGlowKey CurrentGlowKey(const cGpuDevice* dev, const cBaseCam* cam) {
  sGlowKey k;
  k.device = dev;
  k.camera = cam;
  std::copy(cam->viewProjection, cam->viewProjection + 16, k.values);
  std::copy(g_vSunDirection, g_vSunDirection + 3, k.values + 16);
  k.values[19] = g_fFlicker;
  k.counts[0] = i32(g_nLights);
  k.counts[1] = g_nBackBufferWidth;
  k.counts[2] = g_nBackBufferHeight;
  k.counts[3] = g_iGlowScaleOverride;
  k.counts[4] = i32(g_nGlowCellSize);
  return k;
}

// This frame's lights, culled and sized once for both halves: the picture drawn early in the frame
// and the pass that adds it where the lights stand in the frame's order (or, at a scale of 1, the
// lights drawn straight into the scene there).
struct sGlowFrame {
  bool made = false;
  sGlowKey key;
  u32 shown = 0;                   // the lights in g_afShownLights
  i32 scale = 0;                   // 0: none shows; 1: straight into the scene; 2, 4, 8: the picture's divisor
  sGlowTarget* picture = nullptr;  // holding the lights when the scale is above 1
  std::vector<f32> corners;        // the lights' quads' corners in clip space (x, y, w)
  std::vector<sScreenRect> rects;  // where the picture is added onto the scene
} g_GlowFrame;

void ForgetGlowFrame() {
  g_GlowFrame.made = false;
  g_GlowFrame.picture = nullptr;
}

// The states the lights are drawn with, which the step leaves behind for the passes after it: their
// camera's view-projection, additive blending, the depth test without writes and the glow texture
// (their round glow is the glow texture's formula, computed by the shader; the texture stays bound for
// the passes that take these states). False when the view-projection cannot be mapped.
bool SetLightStates(cGpuDevice* dev, const cBaseCam* cam, u32* stride) {
  ResetRenderStates();
  cGpuBuffer* vp = g_cbViewProjection.GetNext();
  f32* m = static_cast<f32*>(MapRingBuffer(vp));
  if (m == nullptr) return false;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m[j * 4 + i] = cam->viewProjection[i * 4 + j];
  UnmapRingBuffer(vp);
  dev->VSSetConstantBuffers(0, 1, &vp);
  dev->RSSetState(cRenderStates::m_pRasterizerStateSolid);
  dev->IASetPrimitiveTopology(GPU_TOPOLOGY_TRIANGLE_LIST);
  dev->OMSetDepthStencilState(cRenderStates::m_pDepthStencilState_ZTestButNoZWrite, 0);
  cGpuSamplerState* sampler = cRenderStates::m_pSamplerState_Default;
  dev->PSSetSamplers(0, 1, &sampler);
  *stride = SetShader_Sprites3dGlow();
  cGpuShaderResourceView* glow = cRenderStates::m_apSRViews[kTextureFontGlow2];
  dev->PSSetShaderResources(0, 1, &glow);
  dev->OMSetBlendState(cRenderStates::m_pBlendStateAdditive, kNoBlendFactor, 0xFFFFFFFFu);
  return true;
}

// Culling by facing, night and view into g_afShownLights; returns how many show and the fragments
// they would shade at full size. A light's half-size on the screen: its world half-size over its
// distance along the view (the clip w), times the projection's vertical scale and half the screen's
// height.
u32 CullCityLights(const cBaseCam* cam, f64* fragments) {
  const f32 pixelsPerUnit = cam->projection[5] * 0.5f * f32(std::max(1, g_nBackBufferHeight));
  const f32* vpm = cam->viewProjection;
  const f32 minW = cam->nearZ > 0.0f ? cam->nearZ : 1e-3f;
  u32 shown = 0;
  *fragments = 0;
  for (u32 i = 0; i < g_nLights; ++i) {
    const f32* p = g_afLightPositions + 3 * i;
    f32 P[3], d[3];
    Scale3(p, 400.0f, P);
    Sub3(P, cam->eye, d);
    if (!(Dot3(p, d) < 0.0f)) continue;
    f32 b = -2.0f * Dot3(p, g_vSunDirection);
    if (!(b > 0.0f)) continue;
    if (b > 1.0f) b = 1.0f;
    const f32 len = Length3(P);
    if (!(len > 0.0f)) continue;
    Scale3(P, 400.0f / len, P);
    if (!cam->IsSphereInFrustum(P, kLightHalfSize)) continue;
    f32* out = g_afShownLights + 4 * shown;
    Copy3(out, P);
    out[3] = (0.2f * g_fFlicker + 1.0f) * g_afLightBrightness[i] * b;
    const f32 w = std::max(minW, P[0] * vpm[3] + P[1] * vpm[7] + P[2] * vpm[11] + vpm[15]);
    const f32 halfSize = kLightHalfSize * pixelsPerUnit / w;
    g_afShownHalfSizes[shown++] = halfSize;
    *fragments += 4.0 * f64(halfSize) * f64(halfSize);
  }
  return shown;
}

// The shown lights' quads into the bound target, 48 a draw; with `corners`, each drawn quad's corners
// in clip space are kept there (twelve values a light). Returns the lights drawn (fewer when a vertex
// block cannot be mapped).
u32 DrawShownLights(cGpuDevice* dev, const cBaseCam* cam, u32 shown, u32 stride, std::vector<f32>* corners) {
  const f32* vpm = cam->viewProjection;
  const u32 offset = 0;
  cGpuBuffer* vb = nullptr;
  cSpriteVertex* v = nullptr;
  u32 quads = 0;
  auto flush = [&]() {
    if (vb == nullptr) return;
    UnmapRingBuffer(vb);
    if (quads > 0) {
      dev->IASetVertexBuffers(0, 1, &vb, &stride, &offset);
      dev->Draw(6 * quads, 0);
    }
    vb = nullptr;
    v = nullptr;
    quads = 0;
  };
  if (corners != nullptr) corners->clear();
  const f32 pole[3] = {0, 0, 1}, fallback[3] = {1, 0, 0};
  u32 drawn = 0;
  for (; drawn < shown; ++drawn) {
    const f32* P = g_afShownLights + 4 * drawn;
    const f32 c = P[3];
    f32 side[3], north[3];
    Cross3(P, pole, side);
    NormaliseOrKeep(side, fallback);
    Cross3(side, P, north);
    NormaliseOrKeep(north, pole);
    if (v == nullptr) {
      vb = g_vbMidRing.GetNext();
      v = static_cast<cSpriteVertex*>(MapRingBuffer(vb));
      if (v == nullptr) return drawn;
    }
    const f32 corner[6][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}, {1, -1}, {-1, 1}};
    for (int k = 0; k < 6; ++k) {
      cSpriteVertex& s = v[6 * quads + k];
      for (int j = 0; j < 3; ++j)
        s.m_vPosition[j] = P[j] + (side[j] * corner[k][0] + north[j] * corner[k][1]) * kLightHalfSize;
      s.m_vColour[0] = c;
      s.m_vColour[1] = c;
      s.m_vColour[2] = 0.5f * c;
      s.m_vColour[3] = c;
      s.m_vTexCoord[0] = (corner[k][0] + 1) * 0.5f;
      s.m_vTexCoord[1] = (1 - corner[k][1]) * 0.5f;
      s.m_fMountainMult = 0.0f;
    }
    if (corners != nullptr)
      for (int k = 0; k < 4; ++k) {
        const f32* q = v[6 * quads + k].m_vPosition;
        corners->insert(corners->end(), {q[0] * vpm[0] + q[1] * vpm[4] + q[2] * vpm[8] + vpm[12],
                                         q[0] * vpm[1] + q[1] * vpm[5] + q[2] * vpm[9] + vpm[13],
                                         q[0] * vpm[3] + q[1] * vpm[7] + q[2] * vpm[11] + vpm[15]});
      }
    if (++quads == kQuadsPerDraw) flush();
  }
  flush();
  return drawn;
}

// Culls and sizes this frame's lights and, when they are drawn smaller, draws their picture, leaving
// the scene's targets bound again (and, early in the frame, the default states). A picture that
// cannot be drawn whole leaves the frame unmade, for the step to do it all again.
void MakeGlowFrame(cGpuDevice* dev, bool early) {
  sGlowFrame& f = g_GlowFrame;
  const cBaseCam* cam = g_pGlobeCam;
  f.made = true;
  f.key = CurrentGlowKey(dev, cam);
  f64 fragments = 0;
  f.shown = CullCityLights(cam, &fragments);
  f.scale = 0;
  f.picture = nullptr;
  f.rects.clear();
  if (f.shown == 0) return;
  i32 scale = g_iGlowScaleOverride;
  if (scale == 0) {
    std::nth_element(g_afShownHalfSizes, g_afShownHalfSizes + f.shown / 2, g_afShownHalfSizes + f.shown);
    scale = ChooseCityGlowScale(fragments, g_afShownHalfSizes[f.shown / 2]);
  }
  sGlowTarget* target = scale > 1 ? GlowTarget(dev, scale) : nullptr;
  f.scale = target != nullptr ? scale : 1;
  f.picture = target;
  if (target == nullptr) return;  // drawn at the step, straight into the scene

  u32 stride = 0;
  bool whole = SetLightStates(dev, cam, &stride);
  if (whole) {
    const f32 clear[4] = {0, 0, 0, 0};
    dev->OMSetRenderTargets(1, &target->target, nullptr);
    dev->ClearRenderTargetView(target->target, clear);
    sGpuViewport v;
    v.m_fWidth = f32(target->width);
    v.m_fHeight = f32(target->height);
    dev->RSSetViewports(1, &v);
    dev->OMSetDepthStencilState(cRenderStates::m_pDepthStencilState_NoZTest, 0);
    whole = DrawShownLights(dev, cam, f.shown, stride, &f.corners) == f.shown;
    cGpuRenderTargetView* scene = cRenderStates::m_pRTView_Main_Screen;
    dev->OMSetRenderTargets(1, &scene, cRenderStates::m_pDSV_Main_Screen);
  }
  if (early) ResetRenderStates();
  else SetViewportToBackBuffer();
  if (!whole) {
    f.made = false;
    return;
  }
  // The filter reads up to a texel and a half of the picture beside a texel a light covers.
  const f32 minW = cam->nearZ > 0.0f ? cam->nearZ : 1e-3f;
  CoverCityGlowCells(f.corners.data(), f.shown, minW, u32(std::max(1, g_nBackBufferWidth)),
                     u32(std::max(1, g_nBackBufferHeight)), g_nGlowCellSize, 2.0f * f32(f.scale), &f.rects);
}

// The lights' picture added onto the scene over the frame's rectangles, in draws of as many quads as a
// vertex block holds; the states of the lights set again after it.
void AddGlowPicture(cGpuDevice* dev, const sGlowFrame& f) {
  if (f.rects.empty()) return;
  const f32 W = f32(std::max(1, g_nBackBufferWidth)), H = f32(std::max(1, g_nBackBufferHeight));
  const u32 stride = SetShader_Copy(), offset = 0;
  cGpuRenderTargetView* scene = cRenderStates::m_pRTView_Main_Screen;
  dev->OMSetRenderTargets(1, &scene, cRenderStates::m_pDSV_Main_Screen);
  dev->OMSetDepthStencilState(cRenderStates::m_pDepthStencilState_NoZTest, 0);
  dev->RSSetState(cRenderStates::m_pRasterizerStateSolid_NoBackfaceCulling);
  dev->PSSetSamplers(0, 1, &g_pGlowSampler);
  dev->PSSetShaderResources(0, 1, &f.picture->view);
  for (size_t first = 0; first < f.rects.size(); first += kCellQuadsPerDraw) {
    const size_t n = std::min<size_t>(kCellQuadsPerDraw, f.rects.size() - first);
    cGpuBuffer* vb = g_vbMidRing.GetNext();
    auto* q = static_cast<cColourVertex*>(MapRingBuffer(vb));
    if (q == nullptr) break;
    for (size_t i = 0; i < n; ++i) {
      const sScreenRect& r = f.rects[first + i];
      const f32 u0 = f32(r.x0) / W, u1 = f32(r.x1) / W, v0 = f32(r.y0) / H, v1 = f32(r.y1) / H;
      const f32 corners[6][2] = {{u0, v0}, {u1, v0}, {u0, v1}, {u1, v0}, {u1, v1}, {u0, v1}};
      for (int k = 0; k < 6; ++k)
        q[6 * i + k] = {
            {corners[k][0] * 2 - 1, 1 - corners[k][1] * 2, 0.5f}, {1, 1, 1, 1}, {corners[k][0], corners[k][1]}};
    }
    UnmapRingBuffer(vb);
    dev->IASetVertexBuffers(0, 1, &vb, &stride, &offset);
    dev->Draw(u32(6 * n), 0);
  }
  SetShader_Sprites3dGlow();
  dev->RSSetState(cRenderStates::m_pRasterizerStateSolid);
  cGpuSamplerState* sampler = cRenderStates::m_pSamplerState_Default;
  dev->PSSetSamplers(0, 1, &sampler);
  cGpuShaderResourceView* glow = cRenderStates::m_apSRViews[kTextureFontGlow2];
  dev->PSSetShaderResources(0, 1, &glow);
}
}  // namespace

void SetCityGlowCellSize(u32 pixels) { g_nGlowCellSize = pixels; }

// The lights that face the camera, stand in the night and touch the view are collected first; their
// number and size on the screen decide whether they are drawn straight into the scene or, when they
// would shade millions of fragments, into a picture of a half, a quarter or an eighth of the screen's
// size that one pass then adds onto the scene where they are. A light is a soft glow dozens of pixels
// wide: drawn smaller and spread back out by the linear filter it looks the same. Nothing in the depth
// buffer at this point can hide one: the globe lies inside the tangent plane of every light facing the
// camera.
void DrawCityGlowPicture() {
  cGpuDevice* dev = cRenderStates::m_pDevice;
  g_GlowFrame.made = false;
  if (dev == nullptr || g_pGlobeCam == nullptr || g_nLights == 0) return;
  MakeGlowFrame(dev, true);
}

void RenderCityGlow(i32) {
  g_iLastGlowScale = 0;
  cGpuDevice* dev = cRenderStates::m_pDevice;
  sGlowFrame& f = g_GlowFrame;
  if (dev == nullptr || g_pGlobeCam == nullptr || g_nLights == 0) {
    f.made = false;
    return;
  }
  if (!f.made || !(f.key == CurrentGlowKey(dev, g_pGlobeCam))) MakeGlowFrame(dev, false);
  const bool made = f.made;
  f.made = false;  // the next frame culls again
  u32 stride = 0;
  if (!SetLightStates(dev, g_pGlobeCam, &stride) || !made) return;
  g_iLastGlowScale = f.scale;
  if (f.scale == 1) DrawShownLights(dev, g_pGlobeCam, f.shown, stride, nullptr);
  else if (f.scale > 1) AddGlowPicture(dev, f);
  dev->OMSetDepthStencilState(cRenderStates::m_pDepthStencilState_ZTestButNoZWrite, 0);
}
