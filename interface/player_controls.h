#pragma once
// The player's controls: the frame handler of everything done with the globe cursor (hover, select
// taps and holds, the army cursor, the plane selection), the control locks that operation scripts
// and the tutorial set, and the hover that the render pass re-resolves. Main thread only.
#include "core/types.h"
#include "interface/globe_cursor.h"
#include "interface/selection.h"
#include "world/pools.h"

class cUnit;
class cFacility;
struct cBattle;

enum : u32 {
  CONTROL_LOCK_MOVE = 0x1,
  CONTROL_LOCK_ZOOM = 0x2,
  CONTROL_LOCK_CURSOR = 0x4,
  CONTROL_LOCK_SELECTION = 0x8,
  CONTROL_LOCK_FAST_FORWARD = 0x10,
  CONTROL_LOCK_AIR_RANGES = 0x20,
};

// Display marks in flags A, cleared and set every frame.
constexpr u8 MARK_HIGHLIGHT = 0x04, MARK_NEAR_CURSOR = 0x08, MARK_ARMY_CURSOR = 0x10, MARK_HUD_PANEL = 0x20;

extern u32 g_nControlLocks;
extern u32 g_nManualInfantryLoads;  // infantry the player loaded by hand; the tutorial reads it

// Hover: the handle lasts, the pointer is rebuilt from it at the start of the frame and in the render
// pass; code that drops the hover during the frame clears the pointer.
extern cFacility* g_pHoveredFacility;
extern PoolHandle g_hHoveredFacility;
extern u32 g_nHoverChangeTime;
extern PoolHandle g_hStickyHoverFacility;
extern f32 g_fStickyHoverDistance;

extern u8 g_bArmyCursorActive;
extern PoolHandle g_hArmyCursorUnit;
extern u32 g_nArmyCursorExpireTime;
extern u32 g_nArmyCursorEndTime;

extern i32 g_nHoldSelectStage;
extern PoolHandle g_aHoldSweepArmies[SELECTION_CAPACITY];
extern i32 g_nHoldSweepArmies;

// The near-cursor lists of this frame, for the HUD icon lists and the tests.
extern cUnit* g_apNearArmies[PICK_LIST_CAPACITY];
extern cFacility* g_apNearFacilities[PICK_LIST_CAPACITY];
extern i32 g_nNearArmies;
extern i32 g_nNearFacilities;

void InitPlayerControls();
void ResetPlayerControls();
void ClearTutorialCameraFlag();
void UpdatePlayerControls(i32 iThreadSlot);
void RefreshHoverAndSelection(i32 iThreadSlot);
// After a clock restore: moves the stored game time of the last hover change.
void ShiftHoverChangeTime(u32 ms);
bool HoveredFacilityOffersProductChoice(i32 iThreadSlot);
// True while the game time is before the deadline and in the on half of a 256 ms phase; an expired
// deadline is set to 0.
bool IsBlinkingUntil(u32& deadlineMs);
