/*
 * Creates, steps, stacks, merges and removes the units in g_UnitPool. A new unit gets its memory,
 * a default stack key and a waiting task before the caller sets owner and position.
 * UpdateUnitTasks advances each unit, while UpdateUnitStacks regroups them by position and sorts
 * each group by stack key. The resulting stack position and size then drive the offset that
 * UpdateStackOffset slides toward. Units at zero strength or less stay in the pool until
 * RemoveDeadUnits, so an update can mark a unit as lost without destroying it mid-loop.
 */
#include "world/army_manager.h"

#include <cmath>

#include "core/clocks.h"
#include "core/math_random.h"
#include "world/battles.h"
#include "world/facilities.h"
#include "world/placement.h"
#include "world/routes.h"
#include "world/spatial_grids.h"
#include "world/tasks.h"
#include "world/unit_types.h"
#include "world/units.h"
#include "world/vec3_local.h"
#include "world/world_links.h"

char g_acCurrentOperationStem[64] = {};

const char* GetCurrentPlacementStem() {
  // A stem set here takes precedence over the one of the current operation.
  if (g_acCurrentOperationStem[0]) return g_acCurrentOperationStem;
  return GetCurrentOperationFileStem();
}

namespace {
// Stack groups: singly linked lists over army slots, rebuilt every tick.
i16 g_aiGroupHead[UNIT_POOL_COUNT];
i16 g_aiGroupTail[UNIT_POOL_COUNT];
i16 g_aiNextInGroup[UNIT_POOL_COUNT];
i16 g_aiGroupOf[UNIT_POOL_COUNT];

cUnit* BuildUnit(void* m, i32 type) {
  cUnit* u = ConstructUnitOfType(m, u8(type));
  if (!u) return nullptr;
  u->m_nPoolIndex = u16(g_UnitPool.IndexOfMemory(u));
  u->SetDefaultStackKey();
  u->m_iTask = GetTaskIndex(CreateTask(TASK_WAIT));
  return u;
}
}  // namespace

cUnit* CreateUnit(i32, i32 type) {
  if (!IsValidUnitType(type)) return nullptr;
  void* m = g_UnitPool.Allocate();
  if (!m) return nullptr;
  cUnit* u = BuildUnit(m, type);
  // Set for units created here; CreateUnitAtHandle leaves the flag as construction made it.
  u->m_nFlagsE |= UNIT_E_TASK_CHANGED;
  return u;
}

cUnit* CreateUnitAtHandle(i32, PoolHandle h, i32 type) {
  if (!IsValidUnitType(type)) return nullptr;
  void* m = g_UnitPool.AllocateAtHandle(h);
  if (!m) return nullptr;
  return BuildUnit(m, type);
}

cUnit* SpawnUnit(i32 slot, i32 type, u8 owner, const f32 pos[3], const f32 heading[3]) {
  cUnit* u = CreateUnit(slot, type);
  if (!u) return nullptr;
  u->m_nOwner = owner;
  Copy3(u->m_afTargetHeading, heading);
  Copy3(u->m_afPosition, pos);
  Normalise3(u->m_afPosition);
  u->m_nModelFrameFlags &= ~1;
  u->SetDefaultStackKey();
  return u;
}

PoolHandle SpawnUnitFacing(i32 slot, i32 type, u8 owner, const f32 p[3], const f32 d[3]) {
  f32 a[3], h[3];
  // The two cross products give a heading at right angles to p, hence tangent to the sphere. The
  // direction must not be parallel to p, or the first product is zero.
  Cross3(p, d, a);
  Cross3(p, a, h);
  Normalise3(h);
  return g_UnitPool.GetHandle(SpawnUnit(slot, type, owner, p, h));
}

void StartLevelUnits(i32 slot) {
  g_UnitPool.Clear();
  GiveUnitPrototypesBackdrops(slot);
  if (const char* stem = GetCurrentPlacementStem()) LoadUnitPlacementFile(slot, stem);
}

void UpdateUnitRegionFlags(i32) {
  // Tests a twentieth of the pool per call: frame 43 handles slots 3, 23, 43 and so on. A flag can
  // thus lag behind the unit's position by up to 20 frames.
  u32 phase = g_GameClock.frameCount % 20;
  for (u32 s = phase; s < UNIT_POOL_COUNT; s += 20) {
    cUnit* u = g_UnitPool.GetByIndex(i32(s));
    if (!u) continue;
    if (IsPointInEngagementRegion(u->m_afPosition)) u->m_nFlagsC |= UNIT_C_IN_REGION;
    else u->m_nFlagsC &= ~UNIT_C_IN_REGION;
  }
}

static void UpdateStackOffset(cUnit* u) {
  // Carried infantry copies its carrier's offset so that both move as one. If the carrier no
  // longer exists, the unit is treated like any other.
  if (u->IsCarried()) {
    if (cUnit* t = g_UnitPool.GetByHandle(static_cast<cInfantry*>(u)->m_hCarrier)) {
      u->m_fStackOffset = t->m_fStackOffset;
      return;
    }
  }
  f32 size = f32(u->m_nStackSize ? u->m_nStackSize : 1);
  // The stack's height grows more slowly than its size, so larger stacks are packed tighter. In a
  // stack of 4 the spacing is 4^0.8 / 4, about 0.76, which puts position 3 at about 2.27.
  f32 target = std::pow(size, 0.8f) * f32(u->m_nStackPosition) / size;
  f32 step = 4.0f * g_GameClock.dtSeconds;
  f32 d = target - u->m_fStackOffset;
  if (std::fabs(d) <= step) u->m_fStackOffset = target;
  else u->m_fStackOffset += d > 0 ? step : -step;
}

void UpdateUnitTasks(i32 slot) {
  UpdateUnitRegionFlags(slot);
  for (i32 i = 0; i <= g_UnitPool.m_iHighestIndex; ++i) {
    cUnit* u = g_UnitPool.GetByIndex(i);
    if (!u || (u->m_nFlagsB & ENTITY_B_SKIP_UPDATE)) continue;
    // The order counts: Update sees the state the task step left, and an aircraft may get a new
    // task there before it turns.
    StepUnitTask(slot, u);
    u->Update(slot);
    u->TurnTowardsHeading();
    UpdateStackOffset(u);
  }
}

// Stacks are chains of neighbours: if A is near B and B near C, all three share a stack even when
// A and C are further apart. Carried units take no part and keep the values of a lone unit.
void UpdateUnitStacks(i32 slot) {
  for (u32 g = 0; g < UNIT_POOL_COUNT; ++g) g_aiGroupHead[g] = g_aiGroupTail[g] = -1;
  FOR_EACH_LIVE_UNIT(u) {
    u->m_nFlagsD &= ~UNIT_D_STACKED_NOT_LAST;
    u->m_nFlagsC &= ~UNIT_C_STACKED;
    u->m_nStackPosition = 0;
    u->m_nStackId = 0;
    u->m_nStackSize = 1;
    g_aiGroupOf[u_i] = -1;
    g_aiNextInGroup[u_i] = -1;
  }
  auto pushHead = [](i32 g, i32 s) {
    g_aiNextInGroup[s] = g_aiGroupHead[g];
    g_aiGroupHead[g] = i16(s);
    if (g_aiGroupTail[g] < 0) g_aiGroupTail[g] = i16(s);
    g_aiGroupOf[s] = i16(g);
  };
  FOR_EACH_LIVE_UNIT(u) {
    if (u->IsCarried()) continue;
    i32 n = 0;
    cUnit** near = nullptr;
    FindUnitsNearUnit(u, &n, &near, KM_RAD, slot);
    for (i32 k = 0; k < n; ++k) {
      cUnit* w = near[k];
      if (w->IsCarried()) continue;
      i32 ws = g_UnitPool.IndexOfMemory(w);
      i32 gu = g_aiGroupOf[u_i], gw = g_aiGroupOf[ws];
      if (gu >= 0 && gw < 0) {
        pushHead(gu, ws);
      } else if (gu < 0 && gw >= 0) {
        pushHead(gw, u_i);
      } else if (gu >= 0 && gw >= 0) {
        if (gu == gw) continue;
        // Relabels the units of gw before its list is hung on the end of gu's. Clearing the head
        // afterwards frees that group number for reuse.
        for (i32 s = g_aiGroupHead[gw]; s >= 0; s = g_aiNextInGroup[s]) g_aiGroupOf[s] = i16(gu);
        g_aiNextInGroup[g_aiGroupTail[gu]] = g_aiGroupHead[gw];
        g_aiGroupTail[gu] = g_aiGroupTail[gw];
        g_aiGroupHead[gw] = g_aiGroupTail[gw] = -1;
      } else {
        // A free number exists, because each group in use holds at least one unit and this unit is
        // in none.
        i32 g = 0;
        while (g_aiGroupHead[g] >= 0) ++g;
        g_aiGroupHead[g] = i16(u_i);
        g_aiNextInGroup[u_i] = i16(ws);
        g_aiNextInGroup[ws] = -1;
        g_aiGroupTail[g] = i16(ws);
        g_aiGroupOf[u_i] = g_aiGroupOf[ws] = i16(g);
      }
    }
  }
  cUnit* members[STACK_MEMBER_LIMIT];
  for (u32 g = 0; g < UNIT_POOL_COUNT; ++g) {
    if (g_aiGroupHead[g] < 0) continue;
    i32 n = 0;
    // Units beyond the limit are left out of the sort and keep position 0 and size 1 from the
    // reset.
    for (i32 s = g_aiGroupHead[g]; s >= 0 && n < STACK_MEMBER_LIMIT; s = g_aiNextInGroup[s])
      members[n++] = g_UnitPool.GetByIndex(s);
    // Stable exchange sort by ascending key.
    for (i32 a = 1; a < n; ++a)
      for (i32 b = a; b > 0 && members[b - 1]->m_fStackKey > members[b]->m_fStackKey; --b) {
        cUnit* t = members[b - 1];
        members[b - 1] = members[b];
        members[b] = t;
      }
    for (i32 k = 0; k < n; ++k) {
      cUnit* m = members[k];
      m->m_nStackPosition = u8(k);
      m->m_nStackSize = u8(n);
      // Offset by one, since 0 stands for a unit without a stack.
      m->m_nStackId = u16(g + 1);
      m->m_nFlagsC |= UNIT_C_STACKED;
      if (k + 1 < n) m->m_nFlagsD |= UNIT_D_STACKED_NOT_LAST;
    }
  }
  FOR_EACH_LIVE_UNIT(u) {
    // A lone unit returns to its default key, but not while it is highlighted or near the cursor.
    if (!(u->m_nFlagsC & UNIT_C_STACKED) && !(u->m_nFlagsA & (ENTITY_A_HIGHLIGHT | ENTITY_A_NEAR_CURSOR)))
      u->SetDefaultStackKey();
  }
}

void RemoveDeadUnits(i32) {
  FOR_EACH_LIVE_UNIT(u) {
    bool dead = u->m_fStrength <= 0.0f;
    bool offScreen = (u->m_nFlagsD & UNIT_D_REMOVE_OFF_SCREEN) && !(u->m_nFlagsA & ENTITY_A_ON_SCREEN);
    if (!dead && !offScreen) continue;
    // Reported while the unit still exists, also when it is removed for being off screen. Its
    // cargo is destroyed before it, as the unit is needed to find the cargo.
    NotifyArmyDestroyed(u);
    // Battles drop the stale handles in their end check.
    if (cUnit* cargo = u->GetCargoUnit(THREAD_SLOT_MAIN)) DestroyUnit(cargo);
    DestroyUnit(u);
  }
}

// A unit at 0.999 or more counts as full; this is also what stops MergeUnits from filling a unit
// further once it reaches 1.
static bool CanMergePair(const cUnit* a, const cUnit* b) {
  return a->m_nType == b->m_nType && !IsSeaUnitType(a->m_nType) && a->m_iBattle < 0 && b->m_iBattle < 0 &&
         a->m_fStrength < 0.999f && b->m_fStrength < 0.999f && Dist3(a->m_afPosition, b->m_afPosition) < 0.0031415927f;
}

bool CanMergeAnyUnits(i32 count, cUnit** units) {
  for (i32 i = 0; i < count; ++i)
    for (i32 j = i + 1; j < count; ++j)
      if (CanMergePair(units[i], units[j])) return true;
  return false;
}

void MergeUnits(i32* count, cUnit** units) {
  for (i32 i = 0; i < *count; ++i) {
    for (i32 j = i + 1; j < *count;) {
      cUnit* a = units[i];
      cUnit* b = units[j];
      if (!CanMergePair(a, b)) {
        ++j;
        continue;
      }
      // Strength is moved, not lost: 0.7 and 0.6 become 1.0 and 0.3, while 0.4 and 0.5 become a
      // single unit of 0.9.
      if (b->m_fStrength > 1.0f - a->m_fStrength) {
        b->m_fStrength -= 1.0f - a->m_fStrength;
        a->m_fStrength = 1.0f;
        ++j;
      } else {
        a->m_fStrength += b->m_fStrength;
        DestroyUnit(b);
        // Closes the gap in the caller's array; j stays put because the next unit has moved into
        // its place.
        for (i32 k = j; k + 1 < *count; ++k) units[k] = units[k + 1];
        --*count;
      }
    }
  }
}

void ReassignUnitsOwner(u8 from, u8 to) {
  FOR_EACH_LIVE_UNIT(u) {
    if (u->m_nOwner == from) u->m_nOwner = to;
  }
}

i32 GetFreeUnitCapacity(bool smallReserve) {
  i32 n = i32(UNIT_POOL_COUNT) - i32(g_UnitPool.m_nLiveCount);
  FOR_EACH_FACILITY(f) {
    // Units still in production are counted as if they already held a slot.
    if (f->CanProduce()) n -= i32(static_cast<cConstructionFacility*>(f)->CountProductionItems());
  }
  n -= smallReserve ? 100 : 200;
  return n < 0 ? 0 : n;
}

void SetAllUnitsHidden(bool hidden) {
  FOR_EACH_LIVE_UNIT(u) {
    if (hidden) u->m_nFlagsB |= ENTITY_B_HIDDEN;
    else u->m_nFlagsB &= ~ENTITY_B_HIDDEN;
  }
}

void ClearUnitRenderSheetPointers(i32) {
  FOR_EACH_LIVE_UNIT(u) {
    u->m_pMiniRender = nullptr;
    u->m_pPanelMiniRender = nullptr;
  }
}

// Highest key first, the reverse of the order in which UpdateUnitStacks numbers positions.
bool CompareUnitsByStackKey(const cUnit* a, const cUnit* b) { return a->m_fStackKey > b->m_fStackKey; }

bool CompareFacilitiesByListOrder(const cFacility* a, const cFacility* b) {
  static const i32 kRank[7] = {0, 5, 1, 2, 3, 4, 0};
  auto key = [](const cFacility* f) {
    // The slot adds less than 1, so the rank decides and the slot breaks ties. Type 1 in slot 512
    // gives (5 + 0.5) / 7, about 0.79, above anything of rank 4.
    return (f32(kRank[f->m_nType < 7 ? f->m_nType : 0]) + f32(f->m_nPoolIndex & 1023) / 1024.0f) / 7.0f;
  };
  return key(a) > key(b);
}

// Expects the list by descending key. Looks for the place among units of the same type that fits
// the unit's position best, and leaves the key alone unless there are at least two others of that
// type.
void cUnit::ChooseStackKeyAmong(cUnit** list, i32 n) {
  i32 f = -1, l = -1;
  for (i32 k = 0; k < n; ++k)
    if (list[k] != this && list[k]->m_nType == m_nType) {
      if (f < 0) f = k;
      l = k;
    }
  if (f < 0 || f == l) return;
  bool above = m_fStackKey > list[f]->m_fStackKey;
  bool below = m_fStackKey < list[l]->m_fStackKey;
  i32 i = -1;
  if (!above && !below)
    for (i32 k = f; k <= l; ++k)
      if (list[k]->m_nType == m_nType && !(list[k]->m_fStackKey > m_fStackKey)) {
        i = k;
        break;
      }
  f32 dFirst = Dist3(m_afPosition, list[f]->m_afPosition);
  f32 dLast = Dist3(m_afPosition, list[l]->m_afPosition);
  // The place the unit already holds gets a small bonus, so slight movements do not make it change
  // places back and forth.
  if (above) dFirst -= 0.007853982f;
  if (below) dLast -= 0.007853982f;
  f32 best = 1e30f;
  i32 bestJ = f;
  for (i32 j = f; j < l; ++j) {
    // The detour of passing through this unit on the way between two neighbours; it is 0 when the
    // unit lies on the line between them.
    f32 c = Dist3(list[j + 1]->m_afPosition, m_afPosition) + Dist3(list[j]->m_afPosition, m_afPosition) -
            Dist3(list[j + 1]->m_afPosition, list[j]->m_afPosition);
    if (j == i) c -= 0.007853982f;
    if (c < best) {
      best = c;
      bestJ = j;
    }
  }
  if (dFirst > dLast) {
    if (!below) m_fStackFraction = list[l]->m_fStackFraction * RandomFloat(0.9f, 0.95f);
  } else if (best > dFirst) {
    if (!above) {
      f32 r = RandomFloat(0.9f, 0.95f);
      // Lands slightly above the first unit but below 1: a fraction of 0.6 with r = 0.9 gives
      // 0.64.
      m_fStackFraction = list[f]->m_fStackFraction * r + (1.0f - r);
    }
  } else if (i != bestJ) {
    f32 r = RandomFloat(0.2f, 0.8f);
    m_fStackFraction = r * list[bestJ]->m_fStackFraction + (1.0f - r) * list[bestJ + 1]->m_fStackFraction;
  }
  static const f32 kBase[10] = {0, 0, 0.4f, 0.7f, 0.76f, 0.82f, 0.82f, 0.88f, 0.88f, 0.94f};
  static const f32 kSlope[10] = {0, 0.4f, 0.3f, 0.06f, 0.06f, 0, 0.06f, 0, 0.06f, 0.06f};
  u8 t = m_nType < 10 ? m_nType : 0;
  // Each type has its own band of keys, so a fraction from 0 to 1 moves a unit among its own kind.
  // Type 2 spans 0.4 to 0.7 and type 3 goes on from 0.7 to 0.76.
  m_fStackKey = kSlope[t] * m_fStackFraction + kBase[t];
}
