#include "navigation/ai/ai_army_attacks.h"

#include <cmath>

#include "core/math_random.h"
#include "core/vec3.h"
#include "navigation/ai/ai_orders.h"
#include "navigation/ai/ai_passes.h"
#include "navigation/ai/ai_pipeline.h"
#include "navigation/ai/ai_snapshot.h"
#include "navigation/ai/ai_state.h"
#include "navigation/distance_tables.h"
#include "navigation/map_graph.h"
#include "world/battle_estimator.h"
#include "world/battles.h"
#include "world/diplomacy.h"
#include "world/tasks.h"
#include "world/unit_types.h"
#include "world/units.h"

cAIAttackPlan g_aAIAttackPlans[AI_ATTACK_PLAN_CAPACITY];
u32 g_nAIAttackPlans = 0;
u32 g_anAIAttackPlanFirst[64];
u32 g_anAIAttackPlanCount[64];
cUnit* g_apAIAttackMembers[AI_ATTACK_MEMBER_CAPACITY];
u32 g_nAIAttackMembers = 0;
f32 g_aafAIAttackDirections[AI_ATTACK_DIRECTION_CAPACITY][3];
u32 g_nAIAttackDirections = 0;

namespace {
constexpr f32 kTwoPi = 6.2831853f;
constexpr f32 kClusterRadius = 0.007853982f;  // 50 km: one target stands for its owner's armies around it
constexpr f32 kLateHelper = 1.0f;             // helpers of the target arriving later than this are left out
constexpr f32 kEncircleInfantryDays = 2.5f;
constexpr f32 kArmorOnInfantryDays = 1.0f;
constexpr f32 kEncircleArmorDays = 1.3f;
constexpr f32 kOwnHelperDays = 7.0f;
constexpr f32 kEnemyHelperDays = 2.8f;
constexpr f32 kNeutralHelperDays = 0.1f;
constexpr f32 kAssignedReinforcementDays = 1.4f;
constexpr f32 kFreeReinforcementDays = 4.9f;
constexpr f32 kSurplusReinforcementDays = 3.5f;
constexpr f32 kNoDays = 10000000.0f;
// Attack orders close in all the way; the extra value is not read by the task.
constexpr f32 kStandOff = 0.0f, kExtra = 0.0f;

bool IsLandArmy(const cUnit* u) { return u->m_nType == UNIT_INFANTRY || u->m_nType == UNIT_CAVALRY; }
f32 TypeSpeed(const cUnit* u) { return IsValidUnitType(u->m_nType) ? g_aUnitTypes[u->m_nType].m_fSpeed : 0.0f; }
u32 PointOf(const cUnit* u) { return u->m_iRoutePoint >= 0 ? u32(u->m_iRoutePoint) : STRATEGIC_POINT_COUNT; }
bool IsOrdered(const cUnit* u) { return (u->m_nFlagsC & UNIT_C_AI_ORDERED) != 0; }
i32 DoublingOwner(const cUnit* target) {
  return (target->m_nFlagsC & UNIT_C_NEAR_FRIENDLY_CITY) ? target->m_nOwner : -1;
}

// The straight line from an army to a point at its speed: never longer than its way there.
f32 StraightDays(const cUnit* u, u32 point) {
  const f32 speed = TypeSpeed(u);
  if (!(speed > 0.0f) || point >= STRATEGIC_POINT_COUNT) return kNoDays;
  return Dist3(u->m_afPosition, g_aStrategicPoints[point].m_afPos) * 6366.1978f / (24.0f * speed);
}

bool DaysTo(const cUnit* u, u32 point, f32* days, i32 slot) {
  return point < STRATEGIC_POINT_COUNT && AITravelDaysToPoint(u, point, days, slot);
}

// The weight of an army that is d route units from a point: 1 there, falling to 0 at 4.2 days.
f32 ThreatWeight(u32 d, f32 speed) {
  const f32 days = f32(d) * 6366.1978f / (speed * 480000.0f);
  return 1.0f - days * 0.23809522f;
}

// Armies LandThreatNearPoints weighs: live infantry and armor with a point and a speed.
bool IsThreatArmy(const cUnit* u) {
  return AIIsLive(u) && IsLandArmy(u) && u->m_nOwner < 64 && u->m_iRoutePoint >= 0 && TypeSpeed(u) > 0.0f;
}

f32 OwnMinusOthers(const f32 out[64], i32 nation) {
  f32 others = 0;
  for (i32 o = 0; o < 64; ++o)
    if (o != nation) others += out[o];
  return (nation >= 0 && nation < 64 ? out[nation] : 0.0f) - others;
}

bool OrderAttack(cUnit* army, cUnit* target, const f32* direction, i32 slot) {
  cTaskAttack t;
  if (direction)
    t.SetTargetWithDirection(direction, AIUnitHandle(target), TypeSpeed(army), kStandOff, kExtra);
  else
    t.SetTargetFromPosition(army, target, AIUnitHandle(target), TypeSpeed(army), kStandOff, kExtra);
  Copy3(t.m_afPlannedTarget, target->m_afPosition);
  return AIOrderTask(army, t, slot);
}

// --- The army lists of a pass ------------------------------------------------------------------------
// Every owner's land armies and aircraft in slot order, and the enemy clusters: per owner and type
// (infantry, armor) the armies no earlier kept army of the group stands within 50 km of. Both depend
// only on the snapshot, so the nations of a pass share them; the nation's free armies (not ordered
// this pass, no garrison) are taken from its own list at each call.
u16 g_anOwnerPool[UNIT_POOL_COUNT];
u32 g_anOwnerFirst[65];
u16 g_anClusters[UNIT_POOL_COUNT];
u32 g_nClusters = 0;
bool g_bListsStale = true;
i32 g_iListsNation = 64;  // the nation of the last call in this pass
u16 g_anOwnPool[UNIT_POOL_COUNT];
u32 g_nOwnPool = 0;
i32 g_iPoolNation = -1;

// A grid of cubes over the globe's positions, for finding the clusters near an army.
constexpr f32 kCell = 0.1f;  // chord, about 640 km
constexpr i32 kGrid = 21;
constexpr u32 kCells = u32(kGrid * kGrid * kGrid);
i32 CellCoord(f32 x) {
  const i32 c = i32((x + 1.05f) / kCell);
  return c < 0 ? 0 : c >= kGrid ? kGrid - 1 : c;
}
u32 CellIndex(const f32 p[3]) { return u32((CellCoord(p[0]) * kGrid + CellCoord(p[1])) * kGrid + CellCoord(p[2])); }
u32 g_anCellFirst[kCells + 2];
u16 g_anClustersByCell[UNIT_POOL_COUNT];

bool IsGatherableLandAir(const cUnit* u) {
  return AIIsLive(u) && u->m_nOwner < 64 && ((g_UnitTypeMask_LandAir >> u->m_nType) & 1) && !u->IsCarried();
}

void BuildPassLists() {
  u32 perOwner[64] = {};
  static u16 gatherable[UNIT_POOL_COUNT];
  u32 n = 0;
  static i32 nextOfGroup[UNIT_POOL_COUNT];
  i32 groupHead[64][2];
  for (auto& g : groupHead) g[0] = g[1] = -1;
  g_nClusters = 0;
  for (i32 i = 0; i <= AIUnitHighestIndex(); ++i) {
    const cUnit* u = AIUnitByIndex(i);
    if (!IsGatherableLandAir(u)) continue;
    ++perOwner[u->m_nOwner];
    gatherable[n++] = u16(i);
    if (!IsLandArmy(u)) continue;
    i32& head = groupHead[u->m_nOwner][u->m_nType == UNIT_CAVALRY];
    bool near = false;
    for (i32 k = head; k >= 0 && !near; k = nextOfGroup[k])
      near = Dist3(AIUnitByIndex(g_anClusters[k])->m_afPosition, u->m_afPosition) <= kClusterRadius;
    if (near) continue;
    g_anClusters[g_nClusters] = u16(i);
    nextOfGroup[g_nClusters] = head;
    head = i32(g_nClusters++);
  }
  g_anOwnerFirst[0] = 0;
  for (i32 o = 0; o < 64; ++o) g_anOwnerFirst[o + 1] = g_anOwnerFirst[o] + perOwner[o];
  u32 fill[64];
  for (i32 o = 0; o < 64; ++o) fill[o] = g_anOwnerFirst[o];
  for (u32 k = 0; k < n; ++k) g_anOwnerPool[fill[AIUnitByIndex(gatherable[k])->m_nOwner]++] = gatherable[k];
  // The clusters with a strategic point by the cell of that point.
  static u32 cellOf[UNIT_POOL_COUNT];
  for (u32& c : g_anCellFirst) c = 0;
  for (u32 t = 0; t < g_nClusters; ++t) {
    const cUnit* u = AIUnitByIndex(g_anClusters[t]);
    cellOf[t] = u->m_iRoutePoint >= 0 ? CellIndex(g_aStrategicPoints[u->m_iRoutePoint].m_afPos) : kCells;
    ++g_anCellFirst[cellOf[t] + 1];
  }
  for (u32 c = 0; c < kCells; ++c) g_anCellFirst[c + 1] += g_anCellFirst[c];
  u32 cellFill[kCells];
  for (u32 c = 0; c < kCells; ++c) cellFill[c] = g_anCellFirst[c];
  for (u32 t = 0; t < g_nClusters; ++t)
    if (cellOf[t] < kCells) g_anClustersByCell[cellFill[cellOf[t]]++] = u16(t);
}

// --- The subset value ------------------------------------------------------------------------------
struct cThreatArmy {
  f32 m_fStrength;
  f32 m_fFixed;  // weight towards the nearest fixed point; very low when none is reached
  u32 m_nFirst;  // its weights towards optional points that beat the fixed one, best first
  u32 m_nCount;
  u8 m_nOwner;
};
struct cThreatEntry {
  u32 m_nBit;
  f32 m_fWeight;
};
constexpr f32 kNoWeight = -1.0e30f;
cThreatArmy g_aThreatArmies[UNIT_POOL_COUNT];
u32 g_nThreatArmies = 0;
cThreatEntry g_aThreatEntries[UNIT_POOL_COUNT * AI_SUBSET_GREEDY_LIMIT];
i32 g_iThreatNation = -1;

// Whether the army can be within 4.2 days of the point at all: the straight line (with a margin for
// the rounding of route units) already weighs nothing.
bool MayWeigh(const cUnit* u, u32 point) {
  const f32 chord = Dist3(g_aStrategicPoints[PointOf(u)].m_afPos, g_aStrategicPoints[point].m_afPos);
  const f32 lowUnits = chord * ROUTE_UNITS_PER_RADIAN * 0.98f;
  return ThreatWeight(u32(lowUnits), TypeSpeed(u)) > 0.0f;
}

// --- Plans -------------------------------------------------------------------------------------------
bool FitsPools(u32 members, u32 directions) {
  return g_nAIAttackMembers + members <= AI_ATTACK_MEMBER_CAPACITY &&
         g_nAIAttackDirections + directions <= AI_ATTACK_DIRECTION_CAPACITY;
}

void AddFormation(cAIAttackPlan* plan, i32 kind, cUnit* const* members, const f32 (*directions)[3], i32 n,
                  const bool* keep) {
  i32 count = 0;
  for (i32 i = 0; i < n; ++i) count += !keep || keep[i];
  if (count == 0 || plan->m_nFormations >= AI_ATTACK_FORMATION_CAPACITY) return;
  if (!FitsPools(u32(count), directions ? u32(count) : 0)) return;
  cAIFormation& f = plan->m_aFormations[plan->m_nFormations++];
  f.m_nKind = kind;
  f.m_nFirstMember = g_nAIAttackMembers;
  f.m_nFirstDirection = directions ? g_nAIAttackDirections : 0;
  f.m_nCount = count;
  for (i32 i = 0; i < n; ++i) {
    if (keep && !keep[i]) continue;
    g_apAIAttackMembers[g_nAIAttackMembers++] = members[i];
    if (directions) Copy3(g_aafAIAttackDirections[g_nAIAttackDirections++], directions[i]);
  }
}

// The nation's armies of one type among the plan's candidates arriving in less than the days.
i32 CollectOwnOfType(const cAIAttackPlan& plan, i32 nation, i32 type, f32 days, cUnit** out) {
  i32 n = 0;
  const cAICandidateList& c = plan.m_Candidates;
  for (i32 i = 0; i < c.m_nCount; ++i) {
    cUnit* u = c.m_apItems[i];
    if (u && u->m_nOwner == nation && u->m_nType == type && c.m_afScores[i] < days) out[n++] = u;
  }
  return n;
}

bool SharesBattleWithAPlan(const cUnit* target) {
  if (!AIBattle(target->m_iBattle)) return false;
  for (u32 p = 0; p < g_nAIAttackPlans; ++p)
    if (g_aAIAttackPlans[p].m_pTarget->m_iBattle == target->m_iBattle) return true;
  return false;
}

// Per cluster, the nation's free armies within the straight-line reach of a formation (the way is
// never shorter than the straight line): infantry within 2.5 days, armor within 1.0 and 1.3 days.
// Counted from each army over the clusters of the cells around it; valid under the call's stamp.
struct cReach {
  u32 m_nStamp;
  u8 m_nInfantry, m_nArmorNear, m_nArmor;
};
cReach g_aReach[UNIT_POOL_COUNT];
u32 g_nReachStamp = 0;

void CountFormationReach() {
  if (++g_nReachStamp == 0) {
    for (cReach& r : g_aReach) r.m_nStamp = 0;
    g_nReachStamp = 1;
  }
  for (u32 k = 0; k < g_nOwnPool; ++k) {
    const cUnit* u = AIUnitByIndex(g_anOwnPool[k]);
    if (!IsLandArmy(u) || !(TypeSpeed(u) > 0.0f)) continue;
    const f32 days = u->m_nType == UNIT_INFANTRY ? kEncircleInfantryDays : kEncircleArmorDays;
    const f32 reach = days * 24.0f * TypeSpeed(u) / 6366.1978f;
    const i32 span = i32(reach * 1.01f / kCell) + 1;
    const i32 c0 = CellCoord(u->m_afPosition[0]), c1 = CellCoord(u->m_afPosition[1]),
              c2 = CellCoord(u->m_afPosition[2]);
    for (i32 x = c0 - span; x <= c0 + span; ++x) {
      if (x < 0 || x >= kGrid) continue;
      for (i32 y = c1 - span; y <= c1 + span; ++y) {
        if (y < 0 || y >= kGrid) continue;
        for (i32 z = c2 - span; z <= c2 + span; ++z) {
          if (z < 0 || z >= kGrid) continue;
          const u32 cell = u32((x * kGrid + y) * kGrid + z);
          for (u32 e = g_anCellFirst[cell]; e < g_anCellFirst[cell + 1]; ++e) {
            const u32 t = g_anClustersByCell[e];
            const f32 d = StraightDays(u, PointOf(AIUnitByIndex(g_anClusters[t])));
            if (!(d < days)) continue;
            cReach& r = g_aReach[t];
            if (r.m_nStamp != g_nReachStamp) r = cReach{g_nReachStamp, 0, 0, 0};
            if (u->m_nType == UNIT_INFANTRY) {
              if (r.m_nInfantry < 255) ++r.m_nInfantry;
            } else {
              if (r.m_nArmor < 255) ++r.m_nArmor;
              if (d < kArmorOnInfantryDays && r.m_nArmorNear < 255) ++r.m_nArmorNear;
            }
          }
        }
      }
    }
  }
}

// Whether the cluster can become a plan at all: the nation fights in its battle, or enough of its
// free armies are within reach of a formation.
bool NationMayPlan(u32 cluster, const cUnit* target, i32 nation) {
  if (AIBattle(target->m_iBattle) && BattleSnapshotHasPlayerUnit(nation, target->m_iBattle)) return true;
  const cReach& r = g_aReach[cluster];
  if (r.m_nStamp != g_nReachStamp) return false;
  if (target->m_nType == UNIT_INFANTRY) return r.m_nInfantry >= 2 || r.m_nArmorNear >= 1;
  return target->m_nType == UNIT_CAVALRY && r.m_nArmor >= 2;
}

// The battle the target fights when its current task is a battle task, else -1.
i32 TargetBattle(const cUnit* target) {
  const cTask* t = AITaskByIndex(target->m_iTask);
  if (!t || t->m_nType != TASK_BATTLE) return -1;
  const i32 b = target->m_iBattle >= 0 ? target->m_iBattle : i32(static_cast<const cTaskBattle*>(t)->m_nBattle);
  return AIBattle(b) ? b : -1;
}

f32 Simulate(cUnit* const* a, const f32* daysA, i32 nA, cUnit* const* b, const f32* daysB, i32 nB, i32 doubling,
             i32* usedA, f32* enemyLoss, f32* ownLoss) {
  cBattleOutcome out{};
  i32 ua = 0, ub = 0;
  const bool doubleA = nA > 0 && doubling >= 0 && a[0]->m_nOwner == doubling;
  const bool doubleB = nB > 0 && doubling >= 0 && b[0]->m_nOwner == doubling;
  SimulateBattleOutcome(a, daysA, 0.0f, nA, &ua, b, daysB, nB, &ub, doubleA, doubleB, &out);
  if (usedA) *usedA = ua;
  if (enemyLoss) *enemyLoss = out.m_afValueLost[1];
  if (ownLoss) *ownLoss = out.m_afValueLost[0];
  return out.m_afValueLost[1] - out.m_afValueLost[0];
}

// Sides of an estimate: candidates (at most 100) and a battle's participants.
cUnit* g_apSideA[AI_CANDIDATE_CAPACITY + BATTLE_PARTICIPANT_CAPACITY];
f32 g_afDaysA[AI_CANDIDATE_CAPACITY + BATTLE_PARTICIPANT_CAPACITY];
cUnit* g_apSideB[AI_CANDIDATE_CAPACITY + BATTLE_PARTICIPANT_CAPACITY];
f32 g_afDaysB[AI_CANDIDATE_CAPACITY + BATTLE_PARTICIPANT_CAPACITY];
u32 g_anInSideB[UNIT_POOL_COUNT];  // stamp of the estimate that put the army on side B
u32 g_nSideStamp = 0;

// --- Issue --------------------------------------------------------------------------------------------
cAICandidateList g_aOwnLists[AI_ATTACK_PLAN_CAPACITY];
cAICandidateList g_aEnemyLists[AI_ATTACK_PLAN_CAPACITY];
u8 g_abSufficient[AI_ATTACK_PLAN_CAPACITY];
cUnit* g_apReleased[UNIT_POOL_COUNT];
u8 g_abOrderedBefore[UNIT_POOL_COUNT];  // per army slot: ordered before the reinforcements went out
}  // namespace

// --- Encirclement -------------------------------------------------------------------------------------

bool PlanEncirclement(const cUnit* target, cUnit* const* armies, i32 n, bool* retained, i32* retainedCount,
                      f32 (*directions)[3]) {
  *retainedCount = 0;
  if (!target || n < 2 || n > AI_CANDIDATE_CAPACITY) return false;
  // The tangent frame at the target: from the polar axis, or from the x axis at a pole.
  const f32* p = target->m_afPosition;
  f32 e1[3], e2[3];
  const f32 polar[3] = {0, 0, 1}, side[3] = {1, 0, 0};
  Cross3(polar, p, e1);
  if (!(Length3(e1) > 1e-4f)) Cross3(side, p, e1);
  Normalise3(e1);
  Cross3(p, e1, e2);
  Normalise3(e2);
  f32 theta[AI_CANDIDATE_CAPACITY], half[AI_CANDIDATE_CAPACITY], dist[AI_CANDIDATE_CAPACITY];
  for (i32 i = 0; i < n; ++i) {
    f32 off[3];
    Sub3(p, armies[i]->m_afPosition, off);
    const f32 a = Dot3(off, e1), b = Dot3(off, e2);
    dist[i] = std::sqrt(a * a + b * b);
    // An army on the target has no bearing and covers the whole circle.
    if (dist[i] > 0.0f) {
      theta[i] = AngleOfVector2D(a, b);
      const f32 h = (0.003926991f / dist[i] + 3.0415928f) * 0.5f;
      half[i] = h < kTwoPi ? h : kTwoPi;
    } else {
      theta[i] = 0.0f;
      half[i] = kTwoPi;
    }
  }
  // Bearing order (stable).
  i32 order[AI_CANDIDATE_CAPACITY];
  f32 key[AI_CANDIDATE_CAPACITY];
  for (i32 i = 0; i < n; ++i) {
    order[i] = i;
    key[i] = theta[i];
  }
  SortByKey(order, key, n);
  // The arcs must close the circle.
  const i32 first = order[0], last = order[n - 1];
  f32 s = theta[last] + half[last] - kTwoPi;
  if (s < 0.0f) s = 0.0f;
  for (i32 k = 0; k < n; ++k) {
    const i32 i = order[k];
    if (s < theta[i] - half[i]) return false;
    if (theta[i] + half[i] > s) s = theta[i] + half[i];
  }
  if (s - kTwoPi < theta[first] - half[first]) return false;
  // The farthest are let go, one at a time, while their neighbours' arcs still meet.
  bool keep[AI_CANDIDATE_CAPACITY];
  i32 position[AI_CANDIDATE_CAPACITY];  // place of each army in bearing order
  for (i32 k = 0; k < n; ++k) {
    keep[order[k]] = true;
    position[order[k]] = k;
  }
  i32 kept = n;
  i32 byDistance[AI_CANDIDATE_CAPACITY];
  f32 negDist[AI_CANDIDATE_CAPACITY];
  for (i32 i = 0; i < n; ++i) {
    byDistance[i] = i;
    negDist[i] = -dist[i];
  }
  SortByKey(byDistance, negDist, n);
  auto neighbour = [&](i32 i, i32 step) {
    i32 k = position[i];
    for (;;) {
      k = (k + step + n) % n;
      if (keep[order[k]] && order[k] != i) return order[k];
    }
  };
  auto arc = [](f32 from, f32 to) {
    f32 a = to - from;
    if (a < 0.0f) a += kTwoPi;
    return a >= kTwoPi ? a - kTwoPi : a;
  };
  for (i32 v = 0; v < n && kept > 3; ++v) {
    const i32 i = byDistance[v];
    const i32 prev = neighbour(i, -1), next = neighbour(i, 1);
    if (arc(theta[prev], theta[next]) < half[prev] + half[next]) {
      keep[i] = false;
      --kept;
    }
  }
  // The evenly spread directions start at the kept army with the widest room on its closer side.
  i32 chosen = -1;
  f32 widest = -1.0f;
  for (i32 k = 0; k < n; ++k) {
    const i32 i = order[k];
    if (!keep[i]) continue;
    const f32 before = arc(theta[neighbour(i, -1)], theta[i]), after = arc(theta[i], theta[neighbour(i, 1)]);
    const f32 room = before < after ? before : after;
    if (room > widest) {
      widest = room;
      chosen = i;
    }
  }
  f32 phi = theta[chosen];
  const f32 step = kTwoPi / f32(kept);
  for (i32 k = 0; k < n; ++k) {
    const i32 i = order[(position[chosen] + k) % n];
    retained[i] = keep[i];
    if (keep[i]) {
      const f32 sp = std::sin(phi), cp = std::cos(phi);
      for (i32 c = 0; c < 3; ++c) directions[i][c] = sp * e1[c] + cp * e2[c];
      phi += step;
    } else {
      Sub3(p, armies[i]->m_afPosition, directions[i]);
      if (!Normalise3(directions[i])) Copy3(directions[i], e2);
    }
  }
  *retainedCount = kept;
  return true;
}

// --- Plans ---------------------------------------------------------------------------------------------

bool BuildPlanFormations(i32, cAIAttackPlan* plan, i32 nation) {
  const cUnit* target = plan->m_pTarget;
  if (!target) return false;
  const i32 before = plan->m_nFormations;
  cUnit* armies[AI_CANDIDATE_CAPACITY];
  bool retained[AI_CANDIDATE_CAPACITY];
  f32 directions[AI_CANDIDATE_CAPACITY][3];
  i32 kept = 0;
  if (target->m_nType == UNIT_INFANTRY) {
    const i32 n = CollectOwnOfType(*plan, nation, UNIT_INFANTRY, kEncircleInfantryDays, armies);
    if (PlanEncirclement(target, armies, n, retained, &kept, directions))
      AddFormation(plan, AI_FORMATION_ENCIRCLE, armies, directions, n, retained);
    const i32 m = CollectOwnOfType(*plan, nation, UNIT_CAVALRY, kArmorOnInfantryDays, armies);
    AddFormation(plan, AI_FORMATION_NEAREST, armies, nullptr, m, nullptr);
  } else if (target->m_nType == UNIT_CAVALRY) {
    const i32 n = CollectOwnOfType(*plan, nation, UNIT_CAVALRY, kEncircleArmorDays, armies);
    if (PlanEncirclement(target, armies, n, retained, &kept, directions))
      AddFormation(plan, AI_FORMATION_ENCIRCLE, armies, directions, n, retained);
  }
  return plan->m_nFormations > before;
}

f32 EvaluateArmyAttack(cAIAttackPlan* plan, i32, i32 nation, i32 doubling, i32* ownUsed, f32* enemyLoss, f32* ownLoss) {
  cAICandidateList& c = plan->m_Candidates;
  c.Sort();
  i32 nA = 0, nB = 0;
  for (i32 i = 0; i < c.m_nCount; ++i) {
    cUnit* u = c.m_apItems[i];
    if (!u) continue;
    if (u->m_nOwner == nation) {
      g_apSideA[nA] = u;
      g_afDaysA[nA++] = c.m_afScores[i];
    } else if (nB == 0 || c.m_afScores[i] < kLateHelper) {
      g_apSideB[nB] = u;
      g_afDaysB[nB++] = c.m_afScores[i];
    }
  }
  return Simulate(g_apSideA, g_afDaysA, nA, g_apSideB, g_afDaysB, nB, doubling, ownUsed, enemyLoss, ownLoss);
}

f32 EvaluateJoinBattle(cAIAttackPlan* plan, i32, i32 nation, i32 battle, i32 doubling, f32* enemyLoss, f32* ownLoss) {
  if (enemyLoss) *enemyLoss = 0;
  if (ownLoss) *ownLoss = 0;
  const cBattle* b = AIBattle(battle);
  if (!b) return 0.0f;
  if (++g_nSideStamp == 0) {
    for (u32& s : g_anInSideB) s = 0;
    g_nSideStamp = 1;
  }
  i32 nA = 0, nB = 0;
  const i32 count = b->m_nCount < i32(BATTLE_PARTICIPANT_CAPACITY) ? b->m_nCount : i32(BATTLE_PARTICIPANT_CAPACITY);
  for (i32 i = 0; i < count; ++i) {
    cUnit* u = AIUnitByHandle(b->m_ahParticipants[i]);
    if (!AIIsLive(u)) continue;
    if (u->m_nOwner == nation) {
      g_apSideA[nA] = u;
      g_afDaysA[nA++] = 0.0f;
    } else {
      g_apSideB[nB] = u;
      g_afDaysB[nB++] = 0.0f;
      if (AIUnitSlot(u) >= 0) g_anInSideB[AIUnitSlot(u)] = g_nSideStamp;
    }
  }
  cAICandidateList& c = plan->m_Candidates;
  c.Sort();
  for (i32 i = 0; i < c.m_nCount; ++i) {
    cUnit* u = c.m_apItems[i];
    if (!u || u->m_nOwner == nation || (AIUnitSlot(u) >= 0 && g_anInSideB[AIUnitSlot(u)] == g_nSideStamp)) continue;
    if (nB > 0 && !(c.m_afScores[i] < kLateHelper)) continue;
    g_apSideB[nB] = u;
    g_afDaysB[nB++] = c.m_afScores[i];
    if (AIUnitSlot(u) >= 0) g_anInSideB[AIUnitSlot(u)] = g_nSideStamp;
  }
  SortByKey(g_apSideB, g_afDaysB, nB);
  return Simulate(g_apSideA, g_afDaysA, nA, g_apSideB, g_afDaysB, nB, doubling, nullptr, enemyLoss, ownLoss);
}

// --- Threat near points ---------------------------------------------------------------------------------

void LandThreatNearPoints(i32 slot, i32 n, const u32* points, f32 out[64]) {
  for (i32 o = 0; o < 64; ++o) out[o] = 0.0f;
  for (i32 i = 0; i <= AIUnitHighestIndex(); ++i) {
    const cUnit* u = AIUnitByIndex(i);
    if (!IsThreatArmy(u)) continue;
    u32 best = ROUTE_COST_UNREACHABLE;
    for (i32 k = 0; k < n; ++k) {
      if (points[k] >= STRATEGIC_POINT_COUNT) continue;
      const u32 d = GetStrategicPointDistance(points[k], PointOf(u), slot);
      if (d < best) best = d;
    }
    if (best == ROUTE_COST_UNREACHABLE) continue;
    const f32 w = ThreatWeight(best, TypeSpeed(u));
    if (w > 0.0f) out[u->m_nOwner] += u->m_fStrength * w;
  }
}

f32 ThreatSubsetValuePlain(i32 slot, i32 nation, const u32* fixed, i32 nFixed, const u32* optional, i32 nOptional,
                           u32 mask) {
  u32 points[AI_ATTACK_PLAN_CAPACITY];
  i32 n = 0;
  for (i32 i = 0; i < nFixed && n < i32(AI_ATTACK_PLAN_CAPACITY); ++i) points[n++] = fixed[i];
  for (i32 i = 0; i < nOptional && i < 32 && n < i32(AI_ATTACK_PLAN_CAPACITY); ++i)
    if (mask & (1u << i)) points[n++] = optional[i];
  f32 out[64];
  LandThreatNearPoints(slot, n, points, out);
  return OwnMinusOthers(out, nation);
}

// Each army's weight towards a set of points is that towards the nearest of them (the weight falls
// with the distance), so per army the weights towards the fixed points and towards each optional one
// are found once; a mask then takes, per army, the best of those its points allow, and the sums run
// over the armies in slot order as the plain sweep's do.
void PrepareThreatSubsetValue(i32 slot, i32 nation, const u32* fixed, i32 nFixed, const u32* optional, i32 nOptional) {
  g_nThreatArmies = 0;
  g_iThreatNation = nation;
  if (nOptional > i32(AI_SUBSET_GREEDY_LIMIT)) nOptional = i32(AI_SUBSET_GREEDY_LIMIT);
  u32 entries = 0;
  for (i32 i = 0; i <= AIUnitHighestIndex(); ++i) {
    const cUnit* u = AIUnitByIndex(i);
    if (!IsThreatArmy(u)) continue;
    const f32 speed = TypeSpeed(u);
    u32 nearestFixed = ROUTE_COST_UNREACHABLE;
    for (i32 k = 0; k < nFixed; ++k) {
      if (fixed[k] >= STRATEGIC_POINT_COUNT || !MayWeigh(u, fixed[k])) continue;
      const u32 d = GetStrategicPointDistance(fixed[k], PointOf(u), slot);
      if (d < nearestFixed) nearestFixed = d;
    }
    const f32 wFixed = nearestFixed == ROUTE_COST_UNREACHABLE ? kNoWeight : ThreatWeight(nearestFixed, speed);
    const f32 floor = wFixed > 0.0f ? wFixed : 0.0f;
    cThreatArmy& a = g_aThreatArmies[g_nThreatArmies];
    a.m_fStrength = u->m_fStrength;
    a.m_fFixed = wFixed;
    a.m_nOwner = u->m_nOwner;
    a.m_nFirst = entries;
    a.m_nCount = 0;
    for (i32 k = 0; k < nOptional; ++k) {
      if (optional[k] >= STRATEGIC_POINT_COUNT || !MayWeigh(u, optional[k])) continue;
      const u32 d = GetStrategicPointDistance(optional[k], PointOf(u), slot);
      if (d >= ROUTE_COST_UNREACHABLE) continue;
      const f32 w = ThreatWeight(d, speed);
      if (!(w > floor)) continue;
      // Best first (insertion keeps equal weights in point order).
      u32 at = entries + a.m_nCount;
      while (at > entries && g_aThreatEntries[at - 1].m_fWeight < w) {
        g_aThreatEntries[at] = g_aThreatEntries[at - 1];
        --at;
      }
      g_aThreatEntries[at] = cThreatEntry{u32(k), w};
      ++a.m_nCount;
    }
    if (a.m_nCount == 0 && !(wFixed > 0.0f)) continue;
    entries += a.m_nCount;
    ++g_nThreatArmies;
  }
}

f32 ThreatSubsetValue(void*, u32 mask) {
  f32 out[64] = {};
  for (u32 i = 0; i < g_nThreatArmies; ++i) {
    const cThreatArmy& a = g_aThreatArmies[i];
    f32 w = a.m_fFixed;
    for (u32 e = a.m_nFirst; e < a.m_nFirst + a.m_nCount; ++e)
      if (mask & (1u << g_aThreatEntries[e].m_nBit)) {
        w = g_aThreatEntries[e].m_fWeight;
        break;
      }
    if (w > 0.0f) out[a.m_nOwner] += a.m_fStrength * w;
  }
  return OwnMinusOthers(out, g_iThreatNation);
}

// --- Gathering ------------------------------------------------------------------------------------------

void AIForgetArmyAttackLists() { g_bListsStale = true; }

void PrepareAttackGathering(i32 nation) {
  // Within a pass the nations come in rising order; any other call (a test, a second look) rebuilds.
  if (g_bListsStale || nation <= g_iListsNation) BuildPassLists();
  g_bListsStale = false;
  g_iListsNation = nation;
  g_iPoolNation = nation;
  g_nOwnPool = 0;
  if (nation < 0 || nation >= 64) return;
  for (u32 k = g_anOwnerFirst[nation]; k < g_anOwnerFirst[nation + 1]; ++k) {
    const cUnit* u = AIUnitByIndex(g_anOwnerPool[k]);
    if (u && !IsOrdered(u) && !(u->m_nFlagsD & AI_FLAG_GARRISON)) g_anOwnPool[g_nOwnPool++] = g_anOwnerPool[k];
  }
}

void GatherPlanCandidates(cAICandidateList* list, i32 slot, u32 point, i32 nation, i32 owner) {
  list->Clear();
  if (point >= STRATEGIC_POINT_COUNT || owner < 0 || owner >= 64 || nation != g_iPoolNation) return;
  // The owner's armies and the nation's free ones, merged in slot order.
  u32 a = 0, b = g_anOwnerFirst[owner];
  const u32 bEnd = g_anOwnerFirst[owner + 1];
  while (a < g_nOwnPool || b < bEnd) {
    u32 index;
    if (b >= bEnd || (a < g_nOwnPool && g_anOwnPool[a] < g_anOwnerPool[b]))
      index = g_anOwnPool[a++];
    else {
      index = g_anOwnerPool[b++];
      if (a < g_nOwnPool && g_anOwnPool[a] == index) ++a;
    }
    cUnit* u = AIUnitByIndex(i32(index));
    f32 days = 0;
    if (!u) continue;
    if (AIArrivesWithin(u, point, AI_ATTACK_REACH_DAYS, &days, slot)) list->Add(u, days);
  }
  list->Sort();
}

// --- The passes -----------------------------------------------------------------------------------------

void AIPlanAttacksOnArmies(i32 slot, i32 nation) {
  g_nAIAttackPlans = 0;
  g_nAIAttackMembers = 0;
  g_nAIAttackDirections = 0;
  // The table holds one nation's plans at a time: no other range may point into it.
  for (i32 o = 0; o < 64; ++o) g_anAIAttackPlanFirst[o] = g_anAIAttackPlanCount[o] = 0;
  if (nation < 0 || nation >= 64) return;
  PrepareAttackGathering(nation);
  CountFormationReach();
  // Targets: the enemy clusters of owners at war with the nation.
  bool atWar[64];
  for (i32 o = 0; o < 64; ++o) atWar[o] = o != nation && AIRelation(o, nation) == RELATION_WAR;
  g_anAIAttackPlanFirst[nation] = 0;
  cAICandidateList participants;
  for (u32 t = 0; t < g_nClusters && g_nAIAttackPlans < AI_ATTACK_PLAN_CAPACITY; ++t) {
    if ((t & 31) == 31 && IsAIPassAborted()) return;
    cUnit* target = AIUnitByIndex(g_anClusters[t]);
    if (!AIIsLive(target) || target->m_nOwner >= 64 || !atWar[target->m_nOwner] || target->m_iRoutePoint < 0 ||
        SharesBattleWithAPlan(target) || !NationMayPlan(t, target, nation))
      continue;
    cAIAttackPlan& plan = g_aAIAttackPlans[g_nAIAttackPlans];
    plan.m_nKind = AI_PLAN_ATTACK_ARMY;
    plan.m_anUnused[0] = plan.m_anUnused[1] = 0;
    plan.m_pTarget = target;
    plan.ClearFormations();
    plan.m_nFlags = 0;
    GatherPlanCandidates(&plan.m_Candidates, slot, PointOf(target), nation, target->m_nOwner);
    GatherBattleParticipants(&participants, target);
    plan.m_Candidates.AddAll(participants);
    f32 own[3];
    TallyStrengths(plan.m_Candidates, own, nation, -1, 0, -1);
    if (!(own[AI_CLASS_STRIKE] + own[AI_CLASS_LINE] > 0.0f) || plan.m_Candidates.m_nCount < 2) continue;
    const i32 doubling = DoublingOwner(target);
    const i32 battle = TargetBattle(target);
    if (battle >= 0 && BattleSnapshotHasPlayerUnit(nation, battle)) {
      i32 used = 0;
      f32 lossB = 0, lossA = 0;
      const f32 r = EvaluateArmyAttack(&plan, slot, nation, doubling, &used, &lossB, &lossA);
      const f32 r2 = EvaluateJoinBattle(&plan, slot, nation, battle, doubling, &lossB, &lossA);
      if (!(r > r2) || used < 2) continue;
      plan.m_nKind = AI_PLAN_JOIN_BATTLE;
    } else {
      // The formations are weighed first (they are cheaper than the estimate); a plan that loses
      // gives its room in the pools back.
      const u32 members = g_nAIAttackMembers, directions = g_nAIAttackDirections;
      if (!BuildPlanFormations(slot, &plan, nation)) continue;
      i32 used = 0;
      f32 lossB = 0, lossA = 0;
      if (!(EvaluateArmyAttack(&plan, slot, nation, doubling, &used, &lossB, &lossA) > 0.0f)) {
        g_nAIAttackMembers = members;
        g_nAIAttackDirections = directions;
        continue;
      }
    }
    ++g_nAIAttackPlans;
    ++g_anAIAttackPlanCount[nation];
  }
}

void AIIssuePlannedAttacks(i32 slot, i32 nation) {
  if (nation < 0 || nation >= 64) return;
  const u32 first = g_anAIAttackPlanFirst[nation];
  const u32 end = first + g_anAIAttackPlanCount[nation];
  if (end > g_nAIAttackPlans || first >= end) return;
  // Reinforcing plans always go; of the others the subset that leaves the nation strongest.
  u32 fixedPoints[AI_ATTACK_PLAN_CAPACITY], optionalPoints[AI_ATTACK_PLAN_CAPACITY],
      optionalPlan[AI_ATTACK_PLAN_CAPACITY];
  i32 nFixed = 0, nOptional = 0;
  for (u32 p = first; p < end; ++p) {
    const cAIAttackPlan& plan = g_aAIAttackPlans[p];
    if (plan.m_nKind == AI_PLAN_JOIN_BATTLE)
      fixedPoints[nFixed++] = PointOf(plan.m_pTarget);
    else {
      optionalPlan[nOptional] = p;
      optionalPoints[nOptional++] = PointOf(plan.m_pTarget);
    }
  }
  u32 mask = 0;
  if (nOptional > 0 && nOptional <= i32(AI_SUBSET_GREEDY_LIMIT)) {
    PrepareThreatSubsetValue(slot, nation, fixedPoints, nFixed, optionalPoints, nOptional);
    mask = ChooseAttackSubset(u32(nOptional), ThreatSubsetValue, nullptr);
  }
  if (IsAIPassAborted()) return;
  bool executed[AI_ATTACK_PLAN_CAPACITY] = {};
  for (u32 p = first; p < end; ++p) executed[p] = g_aAIAttackPlans[p].m_nKind == AI_PLAN_JOIN_BATTLE;
  for (i32 k = 0; k < nOptional && k < i32(AI_SUBSET_GREEDY_LIMIT); ++k)
    if (mask & (1u << k)) executed[optionalPlan[k]] = true;
  // The attacks themselves.
  for (u32 p = first; p < end; ++p) {
    if (!executed[p]) continue;
    cAIAttackPlan& plan = g_aAIAttackPlans[p];
    plan.m_nFlags &= u8(~AI_PLAN_EXECUTED);
    if (plan.m_nKind == AI_PLAN_JOIN_BATTLE) {
      plan.m_nFlags |= AI_PLAN_EXECUTED;
      continue;
    }
    cUnit* target = plan.m_pTarget;
    for (i32 f = 0; f < plan.m_nFormations; ++f) {
      const cAIFormation& form = plan.m_aFormations[f];
      cUnit** members = &g_apAIAttackMembers[form.m_nFirstMember];
      if (form.m_nKind == AI_FORMATION_ENCIRCLE) {
        bool taken = false;
        for (i32 m = 0; m < form.m_nCount && !taken; ++m) taken = IsOrdered(members[m]);
        if (taken) continue;
        for (i32 m = 0; m < form.m_nCount; ++m) {
          if (!OrderAttack(members[m], target, g_aafAIAttackDirections[form.m_nFirstDirection + m], slot)) continue;
          members[m]->m_nAIActivity = AI_ACT_ENCIRCLE;
          plan.m_nFlags |= AI_PLAN_EXECUTED;
        }
      } else if (form.m_nKind == AI_FORMATION_NEAREST) {
        cUnit* nearest = nullptr;
        f32 best = kNoDays;
        for (i32 m = 0; m < form.m_nCount; ++m) {
          f32 days = 0;
          if (IsOrdered(members[m]) || !DaysTo(members[m], PointOf(target), &days, slot)) continue;
          if (days < best) {
            best = days;
            nearest = members[m];
          }
        }
        if (nearest && OrderAttack(nearest, target, nullptr, slot)) {
          nearest->m_nAIActivity = AI_ACT_DIRECT_ATTACK;
          plan.m_nFlags |= AI_PLAN_EXECUTED;
        }
      }
    }
  }
  // Reinforcements: every land army is counted for the nearest carried-out attack it concerns.
  u32 flagged[AI_ATTACK_PLAN_CAPACITY];
  u32 nFlagged = 0;
  for (u32 p = first; p < end; ++p)
    if (g_aAIAttackPlans[p].m_nFlags & AI_PLAN_EXECUTED) {
      g_aOwnLists[nFlagged].Clear();
      g_aEnemyLists[nFlagged].Clear();
      flagged[nFlagged++] = p;
    }
  if (nFlagged == 0) return;
  for (i32 i = 0; i <= AIUnitHighestIndex(); ++i) {
    cUnit* u = AIUnitByIndex(i);
    if (!AIIsLive(u) || !IsLandArmy(u) || u->m_nOwner >= 64 || (u->m_nFlagsD & AI_FLAG_GARRISON) ||
        u->m_iRoutePoint < 0)
      continue;
    const bool own = u->m_nOwner == nation;
    // Armies on a transport cannot march to a battle.
    if (own && u->IsCarried()) continue;
    f32 limit = own ? kOwnHelperDays : kEnemyHelperDays;
    if (u->m_nOwner == 0 && limit > kNeutralHelperDays) limit = kNeutralHelperDays;
    i32 best = -1;
    f32 bestDays = 0;
    for (u32 k = 0; k < nFlagged; ++k) {
      const cUnit* target = g_aAIAttackPlans[flagged[k]].m_pTarget;
      if (!own && target->m_nOwner != u->m_nOwner) continue;
      // A plan the straight line cannot reach in time cannot be the nearest one in time.
      if (!(StraightDays(u, PointOf(target)) < limit)) continue;
      f32 days = 0;
      if (!DaysTo(u, PointOf(target), &days, slot)) continue;
      if (best < 0 || days < bestDays) {
        best = i32(k);
        bestDays = days;
      }
    }
    if (best < 0 || !(bestDays < limit)) continue;
    (own ? g_aOwnLists : g_aEnemyLists)[best].Add(u, bestDays);
  }
  // Which attacks suffice; the armies they do not need are free for the others.
  u32 nReleased = 0;
  for (u32 k = 0; k < nFlagged; ++k) {
    const cUnit* target = g_aAIAttackPlans[flagged[k]].m_pTarget;
    cUnit* out[AI_CANDIDATE_CAPACITY];
    i32 n = 0;
    g_abSufficient[k] =
        ChooseAttackersBeforeDefenders(&g_aOwnLists[k], &g_aEnemyLists[k], out, &n, DoublingOwner(target)) ? 1 : 0;
    for (i32 r = 0; r < n; ++r) {
      g_aOwnLists[k].Remove(out[r]);
      if (nReleased < UNIT_POOL_COUNT) g_apReleased[nReleased++] = out[r];
    }
  }
  // An army that already has its orders in this pass keeps them: it neither moves to another attack
  // nor receives a second order (an encircling army keeps its approach, a defender its post).
  for (u32 k = 0; k < nFlagged; ++k)
    for (i32 i = 0; i < g_aOwnLists[k].m_nCount; ++i)
      if (const cUnit* u = g_aOwnLists[k].m_apItems[i]) g_abOrderedBefore[AIUnitSlot(u)] = IsOrdered(u);
  for (u32 r = 0; r < nReleased; ++r) {
    cUnit* u = g_apReleased[r];
    if (IsOrdered(u)) continue;
    u32 plans[AI_ATTACK_PLAN_CAPACITY];
    f32 days[AI_ATTACK_PLAN_CAPACITY];
    i32 n = 0;
    for (u32 k = 0; k < nFlagged; ++k) {
      f32 d = 0;
      if (!g_abSufficient[k] && DaysTo(u, PointOf(g_aAIAttackPlans[flagged[k]].m_pTarget), &d, slot)) {
        plans[n] = k;
        days[n++] = d;
      }
    }
    SortByKey(plans, days, n);
    const bool assigned = u->m_iAICityCount > 0;
    const f32 limit = assigned ? kAssignedReinforcementDays : kFreeReinforcementDays;
    bool used = false;
    for (i32 j = 0; j < n && !used; ++j) {
      if (!(days[j] < limit)) continue;
      const u32 k = plans[j];
      f32 ownT[3], enemyT[3];
      TallyStrengths(g_aOwnLists[k], ownT, -1, -1, 0, -1);
      TallyStrengths(g_aEnemyLists[k], enemyT, -1, -1, 0, -1);
      if (IsForceSuperior(ownT[AI_CLASS_LINE] + ownT[AI_CLASS_STRIKE], ownT[AI_CLASS_SUPPORT],
                          enemyT[AI_CLASS_LINE] + enemyT[AI_CLASS_STRIKE], enemyT[AI_CLASS_SUPPORT])) {
        g_abSufficient[k] = 1;
        continue;
      }
      g_aOwnLists[k].Add(u, days[j]);
      g_abOrderedBefore[AIUnitSlot(u)] = 0;
      used = true;
    }
    if (used || assigned) continue;
    for (i32 j = 0; j < n; ++j)
      if (days[j] < kSurplusReinforcementDays) {
        g_aOwnLists[plans[j]].Add(u, days[j]);
        g_abOrderedBefore[AIUnitSlot(u)] = 0;
      }
  }
  // The reinforcements march.
  for (u32 k = 0; k < nFlagged; ++k) {
    cUnit* target = g_aAIAttackPlans[flagged[k]].m_pTarget;
    const cAICandidateList& list = g_aOwnLists[k];
    for (i32 i = 0; i < list.m_nCount; ++i) {
      cUnit* u = list.m_apItems[i];
      if (!u || u->IsPlane() || g_abOrderedBefore[AIUnitSlot(u)]) continue;
      if (OrderAttack(u, target, nullptr, slot)) u->m_nAIActivity = AI_ACT_REINFORCE;
    }
  }
}
