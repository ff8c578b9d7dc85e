/*
 * Draws a highlight sweep over one nation's units and facilities, the frame's nuclear fireballs,
 * and a blink colour taken from the game clock. The sweep lives in g_NationSweepQueue:
 * RenderNationHighlightSweep moves the front entry into the running fields, counts it down, and
 * passes the previous and current frontier to DrawNationSweepMarker for each candidate.
 * DrawNuclearExplosions consumes a shared list, so explosions have to be listed again for every
 * frame in which they should show.
 */
#include "view/globe_effects.h"

#include <algorithm>
#include <cmath>

#include "core/clocks.h"
#include "render/buffer_rings.h"
#include "render/cameras.h"
#include "render/render_states.h"
#include "render/shader_binders.h"
#include "view/meshes.h"
#include "world/nuclear_bases.h"
#include "audio/audio_engine.h"
#include "core/vec3.h"
#include "view/markers.h"
#include "view/view_links.h"
#include "world/facilities.h"
#include "world/players.h"
#include "world/units.h"

cNationSweepQueue g_NationSweepQueue;

// Sounds and colours may stay stale, because a negative player alone marks a slot as empty.
void ResetNationHighlightQueue() {
  for (i32& p : g_NationSweepQueue.players) p = -1;
  g_NationSweepQueue.countdownMs = 0;
  g_NationSweepQueue.player = -1;
}

void DrawNationSweepMarker(const cEntity* e, bool army, i32 type, f32 lowestZ, f32 range, f32 frontier,
                           f32 previousFrontier, i32 slot) {
  const cNationSweepQueue& q = g_NationSweepQueue;
  if (e->m_nOwner != q.player) return;
  // t is 0 at the northern end of the range and 1 at lowestZ, so the frontier reaches northern
  // entities first.
  const f32 t = 1.0f - (e->m_afPosition[2] - lowestZ) / range;
  const f32 d = frontier - t;
  if (!(d > 0.0f && d < 1.8f)) return;
  // The sound plays only in the frame where the frontier passes t: on the next frame
  // previousFrontier is already beyond it.
  if (previousFrontier <= t) cAudioEngine::PlaySound(q.sound, 1.0f, view_links::EffectsVolume());
  const f32 alpha = 1.0f - d / 1.8f;
  const f32 c[4] = {q.colour[0], q.colour[1], q.colour[2], q.colour[3] * alpha};
  DrawGlobeMarker(e->m_afPosition[0], e->m_afPosition[1], e->m_afPosition[2], army ? 15 : 16, type, c, e->m_nOwner,
                  alpha, slot);
}

// Runs markers over a nation's armies and facilities from north to south, 3000 ms per queued nation.
// Nothing in the game queues a nation yet.
void RenderNationHighlightSweep(i32 slot) {
  cNationSweepQueue& q = g_NationSweepQueue;
  // A new entry is taken only after the running one has reached 0, so queued nations never
  // overlap.
  if (q.countdownMs == 0) {
    if (q.players[0] < 0) return;
    q.player = q.players[0];
    q.sound = q.sounds[0];
    for (int j = 0; j < 4; ++j) q.colour[j] = q.colours[0][j];
    for (int i = 0; i < 7; ++i) {
      q.players[i] = q.players[i + 1];
      q.sounds[i] = q.sounds[i + 1];
      for (int j = 0; j < 4; ++j) q.colours[i][j] = q.colours[i + 1][j];
    }
    q.players[7] = -1;
    q.countdownMs = 3000;
  }
  const i32 old = q.countdownMs;
  const i32 step = i32(g_GameClock.dtSeconds * 1000.0f);
  q.countdownMs = old - step > 0 ? old - step : 0;
  // The frontier runs from 0 to 2.8, which is the 0 to 1 span of t plus the 1.8 fade length, so a
  // marker at t = 1 has just faded out at the end. With 1500 ms left it stands at 1.4.
  const f32 previous = (1.0f - f32(old) / 3000.0f) * 2.8f, current = (1.0f - f32(q.countdownMs) / 3000.0f) * 2.8f;
  f32 lo = 2.0f, hi = -2.0f;
  FOR_EACH_LIVE_UNIT(u) {
    if (i32(u->m_nOwner) != g_iLocalPlayer) continue;
    lo = std::min(lo, u->m_afPosition[2]);
    hi = std::max(hi, u->m_afPosition[2]);
  }
  FOR_EACH_FACILITY(f) {
    if (i32(f->m_nOwner) != g_iLocalPlayer) continue;
    lo = std::min(lo, f->m_afPosition[2]);
    hi = std::max(hi, f->m_afPosition[2]);
  }
  // With nothing counted, lo is still 2 and hi -2; both become 0, and the minimum range below
  // keeps the marker's division away from zero.
  if (lo > hi) lo = hi = 0.0f;
  const f32 range = hi - lo > 0.001f ? hi - lo : 0.001f;
  FOR_EACH_LIVE_UNIT(u) { DrawNationSweepMarker(u, true, u->m_nType, lo, range, current, previous, slot); }
  FOR_EACH_FACILITY(f) {
    if (f->m_hParent == 0) DrawNationSweepMarker(f, false, f->m_nType, lo, range, current, previous, slot);
  }
}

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
  // The other 15 views are null, so binding all 16 also clears textures left by earlier draws.
  cGpuShaderResourceView* views[16] = {cRenderStates::m_apSRViews[kTextureMountains]};
  dev->PSSetShaderResources(0, 16, views);
  dev->IASetPrimitiveTopology(GPU_TOPOLOGY_TRIANGLE_LIST);
  const f32 world[16] = {size, 0, 0, 0, 0, size, 0, 0, 0, 0, size, 0, x, y, z, 1};
  DrawMesh(world, g_pGlobeCam, &g_MoonMesh, 1.0f);
}

void DrawNuclearExplosions(i32 slot) {
  // The counter is capped at the list's capacity so that the loop cannot index past it.
  const i32 n = g_nNuclearExplosions < i32(NUCLEAR_EXPLOSION_CAPACITY) ? g_nNuclearExplosions : i32(NUCLEAR_EXPLOSION_CAPACITY);
  for (i32 i = 0; i < n; ++i) {
    const cNuclearExplosion& e = g_NuclearExplosionList[i];
    DrawNuclearExplosion(e.m_afPosition[0], e.m_afPosition[1], e.m_afPosition[2], e.m_fRadius, slot);
  }
  g_nNuclearExplosions = 0;
}


// The factor is 2 pi / 2048, so the sine closes exactly where the modulus wraps. Time 0 gives 0.5.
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

