// Two static decorations of the globe: the bridges (grey arcs across straits land armies may cross)
// and the city lights (glowing points on the night side), the latter read from "data//cityglow".
#include <algorithm>
#include <bit>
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
#include "render/globe_surface.h"
#include "render/render_states.h"
#include "render/shader_binders.h"
#include "render/shader_library.h"
#include "render/sky.h"
#include "view/city_glow_map.h"
#include "view/city_lights_file.h"
#include "view/globe_effects.h"

namespace {
constexpr i32 kTextureFontGlow2 = 23;
constexpr u32 kQuadsPerDraw = 48;
f32 g_afLightPositions[CITY_LIGHT_CAPACITY * 3];
f32 g_afLightBrightness[CITY_LIGHT_CAPACITY];
u32 g_nLights = 0;
const f32 kNoBlendFactor[4] = {0, 0, 0, 0};

// The lights of this frame that passed the culling: position (world units) and colour value.
f32 g_afShownLights[CITY_LIGHT_CAPACITY * 4];
eCityGlowWay g_eLastGlowWay = CITY_GLOW_NONE;
eCityGlowWay g_eGlowWayOverride = CITY_GLOW_NONE;

// The lights in groups of neighbours (by cells of latitude and longitude), for the culling: each
// group's bounds over its lights, so that a whole group facing away, in the sun or outside the view is
// passed over. Built when the lights are loaded.
struct sLightGroup {
  f64 axis[3];                // the unit direction the group's lights lie round
  f64 cosCone, sinCone;       // the widest angle of a light's direction from it
  f64 leastLength, mostLength;  // of the lights' positions (the file's are near unit vectors)
  f64 centre[3], radius;      // a sphere round the lights' points on the globe (world units)
  bool bounded;               // false: some light's values are too large to bound (always tested)
  u32 first, end;             // its lights in g_anGroupedLights
};
std::vector<sLightGroup> g_aLightGroups;
std::vector<u32> g_anGroupedLights;  // light indices, group by group, each group's in the file's order
u64 g_anCandidateLights[(CITY_LIGHT_CAPACITY + 63) / 64];  // this cull's lights of the groups that may show

// The lights' glows laid over the globe's map once per loaded set, when the map is first needed: its
// mip chain as half floats, kept for the device's texture (made then and again after a reset).
std::vector<u16> g_aGlowMapChain;
std::vector<size_t> g_aGlowMapLevels;
u8 g_abGlowPatches[GLOBE_PATCHES_X][GLOBE_PATCHES_Y];  // the patches the map holds glow over
cGpuTexture2D* g_pGlowMapTexture = nullptr;
cGpuShaderResourceView* g_pGlowMapView = nullptr;

template <class T>
void ReleaseAndNull(T*& p) {
  if (p != nullptr) p->Release();
  p = nullptr;
}

void ReleaseGlowMap() {
  SetGlobeSurfaceCityGlow(nullptr, 0.0f);
  ReleaseAndNull(g_pGlowMapView);
  ReleaseAndNull(g_pGlowMapTexture);
}

void BakeGlowMap() {
  g_aGlowMapChain.clear();
  g_aGlowMapLevels.clear();
  if (g_nLights == 0) return;
  std::vector<f32> map;
  BakeCityGlowMap(g_afLightPositions, g_afLightBrightness, g_nLights, CITY_GLOW_MAP_WIDTH, CITY_GLOW_MAP_HEIGHT,
                  &map);
  MakeHalfFloatMipChain(map, CITY_GLOW_MAP_WIDTH, CITY_GLOW_MAP_HEIGHT, &g_aGlowMapChain, &g_aGlowMapLevels);
  // Sixteen texels: what the lookups up to the fourth mip level read beside a patch.
  FindCityGlowPatches(map, CITY_GLOW_MAP_WIDTH, CITY_GLOW_MAP_HEIGHT, 16, g_abGlowPatches);
}

// The map's view on the device, made when first needed; null when it cannot be made (the lights are
// then drawn straight into the scene).
cGpuShaderResourceView* GlowMapView(cGpuDevice* dev) {
  if (g_pGlowMapView != nullptr) return g_pGlowMapView;
  if (g_aGlowMapLevels.empty()) BakeGlowMap();
  if (g_aGlowMapLevels.empty()) return nullptr;
  std::vector<sGpuSubresourceData> levels(g_aGlowMapLevels.size());
  for (size_t i = 0; i < levels.size(); ++i) {
    levels[i].m_pData = g_aGlowMapChain.data() + g_aGlowMapLevels[i];
    levels[i].m_nRowPitch = std::max(1u, CITY_GLOW_MAP_WIDTH >> i) * u32(sizeof(u16));
  }
  sGpuTexture2DDesc d;
  d.m_nWidth = CITY_GLOW_MAP_WIDTH;
  d.m_nHeight = CITY_GLOW_MAP_HEIGHT;
  d.m_nMipLevels = u32(levels.size());
  d.m_eFormat = GPU_FORMAT_R16_FLOAT;
  d.m_eUsage = GPU_USAGE_IMMUTABLE;
  d.m_nBindFlags = GPU_BIND_SHADER_RESOURCE;
  bool ok = !GpuFailed(dev->CreateTexture2D(d, levels.data(), &g_pGlowMapTexture)) && g_pGlowMapTexture != nullptr;
  ok = ok && !GpuFailed(dev->CreateShaderResourceView(g_pGlowMapTexture, &g_pGlowMapView)) && g_pGlowMapView != nullptr;
  if (!ok) {
    ReleaseGlowMap();
    return nullptr;
  }
  g_pGlowMapTexture->SetDebugName("city lights over the globe");
  return g_pGlowMapView;
}

// Drops this frame's culled lights (the lights or the device changed).
void ForgetGlowFrame();
}  // namespace

eCityGlowWay ChooseCityGlowWay(f64 fragments) {
  // Below this many fragments the squares cost less than the globe surface's lookups of the map.
  return fragments >= 2.0e6 ? CITY_GLOW_BAKED : CITY_GLOW_SPRITES;
}

eCityGlowWay GetCityGlowWay() { return g_eLastGlowWay; }

void SetCityGlowWayOverride(eCityGlowWay way) { g_eGlowWayOverride = way; }

void CityGlow_OnD3D10DestroyDevice() {
  ForgetGlowFrame();
  ReleaseGlowMap();
}

u32 GetCityLightCount() { return g_nLights; }

namespace {
// A light's point on the globe as the culling makes it: its position at the globe's radius.
bool LightPoint(const f32* p, f32 P[3]) {
  Scale3(p, 400.0f, P);
  const f32 len = Length3(P);
  if (!(len > 0.0f)) return false;
  Scale3(P, 400.0f / len, P);
  return true;
}

void GroupCityLights() {
  g_aLightGroups.clear();
  g_anGroupedLights.clear();
  // Cells of 6 degrees a side, by the direction of each light.
  constexpr i32 kRows = 30, kColumns = 60;
  constexpr f64 kPi = 3.14159265358979323846;
  std::vector<u32> cellOf(g_nLights);
  std::vector<u32> counts(kRows * kColumns + 1, 0);
  for (u32 i = 0; i < g_nLights; ++i) {
    const f32* p = g_afLightPositions + 3 * i;
    const f64 x = p[0], y = p[1], z = p[2], len = std::sqrt(x * x + y * y + z * z);
    const f64 lat = std::asin(std::clamp(z / len, -1.0, 1.0)), lon = std::atan2(y, x);
    const i32 row = std::clamp(i32((lat + kPi / 2) / kPi * kRows), 0, kRows - 1);
    const i32 column = std::clamp(i32((lon + kPi) / (2 * kPi) * kColumns), 0, kColumns - 1);
    cellOf[i] = std::isfinite(lat) && std::isfinite(lon) ? u32(row * kColumns + column) : u32(kRows * kColumns);
    ++counts[cellOf[i]];
  }
  std::vector<u32> starts(counts.size() + 1, 0);
  for (size_t c = 0; c < counts.size(); ++c) starts[c + 1] = starts[c] + counts[c];
  g_anGroupedLights.resize(g_nLights);
  std::vector<u32> next(starts.begin(), starts.end() - 1);
  for (u32 i = 0; i < g_nLights; ++i) g_anGroupedLights[next[cellOf[i]]++] = i;
  for (size_t c = 0; c < counts.size(); ++c) {
    if (counts[c] == 0) continue;
    sLightGroup g = {};
    g.first = starts[c];
    g.end = starts[c + 1];
    g.bounded = c < size_t(kRows * kColumns);
    f64 sum[3] = {0, 0, 0}, points[3] = {0, 0, 0};
    g.leastLength = 1e300;
    g.mostLength = 0;
    for (u32 k = g.first; k < g.end; ++k) {
      const f32* p = g_afLightPositions + 3 * g_anGroupedLights[k];
      f32 P[3];
      const f64 len = std::sqrt(f64(p[0]) * p[0] + f64(p[1]) * p[1] + f64(p[2]) * p[2]);
      if (!LightPoint(p, P) || !std::isfinite(P[0]) || !std::isfinite(P[1]) || !std::isfinite(P[2]) ||
          !(len > 1e-6) || !(len < 1e6))
        g.bounded = false;
      g.leastLength = std::min(g.leastLength, len);
      g.mostLength = std::max(g.mostLength, len);
      for (int j = 0; j < 3; ++j) {
        sum[j] += p[j] / len;
        points[j] += P[j];
      }
    }
    const f64 n = f64(g.end - g.first), sumLength = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
    if (!(sumLength > 0)) g.bounded = false;
    if (g.bounded) {
      for (int j = 0; j < 3; ++j) {
        g.axis[j] = sum[j] / sumLength;
        g.centre[j] = points[j] / n;
      }
      g.cosCone = 1.0;
      g.radius = 0.0;
      for (u32 k = g.first; k < g.end; ++k) {
        const f32* p = g_afLightPositions + 3 * g_anGroupedLights[k];
        f32 P[3];
        LightPoint(p, P);
        const f64 len = std::sqrt(f64(p[0]) * p[0] + f64(p[1]) * p[1] + f64(p[2]) * p[2]);
        f64 cosine = 0, distance = 0;
        for (int j = 0; j < 3; ++j) {
          cosine += g.axis[j] * p[j] / len;
          distance += (P[j] - g.centre[j]) * (P[j] - g.centre[j]);
        }
        g.cosCone = std::min(g.cosCone, cosine);
        g.radius = std::max(g.radius, std::sqrt(distance));
      }
      // A hair wider than measured, for the roundings of the measure.
      g.cosCone = std::max(-1.0, g.cosCone - 1e-9);
      g.sinCone = std::sqrt(std::max(0.0, 1.0 - g.cosCone * g.cosCone));
      g.radius = g.radius * (1.0 + 1e-6) + 1e-3;
      // Only narrow groups are bounded by their cone (its widest angle below a right angle).
      if (!(g.cosCone > 0.0)) g.bounded = false;
    }
    g_aLightGroups.push_back(g);
  }
}

// Whether some light of the group may pass the culling's tests (facing the camera, on the night side,
// touching the view); false only where each test fails for all of them with a margin far above the
// roundings of the tests made light by light.
bool LightGroupMayShow(const sLightGroup& g, const cBaseCam* cam, const f64 eye[3], f64 eyeLength, const f64 sun[3],
                       f64 sunLength) {
  if (!g.bounded) return true;
  auto cosineTo = [&](const f64 v[3], f64 length) {
    return (g.axis[0] * v[0] + g.axis[1] * v[1] + g.axis[2] * v[2]) / length;
  };
  // Facing: a light shows where p . (400 p - eye) < 0, that is where 400 |p|^2 < p . eye. The largest
  // p . eye over the group: |p| |eye| times the cosine of the least angle between eye and the cone.
  if (eyeLength > 0.0) {
    const f64 cosEye = std::clamp(cosineTo(eye, eyeLength), -1.0, 1.0);
    const f64 sinEye = std::sqrt(std::max(0.0, 1.0 - cosEye * cosEye));
    const f64 nearest = cosEye >= g.cosCone ? 1.0 : cosEye * g.cosCone + sinEye * g.sinCone;
    const f64 most = (nearest > 0.0 ? g.mostLength : g.leastLength) * eyeLength * nearest;
    const f64 least = 400.0 * g.leastLength * g.leastLength - most;
    const f64 margin = 1e-4 * g.mostLength * (400.0 * g.mostLength + eyeLength) + 1e-6;
    if (least > margin) return false;
  } else if (400.0 * g.leastLength * g.leastLength > 1e-4 * 400.0 * g.mostLength * g.mostLength + 1e-6) {
    return false;  // an eye at the centre (or not a number) has no light facing it
  }
  // Night: a light shows where p . sun < 0. The least p . sun over the group: |p| |sun| at the
  // greatest angle between the sun and the cone (below a right angle the least length bounds it).
  if (sunLength > 0.0) {
    const f64 cosSun = std::clamp(cosineTo(sun, sunLength), -1.0, 1.0);
    const f64 sinSun = std::sqrt(std::max(0.0, 1.0 - cosSun * cosSun));
    const f64 farthest = cosSun * g.cosCone - sinSun * g.sinCone;
    if (farthest > 0.0 && g.leastLength * sunLength * farthest > 1e-5 * g.mostLength * sunLength + 1e-12)
      return false;
  } else {
    return false;  // no sun: no light stands in the night
  }
  // The view: a plane the whole sphere round the group's points lies beyond, farther than a light's half size.
  for (int i = 0; i < 6; ++i) {
    const f32* n = cam->planeNormal[i];
    const f64 nLength = std::sqrt(f64(n[0]) * n[0] + f64(n[1]) * n[1] + f64(n[2]) * n[2]);
    const f64 nearest = n[0] * g.centre[0] + n[1] * g.centre[1] + n[2] * g.centre[2] - nLength * g.radius;
    const f64 limit = f64(cam->planeDist[i]) + CITY_LIGHT_HALF_SIZE;
    const f64 margin = 1e-4 * (nLength * (400.0 + g.radius) + std::fabs(f64(cam->planeDist[i])) + CITY_LIGHT_HALF_SIZE) + 1e-3;
    if (nearest > limit + margin) return false;
  }
  return true;
}
}  // namespace

void LoadCityGlow(const char* path) {
  ForgetGlowFrame();
  ReleaseGlowMap();
  g_nLights = 0;
  g_aGlowMapChain.clear();
  g_aGlowMapLevels.clear();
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
  GroupCityLights();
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
// What this frame's lights were culled from; culled again when any of it differs.
struct sGlowKey {
  const void* device = nullptr;
  const void* camera = nullptr;
  f32 values[20] = {};  // the view-projection, the sun's direction, the flicker
  i32 counts[4] = {};   // the lights, the screen's width and height, the way forced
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
  k.counts[3] = g_eGlowWayOverride;
  return k;
}

// This frame's lights, culled and their way chosen early in the frame, before the globe surface is
// drawn: the surface takes the baked way, the step the squares.
struct sGlowFrame {
  bool made = false;
  sGlowKey key;
  u32 shown = 0;                      // the lights in g_afShownLights
  eCityGlowWay way = CITY_GLOW_NONE;  // none shows, squares at the step, or the surface's map
} g_GlowFrame;

void ForgetGlowFrame() {
  g_GlowFrame.made = false;
  SetGlobeSurfaceCityGlow(nullptr, 0.0f);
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

}  // namespace

// Culling by facing, night and view into g_afShownLights, in the file's order; returns how many show and
// the fragments their squares would shade. A light's half-size on the screen: its world half-size over
// its distance along the view (the clip w), times the projection's vertical scale and half the screen's
// height. By groups only the lights of the groups that may show are tested, each as it would be alone.
u32 CullCityLights(const cBaseCam* cam, f64* fragments, bool byGroups) {
  const f32 pixelsPerUnit = cam->projection[5] * 0.5f * f32(std::max(1, g_nBackBufferHeight));
  const f32* vpm = cam->viewProjection;
  const f32 minW = cam->nearZ > 0.0f ? cam->nearZ : 1e-3f;
  u32 shown = 0;
  *fragments = 0;
  auto test = [&](u32 i) {
    const f32* p = g_afLightPositions + 3 * i;
    f32 P[3], d[3];
    Scale3(p, 400.0f, P);
    Sub3(P, cam->eye, d);
    if (!(Dot3(p, d) < 0.0f)) return;
    f32 b = -2.0f * Dot3(p, g_vSunDirection);
    if (!(b > 0.0f)) return;
    if (b > 1.0f) b = 1.0f;
    if (!LightPoint(p, P)) return;
    if (!cam->IsSphereInFrustum(P, CITY_LIGHT_HALF_SIZE)) return;
    f32* out = g_afShownLights + 4 * shown++;
    Copy3(out, P);
    out[3] = (0.2f * g_fFlicker + 1.0f) * g_afLightBrightness[i] * b;
    const f32 w = std::max(minW, P[0] * vpm[3] + P[1] * vpm[7] + P[2] * vpm[11] + vpm[15]);
    const f32 halfSize = CITY_LIGHT_HALF_SIZE * pixelsPerUnit / w;
    *fragments += 4.0 * f64(halfSize) * f64(halfSize);
  };
  if (!byGroups || g_anGroupedLights.size() != g_nLights) {
    for (u32 i = 0; i < g_nLights; ++i) test(i);
    return shown;
  }
  const f64 eye[3] = {cam->eye[0], cam->eye[1], cam->eye[2]};
  const f64 sun[3] = {g_vSunDirection[0], g_vSunDirection[1], g_vSunDirection[2]};
  const f64 eyeLength = std::sqrt(eye[0] * eye[0] + eye[1] * eye[1] + eye[2] * eye[2]);
  const f64 sunLength = std::sqrt(sun[0] * sun[0] + sun[1] * sun[1] + sun[2] * sun[2]);
  const u32 words = (g_nLights + 63) / 64;
  std::fill(g_anCandidateLights, g_anCandidateLights + words, u64(0));
  bool any = false;
  for (const sLightGroup& g : g_aLightGroups) {
    if (!LightGroupMayShow(g, cam, eye, eyeLength, sun, sunLength)) continue;
    any = true;
    for (u32 k = g.first; k < g.end; ++k) {
      const u32 i = g_anGroupedLights[k];
      g_anCandidateLights[i / 64] |= u64(1) << (i % 64);
    }
  }
  if (!any) return 0;
  for (u32 word = 0; word < words; ++word)
    for (u64 bits = g_anCandidateLights[word]; bits != 0; bits &= bits - 1)
      test(word * 64 + u32(std::countr_zero(bits)));
  return shown;
}

const f32* GetShownCityLights() { return g_afShownLights; }

namespace {
// The shown lights' quads into the bound target, 48 a draw. Returns the lights drawn (fewer when a
// vertex block cannot be mapped).
u32 DrawShownLights(cGpuDevice* dev, u32 shown, u32 stride) {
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
        s.m_vPosition[j] = P[j] + (side[j] * corner[k][0] + north[j] * corner[k][1]) * CITY_LIGHT_HALF_SIZE;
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
  return drawn;
}

// Culls this frame's lights and chooses their way. Only early in the frame, before the surface is
// drawn, may they take the baked way: the surface is handed their map and strength there.
void MakeGlowFrame(cGpuDevice* dev, bool early) {
  sGlowFrame& f = g_GlowFrame;
  const cBaseCam* cam = g_pGlobeCam;
  f.made = true;
  f.key = CurrentGlowKey(dev, cam);
  f64 fragments = 0;
  f.shown = CullCityLights(cam, &fragments);
  f.way = CITY_GLOW_NONE;
  SetGlobeSurfaceCityGlow(nullptr, 0.0f);
  if (f.shown == 0) return;
  f.way = g_eGlowWayOverride != CITY_GLOW_NONE ? g_eGlowWayOverride : ChooseCityGlowWay(fragments);
  if (f.way == CITY_GLOW_BAKED) {
    cGpuShaderResourceView* map = early ? GlowMapView(dev) : nullptr;
    if (map == nullptr) f.way = CITY_GLOW_SPRITES;
    else SetGlobeSurfaceCityGlow(map, 0.2f * g_fFlicker + 1.0f, g_abGlowPatches);
  }
}
}  // namespace

// The lights that face the camera, stand in the night and touch the view are collected first; their
// number and size on the screen decide whether they are drawn as glow squares straight into the
// scene or, when the squares would shade millions of fragments, by the globe surface from the map
// their glows are laid into the first time it is needed: the surface shades those pixels anyway, and one
// lookup there costs far less than dozens of squares over each of them. By day the map's glows are
// left out as the squares are: the night factor 2 (-n.s) is 0 there.
void ChooseCityGlowForFrame() {
  cGpuDevice* dev = cRenderStates::m_pDevice;
  g_GlowFrame.made = false;
  SetGlobeSurfaceCityGlow(nullptr, 0.0f);
  if (dev == nullptr || g_pGlobeCam == nullptr || g_nLights == 0) return;
  MakeGlowFrame(dev, true);
}

void RenderCityGlow(i32) {
  g_eLastGlowWay = CITY_GLOW_NONE;
  cGpuDevice* dev = cRenderStates::m_pDevice;
  sGlowFrame& f = g_GlowFrame;
  // The surface has been drawn: what it was handed holds for this frame only.
  SetGlobeSurfaceCityGlow(nullptr, 0.0f);
  if (dev == nullptr || g_pGlobeCam == nullptr || g_nLights == 0) {
    f.made = false;
    return;
  }
  const bool baked = f.made && f.way == CITY_GLOW_BAKED;
  // Culled again if anything changed since the early call, or when there was none: the squares then.
  if (!baked && (!f.made || !(f.key == CurrentGlowKey(dev, g_pGlobeCam)))) MakeGlowFrame(dev, false);
  f.made = false;  // the next frame culls again
  u32 stride = 0;
  const bool states = SetLightStates(dev, g_pGlobeCam, &stride);
  if (baked) {
    g_eLastGlowWay = CITY_GLOW_BAKED;
    return;
  }
  if (!states || f.way != CITY_GLOW_SPRITES) return;
  g_eLastGlowWay = CITY_GLOW_SPRITES;
  DrawShownLights(dev, f.shown, stride);
}
