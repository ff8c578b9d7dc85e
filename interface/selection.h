#pragma once
// The local player's selection (up to 64 armies), its movement-class summary, the screen-space
// picking of the armies and facilities under the globe cursor, and the fixed orders of a stack and
// of a city's facilities. Main thread only.
#include "core/types.h"
#include "world/pools.h"

class cEntity;
class cUnit;
class cFacility;

constexpr i32 SELECTION_CAPACITY = 64;
constexpr i32 PICK_LIST_CAPACITY = 256;

struct cSelectionSet {
  i32 m_nCount;
  cUnit* m_apUnits[SELECTION_CAPACITY];  // valid for the current frame only
  PoolHandle m_ahUnits[SELECTION_CAPACITY];  // written at the end of every frame; 0 from m_nCount on
  i32 m_nDomain;      // 1 land, 2 sea, 4 air only or empty
  i32 m_nDomainMask;  // OR of the movement classes
  u8 m_bAllInBattle;  // every army fights, none of them an air-group type
};

extern cSelectionSet g_Selection;
extern i32 g_nPendingSelectSounds;  // clicks still to play, one every 100 ms, at most 10
extern f32 g_fPickRadius;

// --- Changing the selection --------------------------------------------------------------------
void ClearSelection();
void SetSelection(cUnit* const armies[], i32 n);
void AddToSelection(cUnit* const armies[], i32 n);
bool TryAddArmyToSelection(cUnit* army, bool* used);
void RemoveFromSelection(cUnit* army);
bool IsArmySelected(const cUnit* army);
void SummarizeSelection(cUnit* const armies[], i32 n, i32* domain, i32* mask, u8* allInBattle);
void StoreSelectionHandles();
void ResolveSelection(i32 iThreadSlot);
// An army boards or leaves a transport: a selected leaving army hands its place to the joining one.
void HandOverSelection(i32 iThreadSlot, cUnit* leaving, cUnit* joining);
// A construction facility completed an army: when the player points at it, the army is selected.
void SelectProducedUnit(i32 iThreadSlot, cFacility* facility, cUnit* army);

// --- Questions about the selection -------------------------------------------------------------
i32 ListDamagedSelectedShips(cUnit* out[SELECTION_CAPACITY]);
void GetSelectionLandMasses(u16 out[], i32* n, i32 iThreadSlot);
void GetSelectedLandArmiesLandMasses(u16 out[], i32* n, i32 iThreadSlot);
bool ListSelectedLoadedTransports(cUnit* out[], i32* n);
bool ListSelectedEmptyTransports(cUnit* out[], i32* n);

// --- Picking -----------------------------------------------------------------------------------
// The screen point (-1..1) of a globe point drawn at 400 p; false off screen or behind the eye.
bool ProjectGlobePointToNdc(f32 out[2], const f32 p[3]);
bool IsEntityNearScreenPoint(const cEntity* e, f32* best, const f32 point[2], f32 margin);
// A negative player means any owner; facilities may be null.
void CollectEntitiesAtCursor(i32 iThreadSlot, cUnit* armies[PICK_LIST_CAPACITY], cFacility* facilities[PICK_LIST_CAPACITY],
                             i32* nArmies, i32* nFacilities, cEntity** closest, f32 radius, i32 player);
void CollectOtherEntitiesAtCursor(i32 iThreadSlot, cUnit* armies[PICK_LIST_CAPACITY],
                                  cFacility* facilities[PICK_LIST_CAPACITY], i32* nArmies, i32* nFacilities,
                                  f32 radius, i32 excludedPlayer);
void PickOwnEntityAtCursor(cUnit** army, cFacility** facility, const cEntity* excluded);
void CollectArmiesNearCursor(i32 iThreadSlot, PoolHandle handles[SELECTION_CAPACITY], i32* n);
void AddOwnArmiesUnderCursor(bool* used, i32 iThreadSlot);

// --- Orders of lists ---------------------------------------------------------------------------
// The local player's armies first, then the other owners in slot order counted on from it; one
// owner's armies by descending stack key.
void SortUnitsByOwnerAndType(cUnit* armies[], i32 n);
void SortFacilitiesByOwnerAndType(cFacility* facilities[], i32 n);
void MergeArmyLists(cUnit* const a[], i32 na, cUnit* const b[], i32 nb, cUnit* out[], i32* nOut);
void AddSiblingFacilities(cFacility* list[], i32* n);
