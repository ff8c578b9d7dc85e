#pragma once
// Creating, updating, stacking, merging and removing armies.
#include "core/types.h"
#include "world/pools.h"

class cUnit;
class cFacility;

constexpr u32 UNIT_PLACEMENT_RECORD_BYTES = 52;
constexpr i32 STACK_MEMBER_LIMIT = 64;

cUnit* CreateUnit(i32 iThreadSlot, i32 type);
cUnit* CreateUnitAtHandle(i32 iThreadSlot, PoolHandle h, i32 type);
cUnit* SpawnUnit(i32 iThreadSlot, i32 type, u8 owner, const f32 pos[3], const f32 heading[3]);
PoolHandle SpawnUnitFacing(i32 iThreadSlot, i32 type, u8 owner, const f32 pos[3], const f32 dir[3]);

void StartLevelUnits(i32 iThreadSlot);
void UpdateUnitStacks(i32 iThreadSlot);
void UpdateUnitTasks(i32 iThreadSlot);
void UpdateUnitRegionFlags(i32 iThreadSlot);
void RemoveDeadUnits(i32 iThreadSlot);
bool CanMergeAnyUnits(i32 count, cUnit** units);
void MergeUnits(i32* count, cUnit** units);
void ReassignUnitsOwner(u8 from, u8 to);
i32 GetFreeUnitCapacity(bool smallReserve);
void SetAllUnitsHidden(bool hidden);
void ClearUnitRenderSheetPointers(i32 iThreadSlot = 0);
bool CompareUnitsByStackKey(const cUnit* a, const cUnit* b);
bool CompareFacilitiesByListOrder(const cFacility* a, const cFacility* b);

// The placement stem of the running operation: the simulator's own when set, else the current
// operation's; null when there is none.
extern char g_acCurrentOperationStem[64];
const char* GetCurrentPlacementStem();
