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
constexpr f32 kUnreachable = 99999.9f;
}  // namespace

// --- World passes -----------------------------------------------------------------------------

void ResetAIGroups() {
  g_nAIRegions = 0;
  g_nAICitiesWithoutRegion = 0;
  std::memset(g_anAIDefenceState, 0, sizeof(g_anAIDefenceState));
  std::memset(g_anAICityRegion, AI_REGION_NONE, sizeof(g_anAICityRegion));
  ResetAIFleetGroups();
  ResetAIRouteMemory();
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
  // Every owner's cities with a region, in slot order, listed once for all the armies.
  static u16 ownerFirst[257];
  static const cFacility* ownerCities[FACILITY_POOL_COUNT];
  static u8 ownerRegions[FACILITY_POOL_COUNT];
  std::memset(ownerFirst, 0, sizeof(ownerFirst));
  const i32 lastCity = AIFacilityHighestIndex() < i32(FACILITY_POOL_COUNT) ? AIFacilityHighestIndex()
                                                                           : i32(FACILITY_POOL_COUNT) - 1;
  for (i32 c = 0; c <= lastCity; ++c)
    if (AIIsCityInPlay(c) && g_anAICityRegion[c] != AI_REGION_NONE) ++ownerFirst[AIFacility(c)->m_nOwner + 1];
  for (i32 o = 0; o < 256; ++o) ownerFirst[o + 1] = u16(ownerFirst[o + 1] + ownerFirst[o]);
  {
    u16 fill[256];
    std::memcpy(fill, ownerFirst, sizeof(fill));
    for (i32 c = 0; c <= lastCity; ++c) {
      if (!AIIsCityInPlay(c) || g_anAICityRegion[c] == AI_REGION_NONE) continue;
      const u16 at = fill[AIFacility(c)->m_nOwner]++;
      ownerCities[at] = AIFacilityRecord(c);
      ownerRegions[at] = g_anAICityRegion[c];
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
    for (u32 k = ownerFirst[u->m_nOwner]; k < ownerFirst[u->m_nOwner + 1]; ++k) {
      const cFacility* city = ownerCities[k];
      u32 d = ROUTE_COST_UNREACHABLE;
      // A city placed without a point (not from a placement file) is measured by the angle too.
      if (air || city->m_iRoutePoint < 0) {
        d = u32(AngleBetweenUnitVectors(u->m_afPosition, city->m_afPosition) * 100000.0f);
      } else if (u->m_iRoutePoint >= 0) {
        d = GetStrategicPointDistance(u32(u->m_iRoutePoint), u32(city->m_iRoutePoint), THREAD_SLOT_AI);
      }
      if (d < best) {
        best = d;
        region = ownerRegions[k];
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

namespace {
// The stamp of the nations' passes, new with every AIClearPassMarks; a call outside them draws a
// new stamp of its own.
u32 g_nPassStamp = 0;
u32 g_nPassStampPass = 0;
bool g_bPassStampMade = false;
bool g_bInNationPasses = false;
u32 g_nStamps = 0;
}  // namespace

u32 AINationPassStamp() { return g_bInNationPasses ? g_nPassStamp : ++g_nStamps; }

void AIClearPassMarks(i32) {
  g_nPassStamp = ++g_nStamps;
  g_nPassStampPass = GetAIPassCounter();
  g_bPassStampMade = true;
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
  // The tables made for this pass's nations are taken again while the pass runs on the snapshot its
  // world passes cleared the marks of.
  g_bInNationPasses = g_bPassStampMade && g_nPassStampPass == GetAIPassCounter();
  AIFindAllianceBlocs(nation);
  AIAssignCityDefenders(slot, nation);
  AIFindBattlesBeyondAirbaseRange(slot, nation);
  f32 repairCost = 0.0f;
  AIDirectFleets(slot, nation, &repairCost);
  AIAttackEnemyInfantry(slot, nation);
  AIReinforceThreatenedCities(slot, nation);
  AIPlanAttacksOnArmies(slot, nation);
  AIIssuePlannedAttacks(slot, nation);
  AIPlanAirMissions(slot, nation);
  AIDispatchAssignedUnits(slot, nation);
  AIPlanCityAttacks(slot, nation);
  AILaunchRegionOffensives(slot, nation);
  AIWithdrawThreatenedUnits(slot, nation);
  AIPairIdleLandUnits(slot, nation);
  AIMergeWeakUnits(slot, nation);
  AIRebaseIdlePlanes(slot, nation);
  AIHoldUnorderedUnits(slot, nation);
  AIPlanProduction(slot, nation, repairCost);
  AIDonateToAlly(slot, nation);
  AIPlanNuclearStrike(nation, slot);
  g_bInNationPasses = false;
}

f32 AIDaysToPoint(const cUnit* army, u32 point, i32 slot) {
  if (!army || army->m_iRoutePoint < 0 || point >= STRATEGIC_POINT_COUNT) return kUnreachable;
  f32 days = 0;
  if (!GetUnitTravelDays(u32(army->m_iRoutePoint), point, army, &days, slot)) return kUnreachable;
  return days;
}
