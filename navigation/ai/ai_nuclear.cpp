/*
 * Picks a target for a nation's nuclear missiles and queues the launch. On a nation's turn its
 * bases with a ready missile are tried in slot order, and the first with a rewarding enough target
 * ends the pass. Infantry within reach of the base is gathered into clusters, each valued by its
 * strength times its nearness to the local player's cities.
 */
#include "navigation/ai/ai_nuclear.h"

#include "core/vec3.h"
#include "navigation/ai/ai_candidates.h"
#include "navigation/ai/ai_orders.h"
#include "navigation/ai/ai_pipeline.h"
#include "navigation/ai/ai_snapshot.h"
#include "navigation/ai/ai_state.h"
#include "navigation/ai/ai_threats.h"
#include "navigation/distance_tables.h"
#include "navigation/map_graph.h"
#include "world/diplomacy.h"
#include "world/facilities.h"
#include "world/unit_types.h"
#include "world/units.h"

namespace {
constexpr f32 kStrikeReach = 0.4712389f;     // about 3000 km
constexpr f32 kClusterReach = 0.015707964f;  // about 100 km
constexpr f32 kInfantryCost = 1000.0f;
constexpr i32 kMissileReady = 2;
}  // namespace

f32 ProximityToLocalPlayer(const cUnit* army, i32 slot) {
  const i32 local = AILocalPlayer();
  f32 d = 9999.9f;
  for (i32 c = 0; c <= AIFacilityHighestIndex(); ++c) {
    const cAIFacilityCopy* f = AIFacility(c);
    if (!f || f->m_nType != FACILITY_CITY || f->m_nOwner != local) continue;
    const cFacility* city = AIFacilityRecord(c);
    // The chord counts sixfold against the table route below, and the smaller wins; without a
    // route it stands alone.
    const f32 chord = Dist3(army->m_afPosition, city->m_afPosition) * 6.0f;
    if (chord < d) d = chord;
    if (army->m_iRoutePoint >= 0 && city->m_iRoutePoint >= 0) {
      const u32 units = GetStrategicPointDistance(u32(city->m_iRoutePoint), u32(army->m_iRoutePoint), slot);
      if (units < ROUTE_COST_UNREACHABLE && f32(units) * 0.00005f < d) d = f32(units) * 0.00005f;
    }
  }
  if (d <= 0.06283186f) return 1.0f;
  // For d = 0.157 this gives 1 / (0.0942 * 10.61 + 1), about 0.5. With no local city d stays
  // 9999.9 and the factor is tiny but above zero.
  return 1.0f / ((d - 0.06283186f) * 10.61033f + 1.0f);
}

// outValue is written even on false, out only on true.
bool ChooseNuclearTarget(const f32 base[3], i32 nation, f32 out[3], f32* outValue, i32 slot) {
  constexpr i32 kClusters = 256;
  const cUnit* first[kClusters];
  f32 strength[kClusters];
  i32 n = 0;
  for (i32 i = 0; i <= AIUnitHighestIndex(); ++i) {
    const cUnit* u = AIUnitByIndex(i);
    if (!AIIsLive(u) || u->m_nType != UNIT_INFANTRY || u->IsCarried()) continue;
    if (AIRelation(nation, u->m_nOwner) >= RELATION_ALLIED) continue;
    if (!(Dist3(u->m_afPosition, base) < kStrikeReach)) continue;
    // Reach is measured from a cluster's first unit, and the first cluster in reach takes the
    // unit, not the nearest, so the grouping depends on slot order.
    i32 k = 0;
    while (k < n && !(Dist3(first[k]->m_afPosition, u->m_afPosition) < kClusterReach)) ++k;
    if (k < n) {
      strength[k] += u->m_fStrength;
    } else if (n < kClusters) {  // beyond that many clusters the rest are small fry
      first[n] = u;
      strength[n++] = u->m_fStrength;
    }
  }
  f32 best = AI_NO_NUCLEAR_TARGET;
  i32 at = -1;
  for (i32 k = 0; k < n; ++k) {
    const f32 v = strength[k] * ProximityToLocalPlayer(first[k], slot);
    if (v > best) {
      best = v;
      at = k;
    }
  }
  *outValue = best;
  if (at < 0) return false;
  Copy3(out, first[at]->m_afPosition);
  return true;
}

void AIPlanNuclearStrike(i32 nation, i32 slot) {
  // Staggers the nations: nation 5 plans at counters 27, 59 and so on.
  if ((GetAIPassCounter() + u32(nation)) % 32 != 0) return;
  for (i32 c = 0; c <= AIFacilityHighestIndex(); ++c) {
    const cAIFacilityCopy* f = AIFacility(c);
    if (!f || f->m_nType != FACILITY_NUCLEAR_BASE || f->m_nOwner != nation || f->m_nMissileState != kMissileReady) continue;
    f32 target[3], value = AI_NO_NUCLEAR_TARGET;
    if (!ChooseNuclearTarget(AIFacilityRecord(c)->m_afPosition, nation, target, &value, slot) || !(value > 0.0f)) continue;
    const f32 worth = value * kInfantryCost;
    // A value above 6.6 launches outright; above 2.4 it also needs a balance below 0.4, rated only
    // in that band.
    if (worth > 6600.0f || (worth > 2400.0f && AIRateStrengthBalance(c, slot) < 0.4f)) {
      QueueAINuclearLaunch(nation, f->m_hHandle, target);
      return;
    }
  }
}
