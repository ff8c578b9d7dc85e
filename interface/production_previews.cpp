/*
 * Lets the player order armies at the construction facility under the cursor and draws the panel
 * beside it. HandleHoveredFacilityProduction is the entry for a frame: it rebuilds the close-up
 * views when the hovered facility type changes, runs the menu and long-press handlers, then draws,
 * so the panel shows this frame's choice and queue. The views are reachable by two routes, from
 * g_apProductionPreviews by army type and from the army prototype, so a released view must vanish
 * from both.
 */
#include "interface/production_previews.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/clocks.h"
#include "input/gamepad.h"
#include "input/keyboard_mouse.h"
#include "interface/interface_links.h"
#include "interface/least_forms.h"
#include "interface/player_controls.h"
#include "interface/player_orders.h"
#include "interface/texts.h"
#include "navigation/group_orders.h"
#include "platform/input/input.h"
#include "render/camera_control.h"
#include "render/screen_projection.h"
#include "view/mini_renders.h"
#include "view/info_tags.h"
#include "world/army_manager.h"
#include "world/facilities.h"
#include "world/players.h"
#include "world/unit_types.h"
#include "world/units.h"

i32 g_nPreviewFacilityType = 0;
cMiniRender* g_apProductionPreviews[10] = {};
i32 g_nProductionChoice = 0;
u32 g_nProductionMenuFrame = 0;

namespace {

// Appends " part" to a prompt, cut to the buffer.
void AppendPromptPart(char* line, size_t size, const char* part) {
  size_t used = std::strlen(line);
  // Needs room for the space and the terminator. With size 8 and "Buy" in the line, the space goes
  // to index 3, at most 3 characters of the part follow, and the terminator lands on index 7 at
  // the latest.
  if (used + 1 >= size) return;
  line[used++] = ' ';
  const size_t n = strnlen(part, size - used - 1);
  std::memcpy(line + used, part, n);
  line[used + n] = '\0';
}

enum : i32 { SOUND_REFUSED = 8, SOUND_DESELECT = 10, SOUND_CLICK = 18, SOUND_BOUGHT = 25 };
enum : i32 { TEXT_SELECT_PREVIOUS = 167, TEXT_SELECT_NEXT = 168, TEXT_CLEAR_QUEUE = 169 };

const u32 kNone[] = {0};
const u32 kBarracks[] = {UNIT_INFANTRY, UNIT_CAVALRY, 0};
const u32 kShipyard[] = {UNIT_TRANSPORT, UNIT_CARRIER, UNIT_FRIGATE, 0};
const u32 kAviation[] = {UNIT_FIGHTER, UNIT_BOMBER, 0};
const u32 kNuclear[] = {UNIT_NUKE_LAUNCHER, 0};

i32 BuyTextOf(u32 type) {
  switch (type) {
    case UNIT_INFANTRY: return 159;
    case UNIT_CAVALRY: return 160;
    case UNIT_TRANSPORT: return 161;
    case UNIT_CARRIER: return 162;
    case UNIT_FRIGATE: return 163;
    case UNIT_FIGHTER: return 164;
    case UNIT_BOMBER: return 165;
    case UNIT_NUKE_LAUNCHER: return 166;
    default: return -1;
  }
}

i32 ListLength(const u32 list[]) {
  i32 n = 0;
  while (list[n] != 0) ++n;
  return n;
}

bool CanAfford(u32 type) {
  // The validity test comes first because the type indexes g_aUnitTypes; the mask keeps the player
  // index within 0 to 63. Funds equal to the cost are enough.
  return IsValidUnitType(i32(type)) && g_aPlayers[g_iLocalPlayer & 63].m_fFunds >= f32(g_aUnitTypes[type].m_nCost);
}

bool IsNuclearBaseBusy(const cFacility* f) {
  // The type test must stay in front of the cast, which holds for a nuclear base alone.
  return f->m_nType == FACILITY_NUCLEAR_BASE && static_cast<const cNuclearBase*>(f)->m_nMissileState >= 1;
}

const f32 kWhite[4] = {1, 1, 1, 1};

void DrawPanelFrame(f32 x0, f32 y0, f32 x1, f32 y1, f32 alpha) {
  const cCloseupPanelMetrics m = GetCloseupPanelMetrics();
  const f32 p0[3] = {x0, y0, 0.11f}, p1[3] = {x1, y0, 0.11f}, p2[3] = {x0, y1, 0.11f}, p3[3] = {x1, y1, 0.11f};
  QueueFramedPanel(p0, p1, p2, p3, m.fHalfW04, m.fHalfH04, alpha);
}

cMiniRender* PreviewOf(cUnit* proto) { return static_cast<cMiniRender*>(proto->m_pPanelMiniRender); }

// The chosen entry's colour: white, black and the interface green in turn, 200 ms each.
void GetChosenItemColour(f32 out[4]) {
  static const f32 kColours[3][4] = {{1, 1, 1, 1}, {0, 0, 0, 1}, {0.65f, 1.0f, 0.6f, 1.0f}};
  // A full turn takes 600 ms: at 450 ms the index is 2 (green), at 700 ms it is 3 % 3 = 0 (white).
  const f32* c = kColours[(g_GameClock.timeMs / 200) % 3];
  for (i32 k = 0; k < 4; ++k) out[k] = c[k];
}

void DrawProductionPanel(i32 slot, cFacility* facility) {
  cConstructionFacility* cf = static_cast<cConstructionFacility*>(facility);
  const cCloseupPanelMetrics m = GetCloseupPanelMetrics();
  const f32 w = m.fWideW, h = m.fWideH, cw = m.fWideW235, rh = m.fWideH235;
  const bool building = cf->m_iItem > 0;
  const bool menuShown = !IsNuclearBaseBusy(facility);
  f32 screen[3];
  f32 size = 0;
  ProjectWorldToScreen(400.0f * facility->m_afPosition[0], 400.0f * facility->m_afPosition[1],
                       400.0f * facility->m_afPosition[2], &size, screen, 0.0f);
  f32 x = screen[0] + 1.5f * w, y = screen[1] + h;
  // Room needed to the right of x. With the menu and a production cell both shown, cw is added so
  // that the clamp keeps the cell beside the menu on screen too.
  const f32 reach = menuShown && building ? 1.25f * w + cw : 1.25f * w;
  const f32 cx = std::fmin(std::fmax(x, 1.25f * w), 1.0f - reach);
  const f32 cy = std::fmin(std::fmax(y, 1.25f * h), 1.0f - 1.25f * h);
  const f32 moved = std::sqrt((cx - x) * (cx - x) + (cy - y) * (cy - y));
  x = cx;
  y = cy;
  // The further the clamp pushed the panel from its facility, the fainter it gets: a shift of 0.2
  // gives 0.6, and from 0.35 on the floor of 0.3 holds.
  const f32 edgeAlpha = std::fmax(1.0f - 2.0f * moved, 0.3f);
  // Fades linearly from 1 at zoom 1 to 0.2 at zoom 4 (1 - 3 * 0.2667), which meets the constant
  // 0.2 beyond without a jump.
  const f32 zoomAlpha = g_fCameraZoom < 4.0f ? std::fmin(1.0f, 1.0f - (g_fCameraZoom - 1.0f) * 0.26666668f) : 0.2f;
  if (building) {
    DrawPanelFrame(x + cw - 0.8f * w, y - 0.8f * h, x + cw + 0.8f * w, y + 0.8f * h, zoomAlpha * 0.6f);
    const i32 t = facility->m_nType == FACILITY_NUCLEAR_BASE ? UNIT_NUKE_LAUNCHER : cf->m_iItem;
    if (cUnit* proto = GetUnitPrototype(t)) {
      DrawEntityInfoTag(slot, proto, nullptr, PreviewOf(proto), facility->m_nOwner, x + cw, y, 0.8f * w, 0.8f * h, kWhite,
                        cf->m_fDaysLeft, -1, -1.0f, -1.0f, -1.0f, nullptr, 0, zoomAlpha * edgeAlpha, INFO_TAG_GREYED);
      proto->m_nFlagsA |= MARK_HUD_PANEL;
    }
  }
  // The queue beside the army in production: greyed, without price and build time.
  for (i32 k = 0; facility->CanProduce() && k < PRODUCTION_QUEUE_LENGTH && cf->m_aiQueue[k] > 0; ++k) {
    // Cell 0 is the army in production, so the queue starts at cell 1 of a grid three wide: k = 1
    // lands in column 2 of row 0, k = 2 in column 0 of row 1.
    const i32 cell = k + 1;
    const f32 qx = x + cw + f32(cell % 3) * cw * 0.8f, qy = y + f32(cell / 3) * rh * 0.8f;
    DrawPanelFrame(qx - 0.8f * w, qy - 0.8f * h, qx + 0.8f * w, qy + 0.8f * h, zoomAlpha * 0.6f);
    if (cUnit* proto = GetUnitPrototype(cf->m_aiQueue[k])) {
      DrawEntityInfoTag(slot, proto, nullptr, PreviewOf(proto), facility->m_nOwner, qx, qy, 0.8f * w, 0.8f * h, kWhite, -1.0f,
                        -1, -1.0f, -1.0f, -1.0f, nullptr, 0, zoomAlpha * edgeAlpha, INFO_TAG_GREYED | INFO_TAG_NO_PRICE);
      proto->m_nFlagsA |= MARK_HUD_PANEL;
    }
  }
  if (!menuShown) return;
  const u32* list = GetProductionList(facility->m_nType);
  const i32 c = ListLength(list);
  if (c == 0) return;
  // Moved up so the last entry stays on screen; three entries need two extra rows of rh. The
  // production cells are already drawn and keep their place.
  y = std::fmin(y, 1.0f - 1.25f * h - rh * f32(c - 1));
  DrawPanelFrame(x - w, y - h, x + w, y + rh * f32(c - 1) + h, zoomAlpha * edgeAlpha);
  const bool greyed = GetFreeUnitCapacity(true) <= 0 || facility->m_nType == FACILITY_NUCLEAR_BASE ||
                      cf->m_aiQueue[PRODUCTION_QUEUE_LENGTH - 1] > 0;
  for (i32 i = 0; i < c; ++i) {
    cUnit* proto = GetUnitPrototype(i32(list[i]));
    if (proto == nullptr) continue;
    const bool affordable = CanAfford(list[i]);
    const bool chosen = i == g_nProductionChoice && affordable;
    f32 colour[4] = {1, 1, 1, 1};
    if (chosen) GetChosenItemColour(colour);
    DrawEntityInfoTag(slot, proto, nullptr, PreviewOf(proto), facility->m_nOwner, x, y + f32(i) * rh, w, h, colour, -1.0f, -10,
                      -1.0f, -1.0f, -1.0f, nullptr, chosen ? 1 : 0, zoomAlpha * edgeAlpha,
                      greyed || !affordable ? u32(INFO_TAG_GREYED) : 0u);
    proto->m_nFlagsA |= MARK_NEAR_CURSOR | MARK_HUD_PANEL;
  }
}

}  // namespace

const u32* GetProductionList(i32 facilityType) {
  switch (facilityType) {
    case FACILITY_BARRACKS: return kBarracks;
    case FACILITY_SHIPYARD: return kShipyard;
    case FACILITY_AVIATION_FACTORY: return kAviation;
    case FACILITY_NUCLEAR_BASE: return kNuclear;
    default: return kNone;
  }
}

// The array and the prototype receive the same pointer, null when AllocMiniRender gives none. Old
// entries are overwritten unreleased, so ReleaseProductionPreviews has to run first. Army types
// must stay below 10, the size of the array.
void CreateProductionPreviews(i32 slot, i32 facilityType) {
  for (const u32* t = GetProductionList(facilityType); *t != 0; ++t) {
    cUnit* proto = GetUnitPrototype(i32(*t));
    if (proto == nullptr) continue;
    cMiniRender* view = AllocMiniRender();
    if (view != nullptr) {
      view->Clear();
      view->SetupPrototypeView(slot, proto);
    }
    g_apProductionPreviews[*t] = view;
    proto->m_pPanelMiniRender = view;
  }
}

void ReleaseProductionPreviews() {
  for (i32 t = 0; t < 10; ++t) {
    if (g_apProductionPreviews[t] == nullptr) continue;
    if (cUnit* proto = GetUnitPrototype(t)) proto->m_pPanelMiniRender = nullptr;
    ReleaseMiniRender(&g_apProductionPreviews[t]);
  }
  g_nPreviewFacilityType = 0;
}

void ReleaseProductionPreviewsAtLevelEnd() { ReleaseProductionPreviews(); }

// Cuts the prototypes' links while g_apProductionPreviews keeps its pointers. Counting starts at 1
// because 0 is the list terminator, not an army.
void ClearProductionPreviewLinks() {
  for (i32 t = 1; t <= 9; ++t)
    if (cUnit* proto = GetUnitPrototype(t)) proto->m_pPanelMiniRender = nullptr;
}

void ForgetProductionPreviews() {
  // The close-up pool was reset with the level: no prototype may keep pointing into it.
  ClearProductionPreviewLinks();
  g_nPreviewFacilityType = 0;
  // Set to null without ReleaseMiniRender, so a later ReleaseProductionPreviews finds nothing to
  // give back to the reset pool.
  for (cMiniRender*& v : g_apProductionPreviews) v = nullptr;
  g_nProductionChoice = 0;
}

void UpdateProductionPreviews(i32 slot) {
  for (i32 t = 1; t <= 9; ++t)
    if (cUnit* proto = GetUnitPrototype(t))
      if (proto->m_pPanelMiniRender != nullptr)
        static_cast<cMiniRender*>(proto->m_pPanelMiniRender)->GrowPrototypeViewPriority(slot);
}

// Call at most once per frame: a second call in the same frame fails the test below and puts the
// choice back to the top. Frames in which the caller leaves the menu out, such as when no unit
// capacity is free, reset it too.
void HandleProductionMenu(cFacility* facility, const u32 list[], bool* used, i32 iThreadSlot) {
  cConstructionFacility* cf = static_cast<cConstructionFacility*>(facility);
  const u32 frame = g_GameClock.frameCount;
  if (frame != g_nProductionMenuFrame + 1) g_nProductionChoice = 0;  // hovered anew: start at the top
  g_nProductionMenuFrame = frame;
  const i32 n = ListLength(list);
  if (n == 0) return;
  if (g_nProductionChoice >= n) g_nProductionChoice = 0;
  const bool nuclear = facility->m_nType == FACILITY_NUCLEAR_BASE;
  if (!nuclear) {
    const bool up = WasPadButtonPressed(PAD_DPAD_UP) || WasKeyPressed(VK_CODE_UP) || g_nMouseWheel > 0;
    const bool down = !up && (WasPadButtonPressed(PAD_DPAD_DOWN) || WasKeyPressed(VK_CODE_DOWN) || g_nMouseWheel < 0);
    if (up) {
      // The wheel step is consumed here, refused or not, so later readers of g_nMouseWheel do not
      // act on it again.
      g_nMouseWheel = 0;
      if (g_nProductionChoice == 0) PlayUiSound(SOUND_REFUSED);
      else {
        --g_nProductionChoice;
        PlayUiSound(SOUND_CLICK);
      }
    } else if (down) {
      g_nMouseWheel = 0;
      const i32 next = g_nProductionChoice + 1;
      // The step stops at an entry that is too dear: with funds for the transport but not the
      // carrier, the choice stays on the transport even if the frigate is affordable.
      if (next >= n || !CanAfford(list[next])) PlayUiSound(SOUND_REFUSED);
      else {
        g_nProductionChoice = next;
        PlayUiSound(SOUND_CLICK);
      }
    }
  }
  const u32 chosen = list[g_nProductionChoice];
  if (CanAfford(chosen)) {
    char line[PROMPT_CHARS];
    std::snprintf(line, sizeof(line), "%s", GetText(BuyTextOf(chosen)));
    if (g_nProductionChoice > 0) {
      char part[PROMPT_CHARS];
      FormatTextWithString(part, sizeof(part), GetText(TEXT_SELECT_PREVIOUS),
                           g_aUnitTypes[list[g_nProductionChoice - 1]].m_Names.full);
      AppendPromptPart(line, sizeof(line), part);
    }
    // Offered under the same condition as the step down, so the prompt does not promise a refused
    // move; the step up has no price test.
    if (g_nProductionChoice + 1 < n && CanAfford(list[g_nProductionChoice + 1])) {
      char part[PROMPT_CHARS];
      FormatTextWithString(part, sizeof(part), GetText(TEXT_SELECT_NEXT),
                           g_aUnitTypes[list[g_nProductionChoice + 1]].m_Names.full);
      AppendPromptPart(line, sizeof(line), part);
    }
    AddPromptLine(BuyTextOf(chosen), line);
  }
  if (cf->m_aiQueue[0] > 0) AddPromptLine(TEXT_CLEAR_QUEUE, GetText(TEXT_CLEAR_QUEUE));

  if (!(WasPadBTapped() || WasMouseRightTapped())) return;
  const bool queueFree = cf->m_aiQueue[PRODUCTION_QUEUE_LENGTH - 1] <= 0;
  // A nuclear base takes no second order while one is in production; other facilities accept
  // orders until the last queue slot is taken.
  if (queueFree && !(nuclear && cf->m_iItem >= 1)) {
    cPlayer& me = g_aPlayers[g_iLocalPlayer & 63];
    const f32 cost = f32(g_aUnitTypes[chosen].m_nCost);
    // Too little money leaves *used untouched, so the menu does not claim this tap.
    if (me.m_fFunds < cost) return;
    // A client sends a request, with a pool handle in place of the pointer, and leaves its own
    // funds and queue alone. Otherwise the price is paid on ordering, before the army joins the
    // queue.
    if (IsNetworkGameClient()) {
      SendClientCommand({CLIENT_COMMAND_START_PRODUCTION, g_FacilityPool.GetHandle(facility), i32(chosen), {0, 0, 0}});
    } else {
      me.m_fFunds -= cost;
      cf->EnqueueProduction(i32(chosen), iThreadSlot);
    }
    PlayUiSound(SOUND_BOUGHT, 2.0f, 2.0f);
    PlayUiSound(SOUND_BOUGHT, 1.0f, 2.0f, 150);
    *used = true;
  } else {
    PlayUiSound(SOUND_REFUSED);
    *used = true;
  }
}

void HandleFacilityQueueLongPress(cFacility* facility, bool* used) {
  if (!(DidPadBReachHold500() || DidMouseRightReachHold500())) return;
  cConstructionFacility* cf = static_cast<cConstructionFacility*>(facility);
  if (cf->GetQueuedCost() == 0) return;
  if (IsNetworkGameClient())
    SendClientCommand({CLIENT_COMMAND_CANCEL_PRODUCTION, g_FacilityPool.GetHandle(facility), 0, {0, 0, 0}});
  else
    cf->CancelQueueWithRefund();
  PlayUiSound(SOUND_DESELECT, 2.0f, 2.0f);
  PlayUiSound(SOUND_DESELECT, 1.0f, 2.0f, 150);
  *used = true;
}

void HandleHoveredFacilityProduction(i32 slot, bool* used) {
  cFacility* f = g_pHoveredFacility;
  // The range test relies on the construction types being numbered without a gap from barracks to
  // nuclear base; the casts to cConstructionFacility in the handlers depend on it.
  const bool construction = f != nullptr && f->m_nType >= FACILITY_BARRACKS && f->m_nType <= FACILITY_NUCLEAR_BASE;
  if (!construction) {
    if (g_nPreviewFacilityType != 0) ReleaseProductionPreviews();
    return;
  }
  // Compared by type, not by facility: moving from one barracks to another keeps the views.
  if (f->m_nType != g_nPreviewFacilityType) {
    ReleaseProductionPreviews();
    CreateProductionPreviews(slot, f->m_nType);
    g_nPreviewFacilityType = f->m_nType;
    g_nProductionChoice = 0;
  }
  if (!IsNuclearBaseBusy(f)) {
    // A full army blocks buying but not the long press, so the queue can still be cleared.
    if (GetFreeUnitCapacity(true) > 0) HandleProductionMenu(f, GetProductionList(f->m_nType), used, slot);
    HandleFacilityQueueLongPress(f, used);
  }
  DrawProductionPanel(slot, f);
}
