#include "interface/hud.h"

#include <cmath>
#include <cstring>

#include "core/clocks.h"
#include "core/debug.h"
#include "core/shell_state.h"
#include "interface/texts.h"
#include "interface/interface_links.h"
#include "interface/interface_local.h"
#include "render/camera_control.h"
#include "render/quad_queue.h"
#include "render/render_states.h"
#include "render/screen_passes.h"
#include "render/screen_projection.h"
#include "world/army_manager.h"
#include "world/facilities.h"
#include "world/players.h"
#include "world/units.h"

cHudOverlayFlags g_HudOverlay = {};
u8& g_bHideFunds = g_HudOverlay.m_bHideFunds;
u8& g_bHideDate = g_HudOverlay.m_bHideDate;
u8& g_bHideHudLines = g_HudOverlay.m_bHideHudLines;
u8& g_bOperationOverHud = g_HudOverlay.m_bOperationOverHud;
u8& g_bFlashArmyStrengths = g_HudOverlay.m_bFlashArmyStrengths;
u8& g_bArmiesOffIconLists = g_HudOverlay.m_bArmiesOffIconLists;
u8& g_bFacilitiesOffIconLists = g_HudOverlay.m_bFacilitiesOffIconLists;
u8& g_bHideAllianceFlags = g_HudOverlay.m_bHideAllianceFlags;
u8& g_bShowBattleDetails = g_HudOverlay.m_bShowBattleDetails;
u8 g_bFlashHudIconLists = 0;
f32 g_fHudIconListAlpha = 1.0f;
cHudIconList g_aHudIcons[HUD_LIST_COUNT];

namespace {
constexpr i32 kIconBackgroundTexture = 24;
constexpr i32 kFacilityIconBackgroundTexture = 25;
constexpr i32 kIconBackgroundLayer = 10;
constexpr u8 kShownInHudPanelMark = 0x20;

struct cFixedLists {
  PoolHandle own[HUD_FIXED_LIST_CAPACITY];
  PoolHandle other[HUD_FIXED_LIST_CAPACITY];
  u32 ownCount, otherCount;
  bool active;
};
cFixedLists g_FixedLists = {};

// Per side (local, other): where the summary stood last frame and its fade.
struct cSummaryState {
  f32 y, fade;
};
cSummaryState g_aSummaries[2] = {};

// The summary below a side's army column: the strengths per army type in font 1, two to a line, in
// the mean colour of the armies' owners; it fades in anew whenever it moves.
void DrawArmySummary(i32 side, cUnit* const* armies, u32 count, f32 x, f32 lastIconBottom, bool rightAligned, f32 dt) {
  char text[128];
  BuildArmySummary(armies, count, text, sizeof(text));
  if (text[0] == 0) return;  // no armies: no summary (and no mean of no colours)
  f32 colour[4] = {0, 0, 0, 0};
  for (u32 i = 0; i < count; ++i)
    for (int c = 0; c < 3; ++c) colour[c] += g_aPlayers[armies[i]->m_nOwner < PLAYER_COUNT ? armies[i]->m_nOwner : 0].m_afColour[c];
  for (int c = 0; c < 3; ++c) colour[c] /= f32(count);
  const f32 H = f32(g_nBackBufferHeight > 0 ? g_nBackBufferHeight : 768);
  const f32 line = 14.0f / H;
  i32 lines = 1;
  for (const char* p = text; *p; ++p) lines += *p == '\n';
  f32 y = lastIconBottom + 0.5f * line;
  if (y + f32(lines) * line > 1.0f) y = 1.0f - f32(lines) * line;
  cSummaryState& st = g_aSummaries[side];
  if (y != st.y) st.fade = 0.0f;
  else st.fade = std::fmin(1.0f, st.fade + 0.5f * dt);
  st.y = y;
  colour[3] = (1.0f - g_fScreenDim) * 0.7f * st.fade;
  const f32 W = f32(g_nBackBufferWidth > 0 ? g_nBackBufferWidth : 1024);
  const f32 left = rightAligned ? x - f32(MeasureTextWidth(text, 0, 1, true)) / W : x;
  QueueScreenText(text, 1, left, y, 1.0f, colour, TEXT_FLAG_KEEP_X, 1.0f);
}

// The nine switches in their save order: one field table drives both directions.
u8* const kOverlayFields[HUD_OVERLAY_BLOCK_BYTES] = {
    &g_HudOverlay.m_bHideFunds,          &g_HudOverlay.m_bHideDate,          &g_HudOverlay.m_bHideHudLines,
    &g_HudOverlay.m_bOperationOverHud,   &g_HudOverlay.m_bFlashArmyStrengths, &g_HudOverlay.m_bArmiesOffIconLists,
    &g_HudOverlay.m_bFacilitiesOffIconLists, &g_HudOverlay.m_bHideAllianceFlags, &g_HudOverlay.m_bShowBattleDetails,
};
static_assert(sizeof(cHudOverlayFlags) == HUD_OVERLAY_BLOCK_BYTES, "one byte per switch");

cEntity* ResolveEntity(PoolHandle h, bool army) {
  if (army) return ResolveUnit(h);
  return ResolveFacility(h);
}
void AssertMainThread() { AssertInterfaceMainThread(); }
}  // namespace

void ResetHudOverlay() {
  std::memset(&g_HudOverlay, 0, sizeof(g_HudOverlay));
  g_bFlashHudIconLists = 0;
  g_fHudIconListAlpha = 1.0f;
  g_FixedLists = {};
  g_aSummaries[0] = g_aSummaries[1] = {};
  for (cHudIconList& l : g_aHudIcons) l.m_nCount = 0;
}

void EncodeHudOverlayFlags(u8 out[HUD_OVERLAY_BLOCK_BYTES]) {
  for (u32 i = 0; i < HUD_OVERLAY_BLOCK_BYTES; ++i) out[i] = *kOverlayFields[i];
}

bool DecodeHudOverlayFlags(const u8 in[HUD_OVERLAY_BLOCK_BYTES]) {
  for (u32 i = 0; i < HUD_OVERLAY_BLOCK_BYTES; ++i)
    if (in[i] > 1) return false;
  for (u32 i = 0; i < HUD_OVERLAY_BLOCK_BYTES; ++i) *kOverlayFields[i] = in[i];
  return true;
}

bool WriteHudOverlayFlags(std::FILE* file) {
  u8 block[HUD_OVERLAY_BLOCK_BYTES];
  EncodeHudOverlayFlags(block);
  return file != nullptr && std::fwrite(block, 1, sizeof(block), file) == sizeof(block);
}

bool ReadHudOverlayFlags(std::FILE* file) {
  u8 block[HUD_OVERLAY_BLOCK_BYTES];
  if (file == nullptr || std::fread(block, 1, sizeof(block), file) != sizeof(block)) return false;
  return DecodeHudOverlayFlags(block);
}

void UpdateHudIconList(i32 list, const PoolHandle* wanted, const f32 (*targets)[2], u32 count, bool armies, f32 dt) {
  AssertMainThread();
  if (list < 0 || list >= HUD_LIST_COUNT) return;
  cHudIconList& l = g_aHudIcons[list];
  bool placed[HUD_ICON_CAPACITY] = {};
  if (count > HUD_ICON_CAPACITY) count = HUD_ICON_CAPACITY;
  u32 kept = 0;
  for (u32 i = 0; i < l.m_nCount; ++i) {
    cHudIcon icon = l.m_aIcons[i];
    cEntity* e = ResolveEntity(icon.m_hEntity, armies);
    i32 w = -1;
    for (u32 k = 0; k < count && w < 0; ++k)
      if (wanted[k] == icon.m_hEntity && !placed[k]) w = i32(k);
    if (w >= 0 && e != nullptr) {
      icon.m_fAlpha = std::fmin(1.0f, icon.m_fAlpha + 2.0f * dt);
      const f32 dx = targets[w][0] - icon.m_fX, dy = targets[w][1] - icon.m_fY;
      const f32 d = std::sqrt(dx * dx + dy * dy), step = 0.5f * dt;
      if (d <= step) {
        icon.m_fX = targets[w][0];
        icon.m_fY = targets[w][1];
      } else {
        icon.m_fX += dx / d * step;
        icon.m_fY += dy / d * step;
      }
      icon.m_nFlags = 0;
      e->m_nFlagsA |= kShownInHudPanelMark;
      placed[w] = true;
    } else if (e != nullptr) {
      icon.m_fAlpha -= 2.0f * dt;
      if (icon.m_fAlpha > 0.0f) e->m_nFlagsA |= kShownInHudPanelMark;
    }
    if (e == nullptr || icon.m_fAlpha <= 0.0f) continue;  // later icons close up
    l.m_aIcons[kept++] = icon;
  }
  l.m_nCount = kept;
  for (u32 k = 0; k < count && l.m_nCount < HUD_ICON_CAPACITY; ++k) {
    if (placed[k]) continue;
    cEntity* e = ResolveEntity(wanted[k], armies);
    if (e == nullptr) continue;
    const cHudIcon icon = {wanted[k], 0.0f, targets[k][0], targets[k][1], 0};
    u32 at = l.m_nCount;
    if (armies) {
      // Stacked armies stand together: before the first listed army that sorts after the new one.
      const cUnit* u = static_cast<const cUnit*>(e);
      for (u32 i = 0; i < l.m_nCount; ++i) {
        const cUnit* other = ResolveUnit(l.m_aIcons[i].m_hEntity);
        if (other != nullptr && CompareUnitsByStackKey(u, other)) {
          at = i;
          break;
        }
      }
    }
    std::memmove(&l.m_aIcons[at + 1], &l.m_aIcons[at], (l.m_nCount - at) * sizeof(cHudIcon));
    l.m_aIcons[at] = icon;
    ++l.m_nCount;
    e->m_nFlagsA |= kShownInHudPanelMark;
  }
}

void BuildArmySummary(cUnit* const* armies, u32 count, char* out, size_t capacity) {
  if (out == nullptr || capacity == 0) return;
  out[0] = 0;
  // Glyphs 128 to 135 of font 1: infantry, armor, frigates, carriers, transports, fighters, bombers,
  // carried infantry.
  static const u8 kTypes[7] = {UNIT_INFANTRY, UNIT_CAVALRY, UNIT_FRIGATE, UNIT_CARRIER, UNIT_TRANSPORT, UNIT_FIGHTER, UNIT_BOMBER};
  i32 sums[8] = {};
  for (u32 i = 0; i < count; ++i) {
    const cUnit* u = armies[i];
    if (u == nullptr) continue;
    for (i32 t = 0; t < 7; ++t)
      if (u->m_nType == kTypes[t]) sums[t] += u->GetStrengthPercent();
    if (u->m_nType == UNIT_TRANSPORT) {
      if (const cUnit* cargo = ResolveUnit(static_cast<const cTransport*>(u)->m_hCargo)) sums[7] += cargo->GetStrengthPercent();
    }
  }
  size_t n = 0;
  i32 onLine = 0;
  for (i32 t = 0; t < 8; ++t) {
    if (sums[t] == 0) continue;
    if (onLine == 2) {
      if (n + 1 < capacity) out[n++] = '\n';
      onLine = 0;
    }
    const i32 wrote = std::snprintf(out + n, capacity - n, "%c%d ", char(128 + t), sums[t]);
    if (wrote < 0 || size_t(wrote) >= capacity - n) {
      n = capacity - 1;
      break;
    }
    n += size_t(wrote);
    ++onLine;
  }
  out[n] = 0;
}

void SetFixedHudIconLists(const PoolHandle* own, u32 ownCount, const PoolHandle* other, u32 otherCount) {
  g_FixedLists.ownCount = ownCount < HUD_FIXED_LIST_CAPACITY ? ownCount : HUD_FIXED_LIST_CAPACITY;
  g_FixedLists.otherCount = otherCount < HUD_FIXED_LIST_CAPACITY ? otherCount : HUD_FIXED_LIST_CAPACITY;
  for (u32 i = 0; i < g_FixedLists.ownCount; ++i) g_FixedLists.own[i] = own[i];
  for (u32 i = 0; i < g_FixedLists.otherCount; ++i) g_FixedLists.other[i] = other[i];
  g_FixedLists.active = true;
}

void HandlesToUnits(const PoolHandle* handles, u32 count, cUnit** out, u32* outCount) {
  u32 n = 0;
  for (u32 i = 0; i < count; ++i)
    if (cUnit* u = ResolveUnit(handles[i])) out[n++] = u;
  *outCount = n;
}

void UpdateHudOverlay(cFacility* hovered, u32 ownArmyCount, cUnit* const* ownArmies, u32 ownFacilityCount,
                      cFacility* const* ownFacilities, u32 selectionCount, cUnit* const* selection, f32 hoveredIconOut[2],
                      u32) {
  AssertMainThread();
  // The columns follow the close-up view size that the world view sets; until the selection's column
  // layout exists the icons stand in one column at the left edge.
  const f32 half = 0.03f, step = 2.0f * half * 1.4f;
  const f32 dt = g_GameClock.dtSeconds;
  PoolHandle wanted[HUD_ICON_CAPACITY] = {};
  f32 targets[HUD_ICON_CAPACITY][2] = {};
  u32 n = 0;
  auto want = [&](PoolHandle h) {
    for (u32 i = 0; i < n; ++i)
      if (wanted[i] == h) return;
    if (n >= HUD_ICON_CAPACITY) return;
    wanted[n] = h;
    targets[n][0] = half + 0.01f;
    targets[n][1] = 0.12f + f32(n) * step;
    ++n;
  };
  if (!g_FixedLists.active && !g_bFacilitiesOffIconLists) {
    if (hovered != nullptr) want(g_FacilityPool.GetHandle(hovered));
    for (u32 i = 0; i < ownFacilityCount; ++i)
      if (ownFacilities[i] != hovered) want(g_FacilityPool.GetHandle(ownFacilities[i]));
  }
  UpdateHudIconList(HUD_LIST_OWN_FACILITIES, wanted, targets, n, false, dt);
  if (hoveredIconOut != nullptr) {
    hoveredIconOut[0] = n > 0 && hovered != nullptr ? targets[0][0] : 0.0f;
    hoveredIconOut[1] = n > 0 && hovered != nullptr ? targets[0][1] : 0.0f;
  }
  n = 0;
  if (g_FixedLists.active) {
    for (u32 i = 0; i < g_FixedLists.ownCount; ++i)
      if (ResolveUnit(g_FixedLists.own[i])) want(g_FixedLists.own[i]);
  } else {
    for (u32 i = 0; i < selectionCount; ++i) want(GetUnitHandle(selection[i]));
    if (!g_bArmiesOffIconLists)
      for (u32 i = 0; i < ownArmyCount; ++i) want(GetUnitHandle(ownArmies[i]));
  }
  UpdateHudIconList(HUD_LIST_OWN_ARMIES, wanted, targets, n, true, dt);
  // The tutorial's stack skill is learned once exactly the first and third army of the list are selected.
  const cHudIconList& own = g_aHudIcons[HUD_LIST_OWN_ARMIES];
  if (interface_links::IsTutorialStackSkillCurrent() && own.m_nCount > 2) {
    u32 selected = 0;
    bool firstAndThird = true;
    for (u32 i = 0; i < own.m_nCount; ++i) {
      bool isSelected = false;
      for (u32 k = 0; k < selectionCount; ++k)
        if (GetUnitHandle(selection[k]) == own.m_aIcons[i].m_hEntity) isSelected = true;
      selected += isSelected;
      if ((i == 0 || i == 2) && !isSelected) firstAndThird = false;
    }
    if (firstAndThird && selected == 2) interface_links::MarkTutorialStackSkillLearned();
  }
  cUnit* listed[HUD_ICON_CAPACITY] = {};
  u32 listedCount = 0;
  f32 bottom = 0.0f;
  for (u32 i = 0; i < own.m_nCount; ++i) {
    if (cUnit* u = ResolveUnit(own.m_aIcons[i].m_hEntity)) listed[listedCount++] = u;
    bottom = std::fmax(bottom, own.m_aIcons[i].m_fY + half);
  }
  DrawArmySummary(0, listed, listedCount, 2.0f * half + 0.02f, bottom, false, dt);
  const f32 a = 1.0f - g_fScreenDim;
  for (i32 list : {HUD_LIST_OWN_FACILITIES, HUD_LIST_OWN_ARMIES}) {
    const cHudIconList& l = g_aHudIcons[list];
    const f32 flash = g_bFlashHudIconLists && !IsBlinkPhaseOn() ? 0.4f : 1.0f;
    const f32 background = l.m_nCount >= 11 ? a * 10.0f / f32(l.m_nCount) : a;
    for (u32 i = 0; i < l.m_nCount; ++i)
      DrawHudIconBackground(l.m_aIcons[i].m_fX, l.m_aIcons[i].m_fY, half, half, l.m_aIcons[i].m_fAlpha * flash * background,
                            list == HUD_LIST_OWN_FACILITIES);
  }
}

bool IsBlinkingUntil(u32* deadlineMs) {
  if (*deadlineMs == 0) return false;
  const u32 now = g_GameClock.timeMs;
  if (i32(now - *deadlineMs) >= 0) {
    *deadlineMs = 0;
    return false;
  }
  return ((*deadlineMs + now) & 0x100u) != 0;
}

void DrawHudIconBackground(f32 x, f32 y, f32 halfWidth, f32 halfHeight, f32 alpha, bool facility) {
  const f32 c[4] = {1.0f, 1.0f, 1.0f, alpha * 0.75f};
  const f32 p0[3] = {x - halfWidth, y - halfHeight, 0.11f}, p1[3] = {x + halfWidth, y - halfHeight, 0.11f};
  const f32 p2[3] = {x - halfWidth, y + halfHeight, 0.11f}, p3[3] = {x + halfWidth, y + halfHeight, 0.11f};
  const f32 uv0[2] = {0, 0}, uv1[2] = {1, 0}, uv2[2] = {0, 1}, uv3[2] = {1, 1};
  cGpuShaderResourceView* texture = cRenderStates::m_apSRViews[facility ? kFacilityIconBackgroundTexture : kIconBackgroundTexture];
  QueueQuad(p0, p1, p2, p3, c, c, c, c, uv0, uv1, uv2, uv3, texture, 0, kIconBackgroundLayer);
}

bool ProjectGlobePointWithHorizon(const f32 point[3], f32 screen[3], f32* markerWeight, f32* edgeWeight, f32 edgeLimit) {
  *markerWeight = 1.0f;
  *edgeWeight = 0.0f;
  const f32 p[3] = {point[0] * 400.0f, point[1] * 400.0f, point[2] * 400.0f};
  f32 size = std::fmax(3.0f * std::pow(1.3f, g_fCameraZoom), 0.02f);
  f32 projected[3];
  if (!ProjectWorldToScreen(p[0], p[1], p[2], &size, projected, 0.0f)) return false;
  f32 result[3], clamped[3];
  const f32 excess = ClampScreenPointToEdge(projected, result, clamped, edgeLimit);
  f32 d[3] = {p[0] - g_vCameraPosition[0], p[1] - g_vCameraPosition[1], p[2] - g_vCameraPosition[2]};
  const f32 len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  const f32 facing = len > 0 ? (d[0] * point[0] + d[1] * point[1] + d[2] * point[2]) / len : 0.0f;
  if (excess > 0.0f) {
    for (int i = 0; i < 3; ++i) screen[i] = clamped[i];
    if (excess < 0.05f && facing < 0.0f) {
      *edgeWeight = 20.0f * excess;
    } else {
      *edgeWeight = 1.0f;
    }
    *markerWeight = 0.0f;
  } else if (facing > 0.0f) {
    const f32 t = std::fmin(10.0f * facing, 1.0f);
    for (int i = 0; i < 3; ++i) screen[i] = clamped[i] * t + projected[i] * (1.0f - t);
    *edgeWeight = t;
    *markerWeight = 1.0f - t;
  } else {
    for (int i = 0; i < 3; ++i) screen[i] = projected[i];
  }
  return true;
}

