// The clouds: 700 sprites moved by the wind and painted into the cloud targets, half a frame each.
#include "render/clouds.h"

#include <cmath>
#include <cstring>

#include "core/byte_order.h"
#include "core/files.h"
#include "render/shader_library.h"
#include "render/buffer_rings.h"
#include "render/render_draw_local.h"
#include "render/render_inputs_local.h"
#include "render/render_math_local.h"
#include "render/render_states.h"
#include "render/shader_binders.h"
#include "render/wind_field.h"

cCloud g_aClouds[CLOUD_COUNT];
cCloudBlast g_CloudBlast = {0, {0.0f, 0.0f, 0.0f}};

namespace {
constexpr f32 kTwoPi = 6.2831853f;
constexpr i32 kTextureCloudsDetail = 30;
constexpr u32 kQuadsPerDraw = 160;
const f32 kBaseSize[5] = {0.03f, 0.04f, 0.05f, 0.06f, 0.07f};

cGpuTexture2D* g_pCloudFieldStaging = nullptr;
cGpuTexture2D* g_pCloudFieldTexture = nullptr;
cGpuShaderResourceView* g_pCloudFieldView = nullptr;

struct cCloudClass {
  f32 sizeFactor, rotationFactor, moveFactor;
};
const cCloudClass kClasses[3] = {{6.0f, 0.4f, 0.5f}, {1.5f, 1.0f, 0.5f}, {3.0f, 0.2f, 0.5f}};

i32 CloudClass(i32 i) { return i < 4 ? 0 : (i < 504 ? 1 : 2); }

f32 WrapCloud(f32 x) {
  if (!std::isfinite(x)) return 0.0f;
  // Far out of range (a damaged file), single steps of 2 would never change x: reduce it first.
  if (std::fabs(x) > 64.0f) x = std::fmod(x, 2.0f);
  while (x > 1.0f) x -= 2.0f;
  while (x < -1.0f) x += 2.0f;
  return x;
}
f32 Wrap01(f32 x) {
  if (x < 0.0f) return x + 1.0f;
  if (x >= 1.0f) return x - 1.0f;
  return x;
}
}  // namespace

f32 GetCloudSize(i32 index) { return kBaseSize[index % 5] * kClasses[CloudClass(index)].sizeFactor; }
i32 GetCloudPassCount(i32 index) { return CloudClass(index) == 0 ? 2 : 1; }
i32 GetCloudAtlasCell(i32 index, i32 pass) {
  switch (CloudClass(index)) {
    case 0: return (index % 2) + (pass == 1 ? 2 : 0);
    case 1: return 4 + index % 4;
    default: return 8 + index % 4;
  }
}

void GetCloudTextureParityForFrame(u32 f, i32* shown, i32* drawn, i32* first, i32* last) {
  *drawn = i32((f / 2) % 2);
  *shown = 1 - *drawn;
  *first = i32(f % 2) * CLOUDS_PER_FRAME;
  *last = *first + CLOUDS_PER_FRAME;
}

void GetCloudTextureParity(i32* shown, i32* drawn, i32* first, i32* last) {
  GetCloudTextureParityForFrame(render_inputs::RealFrameCount(), shown, drawn, first, last);
}

i32 GetShownCloudTexture() {
  i32 shown, drawn, first, last;
  GetCloudTextureParity(&shown, &drawn, &first, &last);
  return shown;
}

bool LoadCloudPlacement() {
  static const char* kPath = "data//cloudplacement";
  std::FILE* f = render_inputs::OpenGameFile(kPath);
  if (f == nullptr) {
    ReportDataFileProblem(render_inputs::GameFilePath(kPath).c_str(), "missing; the clouds keep their random places");
    return false;
  }
  u8 bytes[CLOUD_PLACEMENT_FILE_BYTES];
  const size_t got = std::fread(bytes, 1, sizeof(bytes), f);
  std::fclose(f);
  i32 refused = 0;
  const bool whole = ApplyCloudPlacement(bytes, got, &refused);
  if (!whole) {
    ReportDataFileProblem(render_inputs::GameFilePath(kPath).c_str(),
                          "too short: %zu of %d bytes; the clouds it does not cover keep their random places", got,
                          CLOUD_PLACEMENT_FILE_BYTES);
  } else if (refused > 0) {
    ReportDataFileProblem(render_inputs::GameFilePath(kPath).c_str(),
                          "refused %d places that are not finite; those clouds keep their random places", refused);
  }
  return whole;
}

bool ApplyCloudPlacement(const u8* bytes, size_t size, i32* refused) {
  // Clouds the file does not cover (or with non-finite values) keep their provisional places.
  const i32 records = i32((size < size_t(CLOUD_PLACEMENT_FILE_BYTES) ? size : size_t(CLOUD_PLACEMENT_FILE_BYTES)) / 8);
  if (refused != nullptr) *refused = 0;
  for (i32 i = 0; i < records; ++i) {
    const f32 xy[2] = {GetF32(bytes + 8 * i), GetF32(bytes + 8 * i + 4)};
    if (!std::isfinite(xy[0]) || !std::isfinite(xy[1])) {
      if (refused != nullptr) ++*refused;
      continue;
    }
    g_aClouds[i].x = WrapCloud(xy[0]);
    g_aClouds[i].y = WrapCloud(xy[1]);
  }
  return records == CLOUD_COUNT;
}

void PlaceClouds() {
  i32 placed = 0;
  while (placed < CLOUD_COUNT) {
    const i32 n = render_inputs::RandomInt(0, 16);
    f32 d[3] = {render_inputs::RandomFloat(-1.0f, 1.0f), render_inputs::RandomFloat(-1.0f, 1.0f), 0.0f};
    if (!TryNormalise3(d)) Set3(d, 1.0f, 0.0f, 0.0f);
    const f32 dx = d[0] * 0.018f, dy = d[1] * 0.018f;
    render_inputs::RandomFloat(-1.0f, 1.0f);
    render_inputs::RandomFloat(-1.0f, 1.0f);
    f32 x = render_inputs::RandomFloat(-1.0f, 1.0f), y = render_inputs::RandomFloat(-1.0f, 1.0f);
    for (i32 k = 0; k < n && placed < CLOUD_COUNT; ++k) {
      cCloud& c = g_aClouds[placed++];
      c.x = x;
      c.y = y;
      c.rotation = render_inputs::RandomFloat(0.0f, kTwoPi);
      c.alpha = c.targetAlpha = render_inputs::RandomFloat(0.3f, 0.8f);
      c.fadeRate = 1.0f;
      x = WrapCloud(x + dx + render_inputs::RandomFloat(-0.1f, 0.01f));
      y = WrapCloud(y + dy + render_inputs::RandomFloat(-0.1f, 0.01f));
    }
  }
  LoadCloudPlacement();
  g_CloudBlast.pending = 0;
}

void MoveClouds(f32 k) {
  const f32 fadeStep = 0.1f * k;
  for (i32 i = 0; i < CLOUD_COUNT; ++i) {
    cCloud& c = g_aClouds[i];
    const cCloudClass& cls = kClasses[CloudClass(i)];
    const f32 h = GetCloudSize(i) * 0.5f;
    const f32 fx = (c.x + 1.0f) * 0.5f, fy = (c.y + 1.0f) * 0.5f;
    const f32 pts[4][2] = {{fx - h, fy}, {fx + h, fy}, {fx, fy - h}, {fx, fy + h}};  // L R B T
    f32 u[4], v[4], p;
    for (int s = 0; s < 4; ++s) SampleWindField(Wrap01(pts[s][0]), Wrap01(pts[s][1]), &u[s], &v[s], &p);
    c.rotation += (u[2] - u[3] + v[0] - v[1]) * k / h * cls.rotationFactor * 0.025f;
    if (!std::isfinite(c.rotation)) c.rotation = 0.0f;
    if (c.rotation < 0.0f) c.rotation += kTwoPi;
    if (c.rotation >= kTwoPi) c.rotation -= kTwoPi;
    c.x = WrapCloud(c.x + cls.moveFactor * (u[0] + u[1] + u[2] + u[3]) * 0.25f * k);
    c.y = WrapCloud(c.y + cls.moveFactor * (v[0] + v[1] + v[2] + v[3]) * 0.25f * k);
    const f32 step = c.fadeRate * fadeStep;
    const f32 diff = c.targetAlpha - c.alpha;
    if (std::fabs(diff) < step || diff == 0.0f)
      c.alpha = c.targetAlpha;
    else
      c.alpha += diff > 0.0f ? step : -step;
    if (c.alpha == 0.0f && c.targetAlpha == 0.0f) {
      c.targetAlpha = render_inputs::RandomFloat(0.3f, 0.9f);
      c.fadeRate = 1.0f;
      c.x = render_inputs::RandomFloat(-1.0f, 1.0f);
      c.y = render_inputs::RandomFloat(-1.0f, 1.0f);
    }
  }
}

i32 BuildCloudSpriteQuads(const cCloud& cloud, f32 S, f32 r, i32 cell, f32* out) {
  const f32 c = std::cos(r), s = std::sin(r);
  const f32 e = S * (std::fabs(c) > std::fabs(s) ? std::fabs(c) : std::fabs(s));
  f32 xs[2] = {cloud.x, 0.0f}, ys[2] = {cloud.y, 0.0f};
  i32 nx = 1, ny = 1;
  if (cloud.x + e > 1.0f) xs[nx++] = cloud.x - 2.0f;
  else if (cloud.x - e < -1.0f) xs[nx++] = cloud.x + 2.0f;
  if (cloud.y + e > 1.0f) ys[ny++] = cloud.y - 2.0f;
  else if (cloud.y - e < -1.0f) ys[ny++] = cloud.y + 2.0f;
  const f32 uLo = f32(cell / 4) * 0.25f, vLo = f32(cell % 4) * 0.25f;
  const f32 uHi = uLo + 0.25f, vHi = vLo + 0.25f;
  i32 quads = 0;
  for (i32 iy = 0; iy < ny; ++iy)
    for (i32 ix = 0; ix < nx; ++ix) {
      const f32 X = xs[ix], Y = ys[iy];
      const f32 corner[4][4] = {{X + c * S, Y + s * S, uLo, vHi},
                                {X + s * S, Y - c * S, uLo, vLo},
                                {X - s * S, Y + c * S, uHi, vHi},
                                {X - c * S, Y - s * S, uHi, vLo}};
      static const int kOrder[6] = {0, 1, 2, 3, 2, 1};
      for (int k = 0; k < 6; ++k) {
        const f32* q = corner[kOrder[k]];
        f32* o = out + (quads * 6 + k) * 10;
        o[0] = q[0];
        o[1] = q[1];
        o[2] = 1.0f;
        o[3] = o[4] = o[5] = o[6] = cloud.alpha;
        o[7] = q[2];
        o[8] = q[3];
        o[9] = 0.0f;
      }
      ++quads;
    }
  return quads;
}

void GlobePointToWindPoint(const f32 position[3], f32* x, f32* y) {
  f32 az, pol;
  render_math::VectorToAngles(position, &az, &pol);
  f32 bx = az * 0.47746482f, by = pol * -0.63661977f;
  while (bx < 0.0f) bx += 1.0f;
  while (bx > 1.0f) bx -= 1.0f;
  while (by < 0.0f) by += 1.0f;
  while (by > 1.0f) by -= 1.0f;
  *x = bx;
  *y = by;
}

void ClearCloudsNear(f32 x, f32 y) {
  const f32 px = 2.0f * x - 1.0f, py = 2.0f * y - 1.0f;
  for (cCloud& c : g_aClouds) {
    f32 dx = c.x - px, dy = c.y - py;
    while (dx > 1.0f) dx -= 2.0f;
    while (dx < -1.0f) dx += 2.0f;
    while (dy > 1.0f) dy -= 2.0f;
    while (dy < -1.0f) dy += 2.0f;
    if (std::sqrt(dx * dx + dy * dy) < 0.1f) {
      c.targetAlpha = 0.0f;
      c.fadeRate = 10.0f;
    }
  }
}

static void DrawCloudTarget(i32 drawn, i32 first, i32 last) {
  if (!render_draw::Ready()) return;
  cGpuDevice* dev = render_draw::Device();
  const i32 target = CLOUD_TEXTURE_FIRST + drawn;
  cGpuRenderTargetView* rtv = cRenderStates::m_apRTViews[target];
  cGpuTexture2D* tex = cRenderStates::m_apTextures[target];
  if (rtv == nullptr || tex == nullptr) return;
  render_draw::SetDefaultSampler();
  dev->OMSetRenderTargets(1, &rtv, nullptr);
  render_draw::ClearPixelResources();
  dev->IASetPrimitiveTopology(GPU_TOPOLOGY_TRIANGLE_LIST);
  sGpuViewport vp;
  vp.m_fWidth = f32(tex->m_Desc.m_nWidth);
  vp.m_fHeight = f32(tex->m_Desc.m_nHeight);
  dev->RSSetViewports(1, &vp);
  // A new picture starts all zero. The clear gives exactly what the black-blended quad over the whole
  // target would, without shading a million pixels.
  if (first == 0) {
    static const f32 kBlack[4] = {0, 0, 0, 0};
    dev->ClearRenderTargetView(rtv, kBlack);
  }
  SetShader_Sprites();
  render_draw::SetDepth(render_draw::DEPTH_NONE);
  render_draw::SetBlend(render_draw::BLEND_MAX);
  render_draw::BindTexture(0, kTextureCloudsDetail);
  render_draw::cSpriteBatch batch;
  u32 quadsInBuffer = 0;
  f32 verts[4 * 6 * 10];
  for (i32 i = first; i < last; ++i) {
    const cCloud& c = g_aClouds[i];
    for (i32 pass = 0; pass < GetCloudPassCount(i); ++pass) {
      const f32 r = pass == 0 ? c.rotation : 2.0f * c.rotation;
      const i32 quads = BuildCloudSpriteQuads(c, GetCloudSize(i), r, GetCloudAtlasCell(i, pass), verts);
      for (i32 k = 0; k < quads * 6; ++k) {
        const f32* o = verts + 10 * k;
        const f32 col[4] = {o[3], o[4], o[5], o[6]};
        batch.Add(o[0], o[1], o[2], col, o[7], o[8], o[9]);
      }
      quadsInBuffer += u32(quads);
      if (quadsInBuffer >= kQuadsPerDraw) {
        batch.Draw();
        quadsInBuffer = 0;
      }
    }
  }
  batch.Draw();
  cGpuRenderTargetView* main = cRenderStates::m_pRTView_Main_Screen;
  dev->OMSetRenderTargets(1, &main, cRenderStates::m_pDSV_Main_Screen);
  SetViewportToBackBuffer();
}

void UpdateClouds() {
  // The first update ever has no step to wait for; WaitForCloudFieldStep knows whether one runs.
  WaitForCloudFieldStep();
  const f32 dt = render_inputs::GameDeltaSeconds(), scale = render_inputs::CalendarTimeScale();
  const f32 step = (2.0f * dt * scale > 2.0f * dt) ? 2.0f * dt * scale : 2.0f * dt;
  const f32 k = GetCloudZoomFactor() * step * 0.2f;
  if (render_inputs::GameTimeMs() / 200 != render_inputs::GamePreviousTimeMs() / 200) {
    const i32 i = render_inputs::RandomInt(0, CLOUD_COUNT);
    if (i >= 0 && i < CLOUD_COUNT) g_aClouds[i].targetAlpha = 0.0f;
  }
  WrapVelocityBorders();
  MoveClouds(k);
  i32 shown, drawn, first, last;
  GetCloudTextureParity(&shown, &drawn, &first, &last);
  DrawCloudTarget(drawn, first, last);
  if (g_CloudBlast.pending) {
    f32 bx, by;
    GlobePointToWindPoint(g_CloudBlast.position, &bx, &by);
    PushWindFromBlast(bx, by);
    ClearCloudsNear(bx, by);
    g_CloudBlast.pending = 0;
  }
  StartCloudFieldStep();
}

void CloudFieldTexture_OnD3D10CreateDevice() {
  cGpuDevice* dev = render_draw::Device();
  if (dev == nullptr || g_pCloudFieldTexture != nullptr) return;
  sGpuTexture2DDesc d;
  d.m_nWidth = d.m_nHeight = WIND_GRID;
  d.m_nMipLevels = 1;
  d.m_eFormat = GPU_FORMAT_R8G8B8A8_UNORM;
  d.m_eUsage = GPU_USAGE_STAGING;
  d.m_nBindFlags = 0;
  d.m_nCpuAccess = GPU_CPU_ACCESS_READ | GPU_CPU_ACCESS_WRITE;
  dev->CreateTexture2D(d, nullptr, &g_pCloudFieldStaging);
  d.m_eUsage = GPU_USAGE_DEFAULT;
  d.m_nBindFlags = GPU_BIND_SHADER_RESOURCE;
  d.m_nCpuAccess = 0;
  if (!GpuFailed(dev->CreateTexture2D(d, nullptr, &g_pCloudFieldTexture)) && g_pCloudFieldTexture != nullptr)
    dev->CreateShaderResourceView(g_pCloudFieldTexture, &g_pCloudFieldView);
}

void CloudFieldTexture_OnD3D10DestroyDevice() {
  if (g_pCloudFieldView != nullptr) g_pCloudFieldView->Release();
  if (g_pCloudFieldTexture != nullptr) g_pCloudFieldTexture->Release();
  if (g_pCloudFieldStaging != nullptr) g_pCloudFieldStaging->Release();
  g_pCloudFieldView = nullptr;
  g_pCloudFieldTexture = nullptr;
  g_pCloudFieldStaging = nullptr;
}
