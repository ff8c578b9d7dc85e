// The globe's land and water, its cloud layers and the atmosphere.
#include "render/globe_surface.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "render/shader_library.h"
#include "render/buffer_rings.h"
#include "render/camera_control.h"
#include "render/cameras.h"
#include "render/clouds.h"
#include "render/globe_mesh.h"
#include "render/globe_patches.h"
#include "render/render_draw_local.h"
#include "render/render_inputs_local.h"
#include "render/render_math_local.h"
#include "render/render_states.h"
#include "render/shader_binders.h"
#include "render/sky.h"

using namespace render_math;

namespace {
constexpr f32 kDetailDistance = 560.0f;
constexpr f32 kAtmosphereScale = 1.06f;  // the atmosphere is the cloud shell, larger
constexpr i32 kFullGlobePatchCount = 4;
constexpr i32 kTextureWorld = 1, kTextureGeo = 2, kTextureUrban = 3, kTextureMountains = 27;
constexpr i32 kTextureCloudsDetail = 30, kTextureLand = 38;
const f32 kZero[3] = {0.0f, 0.0f, 0.0f};
constexpr u32 kCityGlowSlot = 5;
cGpuShaderResourceView* g_pCityGlowMap = nullptr;
f32 g_fCityGlowStrength = 0.0f;
const u8 (*g_pCityGlowPatches)[GLOBE_PATCHES_Y] = nullptr;

struct cSurfaceConstants {
  f32 f[44];
};
struct cAtmosphereConstants {
  f32 f[52];
};
static_assert(sizeof(cSurfaceConstants) == 176 && sizeof(cAtmosphereConstants) == 208, "ring entry sizes");

const f32* OriginOrZero(const f32* origin) { return origin != nullptr ? origin : kZero; }

// Binds a mesh's vertex and index buffers; false if either is missing.
bool BindMesh(cGpuBuffer* vb, cGpuBuffer* ib) {
  if (vb == nullptr || ib == nullptr) return false;
  cGpuDevice* dev = render_draw::Device();
  const u32 stride = 48, offset = 0;
  dev->IASetVertexBuffers(0, 1, &vb, &stride, &offset);
  dev->IASetIndexBuffer(ib, GPU_FORMAT_R32_UINT, 0);
  return true;
}

// Part of a mesh whose buffers BindMesh has bound.
void DrawBoundMeshPart(i32 firstIndex, i32 indexCount) {
  if (indexCount > 0) render_draw::Device()->DrawIndexed(u32(indexCount), u32(firstIndex), 0);
}

void DrawMesh(cGpuBuffer* vb, cGpuBuffer* ib, i32 indexCount) {
  if (indexCount > 0 && BindMesh(vb, ib)) DrawBoundMeshPart(0, indexCount);
}

constexpr u32 kCellGapDrawnAlong = 768;  // indices
bool s_bPatchCellCulling = true;

// A patch's mesh, only the cells of it that the camera can see: runs of seen cells are one draw each.
// The cells' spheres are tested where the vertex shader puts them (the patch centre, less the origin);
// a close-up's shaken camera sees a little past its frustum, which the margin covers.
void DrawPatchCells(cGpuBuffer* vb, cGpuBuffer* ib, i32 indexCount, const cGlobePatchCells& cells,
                    const f32 patchCentre[3], const f32 origin[3], const cBaseCam* camera, f32 margin) {
  if (indexCount <= 0) return;
  if (!s_bPatchCellCulling || cells.first[GLOBE_PATCH_CELLS] == 0 ||
      cells.first[GLOBE_PATCH_CELLS] > u32(indexCount)) {
    DrawMesh(vb, ib, indexCount);
    return;
  }
  bool bound = false;
  u32 runStart = 0, runEnd = 0;  // the run of seen cells' indices waiting to be drawn
  auto drawRun = [&] {
    if (runEnd <= runStart) return;
    if (!bound && !BindMesh(vb, ib)) return;
    bound = true;
    DrawBoundMeshPart(runStart, i32(runEnd - runStart));
  };
  for (i32 c = 0; c < GLOBE_PATCH_CELLS; ++c) {
    const f32* sphere = cells.sphere[c];
    if (!(sphere[3] >= 0.0f)) continue;
    f32 centre[3];
    for (int k = 0; k < 3; ++k) centre[k] = patchCentre[k] + sphere[k] - 400.0f * origin[k];
    if (!camera->IsSphereInFrustum(centre, sphere[3] + margin)) continue;
    // A short stretch of unseen cells costs less drawn along than a draw of its own.
    if (runEnd <= runStart || cells.first[c] - runEnd > kCellGapDrawnAlong) {
      drawRun();
      runStart = cells.first[c];
    }
    runEnd = cells.first[c + 1];
  }
  drawRun();
}

f32 EyeDistance(const cBaseCam* camera) { return Length3(camera->eye); }
}  // namespace

void SetGlobePatchCellCulling(bool on) { s_bPatchCellCulling = on; }

f32 GetLowCloudOpacity(f32 zoom) {
  static const f32 xs[6] = {-100, -0.5f, 1, 2, 3, 100};
  static const f32 ys[6] = {0.7f, 0.7f, 0.8f, 0.8f, 1.0f, 1.0f};
  return PiecewiseLinearLocal(zoom, xs, ys, 6) * 0.85f;
}
f32 GetHighCloudOpacity(f32 zoom) {
  static const f32 xs[6] = {-100, -0.5f, 1, 2, 3, 100};
  static const f32 ys[6] = {0.7f, 0.7f, 0.8f, 0.0f, 0.0f, 0.0f};
  return PiecewiseLinearLocal(zoom, xs, ys, 6) * 0.7f;
}
f32 GetAtmosphereStrength(f32 zoom) {
  static const f32 xs[5] = {-1, 0, 2, 3, 100};
  static const f32 ys[5] = {0.0f, 0.35f, 0.75f, 1.0f, 1.0f};
  return PiecewiseLinearLocal(zoom, xs, ys, 5);
}
f32 GetCloudNearFactor(f32 zoom) { return MapRangeClampedLocal(zoom, -0.5f, 1.0f, 1.5f, 0.0f); }

bool CloudLayerMayShowSpan(const cCloudOccupancy& occupancy, u32 pictureTexels, const cCloudShellSpanPicture& span,
                           bool polarBand, bool high, f32 layerScale) {
  if (!span.valid || pictureTexels == 0) return true;
  // The lookups filter the texels around their point: those whose centres lie within a texel of it,
  // which reach a texel and a half from it, and a hair for the rounding.
  const f32 margin = 1.625f / f32(pictureTexels);
  // The layers' picture coordinates: the shell's own (the high layer's shifted), and over the caps the
  // flat picture at the normal's x and y (the high layer's normal is its scale times the shell's).
  const f32 du = high ? 0.37f : 0.0f, dv = high ? 0.21f : 0.0f;
  const u8 level = high ? CLOUD_LEVEL_HIGH : CLOUD_LEVEL_LOW;
  if (occupancy.AnyInBox(span.uv[0] + du - margin, span.uv[1] + dv - margin, span.uv[2] + du + margin,
                         span.uv[3] + dv + margin, level))
    return true;
  if (!polarBand) return false;
  if (span.pole == 0) return true;
  const f32 k = 0.6f * layerScale;
  const f32 ou = (span.pole > 0 ? 0.13f : 0.58f) + du, ov = (span.pole > 0 ? 0.71f : 0.29f) + dv;
  return occupancy.AnyInBox(span.normalXY[0] * k + ou - margin, span.normalXY[1] * k + ov - margin,
                            span.normalXY[2] * k + ou + margin, span.normalXY[3] * k + ov + margin, level);
}

void BuildGlobeCommonConstants(f32 out[40], const f32 position[3], const f32 originPoint[3],
                               const f32 viewProjection[16], const cBaseCam* camera, f32 scale) {
  const f32* origin = OriginOrZero(originPoint);
  const f32 world[16] = {scale, 0, 0, 0, 0, scale, 0, 0, 0, 0, scale, 0,
                         position[0] - 400.0f * origin[0], position[1] - 400.0f * origin[1],
                         position[2] - 400.0f * origin[2], 1};
  f32 wvp[16];
  MultiplyMatrices(viewProjection, world, wvp);
  Transpose4(wvp, out);
  Transpose4(world, out + 16);
  Copy3(out + 32, g_vSunDirection);
  out[35] = 1.0f;
  Copy3(out + 36, camera->forward);
  out[39] = 0.0f;
}

void SetGlobeSurfaceConstants(const f32 position[3], const f32 originPoint[3], const f32 viewProjection[16],
                              const cBaseCam* camera, f32 scale) {
  cSurfaceConstants c = {};
  BuildGlobeCommonConstants(c.f, position, originPoint, viewProjection, camera, scale);
  const f32 angle = g_fSunAngleOverride >= 0.0f ? g_fSunAngleOverride : g_fSunAngle;
  const f32 phase = angle / 6.2831853f + 0.25f;
  c.f[40] = phase - std::floor(phase);
  render_draw::BindConstants(g_cbObjectRing.GetNext(), &c, sizeof(c), GPU_STAGE_VERTEX, 0);
}

void SetCloudLayerConstants(const f32 position[3], const f32 originPoint[3], const f32 viewProjection[16],
                            const cBaseCam* camera, f32 scale, f32 opacity) {
  cSurfaceConstants c = {};
  BuildGlobeCommonConstants(c.f, position, originPoint, viewProjection, camera, scale);
  c.f[40] = 0.09f + 0.07f * render_inputs::TutorialMaskFade();
  c.f[41] = opacity;
  render_draw::BindConstants(g_cbCloudLayer.GetNext(), &c, sizeof(c), GPU_STAGE_VERTEX, 0);
}

void SetAtmosphereConstants(const f32 position[3], const f32 originPoint[3], const f32 viewProjection[16],
                            const cBaseCam* camera, f32 scale, f32 strength) {
  cAtmosphereConstants c = {};
  BuildGlobeCommonConstants(c.f, position, originPoint, viewProjection, camera, scale);
  Copy3(c.f + 40, camera->eye);
  f32 toSun[3] = {g_vSunDirection[0] * 1560.0f - camera->eye[0], g_vSunDirection[1] * 1560.0f - camera->eye[1],
                  g_vSunDirection[2] * 1560.0f - camera->eye[2]};
  NormaliseOrKeep(toSun, g_vSunDirection);
  Copy3(c.f + 44, toSun);
  c.f[48] = strength;
  // The pixel shader reads the block too, in place of values passed along every triangle: the sun as a
  // unit direction, and after the strength the unit direction from the globe's centre to the eye.
  static const f32 kUp[3] = {0.0f, 0.0f, 1.0f};
  NormaliseOrKeep(c.f + 32, kUp);
  Copy3(c.f + 49, camera->eye);
  NormaliseOrKeep(c.f + 49, kUp);
  cGpuBuffer* buffer = g_cbAtmosphere.GetNext();
  render_draw::BindConstants(buffer, &c, sizeof(c), GPU_STAGE_VERTEX, 0);
  if (buffer != nullptr) render_draw::Device()->PSSetConstantBuffers(0, 1, &buffer);
}

eGlobeSurfaceLight ChooseGlobeSurfaceLight(const f32 centre[3], f32 capRadius, const f32 sun[3]) {
  constexpr f32 kNightEnds = 0.04f;   // 1 - smoothstep(-0.22, 0.04, ndl) is 0 from here up
  constexpr f32 kDaylightEnds = -0.1f;  // smoothstep(-0.1, 0.2, ndl) is 0 from here down
  constexpr f32 kPi = 3.14159265f;
  const f32 sunLength = Length3(sun), centreLength = Length3(centre);
  if (!(sunLength > 0.0f) || !(centreLength > 0.0f) || !(capRadius >= 0.0f)) return GLOBE_SURFACE_FULL;
  const f32 angle = std::acos(Clamp(Dot3(centre, sun) / (sunLength * centreLength), -1.0f, 1.0f));
  const f32 lowest = angle + capRadius >= kPi ? -1.0f : std::cos(angle + capRadius);
  const f32 highest = angle - capRadius <= 0.0f ? 1.0f : std::cos(angle - capRadius);
  if (lowest >= kNightEnds) return GLOBE_SURFACE_WHOLLY_DAY;
  if (highest <= kDaylightEnds) return GLOBE_SURFACE_WHOLLY_NIGHT;
  return GLOBE_SURFACE_FULL;
}

f32 GetGlobePatchCapRadius(i32 segmentY) {
  // The farthest point of the patch's cell from its centre, found along the cell's edges (the cap
  // holding them holds the cell, and the normals the rasteriser interpolates between its vertices);
  // the margin covers the sampling and the rounding of the normals.
  static const auto radii = [] {
    std::array<f32, GLOBE_PATCHES_Y> r{};
    constexpr i32 kSteps = 64;
    constexpr f32 kMargin = 0.01f;  // about 0.6 degrees
    for (i32 y = 0; y < GLOBE_PATCHES_Y; ++y) {
      f32 centre[3];
      AnglesToVector(0.5f * kGlobePatchStep, (f32(y) + 0.5f) * kGlobePatchStep, 1.0f, centre);
      f32 widest = 0.0f;
      for (i32 i = 0; i <= kSteps; ++i) {
        const f32 t = f32(i) / f32(kSteps);
        const f32 edges[4][2] = {{t, 0.0f}, {t, 1.0f}, {0.0f, t}, {1.0f, t}};
        for (const auto& e : edges) {
          f32 p[3];
          AnglesToVector(e[0] * kGlobePatchStep, (f32(y) + e[1]) * kGlobePatchStep, 1.0f, p);
          widest = std::max(widest, std::acos(Clamp(Dot3(p, centre), -1.0f, 1.0f)));
        }
      }
      r[size_t(y)] = widest + kMargin;
    }
    return r;
  }();
  if (segmentY < 0 || segmentY >= GLOBE_PATCHES_Y) return 3.14159265f;
  return radii[size_t(segmentY)];
}

namespace {
// Binds the land or the water shader for a draw's light, with or without the city lights' map (by
// day it shows none).
void SetSurfaceShader(bool water, eGlobeSurfaceLight light, bool cityGlow) {
  const bool night = light == GLOBE_SURFACE_WHOLLY_NIGHT;
  if (light == GLOBE_SURFACE_WHOLLY_DAY) {
    if (water) SetShader_WaterWhollyDay();
    else SetShader_LandWhollyDay();
  } else if (!cityGlow) {
    if (water) SetShader_WaterNoCityGlow(night);
    else SetShader_LandNoCityGlow(night);
  } else if (water) {
    if (night) SetShader_WaterWhollyNight();
    else SetShader_Water();
  } else {
    if (night) SetShader_LandWhollyNight();
    else SetShader_Land();
  }
}

// Whether a patch's draws look up the city lights' map.
bool PatchShowsCityGlow(bool cityGlow, i32 x, i32 y) {
  return cityGlow && (g_pCityGlowPatches == nullptr || g_pCityGlowPatches[x][y] != 0);
}

// The light of every visible patch, by the sun of the draw, and whether it shows the city lights' map;
// true if any patch may take a variant.
bool ChooseVisiblePatchLights(eGlobeSurfaceLight lights[GLOBE_PATCHES_X][GLOBE_PATCHES_Y],
                              bool glows[GLOBE_PATCHES_X][GLOBE_PATCHES_Y], bool cityGlow) {
  bool any = false;
  for (i32 y = 0; y < GLOBE_PATCHES_Y; ++y)
    for (i32 x = 0; x < GLOBE_PATCHES_X; ++x) {
      lights[x][y] = GLOBE_SURFACE_FULL;
      glows[x][y] = PatchShowsCityGlow(cityGlow, x, y);
      if (!g_abGlobePatchVisible[x][y]) continue;
      lights[x][y] = ChooseGlobeSurfaceLight(g_aGlobePatchCentres[x][y], GetGlobePatchCapRadius(y), g_vSunDirection);
      any = any || lights[x][y] != GLOBE_SURFACE_FULL || !glows[x][y];
    }
  return any;
}
}  // namespace

void SetGlobeSurfaceCityGlow(cGpuShaderResourceView* map, f32 strength,
                             const u8 patches[GLOBE_PATCHES_X][GLOBE_PATCHES_Y]) {
  g_pCityGlowMap = map;
  g_fCityGlowStrength = map != nullptr && strength > 0.0f ? strength : 0.0f;
  g_pCityGlowPatches = patches;
}

f32 GetGlobeSurfaceCityGlowStrength() { return g_fCityGlowStrength; }

void RenderGlobeSurface(i32 slot, const cBaseCam* camera, const f32 originPoint[3], bool sheetPass) {
  if (!render_draw::Ready() || camera == nullptr) return;
  const f32* origin = OriginOrZero(originPoint);
  cGpuDevice* dev = render_draw::Device();
  render_draw::SetRasterizerDefault();
  SetShader_Land();
  render_draw::SetDefaultSampler();
  const f32* vp = sheetPass ? camera->shakenViewProjection : camera->viewProjection;
  render_draw::SetDepth(sheetPass ? render_draw::DEPTH_NONE : render_draw::DEPTH_TEST_WRITE);
  SetGlobeSurfaceConstants(kZero, origin, vp, camera, 1.0f);
  const bool cityGlow = !sheetPass && g_pCityGlowMap != nullptr && g_fCityGlowStrength > 0.0f;
  const f32 ps[12] = {1, 1, 1, 1, sheetPass ? 1.0f : 0.0f, sheetPass ? 5000.0f : 50.0f,
                      sheetPass ? 0.5f : 0.09f + 0.07f * render_inputs::TutorialMaskFade(), sheetPass ? 0.7f : 0.73f,
                      cityGlow ? g_fCityGlowStrength : 0.0f, 0, 0, 0};
  render_draw::BindConstants(g_cbGlobeSurfacePS.GetNext(), ps, sizeof(ps), GPU_STAGE_PIXEL, 0);
  render_draw::SetBlend(render_draw::BLEND_NO_ALPHA);
  cGpuShaderResourceView* views[GPU_SHADER_RESOURCE_SLOTS] = {};
  views[0] = render_draw::TextureView(kTextureMountains);
  views[1] = render_draw::TextureView(kTextureWorld);
  views[2] = render_draw::TextureView(kTextureGeo);
  views[4] = render_draw::TextureView(kTextureUrban);
  views[kCityGlowSlot] = cityGlow ? g_pCityGlowMap : nullptr;
  views[7] = render_draw::TextureView(CLOUD_TEXTURE_FIRST + GetShownCloudTexture());
  views[8] = render_draw::TextureView(kTextureCloudsDetail);
  views[9] = render_draw::TextureView(kTextureLand);
  dev->PSSetShaderResources(0, GPU_SHADER_RESOURCE_SLOTS, views);
  dev->IASetPrimitiveTopology(GPU_TOPOLOGY_TRIANGLE_LIST);

  CullGlobePatches(slot, camera, origin, sheetPass);

  // Each patch is drawn with the variant its sun allows (the shaders run every lookup of a per-pixel
  // branch, so the night lights by day and the waves and glints by night would cost in full).
  eGlobeSurfaceLight lights[GLOBE_PATCHES_X][GLOBE_PATCHES_Y];
  bool glows[GLOBE_PATCHES_X][GLOBE_PATCHES_Y];
  const bool anyVariant = ChooseVisiblePatchLights(lights, glows, cityGlow);
  const cGlobeModels& m = g_GlobeModels;
  i32 lod = -1;  // -1: the whole globe
  if (!sheetPass && EyeDistance(camera) < kDetailDistance)
    lod = 1;
  else if (g_nGlobePatchVisibleCount < kFullGlobePatchCount)
    lod = 0;
  else if (anyVariant)
    lod = 0;  // the whole globe's mesh is its level-0 patches: drawn by patches, each with its variant
  // The water pass shares the coast's triangles with the land pass, vertex for vertex: a depth test
  // that passes only nearer leaves the land's pixels to the land before the water shader runs there
  // (the water shader would discard them anyway).
  auto setWaterDepth = [&] {
    if (!sheetPass) render_draw::SetDepth(render_draw::DEPTH_TEST_NEARER_WRITE);
  };
  if (lod >= 0) {
    const f32 cellMargin = sheetPass ? 1.0f : 0.0f;
    for (int pass = 0; pass < 2; ++pass) {
      const bool water = pass == 1;
      if (water) setWaterDepth();
      i32 bound = -1;
      for (i32 y = 0; y < GLOBE_PATCHES_Y; ++y)
        for (i32 x = 0; x < GLOBE_PATCHES_X; ++x) {
          cGpuBuffer* vb = water ? m.m_apVertexBuffer_Water[x][y][lod] : m.m_apVertexBuffer[x][y][lod];
          if (!g_abGlobePatchVisible[x][y] || vb == nullptr) continue;
          const i32 shader = i32(lights[x][y]) * 2 + (glows[x][y] ? 1 : 0);
          if (shader != bound) {
            SetSurfaceShader(water, lights[x][y], glows[x][y]);
            bound = shader;
          }
          SetGlobeSurfaceConstants(g_aGlobePatchCentres[x][y], origin, vp, camera, 1.0f);
          if (water)
            DrawPatchCells(vb, m.m_apIndexBuffer_Water[x][y][lod], m.m_anIndexCount_Water[x][y][lod],
                           m.m_aCells_Water[x][y][lod], g_aGlobePatchCentres[x][y], origin, camera, cellMargin);
          else
            DrawPatchCells(vb, m.m_apIndexBuffer[x][y][lod], m.m_anIndexCount[x][y][lod], m.m_aCells[x][y][lod],
                           g_aGlobePatchCentres[x][y], origin, camera, cellMargin);
        }
    }
  } else {
    // Every patch full and showing the map (or none showing it: then drawn by patches).
    DrawMesh(m.m_pVertexBuffer_FullGlobe, m.m_pIndexBuffer_FullGlobe, m.m_nIndexCount_FullGlobe);
    SetShader_Water();
    setWaterDepth();
    DrawMesh(m.m_pVertexBuffer_FullGlobe_Water, m.m_pIndexBuffer_FullGlobe_Water, m.m_nIndexCount_FullGlobe_Water);
  }
  render_draw::SetDepth(sheetPass ? render_draw::DEPTH_NONE : render_draw::DEPTH_TEST_WRITE);
  render_draw::SetBlend(render_draw::BLEND_NO_ALPHA);
}

void RenderGlobeCloudLayer(i32, const cBaseCam* camera, const f32 originPoint[3], bool high) {
  if (!render_draw::Ready() || camera == nullptr) return;
  const f32* origin = OriginOrZero(originPoint);
  cGpuDevice* dev = render_draw::Device();
  render_draw::SetRasterizerDefault();
  const f32 opacity = high ? GetHighCloudOpacity(g_fCameraZoom) : GetLowCloudOpacity(g_fCameraZoom);
  render_draw::SetDepth(render_draw::DEPTH_TEST_NO_WRITE);
  const f32 s = high ? 1.005f : 1.0f;
  SetCloudLayerConstants(kZero, origin, camera->viewProjection, camera, s, opacity);
  const f32 nearFactor = GetCloudNearFactor(g_fCameraZoom);
  const f32 ps[4] = {nearFactor, 0, 0, 0};
  render_draw::BindConstants(g_cbCloudOpacity.GetNext(), ps, sizeof(ps), GPU_STAGE_PIXEL, 0);
  render_draw::SetBlend(render_draw::BLEND_NO_ALPHA);
  cGpuShaderResourceView* views[GPU_SHADER_RESOURCE_SLOTS] = {};
  views[0] = render_draw::TextureView(CLOUD_TEXTURE_FIRST + GetShownCloudTexture());
  views[1] = render_draw::TextureView(kTextureCloudsDetail);
  dev->PSSetShaderResources(0, GPU_SHADER_RESOURCE_SLOTS, views);
  dev->IASetPrimitiveTopology(GPU_TOPOLOGY_TRIANGLE_LIST);
  const bool fullGlobe = EyeDistance(camera) >= kDetailDistance && g_nGlobePatchVisibleCount >= kFullGlobePatchCount;
  if (opacity > 0.0001f) {
    const bool zoomedOut = nearFactor <= 0.0001f;
    // The shader with the polar caps' blend only where the shell reaches its band. The shell's front
    // faces never overlap on the screen, so the two parts may be drawn in either order.
    auto setShader = [&](bool polarBand) {
      if (high)
        SetShader_CloudsHigh(zoomedOut, polarBand);
      else
        SetShader_Clouds(zoomedOut, polarBand);
    };
    render_draw::SetBlend(render_draw::BLEND_ALPHA);
    const cGlobeModels& m = g_GlobeModels;
    const std::vector<cCloudShellSpan>& spans = GetCloudShellSpans();
    const std::vector<cCloudShellSpanPicture>& pictures = GetCloudShellSpanPictures();
    const i32 total = m.m_nIndexCount_FullGlobe_Clouds;
    const i32 shown = GetShownCloudTexture();
    const cGpuTexture2D* picture = cRenderStates::m_apTextures[CLOUD_TEXTURE_FIRST + shown];
    if (!spans.empty() && pictures.size() == spans.size() && total > 0 && picture != nullptr &&
        BindMesh(m.m_pVertexBuffer_FullGlobe_Clouds, m.m_pIndexBuffer_FullGlobe_Clouds)) {
      // The whole-globe shell by its cells (close up only those of the visible patches), leaving out
      // the cells where the shown picture stays below the layer's threshold: their alpha is 0 on every
      // pixel. The cells below the polar band first, through the shader without the caps' blend.
      const i32 below = std::min(std::max(m.m_nIndexCount_FullGlobe_CloudsBelowBand, 0), total);
      const cCloudOccupancy& occupancy = GetCloudOccupancy(shown);
      const u32 texels = std::min(picture->m_Desc.m_nWidth, picture->m_Desc.m_nHeight);
      struct sRun {
        i32 first, end;
      };
      std::array<std::vector<sRun>, 2> parts;
      auto add = [&](i32 first, i32 end) {
        std::vector<sRun>& runs = parts[first >= below ? 1 : 0];
        if (!runs.empty() && runs.back().end == first) {
          runs.back().end = end;
        } else {
          runs.push_back({first, end});
        }
      };
      for (size_t k = 0; k < spans.size(); ++k) {
        const cCloudShellSpan& span = spans[k];
        const cCloudShellSpanPicture& p = pictures[k];
        const i32 first = i32(std::min<u32>(span.first, u32(total)));
        const i32 end = i32(std::min<u64>(u64(span.first) + span.count, u64(total)));
        if (first >= end) continue;
        if (!fullGlobe && p.patch >= 0) {
          const i32 x = p.patch % GLOBE_PATCHES_X, y = p.patch / GLOBE_PATCHES_X;
          if (y >= GLOBE_PATCHES_Y || !g_abGlobePatchVisible[x][y] || m.m_apVertexBuffer_Clouds[x][y] == nullptr) continue;
        }
        if (!CloudLayerMayShowSpan(occupancy, texels, p, first >= below || end > below, high, s)) continue;
        if (first < below && end > below) {
          add(first, below);
          add(below, end);
        } else {
          add(first, end);
        }
      }
      for (size_t part = 0; part < parts.size(); ++part) {
        if (parts[part].empty()) continue;
        setShader(part == 1);
        for (const sRun& run : parts[part]) DrawBoundMeshPart(run.first, run.end - run.first);
      }
    } else if (fullGlobe) {
      const i32 below = std::min(std::max(m.m_nIndexCount_FullGlobe_CloudsBelowBand, 0), std::max(total, 0));
      if (total > 0 && BindMesh(m.m_pVertexBuffer_FullGlobe_Clouds, m.m_pIndexBuffer_FullGlobe_Clouds)) {
        if (below > 0) {
          setShader(false);
          DrawBoundMeshPart(0, below);
        }
        if (total > below) {
          setShader(true);
          DrawBoundMeshPart(below, total - below);
        }
      }
    } else {
      for (const bool polarBand : {false, true}) {
        bool bound = false;
        for (i32 y = 0; y < GLOBE_PATCHES_Y; ++y)
          for (i32 x = 0; x < GLOBE_PATCHES_X; ++x) {
            if (!g_abGlobePatchVisible[x][y] || m.m_apVertexBuffer_Clouds[x][y] == nullptr) continue;
            if ((m.m_abCloudsPolarBand[x][y] != 0) != polarBand) continue;
            if (!bound) setShader(polarBand);
            bound = true;
            f32 centre[3];
            Scale3(g_aGlobePatchCentres[x][y], s, centre);
            SetCloudLayerConstants(centre, origin, camera->viewProjection, camera, s, opacity);
            DrawMesh(m.m_apVertexBuffer_Clouds[x][y], m.m_apIndexBuffer_Clouds[x][y], m.m_anIndexCount_Clouds[x][y]);
          }
      }
    }
  }
  render_draw::SetBlend(render_draw::BLEND_NO_ALPHA);
}

void RenderGlobeAtmosphere(i32, const cBaseCam* camera, const f32 originPoint[3]) {
  if (!render_draw::Ready() || camera == nullptr) return;
  const f32* origin = OriginOrZero(originPoint);
  cGpuDevice* dev = render_draw::Device();
  render_draw::SetRasterizerDefault();
  render_draw::SetDefaultSampler();
  render_draw::SetDepth(render_draw::DEPTH_TEST_NO_WRITE);
  const f32 strength = GetAtmosphereStrength(g_fCameraZoom);
  SetAtmosphereConstants(kZero, origin, camera->viewProjection, camera, kAtmosphereScale, strength);
  render_draw::ClearPixelResources();
  dev->IASetPrimitiveTopology(GPU_TOPOLOGY_TRIANGLE_LIST);
  if (strength > 0.00001f) {
    render_draw::SetBlend(render_draw::BLEND_ADDITIVE);
    const cGlobeModels& m = g_GlobeModels;
    const std::vector<cCloudShellSpan>& spans = GetCloudShellSpans();
    const i32 total = m.m_nIndexCount_FullGlobe_Clouds;
    if (spans.empty() || total <= 0) {
      SetShader_Atmosphere();
      DrawMesh(m.m_pVertexBuffer_FullGlobe_Clouds, m.m_pIndexBuffer_FullGlobe_Clouds, total);
    } else if (BindMesh(m.m_pVertexBuffer_FullGlobe_Clouds, m.m_pIndexBuffer_FullGlobe_Clouds)) {
      // Only the shell's cells whose glow an 8-bit target can show and the sun lights, grouped by how
      // their lines of sight pass the limb (each group's shader bound once); neighbours of a group in
      // one draw.
      struct sRun {
        i32 first, end;
      };
      std::array<std::vector<sRun>, 3> groups;
      const f32 leastMiss = GetAtmosphereLeastShownMiss(strength);
      for (const cCloudShellSpan& span : spans) {
        f32 centre[3];
        for (int k = 0; k < 3; ++k) centre[k] = span.centre[k] * kAtmosphereScale - 400.0f * origin[k];
        if (!camera->IsSphereInFrustum(centre, span.radius * kAtmosphereScale)) continue;
        eAtmosphereLimb limb = ATMOSPHERE_ACROSS_LIMB;
        if (!AtmosphereSphereMayShow(camera->eye, centre, span.radius * kAtmosphereScale, leastMiss, &limb)) continue;
        if (!AtmosphereSphereMayBeLit(camera->eye, centre, span.radius * kAtmosphereScale, g_vSunDirection)) continue;
        const i32 first = i32(span.first), end = std::min(i32(span.first + span.count), total);
        if (first >= end) continue;
        std::vector<sRun>& runs = groups[size_t(limb)];
        if (!runs.empty() && runs.back().end == first) {
          runs.back().end = end;
        } else {
          runs.push_back({first, end});
        }
      }
      for (size_t g = 0; g < groups.size(); ++g) {
        if (groups[g].empty()) continue;
        SetShader_Atmosphere(eAtmosphereLimb(g));
        for (const sRun& run : groups[g]) DrawBoundMeshPart(run.first, run.end - run.first);
      }
    }
  }
  render_draw::SetBlend(render_draw::BLEND_NO_ALPHA);
}

f32 GetAtmosphereLeastShownMiss(f32 strength) {
  // Below 0.45 of an 8-bit step a channel added to the target leaves it as it was: at most
  // 1.15 (blue lit, with the warm forward light) × 0.7 × miss^10 × strength.
  constexpr f32 kUnseen = 0.45f / 255.0f;
  if (!(strength > 0.0f)) return 1.0f;
  const f32 m = std::pow(kUnseen / (1.15f * 0.7f * strength), 0.1f);
  return m < 1.0f ? m : 1.0f;
}

bool AtmosphereSphereMissRange(const f32 eye[3], const f32 centre[3], f32 radius, f32* least, f32* most) {
  // A line of sight through the eye passes the centre at |eye| sin(w), w its angle to the direction
  // from the eye to the centre; over the sphere w runs over [a - b, a + b] within [0, pi], a the angle
  // to the sphere's centre and b the sphere's half width as seen from the eye. sin is least at an end
  // of that range and most at an end or at a right angle.
  const f32 toCentre[3] = {centre[0] - eye[0], centre[1] - eye[1], centre[2] - eye[2]};
  const f32 distance = Length3(toCentre), eyeDistance = Length3(eye);
  if (!(distance > radius) || !(eyeDistance > 0.0f) || !(radius >= 0.0f)) return false;
  f32 across[3];
  Cross3(toCentre, eye, across);
  const f32 ca = std::min(1.0f, std::max(-1.0f, -Dot3(toCentre, eye) / (distance * eyeDistance)));
  const f32 sa = std::min(1.0f, Length3(across) / (distance * eyeDistance));
  const f32 sb = radius / distance, cb = std::sqrt(std::max(0.0f, 1.0f - sb * sb));
  const f32 sinLow = std::max(0.0f, sa * cb - ca * sb), cosLow = ca * cb + sa * sb;     // at a - b, or 0
  const f32 sinHigh = std::max(0.0f, sa * cb + ca * sb), cosHigh = ca * cb - sa * sb;  // at a + b, or pi
  const bool rightAngle = cosLow >= 0.0f && cosHigh <= 0.0f;
  *least = eyeDistance * std::min(sinLow, sinHigh) / 400.0f;
  *most = eyeDistance * (rightAngle ? 1.0f : std::max(sinLow, sinHigh)) / 400.0f;
  return true;
}

bool AtmosphereSphereMayShow(const f32 eye[3], const f32 centre[3], f32 radius, f32 leastMiss, eAtmosphereLimb* limb) {
  // Kept a little on the safe side of the rounding (of these sums and of the shader's).
  constexpr f32 kSafe = 0.002f;
  constexpr f32 kGlowEnds = 1.05f;  // beyond the limb the glow is nothing from 1.05 globe radii out
  if (limb != nullptr) *limb = ATMOSPHERE_ACROSS_LIMB;
  f32 least = 0.0f, most = 0.0f;
  if (!AtmosphereSphereMissRange(eye, centre, radius, &least, &most)) return true;
  if (most < leastMiss * (1.0f - kSafe) || least > kGlowEnds * (1.0f + kSafe)) return false;
  if (limb != nullptr) {
    if (most < 1.0f - kSafe) {
      *limb = ATMOSPHERE_INSIDE_LIMB;
    } else if (least > 1.0f + kSafe) {
      *limb = ATMOSPHERE_OUTSIDE_LIMB;
    }
  }
  return true;
}

bool AtmosphereSphereMayBeLit(const f32 eye[3], const f32 centre[3], f32 radius, const f32 sun[3]) {
  // The shader lights a line of sight by the point where it meets the globe or, beyond the limb, by its
  // closest point: seen from the globe's centre that point lies theta from the eye's direction e, toward
  // the side the line leans to, theta = asin(min(1, |eye| sin(w) / 400)) - w for a line at w to the
  // direction toward the centre (the eye's own point, theta 0, from a right angle on). Over the sphere w
  // runs over [a - b, a + b] and the side over the azimuths within beta of the sphere's centre, sin(beta)
  // = sin(b) / sin(a); the sun's greatest height over that patch of directions is exact from there.
  constexpr f32 kPi = 3.14159265f, kHalfPi = 1.57079633f;
  constexpr f32 kUnlit = -0.35f - 0.01f;  // smoothstep(-0.35, 0.3, ·) is 0 from -0.35 down: kept safe
  const f32 toCentre[3] = {centre[0] - eye[0], centre[1] - eye[1], centre[2] - eye[2]};
  const f32 distance = Length3(toCentre), eyeDistance = Length3(eye), sunLength = Length3(sun);
  if (!(distance > radius) || !(eyeDistance > 400.0f) || !(sunLength > 0.0f) || !(radius >= 0.0f)) return true;
  // A shortcut (true is always safe): where a line meets the globe after passing the sphere, the point
  // lies within acos(400 / 425.6) (the shell's radius), under 21 degrees, of a point of the sphere, and
  // beyond the limb the closest point too; so a cell of the shell whose centre has the sun less than 87
  // degrees from its zenith is lit (the sums below would find so), and the day side takes no more sums.
  // And a cell of the far side of the shell (its centre below the shell's horizon as the eye sees it)
  // faces away from the eye, its pixels are never drawn: left to the draw, with no more sums.
  const f32 centreLength = Length3(centre);
  if (Dot3(centre, sun) > 0.06f * centreLength * sunLength) return true;
  if (Dot3(centre, eye) < centreLength * centreLength) return true;
  const f32 e[3] = {eye[0] / eyeDistance, eye[1] / eyeDistance, eye[2] / eyeDistance};
  // The sphere's centre as seen from the eye: its angle a to -e and its side (u, across e).
  const f32 along = -Dot3(toCentre, e);
  f32 u[3] = {toCentre[0] + along * e[0], toCentre[1] + along * e[1], toCentre[2] + along * e[2]};
  const f32 across = Length3(u);
  const f32 a = std::atan2(across, along), b = std::asin(std::min(1.0f, radius / distance));
  const f32 wLow = std::max(0.0f, a - b), wHigh = std::min(kHalfPi, a + b);
  if (!(wLow <= wHigh)) return true;
  const f32 wLimb = std::asin(std::min(1.0f, 400.0f / eyeDistance));
  auto theta = [&](f32 w) {
    return w >= wLimb ? kHalfPi - w : std::asin(std::min(1.0f, eyeDistance * std::sin(w) / 400.0f)) - w;
  };
  const f32 thetaLow = theta(wLow), thetaHigh = theta(wHigh);
  const f32 thetaMin = std::max(0.0f, std::min(thetaLow, thetaHigh));
  const f32 thetaMax = wLow <= wLimb && wLimb <= wHigh ? kHalfPi - wLimb : std::max(thetaLow, thetaHigh);
  // The sun: its angle sigma to e, and how far round e its side lies from the sphere's (beyond beta).
  const f32 s[3] = {sun[0] / sunLength, sun[1] / sunLength, sun[2] / sunLength};
  const f32 cosSigma = Dot3(s, e);
  const f32 sunAcross[3] = {s[0] - cosSigma * e[0], s[1] - cosSigma * e[1], s[2] - cosSigma * e[2]};
  const f32 sinSigma = Length3(sunAcross);
  f32 nearest = 1.0f;  // the cosine of the least azimuth between the sun's side and the patch's
  if (across > 1e-6f * distance && sinSigma > 1e-6f && a > b && a + b < kPi) {
    const f32 beta = std::asin(std::min(1.0f, std::sin(b) / std::sin(a)));
    const f32 apart = std::acos(std::min(1.0f, std::max(-1.0f, Dot3(sunAcross, u) / (sinSigma * across))));
    nearest = apart <= beta ? 1.0f : std::cos(std::min(kPi, apart - beta));
  }
  // The height cos(theta) cos(sigma) + sin(theta) sin(sigma) nearest over [thetaMin, thetaMax].
  const f32 y = sinSigma * nearest, x = cosSigma;
  const f32 peak = std::atan2(y, x);
  auto height = [&](f32 t) { return std::cos(t) * x + std::sin(t) * y; };
  const f32 highest = thetaMin <= peak && peak <= thetaMax ? std::sqrt(x * x + y * y)
                                                            : std::max(height(thetaMin), height(thetaMax));
  return !(highest < kUnlit);
}

void GlobeAux_OnD3D10DestroyDevice() {}
