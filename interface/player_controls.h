#pragma once
// The player's controls: the globe cursor, hover and selection, the player's orders, and the
// control locks that operation scripts and the tutorial set.
#include "core/types.h"

class cUnit;
class cFacility;
struct cBattle;

constexpr u32 SELECTION_CAPACITY = 64;
enum : u32 {
  CONTROL_LOCK_ZOOM = 0x2,
  CONTROL_LOCK_FAST_FORWARD = 0x10,
};

// The local player's selection.
struct cSelectionSet {
  u32 count;
  cUnit* units[SELECTION_CAPACITY];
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
bool HoveredFacilityOffersProductChoice(i32 iThreadSlot);
void SelectProducedUnit(i32 iThreadSlot, cFacility* facility, cUnit* unit);
void HandOverSelection(void* ctx, cUnit* leaving, cUnit* joining);
void SortUnitsByOwnerAndType(cUnit** units, i32 n);
void OrderCaptureAfterBattle(cBattle* battle, i32 iThreadSlot);
// True while the game time is before the deadline and in the on half of a 256 ms phase; an expired
// deadline is set to 0.
bool IsBlinkingUntil(u32& deadlineMs);
