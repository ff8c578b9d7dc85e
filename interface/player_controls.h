#pragma once
// The player's controls: the globe cursor, hover and selection, the player's orders, and the
// control locks that operation scripts and the tutorial set.
#include "core/types.h"
#include "world/pools.h"

class cUnit;
class cFacility;
struct cBattle;

constexpr u32 SELECTION_CAPACITY = 64;
enum : u32 {
  CONTROL_LOCK_ZOOM = 0x2,
  CONTROL_LOCK_FAST_FORWARD = 0x10,
};

// The local player's selection. The handles are what lasts from frame to frame: the pointers are
// rebuilt from them at the start of every frame, so an army that dies or boards a transport leaves
// the selection by itself.
struct cSelectionSet {
  i32 m_nCount;
  cUnit* m_apUnits[SELECTION_CAPACITY];      // valid only for the current frame
  PoolHandle m_ahUnits[SELECTION_CAPACITY];  // the same armies; 0 from m_nCount on
  i32 m_nDomain;                             // the group moves by land (1), sea (2), or air only or empty (4)
  i32 m_nDomainMask;                         // the movement classes of the selected armies
  u8 m_bAllInBattle;                         // every army is in a battle and none is an air group
};

extern f32 g_vGlobeCursor[3];
extern u32 g_nControlLocks;
extern cSelectionSet g_Selection;
extern u32 g_nTutorialShippingCounter;
extern u32 g_nHoverChangeTime;

void InitPlayerControls();
void ResetPlayerControls();
void ResetControlRecordList();
void ClearTutorialCameraFlag();
void UpdatePlayerControls(i32 iThreadSlot);
void RefreshHoverAndSelection(i32 iThreadSlot);
// After a clock restore: moves the stored game time of the last hover change.
void ShiftHoverChangeTime(u32 ms);
void ClearSelection();
// The group's movement class, the classes present, and whether every army is in a battle with none
// of an air-group type.
void SummarizeSelection(const cUnit* const* armies, i32 n, i32* domain, i32* mask, u8* allInBattle);
// Writes the handle of each selected army and zeroes the rest (end of every frame).
void StoreSelectionHandles();
// Rebuilds the pointers from the handles, keeping the live armies that are not carried in their
// order, then summarizes (start of every frame and again before the frame render).
void ResolveSelection(i32 iThreadSlot);
bool HoveredFacilityOffersProductChoice(i32 iThreadSlot);
void SelectProducedUnit(i32 iThreadSlot, cFacility* facility, cUnit* unit);
void HandOverSelection(void* ctx, cUnit* leaving, cUnit* joining);
void SortUnitsByOwnerAndType(cUnit** units, i32 n);
void OrderCaptureAfterBattle(cBattle* battle, i32 iThreadSlot);
// True while the game time is before the deadline and in the on half of a 256 ms phase; an expired
// deadline is set to 0.
bool IsBlinkingUntil(u32& deadlineMs);
