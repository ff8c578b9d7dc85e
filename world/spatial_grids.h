#pragma once
// Coarse grids over the globe for the radius queries, rebuilt at the start of every tick.
#include "core/types.h"

class cUnit;
class cFacility;

constexpr i32 UNIT_GRID_SIDE = 128;
constexpr i32 FACILITY_GRID_SIDE = 64;

void InitSpatialGrids();
// Empty one grid: the pool it chains through was cleared, so until the next rebuild no query may
// walk into freed or reused slots.
void ClearUnitGrid();
void ClearFacilityGrid();
void RebuildUnitGrid();
void RebuildFacilityGrid();
void FindUnitsWithinRadius(const f32 p[3], i32* count, cUnit*** out, f32 radius);
void FindUnitsNearUnit(const cUnit* unit, i32* count, cUnit*** out, f32 radius, i32 iThreadSlot);
void FindEnemyUnitsNearUnit(const cUnit* unit, i32* count, cUnit*** out, f32 radius, i32 iThreadSlot);
void FindFacilitiesWithinRadius(const f32 p[3], i32* count, cFacility*** out, f32 radius);
