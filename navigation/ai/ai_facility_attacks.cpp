// Attacks on facilities and the offensives of city regions: a computer nation scores every enemy
// facility within reach of its own, sends just enough armies at the four best (round hostile
// garrisoned cities), lets idle infantry walk into facilities nearby, and sends each region's free
// land armies against the target its offensive picks.
#include "navigation/ai/ai_facility_attacks.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/vec3.h"
#include "navigation/ai/ai_attacks.h"
#include "navigation/ai/ai_candidates.h"
#include "navigation/ai/ai_city_defence.h"
#include "navigation/ai/ai_minor.h"
#include "navigation/ai/ai_orders.h"
#include "navigation/ai/ai_passes.h"
#include "navigation/ai/ai_pipeline.h"
#include "navigation/ai/ai_snapshot.h"
#include "navigation/ai/ai_state.h"
#include "navigation/ai/ai_threats.h"
#include "navigation/distance_tables.h"
#include "navigation/map_graph.h"
#include "world/battle_estimator.h"
#include "world/diplomacy.h"
#include "world/facilities.h"
#include "world/tasks.h"
#include "world/unit_types.h"
#include "world/units.h"

namespace {
constexpr f32 kNoBudget = 99999.9f;
constexpr f32 kUnitsToKm = 0.31830987f;
constexpr f32 kUnitsToRadians = 0.00005f;
constexpr f32 kBlockingRadians = 0.011780973f;  // 75 km
constexpr u32 kSourceCapacity = 2600;
constexpr f32 kSourceSpacingKm = 200.0f;
constexpr f32 kTargetReachKm = 1500.0f;
constexpr i32 kBestTargets = 4;
constexpr f32 kWalkInDays = 4.2f;
constexpr f32 kAttackDays = 4.2f;            // how far round a facility its attack looks
constexpr f32 kAttackDaysWithoutCity = 14.0f;  // the same for a nation that owns no city
constexpr f32 kNonCityWalkInDays = 1.5f;
constexpr u32 kNearWaypointUnits = 30;

bool IsLandArmy(const cUnit* u) { return u->m_nType == UNIT_INFANTRY || u->m_nType == UNIT_CAVALRY; }
bool IsOrdered(const cUnit* u) { return (u->m_nFlagsC & UNIT_C_AI_ORDERED) != 0; }
bool HoldsAssignment(const cUnit* u) { return u->m_iAICityCount > 0; }

u32 PointOf(const cUnit* u) { return u->m_iRoutePoint >= 0 ? u32(u->m_iRoutePoint) : STRATEGIC_NO_POINT; }
// A facility's point is a static land point of the distance data; without the data (or past its
// points) the facility has none.
u32 FacilityPoint(i32 slot) {
  const cFacility* f = AIFacilityRecord(slot);
  return f && f->m_iRoutePoint >= 0 && u32(f->m_iRoutePoint) < g_nStaticLandPoints ? u32(f->m_iRoutePoint)
                                                                                     : STRATEGIC_NO_POINT;
}
// Without distance data the passes only hold.
bool HasDistanceData() { return g_nStaticLandPoints > 0; }

// Route units between two points; a missing point (0xFFFF) is unreachable and never looked up.
u32 Units(u32 a, u32 b, i32 slot) {
  if (a >= STRATEGIC_POINT_COUNT || b >= STRATEGIC_POINT_COUNT) return ROUTE_COST_UNREACHABLE;
  return GetStrategicPointDistance(a, b, slot);
}
bool Reachable(u32 units) { return units < ROUTE_COST_UNREACHABLE; }

// A land army fighting a battle keeps it: the replay would drop a march, so none is searched for.
bool HeldByBattle(const cUnit* u) {
  const cTask* t = AITaskByIndex(u->m_iTask);
  return t && t->m_nType == TASK_BATTLE && !u->IsPlane();
}
bool MoveTo(cUnit* u, const f32 p[3], i32 slot) {
  if (HeldByBattle(u)) return false;
  if (AIKeepMarchTo(u, p)) return true;
  return AIOrderMoveTo(u, p, kNoBudget, slot);
}
bool GoTo(cUnit* u, const f32 p[3], i32 slot) {
  return u->IsPlane() ? AIOrderGoTo(u, p, kNoBudget, slot) : MoveTo(u, p, slot);
}

// --- The way round hostile cities -------------------------------------------------------------------

// The graph of a way round: its nodes' points, the hostile garrisoned cities near the way, and the
// route radians from every node to every such city.
struct cDetourGraph {
  u32 m_nNodes = 0;
  u32 m_anPoint[AI_DETOUR_MAX_NODES];
  u32 m_nCities = 0;
  u32 m_anCityPoint[FACILITY_POOL_COUNT];
  std::vector<f32> m_afNodeCity;  // [node * cities + city], radians; negative: no route
  i32 m_nSlot = 0;
};
cDetourGraph g_Detour;

// The distance of a city from the segment, from the segment's length a and the city's distances b
// and c to its two ends (radians): the foot of the perpendicular along the segment decides whether
// an end or the perpendicular is nearest. A segment of length 0 is its first end.
f32 DistanceFromSegment(f32 a, f32 b, f32 c) {
  if (!(a > 0.0f)) return b;
  const f32 x = (b * b + a * a - c * c) / (2.0f * a);
  if (x < 0.0f) return b;
  if (x > a) return c;
  return std::sqrt(std::fmax(b * b - x * x, 0.0f));
}

bool IsSegmentBlocked(const cDetourGraph& g, u32 from, u32 to, u32 units) {
  const f32 a = f32(units) * kUnitsToRadians;
  const f32* bRow = &g.m_afNodeCity[size_t(from) * g.m_nCities];
  const f32* cRow = &g.m_afNodeCity[size_t(to) * g.m_nCities];
  for (u32 h = 0; h < g.m_nCities; ++h) {
    // A city without a way to either end stands on other land: it bars nothing.
    if (bRow[h] < 0.0f || cRow[h] < 0.0f) continue;
    if (DistanceFromSegment(a, bRow[h], cRow[h]) < kBlockingRadians) return true;
  }
  return false;
}

u32 DetourEdge(void* context, u32 from, u32 to) {
  const cDetourGraph& g = *static_cast<const cDetourGraph*>(context);
  const u32 units = Units(g.m_anPoint[from], g.m_anPoint[to], g.m_nSlot);
  if (!Reachable(units) || IsSegmentBlocked(g, from, to, units)) return ROUTE_COST_UNREACHABLE;
  return units;
}

void FillNodeCityDistances(cDetourGraph* g, u32 firstNode) {
  g->m_afNodeCity.resize(size_t(g->m_nNodes) * g->m_nCities);
  for (u32 n = firstNode; n < g->m_nNodes; ++n)
    for (u32 h = 0; h < g->m_nCities; ++h) {
      const u32 units = Units(g->m_anPoint[n], g->m_anCityPoint[h], g->m_nSlot);
      g->m_afNodeCity[size_t(n) * g->m_nCities + h] = Reachable(units) ? f32(units) * kUnitsToRadians : -1.0f;
    }
}

// The decision for one (army point, target point) of a nation's pass.
struct cDetourChoice {
  u32 m_nPass;
  i32 m_nNation;
  u32 m_nFrom;
  u32 m_nTarget;
  u32 m_nDestination;  // the point moved to
  u8 m_nDetail;
};
constexpr u32 kDetourCacheCapacity = 64;
cDetourChoice g_aDetourCache[kDetourCacheCapacity];
u32 g_nDetourCache = 0;
u32 g_nDetourSearches = 0;

const cDetourChoice* FindDetourChoice(i32 nation, u32 from, u32 target) {
  for (u32 i = 0; i < g_nDetourCache; ++i) {
    const cDetourChoice& c = g_aDetourCache[i];
    if (c.m_nPass == GetAIPassCounter() && c.m_nNation == nation && c.m_nFrom == from && c.m_nTarget == target) return &c;
  }
  return nullptr;
}

void KeepDetourChoice(i32 nation, u32 from, u32 target, u32 destination, u8 detail) {
  // Choices of an earlier pass or another nation are of no further use.
  if (g_nDetourCache > 0 &&
      (g_aDetourCache[0].m_nPass != GetAIPassCounter() || g_aDetourCache[0].m_nNation != nation))
    g_nDetourCache = 0;
  if (g_nDetourCache < kDetourCacheCapacity)
    g_aDetourCache[g_nDetourCache++] = {GetAIPassCounter(), nation, from, target, destination, detail};
}

}  // namespace

bool ChooseAIDetour(i32 nation, u32 from, u32 target, tAIDetourSearch search, u32* destination, u8* detail,
                    i32 slot) {
  *destination = target;
  const u32 direct = Units(from, target, slot);
  if (!Reachable(direct)) {
    *detail = AI_DETAIL_NO_DETOUR;
    return true;
  }
  const u64 reach = 3ull * direct;
  cDetourGraph& g = g_Detour;
  g.m_nSlot = slot;
  g.m_nCities = 0;
  for (i32 c = 0; c <= AIFacilityHighestIndex(); ++c) {
    const cAIFacilityCopy* f = AIFacility(c);
    if (!f || f->m_nType != FACILITY_CITY || f->m_nOwner == OWNER_OUT_OF_PLAY) continue;
    if (AIRelation(f->m_nOwner, nation) >= RELATION_ALLIED) continue;
    const u32 cp = FacilityPoint(c);
    if (cp >= STRATEGIC_POINT_COUNT || cp == target) continue;
    const u32 units = Units(from, cp, slot);
    if (!Reachable(units) || !(u64(units) < reach)) continue;
    if (!(AIStrengthWithinDays(cp, f->m_nOwner, 1.0f, slot) > 0.0f)) continue;
    g.m_anCityPoint[g.m_nCities++] = cp;
  }
  *detail = AI_DETAIL_DIRECT;
  if (g.m_nCities == 0) return true;

  g.m_nNodes = 2;
  g.m_anPoint[0] = from;
  g.m_anPoint[1] = target;
  FillNodeCityDistances(&g, 0);
  if (!IsSegmentBlocked(g, 0, 1, direct)) return true;

  // The static land points inside the ellipse round the army and the target.
  for (u32 p = 0; p < g_nStaticLandPoints && g.m_nNodes < AI_DETOUR_MAX_NODES; ++p) {
    if (p == target) continue;
    const u32 a = Units(from, p, slot), b = Units(p, target, slot);
    if (!Reachable(a) || !Reachable(b) || !(u64(a) + b < reach)) continue;
    g.m_anPoint[g.m_nNodes++] = p;
  }
  *detail = AI_DETAIL_NO_DETOUR;
  if (g.m_nNodes == 2) return true;
  FillNodeCityDistances(&g, 2);
  ++g_nDetourSearches;
  static u64 distance[AI_DETOUR_MAX_NODES];
  static u32 predecessor[AI_DETOUR_MAX_NODES];
  if (!search || !search(g.m_nNodes, DetourEdge, &g, distance, predecessor)) return false;
  if (distance[1] == AI_DETOUR_NO_PATH) return true;
  // Back from the target to the first waypoint after the army, and the one after it.
  u32 first = 1, second = AI_DETOUR_NONE;
  for (u32 steps = 0; predecessor[first] != 0 && steps < g.m_nNodes; ++steps) {
    second = first;
    first = predecessor[first];
    if (first == AI_DETOUR_NONE) return true;
  }
  const bool skipFirst = distance[first] < kNearWaypointUnits && second != AI_DETOUR_NONE;
  *destination = g.m_anPoint[skipFirst ? second : first];
  *detail = AI_DETAIL_DETOUR;
  return true;
}

namespace {

// --- The facility attacks --------------------------------------------------------------------------

struct cTargetChoice {
  i32 m_iFacility = -1;
  f32 m_fScore = 0.0f;
  f32 m_afTally[3] = {};
  cAICandidateList* m_pList = nullptr;
};

// The nation's strategic points to measure targets from: its facilities' points, then the points of
// its land armies standing 200 km or more from every one of them.
struct cSources {
  u32 m_anPoint[kSourceCapacity];
  u32 m_nCount = 0;
  u8 m_abSeen[STRATEGIC_POINT_COUNT];
  bool Add(u32 p) {
    if (p >= STRATEGIC_POINT_COUNT || m_abSeen[p] || m_nCount >= kSourceCapacity) return false;
    m_abSeen[p] = 1;
    m_anPoint[m_nCount++] = p;
    return true;
  }
  // Some source lies within the km of the point (a route shorter than the km).
  bool Within(u32 p, f32 km, i32 slot) const {
    for (u32 i = 0; i < m_nCount; ++i) {
      const u32 units = Units(m_anPoint[i], p, slot);
      if (Reachable(units) && f32(units) * kUnitsToKm < km) return true;
    }
    return false;
  }
};
cSources g_Sources;

// Idle infantry walks into the nearest facility it may attack within 4.2 days; a facility that is
// not a city counts 1.5 days more. The straight line is never longer than the way, so facilities
// beyond it are not looked up.
void WalkIntoNearbyFacilities(i32 slot, i32 nation) {
  const f32 speed = g_aUnitTypes[UNIT_INFANTRY].m_fSpeed;
  if (!(speed > 0.0f)) return;
  struct cTarget {
    f32 m_afPos[3];
    f32 m_fExtra;
    u32 m_nPoint;
    i32 m_iSlot;
  };
  static cTarget targets[FACILITY_POOL_COUNT];
  i32 nTargets = 0;
  for (i32 c = 0; c <= AIFacilityHighestIndex(); ++c) {
    const cAIFacilityCopy* f = AIFacility(c);
    if (!f || f->m_nOwner == OWNER_OUT_OF_PLAY || f->m_hParent || FacilityPoint(c) == STRATEGIC_NO_POINT) continue;
    if (!MayAttackFacility(nation, c)) continue;
    cTarget& t = targets[nTargets++];
    Copy3(t.m_afPos, AIFacilityRecord(c)->m_afPosition);
    t.m_fExtra = f->m_nType == FACILITY_CITY ? 0.0f : kNonCityWalkInDays;
    t.m_nPoint = FacilityPoint(c);
    t.m_iSlot = c;
  }
  if (nTargets == 0) return;
  // No target whose straight days pass the 4.2 alone is ever looked up; its chord, and so its
  // difference in z, is beyond this (with a hundredth to spare).
  const f32 reach = ((kWalkInDays * (speed * 480000.0f) / 6366.1978f + 20.0f) / (20000.0f * 0.98f)) * 1.01f;
  const cAIArmiesOfOwner own = AIArmiesOfOwner(nation);
  for (i32 k = 0; k < own.m_nCount; ++k) {
    if ((k & 63) == 63 && IsAIPassAborted()) return;
    cUnit* u = own[k].m_pUnit;
    if (!AIIsLive(u) || u->m_nOwner != nation || u->m_nType != UNIT_INFANTRY || IsOrdered(u) || HoldsAssignment(u) ||
        u->IsCarried() || u->m_iBattle >= 0 || PointOf(u) == STRATEGIC_NO_POINT)
      continue;
    i32 best = -1;
    f32 bestDays = kWalkInDays;
    const f32 z = u->m_afPosition[2];
    for (i32 k = 0; k < nTargets; ++k) {
      const cTarget& t = targets[k];
      if (!(std::fabs(t.m_afPos[2] - z) < reach)) continue;
      const f32 extra = t.m_fExtra;
      const f32* pos = t.m_afPos;
      // The chord is shorter than the arc, the arc no longer than the way (less a unit or two
      // lost to rounding on each leg).
      const f32 straight = (Dist3(u->m_afPosition, pos) * 20000.0f * 0.98f - 20.0f) * 6366.1978f / (speed * 480000.0f);
      if (!(straight + extra < bestDays)) continue;
      f32 days = 0.0f;
      if (!GetUnitTravelDays(PointOf(u), t.m_nPoint, u, &days, slot)) continue;
      if (days + extra < bestDays) {
        bestDays = days + extra;
        best = t.m_iSlot;
      }
    }
    if (best < 0) continue;
    if (GoTo(u, AIFacilityRecord(best)->m_afPosition, slot)) {
      u->m_nAIActivity = AI_ACT_FACILITY_ATTACK;
      u->m_nAIActivityDetail = AI_DETAIL_WALK_IN;
    }
  }
}

}  // namespace

u32 GetAIDetourSearchCount() { return g_nDetourSearches; }
void ResetAIDetourChoices() { g_nDetourCache = 0; }

u32 AIOffensivePointId(i32 nation, i32 region, i32 target) {
  return ((((u32(nation) | 0x40u) << 8 | u32(region)) << 10)) | u32(target);
}

bool EvaluateFacilityAttack(i32 slot, i32 facility, cAICandidateList* list, f32 garrison, f32* score, f32 tally[3],
                            i32 barracksCount, bool scoreOnly, i32 nation, bool noCity) {
  *score = -1.0f;
  tally[0] = tally[1] = tally[2] = 0.0f;
  list->Clear();
  const cAIFacilityCopy* f = AIFacility(facility);
  const u32 point = FacilityPoint(facility);
  if (!f || point == STRATEGIC_NO_POINT) return false;
  const f32 maxDays = noCity ? kAttackDaysWithoutCity : kAttackDays;
  GatherUnitsOfOwners(list, slot, point, nation, f->m_nOwner, maxDays, g_UnitTypeMask_LandAir);
  list->AlignAirArrivals();
  if (!scoreOnly && !list->AlignToFirstInfantry(nation)) return false;
  list->RemoveOwnerAbove(0, 0.5f, false);

  static cUnit* sideA[AI_CANDIDATE_CAPACITY];
  static cUnit* sideB[AI_CANDIDATE_CAPACITY];
  static f32 daysA[AI_CANDIDATE_CAPACITY], daysB[AI_CANDIDATE_CAPACITY];
  const i32 nA = list->CollectOfOwner(sideA, daysA, nation);
  // Owners without a bloc form one hostile bloc after the last, which counts among the blocs.
  const i32 bloc = AIBlocOf(f->m_nOwner);
  const i32 blocs = g_AIBlocs.m_nCount + (bloc == g_AIBlocs.m_nCount ? 1 : 0);
  if (blocs < 2 || bloc < 1) return false;
  const i32 nB = list->CollectOfBloc(sideB, daysB, bloc);

  f32 bonus = 100.0f;
  if (f->m_nType == FACILITY_CITY) bonus = 1500.0f;
  else if (f->m_nType == FACILITY_BARRACKS && barracksCount <= 2) bonus = 1250.0f;
  // A nation without barracks wants a barracks, or a city with one.
  if (barracksCount == 0 && f->m_nType != FACILITY_BARRACKS && !(f->m_nFlags & 0x02)) return false;

  f32 s = bonus;
  if (nB > 0) {
    i32 usedA = 0, usedB = 0;
    cBattleOutcome out{};
    if (SimulateBattleOutcome(sideA, daysA, garrison, nA, &usedA, sideB, daysB, nB, &usedB, false, true, &out)) {
      s = out.m_afValueLost[1] - 1.1f * out.m_afValueLost[0] + (out.m_afSurface[0] > 0.2f ? bonus : 0.0f);
      TallyForceStrength(tally, sideB, nB, true);
    }
  }
  if (s < 0.0f) return false;
  const f32 t = scoreOnly ? 0.0f : list->FirstScore(nation, UNIT_INFANTRY, true);
  *score = s * 3.0f / (3.0f + t);
  return true;
}

bool EvaluateLandingTarget(i32 slot, i32 facility, cAICandidateList* list, f32 garrison, f32* score, i32 nation) {
  list->Clear();
  const u32 point = FacilityPoint(facility);
  if (!AIFacility(facility) || point == STRATEGIC_NO_POINT) return false;
  GatherUnitsOfOwners(list, slot, point, nation, -1, 4.2f, g_UnitTypeMask_LandAir);
  list->AlignAirArrivals();
  list->RemoveOwnerAbove(0, -1.0f, false);  // every army of player 0 (scores are never negative)
  static cUnit* sideA[AI_CANDIDATE_CAPACITY];
  static cUnit* sideB[AI_CANDIDATE_CAPACITY];
  static f32 daysA[AI_CANDIDATE_CAPACITY], daysB[AI_CANDIDATE_CAPACITY];
  const i32 nA = list->CollectAlliesOf(sideA, daysA, nation);
  i32 nB = 0;
  for (i32 b = 1; b <= g_AIBlocs.m_nCount && nB == 0; ++b) nB = list->CollectOfBloc(sideB, daysB, b);
  if (nB == 0) return false;
  i32 usedA = 0, usedB = 0;
  cBattleOutcome out{};
  if (!SimulateBattleOutcome(sideA, daysA, garrison, nA, &usedA, sideB, daysB, nB, &usedB, false, false, &out)) {
    *score = 0.1f;
    return true;
  }
  const f32 v = out.m_afValueLost[1] - out.m_afValueLost[0];
  if (v < 0.0f) return false;
  *score = 0.1f * v;
  return true;
}

bool MoveAroundHostileCities(cUnit* army, u16 target, i32, i32 slot) {
  if (!army || target >= STRATEGIC_POINT_COUNT) return false;
  const u32 from = PointOf(army);
  u32 destination = target;
  u8 detail = AI_DETAIL_NO_DETOUR;
  if (const cDetourChoice* c = FindDetourChoice(army->m_nOwner, from, target)) {
    destination = c->m_nDestination;
    detail = c->m_nDetail;
  } else {
    if (!ChooseAIDetour(army->m_nOwner, from, target, FindDetourDistances, &destination, &detail, slot)) return false;
    KeepDetourChoice(army->m_nOwner, from, target, destination, detail);
  }
  if (!MoveTo(army, g_aStrategicPoints[destination].m_afPos, slot)) return false;
  army->m_nAIActivityDetail = detail;
  return true;
}

bool MoveTowardsOffensivePoint(cUnit* army, const f32 point[3], const cQueuedStrategicPoint* known, i32 slot) {
  if (!army || !point) return false;
  const u32 to = known ? known->m_nPoint : STRATEGIC_NO_POINT;
  if (IsLandRouteSafe(army->m_nOwner, PointOf(army), to, army, army->m_fStrength, slot)) return MoveTo(army, point, slot);
  if (!AIOrderWait(army, slot)) return false;
  army->m_nAIActivityDetail = AI_DETAIL_WAIT_UNSAFE;
  return true;
}

void AIPlanCityAttacks(i32 slot, i32 nation) {
  if (!HasDistanceData()) return;
  ResetAIDetourChoices();
  // Sources and the nation's barracks.
  cSources& src = g_Sources;
  src.m_nCount = 0;
  std::memset(src.m_abSeen, 0, sizeof(src.m_abSeen));
  i32 barracks = 0;
  bool ownsCity = false;
  for (i32 c = 0; c <= AIFacilityHighestIndex(); ++c) {
    const cAIFacilityCopy* f = AIFacility(c);
    if (!f || f->m_nOwner != nation) continue;
    if (f->m_nType == FACILITY_BARRACKS) ++barracks;
    const u32 p = FacilityPoint(c);
    if (p == STRATEGIC_NO_POINT) continue;
    src.Add(p);
    ownsCity |= f->m_nType == FACILITY_CITY;
  }
  for (const cAIPackedArmy& a : AIArmiesOfOwner(nation)) {
    const cUnit* u = a.m_pUnit;
    if (!AIIsLive(u) || u->m_nOwner != nation || !IsLandArmy(u) || PointOf(u) == STRATEGIC_NO_POINT) continue;
    if (!src.Within(PointOf(u), kSourceSpacingKm, slot)) src.Add(PointOf(u));
  }
  if (IsAIPassAborted()) return;

  // The nation's infantry that may join an attack: a facility none of them reaches in time is
  // not weighed (the estimate needs the nation's infantry among its armies).
  static cUnit* infantry[UNIT_POOL_COUNT];
  i32 nInfantry = 0;
  for (const cAIPackedArmy& a : AIArmiesOfOwner(nation)) {
    cUnit* u = a.m_pUnit;
    if (AIIsLive(u) && u->m_nOwner == nation && u->m_nType == UNIT_INFANTRY && !u->IsCarried() && !IsOrdered(u) &&
        !(u->m_nFlagsD & AI_FLAG_GARRISON) && PointOf(u) != STRATEGIC_NO_POINT)
      infantry[nInfantry++] = u;
  }
  const f32 maxDays = ownsCity ? kAttackDays : kAttackDaysWithoutCity;
  const f32 infantrySpeed = g_aUnitTypes[UNIT_INFANTRY].m_fSpeed;
  auto infantryInReach = [&](u32 point) {
    if (!(infantrySpeed > 0.0f)) return false;
    const f32* pos = g_aStrategicPoints[point].m_afPos;
    for (i32 k = 0; k < nInfantry; ++k) {
      // The straight line first, as the gathering does; the tables for those it lets pass.
      if (Dist3(infantry[k]->m_afPosition, pos) * 6366.1978f / (24.0f * infantrySpeed) >= maxDays) continue;
      f32 days = 0.0f;
      if (GetUnitTravelDays(PointOf(infantry[k]), point, infantry[k], &days, slot) && days < maxDays) return true;
    }
    return false;
  };

  // The four best targets, each with its gathered armies.
  static cAICandidateList lists[kBestTargets + 1];
  cTargetChoice best[kBestTargets];
  for (i32 k = 0; k < kBestTargets; ++k) best[k].m_pList = &lists[k];
  cAICandidateList* spare = &lists[kBestTargets];
  for (i32 c = 0; c <= AIFacilityHighestIndex(); ++c) {
    if ((c & 31) == 31 && IsAIPassAborted()) return;
    const cAIFacilityCopy* f = AIFacility(c);
    if (!f || f->m_nOwner == OWNER_OUT_OF_PLAY || f->m_hParent || FacilityPoint(c) == STRATEGIC_NO_POINT) continue;
    if (!MayAttackFacility(nation, c) || !infantryInReach(FacilityPoint(c)) ||
        !src.Within(FacilityPoint(c), kTargetReachKm, slot))
      continue;
    f32 score = 0.0f, tally[3];
    if (!EvaluateFacilityAttack(slot, c, spare, 0.0f, &score, tally, barracks, false, nation, !ownsCity)) continue;
    for (i32 k = 0; k < kBestTargets; ++k) {
      if (!(score > best[k].m_fScore)) continue;
      cAICandidateList* freed = best[kBestTargets - 1].m_pList;
      for (i32 j = kBestTargets - 1; j > k; --j) best[j] = best[j - 1];
      best[k].m_iFacility = c;
      best[k].m_fScore = score;
      for (i32 q = 0; q < 3; ++q) best[k].m_afTally[q] = tally[q];
      best[k].m_pList = spare;
      spare = freed;
      break;
    }
  }

  bool launched[kBestTargets] = {};
  for (i32 k = 0; k < kBestTargets; ++k) {
    const cTargetChoice& t = best[k];
    if (t.m_iFacility < 0) continue;
    if (IsAIPassAborted()) return;
    const u32 point = FacilityPoint(t.m_iFacility);
    const f32 need = t.m_afTally[AI_CLASS_STRIKE] + t.m_afTally[AI_CLASS_LINE] +
                     (AIFacility(t.m_iFacility)->m_nType == FACILITY_CITY ? 2.0f : 0.0f);
    cUnit* attackers[AI_CANDIDATE_CAPACITY];
    i32 n = 0, infantryAttackers = 0;
    f32 sum = 0.0f;
    const cAICandidateList& list = *t.m_pList;
    for (i32 i = 0; i < list.m_nCount; ++i) {
      cUnit* u = list.m_apItems[i];
      if (!u || u->m_nOwner != nation || IsOrdered(u) || u->IsPlane() || !AssignmentsReachableFrom(u, point, slot)) continue;
      attackers[n++] = u;
      sum += u->m_fStrength;
      if (u->m_nType == UNIT_INFANTRY) ++infantryAttackers;
    }
    // Just enough: from the latest arrival back, an attacker the attack can spare stays home, but
    // never the last infantry. Attackers worth no more than the need are not sent at all.
    if (!(sum > need)) continue;
    for (i32 i = n - 1; i >= 0; --i) {
      cUnit* u = attackers[i];
      const bool lastInfantry = u->m_nType == UNIT_INFANTRY && infantryAttackers == 1;
      if (lastInfantry || !(sum - u->m_fStrength > need)) continue;
      sum -= u->m_fStrength;
      if (u->m_nType == UNIT_INFANTRY) --infantryAttackers;
      attackers[i] = nullptr;
    }
    for (i32 i = 0; i < n; ++i)
      if (attackers[i] && MoveAroundHostileCities(attackers[i], u16(point), t.m_iFacility, slot))
        attackers[i]->m_nAIActivity = AI_ACT_FACILITY_ATTACK;
    launched[k] = true;
  }

  // The rest of the nation's gathered armies follow a launched attack.
  for (i32 k = 0; k < kBestTargets; ++k) {
    if (!launched[k]) continue;
    const cAICandidateList& list = *best[k].m_pList;
    const f32* pos = AIFacilityRecord(best[k].m_iFacility)->m_afPosition;
    for (i32 i = 0; i < list.m_nCount; ++i) {
      cUnit* u = list.m_apItems[i];
      if (!u || u->m_nOwner != nation || IsOrdered(u) || HoldsAssignment(u)) continue;
      if (GoTo(u, pos, slot)) u->m_nAIActivity = AI_ACT_FACILITY_ATTACK;
    }
  }
  WalkIntoNearbyFacilities(slot, nation);
}

void AILaunchRegionOffensives(i32 slot, i32 nation) {
  if (!HasDistanceData()) return;
  // The nation's land armies, once for all its regions.
  static cUnit* land[UNIT_POOL_COUNT];
  i32 nLand = 0;
  for (const cAIPackedArmy& a : AIArmiesOfOwner(nation)) {
    cUnit* u = a.m_pUnit;
    if (AIIsLive(u) && u->m_nOwner == nation && IsLandArmy(u) && u->m_iAIRegion >= 0) land[nLand++] = u;
  }
  static cUnit* movers[UNIT_POOL_COUNT];
  for (i32 r = 0; r < g_nAIRegions; ++r) {
    if (g_aAIRegions[r].m_nOwner != nation) continue;
    if (IsAIPassAborted()) return;
    // The region's free land strength (armies on their way to a facility count as free), and the
    // armies the offensive may send.
    f32 strength = 0.0f;
    i32 nMovers = 0;
    for (i32 k = 0; k < nLand; ++k) {
      cUnit* u = land[k];
      if (u->m_iAIRegion != r || HoldsAssignment(u) || (u->m_nFlagsD & AI_FLAG_COUNTER_ATTACK)) continue;
      if (!IsOrdered(u) || u->m_nAIActivity == AI_ACT_FACILITY_ATTACK) strength += u->m_fStrength;
      if (!IsOrdered(u) && !u->IsCarried()) movers[nMovers++] = u;
    }
    // A region with nobody to send looks for no target (the choice costs a route search).
    if (nMovers == 0) continue;
    i32 target = -1;
    f32 point[3];
    if (!ChooseOffensiveTarget(nation, r, strength, &target, point, slot)) continue;
    // The point along the route lies on a chord between its vertices: on the globe it is the unit
    // vector (as every march's destination is), so an army already going there keeps its march.
    if (!Normalise3(point)) continue;
    const u32 id = AIOffensivePointId(nation, r, target);
    QueueDynamicStrategicPoint(point, STRATEGIC_KIND_LAND, id);
    // The point queued under the id in the pass before, when it could be placed.
    const cQueuedStrategicPoint* known = FindQueuedStrategicPoint(id);
    if (known && known->m_nPoint == STRATEGIC_NO_POINT) known = nullptr;
    for (i32 k = 0; k < nMovers; ++k) {
      cUnit* u = movers[k];
      const bool ordered = known ? MoveTowardsOffensivePoint(u, point, known, slot) : MoveTo(u, point, slot);
      if (ordered) u->m_nAIActivity = AI_ACT_OFFENSIVE;
    }
  }
}
