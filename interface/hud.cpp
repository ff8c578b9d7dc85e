/*
 * Draws the icon columns at the two screen edges and the army strength summaries below them. For
 * each column UpdateHudOverlay gathers entities, sorts them, lays out target positions, lets
 * UpdateHudIconList fade the icons and move them there, and draws the result. The icon lists keep
 * handles instead of pointers and resolve them on use, so an entity that has died drops out. The
 * columns share static buffers and must be handled one after the other. The overlay switches are
 * saved as a block of one byte each, and blink timing, icon backgrounds and horizon-aware
 * projection are separate helpers.
 */
#include "interface/hud.h"

#include <cmath>
#include <cstring>

#include "core/clocks.h"
#include "core/debug.h"
#include "core/shell_state.h"
#include "interface/texts.h"
#include "interface/interface_links.h"
#include "interface/interface_local.h"
#include "interface/player_controls.h"
#include "interface/selection.h"
#include "interface/tile_columns.h"
#include "render/camera_control.h"
#include "render/quad_queue.h"
#include "render/render_states.h"
#include "render/screen_passes.h"
#include "render/screen_projection.h"
#include "view/info_tags.h"
#include "view/mini_renders.h"
#include "world/army_manager.h"
#include "world/facilities.h"
#include "world/players.h"
#include "world/units.h"

cHudOverlayFlags g_HudOverlay = {};
// References into the struct, so code that sets a switch by name also changes what
// EncodeHudOverlayFlags saves.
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
u8 g_bHudListShowedHighlightedArmy = 0;
u8 g_bHudListShowedPlainArmy = 0;
f32 g_fHudIconListAlpha = 1.0f;
cHudIconList g_aHudIcons[HUD_LIST_COUNT];

namespace {
constexpr i32 kIconBackgroundTexture = 24;
constexpr i32 kFacilityIconBackgroundTexture = 25;
constexpr i32 kIconBackgroundLayer = 10;
constexpr u8 kShownInHudPanelMark = 0x20;

// Holds copies of the handles, resolved anew on each update; ResetHudOverlay is what turns active
// off again.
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
  // Moves the text up when it would run off the bottom: three lines at height 1080 take 0.039, so
  // y is at most 0.961.
  if (y + f32(lines) * line > 1.0f) y = 1.0f - f32(lines) * line;
  cSummaryState& st = g_aSummaries[side];
  // The exact comparison works because an unmoved column yields the same float each frame. While
  // the lowest icon slides the fade stays at 0, and once it rests the fade takes two seconds to
  // fill.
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

// The caller must pass the kind that matches the handle, as it picks the pool; callers treat null
// as an entity that is gone.
cEntity* ResolveEntity(PoolHandle h, bool army) {
  if (army) return ResolveUnit(h);
  return ResolveFacility(h);
}
void AssertMainThread() { AssertInterfaceMainThread(); }
}  // namespace

void ResetHudOverlay() {
  std::memset(&g_HudOverlay, 0, sizeof(g_HudOverlay));
  g_bFlashHudIconLists = 0;
  g_bHudListShowedHighlightedArmy = g_bHudListShowedPlainArmy = 0;
  g_fHudIconListAlpha = 1.0f;
  g_FixedLists = {};
  g_aSummaries[0] = g_aSummaries[1] = {};
  for (cHudIconList& l : g_aHudIcons) l.m_nCount = 0;
}

void EncodeHudOverlayFlags(u8 out[HUD_OVERLAY_BLOCK_BYTES]) {
  for (u32 i = 0; i < HUD_OVERLAY_BLOCK_BYTES; ++i) out[i] = *kOverlayFields[i];
}

// The first loop checks the whole block before the second writes, so a bad byte leaves the
// switches unchanged.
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

// Carries a list from one frame to the next; wanted and targets are parallel arrays. Icons still
// wanted fade in and slide, live ones no longer wanted fade out where they stand, and dead ones go
// at once. Wanted entities without an icon are then inserted at their target with alpha 0. A list
// must get the same value of armies each time, since that decides which pool its handles are
// resolved in.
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
      // Half a screen per second. The snap below also takes d = 0, which would otherwise divide by
      // zero.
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
    // kept never exceeds i, so packing in place cannot overwrite an icon not read yet.
    l.m_aIcons[kept++] = icon;
  }
  l.m_nCount = kept;
  // Icons still fading out keep their slots, so in a full list newcomers wait for a later frame.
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
    // Opens a gap for the new icon; the loop's capacity test leaves room for the shifted tail, and
    // appending moves zero bytes.
    std::memmove(&l.m_aIcons[at + 1], &l.m_aIcons[at], (l.m_nCount - at) * sizeof(cHudIcon));
    l.m_aIcons[at] = icon;
    ++l.m_nCount;
    e->m_nFlagsA |= kShownInHudPanelMark;
  }
}

// Writes a glyph and a strength sum for each type present, in glyph order. Two infantry of 100 and
// 50 and a fighter of 80 give glyph 128 with 150, then glyph 133 with 80. Null entries are
// skipped, and if all sums are zero the string stays empty, on which DrawArmySummary returns
// early.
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
    // Cargo is counted in the eighth sum, besides the transport's own strength.
    if (u->m_nType == UNIT_TRANSPORT) {
      if (const cUnit* cargo = ResolveUnit(static_cast<const cTransport*>(u)->m_hCargo)) sums[7] += cargo->GetStrengthPercent();
    }
  }
  size_t n = 0;
  i32 onLine = 0;
  for (i32 t = 0; t < 8; ++t) {
    if (sums[t] == 0) continue;
    // A third entry starts a new line; zero sums are skipped above and take no place.
    if (onLine == 2) {
      if (n + 1 < capacity) out[n++] = '\n';
      onLine = 0;
    }
    const i32 wrote = std::snprintf(out + n, capacity - n, "%c%d ", char(128 + t), sums[t]);
    // snprintf returns the length it needed, so a value of at least the remaining space means the
    // text was cut; the terminator then goes in the last byte.
    if (wrote < 0 || size_t(wrote) >= capacity - n) {
      n = capacity - 1;
      break;
    }
    n += size_t(wrote);
    ++onLine;
  }
  out[n] = 0;
}

// From here on UpdateHudOverlay shows these armies in place of the selection and the armies at the
// cursor, and leaves the local facility column empty, until ResetHudOverlay. Handles past the
// capacity are dropped.
void SetFixedHudIconLists(const PoolHandle* own, u32 ownCount, const PoolHandle* other, u32 otherCount) {
  g_FixedLists.ownCount = ownCount < HUD_FIXED_LIST_CAPACITY ? ownCount : HUD_FIXED_LIST_CAPACITY;
  g_FixedLists.otherCount = otherCount < HUD_FIXED_LIST_CAPACITY ? otherCount : HUD_FIXED_LIST_CAPACITY;
  for (u32 i = 0; i < g_FixedLists.ownCount; ++i) g_FixedLists.own[i] = own[i];
  for (u32 i = 0; i < g_FixedLists.otherCount; ++i) g_FixedLists.other[i] = other[i];
  g_FixedLists.active = true;
}

// Keeps the order and skips handles that no longer resolve, so out needs room for count but may
// receive fewer.
void HandlesToUnits(const PoolHandle* handles, u32 count, cUnit** out, u32* outCount) {
  u32 n = 0;
  for (u32 i = 0; i < count; ++i)
    if (cUnit* u = ResolveUnit(handles[i])) out[n++] = u;
  *outCount = n;
}

namespace {
// Where the columns stand: the local side's army column 1.4 half widths from the left edge and its
// facility column 1.4 icon widths further in; the other side mirrored at the right edge. The first
// icon stands 1.4 half heights below the top.
struct cHudColumns {
  f32 hw, hh, top;
  f32 ownArmyX, ownFacilityX, otherArmyX, otherFacilityX;
};
cHudColumns HudColumns() {
  const cCloseupPanelMetrics& m = g_CloseupPanelMetrics;
  cHudColumns c;
  c.hw = m.fHalfW;
  c.hh = m.fHalfH;
  c.top = m.fHalfH14;
  c.ownArmyX = m.fHalfW14;
  c.ownFacilityX = c.ownArmyX + 2.8f * m.fHalfW;
  c.otherArmyX = 1.0f - m.fHalfW14;
  c.otherFacilityX = c.otherArmyX - 2.8f * m.fHalfW;
  return c;
}

// Bit 0 stands for the highlight mark and bit 2 for nearness to the cursor, so both together give
// 5.
u8 HighlightOf(const cEntity* e) {
  return u8(((e->m_nFlagsA & MARK_HIGHLIGHT) ? 1 : 0) + ((e->m_nFlagsA & MARK_NEAR_CURSOR) ? 4 : 0));
}

// Whether the tutorial asks for a spotlight on this icon instead of its background.
bool TutorialCoversArmy(const cUnit* u, const interface_links::cTutorialHighlights& t) {
  if (u->m_nOwner != g_iLocalPlayer) return false;
  return t.allArmies || (t.armyType && (t.type < 0 || t.type == i32(u->m_nType)));
}
bool TutorialCoversFacility(const cFacility* f, const interface_links::cTutorialHighlights& t) {
  return t.facilities || (t.cities && f->m_nType == FACILITY_CITY && f->m_nOwner == g_iLocalPlayer);
}

// One icon: its tile through the world view's info tag, and behind it the shadow, or a tutorial
// spotlight where the tutorial points at it.
void DrawHudIcon(const cHudIcon& icon, cEntity* e, bool army, f32 flash, f32 listAlpha, f32 backgroundAlpha,
                 const cHudColumns& c, const interface_links::cTutorialHighlights& t, bool* covered) {
  cUnit* u = army ? static_cast<cUnit*>(e) : nullptr;
  cFacility* f = army ? nullptr : static_cast<cFacility*>(e);
  cMiniRender* view = static_cast<cMiniRender*>(army ? u->m_pPanelMiniRender : f->m_pMiniRender);
  DrawEntityInfoTag(THREAD_SLOT_MAIN, u, f, view, e->m_nOwner, icon.m_fX, icon.m_fY, c.hw, c.hh, nullptr, -1.0f, -1, -1.0f,
                    -1.0f, -1.0f, nullptr, HighlightOf(e), icon.m_fAlpha * flash * listAlpha, icon.m_nFlags);
  *covered = army ? TutorialCoversArmy(u, t) : TutorialCoversFacility(f, t);
  if (*covered)
    interface_links::AddTutorialSpotlight(icon.m_fX, icon.m_fY, (army ? 0.35f : 0.3f) * listAlpha, 1.0f);
  else
    DrawHudIconBackground(icon.m_fX, icon.m_fY, 2.0f * c.hw, 2.0f * c.hh, icon.m_fAlpha * flash * backgroundAlpha, !army);
}

// Draws one list at a list alpha. Armies go in passes, so that within a stack of overlapping icons
// each is drawn after the one before it: pass k draws the k-th icon of every run of overlapping icons.
void DrawHudIconList(i32 list, f32 alpha, const cHudColumns& c, bool recordForTutorial) {
  const cHudIconList& l = g_aHudIcons[list];
  const bool armies = list == HUD_LIST_OTHER_ARMIES || list == HUD_LIST_OWN_ARMIES;
  // While flashing, the off half of the blink dims the icons to 0.4 instead of hiding them.
  const f32 flash = g_bFlashHudIconLists && !IsBlinkPhaseOn() ? 0.4f : 1.0f;
  // Up to ten icons keep the full background alpha; with 20 it halves, which limits how much
  // overlapping backgrounds add up.
  const f32 background = l.m_nCount >= 11 ? alpha * 10.0f / f32(l.m_nCount) : alpha;
  const interface_links::cTutorialHighlights t = interface_links::TutorialHighlights();
  // Overlap means that both distances are below a full icon size. If icons 0 to 2 overlap and 3
  // stands apart, the depths are 0, 1, 2, 0, and the passes draw 0 and 3, then 1, then 2.
  u16 depth[HUD_ICON_CAPACITY];
  u16 deepest = 0;
  for (u32 i = 0; i < l.m_nCount; ++i) {
    depth[i] = 0;
    if (armies && i > 0) {
      const cHudIcon &p = l.m_aIcons[i - 1], &q = l.m_aIcons[i];
      if (std::fabs(q.m_fX - p.m_fX) < 2.0f * c.hw && std::fabs(q.m_fY - p.m_fY) < 2.0f * c.hh) depth[i] = u16(depth[i - 1] + 1);
    }
    if (depth[i] > deepest) deepest = depth[i];
  }
  // Cleared just before drawing, so that the two flags describe this list as drawn now.
  if (recordForTutorial) g_bHudListShowedHighlightedArmy = g_bHudListShowedPlainArmy = 0;
  for (u16 pass = 0; pass <= deepest; ++pass)
    for (u32 i = 0; i < l.m_nCount; ++i) {
      if (depth[i] != pass) continue;
      cEntity* e = ResolveEntity(l.m_aIcons[i].m_hEntity, armies);
      if (e == nullptr) continue;
      bool covered = false;
      DrawHudIcon(l.m_aIcons[i], e, armies, flash, alpha, background, c, t, &covered);
      if (recordForTutorial) (covered ? g_bHudListShowedHighlightedArmy : g_bHudListShowedPlainArmy) = 1;
    }
}

// The live armies of a list, in list order, and the bottom of its lowest icon.
u32 ListedArmies(i32 list, cUnit** out, f32 hh, f32* bottom) {
  const cHudIconList& l = g_aHudIcons[list];
  // out needs HUD_ICON_CAPACITY places. Armies whose icons are still fading out count too, and an
  // empty list gives a bottom of 0.
  u32 n = 0;
  *bottom = 0.0f;
  for (u32 i = 0; i < l.m_nCount; ++i) {
    if (cUnit* u = ResolveUnit(l.m_aIcons[i].m_hEntity)) out[n++] = u;
    *bottom = std::fmax(*bottom, l.m_aIcons[i].m_fY + hh);
  }
  return n;
}

// Scratch shared by both UpdateListFrom overloads; it is refilled on each call and needed only
// until that call returns.
PoolHandle g_aWantedHandles[HUD_ICON_CAPACITY];
i32 Capped(i32 n) { return n < i32(HUD_ICON_CAPACITY) ? n : i32(HUD_ICON_CAPACITY); }
void UpdateListFrom(i32 list, cUnit* const* armies, i32 n, const f32 (*positions)[2], f32 dt) {
  n = Capped(n);
  for (i32 i = 0; i < n; ++i) g_aWantedHandles[i] = GetUnitHandle(armies[i]);
  UpdateHudIconList(list, g_aWantedHandles, positions, u32(n), true, dt);
}
void UpdateListFrom(i32 list, cFacility* const* facilities, i32 n, const f32 (*positions)[2], f32 dt) {
  n = Capped(n);
  for (i32 i = 0; i < n; ++i) g_aWantedHandles[i] = g_FacilityPool.GetHandle(facilities[i]);
  UpdateHudIconList(list, g_aWantedHandles, positions, u32(n), false, dt);
}

bool Contains(cUnit* const* list, i32 n, const cUnit* u) {
  for (i32 i = 0; i < n; ++i)
    if (list[i] == u) return true;
  return false;
}
}  // namespace

// Builds four columns in turn: other facilities, other armies, local facilities, local armies.
// Each is finished before the next begins, because the static arrays are refilled. Sorting has to
// come before layout, and nothing may reorder the array between layout and update, as positions
// match entities by index. Each summary follows its army column since it needs the icon positions
// just updated.
void UpdateHudOverlay(cFacility* hovered, u32 ownArmyCount, cUnit* const* ownArmies, u32 ownFacilityCount,
                      cFacility* const* ownFacilities, u32 selectionCount, cUnit* const* selection, f32 hoveredIconOut[2],
                      u32) {
  AssertMainThread();
  const cHudColumns c = HudColumns();
  const f32 dt = g_GameClock.dtSeconds;
  const f32 dim = 1.0f - g_fScreenDim;
  // While the whole selection fights (an empty selection does not), the lists stand aside.
  i32 domain = 0, mask = 0;
  u8 allInBattle = 0;
  if (selectionCount > 0) SummarizeSelection(selection, i32(selectionCount), &domain, &mask, &allInBattle);
  const bool aside = allInBattle != 0;
  static cUnit* s_apArmies[HUD_ICON_CAPACITY];
  static cUnit* s_apNewcomers[HUD_ICON_CAPACITY];
  static cFacility* s_apFacilities[HUD_ICON_CAPACITY];
  static f32 s_afPositions[HUD_ICON_CAPACITY][2];

  // The other side: the other players' armies and facilities at the cursor, at the right edge.
  i32 na = 0, nf = 0;
  if (g_FixedLists.active) {
    u32 n = 0;
    HandlesToUnits(g_FixedLists.other, g_FixedLists.otherCount, s_apArmies, &n);
    na = i32(n);
  } else {
    CollectOtherEntitiesAtCursor(THREAD_SLOT_MAIN, s_apArmies, s_apFacilities, &na, &nf, g_fPickRadius, g_iLocalPlayer);
  }
  AddSiblingFacilities(s_apFacilities, &nf);
  // Empty wanted lists still go through the update, so the icons fade out rather than vanish.
  if (aside) na = nf = 0;
  SortUnitsByOwnerAndType(s_apArmies, na);
  SortFacilitiesByOwnerAndType(s_apFacilities, nf);
  // g_fHudIconListAlpha affects only the other side's columns; the local ones use dim alone.
  const f32 otherAlpha = dim * g_fHudIconListAlpha;
  LayoutFacilityTileColumn(s_apFacilities, nf, c.otherFacilityX, c.top, s_afPositions);
  UpdateListFrom(HUD_LIST_OTHER_FACILITIES, s_apFacilities, nf, s_afPositions, dt);
  DrawHudIconList(HUD_LIST_OTHER_FACILITIES, otherAlpha, c, false);
  LayoutArmyTileColumn(s_apArmies, na, c.otherArmyX, c.top, s_afPositions, false);
  UpdateListFrom(HUD_LIST_OTHER_ARMIES, s_apArmies, na, s_afPositions, dt);
  DrawHudIconList(HUD_LIST_OTHER_ARMIES, otherAlpha, c, false);
  f32 bottom = 0.0f;
  u32 listed = ListedArmies(HUD_LIST_OTHER_ARMIES, s_apArmies, c.hh, &bottom);
  DrawArmySummary(1, s_apArmies, listed, c.otherArmyX + c.hw, bottom, true, dt);

  // The local facilities: the hovered one first, then those near the cursor.
  nf = 0;
  if (!g_FixedLists.active && !g_bFacilitiesOffIconLists) {
    // The hovered facility is added even while the lists stand aside, and skipped in the loop
    // below so that it is not listed twice.
    if (hovered != nullptr) s_apFacilities[nf++] = hovered;
    for (u32 i = 0; i < ownFacilityCount && !aside && nf < i32(HUD_ICON_CAPACITY); ++i)
      if (ownFacilities[i] != hovered) s_apFacilities[nf++] = ownFacilities[i];
  }
  SortFacilitiesByOwnerAndType(s_apFacilities, nf);
  LayoutFacilityTileColumn(s_apFacilities, nf, c.ownFacilityX, c.top, s_afPositions);
  UpdateListFrom(HUD_LIST_OWN_FACILITIES, s_apFacilities, nf, s_afPositions, dt);
  // Reports where the hovered icon stands now, which may still be on its way to its target; 0, 0
  // means there is none.
  if (hoveredIconOut != nullptr) {
    hoveredIconOut[0] = hoveredIconOut[1] = 0.0f;
    const PoolHandle h = hovered != nullptr ? g_FacilityPool.GetHandle(hovered) : 0;
    const cHudIconList& l = g_aHudIcons[HUD_LIST_OWN_FACILITIES];
    for (u32 i = 0; i < l.m_nCount && h != 0; ++i)
      if (l.m_aIcons[i].m_hEntity == h) {
        hoveredIconOut[0] = l.m_aIcons[i].m_fX;
        hoveredIconOut[1] = l.m_aIcons[i].m_fY;
      }
  }
  DrawHudIconList(HUD_LIST_OWN_FACILITIES, dim, c, false);

  // The local armies: the selection, then the armies near the cursor not selected yet.
  na = 0;
  if (g_FixedLists.active) {
    u32 n = 0;
    HandlesToUnits(g_FixedLists.own, g_FixedLists.ownCount, s_apArmies, &n);
    na = i32(n);
  } else {
    // The selection is listed even when the lists stand aside or g_bArmiesOffIconLists is set;
    // those conditions hold back only the armies near the cursor.
    for (u32 i = 0; i < selectionCount && na < i32(HUD_ICON_CAPACITY); ++i)
      if (!Contains(s_apArmies, na, selection[i])) s_apArmies[na++] = selection[i];
    for (u32 i = 0; i < ownArmyCount && !aside && !g_bArmiesOffIconLists && na < i32(HUD_ICON_CAPACITY); ++i)
      if (!Contains(s_apArmies, na, ownArmies[i])) s_apArmies[na++] = ownArmies[i];
  }
  // Newcomers take a stack key among the listed armies, so that each joins its stack's place.
  i32 newcomers = 0;
  SplitOffUnmarkedArmies(s_apArmies, &na, s_apNewcomers, &newcomers);
  SortUnitsByOwnerAndType(s_apArmies, na);
  for (i32 i = 0; i < newcomers; ++i) {
    cUnit* u = s_apNewcomers[i];
    // Each newcomer is keyed against the earlier ones as well, which is why it joins the array,
    // and the array is sorted again, inside the loop.
    u->ChooseStackKeyAmong(s_apArmies, na);
    u->m_nFlagsE |= ARMY_E_ON_ICON_LIST;
    s_apArmies[na++] = u;
    SortUnitsByOwnerAndType(s_apArmies, na);
  }
  // The mark is cleared on all live units first, so an army that left the list loses it.
  FOR_EACH_LIVE_UNIT(u) { u->m_nFlagsE &= u8(~ARMY_E_ON_ICON_LIST); }
  for (i32 i = 0; i < na; ++i) s_apArmies[i]->m_nFlagsE |= ARMY_E_ON_ICON_LIST;
  LayoutArmyTileColumn(s_apArmies, na, c.ownArmyX, c.top, s_afPositions, true);
  UpdateListFrom(HUD_LIST_OWN_ARMIES, s_apArmies, na, s_afPositions, dt);
  DrawHudIconList(HUD_LIST_OWN_ARMIES, dim, c, true);
  for (i32 i = 0; i < na; ++i) s_apArmies[i]->m_fIntensity = std::fmax(s_apArmies[i]->m_fIntensity, 0.35f);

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
    // The count of two, with the first and third among them, rules out further selected armies on
    // the list.
    if (firstAndThird && selected == 2) interface_links::MarkTutorialStackSkillLearned();
  }
  listed = ListedArmies(HUD_LIST_OWN_ARMIES, s_apArmies, c.hh, &bottom);
  DrawArmySummary(0, s_apArmies, listed, c.ownArmyX - c.hw, bottom, false, dt);
}

// Blinks in steps of 256 ms of game time until the deadline, then sets it to 0, which means none.
// The signed difference survives the clock's wrap: with the deadline at 16 and now at 4294967280
// it is -32, so the deadline is still ahead. A deadline must therefore lie less than 2^31 ms
// ahead.
bool IsBlinkingUntil(u32* deadlineMs) {
  if (*deadlineMs == 0) return false;
  const u32 now = g_GameClock.timeMs;
  if (i32(now - *deadlineMs) >= 0) {
    *deadlineMs = 0;
    return false;
  }
  return ((*deadlineMs + now) & 0x100u) != 0;
}

// Position and half sizes are fractions of the screen. The corners go top left, top right, bottom
// left, bottom right, matching the uv order.
void DrawHudIconBackground(f32 x, f32 y, f32 halfWidth, f32 halfHeight, f32 alpha, bool facility) {
  const f32 c[4] = {1.0f, 1.0f, 1.0f, alpha * 0.75f};
  const f32 p0[3] = {x - halfWidth, y - halfHeight, 0.11f}, p1[3] = {x + halfWidth, y - halfHeight, 0.11f};
  const f32 p2[3] = {x - halfWidth, y + halfHeight, 0.11f}, p3[3] = {x + halfWidth, y + halfHeight, 0.11f};
  const f32 uv0[2] = {0, 0}, uv1[2] = {1, 0}, uv2[2] = {0, 1}, uv3[2] = {1, 1};
  cGpuShaderResourceView* texture = cRenderStates::m_apSRViews[facility ? kFacilityIconBackgroundTexture : kIconBackgroundTexture];
  QueueQuad(p0, p1, p2, p3, c, c, c, c, uv0, uv1, uv2, uv3, texture, 0, kIconBackgroundLayer);
}

// Places a globe point on the screen and weighs its marker between the true spot and the edge.
// point must be a unit vector: it serves as the surface normal, and facing is the cosine between
// it and the line of sight, above 0 where the surface faces away from the camera. When the
// projection fails the function returns false with the weights at 1 and 0 and screen untouched.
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
    // Off the screen the clamped place is used. Where the surface faces the camera the edge weight
    // ramps up, 0.4 at an excess of 0.02, and reaches 1 at 0.05; where it faces away the weight is
    // 1 at once.
    for (int i = 0; i < 3; ++i) screen[i] = clamped[i];
    if (excess < 0.05f && facing < 0.0f) {
      *edgeWeight = 20.0f * excess;
    } else {
      *edgeWeight = 1.0f;
    }
    *markerWeight = 0.0f;
  } else if (facing > 0.0f) {
    // Past the horizon the point glides to the clamped position: facing 0.05 gives t = 0.5, and
    // from 0.1 on it is fully there.
    const f32 t = std::fmin(10.0f * facing, 1.0f);
    for (int i = 0; i < 3; ++i) screen[i] = clamped[i] * t + projected[i] * (1.0f - t);
    *edgeWeight = t;
    *markerWeight = 1.0f - t;
  } else {
    for (int i = 0; i < 3; ++i) screen[i] = projected[i];
  }
  return true;
}


const cBattleRowLayout g_BattleRowLayout = {0.006f, 0.02f, 0.86f, 0.012f};
