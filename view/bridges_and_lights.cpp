// Two static decorations of the globe: the bridges (grey arcs across straits land armies may cross)
// and the city lights (glowing points on the night side), the latter read from "data//cityglow".
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/files.h"
#include "core/globe_geometry.h"
#include "core/vec3.h"
#include "navigation/bridges.h"
#include "render/buffer_rings.h"
#include "render/cameras.h"
#include "render/colours.h"
#include "render/globe_arcs.h"
#include "render/render_states.h"
#include "render/shader_binders.h"
#include "render/shader_library.h"
#include "render/sky.h"
#include "view/city_lights_file.h"
#include "view/globe_effects.h"

namespace {
constexpr i32 kTextureFontGlow2 = 23;
constexpr u32 kQuadsPerDraw = 48;
f32 g_afLightPositions[CITY_LIGHT_CAPACITY * 3];
f32 g_afLightBrightness[CITY_LIGHT_CAPACITY];
u32 g_nLights = 0;
const f32 kNoBlendFactor[4] = {0, 0, 0, 0};
}  // namespace

u32 GetCityLightCount() { return g_nLights; }

void LoadCityGlow(const char* path) {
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

void RenderCityGlow(i32) {
  cGpuDevice* dev = cRenderStates::m_pDevice;
  if (dev == nullptr || g_pGlobeCam == nullptr || g_nLights == 0) return;
  const cBaseCam* cam = g_pGlobeCam;
  ResetRenderStates();
  cGpuBuffer* vp = g_cbViewProjection.GetNext();
  f32* m = static_cast<f32*>(MapRingBuffer(vp));
  if (m == nullptr) return;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m[j * 4 + i] = cam->viewProjection[i * 4 + j];
  UnmapRingBuffer(vp);
  dev->VSSetConstantBuffers(0, 1, &vp);
  dev->RSSetState(cRenderStates::m_pRasterizerStateSolid);
  dev->IASetPrimitiveTopology(GPU_TOPOLOGY_TRIANGLE_LIST);
  dev->OMSetDepthStencilState(cRenderStates::m_pDepthStencilState_ZTestButNoZWrite, 0);
  cGpuSamplerState* sampler = cRenderStates::m_pSamplerState_Default;
  dev->PSSetSamplers(0, 1, &sampler);
  const u32 stride = SetShader_Sprites3d(), offset = 0;
  cGpuShaderResourceView* glow = cRenderStates::m_apSRViews[kTextureFontGlow2];
  dev->PSSetShaderResources(0, 1, &glow);
  dev->OMSetBlendState(cRenderStates::m_pBlendStateAdditive, kNoBlendFactor, 0xFFFFFFFFu);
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
  const f32 pole[3] = {0, 0, 1}, fallback[3] = {1, 0, 0};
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
    if (!cam->IsSphereInFrustum(P, 5.6f)) continue;
    const f32 c = (0.2f * g_fFlicker + 1.0f) * g_afLightBrightness[i] * b;
    f32 side[3], north[3];
    Cross3(P, pole, side);
    NormaliseOrKeep(side, fallback);
    Cross3(side, P, north);
    NormaliseOrKeep(north, pole);
    if (v == nullptr) {
      vb = g_vbMidRing.GetNext();
      v = static_cast<cSpriteVertex*>(MapRingBuffer(vb));
      if (v == nullptr) return;
    }
    const f32 corner[6][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}, {1, -1}, {-1, 1}};
    for (int k = 0; k < 6; ++k) {
      cSpriteVertex& s = v[6 * quads + k];
      for (int j = 0; j < 3; ++j) s.m_vPosition[j] = P[j] + (side[j] * corner[k][0] + north[j] * corner[k][1]) * 5.6f;
      s.m_vColour[0] = c;
      s.m_vColour[1] = c;
      s.m_vColour[2] = 0.5f * c;
      s.m_vColour[3] = c;
      s.m_vTexCoord[0] = (corner[k][0] + 1) * 0.5f;
      s.m_vTexCoord[1] = (1 - corner[k][1]) * 0.5f;
      s.m_fMountainMult = 0.0f;
    }
    if (++quads == kQuadsPerDraw) flush();
  }
  flush();
}
