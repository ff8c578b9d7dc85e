/*
 * Keeps the local player's selected armies and picks armies and facilities by their screen
 * distance to the globe cursor. The selection lives in two parallel arrays: pointers for the
 * current frame and pool handles that outlast it. StoreSelectionHandles turns pointers into
 * handles, and ResolveSelection rebuilds the pointers from them, dropping armies that are gone or
 * carried. The domain, mask and battle flag are derived from the pointers, so a change made
 * without Summarize leaves them out of date until the next resolve.
 */
#include "interface/selection.h"

#include <cassert>
#include <cmath>
#include <cstring>

#include "interface/globe_cursor.h"
#include "interface/hud.h"
#include "interface/interface_links.h"
#include "interface/least_forms.h"
#include "interface/player_controls.h"
#include "render/camera_control.h"
#include "render/cameras.h"
#include "world/army_manager.h"
#include "world/facilities.h"
#include "world/players.h"
#include "world/unit_types.h"
#include "world/units.h"

cSelectionSet g_Selection = {};
i32 g_nPendingSelectSounds = 0;
// In screen units from -1 to 1, so 0.1 is a twentieth of the picture's width across and of its
// height down.
f32 g_fPickRadius = 0.1f;

namespace {

constexpr i32 MAX_PENDING_SELECT_SOUNDS = 10;
constexpr u8 SOUND_SELECT = 9;

i32 MoveClassOf(const cUnit* u) { return g_aUnitTypes[u->m_nType].m_nMoveClass; }
bool IsHidden(const cEntity* e) { return (e->m_nFlagsB & ENTITY_B_HIDDEN) != 0; }

void AddPendingSelectSounds(i32 n) {
  g_nPendingSelectSounds += n;
  if (g_nPendingSelectSounds > MAX_PENDING_SELECT_SOUNDS) g_nPendingSelectSounds = MAX_PENDING_SELECT_SOUNDS;
}

void Summarize() {
  SummarizeSelection(g_Selection.m_apUnits, g_Selection.m_nCount, &g_Selection.m_nDomain,
                     &g_Selection.m_nDomainMask, &g_Selection.m_bAllInBattle);
}

f32 ScreenDistance(const f32 a[2], const f32 b[2]) {
  const f32 dx = a[0] - b[0], dy = a[1] - b[1];
  return std::sqrt(dx * dx + dy * dy);
}

bool SharesPlayer(const cEntity* e, i32 player) { return player < 0 || e->m_nOwner == player; }

// Owners counted on from the local player; never a negative remainder.
i32 OwnerRank(i32 owner) { return (owner + 64 - (g_iLocalPlayer & 63)) % 64; }

// The army and facility passes around the screen point c (steps 3 and 4 of the cursor pick).
void CollectAround(const f32 c[2], f32 best, cUnit* armies[], cFacility* facilities[], i32* nArmies,
                   i32* nFacilities, cEntity** closest, f32 radius, i32 player, i32 excludedPlayer) {
  // Both lists together are held to PICK_LIST_CAPACITY, with armies taking their places first.
  // *closest may already hold an army found by its tile, and closest is null when just the lists
  // are wanted.
  if (!g_bArmiesOffIconLists) {
    FOR_EACH_LIVE_UNIT(u) {
      if (u->IsCarried() || IsHidden(u) || !SharesPlayer(u, player)) continue;
      if (excludedPlayer >= 0 && u->m_nOwner == excludedPlayer) continue;
      if (*nArmies >= PICK_LIST_CAPACITY) break;
      f32 s[2];
      if (!ProjectGlobePointToNdc(s, u->m_afPosition)) continue;
      const f32 d = ScreenDistance(s, c);
      if (!(d < radius)) continue;
      armies[(*nArmies)++] = u;
      if (closest == nullptr) continue;
      // A difference up to 0.00001 counts as a tie, such as between armies at one position, and
      // then the stack key decides instead of the pool order.
      const bool wins = best - 0.00001f > d ||
                        (std::fabs(best - d) <= 0.00001f && *closest != nullptr && (*closest)->IsUnit() &&
                         CompareUnitsByStackKey(u, static_cast<cUnit*>(*closest)));
      if (wins) {
        *closest = u;
        best = d;
      }
    }
  }
  if (g_bFacilitiesOffIconLists || facilities == nullptr) return;
  FOR_EACH_FACILITY(f) {
    if (f->m_nOwner == OWNER_OUT_OF_PLAY || IsHidden(f) || !SharesPlayer(f, player)) continue;
    if (excludedPlayer >= 0 && f->m_nOwner == excludedPlayer) continue;
    if (f->m_nType >= FACILITY_TYPE_COUNT || !(g_aFacilityTypes[f->m_nType].m_nFlags & 1)) continue;
    f32 alpha = 0, secondAlpha = 0;
    if (!GetFacilityTileAlpha(f, &alpha, &secondAlpha)) continue;
    if (*nArmies + *nFacilities >= PICK_LIST_CAPACITY) break;
    f32 s[2];
    if (!ProjectGlobePointToNdc(s, f->m_afPosition)) continue;
    const f32 d = ScreenDistance(s, c);
    if (!(d < radius)) continue;
    facilities[(*nFacilities)++] = f;
    // Facilities compete with a handicap, so an army just beside one is still picked.
    if (closest != nullptr && best > d + 0.03f) {
      *closest = f;
      // The handicap is stored with the distance, so the next facility must be nearer than this
      // one. An army at 0.05 keeps its place against a facility at 0.03 (0.06) but loses to one at
      // 0.01 (0.04).
      best = d + 0.03f;
    }
  }
}

}  // namespace

// --- Changing the selection --------------------------------------------------------------------

void ClearSelection() {
  g_Selection.m_nCount = 0;
  Summarize();  // an empty selection moves in no class of its own
}

// Takes the list as given, without looking for duplicates or mixed classes, and cuts it to
// SELECTION_CAPACITY. The summary describes the empty selection until Summarize runs again.
void SetSelection(cUnit* const armies[], i32 n) {
  ClearSelection();
  if (n > SELECTION_CAPACITY) n = SELECTION_CAPACITY;
  if (n < 0) n = 0;
  for (i32 i = 0; i < n; ++i) g_Selection.m_apUnits[i] = armies[i];
  g_Selection.m_nCount = n;
  AddPendingSelectSounds(n);
  g_pHoveredFacility = nullptr;
}

// No duplicate test: callers have to leave out armies already selected. Armies beyond the 64th are
// dropped and add no sound.
void AddToSelection(cUnit* const armies[], i32 n) {
  i32 added = 0;
  for (i32 i = 0; i < n && g_Selection.m_nCount < SELECTION_CAPACITY; ++i, ++added)
    g_Selection.m_apUnits[g_Selection.m_nCount++] = armies[i];
  AddPendingSelectSounds(added);
  g_pHoveredFacility = nullptr;
}

bool IsArmySelected(const cUnit* army) {
  for (i32 i = 0; i < g_Selection.m_nCount; ++i)
    if (g_Selection.m_apUnits[i] == army) return true;
  return false;
}

bool TryAddArmyToSelection(cUnit* army, bool* used) {
  const i32 cls = MoveClassOf(army);
  // Air goes with anything and anything goes with an air-only selection, but land and sea do not
  // mix: with domain 1 a ship of class 2 is refused.
  if (g_Selection.m_nDomain != MOVE_AIR && cls != MOVE_AIR && cls != g_Selection.m_nDomain) return false;
  if (IsArmySelected(army) || g_Selection.m_nCount >= SELECTION_CAPACITY) return false;
  g_Selection.m_apUnits[g_Selection.m_nCount++] = army;
  SortUnitsByOwnerAndType(g_Selection.m_apUnits, g_Selection.m_nCount);
  // An air army leaves the domain alone, so land armies joined by aircraft stay domain 1 while the
  // mask becomes 1 | 4 = 5.
  if (cls != MOVE_AIR) g_Selection.m_nDomain = cls;
  g_Selection.m_nDomainMask |= cls;
  PlayUiSound(SOUND_SELECT);
  if (used) *used = true;
  return true;
}

void RemoveFromSelection(cUnit* army) {
  i32 w = 0;
  bool found = false;
  for (i32 i = 0; i < g_Selection.m_nCount; ++i) {
    if (g_Selection.m_apUnits[i] == army && !found) {
      found = true;
      continue;
    }
    g_Selection.m_apUnits[w++] = g_Selection.m_apUnits[i];
  }
  if (!found) return;
  g_Selection.m_nCount = w;
  Summarize();
}

// An empty list gives MOVE_AIR, mask 0 and allInBattle 1, so the flag needs a count above 0 to
// mean anything. Land or sea overrides air in whatever order they come: an air army and two land
// armies give domain 1 and mask 5.
void SummarizeSelection(cUnit* const armies[], i32 n, i32* domain, i32* mask, u8* allInBattle) {
  i32 d = MOVE_AIR, m = 0;
  u8 all = 1;
  for (i32 i = 0; i < n; ++i) {
    const cUnit* u = armies[i];
    if (u->m_iBattle < 0 || (g_aUnitTypes[u->m_nType].m_nFlags & UNIT_TYPE_FLAG_AIR_GROUP)) all = 0;
    const i32 cls = MoveClassOf(u);
    if (cls == MOVE_LAND || cls == MOVE_SEA) d = cls;
    m |= cls;
  }
  *domain = d;
  *mask = m;
  *allInBattle = all;
}

void StoreSelectionHandles() {
  for (i32 i = 0; i < SELECTION_CAPACITY; ++i)
    g_Selection.m_ahUnits[i] = i < g_Selection.m_nCount ? GetUnitHandle(g_Selection.m_apUnits[i]) : 0;
}

void ResolveSelection(i32) {
  // The survivors are written back closed up: a second resolve in the same frame (the render pass)
  // must find the same armies, not the first m_nCount of a list that still names the dead.
  i32 w = 0;
  const i32 n = g_Selection.m_nCount < SELECTION_CAPACITY ? g_Selection.m_nCount : SELECTION_CAPACITY;
  for (i32 i = 0; i < n; ++i) {
    cUnit* u = ResolveUnit(g_Selection.m_ahUnits[i]);
    if (u == nullptr || u->IsCarried()) continue;
    // w does not pass i, so writing back cannot overwrite a handle still to be read. Handles A, B,
    // C with B gone become A, C, 0 and a count of 2.
    g_Selection.m_ahUnits[w] = g_Selection.m_ahUnits[i];
    g_Selection.m_apUnits[w++] = u;
  }
  for (i32 i = w; i < SELECTION_CAPACITY; ++i) g_Selection.m_ahUnits[i] = 0;
  g_Selection.m_nCount = w;
  Summarize();
}

void HandOverSelection(i32 iThreadSlot, cUnit* leaving, cUnit* joining) {
  ResolveSelection(iThreadSlot);
  if (!IsArmySelected(leaving)) return;
  RemoveFromSelection(leaving);
  Summarize();
  if (joining != nullptr) {
    const i32 cls = MoveClassOf(joining);
    // Tested after the leaving army is out: when a lone land army boards a ship, the selection is
    // empty, its domain is air, and the ship gets in. With another land army still selected the
    // ship is refused.
    if ((cls == MOVE_AIR || g_Selection.m_nDomain == MOVE_AIR || cls == g_Selection.m_nDomain) &&
        !IsArmySelected(joining) && g_Selection.m_nCount < SELECTION_CAPACITY) {
      g_Selection.m_apUnits[g_Selection.m_nCount++] = joining;
      joining->m_nFlagsE &= u8(~0x01);
      Summarize();
    }
  }
  // Without this the next resolve would start from the old handles and lose the exchange.
  StoreSelectionHandles();
}

void SelectProducedUnit(i32, cFacility* facility, cUnit* army) {
  if (facility == nullptr || army == nullptr) return;
  if (ResolveFacility(g_hHoveredFacility) != facility) return;
  g_pHoveredFacility = nullptr;
  g_hHoveredFacility = 0;
  // Just the handles and the count are written; ResolveSelection must run before m_apUnits or the
  // summary is read.
  g_Selection.m_ahUnits[0] = GetUnitHandle(army);
  for (i32 i = 1; i < SELECTION_CAPACITY; ++i) g_Selection.m_ahUnits[i] = 0;
  g_Selection.m_nCount = 1;
}

// --- Questions about the selection -------------------------------------------------------------

i32 ListDamagedSelectedShips(cUnit* out[SELECTION_CAPACITY]) {
  i32 n = 0;
  for (i32 i = 0; i < g_Selection.m_nCount; ++i) {
    cUnit* u = g_Selection.m_apUnits[i];
    const bool damaged = MoveClassOf(u) == MOVE_SEA && u->m_fStrength < 0.999f;
    // out runs parallel to the selection, with null for an army that is no damaged ship, so the
    // return value counts the ships and is not the length to walk.
    out[i] = damaged ? u : nullptr;
    if (damaged) ++n;
  }
  return n;
}

static void AddLandMass(u16 out[], i32* n, u16 id) {
  for (i32 k = 0; k < *n; ++k)
    if (out[k] == id) return;
  if (*n < SELECTION_CAPACITY) out[(*n)++] = id;
}

// A count of 0 means an empty selection or one with an army that is not on land: the first such
// army discards what was gathered. GetSelectedLandArmiesLandMasses passes over them instead.
void GetSelectionLandMasses(u16 out[], i32* n, i32 iThreadSlot) {
  *n = 0;
  for (i32 i = 0; i < g_Selection.m_nCount; ++i) {
    cUnit* u = g_Selection.m_apUnits[i];
    if (MoveClassOf(u) != MOVE_LAND) {
      *n = 0;
      return;
    }
    AddLandMass(out, n, u->GetLandMassId(iThreadSlot));
  }
}

void GetSelectedLandArmiesLandMasses(u16 out[], i32* n, i32 iThreadSlot) {
  *n = 0;
  for (i32 i = 0; i < g_Selection.m_nCount; ++i) {
    cUnit* u = g_Selection.m_apUnits[i];
    if (MoveClassOf(u) == MOVE_LAND) AddLandMass(out, n, u->GetLandMassId(iThreadSlot));
  }
}

static bool ListSelectedTransports(cUnit* out[], i32* n, bool loaded) {
  *n = 0;
  for (i32 i = 0; i < g_Selection.m_nCount; ++i) {
    cUnit* u = g_Selection.m_apUnits[i];
    if (u->m_nType != UNIT_TRANSPORT) continue;
    if ((static_cast<cTransport*>(u)->m_hCargo != 0) == loaded) out[(*n)++] = u;
  }
  return *n > 0;
}
bool ListSelectedLoadedTransports(cUnit* out[], i32* n) { return ListSelectedTransports(out, n, true); }
bool ListSelectedEmptyTransports(cUnit* out[], i32* n) { return ListSelectedTransports(out, n, false); }

// --- Picking -----------------------------------------------------------------------------------

bool ProjectGlobePointToNdc(f32 out[2], const f32 p[3]) {
  const f32* m = g_mViewProjection;
  const f32 v[3] = {p[0] * 400.0f, p[1] * 400.0f, p[2] * 400.0f};
  f32 clip[4];
  for (i32 j = 0; j < 4; ++j) clip[j] = v[0] * m[j] + v[1] * m[4 + j] + v[2] * m[8 + j] + m[12 + j];
  // A point behind the eye would come out mirrored into the picture; it is off screen.
  if (!(clip[3] > 0.0f)) {
    // 2 lies outside the picture, so IsEntityNearScreenPoint, which ignores the return value,
    // still rejects the point by its bounds.
    out[0] = out[1] = 2.0f;
    return false;
  }
  out[0] = clip[0] / clip[3];
  out[1] = clip[1] / clip[3];
  return out[0] > -1.0f && out[0] < 1.0f && out[1] > -1.0f && out[1] < 1.0f;
}

bool IsEntityNearScreenPoint(const cEntity* e, f32* best, const f32 point[2], f32 margin) {
  const f32* p = e->m_afPosition;
  // Keeps to the half of the globe centred on the cursor, since a point on the far side can
  // project into the picture as well.
  if (!(p[0] * g_vGlobeCursor[0] + p[1] * g_vGlobeCursor[1] + p[2] * g_vGlobeCursor[2] > 0.0f)) return false;
  f32 s[2];
  ProjectGlobePointToNdc(s, p);
  if (!(s[0] > -0.9f && s[0] < 0.9f && s[1] > -0.9f && s[1] < 0.9f)) return false;
  const f32 d = ScreenDistance(s, point);
  if (!(*best > d + margin)) return false;
  *best = d;
  return true;
}

// Works in two passes: a tile under the cursor settles *closest, then CollectAround fills the
// lists. With no tile hit, *closest is chosen by distance within radius.
void CollectEntitiesAtCursor(i32, cUnit* armies[], cFacility* facilities[], i32* nArmies, i32* nFacilities,
                             cEntity** closest, f32 radius, i32 player) {
  *nArmies = 0;
  *nFacilities = 0;
  *closest = nullptr;
  f32 c[2];
  if (!ProjectGlobePointToNdc(c, g_vGlobeCursor)) return;
  f32 best = 99999.9f;
  // The tile the cursor lies in wins outright; the highest of a stack first.
  f32 bestHeight = 0.0f;
  cUnit* tile = nullptr;
  FOR_EACH_LIVE_UNIT(u) {
    if (u->IsCarried() || IsHidden(u) || !SharesPlayer(u, player)) continue;
    const f32 height = u->m_fStackOffset;  // an army at the foot of its stack is left to the distance pass
    if (!(height > bestHeight)) continue;
    const f32* p = u->m_afPosition;
    f32 facing = 0;
    // Dot product of the surface normal and the line from the camera to the army: above 0 the
    // surface faces away, so the army is on the hidden side of the globe.
    for (i32 k = 0; k < 3; ++k) facing += p[k] * (400.0f * p[k] - g_vCameraPosition[k]);
    if (facing > 0.0f) continue;
    const f32 centre[3] = {400.0f * p[0], 400.0f * p[1], 400.0f * p[2]};
    if (g_pGlobeCam != nullptr && !g_pGlobeCam->IsSphereInFrustum(centre, 1.0f)) continue;
    if (!IsPointInTile(0, u, nullptr, c[0], c[1])) continue;
    bestHeight = height;
    tile = u;
  }
  if (tile != nullptr) {
    *closest = tile;
    // The lists are now centred on the army found, not on the cursor. No distance is below 0, so
    // with best at -1 the second pass cannot replace it.
    ProjectGlobePointToNdc(c, tile->m_afPosition);
    best = -1.0f;
  }
  CollectAround(c, best, armies, facilities, nArmies, nFacilities, closest, radius, player, -1);
}

void CollectOtherEntitiesAtCursor(i32, cUnit* armies[], cFacility* facilities[], i32* nArmies, i32* nFacilities,
                                  f32 radius, i32 excludedPlayer) {
  *nArmies = 0;
  *nFacilities = 0;
  f32 c[2];
  if (!ProjectGlobePointToNdc(c, g_vGlobeCursor)) return;
  CollectAround(c, 99999.9f, armies, facilities, nArmies, nFacilities, nullptr, radius, -1, excludedPlayer);
}

void PickOwnEntityAtCursor(cUnit** army, cFacility** facility, const cEntity* excluded) {
  *army = nullptr;
  *facility = nullptr;
  f32 c[2];
  if (!ProjectGlobePointToNdc(c, g_vGlobeCursor)) return;
  // best runs on from the armies to the facilities, so a facility wins when it is strictly nearer,
  // and it then clears *army: at most one of the two results is set.
  f32 best = 100000000.0f;
  FOR_EACH_LIVE_UNIT(u) {
    if (u == excluded || u->m_nOwner != g_iLocalPlayer || IsHidden(u) || u->IsCarried()) continue;
    if (IsEntityNearScreenPoint(u, &best, c, 0.0f)) *army = u;
  }
  FOR_EACH_FACILITY(f) {
    if (f == excluded || f->m_nOwner != g_iLocalPlayer || IsHidden(f)) continue;
    if (IsEntityNearScreenPoint(f, &best, c, 0.0f)) {
      *facility = f;
      *army = nullptr;
    }
  }
}

// Adds to the handles the caller already holds: *n is not reset, so repeated calls gather more
// armies, without duplicates, up to 64. The null facility list skips the facility pass.
void CollectArmiesNearCursor(i32 iThreadSlot, PoolHandle handles[SELECTION_CAPACITY], i32* n) {
  static cUnit* s_apArmies[PICK_LIST_CAPACITY];
  i32 na = 0, nf = 0;
  cEntity* closest = nullptr;
  CollectEntitiesAtCursor(iThreadSlot, s_apArmies, nullptr, &na, &nf, &closest, g_fPickRadius, g_iLocalPlayer);
  for (i32 i = 0; i < na && *n < SELECTION_CAPACITY; ++i) {
    const PoolHandle h = GetUnitHandle(s_apArmies[i]);
    bool known = false;
    for (i32 k = 0; k < *n && !known; ++k) known = handles[k] == h;
    if (!known) handles[(*n)++] = h;
  }
}

void AddOwnArmiesUnderCursor(bool* used, i32) {
  f32 c[2];
  if (ProjectGlobePointToNdc(c, g_vGlobeCursor)) {
    FOR_EACH_LIVE_UNIT(u) {
      if (u->m_nOwner != g_iLocalPlayer || u->IsCarried() || IsHidden(u)) continue;
      f32 s[2];
      if (!ProjectGlobePointToNdc(s, u->m_afPosition) || !(ScreenDistance(s, c) < g_fPickRadius)) continue;
      TryAddArmyToSelection(u, used);
    }
  }
  // TryAddArmyToSelection leaves the battle flag alone, so the summary is redone once at the end.
  Summarize();
}

// --- Orders of lists ---------------------------------------------------------------------------

void SortUnitsByOwnerAndType(cUnit* armies[], i32 n) {
  // Swaps neighbours until a pass makes no swap, so equal entries keep their order.
  // CompareUnitsByStackKey must not hold both ways for a pair, or the loop would not end.
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (i32 i = 0; i + 1 < n; ++i) {
      // With local player 3, owner 3 ranks 0, owner 5 ranks 2 and owner 1 wraps round to (1 + 64 -
      // 3) % 64 = 62, which gives the order 3, 5, 1.
      const i32 ra = OwnerRank(armies[i]->m_nOwner), rb = OwnerRank(armies[i + 1]->m_nOwner);
      const bool swap = ra != rb ? ra > rb : CompareUnitsByStackKey(armies[i + 1], armies[i]);
      if (!swap) continue;
      cUnit* t = armies[i];
      armies[i] = armies[i + 1];
      armies[i + 1] = t;
      swapped = true;
    }
  }
}

void SortFacilitiesByOwnerAndType(cFacility* facilities[], i32 n) {
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (i32 i = 0; i + 1 < n; ++i) {
      const i32 ra = OwnerRank(facilities[i]->m_nOwner), rb = OwnerRank(facilities[i + 1]->m_nOwner);
      const bool swap = ra != rb ? ra > rb : CompareFacilitiesByListOrder(facilities[i + 1], facilities[i]);
      if (!swap) continue;
      cFacility* t = facilities[i];
      facilities[i] = facilities[i + 1];
      facilities[i + 1] = t;
      swapped = true;
    }
  }
}

// out needs room for na + nb entries and must not be b, which is read after a has been written.
// Duplicates within a stay, those in b are dropped: {1, 2} and {2, 3} give {1, 2, 3}.
void MergeArmyLists(cUnit* const a[], i32 na, cUnit* const b[], i32 nb, cUnit* out[], i32* nOut) {
  i32 n = 0;
  for (i32 i = 0; i < na; ++i) out[n++] = a[i];
  for (i32 j = 0; j < nb; ++j) {
    bool known = false;
    for (i32 k = 0; k < n && !known; ++k) known = out[k] == b[j];
    if (!known) out[n++] = b[j];
  }
  *nOut = n;
}

// The parents are gathered before the list grows. Up to 16 different ones are kept; facilities of
// further parents get no siblings added.
void AddSiblingFacilities(cFacility* list[], i32* n) {
  PoolHandle parents[16];
  i32 np = 0;
  for (i32 i = 0; i < *n; ++i) {
    const PoolHandle h = list[i]->m_hParent;
    if (h == 0) continue;
    bool known = false;
    for (i32 k = 0; k < np && !known; ++k) known = parents[k] == h;
    if (!known && np < 16) parents[np++] = h;
  }
  if (np == 0) return;
  FOR_EACH_FACILITY(f) {
    if (*n >= PICK_LIST_CAPACITY) break;
    if (f->m_nOwner == OWNER_OUT_OF_PLAY || f->m_nType == FACILITY_CITY || f->m_hParent == 0) continue;
    bool sibling = false;
    for (i32 k = 0; k < np && !sibling; ++k) sibling = parents[k] == f->m_hParent;
    if (!sibling) continue;
    bool listed = false;
    for (i32 i = 0; i < *n && !listed; ++i) listed = list[i] == f;
    if (!listed) list[(*n)++] = f;
  }
}
