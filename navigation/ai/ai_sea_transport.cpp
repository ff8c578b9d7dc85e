// Sea transport: fleet groups with transports carry infantry from a region that can spare it to an
// enemy city they can take.
#include <cmath>

#include "core/vec3.h"
#include "navigation/ai/ai_candidates.h"
#include "navigation/ai/ai_facility_attacks.h"
#include "navigation/ai/ai_fleets.h"
#include "navigation/ai/ai_orders.h"
#include "navigation/ai/ai_passes.h"
#include "navigation/ai/ai_snapshot.h"
#include "navigation/ai/ai_threats.h"
#include "navigation/ai/ai_state.h"
#include "navigation/distance_tables.h"
#include "navigation/group_orders.h"
#include "navigation/map_graph.h"
#include "world/diplomacy.h"
#include "world/facilities.h"
#include "world/players.h"
#include "world/tasks.h"
#include "world/unit_types.h"
#include "world/units.h"

// The idle barracks that should make infantry for a waiting fleet, as a facility slot, or -1 for
// none. SeaTransportMission overwrites it when the infantry on hand and in production cannot fill
// the empty transports.
i32 g_iAIInvasionInfantryRequest = -1;

namespace {
constexpr u32 kNoPoint = 0xFFFF;
constexpr f32 kFarSpeed = 1e7f;
constexpr f32 kUnitsToKm = 0.31830987f;

// A missing unit and one without a route point both give kNoPoint, which UnitsFrom turns into an
// unreachable cost, so callers need no separate test.
u32 PointOf(const cUnit* u) { return u && u->m_iRoutePoint >= 0 ? u32(u->m_iRoutePoint) : kNoPoint; }
u32 UnitsFrom(const cUnit* u, u32 p, i32 slot) {
  return PointOf(u) == kNoPoint || p >= STRATEGIC_POINT_COUNT ? ROUTE_COST_UNREACHABLE : GetStrategicPointDistance(PointOf(u), p, slot);
}
const f32* PointPos(u32 p) { return g_aStrategicPoints[p].m_afPos; }
u32 TaskType(const cUnit* u) {
  const cTask* t = AITaskByIndex(u->m_iTask);
  return t ? t->m_nType : 0;
}
bool IsDroppingOff(const cUnit* u) { return TaskType(u) == TASK_DROP_OFF_UNIT; }

// Sums the strength of the carried units and counts full and empty transports; members of other
// types are passed over. The cargo is read through the snapshot of this thread slot.
f32 CargoOf(const cAIGroup& g, i32 slot, i32* loaded, i32* empties) {
  f32 cargo = 0;
  *loaded = *empties = 0;
  for (i32 i = 0; i < g.m_nMembers; ++i) {
    const cUnit* t = g.m_ppMembers[i];
    if (t->m_nType != UNIT_TRANSPORT) continue;
    if (const cUnit* c = t->GetCargoUnitInSnapshot(slot)) {
      cargo += c->m_fStrength;
      ++*loaded;
    } else {
      ++*empties;
    }
  }
  return cargo;
}

// The value of landing at a point; 0 when it does not qualify against the best so far.
f32 LandingValue(i32 nation, cAIGroup* g, u32 point, f32 score, f32 best, i32 slot) {
  // The distance weight halves the score at 3000 km: about 9425 units * 0.3183 = 3000, so 3000 /
  // 6000 = 0.5.
  const u32 units = UnitsFrom(g->m_pLead, point, slot);
  if (units >= ROUTE_COST_UNREACHABLE) return 0;
  f32 value = 3000.0f / (f32(units) * kUnitsToKm + 3000.0f) * score;
  // The strength factor applied below is at most 1, so the value can only fall from here. A point
  // that does not beat the best already is dropped before the route check; a NaN score fails this
  // test too.
  if (!(value > best)) return 0;
  f32 s = 0;
  if (!IsSeaRouteSafe(nation, g, point, &s, 1.0f, slot)) return 0;
  // The group counts in full only when its strength is three times the figure the route check
  // returned: strength 6 against 4 gives 6 / 12 = 0.5. The small addend avoids a division by zero.
  value *= std::fmin(1.0f, g->Strength() / ((s + 0.0001f) * 3.0f));
  return value > best ? value : 0;
}

// The facility and point of the cached landing target, computed at most once per decision.
struct cLandingCache {
  bool recompute = true;
  i32 facility = -1;
  u32 point = kNoPoint;
};

// The first call searches and later ones return the stored result, -1 included. The cache does not
// remember its group, so one cache must serve one group only.
i32 CachedLandingTarget(i32 slot, cAIGroup* g, u32* point, cLandingCache* c) {
  if (c->recompute) {
    c->facility = ChooseLandingTargetForGroup(slot, g, &c->point);
    c->recompute = false;
  }
  *point = c->point;
  return c->facility;
}

void MarkOrdered(cUnit* u) { u->m_nFlagsC |= UNIT_C_AI_ORDERED; }
}  // namespace

// Not a mere query: on success it marks both the transport and its passenger as ordered, so that
// neither gets another order in the pass. A second call for the same transport then returns false,
// because the passenger is already marked.
bool HasPendingPickup(i32 slot, cUnit* tr) {
  const cTask* t = AITaskByIndex(tr->m_iTask);
  if (!t || t->m_nType != TASK_PICKUP_UNIT) return false;
  cUnit* p = AIUnitByHandle(static_cast<const cTaskPickupUnit*>(t)->m_hPassenger);
  if (!p || (p->m_nFlagsC & UNIT_C_AI_ORDERED) || !p->IsAwaitingPickupInSnapshot(slot)) return false;
  MarkOrdered(tr);
  MarkOrdered(p);
  return true;
}

// Counts the nation's barracks producing infantry less than the given days away from the point,
// and returns in idle the nearest one producing nothing. A point out of range skips the loop and
// gives 0 and -1.
i32 CountBarracksMakingInfantry(u32 point, i32 nation, f32 days, i32* idle, i32 slot) {
  i32 count = 0;
  *idle = -1;
  f32 idleDays = days;
  for (i32 c = 0; c <= AIFacilityHighestIndex() && point < STRATEGIC_POINT_COUNT; ++c) {
    const cAIFacilityCopy* f = AIFacility(c);
    if (!f || f->m_nType != FACILITY_BARRACKS || f->m_nOwner != nation) continue;
    i32 bp = AIFacilityRecord(c)->m_iRoutePoint;
    // Barracks without a route point of their own are measured from their parent facility; with
    // neither they are left out.
    if (bp < 0 && f->m_hParent && AIFacilityRecord(i32(HandleIndex(f->m_hParent))))
      bp = AIFacilityRecord(i32(HandleIndex(f->m_hParent)))->m_iRoutePoint;
    if (bp < 0) continue;
    const u32 units = GetStrategicPointDistance(u32(bp), point, slot);
    if (units >= ROUTE_COST_UNREACHABLE) continue;
    // Route units to days of travel: the limit of 12 days used by SeaTransportMission is about
    // 4524 units.
    const f32 d = f32(units) * 0.0026525822f;
    if (!(d < days)) continue;
    if (f->m_iItem == UNIT_INFANTRY) ++count;
    else if (f->m_iItem < 0 && d < idleDays) {
      idleDays = d;
      *idle = c;
    }
  }
  return count;
}

// Picks the nearest harbour, reachable by a safe sea route, among the nation's cities whose region
// has infantry to spare. It returns the city's own route point, where infantry is measured to,
// while harbourPoint is where the ships go. The outputs are written only when a harbour is found,
// so the caller must preset them.
u32 ChooseEmbarkationHarbour(cAIGroup* g, f32 pos[3], u32* harbourPoint, f32* surplus, i32 nation, i32 slot) {
  u32 best = kNoPoint, bestUnits = ROUTE_COST_UNREACHABLE;
  for (i32 c = 0; c <= AIFacilityHighestIndex(); ++c) {
    const cAIFacilityCopy* f = AIFacility(c);
    if (!f || f->m_nType != FACILITY_CITY || f->m_nOwner != nation || g_anAICityRegion[c] == AI_REGION_NONE) continue;
    const cAICityRegion& r = g_aAIRegions[g_anAICityRegion[c]];
    if (!(r.m_fSurplusInfantry > 0.0f)) continue;
    const cCity* city = static_cast<const cCity*>(AIFacilityRecord(c));
    for (u32 h = 0; h < city->m_nHarbours && h < 2; ++h) {
      const u32 hp = city->m_anHarbourPoints[h];
      const u32 units = UnitsFrom(g->m_pLead, hp, slot);
      // The distance is compared first, so the route check runs only for harbours that would win.
      // Unreachable ones fail here as well, since bestUnits starts at the unreachable cost.
      if (!(units < bestUnits) || !IsSeaRouteSafe(nation, g, hp, nullptr, 1.0f, slot)) continue;
      bestUnits = units;
      Copy3(pos, city->m_aafHarbours[h]);
      *harbourPoint = hp;
      *surplus = r.m_fSurplusInfantry;
      best = city->m_iRoutePoint >= 0 ? u32(city->m_iRoutePoint) : kNoPoint;
    }
  }
  return best;
}

// Weighs each attackable foreign city in play by its harbours and returns the best, or -1. With
// countEmpties each empty transport counts as cargo of strength 1, and factor scales the total to
// ask what a larger or smaller force could take. The harbour index is written only on success.
i32 ChooseLandingTarget(i32 slot, cAIGroup* g, i32* harbour, bool countEmpties, bool* anyReachable, f32 factor) {
  const i32 nation = g->m_pLead->m_nOwner;
  i32 loaded = 0, empties = 0;
  f32 cargo = CargoOf(*g, slot, &loaded, &empties);
  if (countEmpties) cargo += f32(empties);
  cargo *= factor;
  if (anyReachable) *anyReachable = false;
  i32 best = -1;
  f32 bestValue = 0;
  static cAICandidateList list;
  for (i32 c = 0; c <= AIFacilityHighestIndex(); ++c) {
    if (!AIIsCityInPlay(c) || AIFacility(c)->m_nOwner == nation || !AICanAttackFacility(nation, c)) continue;
    const cCity* city = static_cast<const cCity*>(AIFacilityRecord(c));
    // The attack is weighed once per city (the harbour does not change it), with the cargo as garrison.
    i32 judged = 0;  // 0 not yet, 1 accepted, -1 refused
    f32 score = 0, tally[3];
    for (u32 h = 0; h < city->m_nHarbours && h < 2; ++h) {
      const u32 hp = city->m_anHarbourPoints[h];
      if (UnitsFrom(g->m_pLead, hp, slot) >= ROUTE_COST_UNREACHABLE) continue;
      // Set before the cargo test, so a group carrying nothing still learns whether some landing
      // harbour can be reached.
      if (anyReachable) *anyReachable = true;
      if (!(cargo > 0.0f)) continue;
      if (judged == 0) judged = EvaluateFacilityAttack(slot, c, &list, cargo, &score, tally, 99, true, nation, false) ? 1 : -1;
      if (judged < 0) continue;
      const f32 v = LandingValue(nation, g, hp, score, bestValue, slot);
      if (v > bestValue) {
        bestValue = v;
        best = c;
        *harbour = i32(h);
      }
    }
  }
  return best;
}

// Bisects the cargo factor in five tries, lowering it after a success and raising it after a
// failure, to find a city that the least multiple of the present cargo could take. Steps run 1,
// 0.5, 0.25, 0.125, so the factor stays between 0.625 and 4.375.
i32 SearchLandingTargetByCapacity(i32 slot, cAIGroup* g, i32* harbour) {
  f32 f = 2.5f, step = 1.0f;
  i32 found = -1;
  for (i32 k = 0; k < 5; ++k) {
    i32 h = 0;
    const i32 c = ChooseLandingTarget(slot, g, &h, false, nullptr, f);
    if (c >= 0) {
      // A later success overwrites this one. The remaining steps together are smaller than the one
      // just taken, so each later try has a lower factor than this one.
      found = c;
      *harbour = h;
      f -= step;
    } else {
      f += step;
    }
    step *= 0.5f;
  }
  return found;
}

// Unlike ChooseLandingTarget this also takes shipyards, reached by their sea point, and judges the
// attack with EvaluateLandingTarget. Without cargo it returns -1 and leaves the point at kNoPoint.
i32 ChooseLandingTargetForGroup(i32 slot, cAIGroup* g, u32* point) {
  *point = kNoPoint;
  i32 loaded = 0, empties = 0;
  const f32 cargo = CargoOf(*g, slot, &loaded, &empties);
  if (!(cargo > 0.0f)) return -1;
  const i32 nation = g->m_pLead->m_nOwner;
  i32 best = -1;
  f32 bestValue = 0;
  static cAICandidateList list;
  for (i32 c = 0; c <= AIFacilityHighestIndex(); ++c) {
    const cAIFacilityCopy* f = AIFacility(c);
    if (!f || f->m_nOwner == 0 || f->m_nOwner == OWNER_OUT_OF_PLAY || f->m_nOwner == nation) continue;
    if ((f->m_nType != FACILITY_CITY && f->m_nType != FACILITY_SHIPYARD) || !AICanAttackFacility(nation, c)) continue;
    u32 pts[2];
    u32 n = 0;
    if (f->m_nType == FACILITY_CITY) {
      const cCity* city = static_cast<const cCity*>(AIFacilityRecord(c));
      for (u32 h = 0; h < city->m_nHarbours && h < 2; ++h) pts[n++] = city->m_anHarbourPoints[h];
    } else {
      pts[n++] = static_cast<const cShipyard*>(AIFacilityRecord(c))->m_nSeaPoint;
    }
    f32 score = 0;
    // The facility is judged once for all its points; only distance and route differ between two
    // harbours.
    if (!EvaluateLandingTarget(slot, c, &list, cargo, &score, nation)) continue;
    for (u32 k = 0; k < n; ++k) {
      const f32 v = LandingValue(nation, g, pts[k], score, bestValue, slot);
      if (v > bestValue) {
        bestValue = v;
        best = c;
        *point = pts[k];
      }
    }
  }
  return best;
}

// Finds the nearest free infantry less than 12 days from the point; ordered, fighting, carried and
// garrison units are not taken. Null means that none was found, not that an order failed.
cUnit* CallInfantryToHarbour(i32 slot, u32 point, i32 nation, cUnit* transport) {
  if (point >= STRATEGIC_POINT_COUNT) return nullptr;
  cUnit* best = nullptr;
  f32 bestDays = 12.0f;
  for (i32 i = 0; i <= AIUnitHighestIndex(); ++i) {
    cUnit* u = AIUnitByIndex(i);
    if (!AIIsLive(u) || u->m_nOwner != nation || u->m_nType != UNIT_INFANTRY) continue;
    if ((u->m_nFlagsC & UNIT_C_AI_ORDERED) || u->m_iBattle >= 0 || u->IsCarried() || (u->m_nFlagsD & AI_FLAG_GARRISON)) continue;
    const f32 d = AIDaysToPoint(u, point, slot);
    if (d < bestDays) {
      bestDays = d;
      best = u;
    }
  }
  if (!best) return nullptr;
  // Infantry under two days away is picked up by the transport directly. If it is farther off, or
  // the pickup order is refused, it walks to the point instead.
  if (transport && bestDays < 2.0f && AIOrderPickup(best, transport, slot)) {
    best->m_nAIActivity = AI_ACT_PICKED_UP;
    transport->m_nAIActivity = AI_ACT_PICKED_UP;
  } else if (AIOrderMoveTo(best, PointPos(point), 99999.9f, slot)) {
    best->m_nAIActivity = AI_ACT_WALK_TO_HARBOUR;
  }
  // Marked even when both orders were refused, so the next empty transport gets another unit.
  MarkOrdered(best);
  return best;
}

// Works in two stages over successive passes: the whole group sails while a loaded transport is
// still out of reach, and unloads once all of them are near. With wide the reach is five times
// larger and the drop-off gets a tolerance.
void LandCargo(cAIGroup* g, u32 harbourPoint, const f32 pos[3], u8 activity, bool wide, i32 slot) {
  const f32 reach = wide ? 0.015707964f : 0.0031415927f;
  const f32* hp = harbourPoint < STRATEGIC_POINT_COUNT ? PointPos(harbourPoint) : pos;
  bool far = false;
  for (i32 i = 0; i < g->m_nMembers && !far; ++i) {
    const cUnit* t = g->m_ppMembers[i];
    // Transports already dropping off do not count as far, so they alone cannot send the group
    // sailing again.
    far = t->m_nType == UNIT_TRANSPORT && t->GetCargoUnitInSnapshot(slot) && !IsDroppingOff(t) && Dist3(t->m_afPosition, hp) > reach;
  }
  if (far) {
    f32 d[3];
    Copy3(d, pos);
    OrderGroupMoveForAI(g->m_ppMembers, g->m_nMembers, d, 0, false, activity, kFarSpeed, slot);
    return;
  }
  for (i32 i = 0; i < g->m_nMembers; ++i) {
    cUnit* t = g->m_ppMembers[i];
    if (t->m_nType != UNIT_TRANSPORT || !t->GetCargoUnitInSnapshot(slot)) continue;
    if (IsDroppingOff(t)) {
      // The running drop-off is kept; the mark alone stops other orders in this pass.
      MarkOrdered(t);
    } else if (AIOrderDropOff(t, pos, wide ? 0.03141593f : 0.0f, slot)) {
      t->m_nAIActivity = AI_ACT_DROP_CARGO;
    }
  }
}

// Decides for one group whether to fetch infantry or deliver what it carries. True means the group
// is dealt with for this pass, false leaves it free for other use.
bool SeaTransportMission(i32 slot, cAIGroup* g, i32 nation) {
  cLandingCache cache;
  // 1. The group's transports.
  i32 loaded = 0, picking = 0;
  cUnit* empties[AI_FLEET_MEMBER_CAPACITY];
  i32 nEmpty = 0;
  for (i32 i = 0; i < g->m_nMembers; ++i) {
    cUnit* t = g->m_ppMembers[i];
    if (t->m_nType != UNIT_TRANSPORT) continue;
    if (t->GetCargoUnitInSnapshot(slot)) ++loaded;
    else if (HasPendingPickup(slot, t)) ++picking;
    else empties[nEmpty++] = t;
  }
  if (loaded + picking + nEmpty == 0) return false;
  // 2. Some landing harbour must be reachable at all.
  bool reachable = false;
  i32 emptyHarbour = 0;
  // Only the reachable flag is used; the chosen city is dropped.
  ChooseLandingTarget(slot, g, &emptyHarbour, true, &reachable, 1.0f);
  if (!reachable) return false;
  i32 cargoHarbour = 0;
  const i32 cargoTarget = loaded > 0 ? ChooseLandingTarget(slot, g, &cargoHarbour, false, nullptr, 1.0f) : -1;
  // 3. Where to embark, and what the barracks make.
  f32 embarkPos[3] = {0, 0, 0};
  u32 embarkPoint = kNoPoint;
  f32 surplus = 0;
  const u32 embarkCity = ChooseEmbarkationHarbour(g, embarkPos, &embarkPoint, &surplus, nation, slot);
  const bool haveEmbark = embarkPoint != kNoPoint;
  i32 idle = -1;
  const i32 producing = haveEmbark ? CountBarracksMakingInfantry(embarkCity, nation, 12.0f, &idle, slot) : 0;
  // 4. Load or deliver.
  bool load = false;
  // With no harbour to embark from, the group can only deliver, and needs something loaded or
  // being picked up.
  if (!haveEmbark) {
    if (loaded + picking == 0) return false;
  } else if (picking > 0 || nEmpty >= loaded || (nEmpty > 0 && producing > 0)) {
    // Loading goes first while a pickup is under way, while at least half of the settled
    // transports are empty, or while nearby barracks are making infantry for an empty one. With 2
    // loaded, 1 empty and nothing in production, the next cases decide.
    load = true;
  } else if (cargoTarget >= 0 || nEmpty == 0) {
    load = false;
  } else {
    u32 cp = kNoPoint;
    const i32 cached = CachedLandingTarget(slot, g, &cp, &cache);
    // Some are empty and no city can be taken with the present cargo: the group delivers only if
    // the cached landing is nearer than the embarkation harbour.
    load = !(cached >= 0 && UnitsFrom(g->m_pLead, cp, slot) < UnitsFrom(g->m_pLead, embarkPoint, slot));
  }
  if (load) {
    // 5. Infantry called to the harbour for the transports already there.
    i32 k = i32(surplus + 0.5f);
    bool noneCame = false;
    for (i32 i = 0; i < nEmpty && k > 0; ++i) {
      f32 days = 0;
      // Only transports less than 0.2 days from the harbour call infantry, each using up one of
      // the rounded surplus.
      if (!GetUnitTravelDays(PointOf(empties[i]), embarkPoint, empties[i], &days, slot) || PointOf(empties[i]) == kNoPoint ||
          !(days < 0.2f))
        continue;
      if (!CallInfantryToHarbour(slot, embarkCity, nation, empties[i])) noneCame = true;
      --k;
    }
    // Barracks are asked for more when the empties outnumber surplus and production: 4 empties - 1
    // spare - 2 in production = 1. The request is -1 when no barracks is idle.
    if (nEmpty - i32(surplus + 0.5f) - producing > 0 || (noneCame && producing <= 1)) g_iAIInvasionInfantryRequest = idle;
    i32 n = 0;
    cUnit* rest[AI_FLEET_MEMBER_CAPACITY];
    for (i32 i = 0; i < g->m_nMembers; ++i)
      if (!(g->m_ppMembers[i]->m_nFlagsC & UNIT_C_AI_ORDERED)) rest[n++] = g->m_ppMembers[i];
    // Only members without an order gather, so the pickups arranged above are not replaced by a
    // move.
    OrderGroupMoveForAI(rest, n, embarkPos, 0, false, AI_ACT_GATHER_AT_HARBOUR, kFarSpeed, slot);
    return true;
  }
  // 6. Delivering.
  g->m_nFlags |= AI_GROUP_DELIVERING;
  if (cargoTarget >= 0) {
    const cCity* city = static_cast<const cCity*>(AIFacilityRecord(cargoTarget));
    LandCargo(g, city->m_anHarbourPoints[cargoHarbour], city->m_afPosition, AI_ACT_SAIL_TO_LANDING_CITY, false, slot);
    return true;
  }
  if (loaded == 0) return false;
  u32 cp = kNoPoint;
  const i32 cached = CachedLandingTarget(slot, g, &cp, &cache);
  if (cached >= 0) {
    LandCargo(g, cp, AIFacilityRecord(cached)->m_afPosition, AI_ACT_SAIL_FOR_CACHED_LANDING, true, slot);
    return true;
  }
  g->m_nFlags |= AI_GROUP_WAITS_FOR_SUPPORT;  // a supporting fleet may join it
  // Not strong enough for any target but with room left: the group is released rather than sent
  // toward a landing.
  if (nEmpty > 0) return false;
  i32 h = 0;
  const i32 city = SearchLandingTargetByCapacity(slot, g, &h);
  if (city < 0) return false;
  // From here the group may end up without an order and still counts as ordered for the pass.
  const cCity* c = static_cast<const cCity*>(AIFacilityRecord(city));
  const u32 units = UnitsFrom(g->m_pLead, c->m_anHarbourPoints[h], slot);
  if (units >= ROUTE_COST_UNREACHABLE) return true;
  // Beyond about 200 km (628.3 * 0.3183) the group sails toward the harbour; nearer than that it
  // regroups instead of closing in with too little cargo.
  if (f32(units) > 628.31854f) {
    OrderGroupMoveForAI(g->m_ppMembers, g->m_nMembers, c->m_aafHarbours[h], 0, false, AI_ACT_SAIL_FOR_LANDING, kFarSpeed, slot);
  } else {
    Regroup(g, 0.0f, slot);
  }
  return true;
}
