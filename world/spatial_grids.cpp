/*
 * Answers radius queries by hashing units and facilities into square grids over the x and z
 * coordinates of the globe. A rebuild threads the objects of a cell into a list through their own
 * m_pGridNext; a query walks the cells its radius touches and then tests the true distance. Points
 * that differ only in y share a cell, so that test is what separates them. Rebuild after objects
 * are created, moved or freed, or the lists describe the former state.
 */
#include "world/spatial_grids.h"

#include <cstring>

#include "world/facilities.h"
#include "world/units.h"
#include "world/vec3_local.h"

namespace {
cUnit* g_apUnitGrid[UNIT_GRID_SIDE * UNIT_GRID_SIDE];
cFacility* g_apFacilityGrid[FACILITY_GRID_SIDE * FACILITY_GRID_SIDE];
// Queries hand out pointers to these shared arrays, so a result lasts until the next call of the
// same kind, and two threads must not run one kind at once.
cUnit* g_apUnitResults[UNIT_POOL_COUNT];
cUnit* g_apNearResults[UNIT_POOL_COUNT];
cUnit* g_apEnemyResults[UNIT_POOL_COUNT];
cFacility* g_apFacilityResults[FACILITY_POOL_COUNT];

inline i32 GridCell(f32 v, i32 side) {
  // Maps -1..1 to 0..side: with side 128, 0.5 gives 1.5 * 64 = 96, and 1.0 gives 128, which is
  // clamped to 127.
  i32 c = i32((v + 1.0f) * f32(side / 2));  // truncation toward zero
  if (c < 0) return 0;
  if (c > side - 1) return side - 1;
  return c;
}

// Walks the cells covering a radius; the visitor returns false to stop (result array full).
template <class T, class F>
void WalkCells(T* const* heads, i32 side, const f32 p[3], f32 r, F&& visit) {
  // With side 128, centre 0 and radius 0.02 the range is 62 to 65.
  i32 r0 = GridCell(p[2] - r, side), r1 = GridCell(p[2] + r, side);
  i32 c0 = GridCell(p[0] - r, side), c1 = GridCell(p[0] + r, side);
  for (i32 c = c0; c <= c1; ++c)
    for (i32 row = r0; row <= r1; ++row)
      for (T* e = heads[row * side + c]; e; e = e->m_pGridNext) visit(e);
}
}  // namespace

void InitSpatialGrids() {
  ClearUnitGrid();
  ClearFacilityGrid();
}

void ClearUnitGrid() { std::memset(g_apUnitGrid, 0, sizeof(g_apUnitGrid)); }
void ClearFacilityGrid() { std::memset(g_apFacilityGrid, 0, sizeof(g_apFacilityGrid)); }

void RebuildUnitGrid() {
  ClearUnitGrid();
  FOR_EACH_LIVE_UNIT(u) {
    i32 cell = GridCell(u->m_afPosition[2], UNIT_GRID_SIDE) * UNIT_GRID_SIDE + GridCell(u->m_afPosition[0], UNIT_GRID_SIDE);
    // The unit becomes the new head of its cell's list.
    u->m_pGridNext = g_apUnitGrid[cell];
    g_apUnitGrid[cell] = u;
  }
}

void RebuildFacilityGrid() {
  ClearFacilityGrid();
  for (i32 i = 0; i < i32(FACILITY_POOL_COUNT); ++i) {
    cFacility* f = g_FacilityPool.GetByIndex(i);
    if (!f || f->m_nOwner == OWNER_OUT_OF_PLAY) continue;
    i32 cell = GridCell(f->m_afPosition[2], FACILITY_GRID_SIDE) * FACILITY_GRID_SIDE +
               GridCell(f->m_afPosition[0], FACILITY_GRID_SIDE);
    f->m_pGridNext = g_apFacilityGrid[cell];
    g_apFacilityGrid[cell] = f;
  }
}

// Destroyed armies (strength at or below 0) and freed slots are not reported.
static bool IsReportable(const cUnit* u) {
  // A unit may be freed after the rebuild, so its slot is looked up again.
  return u->m_fStrength > 0.0f && g_UnitPool.GetByIndex(g_UnitPool.IndexOfMemory(u)) == u;
}

void FindUnitsWithinRadius(const f32 p[3], i32* count, cUnit*** out, f32 radius) {
  i32 n = 0;
  WalkCells(g_apUnitGrid, UNIT_GRID_SIDE, p, radius, [&](cUnit* u) {
    if (n < i32(UNIT_POOL_COUNT) && IsReportable(u) && Dist3(u->m_afPosition, p) <= radius) g_apUnitResults[n++] = u;
  });
  *count = n;
  *out = g_apUnitResults;
}

static void FindUnitsByOwner(const cUnit* unit, i32* count, cUnit*** out, f32 radius, bool same, cUnit** results) {
  i32 n = 0;
  i32 own = g_UnitPool.IndexOfMemory(unit);
  WalkCells(g_apUnitGrid, UNIT_GRID_SIDE, unit->m_afPosition, radius, [&](cUnit* u) {
    // Only higher pool indices count, so a loop over all units meets each pair once and never
    // pairs a unit with itself.
    if (n >= i32(UNIT_POOL_COUNT) || g_UnitPool.IndexOfMemory(u) <= own || !IsReportable(u)) return;
    if ((u->m_nOwner == unit->m_nOwner) != same) return;
    if (Dist3(u->m_afPosition, unit->m_afPosition) <= radius) results[n++] = u;
  });
  *count = n;
  *out = results;
}

void FindUnitsNearUnit(const cUnit* unit, i32* count, cUnit*** out, f32 radius, i32) {
  FindUnitsByOwner(unit, count, out, radius, true, g_apNearResults);
}

void FindEnemyUnitsNearUnit(const cUnit* unit, i32* count, cUnit*** out, f32 radius, i32) {
  FindUnitsByOwner(unit, count, out, radius, false, g_apEnemyResults);
}

void FindFacilitiesWithinRadius(const f32 p[3], i32* count, cFacility*** out, f32 radius) {
  i32 n = 0;
  WalkCells(g_apFacilityGrid, FACILITY_GRID_SIDE, p, radius, [&](cFacility* f) {
    if (n < i32(FACILITY_POOL_COUNT) && Dist3(f->m_afPosition, p) <= radius) g_apFacilityResults[n++] = f;
  });
  *count = n;
  *out = g_apFacilityResults;
}
