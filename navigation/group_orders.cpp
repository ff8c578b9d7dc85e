/*
 * Turns one move, attack or stop command for a list of units into an order for each unit, either a
 * live task or a record in the computer players' buffer. A move first routes the members into a
 * scratch block picked by thread slot, then reads times and distances back from it to set speeds,
 * so routing must finish before the first order goes out. Attacks skip routing and pace units by
 * straight-line distance. Groups are cut to GROUP_ORDER_LIMIT; members beyond it get no order.
 */
#include "navigation/group_orders.h"

#include "navigation/ai/ai_orders.h"
#include "world/air_bases.h"
#include "world/battles.h"
#include "world/routes.h"
#include "world/tasks.h"
#include "world/unit_types.h"
#include "world/units.h"
#include "world/vec3_local.h"
#include "world/world_links.h"

namespace {
// Parallel arrays indexed by a unit's place in the group. Entries are reused between calls, so a
// route or path is valid only where m_abKind says it was filled this time.
struct cGroupScratch {
  cWorldRoute m_aRoutes[GROUP_ORDER_LIMIT];
  cFlightPath m_aPaths[GROUP_ORDER_LIMIT];
  f32 m_afDist[GROUP_ORDER_LIMIT];
  f32 m_afTime[GROUP_ORDER_LIMIT];
  u8 m_abKind[GROUP_ORDER_LIMIT];  // 0 not routed, 1 route, 2 flight path
};
// One block per thread slot; slot numbers out of range share block 0, so two threads must not
// order groups through the same block at once.
cGroupScratch g_aScratch[THREAD_SLOT_COUNT];

// Fighters and bombers leave their battle before they take a group order.
void TakePlaneOutOfBattle(cUnit* u, i32 slot) {
  // Has to run before RouteGroup, which skips any unit that still has a battle index. Ground units
  // keep theirs and so stay out of the order.
  if (!u->IsPlane() || u->m_iBattle < 0) return;
  if (slot == THREAD_SLOT_AI) {
    u->m_iBattle = -1;
  } else if (IsNetworkGameClient()) {
    u->m_nFlagsE |= UNIT_E_TASK_CHANGED | UNIT_E_LEFT_BATTLE;
    u->m_iBattle = -1;
  } else {
    u->LeaveBattle(slot);
  }
}

// Only carriers within the same group count, and the range is that of the fighter type, with a
// distance equal to it accepted.
bool HasCarrierNear(cUnit** units, i32 count, const cUnit* fighter) {
  f32 range = g_aUnitTypes[UNIT_FIGHTER].m_fAirRange;
  for (i32 i = 0; i < count; ++i)
    if (units[i]->m_nType == UNIT_CARRIER && Dist3(units[i]->m_afPosition, fighter->m_afPosition) <= range) return true;
  return false;
}

// Leaves kind 0 for units in battle, of invalid type, excluded by airOnly or without a route;
// callers give those no order. dest is writable because mode 4 can move it.
void RouteGroup(cUnit** units, i32 count, f32 dest[3], i32 mode, bool airOnly, i32 slot, cGroupScratch& s) {
  for (i32 i = 0; i < count; ++i) {
    cUnit* u = units[i];
    s.m_abKind[i] = 0;
    s.m_afDist[i] = 0;
    s.m_afTime[i] = 0;
    if (u->m_iBattle >= 0 || !IsValidUnitType(u->m_nType)) continue;
    const cUnitType& ty = g_aUnitTypes[u->m_nType];
    if (ty.m_nMoveClass == MOVE_AIR) {
      bool direct = (u->m_nType == UNIT_FIGHTER && HasCarrierNear(units, count, u)) ||
                    (static_cast<cPlane*>(u)->m_nPlaneFlags & 1);
      if (!PlanFlightPath(u->m_nOwner, u->m_afPosition, dest, &s.m_aPaths[i], u->m_nType == UNIT_BOMBER, direct, slot))
        continue;
      // In mode 4 the end of this plane's path becomes the destination for the members after it in
      // the array, so the order of units matters; earlier members keep the old one.
      if (mode == 4 && s.m_aPaths[i].m_nWaypoints > 0) Copy3(dest, s.m_aPaths[i].m_aafWaypoints[s.m_aPaths[i].m_nWaypoints - 1]);
      s.m_abKind[i] = 2;
      s.m_afDist[i] = s.m_aPaths[i].GetLength(u->m_afPosition);
    } else {
      if (airOnly) continue;
      // Armies of a group start near each other: the cache answers the later ones.
      if (!FindRouteCached(u->m_afPosition, dest, &s.m_aRoutes[i], mode == 2, slot)) continue;
      s.m_abKind[i] = 1;
      s.m_afDist[i] = s.m_aRoutes[i].GetLength(u->m_afPosition);
    }
    // A type without speed gets time 0, which avoids the division and makes OrderGroupMove pass
    // over it.
    s.m_afTime[i] = ty.m_fSpeed > 0 ? s.m_afDist[i] / ty.m_fSpeed : 0.0f;
  }
}

// Leaves the unit alone and returns false unless it has a replaceable task and doesn't refuse
// group moves. The caller must have checked that kind is not 0, since anything but 1 is taken as a
// flight path.
bool GiveLiveOrder(cUnit* u, const cGroupScratch& s, i32 i, f32 speed, bool hold, u8 purpose, i32 slot) {
  cTask* t = u->GetTask();
  if (!t || !(t->m_nFlags & TASK_FLAG_REPLACEABLE) || (u->m_nFlagsE & UNIT_E_REFUSES_GROUP_MOVE)) return false;
  if (hold) return u->SetTaskWait(slot);
  if (s.m_abKind[i] == 1) return u->SetTaskFollowPath(slot, s.m_aRoutes[i], speed, purpose);
  return u->SetTaskFollowFlightPath(slot, s.m_aPaths[i], speed, purpose);
}
// The same order as a record of the computer players' order buffer.
bool GiveAIOrder(cUnit* u, const cGroupScratch& s, i32 i, f32 speed, bool hold, u8 purpose, i32 slot) {
  if (hold) return AIOrderWait(u, slot);
  if (s.m_abKind[i] == 1) {
    cTaskFollowPath t;
    // Assigns just the cRoute part; whatever else m_Route holds stays as constructed.
    static_cast<cRoute&>(t.m_Route) = s.m_aRoutes[i];
    t.m_fSpeed = speed;
    t.m_nPurpose = purpose;
    return AIOrderTask(u, t, slot);
  }
  cTaskFollowFlightPath t;
  t.m_Path = s.m_aPaths[i];
  t.m_fSpeed = speed;
  t.m_nPurpose = purpose;
  return AIOrderTask(u, t, slot);
}
}  // namespace

bool IsNetworkGameClient() { return IsWorldNetClient(); }

void OrderGroupMove(cUnit** units, i32 count, const f32 destIn[3], i32 mode, bool airOnly, f32 maxSpeed, bool holdAhead,
                    u8 purpose, i32 slot, bool toAIBuffer) {
  if (count > GROUP_ORDER_LIMIT) count = GROUP_ORDER_LIMIT;
  if (count <= 0) return;
  cGroupScratch& s = g_aScratch[slot >= 0 && slot < THREAD_SLOT_COUNT ? slot : 0];
  for (i32 i = 0; i < count; ++i) TakePlaneOutOfBattle(units[i], slot);
  f32 dest[3];
  Copy3(dest, destIn);
  RouteGroup(units, count, dest, mode, airOnly, slot, s);
  i32 nearest = -1, slowest = -1;
  f32 nearestD = 10000000.0f;
  for (i32 i = 0; i < count; ++i) {
    if (!s.m_abKind[i]) continue;
    if (s.m_afDist[i] < nearestD) {
      nearestD = s.m_afDist[i];
      nearest = i;
    }
    if (slowest < 0 || s.m_afTime[i] > s.m_afTime[slowest]) slowest = i;
  }
  if (slowest < 0) return;
  // T is the shared arrival time, set by the slowest member. Distances 0.2 at speed 40 and 0.1 at
  // speed 50 give times 0.005 and 0.002, so T is 0.005.
  f32 T = s.m_afTime[slowest];
  f32 D = s.m_afDist[slowest];
  f32 sp = g_aUnitTypes[units[nearest]->m_nType].m_fSpeed;
  // The cap is applied through the nearest unit and can only lengthen T. With maxSpeed 10 in that
  // example, 0.1 / 10 raises T to 0.01; the farther unit then moves at 20, above the cap. A cap of
  // 0 leaves T alone.
  if (maxSpeed < sp) sp = maxSpeed;
  if (sp > 0 && nearestD / sp > T) T = nearestD / sp;
  for (i32 i = 0; i < count; ++i) {
    if (!s.m_abKind[i]) continue;
    cUnit* u = units[i];
    f32 typeSpeed = g_aUnitTypes[u->m_nType].m_fSpeed;
    // Also drops types without speed, so typeSpeed is above zero in the divisions below.
    if (s.m_afTime[i] == 0) continue;  // already there
    // Equals distance over T: with T 0.005 the nearer unit gets 0.002 / 0.005 * 50 = 20 and covers
    // 0.1 in exactly T.
    f32 v = T > 0 ? s.m_afTime[i] / T * typeSpeed : typeSpeed;
    // A ground unit waits instead of slowing down when it leads by more than the margin both in
    // distance and in time, the latter being the margin travelled at its own speed. The slowest
    // member can't be held, as its distance is D itself.
    bool hold = holdAhead && s.m_abKind[i] == 1 && s.m_afDist[i] < D - 0.03141593f &&
                s.m_afTime[i] < T - 0.03141593f / typeSpeed;
    if (toAIBuffer) GiveAIOrder(u, s, i, v, hold, purpose, slot);
    else GiveLiveOrder(u, s, i, v, hold, purpose, slot);
  }
}

void OrderGroupMoveForAI(cUnit** units, i32 count, const f32 dest[3], i32 mode, bool airOnly, u8 activity, f32 maxSpeed,
                         i32 slot) {
  // Marks are set before routing, so units that end up without a route carry the new activity too.
  for (i32 i = 0; i < count && i < GROUP_ORDER_LIMIT; ++i) {
    units[i]->m_nFlagsC |= UNIT_C_AI_ORDERED;
    units[i]->m_nAIActivity = activity;
  }
  OrderGroupMove(units, count, dest, mode, airOnly, maxSpeed, true, 0, slot, true);
}

// Each unit goes at its type's full speed with no waiting. Planes aren't taken out of battle here,
// so those still fighting are skipped by RouteGroup.
void OrderGroupMoveUnsynchronised(cUnit** units, i32 count, const f32 destIn[3], i32 mode, bool airOnly, i32 slot,
                                  bool toAIBuffer) {
  if (count > GROUP_ORDER_LIMIT) count = GROUP_ORDER_LIMIT;
  if (count <= 0) return;
  cGroupScratch& s = g_aScratch[slot >= 0 && slot < THREAD_SLOT_COUNT ? slot : 0];
  f32 dest[3];
  Copy3(dest, destIn);
  RouteGroup(units, count, dest, mode, airOnly, slot, s);
  for (i32 i = 0; i < count; ++i) {
    if (!s.m_abKind[i]) continue;
    const f32 speed = g_aUnitTypes[units[i]->m_nType].m_fSpeed;
    if (toAIBuffer) GiveAIOrder(units[i], s, i, speed, false, 0, slot);
    else GiveLiveOrder(units[i], s, i, speed, false, 0, slot);
  }
}

void OrderGroupAttack(cUnit** units, i32 count, cUnit* target, i32 slot) {
  if (count > GROUP_ORDER_LIMIT) count = GROUP_ORDER_LIMIT;
  if (count <= 0 || !target) return;
  PoolHandle h = g_UnitPool.GetHandle(target);
  // Once the first unit's owner already has a unit in the target's battle, there is no common
  // arrival to wait for and all go at full speed.
  bool joined = target->m_iBattle >= 0 && BattleHasPlayerUnit(slot, units[0]->m_nOwner, target->m_iBattle);
  f32 M = 0;
  f32 times[GROUP_ORDER_LIMIT];
  for (i32 i = 0; i < count; ++i) {
    const cUnitType& ty = g_aUnitTypes[units[i]->m_nType];
    times[i] = ty.m_fSpeed > 0 ? Dist3(units[i]->m_afPosition, target->m_afPosition) * 6366.1978f / (ty.m_fSpeed * 24.0f) : 0;
    // Ground units alone set the pace. Planes that would arrive sooner are slowed to match, and a
    // group of planes only leaves M at 0 and flies at full speed.
    if (ty.m_nMoveClass != MOVE_AIR && times[i] > M) M = times[i];
  }
  for (i32 i = 0; i < count; ++i) {
    cUnit* u = units[i];
    TakePlaneOutOfBattle(u, slot);
    if (u->m_iBattle >= 0) continue;
    f32 typeSpeed = g_aUnitTypes[u->m_nType].m_fSpeed;
    // With M = 2, a unit needing 0.5 at type speed 40 is sent at 10. The times are used only as
    // ratios, so their unit cancels out.
    f32 speed = (!joined && M > 0 && times[i] < M) ? times[i] / M * typeSpeed : typeSpeed;
    cTaskAttack* t = static_cast<cTaskAttack*>(CreateTask(TASK_ATTACK));
    if (!t) continue;
    t->SetTargetFromPosition(u, target, h, speed, 0.0f, 0.0f);
    SetOrAppendUnitTask(u, t, false);
  }
}

void OrderGroupStop(cUnit** units, i32 count, u8 activity, i32 slot) {
  for (i32 i = 0; i < count && i < GROUP_ORDER_LIMIT; ++i) {
    units[i]->m_nAIActivity = activity;
    AIOrderWait(units[i], slot);
  }
}

void RestoreGroupMoveSpeeds() {
  FOR_EACH_LIVE_UNIT(u) {
    if (!(u->m_nFlagsE & UNIT_E_SPEED_SCALED)) continue;
    // Cleared before the task checks, so a unit whose task can't be changed isn't looked at again
    // until the flag is set anew.
    u->m_nFlagsE &= ~UNIT_E_SPEED_SCALED;
    cTask* t = u->GetTask();
    if (!t || !(t->m_nFlags & TASK_FLAG_REPLACEABLE) || (u->m_nFlagsE & UNIT_E_REFUSES_GROUP_MOVE)) continue;
    f32 typeSpeed = g_aUnitTypes[u->m_nType].m_fSpeed;
    if (t->m_nType == TASK_FOLLOW_PATH) {
      static_cast<cTaskFollowPath*>(t)->m_fSpeed = typeSpeed;
      u->m_nFlagsE |= UNIT_E_TASK_CHANGED;
    } else if (t->m_nType == TASK_FOLLOW_FLIGHT_PATH) {
      static_cast<cTaskFollowFlightPath*>(t)->m_fSpeed = typeSpeed;
      u->m_nFlagsE |= UNIT_E_TASK_CHANGED;
    } else if (t->m_nType == TASK_ATTACK) {
      cTaskAttack* a = static_cast<cTaskAttack*>(t);
      if (a->m_fSpeed != typeSpeed) {
        a->m_fSpeed = typeSpeed;
        // The child task goes together with the old speed, so nothing started under it carries on;
        // an attack already at type speed keeps its child.
        DeleteTaskIndex(&a->m_iChild);
        u->m_nFlagsE |= UNIT_E_TASK_CHANGED;
      }
    }
  }
}
