#include "navigation/ai/ai_city_defence.h"

#include <algorithm>
#include <cfloat>
#include <iterator>

#include "core/globe_geometry.h"
#include "core/vec3.h"
#include "navigation/ai/ai_minor.h"
#include "navigation/ai/ai_orders.h"
#include "navigation/ai/ai_passes.h"
#include "navigation/ai/ai_pipeline.h"
#include "navigation/ai/ai_snapshot.h"
#include "navigation/ai/ai_state.h"
#include "navigation/distance_tables.h"
#include "world/battle_estimator.h"
#include "world/diplomacy.h"
#include "world/facilities.h"
#include "world/players.h"
#include "world/tasks.h"
#include "world/unit_types.h"
#include "world/units.h"

cAIListedCity g_aAICityList[AI_CITY_LIST_CAPACITY];
i32 g_nAICityList = 0;

namespace {
constexpr f32 kGlobeKm = 6366.1978f;
constexpr f32 kRefused = 999999.9f;   // the combined score of a candidate nobody takes
constexpr f32 kTakeable = 99999.9f;   // combined scores from here up are never chosen
constexpr f32 kNoBudget = 999999.9f;
constexpr f32 kRadiansPerKmhDay = 0.0037699111f;  // a day's travel at 1 km/h, in radians
constexpr f32 kMarchKmh = 5.0f;
constexpr f32 kTerritoryTolerance = 0.023561945f;
constexpr f32 kGarrisonDays = 6.0f;
constexpr f32 kExposureDays = 11.0f;

bool HasPoint(u32 p) { return p < STRATEGIC_POINT_COUNT; }

u32 ArmyPoint(const cUnit* u) {
  return u && u->m_iRoutePoint >= 0 && HasPoint(u32(u->m_iRoutePoint)) ? u32(u->m_iRoutePoint) : STRATEGIC_NO_POINT;
}

u32 FacilityPoint(i32 slot) {
  const cFacility* f = AIFacility(slot) ? AIFacilityRecord(slot) : nullptr;
  return f && f->m_iRoutePoint >= 0 && HasPoint(u32(f->m_iRoutePoint)) ? u32(f->m_iRoutePoint) : STRATEGIC_NO_POINT;
}

const cCity* CityRecord(i32 slot) {
  const cAIFacilityCopy* f = AIFacility(slot);
  return f && f->m_nType == FACILITY_CITY ? static_cast<const cCity*>(AIFacilityRecord(slot)) : nullptr;
}

i32 Population(i32 slot) {
  const cAIFacilityCopy* f = AIFacility(slot);
  return f ? f->m_nPopulation : 0;
}

bool IsLandArmy(const cUnit* u) { return u->m_nType == UNIT_INFANTRY || u->m_nType == UNIT_CAVALRY; }
bool IsOrdered(const cUnit* u) { return (u->m_nFlagsC & UNIT_C_AI_ORDERED) != 0; }

f32 TypeSpeed(const cUnit* u) { return IsValidUnitType(u->m_nType) ? g_aUnitTypes[u->m_nType].m_fSpeed : 0.0f; }

// Days along the straight line between two points at a speed, less a route unit: the tables never
// give less, so an army beyond it is never looked up.
f32 StraightLowerDays(u32 a, u32 b, f32 speed) {
  const f32 chord = Dist3(g_aStrategicPoints[a].m_afPos, g_aStrategicPoints[b].m_afPos) - 0.0001f;
  return chord > 0.0f ? chord * kGlobeKm / (24.0f * speed) : 0.0f;
}

// The army's travel days from its point to the point by the tables, when below the limit.
bool ArmyDaysBelow(const cUnit* u, u32 point, f32 limit, f32* days, i32 slot) {
  const u32 from = ArmyPoint(u);
  const f32 speed = TypeSpeed(u);
  if (!HasPoint(from) || !HasPoint(point) || !(speed > 0.0f)) return false;
  if (StraightLowerDays(from, point, speed) >= limit) return false;
  return GetUnitTravelDays(from, point, u, days, slot) && *days < limit;
}

bool GoTo(cUnit* u, const f32 p[3], f32 budget, i32 slot) {
  if (!u->IsPlane() && AIKeepMarchTo(u, p)) return true;
  return AIOrderGoTo(u, p, budget, slot);
}

bool IsListIndex(i32 i) { return i >= 0 && i < g_nAICityList; }

u32 ListCityPoint(i32 i) { return IsListIndex(i) ? FacilityPoint(g_aAICityList[i].m_iFacility) : STRATEGIC_NO_POINT; }

// Where an assignment leads: the city or its chosen harbour.
bool AssignmentTarget(const cAIAssignment& a, const f32** pos, u32* point) {
  if (!IsListIndex(a.m_iCity)) return false;
  const i32 slot = g_aAICityList[a.m_iCity].m_iFacility;
  const cCity* c = CityRecord(slot);
  if (!c) return false;
  if (a.m_iHarbour < 0) {
    *pos = c->m_afPosition;
    *point = FacilityPoint(slot);
  } else {
    if (u32(a.m_iHarbour) >= c->m_nHarbours || a.m_iHarbour > 1) return false;
    *pos = c->m_aafHarbours[a.m_iHarbour];
    *point = c->m_anHarbourPoints[a.m_iHarbour];
  }
  return HasPoint(*point);
}

// --- The fight for a city ---------------------------------------------------------------------------
// Blocs 0 .. count - 1 of the table, the owners without one after them, the token threat after that.
constexpr i32 kSimBlocs = 64 + 2;

bool Beats(const f32 attack[3], const f32 defence[3]) {
  return IsForceRatioFavourable(attack[AI_CLASS_STRIKE], attack[AI_CLASS_LINE], attack[AI_CLASS_SUPPORT],
                                defence[AI_CLASS_STRIKE], defence[AI_CLASS_LINE], defence[AI_CLASS_SUPPORT]);
}

f32 Weight(f32 t, f32 fullDays, f32 zeroDays) {
  if (t <= fullDays) return 1.0f;
  if (!(zeroDays > fullDays) || t >= zeroDays) return 0.0f;
  return (zeroDays - t) / (zeroDays - fullDays);
}

void Simulate(cAIListedCity& c, i32 nation) {
  c.m_bLost = SimulateCityDefence(&c.m_Threats, &c.m_Defenders, &c.m_fLossTime, nation, true, &c.m_fSecureTime, 4.0f,
                                  13.0f) ? 1 : 0;
}

void SetState(i32 i, u8 state) {
  const i32 slot = g_aAICityList[i].m_iFacility;
  if (slot >= 0 && slot < i32(FACILITY_POOL_COUNT)) g_anAIDefenceState[slot] = state;
}

// --- Choices of armies for cities -------------------------------------------------------------------
// The armies of a choice and, per city, those it can take in the order it wants them (a cursor
// skips those taken elsewhere).
cUnit* g_apFree[UNIT_POOL_COUNT];
bool g_abTaken[UNIT_POOL_COUNT];
i32 g_nFree = 0;

// The free armies of a choice, none taken yet: the nation's live armies in slot order that stand on
// their own feet outside a battle, have no order yet and pass the choice's own test.
template <class Wanted> void ListFreeArmies(i32 nation, Wanted wanted) {
  g_nFree = 0;
  for (const cAIPackedArmy& a : AIArmiesOfOwner(nation)) {
    cUnit* u = a.m_pUnit;
    if (AIIsLive(u) && u->m_nOwner == nation && !u->IsCarried() && u->m_iBattle < 0 && !IsOrdered(u) && wanted(u)) {
      g_abTaken[g_nFree] = false;
      g_apFree[g_nFree++] = u;
    }
  }
}

struct cRowEntry {
  f32 m_fKey;   // the lower the better
  f32 m_fDays;
  i32 m_iArmy;  // index among the free armies
};
cRowEntry g_aRows[AI_CITY_LIST_CAPACITY * UNIT_POOL_COUNT];
i32 g_anRowCount[AI_CITY_LIST_CAPACITY];
i32 g_anRowCursor[AI_CITY_LIST_CAPACITY];
bool g_abRowBuilt[AI_CITY_LIST_CAPACITY];

void ResetRows() {
  for (i32 i = 0; i < AI_CITY_LIST_CAPACITY; ++i) {
    g_anRowCount[i] = 0;
    g_anRowCursor[i] = 0;
    g_abRowBuilt[i] = false;
  }
}

// The free armies that reach the city in less than the days, ordered by the key of their days
// (ties keep the armies' order).
template <class Key> void BuildRow(i32 i, f32 limit, Key key, i32 slot) {
  cRowEntry* row = &g_aRows[i * i32(UNIT_POOL_COUNT)];
  i32 n = 0;
  const u32 point = ListCityPoint(i);
  for (i32 k = 0; k < g_nFree; ++k) {
    f32 days = 0;
    if (!g_abTaken[k] && ArmyDaysBelow(g_apFree[k], point, limit, &days, slot))
      row[n++] = {key(g_apFree[k], days), days, k};
  }
  std::stable_sort(row, row + n, [](const cRowEntry& a, const cRowEntry& b) { return a.m_fKey < b.m_fKey; });
  g_anRowCount[i] = n;
  g_anRowCursor[i] = 0;
  g_abRowBuilt[i] = true;
}

// The city's best army not yet taken, null when none is left.
const cRowEntry* RowBest(i32 i) {
  const cRowEntry* row = &g_aRows[i * i32(UNIT_POOL_COUNT)];
  while (g_anRowCursor[i] < g_anRowCount[i] && g_abTaken[row[g_anRowCursor[i]].m_iArmy]) ++g_anRowCursor[i];
  return g_anRowCursor[i] < g_anRowCount[i] ? &row[g_anRowCursor[i]] : nullptr;
}

// --- Hold lines --------------------------------------------------------------------------------------
struct cRemembered {
  cUnit* m_pArmy;
  f32 m_fDeadline;
};

void ApplyHoldLine(i32 i, i32 nation, const cRemembered* remembered, i32 nRemembered, i32 slot) {
  cAIListedCity& c = g_aAICityList[i];
  const bool close = !AnyInBattleWithNation(c.m_Threats, nation, slot) && c.m_Threats.FirstScore(nation, -1, false) <= 1.5f &&
                     c.m_fSecureTime >= 2.1f;
  const f32 hold = close ? 2.0f : 0.0f;
  for (i32 k = 0; k < c.m_Defenders.m_nCount; ++k) {
    cUnit* u = c.m_Defenders.m_apItems[k];
    if (!u) continue;
    const i32 n = std::min<i32>(u->m_iAICityCount, AI_ASSIGNMENT_CAPACITY);
    for (i32 j = 0; j < n; ++j) {
      cAIAssignment a = GetAIAssignment(u, j);
      if (a.m_iCity != i || !(a.m_fDeadline < hold)) continue;
      a.m_fDeadline = hold;
      SetAIAssignment(u, j, a);
      u->m_nFlagsD |= AI_FLAG_HOLD;
    }
  }
  for (i32 r = 0; r < nRemembered; ++r) {
    cUnit* u = remembered[r].m_pArmy;
    const bool stay = hold > remembered[r].m_fDeadline;
    if (!AppendAIAssignment(u, {i16(i), -1, remembered[r].m_fDeadline, u8(stay ? 1 : 0)})) continue;
    if (stay) u->m_nFlagsD |= AI_FLAG_HOLD;
  }
}

// --- Territory ---------------------------------------------------------------------------------------
bool IsNationsCity(i32 slot, i32 nation) { return AIIsCityInPlay(slot) && AIFacility(slot)->m_nOwner == nation; }

// Visits the triangles of the city and two of its neighbours that are the nation's and neighbours of
// each other; stops when the visitor says so.
template <class F> bool ForEachOwnTriangle(i32 city, i32 nation, F visit) {
  const cCity* n = CityRecord(city);
  if (!n) return false;
  for (i32 a = 0; a < 8 && n->m_aiNeighbours[a] >= 0; ++a) {
    const i32 i = n->m_aiNeighbours[a];
    if (!IsNationsCity(i, nation)) continue;
    for (i32 b = a + 1; b < 8 && n->m_aiNeighbours[b] >= 0; ++b) {
      const i32 j = n->m_aiNeighbours[b];
      if (IsNationsCity(j, nation) && IsNeighbourCity(i, j) && visit(i, j)) return true;
    }
  }
  return false;
}

bool IsInside(const f32 p[3], i32 a, i32 b, i32 c) {
  const f32* A = AIFacilityRecord(a)->m_afPosition;
  const f32* B = AIFacilityRecord(b)->m_afPosition;
  const f32* C = AIFacilityRecord(c)->m_afPosition;
  return IsInsideSphericalTriangle(p[0], p[1], p[2], A[0], A[1], A[2], B[0], B[1], B[2], C[0], C[1], C[2],
                                   kTerritoryTolerance);
}

// The nation's triangles of this pass: a point in none of them is in no territory of the nation, so
// only points inside one look for their nearest city.
struct cTriangle {
  f32 m_aafNormal[3][3];  // of its edges, unit length, turned towards the opposite corner
};
constexpr i32 kTriangleCapacity = i32(FACILITY_POOL_COUNT) * 28;
cTriangle g_aTriangles[kTriangleCapacity];
i32 g_nTriangles = 0;

void GatherOwnTriangles(i32 nation) {
  g_nTriangles = 0;
  for (i32 c = 0; c <= AIFacilityHighestIndex(); ++c) {
    if (!IsNationsCity(c, nation)) continue;
    ForEachOwnTriangle(c, nation, [&](i32 i, i32 j) {
      if (g_nTriangles >= kTriangleCapacity) return true;
      cTriangle& t = g_aTriangles[g_nTriangles++];
      const f32* corners[3] = {AIFacilityRecord(c)->m_afPosition, AIFacilityRecord(i)->m_afPosition,
                               AIFacilityRecord(j)->m_afPosition};
      for (i32 e = 0; e < 3; ++e) {
        f32* n = t.m_aafNormal[e];
        Cross3(corners[e], corners[(e + 1) % 3], n);
        const f32 len = Length3(n);
        if (len > 0.0f) Scale3(n, 1.0f / len, n);
        if (Dot3(n, corners[(e + 2) % 3]) < 0.0f) Scale3(n, -1.0f, n);
      }
      return false;
    });
  }
}

// A little more lenient than the territory test itself, so that it never turns away a point the
// test would take.
bool InAnyOwnTriangle(const f32 p[3]) {
  constexpr f32 kLimit = -kTerritoryTolerance - 0.00001f;
  for (i32 t = 0; t < g_nTriangles; ++t) {
    const cTriangle& tri = g_aTriangles[t];
    if (Dot3(p, tri.m_aafNormal[0]) >= kLimit && Dot3(p, tri.m_aafNormal[1]) >= kLimit &&
        Dot3(p, tri.m_aafNormal[2]) >= kLimit)
      return true;
  }
  return false;
}

// Staging: the candidate cities' points for the between-cities callback.
u32 g_anStagingPoints[FACILITY_POOL_COUNT];
i32 g_aiStagingSlots[FACILITY_POOL_COUNT];
u32 StagingUnits(void* slot, u32 a, u32 b) {
  return GetStrategicPointDistance(g_anStagingPoints[a], g_anStagingPoints[b], *static_cast<i32*>(slot));
}

cUnit* g_apIntruders[UNIT_POOL_COUNT];
}  // namespace

// --- The city list -------------------------------------------------------------------------------------

u8 AICityDefenceState(i32 i) {
  const i32 slot = AICityFacility(i);
  return slot >= 0 && slot < i32(FACILITY_POOL_COUNT) ? g_anAIDefenceState[slot] : u8(AI_DEFENCE_NOT_JUDGED);
}

i32 AICityFacility(i32 i) { return IsListIndex(i) ? g_aAICityList[i].m_iFacility : -1; }

namespace {
// The infantry and transports of the snapshot, listed once for all the exposure questions of a pass,
// and the answers about enemy transports per facility (0 not asked, 1 no, 2 yes).
struct cExposureArmies {
  const cUnit* m_apInfantry[UNIT_POOL_COUNT];
  const cUnit* m_apTransports[UNIT_POOL_COUNT];
  u8 m_anInfantryOwner[UNIT_POOL_COUNT];  // owners stand for the whole pass
  i32 m_nInfantry = 0;
  i32 m_nTransports = 0;
  u8 m_anTransportAnswer[FACILITY_POOL_COUNT];
};
cExposureArmies g_Exposure;

void ListExposureArmies() {
  cExposureArmies& e = g_Exposure;
  e.m_nInfantry = e.m_nTransports = 0;
  // The packed list holds every army live in this pass, in slot order.
  i32 n = 0;
  const cAIPackedArmy* armies = AIPackedArmies(&n);
  for (i32 i = 0; i < n; ++i) {
    if (armies[i].m_nType != UNIT_INFANTRY && armies[i].m_nType != UNIT_TRANSPORT) continue;
    const cUnit* u = armies[i].m_pUnit;
    if (!AIIsLive(u) || u->m_nOwner >= 64) continue;
    if (u->m_nType == UNIT_INFANTRY) {
      e.m_anInfantryOwner[e.m_nInfantry] = u->m_nOwner;
      e.m_apInfantry[e.m_nInfantry++] = u;
    }
    if (u->m_nType == UNIT_TRANSPORT) e.m_apTransports[e.m_nTransports++] = u;
  }
  std::fill(std::begin(e.m_anTransportAnswer), std::end(e.m_anTransportAnswer), u8(0));
}

bool IsEnemyOf(i32 armyOwner, i32 owner) { return armyOwner != owner && AIRelation(armyOwner, owner) == RELATION_WAR; }
bool IsEnemyOf(const cUnit* u, i32 owner) { return IsEnemyOf(u->m_nOwner, owner); }

bool TransportReaches(i32 facility, f32 days, i32 slot) {
  const cCity* c = CityRecord(facility);
  if (!c) return false;
  const i32 owner = AIFacility(facility)->m_nOwner;
  const u32 harbours = std::min<u32>(c->m_nHarbours, 2);
  for (i32 k = 0; k < g_Exposure.m_nTransports && harbours > 0; ++k) {
    const cUnit* u = g_Exposure.m_apTransports[k];
    if (!IsEnemyOf(u, owner)) continue;
    for (u32 h = 0; h < harbours; ++h) {
      f32 d = 0;
      if (ArmyDaysBelow(u, c->m_anHarbourPoints[h], days, &d, slot)) return true;
    }
  }
  return false;
}

// Within a pass of AIAssignCityDefenders, whose lists stand.
bool TransportReachesInEleven(i32 facility, i32 slot) {
  if (facility < 0 || facility >= i32(FACILITY_POOL_COUNT)) return false;
  u8& answer = g_Exposure.m_anTransportAnswer[facility];
  if (answer == 0) answer = TransportReaches(facility, kExposureDays, slot) ? 2 : 1;
  return answer == 2;
}

bool Exposed(i32 facility, i32 slot) {
  const cCity* c = CityRecord(facility);
  if (!c) return false;
  const i32 owner = AIFacility(facility)->m_nOwner;
  const u32 point = FacilityPoint(facility);
  for (i32 k = 0; k < g_Exposure.m_nInfantry && HasPoint(point); ++k) {
    f32 days = 0;
    if (IsEnemyOf(g_Exposure.m_anInfantryOwner[k], owner) &&
        ArmyDaysBelow(g_Exposure.m_apInfantry[k], point, kExposureDays, &days, slot))
      return true;
  }
  if (TransportReachesInEleven(facility, slot)) return true;
  for (i16 n : c->m_aiNeighbours) {
    // A neighbour entry naming no city in use ends the list.
    if (n < 0 || n >= i32(FACILITY_POOL_COUNT) || !CityRecord(n)) break;
    if (AIIsCityInPlay(n) && TransportReachesInEleven(n, slot)) return true;
  }
  return false;
}
}  // namespace

bool IsCityExposed(i32 facility, i32 slot) {
  ListExposureArmies();
  return Exposed(facility, slot);
}

bool CanEnemyTransportReachCity(i32 facility, f32 days, i32 slot) {
  ListExposureArmies();
  return TransportReaches(facility, days, slot);
}

bool SimulateCityDefence(cAICandidateList* threats, cAICandidateList* defenders, f32* lossTime, i32 nation,
                         bool infantryNeeded, f32* secureTime, f32 fullDays, f32 zeroDays) {
  threats->Sort();
  defenders->Sort();
  (void)nation;  // the nation is bloc 0 of the table
  const i32 blocs = std::min(g_AIBlocs.m_nCount, 64);
  const i32 tokenBloc = blocs + 1;
  f32 attack[kSimBlocs][3] = {};
  bool infantry[kSimBlocs] = {};
  f32 defence[3] = {};
  bool marked = false;
  f32 loss = AI_CITY_HOLDS;
  *secureTime = AI_CITY_HOLDS;
  i32 a = 0, d = 0;
  while (a < threats->m_nCount || d < defenders->m_nCount) {
    const bool attackerFirst =
        a < threats->m_nCount &&
        (d >= defenders->m_nCount || std::max(threats->m_afScores[a] - 2.0f, 0.0f) < defenders->m_afScores[d]);
    if (attackerFirst) {
      const cUnit* u = threats->m_apItems[a];
      const f32 t = threats->m_afScores[a++];
      i32 bloc = tokenBloc, cls = AI_CLASS_LINE;
      f32 s = 0.1f;
      bool isInfantry = true;
      if (u) {
        bloc = std::min(AIBlocOf(u->m_nOwner), blocs);
        cls = AIStrengthClass(u->m_nType);
        s = u->m_fStrength;
        isInfantry = u->m_nType == UNIT_INFANTRY;
        if (isInfantry && bloc == 0) s *= 2.0f;
      }
      attack[bloc][cls] += s * Weight(t, fullDays, zeroDays);
      infantry[bloc] |= isInfantry;
      if (!marked && Beats(attack[bloc], defence) && (!infantryNeeded || infantry[bloc])) {
        marked = true;
        loss = std::max(t - 2.0f, 0.0f);
      }
      continue;
    }
    const cUnit* u = defenders->m_apItems[d];
    const f32 t = defenders->m_afScores[d++];
    if (u) {
      f32 s = u->m_fStrength;
      if (u->m_nType == UNIT_INFANTRY && AIBlocOf(u->m_nOwner) == 0) s *= 2.0f;
      defence[AIStrengthClass(u->m_nType)] += s;
    } else {
      defence[AI_CLASS_LINE] += 0.1f;
    }
    // Every hostile bloc counts here, those without a table bloc and the token threat too: the city
    // is safe only when none of them beats the defence.
    bool beaten = false;
    for (i32 b = 1; b <= tokenBloc && !beaten; ++b) beaten = Beats(attack[b], defence);
    if (beaten) continue;
    *secureTime = std::min(*secureTime, t);
    if (marked && t - loss > 2.0f) break;  // it fell before help came
    marked = false;
    loss = AI_CITY_HOLDS;
  }
  *lossTime = marked ? loss : AI_CITY_HOLDS;
  return marked;
}

bool CheckAssignmentAddition(cUnit* u, i32 city, bool* conflict, f32* extra, i32 slot) {
  *conflict = false;
  *extra = 0.0f;
  if (!u) return false;
  const i32 n = std::max<i32>(u->m_iAICityCount, 0);
  if (n >= AI_ASSIGNMENT_CAPACITY) return false;
  if (n == 0) return true;
  u32 points[AI_ASSIGNMENT_CAPACITY + 1];
  f32 deadlines[AI_ASSIGNMENT_CAPACITY + 1] = {};
  for (i32 j = 0; j < n; ++j) {
    const cAIAssignment a = GetAIAssignment(u, j);
    points[j] = ListCityPoint(a.m_iCity);
    deadlines[j] = a.m_fDeadline;
  }
  points[n] = ListCityPoint(city);
  auto travel = [&](i32 i, i32 j, f32* days) {
    return HasPoint(points[i]) && HasPoint(points[j]) && GetUnitTravelDays(points[i], points[j], u, days, slot);
  };
  f32 days = 0;
  if (n == 1) {
    if (!travel(0, 1, &days)) return false;
    *extra = days - deadlines[0];
    return true;
  }
  // The longer the round, the more the way between two cities stretches.
  const f32 stretch = n == 2 ? 1.155f : n == 3 ? 1.414f : 1.701f;
  f32 worst = -FLT_MAX;
  for (i32 i = 1; i <= n; ++i)
    for (i32 j = 0; j < i; ++j) {
      if (!travel(j, i, &days)) return false;
      const f32 time = days * stretch;
      if (i == n) {
        worst = std::max(worst, time - deadlines[j]);
      } else if (time > deadlines[i] + deadlines[j]) {
        *conflict = true;
      }
    }
  *extra = worst;
  return true;
}

static bool AssignmentsReachable(const cUnit* u, u32 point, bool strict, i32 slot) {
  if (!u) return false;
  const i32 n = std::min<i32>(u->m_iAICityCount, AI_ASSIGNMENT_CAPACITY);
  for (i32 k = 0; k < n; ++k) {
    const cAIAssignment a = GetAIAssignment(u, k);
    const u32 city = ListCityPoint(a.m_iCity);
    f32 days = 0;
    if (!HasPoint(point) || !HasPoint(city) || !GetUnitTravelDays(point, city, u, &days, slot)) return false;
    if (strict ? !(days < a.m_fDeadline) : !(days <= a.m_fDeadline)) return false;
  }
  return true;
}

bool AssignmentsReachableFrom(const cUnit* u, u32 point, i32 slot) { return AssignmentsReachable(u, point, false, slot); }
bool AssignmentsStrictlyReachableFrom(const cUnit* u, u32 point, i32 slot) {
  return AssignmentsReachable(u, point, true, slot);
}

// --- The passes -----------------------------------------------------------------------------------------

void AIAssignCityDefenders(i32 slot, i32 nation) {
  // The nation's cities in pool order, then one sweep that moves a city ahead of a smaller one.
  g_nAICityList = 0;
  for (i32 c = 0; c <= AIFacilityHighestIndex() && g_nAICityList < AI_CITY_LIST_CAPACITY; ++c)
    if (IsNationsCity(c, nation)) g_aAICityList[g_nAICityList++].m_iFacility = c;
  for (i32 i = 1; i < g_nAICityList; ++i)
    if (Population(g_aAICityList[i].m_iFacility) > Population(g_aAICityList[i - 1].m_iFacility))
      std::swap(g_aAICityList[i].m_iFacility, g_aAICityList[i - 1].m_iFacility);

  bool wants[AI_CITY_LIST_CAPACITY] = {};
  ListExposureArmies();
  for (i32 i = 0; i < g_nAICityList; ++i) {
    if (IsAIPassAborted()) return;
    cAIListedCity& c = g_aAICityList[i];
    const cCity* city = CityRecord(c.m_iFacility);
    const u32 point = FacilityPoint(c.m_iFacility);
    u32 harbours[2] = {city->m_anHarbourPoints[0], city->m_anHarbourPoints[1]};
    GatherEnemiesNear(&c.m_Threats, slot, point, i32(std::min<u32>(city->m_nHarbours, 2)), harbours, nation, 12.0f,
                      g_UnitTypeMask_LandAir);
    c.m_Threats.RemoveTargeted();
    // Neutral armies count only when they already stand at the city.
    c.m_Threats.RemoveOwnerAbove(0, 0.0f, false);
    c.m_Threats.AlignAirArrivals();
    c.m_Threats.AddInfantryPlaceholder();
    // The nation's aircraft whose base network covers the city.
    GatherUnitsNear(&c.m_Defenders, slot, nullptr, point, false, nation, -1, -1, -1, 999.9f, g_UnitTypeMask_Air);
    c.m_fLossTime = AI_CITY_HOLDS;
    c.m_fSecureTime = AI_CITY_HOLDS;
    c.m_bLost = 0;
    SetState(i, AI_DEFENCE_NOT_JUDGED);
    wants[i] = Population(c.m_iFacility) > 30000 || Exposed(c.m_iFacility, slot);
  }

  // One garrison for each city that wants one: the nearest pair of city and free infantry first.
  ListFreeArmies(nation, [](const cUnit* u) { return u->m_nType == UNIT_INFANTRY; });
  ResetRows();
  for (i32 i = 0; i < g_nAICityList; ++i)
    if (wants[i]) BuildRow(i, kGarrisonDays, [](const cUnit*, f32 days) { return days; }, slot);
  for (;;) {
    if (IsAIPassAborted()) return;
    i32 best = -1;
    const cRowEntry* bestEntry = nullptr;
    for (i32 i = 0; i < g_nAICityList; ++i) {
      if (!wants[i]) continue;
      const cRowEntry* e = RowBest(i);
      if (e && (!bestEntry || e->m_fDays < bestEntry->m_fDays)) {
        best = i;
        bestEntry = e;
      }
    }
    if (!bestEntry) break;
    cUnit* u = g_apFree[bestEntry->m_iArmy];
    g_abTaken[bestEntry->m_iArmy] = true;
    g_aAICityList[best].m_Defenders.Add(u, bestEntry->m_fDays);
    AppendAIAssignment(u, {i16(best), -1, 0.0f, 0});
    u->m_nFlagsD |= AI_FLAG_DEFENDER | AI_FLAG_GARRISON;
    wants[best] = false;
  }
}

void AIReinforceThreatenedCities(i32 slot, i32 nation) {
  const i32 n = g_nAICityList;
  for (i32 i = 0; i < n; ++i) Simulate(g_aAICityList[i], nation);

  // First stage: the cities about to fall within a week take the free land armies that reach them
  // soonest, armor weighing a tenth of infantry.
  // An army that holds five assignments already takes no sixth.
  ListFreeArmies(nation, [](const cUnit* u) {
    return IsLandArmy(u) && !(u->m_nFlagsD & AI_FLAG_GARRISON) && u->m_iAICityCount < AI_ASSIGNMENT_CAPACITY;
  });
  ResetRows();
  auto key = [](const cUnit* u, f32 days) { return -(10.0f - days) * (u->m_nType == UNIT_CAVALRY ? 0.1f : 1.0f); };
  for (;;) {
    if (IsAIPassAborted()) return;
    i32 best = -1;
    const cRowEntry* bestEntry = nullptr;
    f32 bestValue = 0.0f;
    for (i32 i = 0; i < n; ++i) {
      const cAIListedCity& c = g_aAICityList[i];
      if (!(c.m_fLossTime < 7.0f)) continue;
      if (!g_abRowBuilt[i]) BuildRow(i, 10.0f, key, slot);
      const cRowEntry* e = RowBest(i);
      if (!e) continue;
      const f32 urgency = (7.0f - c.m_fLossTime) / 7.0f;
      f32 value = (10.0f - e->m_fDays) * 0.1f * urgency;
      if (g_apFree[e->m_iArmy]->m_nType == UNIT_CAVALRY) value *= 0.1f;
      if (value > bestValue) {
        bestValue = value;
        best = i;
        bestEntry = e;
      }
    }
    if (!bestEntry) break;
    cAIListedCity& c = g_aAICityList[best];
    cUnit* u = g_apFree[bestEntry->m_iArmy];
    g_abTaken[bestEntry->m_iArmy] = true;
    c.m_Defenders.Add(u, bestEntry->m_fDays);
    AppendAIAssignment(u, {i16(best), -1, c.m_fLossTime, 0});
    u->m_nFlagsD |= AI_FLAG_DEFENDER;
    Simulate(c, nation);
  }

  // Second stage, city by city: further armies until the city holds, or the verdict that it is lost.
  static cAICandidateList candidates;
  static f32 combined[AI_CANDIDATE_CAPACITY];
  static bool conflict[AI_CANDIDATE_CAPACITY];
  static cRemembered remembered[AI_CANDIDATE_CAPACITY];
  for (i32 i = 0; i < n; ++i) {
    if (IsAIPassAborted()) return;
    cAIListedCity& c = g_aAICityList[i];
    if (!c.m_bLost) {
      SetState(i, AI_DEFENCE_DEFENDED);
      ApplyHoldLine(i, nation, nullptr, 0, slot);
      continue;
    }
    const u32 point = FacilityPoint(c.m_iFacility);
    GatherUnitsNear(&candidates, slot, nullptr, point, false, AIFacility(c.m_iFacility)->m_nOwner, nation, -1, -1, 16.0f,
                    g_UnitTypeMask_LandAir);
    candidates.RemoveInBattle();
    candidates.RemoveOrdered();
    candidates.RemoveAssignedTo(i);
    candidates.RemoveUnsafeLandRoutes(nation, point, slot);
    candidates.AlignAirArrivals();
    for (i32 k = 0; k < candidates.m_nCount; ++k) {
      cUnit* u = candidates.m_apItems[k];
      f32 extra = 0;
      conflict[k] = false;
      combined[k] = u && CheckAssignmentAddition(u, i, &conflict[k], &extra, slot)
                        ? std::max(candidates.m_afScores[k], extra)
                        : kRefused;
    }
    i32 nRemembered = 0;
    f32 widening = 0.0f;
    while (c.m_bLost) {
      if (IsAIPassAborted()) return;
      const f32 t = c.m_fLossTime + widening;
      // The smallest combined score among the candidates the filter admits; refused and taken
      // candidates (99999.9 and above) never are.
      auto choose = [&](auto admits) {
        i32 best = -1;
        for (i32 k = 0; k < candidates.m_nCount; ++k)
          if (combined[k] < kTakeable && admits(k) && (best < 0 || combined[k] < combined[best])) best = k;
        return best;
      };
      i32 k = choose([&](i32 j) { return !conflict[j] && candidates.m_apItems[j]->m_iAICityCount > 0; });
      if (k < 0 || !(candidates.m_afScores[k] < t + 1.0f)) {
        k = choose([&](i32 j) { return !conflict[j]; });
        if (k < 0 || !(candidates.m_afScores[k] < t + 1.0f)) {
          k = choose([](i32) { return true; });
          if (k < 0) break;
          widening += 5.0f;
        }
      }
      cUnit* u = candidates.m_apItems[k];
      c.m_Defenders.Add(u, candidates.m_afScores[k]);
      remembered[nRemembered++] = {u, std::max(c.m_fLossTime, 0.0f)};
      combined[k] = kRefused;
      Simulate(c, nation);
    }
    u8 state = AI_DEFENCE_DEFENDED;
    if (c.m_bLost) {
      f32 defence[3], threat[3];
      TallyStrengths(c.m_Defenders, defence, -1, nation, 0, -1);
      TallyStrengths(c.m_Threats, threat, -1, nation, 0, -1);
      const f32 d = defence[AI_CLASS_LINE] + defence[AI_CLASS_STRIKE];
      const f32 e = threat[AI_CLASS_LINE] + threat[AI_CLASS_STRIKE];
      if (0.4f * e > d && e - 1.2f > d)
        state = c.m_Threats.FirstScore(nation, -1, false) < 2.0f ? AI_DEFENCE_FALLING : AI_DEFENCE_HOPELESS;
    }
    SetState(i, state);
    if (state == AI_DEFENCE_DEFENDED) ApplyHoldLine(i, nation, remembered, nRemembered, slot);
  }
}

void AIDispatchAssignedUnits(i32 slot, i32 nation) {
  // The nation's armies live in this pass, in slot order.
  const cAIArmiesOfOwner own = AIArmiesOfOwner(nation);
  for (i32 k = 0; k < own.m_nCount; ++k) {
    if ((k & 63) == 0 && IsAIPassAborted()) return;
    cUnit* u = own[k].m_pUnit;
    if (!AIIsLive(u) || u->m_nOwner != nation || IsOrdered(u) || u->m_iAICityCount <= 0) continue;
    const u32 from = ArmyPoint(u);
    if (!HasPoint(from)) continue;
    // The two assignments that need the army most: travel time over deadline.
    struct cNeed {
      f32 m_fNeed = -1.0f, m_fDays = 0.0f, m_fDeadline = 0.0f;
      const f32* m_pPos = nullptr;
      u32 m_nPoint = STRATEGIC_NO_POINT;
      u8 m_bStay = 0;
    } first, second;
    const i32 count = std::min<i32>(u->m_iAICityCount, AI_ASSIGNMENT_CAPACITY);
    for (i32 k = 0; k < count; ++k) {
      const cAIAssignment a = GetAIAssignment(u, k);
      cNeed e;
      f32 days = 0;
      if (!AssignmentTarget(a, &e.m_pPos, &e.m_nPoint) || !GetStraightTravelDays(from, e.m_nPoint, u, &days, slot)) continue;
      e.m_fNeed = std::max(days, 0.1f) / std::max(a.m_fDeadline, 0.01f);
      e.m_fDays = days;
      e.m_fDeadline = a.m_fDeadline;
      e.m_bStay = a.m_bStay;
      if (e.m_fNeed > first.m_fNeed) {
        second = first;
        first = e;
      } else if (e.m_fNeed > second.m_fNeed) {
        second = e;
      }
    }
    if (!first.m_pPos || !(first.m_fNeed > 1.0f) || first.m_bStay) continue;
    f32 budget = kNoBudget, between = 0;
    if (second.m_pPos && GetStraightTravelDays(first.m_nPoint, second.m_nPoint, u, &between, slot)) {
      // Far enough towards the first to be in time, no farther than the second still allows; two
      // deadlines of 0 share the way between them evenly.
      const f32 deadlines = first.m_fDeadline + second.m_fDeadline;
      const f32 share = deadlines > 0.0f ? first.m_fDeadline * between / deadlines : between * 0.5f;
      budget = (first.m_fDays - share) * TypeSpeed(u) * kRadiansPerKmhDay;
      if (!(budget > 0.0f)) continue;
    }
    if (GoTo(u, first.m_pPos, budget, slot)) u->m_nAIActivity = AI_ACT_GO_TO_ASSIGNMENT;
  }
}

// --- Counter-attacks on intruding infantry ----------------------------------------------------------------

namespace {
// The cities of owners in play that have a point, in slot order, for the territory questions of a
// nation's pass (the facilities' owners and points stand for the whole pass).
struct cCityInPlay {
  i32 m_iSlot;
  u32 m_nPoint;
};
cCityInPlay g_aCitiesInPlay[FACILITY_POOL_COUNT];
i32 g_nCitiesInPlay = 0;

void ListCitiesInPlay() {
  g_nCitiesInPlay = 0;
  for (i32 c = 0; c <= AIFacilityHighestIndex() && c < i32(FACILITY_POOL_COUNT); ++c) {
    if (!AIIsCityInPlay(c) || AIPlayerKind(AIFacility(c)->m_nOwner) == PLAYER_OUT_OF_PLAY) continue;
    const u32 cp = FacilityPoint(c);
    if (HasPoint(cp)) g_aCitiesInPlay[g_nCitiesInPlay++] = {c, cp};
  }
}

bool PointInOwnTerritory(u32 point, i32 nation, i32 slot) {
  if (!HasPoint(point)) return false;
  // The nearest city of an owner in play by march time; a city as near as an earlier one goes first.
  i32 nearest = -1;
  f32 best = FLT_MAX;
  for (i32 k = 0; k < g_nCitiesInPlay; ++k) {
    const u32 cp = g_aCitiesInPlay[k].m_nPoint;
    if (StraightLowerDays(point, cp, kMarchKmh) > best) continue;
    f32 days = 0;
    if (GetStrategicPointTravelDays(point, cp, kMarchKmh, &days, slot) && days <= best) {
      best = days;
      nearest = g_aCitiesInPlay[k].m_iSlot;
    }
  }
  if (nearest < 0 || AIFacility(nearest)->m_nOwner != nation) return false;
  const f32* p = g_aStrategicPoints[point].m_afPos;
  return ForEachOwnTriangle(nearest, nation, [&](i32 i, i32 j) { return IsInside(p, nearest, i, j); });
}
}  // namespace

bool IsPointInOwnTerritory(u32 point, i32 nation, i32 slot) {
  ListCitiesInPlay();
  return PointInOwnTerritory(point, nation, slot);
}

void FindStagingCities(i32 cities[AI_STAGING_CITY_LIMIT], i32* count, i32 nation, const cUnit* target, i32 slot) {
  *count = 0;
  const u32 tp = ArmyPoint(target);
  if (!HasPoint(tp)) return;
  static u32 units[FACILITY_POOL_COUNT];
  u32 n = 0;
  for (i32 c = 0; c <= AIFacilityHighestIndex(); ++c) {
    if (!IsNationsCity(c, nation)) continue;
    const u32 cp = FacilityPoint(c);
    f32 days = 0;
    if (!HasPoint(cp) || StraightLowerDays(tp, cp, kMarchKmh) > 8.0f ||
        !GetStrategicPointTravelDays(tp, cp, kMarchKmh, &days, slot) || days > 8.0f)
      continue;
    g_anStagingPoints[n] = cp;
    g_aiStagingSlots[n] = c;
    units[n++] = GetStrategicPointDistance(tp, cp, slot);
  }
  u32 chosen[AI_STAGING_CITY_LIMIT];
  const u32 taken = ChooseStagingCities(n, units, StagingUnits, &slot, chosen);
  for (u32 k = 0; k < taken; ++k) cities[(*count)++] = g_aiStagingSlots[chosen[k]];
}

void AIAttackEnemyInfantry(i32 slot, i32 nation) {
  // Intruders: enemy infantry on foot inside the nation's territory.
  GatherOwnTriangles(nation);
  if (g_nTriangles == 0) return;
  ListCitiesInPlay();
  // The owners whose infantry intrudes: at war with the nation and in play.
  bool hostile[64];
  for (i32 o = 0; o < 64; ++o)
    hostile[o] = o != nation && AIRelation(nation, o) == RELATION_WAR && AIPlayerKind(o) != PLAYER_OUT_OF_PLAY;
  i32 nIntruders = 0;
  i32 n = 0;
  const cAIPackedArmy* armies = AIPackedArmies(&n);
  for (i32 i = 0; i < n; ++i) {
    const cAIPackedArmy& a = armies[i];
    // Type, owner and whether carried hold for the whole pass.
    if (a.m_nType != UNIT_INFANTRY || a.m_bCarried || a.m_nOwner >= 64 || !hostile[a.m_nOwner]) continue;
    cUnit* u = a.m_pUnit;
    if (!AIIsLive(u)) continue;
    const u32 p = ArmyPoint(u);
    if (HasPoint(p) && InAnyOwnTriangle(g_aStrategicPoints[p].m_afPos) && PointInOwnTerritory(p, nation, slot))
      g_apIntruders[nIntruders++] = u;
  }
  if (nIntruders == 0 || IsAIPassAborted()) return;

  // The target: the intruder with the most intruding strength within a week's march of it.
  cUnit* target = nullptr;
  f32 bestWeight = -1.0f;
  for (i32 i = 0; i < nIntruders; ++i) {
    const u32 pi = ArmyPoint(g_apIntruders[i]);
    f32 weight = 0;
    for (i32 j = 0; j < nIntruders; ++j) {
      const u32 pj = ArmyPoint(g_apIntruders[j]);
      f32 days = 0;
      if (StraightLowerDays(pi, pj, kMarchKmh) >= 8.0f || !GetStrategicPointTravelDays(pi, pj, kMarchKmh, &days, slot))
        continue;
      weight += g_apIntruders[j]->m_fStrength * std::max(0.0f, 1.0f - days * 0.125f);
    }
    if (weight > bestWeight) {
      bestWeight = weight;
      target = g_apIntruders[i];
    }
  }
  const u32 tp = ArmyPoint(target);
  const i32 enemyOwner = target->m_nOwner;

  // The enemy near the target (armor only when it comes within 3 days) and the nation's force.
  static cAICandidateList enemy, own;
  GatherUnitsNear(&enemy, slot, nullptr, tp, false, enemyOwner, -1, -1, -1, 6.0f, g_UnitTypeMask_LandAir);
  enemy.RemoveSlowType(UNIT_CAVALRY, 3.0f);
  GatherUnitsNear(&own, slot, nullptr, tp, false, nation, -1, -1, -1, 24.0f, g_UnitTypeMask_LandAir);
  own.RemoveGarrisoned();
  f32 e3[3];
  TallyStrengths(enemy, e3, enemyOwner, -1, 0, -1);
  const f32 e = e3[AI_CLASS_STRIKE] + e3[AI_CLASS_LINE];
  const f32 need = std::max(e + 0.3f, 1.2f * e);
  static cUnit* chosen[AI_CANDIDATE_CAPACITY];
  static f32 days[AI_CANDIDATE_CAPACITY];
  i32 nChosen = 0;
  if (!ChooseFastestUntil(&own, need, 10.0f, chosen, days, &nChosen)) return;

  // The slowest land army sets the time of the strike; the others wait or stage so as to arrive
  // together, a lead ahead of it.
  f32 T = 0.0f;
  for (i32 k = 0; k < nChosen; ++k)
    if (IsLandArmy(chosen[k])) T = std::max(T, days[k]);
  f32 lead = std::min(T - 1.0f, 4.0f);
  if (AnyInBattleWithNation(enemy, nation, slot)) {
    lead = -1.0f;
    T = 0.0f;
  }
  i32 staging[AI_STAGING_CITY_LIMIT];
  i32 nStaging = 0;
  FindStagingCities(staging, &nStaging, nation, target, slot);
  for (i32 k = 0; k < nChosen; ++k) {
    cUnit* u = chosen[k];
    u->m_nFlagsD |= AI_FLAG_COUNTER_ATTACK;
    u->m_fAICounterDays = days[k];
    u->m_fAICounterSlowestDays = T;
    if (days[k] < T - 2.0f) continue;  // it would be there too early: a later pass sends it
    const u32 up = ArmyPoint(u);
    i32 via = -1;
    f32 viaDays = FLT_MAX, toTarget = 0;
    if (HasPoint(up) && GetStraightTravelDays(up, tp, u, &toTarget, slot)) {
      for (i32 s = 0; s < nStaging; ++s) {
        const u32 cp = FacilityPoint(staging[s]);
        f32 cityToTarget = 0, armyToCity = 0;
        if (!GetStraightTravelDays(cp, tp, u, &cityToTarget, slot) || !GetStraightTravelDays(up, cp, u, &armyToCity, slot))
          continue;
        const f32 way = armyToCity + cityToTarget;
        if (way < T && cityToTarget > armyToCity && way < viaDays) {
          viaDays = way;
          via = staging[s];
        }
      }
    }
    const bool ordered = via >= 0 ? GoTo(u, AIFacilityRecord(via)->m_afPosition, 99999.9f, slot)
                                  : AIOrderAttack(u, target, TypeSpeed(u) * kRadiansPerKmhDay * lead, -1.0f, slot);
    if (ordered) u->m_nAIActivity = AI_ACT_COUNTER_ATTACK;
  }
  // Answered: the city defences of the nations planned after this one leave these armies out.
  if (T < 4.0f)
    for (i32 k = 0; k < enemy.m_nCount; ++k)
      if (enemy.m_apItems[k] && !enemy.m_apItems[k]->IsPlane()) enemy.m_apItems[k]->m_nFlagsD |= AI_FLAG_ANSWERED;
}
