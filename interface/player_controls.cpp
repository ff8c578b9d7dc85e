#include "interface/player_controls.h"

#include "core/clocks.h"
#include "navigation/auto_shipping.h"
#include "world/unit_types.h"
#include "world/units.h"

// The default camera looks at Europe; the cursor starts there with it.
f32 g_vGlobeCursor[3] = {0.62f, -0.08f, 0.78f};
u32 g_nControlLocks = 0;
cSelectionSet g_Selection = {};
u32 g_nTutorialShippingCounter = 0;
u32 g_nHoverChangeTime = 0;

void InitPlayerControls() {
  ClearSelection();
  g_nHoverChangeTime = 0;
}

void ResetPlayerControls() {
  ClearSelection();
  g_nControlLocks = 0;
  ResetAutoShipping();
}

void ResetControlRecordList() {}
void ClearTutorialCameraFlag() {}
void UpdatePlayerControls(i32 iThreadSlot) {
  ResolveSelection(iThreadSlot);
  StoreSelectionHandles();
}
void RefreshHoverAndSelection(i32 iThreadSlot) { ResolveSelection(iThreadSlot); }

void ClearSelection() {
  g_Selection.m_nCount = 0;
  for (PoolHandle& h : g_Selection.m_ahUnits) h = 0;
  g_Selection.m_nDomain = MOVE_AIR;
  g_Selection.m_nDomainMask = 0;
  g_Selection.m_bAllInBattle = 1;
}

void SummarizeSelection(const cUnit* const* armies, i32 n, i32* domain, i32* mask, u8* allInBattle) {
  *domain = MOVE_AIR;
  *mask = 0;
  *allInBattle = 1;
  for (i32 i = 0; i < n; ++i) {
    const cUnit* u = armies[i];
    const cUnitType& type = g_aUnitTypes[IsValidUnitType(u->m_nType) ? u->m_nType : 0];
    if (u->m_iBattle < 0 || (type.m_nFlags & UNIT_TYPE_FLAG_AIR_GROUP) != 0) *allInBattle = 0;
    if (type.m_nMoveClass == MOVE_LAND || type.m_nMoveClass == MOVE_SEA) *domain = type.m_nMoveClass;
    *mask |= type.m_nMoveClass;
  }
}

void StoreSelectionHandles() {
  cSelectionSet& s = g_Selection;
  for (i32 i = 0; i < i32(SELECTION_CAPACITY); ++i) s.m_ahUnits[i] = i < s.m_nCount ? GetUnitHandle(s.m_apUnits[i]) : 0;
}

void ResolveSelection(i32) {
  cSelectionSet& s = g_Selection;
  const i32 n = s.m_nCount < 0 ? 0 : (s.m_nCount > i32(SELECTION_CAPACITY) ? i32(SELECTION_CAPACITY) : s.m_nCount);
  i32 kept = 0;
  for (i32 i = 0; i < n; ++i) {
    cUnit* u = ResolveUnit(s.m_ahUnits[i]);
    if (u == nullptr || u->IsCarried()) continue;
    s.m_apUnits[kept] = u;
    s.m_ahUnits[kept] = s.m_ahUnits[i];
    ++kept;
  }
  for (i32 i = kept; i < i32(SELECTION_CAPACITY); ++i) s.m_ahUnits[i] = 0;
  s.m_nCount = kept;
  SummarizeSelection(s.m_apUnits, kept, &s.m_nDomain, &s.m_nDomainMask, &s.m_bAllInBattle);
}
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

