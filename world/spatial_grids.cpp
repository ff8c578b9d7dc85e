#include "world/spatial_grids.h"

#include <cmath>
#include <cstring>

#include "world/facilities.h"
#include "world/units.h"
#include "world/vec3_local.h"

namespace {
cUnit* g_apUnitGrid[UNIT_GRID_SIDE * UNIT_GRID_SIDE];
// The cells whose chain is not empty, in the order the rebuild first filled them.
u16 g_anUsedCells[UNIT_POOL_COUNT];
u32 g_nUsedCells = 0;
cFacility* g_apFacilityGrid[FACILITY_GRID_SIDE * FACILITY_GRID_SIDE];
cUnit* g_apUnitResults[UNIT_POOL_COUNT];
cUnit* g_apNearResults[UNIT_POOL_COUNT];
cUnit* g_apEnemyResults[UNIT_POOL_COUNT];
cFacility* g_apFacilityResults[FACILITY_POOL_COUNT];

inline i32 GridCell(f32 v, i32 side) {
  i32 c = i32((v + 1.0f) * f32(side / 2));  // truncation toward zero
  if (c < 0) return 0;
  if (c > side - 1) return side - 1;
  return c;
}

// Walks the cells covering a radius; the visitor returns false to stop (result array full).
template <class T, class F>
void WalkCells(T* const* heads, i32 side, const f32 p[3], f32 r, F&& visit) {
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

void ClearUnitGrid() {
  std::memset(g_apUnitGrid, 0, sizeof(g_apUnitGrid));
  g_nUsedCells = 0;
}
void ClearFacilityGrid() { std::memset(g_apFacilityGrid, 0, sizeof(g_apFacilityGrid)); }

void RebuildUnitGrid() {
  ClearUnitGrid();
  FOR_EACH_LIVE_UNIT(u) {
    i32 cell = GridCell(u->m_afPosition[2], UNIT_GRID_SIDE) * UNIT_GRID_SIDE + GridCell(u->m_afPosition[0], UNIT_GRID_SIDE);
    u->m_pGridNext = g_apUnitGrid[cell];
    if (!u->m_pGridNext && g_nUsedCells < UNIT_POOL_COUNT) g_anUsedCells[g_nUsedCells++] = u16(cell);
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

namespace {
// The packed chains: the armies of a cell whose chain is not empty are g_aPacked[g_anPackedStart[k]]
// up to g_anPackedEnd[k] (the others' entries are not written).
struct cPackedArmy {
  f32 pos[3];
  i16 slot;
  u8 owner;
  cUnit* unit;
};
cPackedArmy g_aPacked[UNIT_POOL_COUNT];
u16 g_anPackedStart[UNIT_GRID_SIDE * UNIT_GRID_SIDE];
u16 g_anPackedEnd[UNIT_GRID_SIDE * UNIT_GRID_SIDE];

// Walks the packed cells covering a radius in the plain walk's order, handing on the armies the
// filter takes that may lie within it (the filter first: it is cheaper). An army whose difference
// on one axis passes the radius by a ten-thousandth is surely outside: the exact test squares,
// adds and roots that same difference, losing far less. (The hair added keeps the square of a
// difference that passes it clear of underflow.)
template <class T, class F>
void WalkPackedCells(const f32 p[3], f32 r, T&& take, F&& visit) {
  const i32 side = UNIT_GRID_SIDE;
  i32 r0 = GridCell(p[2] - r, side), r1 = GridCell(p[2] + r, side);
  i32 c0 = GridCell(p[0] - r, side), c1 = GridCell(p[0] + r, side);
  const f32 reach = r * 1.0001f + 1e-12f;
  for (i32 c = c0; c <= c1; ++c)
    for (i32 row = r0; row <= r1; ++row) {
      const i32 cell = row * side + c;
      if (!g_apUnitGrid[cell]) continue;
      for (u32 k = g_anPackedStart[cell], e = g_anPackedEnd[cell]; k < e; ++k) {
        const cPackedArmy& a = g_aPacked[k];
        if (!take(a) || std::fabs(a.pos[0] - p[0]) > reach || std::fabs(a.pos[1] - p[1]) > reach ||
            std::fabs(a.pos[2] - p[2]) > reach)
          continue;
        visit(a);
      }
    }
}
}  // namespace

void PackUnitGrid(bool (*keep)(const cUnit*)) {
  // The chains jump about the pool: the live armies are read in slot order first (the memory in
  // its order), then the chains are walked over what was read.
  static i16 next[UNIT_POOL_COUNT];
  static bool live[UNIT_POOL_COUNT];
  static cPackedArmy read[UNIT_POOL_COUNT];
  auto slotOf = [](const cUnit* u) { return u ? i16(g_UnitPool.IndexOfMemory(u)) : i16(-1); };
  const i32 top = g_UnitPool.m_iHighestIndex;
  for (i32 s = 0; s <= top; ++s) {
    const cUnit* u = g_UnitPool.GetByIndex(s);
    live[s] = u != nullptr;
    if (!u) continue;
    next[s] = slotOf(u->m_pGridNext);
    cPackedArmy& a = read[s];
    Copy3(a.pos, u->m_afPosition);
    a.slot = i16(s);
    a.owner = u->m_nOwner;
    a.unit = const_cast<cUnit*>(u);
    // The plain queries never report a destroyed army, so the copy leaves it out.
    if (!(u->m_fStrength > 0.0f) || (keep && !keep(u))) a.unit = nullptr;
  }
  u32 n = 0;
  for (u32 k = 0; k < g_nUsedCells; ++k) {
    const u32 cell = g_anUsedCells[k];
    g_anPackedStart[cell] = u16(n);
    i32 s = slotOf(g_apUnitGrid[cell]);
    while (s >= 0 && n < UNIT_POOL_COUNT) {
      // A slot freed since the rebuild (or refilled past the highest index read) is walked
      // through as the plain chain walk does, and not reported.
      if (s > top || !live[s]) {
        s = slotOf(static_cast<const cUnit*>(g_UnitPool.SlotMemory(u32(s)))->m_pGridNext);
        continue;
      }
      if (read[s].unit) g_aPacked[n++] = read[s];
      s = next[s];
    }
    g_anPackedEnd[cell] = u16(n);
  }
}

void FindUnitsNearUnitPacked(const cUnit* unit, i32* count, cUnit*** out, f32 radius) {
  i32 n = 0;
  const i32 own = g_UnitPool.IndexOfMemory(unit);
  const f32* p = unit->m_afPosition;
  const u8 owner = unit->m_nOwner;
  WalkPackedCells(
      p, radius, [&](const cPackedArmy& a) { return a.slot > own && a.owner == owner; },
      [&](const cPackedArmy& a) {
        if (Dist3(a.pos, p) <= radius) g_apNearResults[n++] = a.unit;
      });
  *count = n;
  *out = g_apNearResults;
}

void FindFacilitiesWithinRadius(const f32 p[3], i32* count, cFacility*** out, f32 radius) {
  i32 n = 0;
  WalkCells(g_apFacilityGrid, FACILITY_GRID_SIDE, p, radius, [&](cFacility* f) {
    if (n < i32(FACILITY_POOL_COUNT) && Dist3(f->m_afPosition, p) <= radius) g_apFacilityResults[n++] = f;
  });
  *count = n;
  *out = g_apFacilityResults;
}
