// Production planning: at most one build a pass for a computer nation. Money is kept back for fleet
// repairs and the army-value limits hold; then, level by level of growing ambition, the regions that
// fall short of their wanted strength build ground troops or fighters at their safest idle site, a
// sea invasion gets its infantry, a nuclear missile is built when a target is worth it, and
// otherwise the shipyards build frigates and transports.
#include "navigation/ai/ai_production.h"

#include "navigation/ai/ai_candidates.h"
#include "navigation/ai/ai_fleets.h"
#include "navigation/ai/ai_nuclear.h"
#include "navigation/ai/ai_orders.h"
#include "navigation/ai/ai_passes.h"
#include "navigation/ai/ai_pipeline.h"
#include "navigation/ai/ai_snapshot.h"
#include "navigation/ai/ai_state.h"
#include "navigation/ai/ai_threats.h"
#include "navigation/distance_tables.h"
#include "navigation/map_graph.h"
#include "world/facilities.h"
#include "world/players.h"
#include "world/unit_types.h"
#include "world/units.h"

namespace {
// Share of the fleet repair bill held back from the funds: with 5000 in funds and repairs of 4000,
// 1400 is kept and 3600 may be spent.
constexpr f32 kRepairReserve = 0.35f;
constexpr f32 kMissileMoney = 6000.0f;
constexpr f32 kAirSiteScore = 0.7f;
constexpr f32 kShipyardSiteScore = 0.6f;
constexpr f32 kMissileSiteScore = 0.6f;
constexpr i32 kMissilePopulation = 40000;
constexpr i32 kMissileNone = 0;
// Multipliers on a region's wanted strength, one a level. A region wanting 4 with 5 present is
// satisfied at level 0, but at level 1 it wants 5.2 and falls short.
constexpr f32 kLevelFactors[6] = {1.0f, 1.3f, 1.6f, 3.0f, 6.0f, 15.0f};

bool IsConstructionType(u8 type) {
  return type == FACILITY_BARRACKS || type == FACILITY_SHIPYARD || type == FACILITY_AVIATION_FACTORY;
}

// An invalid type gets a price no treasury can meet, so the money tests turn it down without a
// separate check.
f32 Cost(i32 type) { return IsValidUnitType(type) ? f32(g_aUnitTypes[type].m_nCost) : 1e30f; }

// Route units between two entities' points, the straight line for one placed without a point.
u32 UnitsBetween(const cEntity* a, const cEntity* b, i32 slot) {
  if (a->m_iRoutePoint >= 0 && b->m_iRoutePoint >= 0)
    return GetStrategicPointDistance(u32(a->m_iRoutePoint), u32(b->m_iRoutePoint), slot);
  return RouteUnitsFromAngle(a->m_afPosition, b->m_afPosition);
}

// What one planning call learns of the nation's construction sites once: each site's region (that of
// its nearest own city) and, when first asked, its site score.
struct cSites {
  // Nation and pass together are the key of this cache; a scan for another nation or in a later
  // pass has to learn the sites again.
  i32 m_nNation = -1;
  u32 m_nPass = 0;
  i32 m_aiRegion[FACILITY_POOL_COUNT];
  f32 m_afScore[FACILITY_POOL_COUNT];  // below 0: not yet rated
};
cSites g_Sites;

void LearnSites(i32 nation, i32 slot) {
  g_Sites.m_nNation = nation;
  g_Sites.m_nPass = GetAIPassCounter();
  for (i32 c = 0; c <= AIFacilityHighestIndex() && c < i32(FACILITY_POOL_COUNT); ++c) {
    g_Sites.m_aiRegion[c] = -1;
    g_Sites.m_afScore[c] = -1.0f;
    // The slot was set to -1 above, so one that is empty, foreign or no construction site keeps
    // that mark and scans pass over it.
    const cAIFacilityCopy* f = AIFacility(c);
    if (!f || f->m_nOwner != nation || !IsConstructionType(f->m_nType)) continue;
    const i32 city = NearestOwnCity(AIFacilityRecord(c), f->m_nOwner, slot);
    // Cities past the region table have none: their sites belong to no region either.
    if (city >= 0 && g_anAICityRegion[city] != AI_REGION_NONE) g_Sites.m_aiRegion[c] = g_anAICityRegion[city];
    else if (city >= 0) g_Sites.m_aiRegion[c] = -2;  // a city, but no region: seen only without a region
  }
}

f32 SiteScore(i32 c, i32 slot) {
  // Rated on first demand and then kept, so the repeated scans of the six levels rate a site once
  // while its score is not negative.
  if (g_Sites.m_afScore[c] < 0.0f) g_Sites.m_afScore[c] = AIRateFacilitySafety(c, slot);
  return g_Sites.m_afScore[c];
}

bool IsAnAirType(i32 t) { return t == UNIT_FIGHTER || t == UNIT_BOMBER; }
}  // namespace

// Tries each city in play of the owner and keeps the nearest by route units. Returns -1 for a null
// entity or when no such city can be reached, since the search starts at the unreachable cost and
// needs a strictly smaller one. On a tie the lower index stays.
i32 NearestOwnCity(const cEntity* entity, i32 owner, i32 slot) {
  if (!entity) return -1;
  i32 best = -1;
  u32 bestUnits = ROUTE_COST_UNREACHABLE;
  for (i32 c = 0; c <= AIFacilityHighestIndex(); ++c) {
    if (!AIIsCityInPlay(c) || AIFacility(c)->m_nOwner != owner) continue;
    const u32 units = UnitsBetween(entity, AIFacilityRecord(c), slot);
    if (units < bestUnits) {
      bestUnits = units;
      best = c;
    }
  }
  return best;
}

// Each outcome pairs one ground type with the fighter, so a caller that can't use an air first
// choice finds a ground type in second. With infantry 6, armor 3, fighters 1 and no bombers the
// total is 10: armor passes its quarter, air is below 1.2, so the fighter comes first. Under a
// nuclear alarm armor would need 5, and cavalry comes first instead.
void ChooseLandOrAirToBuild(f32 infantry, f32 armor, f32 fighters, f32 bombers, bool nuclearAlarm, i32* first,
                            i32* second) {
  const f32 total = infantry + armor + fighters + bombers;
  if (infantry < 2.0f) {
    *first = UNIT_INFANTRY;
    *second = UNIT_FIGHTER;
  } else if (armor < (nuclearAlarm ? 0.5f : 0.25f) * total) {
    *first = UNIT_CAVALRY;
    *second = UNIT_FIGHTER;
  } else if (fighters + bombers >= 0.12f * total) {
    *first = UNIT_INFANTRY;
    *second = UNIT_FIGHTER;
  } else {
    *first = UNIT_FIGHTER;
    *second = UNIT_INFANTRY;
  }
}

// For one region, or for the whole nation when region is negative, finds the best-rated idle site
// of each kind and counts what the busy ones are making. The total counts one for each busy
// barracks or aviation factory, even when its item is outside the ten-entry table.
void ScanConstructionFacilities(i32 nation, i32 region, f32 inProduction[10], f32* total, cAIBestSites* best,
                                i32 slot) {
  if (g_Sites.m_nNation != nation || g_Sites.m_nPass != GetAIPassCounter()) LearnSites(nation, slot);
  for (i32 t = 0; t < 10; ++t) inProduction[t] = 0.0f;
  *total = 0.0f;
  *best = cAIBestSites{};
  for (i32 c = 0; c <= AIFacilityHighestIndex() && c < i32(FACILITY_POOL_COUNT); ++c) {
    const cAIFacilityCopy* f = AIFacility(c);
    if (!f || f->m_nOwner != nation || !IsConstructionType(f->m_nType)) continue;
    const i32 r = g_Sites.m_aiRegion[c];
    // Sites with no reachable own city are left out of every scan. Those marked -2 fail the
    // comparison with a real region, so they turn up in the nation-wide scan alone.
    if (r == -1 || (region >= 0 && r != region)) continue;
    if (f->m_iItem < 0) {
      // These kind numbers index cAIBestSites: 0 barracks, 1 shipyard, 2 aviation factory.
      // AIPlanProduction reads the entries by the same numbers.
      const i32 kind = f->m_nType == FACILITY_BARRACKS ? 0 : f->m_nType == FACILITY_SHIPYARD ? 1 : 2;
      const f32 score = SiteScore(c, slot);
      if (score > best->m_afScore[kind]) {
        best->m_afScore[kind] = score;
        best->m_aiFacility[kind] = c;
      }
    } else if (f->m_nType != FACILITY_SHIPYARD) {
      *total += 1.0f;
      if (f->m_iItem < 10) inProduction[f->m_iItem] += 1.0f;
    }
  }
}

// Unlike the scan, this includes shipyards and sites without a reachable city, which the frigate
// and transport balance needs.
void CountProducingByType(f32 out[10], i32 nation) {
  for (i32 t = 0; t < 10; ++t) out[t] = 0.0f;
  for (i32 c = 0; c <= AIFacilityHighestIndex(); ++c) {
    const cAIFacilityCopy* f = AIFacility(c);
    if (f && f->m_nOwner == nation && IsConstructionType(f->m_nType) && f->m_iItem >= 0 && f->m_iItem < 10)
      out[f->m_iItem] += 1.0f;
  }
}

// Leaves in idle the highest-indexed idle barracks, or -1. The linked flag turns true once one
// barracks, busy or idle, reaches a city of its nation; after that the costly city search is
// skipped.
void FindIdleBarracks(i32 nation, i32* idle, bool* linked, i32 slot) {
  *idle = -1;
  *linked = false;
  for (i32 c = 0; c <= AIFacilityHighestIndex(); ++c) {
    const cAIFacilityCopy* f = AIFacility(c);
    if (!f || f->m_nOwner != nation || f->m_nType != FACILITY_BARRACKS) continue;
    if (!*linked && NearestOwnCity(AIFacilityRecord(c), nation, slot) >= 0) *linked = true;
    if (f->m_iItem < 0) *idle = c;
  }
}

bool NuclearMissileWorthBuilding(i32 nation, i32* base, i32 slot) {
  *base = -1;
  if (!(AITotalCityPopulation(nation) > kMissilePopulation)) return false;
  // The bar falls as infantry gets dearer: at a cost of 100 a target must be worth more than about
  // 78, at 200 more than about 39.
  const f32 threshold = 7799.9995f / Cost(UNIT_INFANTRY);
  f32 best = threshold;
  for (i32 c = 0; c <= AIFacilityHighestIndex(); ++c) {
    const cAIFacilityCopy* f = AIFacility(c);
    // Only a base with no missile state set can take a new build; the safety test that follows
    // comes before the target search, so exposed bases never start one.
    if (!f || f->m_nOwner != nation || f->m_nType != FACILITY_NUCLEAR_BASE || f->m_nMissileState != kMissileNone)
      continue;
    if (!(AIRateFacilitySafety(c, slot) > kMissileSiteScore)) continue;
    f32 target[3], value = AI_NO_NUCLEAR_TARGET;
    ChooseNuclearTarget(AIFacilityRecord(c)->m_afPosition, nation, target, &value, slot);
    if (value > best) {
      best = value;
      *base = c;
    }
  }
  return *base >= 0;
}

void AIPlanProduction(i32 slot, i32 nation, f32 repairCost) {
  const cPlayer* p = AIPlayer(nation);
  if (!p || !(p->m_nFlags & 0x01) || AIFreeUnitCapacity() < 1) return;
  // All later money tests use this reduced sum. The infantry test below it also covers the
  // invasion and idle-barracks orders, which queue infantry without asking again.
  const f32 money = p->m_fFunds - kRepairReserve * repairCost;
  if (Cost(UNIT_INFANTRY) > money) return;
  const f32 value = AITotalArmyValue(nation);
  // A negative limit means none. The relative one is army value per head: 0.01 with a population
  // of 50000 stops building at a value of 500.
  if (p->m_fArmyLimitRelative >= 0.0f && value >= p->m_fArmyLimitRelative * f32(AITotalCityPopulation(nation))) return;
  if (p->m_fArmyLimitAbsolute >= 0.0f && value >= p->m_fArmyLimitAbsolute) return;

  // Relearned on every call that gets past the cheap exits, so the scans below find the cache
  // matching this nation and pass.
  LearnSites(nation, slot);
  const bool alarm = AINuclearAlert(nation);
  // Queues nothing when the money does not exceed the cost. Callers return all the same, so the
  // nation saves for its choice rather than settling for something cheaper.
  auto build = [&](i32 facility, i32 type) {
    if (money > Cost(type)) QueueAIBuild(nation, AIFacility(facility)->m_hHandle, type);
  };
  bool barracksSeen = false, groundWanted = false;
  i32 choiceType = -1, choiceFacility = -1;
  for (i32 level = 0; level < 6; ++level) {
    const f32 factor = kLevelFactors[level];
    // Cleared at each level, so after the loop only a choice made at the last level can remain.
    choiceType = choiceFacility = -1;
    f32 bestValue = 0.0f;
    // The missile is considered once, after the plain needs of level 0 and before any raised
    // ambition. A worthwhile target ends planning even when the money is short, which leaves the
    // funds to grow.
    if (level == 1) {
      i32 base = -1;
      if (NuclearMissileWorthBuilding(nation, &base, slot)) {
        if (money > kMissileMoney) QueueAIBuild(nation, AIFacility(base)->m_hHandle, UNIT_NUKE_LAUNCHER);
        return;
      }
    }
    for (i32 r = 0; r < g_nAIRegions; ++r) {
      const cAICityRegion& reg = g_aAIRegions[r];
      // From level 3 on, only frontier regions are built up beyond their wants.
      if (reg.m_nOwner != nation || (level >= 3 && !IsFrontierRegion(r))) continue;
      const f32 wanted = reg.m_fWanted * factor;
      // A cheap test before the scan: units already present are enough to rule the region out,
      // whatever is in production.
      if (!(wanted > reg.m_fPresent)) continue;
      f32 making[10], total = 0.0f;
      cAIBestSites sites;
      ScanConstructionFacilities(nation, r, making, &total, &sites, slot);
      if (sites.m_aiFacility[0] >= 0) barracksSeen = true;
      const f32 have = reg.m_fPresent + total;
      if (wanted > have) {
        if (level < 4) groundWanted = true;
        // The missing share of the wanted strength: wanting 10 with 5 present and 1 in production
        // gives 0.4. At a site scored 0.8 the choice is then worth 0.32.
        const f32 deficit = 1.0f - have / wanted;
        if (deficit > bestValue) {
          i32 first = -1, second = -1;
          ChooseLandOrAirToBuild(reg.m_afStrength[UNIT_INFANTRY] + making[UNIT_INFANTRY],
                                 reg.m_afStrength[UNIT_CAVALRY] + making[UNIT_CAVALRY],
                                 reg.m_afStrength[UNIT_FIGHTER] + making[UNIT_FIGHTER],
                                 reg.m_afStrength[UNIT_BOMBER] + making[UNIT_BOMBER], alarm, &first, &second);
          // An air first choice needs an idle factory scored above 0.7, otherwise the ground type
          // in second is tried. A ground first choice has no such fallback: without an idle
          // barracks the region gets nothing at this level.
          i32 ground = first;
          if (IsAnAirType(first)) {
            const i32 factory = sites.m_aiFacility[2];
            const f32 score = sites.m_afScore[2];
            if (factory >= 0 && score > kAirSiteScore && deficit * score > bestValue) {
              bestValue = deficit * score;
              choiceType = first;
              choiceFacility = factory;
              ground = -1;
            } else {
              ground = second;
            }
          }
          const i32 barracks = sites.m_aiFacility[0];
          if (ground >= 0 && !IsAnAirType(ground) && barracks >= 0 && deficit * sites.m_afScore[0] > bestValue) {
            bestValue = deficit * sites.m_afScore[0];
            choiceType = ground;
            choiceFacility = barracks;
          }
        }
      }
      // Below level 4 the first region in index order that yields a choice gets the build. At
      // levels 4 and 5 the loop runs on, and bestValue compares the regions with each other.
      if (choiceFacility >= 0 && level < 4) {
        build(choiceFacility, choiceType);
        return;
      }
    }
    // A sea invasion waits for infantry from this barracks; one no longer the nation's in play gets
    // nothing (the replay could not build there anyway).
    const i32 request = g_iAIInvasionInfantryRequest;
    // Tested at the end of each level, so a pending request is outranked only by a region served
    // at level 0 and keeps the later levels, the missile and the ships from being reached.
    if (request >= 0) {
      const cAIFacilityCopy* f = AIFacility(request);
      if (f && f->m_nType == FACILITY_BARRACKS && f->m_nOwner == nation) QueueAIBuild(nation, f->m_hHandle, UNIT_INFANTRY);
      return;
    }
  }
  // No barracks in any region: an idle one of a nation whose barracks have no city of their own
  // nation within reach still raises infantry.
  if (!barracksSeen) {
    i32 idle = -1;
    bool linked = false;
    FindIdleBarracks(nation, &idle, &linked, slot);
    if (idle >= 0 && !linked) {
      QueueAIBuild(nation, AIFacility(idle)->m_hHandle, UNIT_INFANTRY);
      return;
    }
  }
  // The shipyards: frigates and transports in balance.
  if (!groundWanted || choiceFacility < 0) {
    f32 making[10], total = 0.0f;
    cAIBestSites sites;
    ScanConstructionFacilities(nation, -1, making, &total, &sites, slot);
    const i32 yard = sites.m_afScore[1] > kShipyardSiteScore ? sites.m_aiFacility[1] : -1;
    if (yard >= 0) {
      f32 producing[10], strength[10];
      CountProducingByType(producing, nation);
      StrengthByType(strength, nation);
      const f32 fr = producing[UNIT_FRIGATE] + strength[UNIT_FRIGATE];
      const f32 tr = producing[UNIT_TRANSPORT] + strength[UNIT_TRANSPORT];
      const f32 all = fr + tr;
      // The type with the smaller share is built: 3 frigates and 1 transport compare 0.15 with
      // -0.35 and give a transport. Equal numbers give a frigate, and so does a nation with no
      // ships, where the 0.1 test also prevents a division by zero.
      const bool transport = all >= 0.1f && 0.4f - tr / all > 0.4f - fr / all;
      build(yard, transport ? UNIT_TRANSPORT : UNIT_FRIGATE);
      return;
    }
    if (choiceFacility < 0) return;
  }
  // Reached with a last-level choice in hand, either because ground strength was wanted or because
  // no idle shipyard scored above 0.6.
  build(choiceFacility, choiceType);
}
