#include "view/globe_effects.h"

#include <cmath>

#include "core/clocks.h"
#include "render/buffer_rings.h"
#include "render/cameras.h"
#include "render/render_states.h"
#include "render/shader_binders.h"
#include "view/meshes.h"
#include "world/nuclear_bases.h"

namespace {
constexpr i32 kTextureMountains = 27;
const f32 kNoBlendFactor[4] = {0, 0, 0, 0};
}  // namespace

// A fireball: the moon's sphere with the Moon shader's fireball constants (1, 0).
void DrawNuclearExplosion(f32 x, f32 y, f32 z, f32 size, i32) {
  cGpuDevice* dev = cRenderStates::m_pDevice;
  if (dev == nullptr || g_pGlobeCam == nullptr) return;
  SetShader_Moon();
  dev->RSSetState(cRenderStates::m_pRasterizerStateSolid);
  cGpuSamplerState* sampler = cRenderStates::m_pSamplerState_Default;
  dev->PSSetSamplers(0, 1, &sampler);
  dev->OMSetDepthStencilState(cRenderStates::m_pDepthStencilState, 0);
  cGpuBuffer* cb = g_cbMoon.GetNext();
  if (f32* c = static_cast<f32*>(MapRingBuffer(cb))) {
    c[0] = 1.0f;
    c[1] = 0.0f;
    c[2] = c[3] = 0.0f;
    UnmapRingBuffer(cb);
  }
  dev->PSSetConstantBuffers(0, 1, &cb);
  dev->OMSetBlendState(cRenderStates::m_pBlendStateNoAlpha, kNoBlendFactor, 0xFFFFFFFFu);
  cGpuShaderResourceView* views[16] = {cRenderStates::m_apSRViews[kTextureMountains]};
  dev->PSSetShaderResources(0, 16, views);
  dev->IASetPrimitiveTopology(GPU_TOPOLOGY_TRIANGLE_LIST);
  const f32 world[16] = {size, 0, 0, 0, 0, size, 0, 0, 0, 0, size, 0, x, y, z, 1};
  DrawMesh(world, g_pGlobeCam, &g_MoonMesh, 1.0f);
}

void DrawNuclearExplosions(i32 slot) {
  const i32 n = g_nNuclearExplosions < i32(NUCLEAR_EXPLOSION_CAPACITY) ? g_nNuclearExplosions : i32(NUCLEAR_EXPLOSION_CAPACITY);
  for (i32 i = 0; i < n; ++i) {
    const cNuclearExplosion& e = g_NuclearExplosionList[i];
    DrawNuclearExplosion(e.m_afPosition[0], e.m_afPosition[1], e.m_afPosition[2], e.m_fSize, slot);
  }
  g_nNuclearExplosions = 0;
}

void ResetNationHighlightQueue() {}
void RenderNationHighlightSweep(i32) {}

f32 GetNuclearBlinkPhase() {
  return (std::sin(f32(g_GameClock.timeMs % 2048u) * 0.0030679617f) + 1.0f) * 0.5f;
}

void GetNuclearBlinkColour(f32 out[4]) {
  const f32 p = GetNuclearBlinkPhase();
  out[0] = 1.0f;
  out[1] = p;
  out[2] = p;
  out[3] = 1.0f;
}

