// Armies, facilities and battles on the globe. The tick decides what is on screen; the render sorts
// the visible armies by the atlas of their close-up and draws them sixteen to a call, armies without a
// rendered close-up with their owner's flag; cities float their flag globes with name and income.
#include "view/entity_drawing.h"

#include <cmath>

#include "core/clocks.h"
#include "core/math_random.h"
#include "core/vec3.h"
#include "render/camera_control.h"
#include "render/cameras.h"
#include "render/colours.h"
#include "render/render_states.h"
#include "render/screen_projection.h"
#include "view/markers.h"
#include "view/mini_renders.h"
#include "view/tiles.h"
#include "view/view_links.h"
#include "world/battle_markers.h"
#include "world/battles.h"
#include "world/facilities.h"
#include "world/players.h"
#include "world/unit_types.h"
#include "world/units.h"

namespace {

constexpr u32 kAtlasBuckets = 9;
constexpr u32 kArmyBucketCapacity = 2000, kFacilityBucketCapacity = 600;
const f32 kNoBlendFactor[4] = {0, 0, 0, 0};

void SetTileState() {
  cGpuDevice* dev = cRenderStates::m_pDevice;
  dev->RSSetState(cRenderStates::m_pRasterizerStateSolid);
  cGpuSamplerState* sampler = cRenderStates::m_pSamplerState_Default;
  dev->PSSetSamplers(0, 1, &sampler);
  dev->OMSetDepthStencilState(cRenderStates::m_pDepthStencilState, 0);
  dev->IASetInputLayout(cRenderStates::m_pInputLayoutMesh);
  dev->OMSetBlendState(cRenderStates::m_pBlendStateWithAlpha, kNoBlendFactor, 0xFFFFFFFFu);
  dev->IASetPrimitiveTopology(GPU_TOPOLOGY_TRIANGLE_LIST);
}

bool SphereVisible(const cBaseCam* camera, const f32 p[3], f32 radius) {
  return camera->IsSphereInFrustum(p, radius);
}

// A battle marker stops blinking once the place it marks has been seen well inside the screen.
void ClearSeenMarker(i32 slot, const f32 P[3]) {
  if (slot < 0 || slot >= i32(BATTLE_MARKER_COUNT)) return;
  u32& until = g_aBattleMarkers[slot].m_nBlinkUntil;
  if (until != 0 && IsWorldPointOnScreen(P, 0.1f)) until = 0;
}

// The atlas of a rendered close-up, or -1; whether it is cross-fading this frame.
i32 RenderedAtlas(const void* view, bool* crossFading = nullptr) {
  const cMiniRender* m = static_cast<const cMiniRender*>(view);
  cGpuShaderResourceView* atlas = nullptr;
  i32 index = -1;
  f32 u, v, w, fade;
  if (m == nullptr || !m->GetSheetCells(&atlas, &index, &u, &v, &w, &fade) || index < 0 || index >= i32(kAtlasBuckets))
    return -1;
  if (crossFading != nullptr) *crossFading = IsTileCellCrossFading(fade);
  return index;
}

template <class T, u32 N>
struct sBucket {
  T* items[N];
  f32 alphas[N];
  u32 count = 0;
  void Add(T* item, f32 alpha) {
    if (count < N) {
      items[count] = item;
      alphas[count] = alpha;
      ++count;
    }
  }
};

}  // namespace

bool IsArmyOnScreen(const f32 position[3], f32 stackHeight, const cBaseCam* camera) {
  f32 P[3], d[3];
  Scale3(position, 400.0f, P);
  Sub3(P, camera->eye, d);
  if (!TryNormalise3(d)) return false;
  return Dot3(position, d) <= 0.025f * stackHeight && SphereVisible(camera, P, 1.0f);
}

namespace {
// Keeps (allocating and starting it when missing) or releases one close-up of an army.
void KeepArmyCloseUp(cUnit* u, void** slot, bool keep, bool panelView) {
  cMiniRender** view = reinterpret_cast<cMiniRender**>(slot);
  const u32 time = g_GameClock.timeMs;
  if (!keep) {
    ReleaseMiniRender(view);
    return;
  }
  if (*view == nullptr) {
    cMiniRender* m = AllocMiniRender();
    if (m == nullptr) return;  // the pool is full: the tile shows the flag, and the next frame tries again
    m->Clear();
    *view = m;
    const PoolHandle h = GetUnitHandle(u);
    m->SetupUnitView(time, &h, 1);
    if (panelView) m->m_nFlags |= cMiniRender::FLAG_PANEL_VIEW;
  }
  (*view)->GrowUnitViewPriority(time, u, panelView);
}
}  // namespace

void UpdateUnitsOnScreenState(i32, const cBaseCam* camera) {
  if (camera == nullptr) return;
  const f32 zoom = g_fCameraZoom;
  FOR_EACH_LIVE_UNIT(u) {
    u->m_nFlagsA &= u8(~ENTITY_A_ON_SCREEN);
    // A newly built army of the local player blinks its type's icon, 256 ms on and 256 ms off.
    if (i32(u->m_nOwner) == g_iLocalPlayer && u->m_nNewUntil != 0 && g_GameClock.timeMs < u->m_nNewUntil &&
        !(g_GameClock.timeMs & 256u))
      DrawGlobeMarker(u->m_afPosition[0], u->m_afPosition[1], u->m_afPosition[2], 3, u->m_nType, g_vFlickerGreen,
                      u->m_nOwner, -1.0f, THREAD_SLOT_MAIN);
    const bool carried = u->m_nType == UNIT_INFANTRY && u->IsCarried();
    if (!carried && IsArmyOnScreen(u->m_afPosition, u->m_fStackOffset, camera)) u->m_nFlagsA |= ENTITY_A_ON_SCREEN;
    const bool onScreen = (u->m_nFlagsA & ENTITY_A_ON_SCREEN) != 0;
    // Neutral armies lose their close-ups far out; armies inside a stack keep theirs below a zoom their
    // seed picks between 0.5 and 2.5.
    const bool keep = onScreen && (u->m_nOwner != 0 || zoom < 3.9f) &&
                      (!(u->m_nFlagsD & UNIT_D_STACKED_NOT_LAST) || i32((zoom - 0.5f) * 65536.0f * 0.5f) < i32(u->m_nSeed));
    KeepArmyCloseUp(u, &u->m_pMiniRender, keep, false);
    KeepArmyCloseUp(u, &u->m_pPanelMiniRender, !carried && (u->m_nFlagsA & 0x20) != 0, true);
  }
}

void UpdateFacilitiesOnScreenState(i32, const cBaseCam* camera) {
  if (camera == nullptr) return;
  FOR_EACH_FACILITY(f) {
    f->m_nFlagsA &= u8(~ENTITY_A_ON_SCREEN);
    if (f->m_nOwner == OWNER_OUT_OF_PLAY) continue;
    // A capture is ringed for 10 s (kind 5 for the side that lost it), with the shrinking ring in the
    // first 5 s.
    const u32 now = g_GameClock.timeMs;
    if (now < f->m_nFlashUntil) {
      const i32 kind = (f->m_nFacilityFlags & 1) ? 5 : 6;
      DrawGlobeMarker(f->m_afPosition[0], f->m_afPosition[1], f->m_afPosition[2], kind, f->m_nType, nullptr, f->m_nOwner,
                      -1.0f, THREAD_SLOT_MAIN);
      if (i32(now - (f->m_nFlashUntil - 5000u)) < 0)
        DrawGlobeMarker(f->m_afPosition[0], f->m_afPosition[1], f->m_afPosition[2], 10, f->m_nType, nullptr,
                        f->m_nOwner, -1.0f, THREAD_SLOT_MAIN);
    }
    f32 P[3], d[3];
    Scale3(f->m_afPosition, 400.0f, P);
    Sub3(P, camera->eye, d);
    f32 a, b;
    if (Dot3(f->m_afPosition, d) <= 0.0f && SphereVisible(camera, P, f->m_nType == FACILITY_CITY ? 12.0f : 1.0f) &&
        GetFacilityTileAlpha(f, &a, &b)) {
      f->m_nFlagsA |= ENTITY_A_ON_SCREEN;
      ClearSeenMarker(f->m_iMarkerSlot, P);
    }
    // A city never has a close-up; another facility keeps one while on screen or shown in a HUD panel.
    cMiniRender** view = reinterpret_cast<cMiniRender**>(&f->m_pMiniRender);
    const bool keep = f->m_nType != FACILITY_CITY && (f->m_nFlagsA & (ENTITY_A_ON_SCREEN | 0x20)) != 0;
    if (!keep) {
      ReleaseMiniRender(view);
      continue;
    }
    if (*view == nullptr) {
      cMiniRender* m = AllocMiniRender();
      if (m == nullptr) continue;
      m->Clear();
      *view = m;
      m->SetupFacilityView(g_GameClock.timeMs, f);
    }
    (*view)->GrowFacilityViewPriority(g_GameClock.timeMs, f);
  }
  // An out-of-play facility releases its close-up.
  FOR_EACH_FACILITY(f) {
    if (f->m_nOwner == OWNER_OUT_OF_PLAY) ReleaseMiniRender(reinterpret_cast<cMiniRender**>(&f->m_pMiniRender));
  }
}

void UpdateBattlesOnScreenState(i32, const cBaseCam* camera) {
  if (camera == nullptr) return;
  for (cBattle& b : g_aBattles) {
    b.m_nFlags &= u8(~1u);
    if (b.m_nCount <= 0 || ResolveUnit(b.m_ahParticipants[0]) == nullptr) continue;
    if (!IsArmyOnScreen(b.m_afPosition, 0.0f, camera)) continue;
    b.m_nFlags |= 1u;
    f32 P[3];
    Scale3(b.m_afPosition, 400.0f, P);
    ClearSeenMarker(b.m_iMarkerSlot, P);
  }
}

void DrawUnits(i32 slot) {
  if (cRenderStates::m_pDevice == nullptr || g_pGlobeCam == nullptr) return;
  SetTileState();
  // Nineteen buckets: for each of the nine close-up atlases the armies whose close-up shows one cell
  // this frame, then those cross-fading (their batches need the two-lookup shader); last the armies
  // without a rendered close-up.
  static sBucket<cUnit, kArmyBucketCapacity> buckets[2 * kAtlasBuckets + 1];
  for (auto& b : buckets) b.count = 0;
  FOR_EACH_LIVE_UNIT(u) {
    if (u->m_nFlagsA & ENTITY_A_HIGHLIGHT)
      DrawGlobeMarker(u->m_afPosition[0], u->m_afPosition[1], u->m_afPosition[2], 13, u->m_nType, nullptr, u->m_nOwner,
                      -1.0f, slot);
    if (!(u->m_nFlagsA & ENTITY_A_ON_SCREEN)) continue;
    f32 alpha = u->m_nOwner != 0 ? 1.0f : MapRangeClamped(g_fCameraZoom, 2.1f, 1.0f, 3.9f, 0.0f);
    if (view_links::IsBlinkingUntil(u->m_nNewUntil)) alpha *= 0.3f;
    if (!(alpha > 0.0f)) continue;
    bool crossFading = false;
    const i32 atlas = RenderedAtlas(u->m_pMiniRender, &crossFading);
    buckets[atlas >= 0 ? 2 * atlas + (crossFading ? 1 : 0) : 2 * kAtlasBuckets].Add(u, alpha);
    if (u->m_nObjectiveKind != 0)
      DrawGlobeMarker(u->m_afPosition[0], u->m_afPosition[1], u->m_afPosition[2], u->m_nObjectiveKind, 0, nullptr,
                      u->m_nOwner, -1.0f, slot);
  }
  for (u32 b = 0; b <= 2 * kAtlasBuckets; ++b)
    for (u32 first = 0; first < buckets[b].count; first += 16) {
      const i32 n = i32(buckets[b].count - first < 16 ? buckets[b].count - first : 16);
      if (b < 2 * kAtlasBuckets)
        RenderTilesBatch(slot, n, buckets[b].items + first, buckets[b].alphas + first);
      else
        RenderTilesFlagOnlyBatch(slot, n, buckets[b].items + first, buckets[b].alphas + first);
    }
}

void DrawFacilities(i32 slot) {
  if (cRenderStates::m_pDevice == nullptr || g_pGlobeCam == nullptr || view_links::IsOperationSelectionOpen()) return;
  SetTileState();
  static sBucket<cFacility, kFacilityBucketCapacity> buckets[kAtlasBuckets];
  for (auto& b : buckets) b.count = 0;
  FOR_EACH_FACILITY(f) {
    if (f->m_nObjectiveKind != 0)
      DrawGlobeMarker(f->m_afPosition[0], f->m_afPosition[1], f->m_afPosition[2], f->m_nObjectiveKind, 0, nullptr,
                      f->m_nOwner, -1.0f, slot);
    if (!(f->m_nFlagsA & ENTITY_A_ON_SCREEN)) continue;
    if (f->m_nType == FACILITY_CITY) {
      DrawCityOnGlobe(static_cast<const cCity*>(f));
      continue;
    }
    const i32 atlas = RenderedAtlas(f->m_pMiniRender);
    if (atlas < 0) continue;  // a facility shows its tile once its close-up has a picture
    f32 a, second;
    GetFacilityTileAlpha(f, &a, &second);
    if (a > 0.0f) buckets[atlas].Add(f, a);
    // The local player's production ring around the drawn tile.
    const i32 item = f->GetProduction();
    if (f->CanProduce() && i32(f->m_nOwner) == g_iLocalPlayer && IsValidUnitType(item)) {
      f32 p[3], n[3], side[3], third[3], scale;
      Copy3(p, f->m_afPosition);
      ComputeTileFrame(slot, nullptr, f, true, p, n, side, third, &scale);
      const f32 m = Length3(side);
      f32 centre[3], xa[3], ya[3];
      for (int j = 0; j < 3; ++j) {
        centre[j] = p[j] * 400.0f * (1.0f + 0.0009f * m);
        xa[j] = side[j] * 1.75f;
        ya[j] = -third[j] * 1.75f;
      }
      const f32 build = f32(g_aUnitTypes[item].m_nBuildDays);
      const f32 days = static_cast<const cConstructionFacility*>(f)->m_fDaysLeft;
      DrawProgressRing(centre, ya, xa, build > 0 ? days / build : 0.0f, 1.0f, f->m_nOwner, false, 4);
    }
  }
  SetTileState();
  for (u32 b = 0; b < kAtlasBuckets; ++b)
    for (u32 first = 0; first < buckets[b].count; first += 16) {
      const i32 n = i32(buckets[b].count - first < 16 ? buckets[b].count - first : 16);
      RenderTilesFacilityBatch(slot, n, buckets[b].items + first, buckets[b].alphas + first);
    }
}

void DrawCityOnGlobe(const cCity* city) {
  if (city == nullptr || g_pGlobeCam == nullptr) return;
  const f32* p = city->m_afPosition;
  const f32 zoom = g_fCameraZoom;
  const f32 axis[3] = {0, 0, 1}, fallbackSide[3] = {1, 0, 0}, fallbackNorth[3] = {0, 1, 0};
  f32 side[3], north[3];
  Cross3(p, axis, side);
  NormaliseOrKeep(side, fallbackSide);
  Cross3(side, p, north);
  NormaliseOrKeep(north, fallbackNorth);
  const i32 population = city->m_nPopulation > 18000 ? city->m_nPopulation : 18000;
  const f32 o = (zoom > 0.0f ? zoom : 0.0f) * 13.0f * 0.00015707963f + f32(population) * 2.0420352e-7f;
  f32 P[3];
  for (int j = 0; j < 3; ++j) P[j] = (p[j] + (north[j] - side[j]) * o) * 400.0f;
  f32 d[3];
  Sub3(P, g_pGlobeCam->eye, d);
  if (!TryNormalise3(d)) return;
  const f32 h = Dot3(d, P);
  if (!(h < 0.0f)) return;
  f32 alpha = 1.0f - (zoom - 3.0f) * 0.25f;
  alpha = alpha < 0.2f ? 0.2f : (alpha > 1.0f ? 1.0f : alpha);
  const f32 near = -0.0125f * h;
  alpha *= near < 1.0f ? near : 1.0f;
  f32 s = 5.0f, screen[3];
  if (!ProjectWorldToScreen(P[0], P[1], P[2], &s, screen, 0.2f)) return;
  if (s > 0.01f) s = (s - 0.01f) * 0.1f + 0.01f;
  // The city's blink-until time comes with the capture rules of the interface; a city does not blink yet.
  QueueFacilityFlagGlobe(P, city, 0);
  if (!(zoom < -0.05f)) return;
  f32 labelAlpha = (-0.05f - zoom) * 0.4827586f;
  if (labelAlpha > 0.7f) labelAlpha = 0.7f;
  labelAlpha *= alpha;
  const f32 x = screen[0] + s, y = screen[1] - 24.0f * view_links::WorldLabelScale() / 768.0f;
  if (x < -0.2f || x > 1.2f || y < -0.2f || y > 1.2f) return;
  const f32 f = f32(g_GameClock.timeMs % 2048u) / 2048.0f;
  const f32 a = f < 0.2f ? 5.0f * f : (f < 0.65f ? 1.0f : (f < 0.85f ? 1.0f - 5.0f * (f - 0.65f) : 0.0f));
  f32 colour[4];
  const f32* owner = city->m_nOwner < PLAYER_COUNT ? g_aPlayers[city->m_nOwner].m_afColour : g_vFlickerGreen;
  const f32 uiText[4] = {0.65f, 1.0f, 0.6f, 1.0f};
  for (int j = 0; j < 4; ++j) colour[j] = owner[j] * (1.0f - 0.6f * g_fFlicker) + uiText[j] * 0.6f * g_fFlicker;
  if (a > 0.0f) {
    colour[3] = a * labelAlpha;
    view_links::QueueScreenText(city->m_acName, 2, x, y, 10.0f, colour, 65, view_links::WorldLabelScale());
  }
  if (1.0f - a > 0.0f) {
    colour[3] = (1.0f - a) * labelAlpha;
    view_links::QueueScreenText(view_links::FormatYearlyAmount(city->m_nPopulation), 2, x, y, 10.0f, colour, 65,
                                view_links::WorldLabelScale());
  }
}
