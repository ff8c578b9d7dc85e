#include "interface/player_controls.h"

#include "core/clocks.h"
#include "navigation/auto_shipping.h"

// The default camera looks at Europe; the cursor starts there with it.
f32 g_vGlobeCursor[3] = {0.62f, -0.08f, 0.78f};
u32 g_nControlLocks = 0;
cSelectionSet g_Selection = {};
u32 g_nTutorialShippingCounter = 0;
u32 g_nHoverChangeTime = 0;

void InitPlayerControls() {
  g_Selection.count = 0;
  g_nHoverChangeTime = 0;
}

void ResetPlayerControls() {
  g_Selection.count = 0;
  g_nControlLocks = 0;
  ResetAutoShipping();
}

void ResetControlRecordList() {}
void ClearTutorialCameraFlag() {}
void UpdatePlayerControls(i32) {}
void RefreshHoverAndSelection(i32) {}
void ShiftHoverChangeTime(u32 ms) { g_nHoverChangeTime += ms; }
bool HoveredFacilityOffersProductChoice(i32) { return false; }
void SelectProducedUnit(i32, cFacility*, cUnit*) {}
void HandOverSelection(void*, cUnit*, cUnit*) {}
void SortUnitsByOwnerAndType(cUnit**, i32) {}
void OrderCaptureAfterBattle(cBattle*, i32) {}

bool IsBlinkingUntil(u32& deadlineMs) {
  if (deadlineMs == 0) return false;
  if (g_GameClock.timeMs >= deadlineMs) {
    deadlineMs = 0;
    return false;
  }
  return (g_GameClock.timeMs & 128u) == 0;
}

