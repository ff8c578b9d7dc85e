// The close-up pool: 450 views, the nine atlases of 10 x 10 cells they are rendered into, the frame
// budget that chooses which are re-rendered, and the sampling with cross-fade and shake.
#include <cassert>
#include <cmath>
#include <cstdio>
#include <thread>
#include <cstring>

#include "core/clocks.h"
#include "core/debug.h"
#include "core/math_random.h"
#include "core/shell_state.h"
#include "core/vec3.h"
#include "platform/gpu/gpu.h"
#include "render/camera_control.h"
#include "render/render_states.h"
#include "view/damage_particles.h"
#include "view/mini_renders.h"
#include "world/calendar.h"
#include "world/facilities.h"
#include "world/units.h"

// A slot's index fixes its atlas and its two cells, so a view must stay in its slot for as long as
// its pictures are shown.
cMiniRender g_aMiniRenders[MINI_RENDER_CAPACITY];
u32 g_nMiniRenderCount = 0;
i32 g_aiChosenMiniRenders[MINI_RENDERS_CHOSEN_MAX];
u32 g_nChosenMiniRenders = 0;
i32 g_MiniRenderCellWidth = 120;
i32 g_MiniRenderCellHeight = 96;
i32 g_MiniRenderViewWidth = 60;
i32 g_MiniRenderViewHeight = 48;
cCloseupPanelMetrics g_CloseupPanelMetrics = {};

cMiniRenderSheet cMiniRenderSheets::m_aSheets[MINI_RENDER_SHEETS];
cGpuTexture2D* cMiniRenderSheets::m_pTexture_TempRender = nullptr;
cGpuShaderResourceView* cMiniRenderSheets::m_pSRV_TempRender = nullptr;
cGpuRenderTargetView* cMiniRenderSheets::m_pRTV_TempRender = nullptr;
cGpuTexture2D* cMiniRenderSheets::m_pDepth_TempRender = nullptr;
cGpuDepthStencilView* cMiniRenderSheets::m_pDSV_TempRender = nullptr;

namespace {

// The world view runs on the main thread only, without locks; debug builds check it.
#if defined(TELVARO_DEBUG_CHECKS)
const std::thread::id g_MainThread = std::this_thread::get_id();  // static initialisation runs on it
void AssertMainThreadHere() { assert(std::this_thread::get_id() == g_MainThread); }
#else
void AssertMainThreadHere() {}
#endif

template <class T>
void ReleaseObject(T*& p) {
  // Takes the pointer by reference and clears it, so a second release does nothing.
  if (p != nullptr) p->Release();
  p = nullptr;
}

// Rendering into the temporary row leaves its targets bound; this puts the main screen's targets
// and viewport back for what is drawn next.
void BindMainTargets() {
  cGpuDevice* dev = cRenderStates::m_pDevice;
  if (dev == nullptr) return;
  cGpuRenderTargetView* main = cRenderStates::m_pRTView_Main_Screen;
  dev->OMSetRenderTargets(1, &main, cRenderStates::m_pDSV_Main_Screen);
  SetViewportToBackBuffer();
}

// The close-ups rendered into the temporary row by the last RenderChosenMiniRenders whose pictures
// have not reached their atlas cells yet. The software rasteriser makes a copy out of the row wait for
// all the work queued before it, so the row is copied at the start of the next frame's close-ups, by
// when it has long been finished, and the globe is drawn meanwhile.
struct sPendingCopy {
  i32 index;  // pool slot
  u32 slot;   // place in the temporary row
  u32 time;   // game time of the rendering
};
// An entry keeps its own slot number because DropPendingCopy closes up the list, after which place
// and slot can differ.
sPendingCopy s_aPending[MINI_RENDER_TEMP_SLOTS];
u32 s_nPending = 0;

void DropPendingCopy(const cMiniRender* m) {
  // Clear can be called on a record outside the pool, which has no entry here and would give a
  // meaningless index.
  if (m < g_aMiniRenders || m >= g_aMiniRenders + MINI_RENDER_CAPACITY) return;
  const i32 index = i32(m - g_aMiniRenders);
  u32 kept = 0;
  // Without this, a slot that is freed and handed out again would show its former owner's picture.
  for (u32 k = 0; k < s_nPending; ++k)
    if (s_aPending[k].index != index) s_aPending[kept++] = s_aPending[k];
  s_nPending = kept;
}

}  // namespace

// Copies the waiting pictures into their atlas cells and stamps those cells. A view's two cells
// take turns, so the older picture is the one replaced and the newer remains to fade from.
void LandPendingMiniRenders() {
  const u32 pending = s_nPending;
  s_nPending = 0;
  for (u32 k = 0; k < pending; ++k) {
    const sPendingCopy& p = s_aPending[k];
    cMiniRender& m = g_aMiniRenders[p.index];
    // A view released or left without a camera since the rendering gets no picture.
    if (!m.m_bInUse || m.m_pCamera == nullptr) continue;
    m.CopyTempToSheet(p.slot);
    // Keeps the time of the picture being replaced, from which GetCellBlend works out the fade's
    // length. With cell times 100 and 200, m_iCell = 0 and a new picture of 300, this becomes 100,
    // the cells hold 300 and 200, and cell 1 is next.
    m.m_nPrevCellTime = m.m_anCellTime[m.m_iCell];
    m.m_anCellTime[m.m_iCell] = p.time != 0 ? p.time : 1;  // 0 means never rendered
    m.m_iCell = 1 - m.m_iCell;
  }
}

u32 PendingMiniRenderCount() { return s_nPending; }

// ---- records ----

void cMiniRender::Clear() {
  DropPendingCopy(this);
  m_nHandles = 0;
  m_iCurrent = 0;
  std::memset(m_aHandles, 0, sizeof(m_aHandles));
  m_pFixedUnit = nullptr;
  m_nFacilityType = -1;
  m_hFacility = 0;
  m_nFlags &= u8(~FLAG_PANEL_VIEW);
  m_fSunlight = m_fShake = 0.0f;
  m_bRendered = 0;
  // Zero stamps make GetSheetCells report no picture, so a new user of the slot does not show the
  // old contents of the cells.
  m_anCellTime[0] = m_anCellTime[1] = 0;
  m_nPrevCellTime = 0;
  m_iCell = 0;
  // Only forgets the chain; its particles must have been freed before, as ReleaseMiniRender does.
  m_iParticleHead = -1;
  m_nLastRender = 0;
}

// A handle already in the list is ignored, and so is one that comes when the list is full.
void cMiniRender::AddHandle(u32, PoolHandle h) {
  for (i32 i = 0; i < m_nHandles; ++i)
    if (m_aHandles[i] == h) return;
  if (m_nHandles >= i32(MINI_RENDER_HANDLES)) return;
  m_aHandles[m_nHandles++] = h;
}

// Resolves the handle anew on each call, so the result turns null once the army is gone; callers
// must test it.
cUnit* cMiniRender::GetShownUnit() const {
  if (m_pFixedUnit != nullptr) return m_pFixedUnit;
  if (m_nHandles <= 0 || m_iCurrent < 0 || m_iCurrent >= m_nHandles) return nullptr;
  return ResolveUnit(m_aHandles[m_iCurrent]);
}

// Adds to the view's claim on the frame budget and lets its shake fade by 1 for each second of
// game time. The claim adds up over calls until ChooseMiniRendersForFrame picks the view and sets
// it back to 0.
void cMiniRender::GrowUnitViewPriority(u32 time, cUnit* army, bool panelView) {
  const f32 dt = g_GameClock.dtSeconds;
  m_fShake = m_fShake - dt > 0.0f ? m_fShake - dt : 0.0f;
  const PoolHandle own = GetUnitHandle(army);
  // A view that held several armies is cut down to this one, and its shot starts anew.
  if (m_nHandles > 1) {
    m_nHandles = 0;
    AddHandle(time, own);
    m_iCurrent = 0;
    m_nFlags |= FLAG_RESTART;
  }
  f32 g = army->m_iBattle >= 0 ? 1.6f : 1.0f;
  if (!panelView) {
    // The army's mark is passed on to the view and cleared, so one new task causes one restart.
    if (army->m_nFlagsC & UNIT_C_TASK_STARTED) {
      m_nFlags |= FLAG_RESTART;
      army->m_nFlagsC &= u8(~UNIT_C_TASK_STARTED);
    }
    if (m_nFlags & FLAG_RESTART) g *= 3.0f;
    // A tile in battle with a restart flagged grows by 1.6 * 3 / 2 = 2.4 at a zoom of 2, and by
    // 0.24 if it is also stacked and not last. Zooms below 1 count as 1 and do not raise the
    // growth.
    g /= g_fCameraZoom > 1.0f ? g_fCameraZoom : 1.0f;
    if (army->m_nFlagsD & UNIT_D_STACKED_NOT_LAST) g *= 0.1f;
  } else if (army->m_nFlagsA & 0x20) {
    g *= 2.0f;
  }
  m_fPriority += g;
}

void cMiniRender::GrowFacilityViewPriority(u32, cFacility* facility) {
  Copy3(m_vTarget, m_vFacilityPos);
  // The cross product gives a tangent at the facility, which the circle camera needs as its axis;
  // the fallback covers a target parallel to skew.
  const f32 skew[3] = {0.9837f, -0.348f, 0.321f}, fallback[3] = {1, 0, 0};
  Cross3(m_vTarget, skew, m_vAxis);
  NormaliseOrKeep(m_vAxis, fallback);
  m_fPriority += (facility->m_nFlagsA & 0x20) ? 0.4f : 0.2f / (g_fCameraZoom > 1.0f ? g_fCameraZoom : 1.0f);
}

void cMiniRender::GrowPrototypeViewPriority(i32) { m_fPriority += 3.0f; }

// The share of the second cell in the picture: 0 shows the first cell alone, 1 the second. The
// fade runs from the older picture to the newer and lasts as long as the time between the two
// pictures before the newest. With cell times 300 and 200 and a previous time of 100 it lasts 100,
// so at 350 the result is 0.5.
f32 cMiniRender::GetCellBlend(u32 now) const {
  const u32 t0 = m_anCellTime[0], t1 = m_anCellTime[1], p = m_nPrevCellTime;
  if (t0 == 0 || t1 == 0) return 0.0f;
  auto clamp01 = [](f32 x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); };
  // Signed differences: a clock set back (a hint's restore) counts as no time passed.
  auto since = [now](u32 t) { const i32 d = i32(now - t); return d > 0 ? f32(d) : 0.0f; };
  // The test against p avoids a division by zero when the older picture and the replaced one have
  // the same time.
  if (t0 <= t1) return t0 == p ? 1.0f : clamp01(since(t1) / f32(t0 - p));
  return t1 == p ? 0.0f : 1.0f - clamp01(since(t0) / f32(t1 - p));
}

// Tells where in the atlas the view's pictures lie and how to mix them. When neither cell has been
// rendered it returns false and leaves u and v unset, so the caller must not read them.
bool cMiniRender::GetSheetCells(cGpuShaderResourceView** atlas, i32* atlasIndex, f32* u, f32* v, f32* width,
                                f32* fade) const {
  const bool r0 = m_anCellTime[0] != 0, r1 = m_anCellTime[1] != 0;
  *atlas = nullptr;
  *atlasIndex = m_iSheet;
  *width = 0.1f;
  *fade = 0.0f;
  if (!r0 && !r1) return false;
  *atlas = cMiniRenderSheets::m_aSheets[m_iSheet].m_pSRV;
  // With a single picture its own cell is given and the fade stays 0, so the empty neighbour does
  // not show.
  if (!(r0 && r1)) {
    const i32 c = r0 ? 0 : 1;
    *u = m_afCellU[c];
    *v = m_afCellV[c];
    return *atlas != nullptr;
  }
  // Both cells hold a picture: the second lies 0.1 to the right of the first.
  *u = m_afCellU[0];
  *v = m_afCellV[0];
  *fade = GetCellBlend(g_GameClock.timeMs);
  // Shakes by sampling a smaller square about the cell's centre. A shake of 1 allows r up to 0.1:
  // the corner moves in by 0.01 and the width becomes 0.08, so the sample stays within the cell.
  if (m_fShake > 0.0f) {
    const f32 r = RandomFloat(0.0f, m_fShake * 0.1f);
    *u += r * 0.1f;
    *v += r * 0.1f;
    *width = 0.1f * (1.0f - 2.0f * r);
  }
  return *atlas != nullptr;
}

// ---- pool ----

cMiniRender* AllocMiniRender() {
  AssertMainThreadHere();
  // Hands out the first free slot as its last user left it, without a Clear; null when all slots
  // are taken.
  for (cMiniRender& m : g_aMiniRenders)
    if (!m.m_bInUse) {
      m.m_bInUse = 1;
      ++g_nMiniRenderCount;
      return &m;
    }
  return nullptr;
}

// Gives back the slot alone, and does nothing for one already free. The camera and the particles
// are ReleaseMiniRender's to free.
void FreeMiniRender(cMiniRender* view) {
  if (view == nullptr || !view->m_bInUse) return;
  DropPendingCopy(view);
  view->m_bInUse = 0;
  if (g_nMiniRenderCount > 0) --g_nMiniRenderCount;
}

// Frees what the view owns before the slot itself, since a free slot can be handed out again, then
// clears the owner's pointer.
void ReleaseMiniRender(cMiniRender** owner) {
  AssertMainThreadHere();
  if (owner == nullptr || *owner == nullptr) return;
  cMiniRender* v = *owner;
  delete v->m_pCamera;
  v->m_pCamera = nullptr;
  v->m_nHandles = 0;
  FreeDamageParticleChain(&v->m_iParticleHead);
  FreeMiniRender(v);
  *owner = nullptr;
}

void ResetMiniRenderPool() {
  for (cMiniRender& m : g_aMiniRenders)
    if (m.m_bInUse) {
      // A local pointer is cleared here, not the owners' own, so they must drop theirs when the
      // pool is reset.
      cMiniRender* p = &m;
      ReleaseMiniRender(&p);
    }
  g_nMiniRenderCount = 0;
  g_nChosenMiniRenders = 0;
  s_nPending = 0;
}

void ComputeMiniRenderViewSizes() {
  g_MiniRenderCellWidth = 120;
  g_MiniRenderCellHeight = 96;
  // 1024 x 768 stands in until the back buffer has a size. The 64-bit type keeps the product of
  // the sides from overflowing.
  const i64 w = g_nBackBufferWidth > 0 ? g_nBackBufferWidth : 1024, h = g_nBackBufferHeight > 0 ? g_nBackBufferHeight : 768;
  g_MiniRenderViewWidth = 60, g_MiniRenderViewHeight = 48;
  // 1600 x 900 is exactly the first limit and 1920 x 1080 the second, so those sizes already get
  // the larger views.
  if (w * h >= 1440000) g_MiniRenderViewWidth = 75, g_MiniRenderViewHeight = 60;
  if (w * h >= 2073600) g_MiniRenderViewWidth = 90, g_MiniRenderViewHeight = 72;
  // Half a view as a share of the screen: at 1920 x 1080 the view is 90 x 72, so a is 45 / 1920
  // and b is 36 / 1080.
  const f32 a = f32(g_MiniRenderViewWidth) * 0.5f / f32(w), b = f32(g_MiniRenderViewHeight) * 0.5f / f32(h);
  const f32 c = f32(g_MiniRenderViewWidth) * 0.6f / f32(w), d = f32(g_MiniRenderViewHeight) * 0.6f / f32(h);
  // Filled by position, so the order must match the fields of cCloseupPanelMetrics.
  g_CloseupPanelMetrics = {a,        b,        1.4f * a, 1.4f * b, 2.4f * a, 2.4f * b,  0.4f * a,  0.4f * b,  0.75f * a, 0.75f * b,
                           1.05f * a, 1.05f * b, 1.8f * a, 1.8f * b, a,        b,        0.25f * a, 1 - 1.25f * b, 0.25f * b, 0.5f * a,
                           0.5f * a, 0.5f * b, c,        d,        2.35f * c, 2.35f * d, 6 * c,     1.5f * d};
}

void MiniRenderViewSizes_OnD3D10CreateDevice() { ComputeMiniRenderViewSizes(); }

// Goes on after a failure and creates what it can; the result is false if anything failed, and the
// drawing code tests for null targets.
bool cMiniRenderSheets::OnD3D10CreateDevice(cGpuDevice* device) {
  if (device == nullptr) return false;
  bool ok = true;
  sGpuTexture2DDesc d;
  d.m_nWidth = u32(g_MiniRenderCellWidth) * 10;
  d.m_nHeight = u32(g_MiniRenderCellHeight) * 10;
  d.m_nMipLevels = 1;
  d.m_eFormat = GPU_FORMAT_R8G8B8A8_UNORM;
  d.m_nBindFlags = GPU_BIND_RENDER_TARGET | GPU_BIND_SHADER_RESOURCE;
  for (u32 s = 0; s < MINI_RENDER_SHEETS; ++s) {
    cMiniRenderSheet& sheet = m_aSheets[s];
    ok &= !GpuFailed(device->CreateTexture2D(d, nullptr, &sheet.m_pTexture));
    if (sheet.m_pTexture == nullptr) continue;
    ok &= !GpuFailed(device->CreateShaderResourceView(sheet.m_pTexture, &sheet.m_pSRV));
    ok &= !GpuFailed(device->CreateRenderTargetView(sheet.m_pTexture, &sheet.m_pRTV));
    if (sheet.m_pRTV != nullptr) {
      char name[32];
      std::snprintf(name, sizeof(name), "m_aSheets[%u].m_pRTV", s);
      sheet.m_pRTV->SetDebugName(name);
    }
  }
  // The gaps lie between neighbouring places only, so the one after the last is taken off.
  d.m_nWidth = MINI_RENDER_TEMP_SLOTS * (u32(g_MiniRenderCellWidth) + MINI_RENDER_TEMP_GAP) - MINI_RENDER_TEMP_GAP;
  d.m_nHeight = u32(g_MiniRenderCellHeight);
  ok &= !GpuFailed(device->CreateTexture2D(d, nullptr, &m_pTexture_TempRender));
  if (m_pTexture_TempRender != nullptr) {
    ok &= !GpuFailed(device->CreateShaderResourceView(m_pTexture_TempRender, &m_pSRV_TempRender));
    ok &= !GpuFailed(device->CreateRenderTargetView(m_pTexture_TempRender, &m_pRTV_TempRender));
    if (m_pRTV_TempRender != nullptr) m_pRTV_TempRender->SetDebugName("m_pRTV_TempRender");
  }
  // The depth buffer has the same size as the row, because both are bound together.
  sGpuTexture2DDesc z = d;
  z.m_eFormat = GPU_FORMAT_D24_UNORM_S8_UINT;
  z.m_nBindFlags = GPU_BIND_DEPTH_STENCIL;
  ok &= !GpuFailed(device->CreateTexture2D(z, nullptr, &m_pDepth_TempRender));
  if (m_pDepth_TempRender != nullptr) ok &= !GpuFailed(device->CreateDepthStencilView(m_pDepth_TempRender, &m_pDSV_TempRender));
  // Pool slot i owns atlas i / 50 and its cells 2 (i mod 50) and the one beside it.
  for (u32 i = 0; i < MINI_RENDER_CAPACITY; ++i) {
    cMiniRender& m = g_aMiniRenders[i];
    m.m_iSheet = i32(i / 50);
    for (u32 c = 0; c < 2; ++c) {
      // Slot 73 has atlas 1 and cells 46 and 47, at u 0.6 and 0.7 and v 0.4. The first cell is
      // even, so the pair shares a row, as GetSheetCells relies on.
      const u32 k = 2 * (i % 50) + c;
      m.m_afCellU[c] = f32(k % 10) * 0.1f;
      m.m_afCellV[c] = f32(k / 10) * 0.1f;
    }
  }
  if (!ok) DebugPrint("cMiniRenderSheets: some close-up targets could not be created\n");
  return ok;
}

void cMiniRenderSheets::OnD3D10DestroyDevice() {
  s_nPending = 0;  // the temporary row goes with the device
  ReleaseObject(m_pDSV_TempRender);
  ReleaseObject(m_pDepth_TempRender);
  ReleaseObject(m_pRTV_TempRender);
  ReleaseObject(m_pSRV_TempRender);
  ReleaseObject(m_pTexture_TempRender);
  for (cMiniRenderSheet& s : m_aSheets) {
    ReleaseObject(s.m_pTexture);
    ReleaseObject(s.m_pSRV);
    ReleaseObject(s.m_pRTV);
  }
}

// ---- the frame budget ----

void ChooseMiniRendersForFrame(u32 time) {
  AssertMainThreadHere();
  // Picks this frame's close-ups in two passes, then moves their cameras; RenderChosenMiniRenders
  // draws the list afterwards. Views at 999.9 or more go first and may exceed the usual number per
  // frame, up to MINI_RENDERS_CHOSEN_MAX.
  g_nChosenMiniRenders = 0;
  bool chosen[MINI_RENDER_CAPACITY] = {};
  for (u32 i = 0; i < MINI_RENDER_CAPACITY && g_nChosenMiniRenders < MINI_RENDERS_CHOSEN_MAX; ++i)
    if (g_aMiniRenders[i].m_bInUse && g_aMiniRenders[i].m_fPriority >= 999.9f) {
      chosen[i] = true;
      g_aiChosenMiniRenders[g_nChosenMiniRenders++] = i32(i);
    }
  // The fill pass never takes a close-up twice.
  while (g_nChosenMiniRenders < MINI_RENDERS_PER_FRAME) {
    i32 best = -1;
    for (u32 i = 0; i < MINI_RENDER_CAPACITY; ++i) {
      const cMiniRender& m = g_aMiniRenders[i];
      if (!m.m_bInUse || chosen[i] || !(m.m_fPriority > 0.0f)) continue;
      // The strict comparison gives a tie to the lower slot.
      if (best < 0 || m.m_fPriority > g_aMiniRenders[best].m_fPriority) best = i32(i);
    }
    if (best < 0) break;
    chosen[best] = true;
    g_aiChosenMiniRenders[g_nChosenMiniRenders++] = best;
  }
  for (u32 k = 0; k < g_nChosenMiniRenders; ++k) {
    cMiniRender& m = g_aMiniRenders[g_aiChosenMiniRenders[k]];
    // Back to 0, so the views passed over have a lead in the next frame.
    m.m_fPriority = 0.0f;
    // Army, panel and prototype views go by the unit's camera; a view with none of these marks is
    // a facility's if it has a facility type.
    if ((m.m_nFlags & cMiniRender::FLAG_PANEL_VIEW) || (m.m_nHandles > 0 && m.m_aHandles[0] != 0) || m.m_pFixedUnit)
      m.UpdateUnitCamera(time);
    else if (m.m_nFacilityType >= 0)
      m.UpdateFacilityCamera(time);
  }
}

void RenderChosenMiniRenders(u32 time) {
  AssertMainThreadHere();
  if (cRenderStates::m_pDevice == nullptr || cMiniRenderSheets::m_pRTV_TempRender == nullptr) {
    g_nChosenMiniRenders = 0;
    return;
  }
  // The last frame's pictures reach their cells first; then every chosen close-up is rendered into its
  // place of the temporary row, which reaches the atlases at the next frame's close-ups (or the next
  // LandPendingMiniRenders): the tiles show each picture from the frame after it was rendered.
  LandPendingMiniRenders();
  const u32 chosen = g_nChosenMiniRenders < MINI_RENDERS_CHOSEN_MAX ? g_nChosenMiniRenders : MINI_RENDERS_CHOSEN_MAX;
  for (u32 k = 0; k < chosen; ++k) {
    cMiniRender& m = g_aMiniRenders[g_aiChosenMiniRenders[k]];
    // A skipped view uses up no place, since the slot comes from the number rendered so far.
    if (!m.m_bInUse || m.m_pCamera == nullptr || s_nPending >= MINI_RENDER_TEMP_SLOTS) continue;
    const u32 slot = s_nPending;
    m.RenderToTemp(time, slot);
    s_aPending[s_nPending++] = {g_aiChosenMiniRenders[k], slot, time};
  }
  // The list is used up here, so a second call in the same frame renders nothing more.
  g_nChosenMiniRenders = 0;
  BindMainTargets();
}
