/*
 * Turns pad, mouse and keyboard input into the hovered facility, the selected armies and the
 * orders given to them. UpdatePlayerControls drives it once per tick: it resolves the handles kept
 * from the last tick, collects what lies near the cursor, lets the input handlers change hover and
 * selection, then marks the result for display, runs the orders and stores the handles again.
 * Hover and selection mostly replace each other: picking one drops the other. The handlers share
 * the near lists and a `used` flag, which tells whether a press has already had its effect and
 * sound.
 */
#include "interface/player_controls.h"

#include <cassert>
#include <cmath>
#include <cstring>

#include "core/clocks.h"
#include "input/gamepad.h"
#include "input/input_mode.h"
#include "input/keyboard_mouse.h"
#include "interface/air_range_display.h"
#include "interface/frontend.h"
#include "interface/hud.h"
#include "interface/hud_lines.h"
#include "interface/interface_links.h"
#include "interface/least_forms.h"
#include "interface/player_orders.h"
#include "interface/production_previews.h"
#include "interface/texts.h"
#include "navigation/auto_shipping.h"
#include "platform/input/input.h"
#include "render/camera_control.h"
#include "render/screen_passes.h"
#include "world/air_bases.h"
#include "world/facilities.h"
#include "world/players.h"
#include "world/unit_types.h"
#include "world/units.h"

u32 g_nControlLocks = 0;

// The pointer is resolved anew from the handle below at the start of an update, as the facility
// may have gone since the last one.
cFacility* g_pHoveredFacility = nullptr;
PoolHandle g_hHoveredFacility = 0;
u32 g_nHoverChangeTime = 0;
// The facility hovered while outside the near list, and its distance from the cursor when that was
// first noticed.
PoolHandle g_hStickyHoverFacility = 0;
f32 g_fStickyHoverDistance = 0;

u8 g_bArmyCursorActive = 0;
// Kept after the cursor ends, so that a quick new press can resume at the same army.
PoolHandle g_hArmyCursorUnit = 0;
u32 g_nArmyCursorExpireTime = 0;
u32 g_nArmyCursorEndTime = 0;

// How far a held select button has widened the selection: 0 not yet, 1 same type, 2 same move
// class, 3 any own army.
i32 g_nHoldSelectStage = 0;
PoolHandle g_aHoldSweepArmies[SELECTION_CAPACITY] = {};
i32 g_nHoldSweepArmies = 0;

// Rebuilt and sorted in every full update. Their order is also the order in which taps cycle
// through a stack.
cUnit* g_apNearArmies[PICK_LIST_CAPACITY];
cFacility* g_apNearFacilities[PICK_LIST_CAPACITY];
i32 g_nNearArmies = 0;
i32 g_nNearFacilities = 0;

namespace {

enum : i32 {
  SOUND_REFUSED = 8, SOUND_SELECT = 9, SOUND_DESELECT = 10, SOUND_CLICK = 18, SOUND_ARMY_CURSOR = 23,
};
constexpr i32 SKILL_EXPLAIN_STACKS_3 = 13;
constexpr i32 TEXT_PROCEED = 183;
constexpr i32 SKILL_REMINDER_SHAKE_MOUSE = 51;
constexpr f32 STICKY_HOVER_SLACK = 0.0015707964f;

cEntity* s_pClosest = nullptr;

u32 Now() { return g_GameClock.timeMs; }
[[maybe_unused]] bool IsMainThread() { return true; }

void DropHover() { g_pHoveredFacility = nullptr; }

// The straight distance through space between two points, not the way along the globe's surface.
f32 Chord(const f32 a[3], const f32 b[3]) {
  const f32 dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool IsSelectPressed() { return WasPadButtonPressed(PAD_A) || WasMouseButtonPressed(MOUSE_BUTTON_LEFT); }
bool IsOrderPressed() { return WasPadButtonPressed(PAD_B) || WasMouseButtonPressed(MOUSE_BUTTON_RIGHT); }

// While the tutorial asks for a mouse shake, taps must not clear the selection, or there would be
// nothing left to shake off.
bool ShakeReminderHolds() {
  return interface_links::CurrentTutorialSkill() == SKILL_REMINDER_SHAKE_MOUSE && g_bMouseMode;
}

// The army cursor's expiry after a step or a toggle.
void RenewArmyCursor() {
  g_nArmyCursorExpireTime = Now() + (interface_links::CurrentTutorialSkill() == SKILL_EXPLAIN_STACKS_3 ? 8000 : 2500);
}

// Display marks last one update. This has to run before the near, highlight and army cursor marks
// are set, or armies the cursor has left would stay marked.
void ClearDisplayMarks() {
  FOR_EACH_LIVE_UNIT(u) {
    u->m_nFlagsA &= u8(~(MARK_HIGHLIGHT | MARK_NEAR_CURSOR | MARK_ARMY_CURSOR | MARK_HUD_PANEL));
    u->m_nHighlightKind = 0;
  }
  FOR_EACH_FACILITY(f) {
    if (f->m_nOwner == OWNER_OUT_OF_PLAY) continue;
    f->m_nFlagsA &= u8(~(MARK_HIGHLIGHT | MARK_NEAR_CURSOR | MARK_HUD_PANEL));
    f->m_nHighlightKind = 0;
  }
  for (i32 t = 1; t <= 9; ++t)
    if (cUnit* p = GetUnitPrototype(t)) p->m_nFlagsA &= u8(~MARK_HUD_PANEL);
}

// Plane selection: Y, mouse button 5 or Tab take the squadrons that can reach the cursor; the
// selection lock does not stop it.
void HandlePlaneSelection(i32 slot) {
  const bool pressed = WasPadButtonPressed(PAD_Y) || WasMouseButtonPressed(MOUSE_BUTTON_X2) ||
                       WasKeyPressed(VK_CODE_TAB);
  const bool held = DidPadYReachHold800() || DidMouseX2ReachHold800() || DidTabReachHold500();
  if (!pressed && !held) return;
  // The finder writes every squadron it finds: lists of the whole pool.
  static cUnit* s_apIdle[UNIT_POOL_COUNT];
  static cUnit* s_apFighting[UNIT_POOL_COUNT];
  i32 nIdle = 0, nFighting = 0;
  FindPlanesAbleToReach(s_apIdle, &nIdle, s_apFighting, &nFighting, g_vGlobeCursor, g_iLocalPlayer, slot);
  // A press takes the idle squadrons, or the fighting ones if none is idle. Holding on then joins
  // both groups, which matters only when both exist.
  if (pressed) {
    if (nIdle > 0) SetSelection(s_apIdle, nIdle);
    else if (nFighting > 0) SetSelection(s_apFighting, nFighting);
    else PlayUiSound(SOUND_REFUSED);
  } else if (nIdle > 0 && nFighting > 0) {
    SetSelection(s_apIdle, nIdle);
    AddToSelection(s_apFighting, nFighting);
  }
}

void PlayPendingSelectClicks() {
  if (g_nPendingSelectSounds <= 0) return;
  // Lets at most one click through whenever the clock enters a new tenth of a second, so five
  // pending clicks spread over about half a second instead of sounding at once.
  if (Now() / 100 == g_GameClock.prevTimeMs / 100) return;
  --g_nPendingSelectSounds;
  PlayUiSound(SOUND_SELECT);
}

bool IsListedFacility(const cFacility* f) {
  for (i32 i = 0; i < g_nNearFacilities; ++i)
    if (g_apNearFacilities[i] == f) return true;
  return false;
}
bool IsNearArmy(const cUnit* u) {
  for (i32 i = 0; i < g_nNearArmies; ++i)
    if (g_apNearArmies[i] == u) return true;
  return false;
}

// Lets a hover outlast the moment its facility leaves the near list. The first distance outside
// becomes the measure, and the hover drops only when the cursor gets farther away than that plus
// the slack; moving closer keeps it. Airbases, and nuclear bases with a missile state of 2 or
// more, are exempt and stay hovered at any distance.
void UpdateStickyHover() {
  cFacility* h = g_pHoveredFacility;
  const bool keepsOn = h != nullptr && (h->m_nType == FACILITY_AIRBASE ||
                                        (h->m_nType == FACILITY_NUCLEAR_BASE &&
                                         static_cast<cNuclearBase*>(h)->m_nMissileState >= 2));
  if (h == nullptr || keepsOn || IsListedFacility(h)) {
    g_hStickyHoverFacility = 0;
    return;
  }
  const f32 d = Chord(h->m_afPosition, g_vGlobeCursor);
  const PoolHandle hh = g_FacilityPool.GetHandle(h);
  if (g_hStickyHoverFacility != hh) {
    g_hStickyHoverFacility = hh;
    g_fStickyHoverDistance = d;
  } else if (d > g_fStickyHoverDistance + STICKY_HOVER_SLACK) {
    DropHover();
    g_hStickyHoverFacility = 0;
    PlayUiSound(SOUND_DESELECT);
  }
}

void ExpireArmyCursor() {
  if (!g_bArmyCursorActive) return;
  cUnit* u = ResolveUnit(g_hArmyCursorUnit);
  // The cursor needs time left and a living army that is still selected or near. Losing either
  // ends it at once, and the end time starts the one second in which it can be resumed.
  const bool stays = Now() <= g_nArmyCursorExpireTime && (g_nNearArmies > 0 || g_Selection.m_nCount > 0) &&
                     u != nullptr && (IsArmySelected(u) || IsNearArmy(u));
  if (stays) return;
  g_bArmyCursorActive = 0;
  g_nArmyCursorEndTime = Now();
  PlayUiSound(SOUND_ARMY_CURSOR, 0.8f, 0.5f);
}

void HandleMouseShake(i32) {
  // With nothing to drop, the shake is reset all the time, so that earlier mouse motion does not
  // count against a later selection.
  if (g_Selection.m_nCount == 0 && g_pHoveredFacility == nullptr) {
    ResetMouseShake();
    return;
  }
  if (!IsMouseShaken()) return;
  PlayUiSound(SOUND_DESELECT);
  ClearSelection();
  DropHover();
  ResetMouseShake();
}

// The first press places the cursor and may also step it; later presses step through the near and
// selected armies together. Up wins when both directions are pressed in one tick.
void HandleArmyCursor(i32) {
  const bool up = WasPadButtonPressed(PAD_DPAD_UP) || WasKeyPressed(VK_CODE_UP);
  const bool down = !up && (WasPadButtonPressed(PAD_DPAD_DOWN) || WasKeyPressed(VK_CODE_DOWN));
  if (!up && !down) return;
  bool justPlaced = false;
  if (!g_bArmyCursorActive) {
    if (g_nNearArmies == 0 && g_Selection.m_nCount == 0) return;
    if (g_pHoveredFacility != nullptr && g_pHoveredFacility->m_nType != FACILITY_AIRBASE) return;
    g_bArmyCursorActive = 1;
    g_nArmyCursorExpireTime = Now() + 2500;
    PlayUiSound(SOUND_ARMY_CURSOR);
    DropHover();
    cUnit* old = ResolveUnit(g_hArmyCursorUnit);
    cUnit* target;
    // Prefers the army pointed at less than a second ago if it is still near, then the last one in
    // the selection, then the first near army. The last choice is valid because the cursor does
    // not start when both lists are empty.
    if (Now() - g_nArmyCursorEndTime < 1000 && old != nullptr && IsNearArmy(old)) target = old;
    else if (g_Selection.m_nCount > 0) target = g_Selection.m_apUnits[g_Selection.m_nCount - 1];
    else target = g_apNearArmies[0];
    g_hArmyCursorUnit = GetUnitHandle(target);
    justPlaced = true;
  }
  static cUnit* s_apList[PICK_LIST_CAPACITY + SELECTION_CAPACITY];
  i32 n = 0;
  MergeArmyLists(g_apNearArmies, g_nNearArmies, g_Selection.m_apUnits, g_Selection.m_nCount, s_apList, &n);
  if (n == 0) {
    // A shake may have emptied the selection just before: nothing left to point at.
    g_bArmyCursorActive = 0;
    g_nArmyCursorEndTime = Now();
    return;
  }
  // Sorting by the same rule each time keeps up and down stepping in a steady order although the
  // merged list is rebuilt.
  SortUnitsByOwnerAndType(s_apList, n);
  cUnit* cur = ResolveUnit(g_hArmyCursorUnit);
  i32 i = -1;
  for (i32 k = 0; k < n && i < 0; ++k)
    if (s_apList[k] == cur) i = k;
  if (i < 0) {
    i = 0;
  } else if (up) {
    // Adding n keeps the index from going negative: with 4 armies, up from 0 gives 3. A press that
    // has just placed the cursor on the end of the list does not wrap but stays there.
    if (!(justPlaced && i == 0)) i = (i - 1 + n) % n;
  } else {
    if (!(justPlaced && i == n - 1)) i = (i + 1) % n;
  }
  g_hArmyCursorUnit = GetUnitHandle(s_apList[i]);
  PlayUiSound(SOUND_CLICK, 0.5f);
  RenewArmyCursor();
}

// Makes the army the whole selection; false when the class rules refuse it.
bool SelectArmyAlone(cUnit* army, bool* used) {
  // The old selection is gone even when the army is then refused. Summarizing zero units resets
  // the domain values, so that nothing of the old selection remains in them.
  ClearSelection();
  SummarizeSelection(g_Selection.m_apUnits, 0, &g_Selection.m_nDomain, &g_Selection.m_nDomainMask,
                     &g_Selection.m_bAllInBattle);
  if (TryAddArmyToSelection(army, used)) {
    DropHover();
    return true;
  }
  return false;
}

void HoverFacility(cFacility* f, bool* used) {
  g_pHoveredFacility = f;
  ClearSelection();
  PlayUiSound(SOUND_SELECT);
  *used = true;
}

// The silent form leaves `used` alone, so the press still counts as having had no effect.
void ClearByTap(bool withSound, bool* used) {
  if (ShakeReminderHolds()) return;
  ClearSelection();
  DropHover();
  if (withSound) {
    PlayUiSound(SOUND_DESELECT);
    *used = true;
  }
}

void PickClosest(bool* used) {
  if (g_nNearArmies + g_nNearFacilities == 0) {
    ClearByTap(false, used);
    return;
  }
  if (s_pClosest == nullptr) return;
  // The closest entity may be of either kind. A facility becomes the hover, while an army has to
  // pass the selection rules first.
  if (s_pClosest->IsFacility()) {
    HoverFacility(static_cast<cFacility*>(s_pClosest), used);
  } else if (!SelectArmyAlone(static_cast<cUnit*>(s_pClosest), used)) {
    PlayUiSound(SOUND_REFUSED);
    *used = true;
  }
}

// With the army cursor active, a tap adds or removes the army it points at. Otherwise the tap
// picks the closest entity or, when repeated on the same spot, cycles through the stack.
void HandleSelectTap(bool* used) {
  if (!(WasPadATapped() || WasMouseLeftTapped())) return;
  if (g_bArmyCursorActive) {
    if (cUnit* u = ResolveUnit(g_hArmyCursorUnit)) {
      if (IsArmySelected(u)) {
        RemoveFromSelection(u);
        PlayUiSound(SOUND_DESELECT);
      } else if (g_Selection.m_nCount < SELECTION_CAPACITY) {
        // A full selection ignores the tap, but the cursor's time is still renewed below.
        g_Selection.m_apUnits[g_Selection.m_nCount++] = u;
        PlayUiSound(SOUND_SELECT);
      }
    }
    RenewArmyCursor();
  } else {
    // The entity that cycling continues from: the hovered facility, or else the last army in the
    // selection.
    const cEntity* reference = g_pHoveredFacility != nullptr ? static_cast<cEntity*>(g_pHoveredFacility)
                               : g_Selection.m_nCount > 0   ? g_Selection.m_apUnits[g_Selection.m_nCount - 1]
                                                            : nullptr;
    const i32 total = g_nNearArmies + g_nNearFacilities;
    bool pick = reference == nullptr;
    if (!pick && g_bCursorMovedSinceTap) {
      if (total == 0) {
        ClearByTap(false, used);
        // Without this the cycling branch below would clear a second time, now with a sound.
        reference = nullptr;
      } else {
        // With several armies selected there is no single current one, so a tap after moving picks
        // the closest. If the closest is already the sole choice, the tap goes on to cycling.
        const cEntity* current = g_pHoveredFacility != nullptr ? static_cast<cEntity*>(g_pHoveredFacility)
                                 : g_Selection.m_nCount == 1   ? g_Selection.m_apUnits[0]
                                                               : nullptr;
        if (s_pClosest != current) pick = true;
      }
    }
    if (pick) {
      PickClosest(used);
    } else if (reference != nullptr) {
      // Cycle through the stack: armies in their order, then the facilities.
      if (total == 0) {
        ClearByTap(true, used);
      } else {
        i32 r = -1;
        for (i32 i = 0; i < g_nNearArmies && r < 0; ++i)
          if (g_apNearArmies[i] == reference) r = i;
        for (i32 i = 0; i < g_nNearFacilities && r < 0; ++i)
          if (g_apNearFacilities[i] == reference) r = g_nNearArmies + i;
        // With 2 armies and 1 facility the positions are 0, 1 and 2: army 1 leads to facility 0,
        // and that leads back to army 0. A reference that is no longer near, or a stack of one,
        // falls back to the closest entity.
        if (r >= 0 && total > 1) {
          const i32 next = (r + 1) % total;
          if (next >= g_nNearArmies) {
            HoverFacility(g_apNearFacilities[next - g_nNearArmies], used);
          } else if (!SelectArmyAlone(g_apNearArmies[next], used)) {
            PlayUiSound(SOUND_DESELECT);
            *used = true;
          }
        } else {
          PickClosest(used);
        }
      }
    }
  }
  // Each tap starts the measure of cursor motion afresh, so the next one can tell a repeated tap
  // from a tap somewhere else.
  g_bCursorMovedSinceTap = 0;
  g_fCursorMotionSinceTap = 0;
}

// The type all selected armies share, or 0 for none or several.
i32 SharedSelectionType() {
  if (g_Selection.m_nCount == 0) return 0;
  const i32 t = g_Selection.m_apUnits[0]->m_nType;
  for (i32 i = 1; i < g_Selection.m_nCount; ++i)
    if (g_Selection.m_apUnits[i]->m_nType != t) return 0;
  return t;
}

// Offers the swept armies that pass the filter; returns how many of them joined (of another type
// than `countOnlyOtherThan`, when it is not 0).
i32 AddSweptArmies(i32 type, i32 moveClass, i32 countOnlyOtherThan, bool* used) {
  i32 added = 0;
  for (i32 i = 0; i < g_nHoldSweepArmies; ++i) {
    // The list holds handles because it is filled over several updates, in which an army may die,
    // be loaded or change its owner.
    cUnit* u = ResolveUnit(g_aHoldSweepArmies[i]);
    if (u == nullptr || u->IsCarried() || (u->m_nFlagsB & ENTITY_B_HIDDEN) || u->m_nOwner != g_iLocalPlayer) continue;
    if (type != 0 && u->m_nType != type) continue;
    if (moveClass != 0 && g_aUnitTypes[u->m_nType].m_nMoveClass != moveClass) continue;
    // An army is offered before it is judged for the count, so armies of the excluded type still
    // join without being counted.
    if (TryAddArmyToSelection(u, used) && (countOnlyOtherThan == 0 || u->m_nType != countOnlyOtherThan)) ++added;
  }
  return added;
}

// Widens the selection as the select button stays down, one step at each of the 320, 640 and 960
// ms marks. Releasing the button or hovering a facility forgets the swept armies.
void HandleHoldSelect(i32 slot, bool* used) {
  const bool down = IsPadButtonHeld(PAD_A) || g_aMouse[0].m_abButtons[MOUSE_BUTTON_LEFT] != 0;
  if (g_pHoveredFacility != nullptr || !down) {
    g_nHoldSweepArmies = 0;
    return;
  }
  if (!(IsPadAHeld320() && IsPadButtonHeld(PAD_A)) &&
      !(IsMouseLeftHeld320() && g_aMouse[0].m_abButtons[MOUSE_BUTTON_LEFT]))
    g_nHoldSelectStage = 0;
  const bool crossed = DidPadAReachHold320() || DidPadAReachHold640() || DidPadAReachHold960() ||
                       DidMouseLeftReachHold320() || DidMouseLeftReachHold640() || DidMouseLeftReachHold960();
  if (crossed && g_nHoldSelectStage < 3) {
    const i32 shared = SharedSelectionType();
    const i32 sharedClass = shared != 0 ? g_aUnitTypes[shared].m_nMoveClass : 0;
    i32 stage = g_nHoldSelectStage;
    bool done = false;
    // A step that adds nobody falls through to the next in the same update, so a mark seldom
    // passes without effect. A selection of one type whose fellows are all in already goes on to
    // its move class at 320 ms. An empty or mixed selection has no shared type and goes straight
    // to stage 3.
    if (stage == 0) {
      stage = 1;
      done = shared != 0 && AddSweptArmies(shared, 0, 0, used) > 0;
    }
    if (!done && stage == 1) {
      stage = 2;
      // Counts only armies of another type, because more of the same type would not make the
      // selection any wider.
      done = shared != 0 && AddSweptArmies(0, sharedClass, shared, used) > 0;
    }
    if (!done && stage == 2) {
      stage = 3;
      AddSweptArmies(0, 0, 0, used);
    }
    g_nHoldSelectStage = stage;
  }
  const bool held960 = (IsPadAHeld960() && IsPadButtonHeld(PAD_A)) ||
                       (IsMouseLeftHeld960() && g_aMouse[0].m_abButtons[MOUSE_BUTTON_LEFT]);
  if (held960) g_nHoldSelectStage = 3;
  // From stage 3 on, own armies under the cursor are added in every update, so moving with the
  // button held keeps collecting them.
  if (g_nHoldSelectStage == 3) AddOwnArmiesUnderCursor(used, slot);
  if (g_Selection.m_nCount > 0) DropHover();
  // Comes last, so a mark reached in this update works with the armies swept by earlier ones.
  if (g_nHoldSelectStage < 3) CollectArmiesNearCursor(slot, g_aHoldSweepArmies, &g_nHoldSweepArmies);
}

// The continue prompt of an operation script, dim for 200 ms after a continue was accepted.
void ShowContinuePrompt() {
  if (!g_bContinueAsked) return;
  f32 colour[4] = {0.65f, 1.0f, 0.6f, 1.0f};
  // All four components drop to a quarter, alpha included, so 0.65 becomes 0.1625.
  if (Now() - g_nContinueTime < 200)
    for (f32& c : colour) c *= 0.25f;
  AddHudLine(GetText(TEXT_PROCEED), false, colour, false);
  // The request holds for one showing. The prompt vanishes unless it is asked for again.
  g_bContinueAsked = 0;
}

}  // namespace

void InitPlayerControls() {
  g_bCursorShown = 1;
  g_bCursorShownByTutorial = 1;
  g_bCursorMovingFast = 0;
  std::memset(g_abCursorFastHistory, 0, sizeof(g_abCursorFastHistory));
}

void ResetPlayerControls() {
  ResetGlobeCursor();
  g_pHoveredFacility = nullptr;
  g_hHoveredFacility = 0;
  ForgetProductionPreviews();
  ClearSelection();
  // Stored after the clearing, so that the handles are emptied too. Otherwise the next update
  // could resolve the old selection from them.
  StoreSelectionHandles();
  g_nHoverChangeTime = 0;
  g_nLastOrderReleaseTime = 0;
  g_bOrderAwaitingRelease = 0;
  g_bArmyCursorActive = 0;
  g_nArmyCursorEndTime = 0;
  g_hArmyCursorUnit = 0;
  g_nControlLocks = 0;
  g_nPendingSelectSounds = 0;
  g_nHoldSelectStage = 0;
  g_nHoldSweepArmies = 0;
  g_hStickyHoverFacility = 0;
  g_nManualInfantryLoads = 0;
  ResetAutoShipping();
}

void ClearTutorialCameraFlag() {}

// The order of the steps matters: handles are resolved before anything uses the pointers, the near
// lists are filled before the input handlers read them, and the handles are stored after the last
// change to hover and selection.
void UpdatePlayerControls(i32 slot) {
  assert(IsMainThread());
  ClearFramePrompts();
  UpdateCursorSpeedHistory();
  if (IsOperationSelectionOpen()) return;  // Operation Selection moves the cursor itself
  if (IsFrontendOpen()) {
    // Behind an open frontend the overlay is updated with nothing in it, and only until the screen
    // is fully dimmed.
    if (g_fScreenDim < 1.0f) UpdateHudOverlay(nullptr, 0, nullptr, 0, nullptr, 0, nullptr, nullptr, Now());
    return;
  }
  g_fPickRadius = ComputeTilePickRadius((GetZoomScale(g_fCameraZoom) - 1.0f) * 400.0f) * 12.0f;
  MoveGlobeCursor(slot);
  g_pHoveredFacility = ResolveFacility(g_hHoveredFacility);
  ResolveSelection(slot);
  // A facility that has passed to another owner since the last update loses its hover, and the
  // handle goes with it.
  if (g_pHoveredFacility != nullptr && g_pHoveredFacility->m_nOwner != g_iLocalPlayer) {
    g_pHoveredFacility = nullptr;
    g_hHoveredFacility = 0;
  }
  // Orders aim at the cursor position as it stands after this update's movement.
  cOrderFrame order{};
  std::memcpy(order.orderPoint, g_vGlobeCursor, sizeof(order.orderPoint));
  bool used = false;

  HandlePlaneSelection(slot);
  PlayPendingSelectClicks();
  ClearDisplayMarks();

  CollectEntitiesAtCursor(slot, g_apNearArmies, g_apNearFacilities, &g_nNearArmies, &g_nNearFacilities, &s_pClosest,
                          g_fPickRadius, g_iLocalPlayer);
  // Siblings join before the sticky hover is checked, so a hovered facility listed only as a
  // sibling still counts as near.
  AddSiblingFacilities(g_apNearFacilities, &g_nNearFacilities);
  for (i32 i = 0; i < g_nNearArmies; ++i) g_apNearArmies[i]->m_nFlagsA |= MARK_NEAR_CURSOR;
  for (i32 i = 0; i < g_nNearFacilities; ++i) g_apNearFacilities[i]->m_nFlagsA |= MARK_NEAR_CURSOR;
  UpdateStickyHover();
  SortUnitsByOwnerAndType(g_apNearArmies, g_nNearArmies);
  SortFacilitiesByOwnerAndType(g_apNearFacilities, g_nNearFacilities);
  // Stands outside the lock test below, so the army cursor can run out even while selecting is
  // locked.
  ExpireArmyCursor();

  if (!(g_nControlLocks & CONTROL_LOCK_SELECTION)) {
    HandleMouseShake(slot);
    HandleArmyCursor(slot);
    HandleSelectTap(&used);
    HandleHoldSelect(slot, &used);
  }

  // Sorting can change which army is last in the selection, and that is the one the next tap
  // cycles from.
  SortUnitsByOwnerAndType(g_Selection.m_apUnits, g_Selection.m_nCount);
  // Highlights are set after the input handlers, so the overlay drawn next shows the selection of
  // this update and not of the last.
  if (g_pHoveredFacility != nullptr) g_pHoveredFacility->m_nFlagsA |= MARK_HIGHLIGHT;
  for (i32 i = 0; i < g_Selection.m_nCount; ++i) g_Selection.m_apUnits[i]->m_nFlagsA |= MARK_HIGHLIGHT;
  if (g_bArmyCursorActive)
    if (cUnit* u = ResolveUnit(g_hArmyCursorUnit)) u->m_nFlagsA |= MARK_ARMY_CURSOR;

  f32 iconPosition[2] = {0, 0};
  UpdateHudOverlay(g_pHoveredFacility, u32(g_nNearArmies), g_apNearArmies, u32(g_nNearFacilities), g_apNearFacilities,
                   u32(g_Selection.m_nCount), g_Selection.m_apUnits, iconPosition, Now());
  HandleHoveredFacilityProduction(slot, &used);
  RunPlayerOrders(slot, order, &used);
  FadeOverlappingTiles(g_Selection.m_nCount, g_Selection.m_apUnits);

  const PoolHandle hovered = g_pHoveredFacility != nullptr ? g_FacilityPool.GetHandle(g_pHoveredFacility) : 0;
  // Compared once at the end, so a hover dropped and regained within one update does not restart
  // the hover time.
  if (hovered != g_hHoveredFacility) {
    g_hHoveredFacility = hovered;
    g_nHoverChangeTime = Now();
  }
  StoreSelectionHandles();
  // A press that no handler has claimed still gets a plain click as an answer.
  if (!used && (IsSelectPressed() || IsOrderPressed())) PlayUiSound(SOUND_CLICK);
  ExpireShippingHint();
  DrawCursorAndTargetRings(slot, order);
  ShowContinuePrompt();
}

void RefreshHoverAndSelection(i32 slot) {
  g_pHoveredFacility = ResolveFacility(g_hHoveredFacility);
  if (g_pHoveredFacility != nullptr && g_pHoveredFacility->m_nType == FACILITY_AIRBASE) {
    // False shows the range that goes with fighters and true the one for bombers, as the selection
    // loop below shows. An airbase shows both.
    ShowOwnAirRange(false);
    ShowOwnAirRange(true);
  }
  ResolveSelection(slot);
  for (i32 i = 0; i < g_Selection.m_nCount; ++i) {
    const u8 t = g_Selection.m_apUnits[i]->m_nType;
    if (t == UNIT_FIGHTER) ShowOwnAirRange(false);
    else if (t == UNIT_BOMBER) ShowOwnAirRange(true);
  }
}

// Moves the start of the hover later, so its measured age shrinks by the same amount.
void ShiftHoverChangeTime(u32 ms) { g_nHoverChangeTime += ms; }

bool HoveredFacilityOffersProductChoice(i32) {
  // Resolves the handle instead of using the hover pointer, so the answer does not depend on when
  // in the tick it is asked.
  const cFacility* f = ResolveFacility(g_hHoveredFacility);
  return f != nullptr && f->CanProduce() && f->m_nType != FACILITY_NUCLEAR_BASE;
}

// Returns the lit half of a blink until the deadline, where 0 means none is set. A deadline that
// has passed is reset to 0 in the caller's variable.
bool IsBlinkingUntil(u32& deadlineMs) {
  if (deadlineMs == 0) return false;
  if (g_GameClock.timeMs >= deadlineMs) {
    deadlineMs = 0;
    return false;
  }
  // Lit and dark alternate every 128 ms by the game clock: 1100 is lit and 1000 is dark. The phase
  // does not depend on the deadline, so everything that blinks this way does so in step.
  return (g_GameClock.timeMs & 128u) == 0;
}

