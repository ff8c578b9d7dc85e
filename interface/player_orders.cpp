/*
 * Turns the spot under the globe cursor and the order button into commands for the selected
 * armies, or into a missile launch when nothing is selected. RunPlayerOrders fills in the
 * cOrderFrame, picks and prompts an action that a long press carries out, then tries the plain
 * move and draws the routes. The frame's kind and offered decide whether the move waits for a tap,
 * and DrawCursorAndTargetRings needs the same frame afterwards. Attack, capture and plain move set
 * g_bOrderAwaitingRelease, whose release opens a two-second window for restoring top speed.
 * OrderCaptureAfterBattle takes its armies from a battle, not from the selection.
 */
#include "interface/player_orders.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/clocks.h"
#include "core/globe_geometry.h"
#include "input/gamepad.h"
#include "input/keyboard_mouse.h"
#include "interface/globe_cursor.h"
#include "interface/hud_lines.h"
#include "interface/interface_links.h"
#include "interface/least_forms.h"
#include "interface/player_controls.h"
#include "interface/selection.h"
#include "interface/texts.h"
#include "navigation/auto_shipping.h"
#include "navigation/group_orders.h"
#include "navigation/map_graph.h"
#include "navigation/route_finder.h"
#include "platform/input/input.h"
#include "render/camera_control.h"
#include "render/colours.h"
#include "render/globe_arcs.h"
#include "view/globe_effects.h"
#include "world/army_manager.h"
#include "world/battles.h"
#include "world/diplomacy.h"
#include "world/facilities.h"
#include "world/players.h"
#include "world/tasks.h"
#include "world/unit_types.h"
#include "world/units.h"

u8 g_bOrderAwaitingRelease = 0;
i32 g_nCursorActionShown = 0;
u8 g_aControlRecords[CONTROL_RECORD_COUNT][CONTROL_RECORD_BYTES];
i32 g_nControlRecordCurrent = -1;
i32 g_nControlRecordLast = -1;
u8 g_bControlRecordFlag = 0;
i32 g_anFramePromptIds[FRAME_PROMPT_RECORD];
i32 g_nFramePromptIds = 0;

namespace {

enum : i32 {
  SOUND_REFUSED = 8, SOUND_MOVE = 11, SOUND_ATTACK = 12, SOUND_LOAD = 13, SOUND_REPAIR = 14, SOUND_UNLOAD = 15,
  SOUND_MERGE = 16,
};
enum : i32 {
  TEXT_MERGE = 170, TEXT_SHIP_MANY = 171, TEXT_SHIP_ONE = 172, TEXT_SHIP_HINT = 173, TEXT_LOAD = 174,
  TEXT_UNLOAD = 175, TEXT_REPAIR_ONE = 176, TEXT_REPAIR_MANY = 177, TEXT_REPAIR_LATER = 178, TEXT_ATTACK = 179,
  TEXT_CAPTURE = 180, TEXT_LAUNCH = 181,
};
constexpr f32 NO_SPEED_CAP = 10000000.0f;
// RunPlayerOrders compares this with the cursor's distance from the base's axis. For unit vectors
// that distance is the sine of the angle between them, so 0.4712 reaches to about 28.1 degrees.
// The ring drawn around a hovered base uses the same constant, so the two change together.
constexpr f32 LAUNCH_RING = 0.4712389f;
constexpr f32 CAPTURE_REACH = 0.011780973f;  // 75 km

u32 Now() { return g_GameClock.timeMs; }

// Straight-line distance, at most 2 between points on the unit sphere. For short distances it is
// practically the angle: 0.011780973 radians gives a chord shorter by less than a ten-millionth,
// so the result can be compared with CAPTURE_REACH.
f32 Chord(const f32 a[3], const f32 b[3]) {
  const f32 dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}
f32 Dot(const f32 a[3], const f32 b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

bool IsLongPress() { return DidPadBReachHold500() || DidMouseRightReachHold500(); }
bool IsOrderButtonDown() { return IsPadButtonHeld(PAD_B) || g_aMouse[0].m_abButtons[MOUSE_BUTTON_RIGHT] != 0; }

bool CursorScreenPoint(f32 c[2]) { return ProjectGlobePointToNdc(c, g_vGlobeCursor); }
bool IsHidden(const cEntity* e) { return (e->m_nFlagsB & ENTITY_B_HIDDEN) != 0; }

void MarkOrderedByPlayer(cUnit* const list[], i32 n) {
  for (i32 i = 0; i < n; ++i) list[i]->m_nFlagsE |= ORDERED_BY_PLAYER;
}

bool SelectionHasType(i32 type) {
  for (i32 i = 0; i < g_Selection.m_nCount; ++i)
    if (g_Selection.m_apUnits[i]->m_nType == type) return true;
  return false;
}

// The selected armies of one type, in selection order.
i32 SelectedOfType(i32 type, cUnit* out[64]) {
  i32 n = 0;
  for (i32 i = 0; i < g_Selection.m_nCount; ++i)
    if (g_Selection.m_apUnits[i]->m_nType == type) out[n++] = g_Selection.m_apUnits[i];
  return n;
}

// The nearest of the filter's armies, then every other within a small angle of it.
template <class Filter>
cUnit* FindOwnArmiesNear(f32* radius, cUnit* out[64], i32* n, Filter keep) {
  *n = 0;
  f32 c[2];
  if (!CursorScreenPoint(c)) return nullptr;
  cUnit* nearest = nullptr;
  FOR_EACH_LIVE_UNIT(u) {
    if (u->m_nOwner != g_iLocalPlayer || !keep(u)) continue;
    // Keeping the last hit yields the nearest army only while each hit narrows *radius, which is
    // why the radius goes in by pointer and is carried from army to army.
    if (IsEntityNearScreenPoint(u, radius, c, 0.0f)) nearest = u;
  }
  if (nearest == nullptr) return nullptr;
  out[(*n)++] = nearest;
  FOR_EACH_LIVE_UNIT(u) {
    if (*n >= 64) break;
    if (u == nearest || u->m_nOwner != g_iLocalPlayer || !keep(u)) continue;
    // The neighbours are measured from the nearest army, not from the cursor, so some may lie
    // outside the pick radius. The limit of 0.007853982 radians is 0.45 degrees, about 50 km on
    // the scale where CAPTURE_REACH is 75 km.
    if (AngleBetweenUnitVectors(u->m_afPosition, nearest->m_afPosition) < 0.007853982f) out[(*n)++] = u;
  }
  return nearest;
}

void ShowPrompt(i32 textId) { AddPromptLine(textId, GetText(textId)); }

void ShowRepairPrompt(const cFacility* shipyard, i32 damaged) {
  // A GetProduction of 0 or more gives the later wording whatever the number of ships. Otherwise
  // one damaged ship gets the singular text and two or more the plural.
  if (shipyard->GetProduction() >= 0) ShowPrompt(TEXT_REPAIR_LATER);
  else ShowPrompt(damaged > 1 ? TEXT_REPAIR_MANY : TEXT_REPAIR_ONE);
}

void GiveMoveToSelection(const f32 target[3], bool wrongSide, u8 purpose, i32 slot) {
  OrderGroupMove(g_Selection.m_apUnits, g_Selection.m_nCount, target, g_Selection.m_nDomain, wrongSide, NO_SPEED_CAP,
                 false, purpose, slot, false);
}

// Needs at least one selected army, since sel[0] is read. The order of the stages is the priority:
// selected infantry over empty transports, then whichever of load, attack, capture and repair is
// nearest the cursor, and after those unload, automatic shipping and merge. While consumed is true
// no prompts are shown and the later stages carry nothing out, but the first loading stage still
// answers a long press.
void ChooseAndRunAction(i32 slot, cOrderFrame& f, bool consumed, bool* used) {
  cUnit** sel = g_Selection.m_apUnits;
  const i32 n = g_Selection.m_nCount;
  // Refreshed each frame for the selected armies. DrawRoutes lowers it again, so an army that
  // leaves the selection fades out instead of vanishing at once.
  for (i32 i = 0; i < n; ++i) sel[i]->m_fIntensity = 1.0f;
  const bool longPress = IsLongPress();

  // Two lists, because the target search limits armies by the land masses of the whole selection,
  // but facilities by those of the selected land armies alone.
  u16 l1[64], l2[64];
  i32 n1 = 0, n2 = 0;
  GetSelectionLandMasses(l1, &n1, slot);
  GetSelectedLandArmiesLandMasses(l2, &n2, slot);
  // Each search below starts from its own copy of the pick radius. The searches take it by
  // pointer, and a shared one would let a hit in one search shrink the reach of the next.
  f32 radius = g_fPickRadius;
  cEntity* target = nullptr;
  // With the whole selection in battle the target stays null, so neither attack nor capture can be
  // offered.
  if (!g_Selection.m_bAllInBattle)
    target = FindAttackTargetAtCursor(slot, sel[0]->m_nOwner, g_Selection.m_nDomainMask, &radius, l1, n1, l2, n2);

  // Static scratch arrays that keep old pointers from earlier frames; only the entries below the
  // matching count belong to this call.
  static cUnit* s_apTransports[64];
  static cUnit* s_apInfantryAt[64];
  i32 nTransports = 0, nInfantryAt = 0;
  f32 r2 = g_fPickRadius;
  if (SelectionHasType(UNIT_INFANTRY)) FindEmptyTransportsAtCursor(slot, &r2, s_apTransports, &nTransports);
  cUnit* emptySel[64];
  i32 nEmptySel = 0;
  ListSelectedEmptyTransports(emptySel, &nEmptySel);
  f32 r3 = g_fPickRadius;
  if (nEmptySel > 0) FindOwnArmiesOfTypeAtCursor(slot, UNIT_INFANTRY, &r3, s_apInfantryAt, &nInfantryAt);

  // Selected infantry over an own empty transport: loading comes first, whatever else is near.
  if (nTransports > 0) {
    f.kind = CURSOR_ACTION_LOAD;
    f.offered = true;
    // A transport already on its way to a pickup is not highlighted again.
    for (i32 i = 0; i < nTransports; ++i)
      if (s_apTransports[i]->GetTaskType() != TASK_PICKUP_UNIT) s_apTransports[i]->m_nHighlightKind = 2;
    if (!consumed) ShowPrompt(TEXT_LOAD);
    if (longPress) {
      ++g_nManualInfantryLoads;
      cUnit* infantry[64];
      const i32 ni = SelectedOfType(UNIT_INFANTRY, infantry);
      // Pairs are made in list order and the surplus gets no pickup task: three infantry and two
      // transports make two pairs. Both full lists still leave their shipping groups below.
      const i32 pairs = ni < nTransports ? ni : nTransports;
      for (i32 i = 0; i < pairs; ++i) GiveTasksPickupUnit(s_apTransports[i], infantry[i], -1, false, slot);
      PlayUiSound(SOUND_LOAD);
      *used = true;
      RemoveUnitsFromShippingGroup(s_apTransports, nTransports);
      RemoveUnitsFromShippingGroup(infantry, ni);
    }
    return;
  }

  // The candidates compete by distance from the cursor, and the start value exceeds any chord on
  // the unit sphere. The comparison is strict, so on a tie the earlier candidate stays: with
  // infantry at 0.004 and both a target and a shipyard at 0.003, the target wins and the shipyard
  // does not replace it.
  f32 best = 99999.9f;
  i32 kind = CURSOR_ACTION_NONE;
  cFacility* shipyard = nullptr;
  cUnit* damaged[64];
  const i32 nDamaged = ListDamagedSelectedShips(damaged);
  if (!consumed && nInfantryAt > 0) {
    for (i32 i = 0; i < nInfantryAt; ++i) {
      const f32 d = Chord(s_apInfantryAt[i]->m_afPosition, g_vGlobeCursor);
      if (d < best) {
        best = d;
        kind = CURSOR_ACTION_LOAD;
      }
    }
  }
  if (!consumed && target != nullptr) {
    const f32 d = Chord(target->m_afPosition, g_vGlobeCursor);
    if (d < best) {
      best = d;
      kind = target->IsFacility() ? CURSOR_ACTION_CAPTURE : CURSOR_ACTION_ATTACK;
    }
  }
  if (nDamaged > 0) {
    f32 r4 = g_fPickRadius;
    shipyard = FindRepairShipyardAtCursor(&r4, g_iLocalPlayer);
    if (shipyard != nullptr && !consumed) {
      const f32 d = Chord(shipyard->m_afPosition, g_vGlobeCursor);
      if (d < best) {
        best = d;
        kind = CURSOR_ACTION_REPAIR;
      }
    }
  }
  f.kind = kind;
  if (kind != CURSOR_ACTION_NONE) f.offered = true;

  switch (kind) {
    case CURSOR_ACTION_ATTACK: {
      cUnit* t = static_cast<cUnit*>(target);
      t->m_nHighlightKind = 1;
      ShowPrompt(TEXT_ATTACK);
      if (!longPress) break;
      static cUnit* s_apAble[64];
      i32 nAble = 0;
      // The order goes just to the armies that can engage this target; the rest of the selection
      // keeps what it was doing.
      FilterEngageableUnits(sel, n, s_apAble, &nAble, t, slot);
      if (nAble == 0) {
        // Nobody can reach the target: nothing is ordered.
        PlayUiSound(SOUND_REFUSED);
        *used = true;
        break;
      }
      PlayUiSound(SOUND_ATTACK);
      *used = true;
      // Arms the second-order window: RunPlayerOrders notes the time when the button comes up, and
      // RunPlainMove compares the next press with it. The refused case above leaves this unset, so
      // it opens no window.
      g_bOrderAwaitingRelease = 1;
      t->m_nFlashUntil = Now() + 2000;
      OrderGroupAttack(s_apAble, nAble, t, slot);
      MarkOrderedByPlayer(s_apAble, nAble);
      RemoveUnitsFromShippingGroup(s_apAble, nAble);
      MarkOrderedArmies(true, s_apAble, nAble, nullptr, 0, slot);
      break;
    }
    case CURSOR_ACTION_CAPTURE: {
      cFacility* t = static_cast<cFacility*>(target);
      t->m_nHighlightKind = 4;
      ShowPrompt(TEXT_CAPTURE);
      if (!longPress) break;
      // A capture is a group move onto the facility's position with purpose 1, where a plain move
      // passes 0. DrawRoutes tests that bit of a task's purpose to choose light red.
      GiveMoveToSelection(t->m_afPosition, f.wrongSide, 1, slot);
      MarkOrderedByPlayer(sel, n);
      PlayUiSound(SOUND_ATTACK);
      *used = true;
      g_bOrderAwaitingRelease = 1;
      RemoveUnitsFromShippingGroup(sel, n);
      t->m_nFlashUntil = Now() + 2000;
      MarkOrderedArmies(true, sel, n, nullptr, 0, slot);
      break;
    }
    // The reverse of the first loading stage: here the empty transports are selected and the
    // infantry is under the cursor.
    case CURSOR_ACTION_LOAD: {
      for (i32 i = 0; i < nInfantryAt; ++i)
        if (s_apInfantryAt[i]->GetTaskType() != TASK_BE_PICKED_UP) s_apInfantryAt[i]->m_nHighlightKind = 2;
      ShowPrompt(TEXT_LOAD);
      if (!longPress) break;
      ++g_nManualInfantryLoads;
      const i32 pairs = nEmptySel < nInfantryAt ? nEmptySel : nInfantryAt;
      for (i32 i = 0; i < pairs; ++i) GiveTasksPickupUnit(emptySel[i], s_apInfantryAt[i], -1, false, slot);
      PlayUiSound(SOUND_LOAD);
      *used = true;
      // Must follow the pickup tasks, because the loading point is read from the first transport's
      // new task and the escorts are told apart by task type. If that transport holds no pickup
      // task, no escorts are sent.
      if (cTask* task = emptySel[0]->GetTask(); task != nullptr && task->m_nType == TASK_PICKUP_UNIT)
        SendEscortsToLoadingPoint(slot, static_cast<cTaskPickupUnit*>(task)->m_afSeaPoint);
      MarkOrderedArmies(false, s_apInfantryAt, nInfantryAt, emptySel, nEmptySel, slot);
      MarkOrderedByPlayer(s_apInfantryAt, nInfantryAt);
      break;
    }
    case CURSOR_ACTION_REPAIR: {
      ShowRepairPrompt(shipyard, nDamaged);
      if (!longPress) break;
      PlayUiSound(SOUND_REPAIR);
      *used = true;
      for (i32 i = 0; i < n; ++i) {
        // The array runs parallel to the selection, with null where an army has nothing to repair.
        // Those armies are told to wait while the damaged ships go to the yard.
        if (damaged[i] != nullptr) {
          GiveTaskRepair(slot, damaged[i], shipyard);
          LeaveShippingGroup(damaged[i]);
        } else {
          GiveTaskWait(sel[i]);
        }
      }
      FOR_EACH_LIVE_UNIT(u) { u->m_nFlagsE &= u8(~UNIT_E_SPEED_SCALED); }
      for (i32 i = 0; i < n; ++i) sel[i]->m_nFlashUntil = Now() + 3000;
      MoveControlRecordToEnd();
      MarkOrderedByPlayer(sel, n);
      break;
    }
    default: break;
  }
  // What follows is reached when nothing under the cursor gave an action, and also while consumed
  // is true, since that keeps kind at none.
  if (f.kind != CURSOR_ACTION_NONE) return;

  // Unload, automatic shipping, merge.
  static cUnit* s_apLoaded[64];
  i32 nLoaded = 0;
  if (ListSelectedLoadedTransports(s_apLoaded, &nLoaded)) {
    // Set even when consumed, so that RunPlainMove waits for a tap instead of firing on the press.
    f.offered = true;
    if (!consumed) {
      ShowPrompt(TEXT_UNLOAD);
      f.kind = CURSOR_ACTION_UNLOAD;
      if (longPress) {
        // A copy of the cursor is handed to the calls below, so the shared cursor cannot be
        // altered through it.
        f32 p[3] = {g_vGlobeCursor[0], g_vGlobeCursor[1], g_vGlobeCursor[2]};
        u16 vertex = 0;
        u8 nearFlag = 0;
        // The false asks for the land side, whereas a sea selection's order point is tested with
        // true. If the check fails, the long press unloads nothing.
        if (CheckCoastSide(p, false, &vertex, &nearFlag, slot)) {
          // The unloading mark of this frame, kept here: the army's flags have no free bit for it.
          bool unloading[64] = {};
          f32 landing[3] = {p[0], p[1], p[2]};
          bool any = false;
          for (i32 i = 0; i < nLoaded; ++i) {
            f32 lp[3];
            if (!GiveTaskDropOffUnit(s_apLoaded[i], p, lp, false, slot)) continue;
            // Each transport that accepts the task overwrites this, so the rest of the selection
            // later heads for the landing point of the last one that accepted.
            std::memcpy(landing, lp, sizeof(landing));
            any = true;
            for (i32 k = 0; k < n; ++k)
              if (sel[k] == s_apLoaded[i]) unloading[k] = true;
            cUnit* cargo = s_apLoaded[i]->GetCargoUnit(slot);
            LeaveShippingGroup(s_apLoaded[i]);
            s_apLoaded[i]->m_nFlagsE |= ORDERED_BY_PLAYER;
            if (cargo != nullptr) {
              LeaveShippingGroup(cargo);
              cargo->m_nFlagsE |= ORDERED_BY_PLAYER;
            }
          }
          if (any) {
            PlayUiSound(SOUND_UNLOAD);
            *used = true;
            cUnit* others[64];
            i32 no = 0;
            for (i32 k = 0; k < n; ++k)
              if (!unloading[k]) others[no++] = sel[k];
            if (no > 0) {
              // The armies that are not unloading follow with a speed cap of 22 in place of
              // NO_SPEED_CAP.
              OrderGroupMove(others, no, landing, g_Selection.m_nDomain, false, 22.0f, false, 0, slot, false);
              MarkOrderedArmies(true, others, no, nullptr, 0, slot);
              MarkOrderedByPlayer(others, no);
            }
          }
        }
      }
    }
    // Leaves even when consumed or when no landing was ordered: with a loaded transport selected,
    // shipping and merging are not considered.
    return;
  }
  i32 transports = 0;
  u8 hint = 0;
  // Asked in each frame that gets this far, even when consumed, but its answer is used only when
  // not consumed. The count chooses between the two wordings.
  const bool ship = RequestAutoShipping(f.orderPoint, &transports, f.farFromCoast, &hint);
  if (!consumed) {
    if (ship) {
      f.offered = true;
      f.kind = CURSOR_ACTION_SHIP;
      if (transports > 1) {
        char line[PROMPT_CHARS];
        FormatTextWithInt(line, sizeof(line), GetText(TEXT_SHIP_MANY), transports);
        AddPromptLine(TEXT_SHIP_MANY, line);
      } else {
        ShowPrompt(TEXT_SHIP_ONE);
      }
      if (longPress) {
        ApplyShippingRequest(f.orderPoint, slot);
        PlayUiSound(SOUND_LOAD);
        FOR_EACH_LIVE_UNIT(u) { u->m_nFlagsE &= u8(~UNIT_E_SPEED_SCALED); }
        MoveControlRecordToEnd();
      }
      return;
    }
    if (hint != 0) ShowPrompt(TEXT_SHIP_HINT);  // the verdict was ship, but no transport can take them
  }
  if (!consumed && CanMergeAnyUnits(n, sel)) {
    // Merging leaves kind at none, so the cursor keeps its plain form. Offered alone makes the
    // plain move wait for a tap.
    f.offered = true;
    ShowPrompt(TEXT_MERGE);
    if (longPress) {
      PlayUiSound(SOUND_MERGE);
      *used = true;
      if (IsNetworkGameClient()) {
        // The handles of this frame's armies, not last frame's stored ones.
        StoreSelectionHandles();
        SendClientCommand({CLIENT_COMMAND_MERGE, g_Selection.m_ahUnits[0], n, {0, 0, 0}});
      } else {
        // MergeUnits takes the count by pointer, so it gets a copy of the constant n.
        i32 count = n;
        MergeUnits(&count, sel);
      }
    }
  }
}

void RunNuclearLaunch(cOrderFrame& f, bool consumed, bool* used) {
  // inRange is set together with armed, for a hovered nuclear base whose missile is ready. That is
  // what permits the cast below without a test for null or type.
  if (consumed || !f.inRange) return;
  cNuclearBase* base = static_cast<cNuclearBase*>(g_pHoveredFacility);
  ShowPrompt(TEXT_LAUNCH);
  f.offered = true;
  if (!IsLongPress()) return;
  // A network client sends the base's handle and the target point as a command and leaves its own
  // copy of the base alone; otherwise the launch happens right here.
  if (IsNetworkGameClient()) {
    SendClientCommand({CLIENT_COMMAND_LAUNCH_NUKE, g_FacilityPool.GetHandle(base), 0,
                       {g_vGlobeCursor[0], g_vGlobeCursor[1], g_vGlobeCursor[2]}});
  } else {
    base->LaunchMissile(g_vGlobeCursor);
  }
  PlayUiSound(SOUND_MOVE);
  *used = true;
  // Drops the pointer but not the handle, so the base's ring is not drawn from this hover until
  // the pointer is rebuilt.
  g_pHoveredFacility = nullptr;
}

void RunPlainMove(i32 slot, cOrderFrame& f, bool* used) {
  const bool onOffer = f.kind != CURSOR_ACTION_NONE || f.offered;
  // The same button serves both the move and the long-press action. With an action on offer the
  // move must wait until the press proves to be a tap, or holding the button to attack would first
  // send the armies walking. With nothing on offer it fires on the press, without that delay.
  const bool fires = onOffer ? (WasPadBTapped() || WasMouseRightTapped())
                             : (WasPadButtonPressed(PAD_B) || WasMouseButtonPressed(MOUSE_BUTTON_RIGHT));
  if (!fires) return;
  // Only the time is compared: after a release at 10000, a press at 11500 is 1500 ms later and
  // restores top speed, while one at 12000 is an ordinary move. Zero means no release is waiting,
  // and resetting it makes the next press an order again.
  if (g_nLastOrderReleaseTime != 0 && Now() - g_nLastOrderReleaseTime < 2000) {
    // A second order at the same spot: the armies go at top speed instead.
    PlayUiSound(SOUND_LOAD);
    PlayUiSound(SOUND_LOAD, 1.0f, 1.0f, 150);
    RestoreGroupMoveSpeeds();
    g_nLastOrderReleaseTime = 0;
    return;
  }
  // Tested after the second-order window, so top speed can be restored with nothing selected or
  // with movement locked.
  if (g_Selection.m_nCount == 0) return;
  if (g_nControlLocks & CONTROL_LOCK_MOVE) {
    PlayUiSound(SOUND_REFUSED);
    return;
  }
  f32 target[3];
  SnapOrderTarget(g_Selection.m_apUnits, g_Selection.m_nCount, g_Selection.m_nDomain, f.orderPoint[0],
                  f.orderPoint[1], f.orderPoint[2], target);
  GiveMoveToSelection(target, f.wrongSide, 0, slot);
  for (i32 i = 0; i < g_Selection.m_nCount; ++i) {
    cUnit* u = g_Selection.m_apUnits[i];
    u->m_nFlagsE |= ORDERED_BY_PLAYER;
    u->m_nFlagsC |= UNIT_C_TASK_STARTED;
    LeaveShippingGroup(u);
  }
  PlayUiSound(SOUND_MOVE);
  *used = true;
  g_bOrderAwaitingRelease = 1;
  MarkOrderedArmies(true, g_Selection.m_apUnits, g_Selection.m_nCount, nullptr, 0, slot);
}

void Scale(f32 c[4], f32 i) {
  // Scales alpha together with the colour, so a fading route also turns transparent.
  for (i32 k = 0; k < 4; ++k) c[k] *= i;
}

void DrawRoutes() {
  const f32 lightRed[4] = {1.0f, 0.7f, 0.7f, 1.0f};
  FOR_EACH_LIVE_UNIT(u) {
    // A full intensity of 1 runs out in 0.3 seconds: a frame of 0.03 s takes off about 0.1.
    // ChooseAndRunAction resets the selected armies earlier in the same frame, so they are drawn
    // just below full.
    u->m_fIntensity = std::fmax(u->m_fIntensity - 3.3333f * g_GameClock.dtSeconds, 0.0f);
    const f32 i = u->GetFlashedIntensity();
    // An army in a shipping slot shows no route of its own unless it is the transport. The negated
    // comparison also skips an intensity that is not a number.
    if (!(i > 0.0f) || (u->m_iShippingSlot >= 0 && u->m_nType != UNIT_TRANSPORT)) continue;
    cTask* task = u->GetTask();
    if (task == nullptr) continue;
    f32 colour[4];
    switch (task->m_nType) {
      case TASK_FOLLOW_PATH: {
        cTaskFollowPath* t = static_cast<cTaskFollowPath*>(task);
        std::memcpy(colour, (t->m_nPurpose & 1) ? lightRed : g_vFlickerGreenDim, sizeof(colour));
        Scale(colour, i);
        t->m_Route.Draw(u->m_afPosition, colour, colour, 0);
        break;
      }
      case TASK_FOLLOW_FLIGHT_PATH: {
        cTaskFollowFlightPath* t = static_cast<cTaskFollowFlightPath*>(task);
        std::memcpy(colour, (t->m_nPurpose & 1) ? lightRed : g_vFlickerGreenDim, sizeof(colour));
        Scale(colour, i);
        // The arcs form a chain from the army to the first waypoint and on from each waypoint to
        // the next. The loop stops at the array's capacity even if the stored count is larger.
        const f32* from = u->m_afPosition;
        for (i32 w = 0; w < t->m_Path.m_nWaypoints && w < i32(FLIGHT_PATH_WAYPOINT_CAPACITY); ++w) {
          const f32* to = t->m_Path.m_aafWaypoints[w];
          DrawGreatCircleArc(from[0], from[1], from[2], to[0], to[1], to[2], 0, false, colour, colour, 0.25f, false,
                             false, 0);
          from = to;
        }
        break;
      }
      case TASK_PICKUP_UNIT:
      case TASK_DROP_OFF_UNIT:
      case TASK_REPAIR:
      case TASK_ATTACK: {
        cTask* path = task->GetPathTask();
        // These tasks show a route only while their path task follows a surface path; otherwise
        // nothing is drawn for the army.
        if (path == nullptr || path->m_nType != TASK_FOLLOW_PATH) break;
        if (task->m_nType == TASK_REPAIR) {
          const f32 mint[4] = {0.5f, 1.0f, 0.8f, 1.0f}, white[4] = {1, 1, 1, 1};
          // The blend weight moves with the flicker: 0.6 at a flicker of 1 and 1.0 at 0.
          LerpColour(colour, mint, white, 1.0f - g_fFlicker * 0.4f);
        } else if (task->m_nType == TASK_ATTACK) {
          const f32 red[4] = {1, 0, 0, 1};
          LerpColour(colour, g_vFlickerGreenDim, red, 0.7f);
          colour[3] *= 0.5f;
        } else {
          std::memcpy(colour, g_vFlickerGreenDim, sizeof(colour));
        }
        Scale(colour, i);
        const cRoute& route = static_cast<cTaskFollowPath*>(path)->m_Route;
        route.Draw(u->m_afPosition, colour, colour, 0);
        if (task->m_nType == TASK_DROP_OFF_UNIT) {
          // The route is drawn first, then a dimmer arc at 0.3 strength joins the task's sea point
          // to its land point.
          const cTaskDropOffUnit* d = static_cast<const cTaskDropOffUnit*>(task);
          f32 dim[4];
          std::memcpy(dim, colour, sizeof(dim));
          Scale(dim, 0.3f);
          DrawGreatCircleArc(d->m_afSeaPoint[0], d->m_afSeaPoint[1], d->m_afSeaPoint[2], d->m_afLandPoint[0],
                             d->m_afLandPoint[1], d->m_afLandPoint[2], 0, false, dim, dim, 0.25f, false, false, 0);
        } else if (task->m_nType == TASK_ATTACK) {
          if (cUnit* t = ResolveUnit(static_cast<cTaskAttack*>(task)->m_hTarget)) {
            // Darkens the colour to 0.4 but keeps the alpha. The arc runs from the route's end to
            // the target's present position, so it follows a moving target, and it disappears once
            // the handle no longer resolves.
            f32 arc[4] = {colour[0] * 0.4f, colour[1] * 0.4f, colour[2] * 0.4f, colour[3]};
            const f32* a = route.m_afDestination;
            DrawGreatCircleArc(a[0], a[1], a[2], t->m_afPosition[0], t->m_afPosition[1], t->m_afPosition[2], 0, false,
                               arc, arc, 0.25f, false, false, 0);
          }
        }
        break;
      }
      default: break;
    }
  }
}

}  // namespace

void ResetControlRecordList() {
  g_nControlRecordCurrent = -1;
  g_nControlRecordLast = -1;
  g_bControlRecordFlag = 0;
}

void MoveControlRecordToEnd() {
  const i32 c = g_nControlRecordCurrent, l = g_nControlRecordLast;
  // Does nothing unless both indexes are valid and the current record lies before the last; the -1
  // values set by a reset therefore return here.
  if (!(0 <= c && c < l && l < CONTROL_RECORD_COUNT)) return;
  u8 moved[CONTROL_RECORD_BYTES];
  std::memcpy(moved, g_aControlRecords[c], CONTROL_RECORD_BYTES);
  // Shifts the later records down by one and puts the saved one in the gap at the end. With
  // current 1 and last 3, the order 0 1 2 3 becomes 0 2 3 1. The indexes themselves stay as they
  // were.
  for (i32 i = c; i < l; ++i) std::memcpy(g_aControlRecords[i], g_aControlRecords[i + 1], CONTROL_RECORD_BYTES);
  std::memcpy(g_aControlRecords[l], moved, CONTROL_RECORD_BYTES);
}

void ClearFramePrompts() { g_nFramePromptIds = 0; }

void AddPromptLine(i32 textId, const char* text) {
  static const f32 kUiText[4] = {0.65f, 1.0f, 0.6f, 1.0f};
  // Once the record is full, further ids are dropped but their lines are still shown.
  if (g_nFramePromptIds < FRAME_PROMPT_RECORD) g_anFramePromptIds[g_nFramePromptIds++] = textId;
  AddHudLine(text, false, kUiText, false);
}

// The caller must pass a frame with orderPoint filled in and the other fields cleared: inRange is
// written only for an armed base, the coast flags only for a land or sea selection, and kind and
// offered only when an action is found.
void RunPlayerOrders(i32 slot, cOrderFrame& f, bool* used) {
  cFacility* h = g_pHoveredFacility;
  f.armed = h != nullptr && h->m_nType == FACILITY_NUCLEAR_BASE && static_cast<cNuclearBase*>(h)->m_nMissileState == 2;
  if (f.armed) {
    // Inside the ring around the base's axis, and on the base's side of the globe.
    const f32* b = h->m_afPosition;
    const f32 along = Dot(g_vGlobeCursor, b);
    f32 off[3];
    for (i32 k = 0; k < 3; ++k) off[k] = g_vGlobeCursor[k] - along * b[k];
    f.inRange = std::sqrt(Dot(off, off)) < LAUNCH_RING && along > 0.0f;
  }
  // Air selections skip the coast test, so both flags keep the values they came in with.
  if (g_Selection.m_nCount > 0 && g_Selection.m_nDomain != MOVE_AIR) {
    u16 vertex = 0;
    u8 nearFlag = 0;
    f.wrongSide = !CheckCoastSide(f.orderPoint, g_Selection.m_nDomain == MOVE_SEA, &vertex, &nearFlag, slot);
    f.farFromCoast = nearFlag == 0;
  }
  // Detects the release of an order from an earlier frame. It has to come before RunPlainMove,
  // which reads the time, and before a new order can set the flag again.
  if (g_bOrderAwaitingRelease && !IsOrderButtonDown()) {
    g_bOrderAwaitingRelease = 0;
    g_nLastOrderReleaseTime = Now();
  }
  const bool consumed = g_bConsumePadAInForce != 0;
  if (g_Selection.m_nCount > 0) ChooseAndRunAction(slot, f, consumed, used);
  else RunNuclearLaunch(f, consumed, used);
  RunPlainMove(slot, f, used);
  DrawRoutes();
}

void DrawCursorAndTargetRings(i32 slot, const cOrderFrame& f) {
  g_nCursorActionShown = f.kind;
  DrawGlobeCursor(slot, g_vGlobeCursor[0], g_vGlobeCursor[1], g_vGlobeCursor[2], f.kind, f.armed,
                  f.armed && !f.inRange);
  if (f.armed) {
    f32 c[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    if (f.inRange) GetNuclearBlinkColour(c);
    DrawCircleOnGlobe(g_vGlobeCursor, 0.015707964f, c[0], c[1], c[2], c[3], 80);
  }
  // Drawn for any hovered nuclear base, whether its missile is ready or not.
  if (g_pHoveredFacility != nullptr && g_pHoveredFacility->m_nType == FACILITY_NUCLEAR_BASE) {
    const f32 red[4] = {1, 0, 0, 1};
    f32 c[4];
    LerpColour(c, red, g_vFlickerGreenDim, 0.5f);
    DrawCircleOnGlobe(g_pHoveredFacility->m_afPosition, LAUNCH_RING, c[0] * g_fFlicker, c[1] * g_fFlicker,
                      c[2] * g_fFlicker, c[3], 80);
  }
}

// Moves the target onto the nearest idle army outside the selection, or leaves the point unchanged
// if none is close. No owner is tested here.
void SnapOrderTarget(cUnit* const selection[], i32 n, i32 domain, f32 x, f32 y, f32 z, f32 out[3]) {
  const f32 p[3] = {x, y, z};
  out[0] = x;
  out[1] = y;
  out[2] = z;
  // The reach grows with the zoom scale and shrinks with each hit: at a scale of 2 it starts at
  // 0.006, an army at 0.004 lowers it to 0.004, and one at 0.002 then replaces that army.
  f32 r = GetZoomScale(g_fCameraZoom) * 0.003f;
  FOR_EACH_LIVE_UNIT(u) {
    bool selected = false;
    for (i32 i = 0; i < n && !selected; ++i) selected = selection[i] == u;
    if (selected || !u->IsIdle(0)) continue;
    const i32 cls = g_aUnitTypes[u->m_nType].m_nMoveClass;
    // Air armies suit any order and an air selection accepts any army; otherwise the move class
    // must equal the selection's domain.
    if (!(cls == MOVE_AIR || cls == domain || domain == MOVE_AIR)) continue;
    const f32 d = Chord(u->m_afPosition, p);
    if (d < r) {
      r = d;
      std::memcpy(out, u->m_afPosition, 3 * sizeof(f32));
    }
  }
}

void MarkOrderedArmies(bool markSelection, cUnit* const list[], i32 n, cUnit* const others[], i32 m, i32) {
  // Cleared on all live armies first, so the mark from an earlier order does not linger. When
  // asked to, the function then marks the whole selection, which may be more than the armies in
  // the list.
  FOR_EACH_LIVE_UNIT(u) { u->m_nFlagsE &= u8(~UNIT_E_SPEED_SCALED); }
  if (markSelection)
    for (i32 i = 0; i < g_Selection.m_nCount; ++i) g_Selection.m_apUnits[i]->m_nFlagsE |= UNIT_E_SPEED_SCALED;
  for (i32 i = 0; i < n; ++i) list[i]->m_nFlashUntil = Now() + 3000;
  for (i32 i = 0; i < m; ++i) others[i]->m_nFlashUntil = Now() + 3000;
  MoveControlRecordToEnd();
}

void SendEscortsToLoadingPoint(i32 slot, const f32 point[3]) {
  cUnit* escorts[64];
  i32 n = 0;
  // Whatever has no pickup, boarding or drop-off task counts as an escort. With two empty
  // transports and three warships selected and one infantry to fetch, the idle transport goes
  // along with the warships.
  for (i32 i = 0; i < g_Selection.m_nCount && n < 64; ++i) {
    cUnit* u = g_Selection.m_apUnits[i];
    const u32 t = u->GetTaskType();
    if (t != TASK_PICKUP_UNIT && t != TASK_BE_PICKED_UP && t != TASK_DROP_OFF_UNIT) escorts[n++] = u;
  }
  if (n == 0) return;
  OrderGroupMove(escorts, n, point, g_Selection.m_nDomain, false, NO_SPEED_CAP, false, 0, slot, false);
  RemoveUnitsFromShippingGroup(escorts, n);
}

cEntity* FindAttackTargetAtCursor(i32 slot, i32 owner, i32 domainMask, f32* radius, const u16 landMasses[], i32 n,
                                  const u16 landArmyMasses[], i32 m) {
  f32 c[2];
  if (!CursorScreenPoint(c)) return nullptr;
  // Saved because the army loop may change *radius, while the city margin below is a share of the
  // original.
  const f32 radiusIn = *radius;
  cEntity* best = nullptr;
  FOR_EACH_LIVE_UNIT(u) {
    if (u->IsCarried() || IsHidden(u)) continue;
    if (u->m_nOwner >= 64 || owner < 0 || owner >= 64 || g_aRelations[u->m_nOwner][owner] >= RELATION_ALLIED) continue;
    if (!CanDomainsEngageUnit(u8(domainMask), u)) continue;
    // An empty list places no land mass limit on armies. The facility loop below applies its test
    // even when its list is empty.
    if (n > 0 && !u->IsOnLandMassInList(landMasses, n, slot)) continue;
    if (IsEntityNearScreenPoint(u, radius, c, 0.0f)) best = u;
  }
  // Facilities are considered only with infantry selected. They are tested against the radius left
  // by the armies, so a facility has to beat the best army found so far.
  if (SelectionHasType(UNIT_INFANTRY)) {
    FOR_EACH_FACILITY(f) {
      if (f->m_nOwner == OWNER_OUT_OF_PLAY || f->m_hParent != 0 || f->m_nOwner >= 64 || owner < 0 || owner >= 64) continue;
      if (g_aRelations[f->m_nOwner][owner] >= RELATION_ALLIED) continue;
      if (!f->IsOnLandMassInList(landArmyMasses, m, slot)) continue;
      // A city wins over an army up to a tenth of the pick radius farther away.
      const f32 margin = f->m_nType == FACILITY_CITY ? -0.1f * radiusIn : 0.1f * radiusIn;
      if (IsEntityNearScreenPoint(f, radius, c, margin)) best = f;
    }
  }
  return best;
}

cUnit* FindEmptyTransportsAtCursor(i32 slot, f32* radius, cUnit* out[64], i32* n) {
  return FindOwnArmiesNear(radius, out, n, [slot](cUnit* u) {
    // The type test comes first because the cast is valid only for a transport. Both the resolved
    // cargo and the raw handle must be empty, so a transport with a handle set but no unit found
    // is not offered.
    return u->m_nType == UNIT_TRANSPORT && u->GetCargoUnit(slot) == nullptr &&
           static_cast<cTransport*>(u)->m_hCargo == 0;
  });
}

cUnit* FindOwnArmiesOfTypeAtCursor(i32, i32 type, f32* radius, cUnit* out[64], i32* n) {
  return FindOwnArmiesNear(radius, out, n, [type](cUnit* u) { return u->m_nType == type; });
}

cFacility* FindRepairShipyardAtCursor(f32* radius, i32 player) {
  f32 c[2];
  if (!CursorScreenPoint(c)) return nullptr;
  cFacility* best = nullptr;
  FOR_EACH_FACILITY(f) {
    if (f->m_nType != FACILITY_SHIPYARD || f->m_nOwner == OWNER_OUT_OF_PLAY || f->m_nOwner >= 64) continue;
    const u8 rel = g_aRelations[f->m_nOwner][player & 63];
    // Accepts the player's own yards and those of allies.
    if (rel != RELATION_ALLIED && rel != RELATION_SELF) continue;
    if (IsEntityNearScreenPoint(f, radius, c, 0.0f)) best = f;
  }
  return best;
}

void OrderCaptureAfterBattle(const cBattle* battle, i32 slot) {
  if (battle == nullptr) return;
  cUnit* armies[BATTLE_PARTICIPANT_CAPACITY];
  i32 n = 0;
  cUnit* infantry = nullptr;
  for (i32 i = 0; i < battle->m_nCount && i < i32(BATTLE_PARTICIPANT_CAPACITY); ++i) {
    cUnit* u = ResolveUnit(battle->m_ahParticipants[i]);
    if (u == nullptr || u->m_nOwner != g_iLocalPlayer) continue;
    const u8 t = u->m_nType;
    if (t == UNIT_CAVALRY || t == UNIT_FIGHTER || t == UNIT_BOMBER) armies[n++] = u;
    else if (t == UNIT_INFANTRY && !u->IsCarried()) {
      armies[n++] = u;
      // With several infantry the last one in the battle's list stays here, and distance and route
      // are measured from it. Without any infantry no capture is ordered, though cavalry and
      // aircraft go along when there is one.
      infantry = u;
    }
  }
  if (infantry == nullptr) return;
  FOR_EACH_FACILITY(f) {
    if (f->m_nOwner == OWNER_OUT_OF_PLAY || f->m_nOwner == g_iLocalPlayer || f->m_nOwner >= 64) continue;
    // Only what capture can take: no facility of a city, and no ally's.
    if (f->m_hParent != 0 || g_aRelations[g_iLocalPlayer & 63][f->m_nOwner] >= RELATION_ALLIED) continue;
    const f32 d = Chord(f->m_afPosition, infantry->m_afPosition);
    if (!(d < CAPTURE_REACH) || HasAlliedLandUnitNear(f)) continue;
    i32 domain = 0, mask = 0;
    u8 all = 0;
    SummarizeSelection(armies, n, &domain, &mask, &all);
    // A route can never be shorter than the straight line, so the straight distance as the limit
    // would refuse every route: the limit is the capture reach itself.
    cRoute route;
    if (FindRoute(infantry->m_afPosition, f->m_afPosition, &route, false, CAPTURE_REACH, slot))
      OrderGroupMove(armies, n, f->m_afPosition, domain, false, NO_SPEED_CAP, false, 0, slot, false);
  }
}
