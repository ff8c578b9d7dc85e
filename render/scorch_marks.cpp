// Nuclear burns painted into the world texture; the clean texture comes back at the next level start.
#include "render/scorch_marks.h"

#include <cmath>
#include <cstring>

#include "render/shader_library.h"
#include "render/buffer_rings.h"
#include "render/render_draw_local.h"
#include "render/render_math_local.h"
#include "render/render_states.h"
#include "render/shader_binders.h"

namespace {
// Paints burn marks straight into the world texture and later brings back the clean picture.
// StampScorchMark turns a position on the globe into a four-cornered patch of the texture through
// ComputeScorchTrapezoid, draws the mark there and hands the main screen target back. It also
// raises a shared flag, and ReloadWorldTextureIfScorched reads the file again only when that flag
// is set. Both work on entry 1 of the texture table in cRenderStates.
constexpr i32 kTextureWorld = 1;
constexpr i32 kTextureScorch = 16;
constexpr f32 kPi = 3.14159265f;

// Half width in u of a row at v: the mark is as wide on the sphere as it is high. Near a pole the
// width would grow without bound (and cross itself); it is held to the whole texture.
f32 RowHalfWidth(f32 v) {
  // A row's circumference shrinks with sin(pi * v), so the share of u grows to match. At the
  // equator the half width is 0.005, at v = 0.25 about 0.0071. Since u spans 2 pi and v spans pi,
  // 0.005 in u there equals the 0.01 half height in v. At a sine of 0.01 the formula reaches 0.5,
  // where the fixed value takes over.
  const f32 s = std::sin(kPi * v);
  if (!(s > 0.01f)) return 0.5f;
  const f32 w = 0.005f / s;
  return w < 0.5f ? w : 0.5f;
}
}  // namespace

void ComputeScorchTrapezoid(const f32 position[3], cScorchTrapezoid* out) {
  f32 az, pol;
  render_math::VectorToAngles(position, &az, &pol);
  const f32 u = az / (2.0f * kPi), v = 1.0f - pol / kPi;
  // The patch is cut at the texture's edges: on the equator, u = 0.002 gives 0 to about 0.007.
  // Each row gets its own width, so the side nearer a pole is wider.
  out->vLo = v - 0.01f > 0.0f ? v - 0.01f : 0.0f;
  out->vHi = v + 0.01f < 1.0f ? v + 0.01f : 1.0f;
  const f32 wLo = RowHalfWidth(out->vLo), wHi = RowHalfWidth(out->vHi);
  out->uLoA = u - wLo > 0.0f ? u - wLo : 0.0f;
  out->uHiA = u + wLo < 1.0f ? u + wLo : 1.0f;
  out->uLoB = u - wHi > 0.0f ? u - wHi : 0.0f;
  out->uHiB = u + wHi < 1.0f ? u + wHi : 1.0f;
}

void StampScorchMark(const f32 position[3]) {
  // Raised before the early returns, so a reload follows even if nothing could be painted.
  cRenderStates::m_bWorldTextureScorched = 1;
  if (!render_draw::Ready()) return;
  cGpuRenderTargetView* rtv = cRenderStates::m_apRTViews[kTextureWorld];
  cGpuTexture2D* tex = cRenderStates::m_apTextures[kTextureWorld];
  if (rtv == nullptr || tex == nullptr) return;
  cScorchTrapezoid t;
  ComputeScorchTrapezoid(position, &t);
  cGpuDevice* dev = render_draw::Device();
  render_draw::SetDefaultSampler();
  // The world texture may still be bound for reading, and it cannot be read and drawn into at
  // once.
  render_draw::ClearPixelResources();
  render_draw::BindTexture(0, kTextureScorch);
  dev->OMSetRenderTargets(1, &rtv, nullptr);
  sGpuViewport vp;
  vp.m_fWidth = f32(tex->m_Desc.m_nWidth);
  vp.m_fHeight = f32(tex->m_Desc.m_nHeight);
  dev->RSSetViewports(1, &vp);
  render_draw::SetBlend(render_draw::BLEND_ALPHA);
  render_draw::SetDepth(render_draw::DEPTH_NONE);
  dev->IASetPrimitiveTopology(GPU_TOPOLOGY_TRIANGLE_LIST);
  SetShader_Copy();
  cColourVertex q[6];
  // Maps 0..1 to clip space -1..1 with v pointing up, so v = 1 lands on the texture's top row.
  const f32 pos[4][2] = {{2 * t.uLoA - 1, 2 * t.vLo - 1},
                         {2 * t.uLoB - 1, 2 * t.vHi - 1},
                         {2 * t.uHiA - 1, 2 * t.vLo - 1},
                         {2 * t.uHiB - 1, 2 * t.vHi - 1}};
  const f32 uv[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  // Two triangles sharing the edge 1-2, both clockwise, which is the front side under back-face
  // culling.
  static const int kOrder[6] = {0, 1, 2, 3, 2, 1};
  for (int i = 0; i < 6; ++i) {
    const int n = kOrder[i];
    q[i] = {{pos[n][0], pos[n][1], 1.0f}, {1, 1, 1, 1}, {uv[n][0], uv[n][1]}};
  }
  cGpuBuffer* vb = g_vbQuadRing.GetNext();
  void* mapped = MapRingBuffer(vb);
  if (mapped != nullptr) {
    std::memcpy(mapped, q, sizeof(q));
    UnmapRingBuffer(vb);
    const u32 stride = sizeof(cColourVertex), offset = 0;
    dev->IASetVertexBuffers(0, 1, &vb, &stride, &offset);
    dev->Draw(6, 0);
  }
  // Runs even when the buffer could not be mapped, so later scene draws do not land in the world
  // texture.
  cGpuRenderTargetView* main = cRenderStates::m_pRTView_Main_Screen;
  dev->OMSetRenderTargets(1, &main, cRenderStates::m_pDSV_Main_Screen);
  SetViewportToBackBuffer();
}

void ReloadWorldTextureIfScorched() {
  if (cRenderStates::m_bWorldTextureScorched && cRenderStates::m_pDevice != nullptr) {
    cGpuDevice* dev = cRenderStates::m_pDevice;
    // The old objects go first, because the loader overwrites the pointers without releasing them.
    if (cRenderStates::m_apRTViews[kTextureWorld] != nullptr) cRenderStates::m_apRTViews[kTextureWorld]->Release();
    if (cRenderStates::m_apSRViews[kTextureWorld] != nullptr) cRenderStates::m_apSRViews[kTextureWorld]->Release();
    if (cRenderStates::m_apTextures[kTextureWorld] != nullptr) cRenderStates::m_apTextures[kTextureWorld]->Release();
    cRenderStates::m_apRTViews[kTextureWorld] = nullptr;
    cRenderStates::m_apSRViews[kTextureWorld] = nullptr;
    cRenderStates::m_apTextures[kTextureWorld] = nullptr;
    // The flags repeat what the table uses for entry 1: render target, one level, unsigned format.
    // If the load fails, the slots stay null and StampScorchMark stops at its check.
    if (!GpuFailed(LoadTextureFromFile(g_apszTextureFiles[kTextureWorld], &cRenderStates::m_apTextures[kTextureWorld],
                                       &cRenderStates::m_apSRViews[kTextureWorld], true, true, false, false)) &&
        cRenderStates::m_apTextures[kTextureWorld] != nullptr)
      dev->CreateRenderTargetView(cRenderStates::m_apTextures[kTextureWorld], &cRenderStates::m_apRTViews[kTextureWorld]);
  }
  cRenderStates::m_bWorldTextureScorched = 0;
}
