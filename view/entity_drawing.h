#pragma once
// Drawing of facilities and armies on the globe, and the per-tick on-screen states they depend on.
#include "core/types.h"

class cGlobeCam;

void DrawFacilities(i32 iThreadSlot, cGlobeCam* camera);
void DrawUnits(i32 iThreadSlot, cGlobeCam* camera);
void UpdateUnitsOnScreenState(i32 iThreadSlot, cGlobeCam* camera);
void UpdateFacilitiesOnScreenState(i32 iThreadSlot, cGlobeCam* camera);
void UpdateBattlesOnScreenState(i32 iThreadSlot, cGlobeCam* camera);
