#include <cstring>
#include <initializer_list>

#include "core/globe_geometry.h"
#include "core/vec3.h"
#include "navigation/map_graph.h"
#include "navigation/ai/ai_air.h"
#include "navigation/ai/ai_candidates.h"
#include "navigation/ai/ai_fleets.h"
#include "navigation/ai/ai_nuclear.h"
#include "navigation/ai/ai_orders.h"
#include "navigation/ai/ai_passes.h"
#include "navigation/ai/ai_pipeline.h"
#include "navigation/ai/ai_production.h"
#include "navigation/ai/ai_snapshot.h"
#include "navigation/ai/ai_state.h"
#include "navigation/distance_tables.h"
#include "world/diplomacy.h"
#include "world/facilities.h"
#include "world/players.h"
#include "world/tasks.h"
#include "world/unit_types.h"
#include "world/units.h"

cAICityRegion g_aAIRegions[255];
i32 g_nAIRegions = 0;
u32 g_nAICitiesWithoutRegion = 0;

namespace {
constexpr f32 kGlobeKm = 6366.1978f;
constexpr f32 kDetour = 1.3f;  // routes run longer than the straight line
constexpr f32 kUnreachable = 99999.9f;

bool IsLandArmy(const cUnit* u) { return u->m_nType == UNIT_INFANTRY || u->m_nType == UNIT_CAVALRY; }

f32 DaysBetween(const f32 a[3], const f32 b[3], f32 speedKmh) {
  if (!(speedKmh > 0.0f)) return kUnreachable;
  return Dist3(a, b) * kGlobeKm * kDetour / (speedKmh * 24.0f);
}

f32 ArmyDaysTo(const cUnit* u, const f32 p[3]) {
  return IsValidUnitType(u->m_nType) ? DaysBetween(u->m_afPosition, p, g_aUnitTypes[u->m_nType].m_fSpeed) : kUnreachable;
}

// The straight line at the army's speed: a lower bound of any march.
f32 StraightDays(const cUnit* u, const f32 p[3]) {
  if (!IsValidUnitType(u->m_nType) || !(g_aUnitTypes[u->m_nType].m_fSpeed > 0.0f)) return kUnreachable;
  return Dist3(u->m_afPosition, p) * kGlobeKm / (g_aUnitTypes[u->m_nType].m_fSpeed * 24.0f);
}

// Days from a land army to a facility: the distance tables between the army's point and the
// facility's when both have one (unreachable: 99999.9), else the straight line with a detour.
f32 ArmyDaysToFacility(const cUnit* u, i32 slot) {
  const cFacility* f = AIFacilityRecord(slot);
  if (!f) return kUnreachable;
  const i32 fp = f->m_iRoutePoint, up = u->m_iRoutePoint;
  if (fp >= 0 && fp < i32(STRATEGIC_SEA_FIRST) && up >= 0 && up < i32(STRATEGIC_SEA_FIRST)) {
    f32 days = 0;
    if (!GetUnitTravelDays(u32(up), u32(fp), u, &days, THREAD_SLOT_AI)) return kUnreachable;
    return days;
  }
  return ArmyDaysTo(u, f->m_afPosition);
}

// Within the days of a facility: the straight line first, the tables only for those it lets pass.
bool IsWithinDaysOf(const cUnit* u, i32 slot, f32 days, f32* outDays) {
  if (StraightDays(u, AIFacilityRecord(slot)->m_afPosition) >= days) return false;
  const f32 d = ArmyDaysToFacility(u, slot);
  if (outDays) *outDays = d;
  return d < days;
}

bool IsAtWar(i32 a, i32 b) { return b >= 0 && b < 64 && a != b && AIRelation(a, b) == RELATION_WAR; }

bool IsFree(const cUnit* u) {
  return AIIsLive(u) && !(u->m_nFlagsC & UNIT_C_AI_ORDERED) && u->m_iBattle < 0 && !u->IsCarried();
}

// The enemy land strength within the days of a facility.
f32 EnemyLandStrengthNear(i32 nation, i32 slot, f32 days) {
  f32 s = 0;
  for (i32 i = 0; i <= AIUnitHighestIndex(); ++i) {
    const cUnit* u = AIUnitByIndex(i);
    if (!AIIsLive(u) || !IsLandArmy(u) || !IsAtWar(nation, u->m_nOwner) || u->IsCarried()) continue;
    if (IsWithinDaysOf(u, slot, days, nullptr)) s += u->m_fStrength;
  }
  return s;
}

// The nation's land armies and cities, gathered once per nation pass (slot order).
i32 g_aiOwnLand[UNIT_POOL_COUNT];
i32 g_nOwnLand = 0;
i32 g_aiOwnCities[FACILITY_POOL_COUNT];
i32 g_nOwnCities = 0;

void GatherOwn(i32 nation) {
  g_nOwnLand = 0;
  for (i32 i = 0; i <= AIUnitHighestIndex(); ++i) {
    const cUnit* u = AIUnitByIndex(i);
    if (AIIsLive(u) && u->m_nOwner == nation && IsLandArmy(u)) g_aiOwnLand[g_nOwnLand++] = i;
  }
  g_nOwnCities = 0;
  for (i32 c = 0; c <= AIFacilityHighestIndex(); ++c) {
    const cAIFacilityCopy* f = AIFacility(c);
    if (f && f->m_nType == FACILITY_CITY && f->m_nOwner == nation) g_aiOwnCities[g_nOwnCities++] = c;
  }
}

// The nearest free land army of the nation within the days of a facility, -1 none.
i32 NearestFreeLandArmy(i32 slot, f32 days, bool infantryOnly, f32* outDays = nullptr) {
  i32 best = -1;
  f32 bestDays = days;
  for (i32 k = 0; k < g_nOwnLand; ++k) {
    const cUnit* u = AIUnitByIndex(g_aiOwnLand[k]);
    if (!IsFree(u)) continue;
    if (infantryOnly && u->m_nType != UNIT_INFANTRY) continue;
    f32 d = 0;
    if (IsWithinDaysOf(u, slot, bestDays, &d)) {
      bestDays = d;
      best = g_aiOwnLand[k];
    }
  }
  if (outDays) *outDays = bestDays;
  return best;
}

const f32* FacilityPosition(i32 slot) { return AIFacilityRecord(slot)->m_afPosition; }

// An army already marching to the point keeps its march: the replay would keep the task anyway, so
// no route is searched for a record that changes nothing.
bool IsAlreadyGoingTo(const cUnit* u, const f32 p[3]) {
  const cTask* t = AITaskByIndex(u->m_iTask);
  if (!t || t->m_nType != TASK_FOLLOW_PATH) return false;
  const f32* d = static_cast<const cTaskFollowPath*>(t)->m_Route.m_afDestination;
  return d[0] == p[0] && d[1] == p[1] && d[2] == p[2];
}

// Marches that found no route, per army slot: the destination and the pass it failed in. The same
// march is not searched again for a while (the map does not change; the army may have moved).
struct cNoRoute {
  PoolHandle m_hArmy;
  f32 m_afDest[3];
  u32 m_nPass;
};
cNoRoute g_aNoRoute[UNIT_POOL_COUNT];
constexpr u32 NO_ROUTE_PASSES = 20;

bool MarchTo(cUnit* u, const f32 p[3], i32 slot) {
  if (IsAlreadyGoingTo(u, p)) {
    u->m_nFlagsC |= UNIT_C_AI_ORDERED;
    return true;
  }
  const i32 i = AIUnitSlot(u);
  if (i < 0) return false;
  cNoRoute& n = g_aNoRoute[i];
  const PoolHandle h = AIUnitHandle(u);
  if (n.m_hArmy == h && n.m_afDest[0] == p[0] && n.m_afDest[1] == p[1] && n.m_afDest[2] == p[2] &&
      GetAIPassCounter() - n.m_nPass < NO_ROUTE_PASSES)
    return false;
  if (AIOrderMoveTo(u, p, 1e7f, slot)) return true;
  n.m_hArmy = h;
  Copy3(n.m_afDest, p);
  n.m_nPass = GetAIPassCounter();
  return false;
}

// --- City defence: armies go to own cities that enemies can reach within three days ------------
void AIAssignCityDefenders(i32 nation, i32 slot) {
  for (i32 k = 0; k < g_nOwnCities; ++k) {
    if (IsAIPassAborted()) return;
    const i32 c = g_aiOwnCities[k];
    const f32* pos = FacilityPosition(c);
    const f32 threat = EnemyLandStrengthNear(nation, c, 3.0f);
    if (threat <= 0.0f) {
      g_anAIDefenceState[c] = 1;
      continue;
    }
    // Who stands by the city holds there, and who already marches to it goes on: they are the
    // city's before anyone else is called.
    f32 present = 0;
    for (i32 j = 0; j < g_nOwnLand; ++j) {
      cUnit* u = AIUnitByIndex(g_aiOwnLand[j]);
      if (!IsFree(u)) continue;
      const bool there = IsWithinDaysOf(u, c, 0.25f, nullptr);
      if (!there && !IsAlreadyGoingTo(u, pos)) continue;
      u->m_nFlagsC |= UNIT_C_AI_ORDERED;
      u->m_nAIActivity = AI_ACT_GO_TO_ASSIGNMENT;
      present += u->m_fStrength;
    }
    const f32 wanted = threat * 1.2f + 0.1f;
    while (present < wanted) {
      const i32 a = NearestFreeLandArmy(c, 3.0f, false);
      if (a < 0) break;
      cUnit* u = AIUnitByIndex(a);
      const bool sent = MarchTo(u, pos, slot);
      u->m_nFlagsC |= UNIT_C_AI_ORDERED;  // without a route it is not taken again this pass
      if (!sent) continue;
      u->m_nAIActivity = AI_ACT_GO_TO_ASSIGNMENT;
      present += u->m_fStrength;
    }
    g_anAIDefenceState[c] = present >= threat ? 1 : 2;
  }
}

// --- Counter-attacks on enemy infantry near own cities -------------------------------------------
void AIAttackEnemyInfantry(i32 nation, i32 slot) {
  for (i32 i = 0; i <= AIUnitHighestIndex(); ++i) {
    if (IsAIPassAborted()) return;
    cUnit* e = AIUnitByIndex(i);
    if (!AIIsLive(e) || e->m_nType != UNIT_INFANTRY || !IsAtWar(nation, e->m_nOwner) || e->IsCarried()) continue;
    bool nearOwnCity = false;
    for (i32 k = 0; k < g_nOwnCities && !nearOwnCity; ++k) nearOwnCity = IsWithinDaysOf(e, g_aiOwnCities[k], 1.0f, nullptr);
    if (!nearOwnCity) continue;
    i32 a = -1;
    f32 bestDays = 1.5f;
    for (i32 k = 0; k < g_nOwnLand; ++k) {
      const cUnit* u = AIUnitByIndex(g_aiOwnLand[k]);
      const f32 d = IsFree(u) ? ArmyDaysTo(u, e->m_afPosition) : kUnreachable;
      if (d < bestDays) {
        bestDays = d;
        a = g_aiOwnLand[k];
      }
    }
    if (a < 0) continue;
    cUnit* u = AIUnitByIndex(a);
    if (u->m_fStrength < e->m_fStrength) continue;
    AIOrderAttack(u, e, 0.0f, 0.0f, slot);
    u->m_nAIActivity = AI_ACT_COUNTER_ATTACK;
  }
}

// --- Attacks on facilities: a group strong enough marches on the nearest enemy city -------------
void AIPlanCityAttacks(i32 nation, i32 slot) {
  // Armies already marching on a city they may still take keep going.
  for (i32 k = 0; k < g_nOwnLand; ++k) {
    cUnit* u = AIUnitByIndex(g_aiOwnLand[k]);
    const cTask* t = IsFree(u) ? AITaskByIndex(u->m_iTask) : nullptr;
    if (!t || t->m_nType != TASK_FOLLOW_PATH) continue;
    const f32* d = static_cast<const cTaskFollowPath*>(t)->m_Route.m_afDestination;
    for (i32 c = 0; c <= AIFacilityHighestIndex(); ++c) {
      const cAIFacilityCopy* f = AIFacility(c);
      if (!f || f->m_nType != FACILITY_CITY || f->m_nOwner == nation || !IsAtWar(nation, f->m_nOwner)) continue;
      const f32* p = FacilityPosition(c);
      if (p[0] == d[0] && p[1] == d[1] && p[2] == d[2]) {
        u->m_nFlagsC |= UNIT_C_AI_ORDERED;
        u->m_nAIActivity = AI_ACT_FACILITY_ATTACK;
        break;
      }
    }
  }
  for (i32 round = 0; round < 8; ++round) {
    if (IsAIPassAborted()) return;
    // The nearest attackable city to any free infantry of the nation.
    i32 target = -1;
    f32 bestDays = 6.0f;
    for (i32 c = 0; c <= AIFacilityHighestIndex(); ++c) {
      const cAIFacilityCopy* f = AIFacility(c);
      if (!f || f->m_nType != FACILITY_CITY || f->m_nOwner == nation || f->m_nOwner == OWNER_OUT_OF_PLAY) continue;
      if (!IsAtWar(nation, f->m_nOwner) && !AICanAttackFacility(nation, c)) continue;
      f32 days = 0;
      if (NearestFreeLandArmy(c, bestDays, true, &days) < 0) continue;
      bestDays = days;
      target = c;
    }
    if (target < 0) return;
    const f32* pos = FacilityPosition(target);
    const f32 defence = EnemyLandStrengthNear(nation, target, 0.5f);
    // Gather free armies within six days until the group outweighs the defence.
    i32 group[64];
    i32 n = 0;
    f32 strength = 0;
    bool infantry = false;
    const f32 wanted = defence * 1.5f + 0.3f;
    while (n < 64 && (strength < wanted || !infantry)) {
      const i32 a = NearestFreeLandArmy(target, 6.0f, false);
      if (a < 0) break;
      cUnit* u = AIUnitByIndex(a);
      u->m_nFlagsC |= UNIT_C_AI_ORDERED;  // taken for this plan
      group[n++] = a;
      strength += u->m_fStrength;
      infantry |= u->m_nType == UNIT_INFANTRY;
    }
    const bool go = strength >= wanted && infantry;
    for (i32 k = 0; k < n; ++k) {
      cUnit* u = AIUnitByIndex(group[k]);
      u->m_nFlagsC &= u8(~UNIT_C_AI_ORDERED);
      if (!go) continue;
      if (MarchTo(u, pos, slot)) {
        u->m_nAIActivity = AI_ACT_FACILITY_ATTACK;
      }
      u->m_nFlagsC |= UNIT_C_AI_ORDERED;
    }
    // Not strong enough for the nearest city: the armies stay free for the passes after this one.
    if (!go) return;
  }
}

}  // namespace

// --- World passes -----------------------------------------------------------------------------

void ResetAIGroups() {
  std::memset(g_aNoRoute, 0, sizeof(g_aNoRoute));
  g_nAIRegions = 0;
  g_nAICitiesWithoutRegion = 0;
  std::memset(g_anAIDefenceState, 0, sizeof(g_anAIDefenceState));
  std::memset(g_anAICityRegion, AI_REGION_NONE, sizeof(g_anAICityRegion));
  ResetAIFleetGroups();
}

void AINoteEnemyNuclearBuilds(i32) {
  // A missile in production alarms every computer nation at war with the builder for the rest of
  // the level (the alarm is never cleared here).
  for (i32 c = 0; c <= AIFacilityHighestIndex(); ++c) {
    const cAIFacilityCopy* f = AIFacility(c);
    if (!f || f->m_nType != FACILITY_NUCLEAR_BASE || f->m_nOwner == OWNER_OUT_OF_PLAY || f->m_iItem < 0) continue;
    for (i32 p = 0; p < 64; ++p)
      if (AIPlayerKind(p) == PLAYER_COMPUTER && AIRelation(f->m_nOwner, p) == RELATION_WAR && p != f->m_nOwner)
        AISetNuclearAlert(p, true);
  }
}

void AIBuildCityRegions(i32) {
  // Cities of one owner joined through their neighbour lists form a region; a neighbour entry naming
  // no city in use ends the list. Regions 0-254; cities beyond get none.
  std::memset(g_anAICityRegion, AI_REGION_NONE, sizeof(g_anAICityRegion));
  g_nAIRegions = 0;
  g_nAICitiesWithoutRegion = 0;
  i32 stack[600];
  for (i32 c = 0; c <= AIFacilityHighestIndex(); ++c) {
    if (!AIIsCityInPlay(c) || g_anAICityRegion[c] != AI_REGION_NONE) continue;
    if (g_nAIRegions >= i32(AI_REGION_CAPACITY)) {
      ++g_nAICitiesWithoutRegion;
      continue;
    }
    const i32 r = g_nAIRegions++;
    cAICityRegion& reg = g_aAIRegions[r];
    reg = cAICityRegion{};
    reg.m_nOwner = AIFacility(c)->m_nOwner;
    i32 top = 0;
    stack[top++] = c;
    g_anAICityRegion[c] = u8(r);
    while (top > 0) {
      const i32 at = stack[--top];
      ++reg.m_nCities;
      const cCity* city = static_cast<const cCity*>(AIFacilityRecord(at));
      for (i16 n : city->m_aiNeighbours) {
        if (!AIIsCityInPlay(n)) break;
        if (g_anAICityRegion[n] != AI_REGION_NONE || AIFacility(n)->m_nOwner != reg.m_nOwner) continue;
        g_anAICityRegion[n] = u8(r);
        stack[top++] = n;
      }
    }
  }
  // Armies join the region of their owner's nearest city: aircraft by the angle, the others by the
  // distance tables between points (a city out of reach is never nearest).
  for (i32 i = 0; i <= AIUnitHighestIndex(); ++i) {
    cUnit* u = AIUnitByIndex(i);
    if (!u || u->IsCarried() || u->IsAwaitingPickupInSnapshot(THREAD_SLOT_AI)) continue;
    u->m_iAIRegion = -1;
    const bool air = u->IsPlane();
    if (!AIIsLive(u) || !(u->m_nType == UNIT_INFANTRY || u->m_nType == UNIT_CAVALRY || air)) continue;
    u32 best = ROUTE_COST_UNREACHABLE;
    i32 region = -1;
    for (i32 c = 0; c <= AIFacilityHighestIndex(); ++c) {
      if (!AIIsCityInPlay(c) || AIFacility(c)->m_nOwner != u->m_nOwner || g_anAICityRegion[c] == AI_REGION_NONE) continue;
      const cFacility* city = AIFacilityRecord(c);
      u32 d = ROUTE_COST_UNREACHABLE;
      // A city placed without a point (not from a placement file) is measured by the angle too.
      if (air || city->m_iRoutePoint < 0) {
        d = u32(AngleBetweenUnitVectors(u->m_afPosition, city->m_afPosition) * 100000.0f);
      } else if (u->m_iRoutePoint >= 0) {
        d = GetStrategicPointDistance(u32(u->m_iRoutePoint), u32(city->m_iRoutePoint), THREAD_SLOT_AI);
      }
      if (d < best) {
        best = d;
        region = g_anAICityRegion[c];
      }
    }
    if (region < 0) continue;
    u->m_iAIRegion = i16(region);
    g_aAIRegions[region].m_afStrength[u->m_nType] += u->m_fStrength;
  }
}

void AIAssessRegionThreats(i32) {
  for (i32 r = 0; r < g_nAIRegions; ++r) {
    cAICityRegion& reg = g_aAIRegions[r];
    reg.m_fWanted = 1.6f * f32(reg.m_nCities);
    // The strongest neighbouring region of another owner in play, less what its own cities need;
    // computer neighbours weigh a little over a third. Relations are not asked: an ally's region
    // threatens like an enemy's.
    f32 threat = 0;
    for (i32 c = 0; c <= AIFacilityHighestIndex(); ++c) {
      if (g_anAICityRegion[c] != u8(r)) continue;
      const cCity* city = static_cast<const cCity*>(AIFacilityRecord(c));
      for (i16 n : city->m_aiNeighbours) {
        if (n < 0 || !AIIsCityInPlay(n)) continue;
        const u8 q = g_anAICityRegion[n];
        if (q == AI_REGION_NONE || q == u8(r)) continue;
        const cAICityRegion& other = g_aAIRegions[q];
        if (AIPlayerKind(other.m_nOwner) == PLAYER_OUT_OF_PLAY) continue;
        f32 t = other.m_afStrength[1] + other.m_afStrength[2] + other.m_afStrength[8] + other.m_afStrength[9] -
                1.2f * f32(other.m_nCities);
        if (AIPlayerKind(other.m_nOwner) == PLAYER_COMPUTER) t *= 0.35f;
        if (t > threat) threat = t;
      }
    }
    reg.m_fWanted += threat;
    reg.m_fPresent = reg.m_afStrength[1] + reg.m_afStrength[2] + reg.m_afStrength[8] + reg.m_afStrength[9];
    const f32 surplus = reg.m_fPresent - reg.m_fWanted;
    reg.m_fSurplusInfantry = surplus > 0.0f ? (surplus < reg.m_afStrength[1] ? surplus : reg.m_afStrength[1]) : 0.0f;
  }
}

bool IsFrontierRegion(i32 r) {
  if (r < 0 || r >= g_nAIRegions) return false;
  f32 count = 0;
  const f32 weight = g_aAIRegions[r].m_nOwner == 0 ? 0.5f : 1.0f;
  for (i32 c = 0; c <= AIFacilityHighestIndex(); ++c) {
    if (!AIIsCityInPlay(c) || g_anAICityRegion[c] == u8(r)) continue;
    for (i16 n : static_cast<const cCity*>(AIFacilityRecord(c))->m_aiNeighbours)
      if (n >= 0 && AIIsCityInPlay(n) && g_anAICityRegion[n] == u8(r)) count += weight;
  }
  return count >= 5.0f || count / f32(g_aAIRegions[r].m_nCities) > 0.15f;
}

void AIClearPassMarks(i32) {
  for (i32 i = 0; i <= AIUnitHighestIndex(); ++i) {
    cUnit* u = AIUnitByIndex(i);
    if (!u) continue;
    u->m_nFlagsC &= u8(~UNIT_C_AI_ORDERED);
    u->m_nFlagsD &= u8(~AI_FLAGS_ALL);
    u->m_iAICityCount = 0;
    u->m_pAIOrderRecord = nullptr;
  }
  std::memset(g_anAIDefenceState, 0, sizeof(g_anAIDefenceState));
  AIForgetArmyAttackLists();
}

void RunAINationPasses(i32 nation, i32 slot) {
  AIFindAllianceBlocs(nation);
  GatherOwn(nation);
  AIAssignCityDefenders(nation, slot);
  AIFindBattlesBeyondAirbaseRange(slot, nation);
  f32 repairCost = 0.0f;
  AIDirectFleets(slot, nation, &repairCost);
  AIAttackEnemyInfantry(nation, slot);
  AIReinforceThreatenedCities(slot, nation);
  AIPlanAttacksOnArmies(slot, nation);
  AIIssuePlannedAttacks(slot, nation);
  AIPlanAirMissions(slot, nation);
  AIDispatchAssignedUnits(slot, nation);
  AIPlanCityAttacks(nation, slot);
  AILaunchRegionOffensives(slot, nation);
  AIWithdrawThreatenedUnits(slot, nation);
  AIPairIdleLandUnits(slot, nation);
  AIMergeWeakUnits(slot, nation);
  AIRebaseIdlePlanes(slot, nation);
  AIHoldUnorderedUnits(slot, nation);
  AIPlanProduction(slot, nation, repairCost);
  AIDonateToAlly(slot, nation);
  AIPlanNuclearStrike(nation, slot);
}

f32 AIDaysToPoint(const cUnit* army, u32 point, i32 slot) {
  if (!army || army->m_iRoutePoint < 0 || point >= STRATEGIC_POINT_COUNT) return kUnreachable;
  f32 days = 0;
  if (!GetUnitTravelDays(u32(army->m_iRoutePoint), point, army, &days, slot)) return kUnreachable;
  return days;
}
