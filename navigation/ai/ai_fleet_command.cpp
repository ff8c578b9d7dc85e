// Fleet command: one mission a pass for every fleet group of a computer nation.
#include <cmath>

#include "core/math_random.h"
#include "core/vec3.h"
#include "navigation/ai/ai_air.h"
#include "navigation/ai/ai_candidates.h"
#include "navigation/ai/ai_fleets.h"
#include "navigation/ai/ai_orders.h"
#include "navigation/ai/ai_pipeline.h"
#include "navigation/ai/ai_snapshot.h"
#include "navigation/ai/ai_state.h"
#include "navigation/ai/ai_threats.h"
#include "navigation/distance_tables.h"
#include "navigation/group_orders.h"
#include "navigation/map_graph.h"
#include "world/battle_estimator.h"
#include "world/diplomacy.h"
#include "world/facilities.h"
#include "world/players.h"
#include "world/tasks.h"
#include "world/unit_types.h"
#include "world/units.h"

namespace {
constexpr f32 kUnitsToKm = 0.00005f * 6366.1978f;  // route units to km (0.31830987)
constexpr f32 kFleetKmh = 20.0f;
constexpr f32 kNoDays = 999.9f;
constexpr u32 kNoPoint = 0xFFFF;
constexpr f32 kFarSpeed = 1e7f;

// The range test comes first, so an index outside the sea range is turned away before the point
// table is read.
bool IsSeaPointInUse(u32 p) {
  return p >= STRATEGIC_SEA_FIRST && p < STRATEGIC_AIR_FIRST && !(g_aStrategicPoints[p].m_nFlags & STRATEGIC_FLAG_FREE);
}

u32 PointOf(const cUnit* u) { return u && u->m_iRoutePoint >= 0 ? u32(u->m_iRoutePoint) : kNoPoint; }

// Also false when either end has no strategic point; *days then keeps the value the caller gave
// it.
bool SailDays(u32 a, u32 b, f32* days, i32 slot) {
  if (a == kNoPoint || b == kNoPoint) return false;
  return GetStrategicPointTravelDays(a, b, kFleetKmh, days, slot);
}

// Route units from a sea point to the nearest harbour of the nation's cities (shipyards are no home).
u32 NearestHomeHarbourUnits(u32 from, i32 nation, i32 slot) {
  // Stays at ROUTE_COST_UNREACHABLE when the nation has no city harbour in use, so a caller must
  // test for that value before converting the result to km.
  u32 best = ROUTE_COST_UNREACHABLE;
  for (i32 c = 0; c <= AIFacilityHighestIndex(); ++c) {
    const cAIFacilityCopy* f = AIFacility(c);
    if (!f || f->m_nType != FACILITY_CITY || f->m_nOwner != nation) continue;
    const cCity* city = static_cast<const cCity*>(AIFacilityRecord(c));
    for (u32 h = 0; h < city->m_nHarbours && h < 2; ++h) {
      if (!IsSeaPointInUse(city->m_anHarbourPoints[h])) continue;
      const u32 d = GetStrategicPointDistance(from, city->m_anHarbourPoints[h], slot);
      if (d < best) best = d;
    }
  }
  return best;
}

// Holds the non-carriers while HoldUnderAirCover splits a group. It has room for the whole member
// pool, so one group fits whatever its size, but it is shared between calls: two passes must not
// use it at the same time.
cUnit* g_apScratch[AI_FLEET_MEMBER_CAPACITY];

void MoveGroup(cAIGroup& g, const f32 dest[3], u8 activity, f32 speed, i32 slot) {
  f32 d[3];
  Copy3(d, dest);
  OrderGroupMoveForAI(g.m_ppMembers, g.m_nMembers, d, 0, false, activity, speed, slot);
}

bool AnyOwnFacilityNear(i32 nation, u32 point) {
  return point < STRATEGIC_POINT_COUNT && AIIsOwnFacilityNearPoint(nation, g_aStrategicPoints[point].m_afPos);
}

}  // namespace

// Judges a fleet by its weakest member and by its mean strength. Strengths 1.0, 1.0 and 0.75 give
// a mean of 0.92 and a lowest of 0.75, so the fleet is damaged but not badly. *repairCost is added
// to and not reset, so one total can run over many fleets; an empty fleet leaves it alone and
// reports both flags false.
void AssessFleetDamage(cUnit* const* members, i32 count, bool* badly, bool* damaged, f32* repairCost) {
  *badly = *damaged = false;
  if (count <= 0) return;
  f32 sum = 0, lowest = 1.0f;
  for (i32 i = 0; i < count; ++i) {
    sum += members[i]->m_fStrength;
    if (members[i]->m_fStrength < lowest) lowest = members[i]->m_fStrength;
  }
  const f32 mean = sum / f32(count);
  *damaged = lowest < 0.8f || mean < 0.9f;
  *badly = lowest < 0.45f || mean < 0.7f;
  // A fleet above all the limits adds no cost, even if a member stands at 0.95.
  if (!*damaged && !*badly) return;
  for (i32 i = 0; i < count; ++i) {
    const cUnit* u = members[i];
    // Half the price for the missing share of strength: a unit costing 100 at strength 0.6 adds
    // 0.5 * 100 * 0.4 = 20.
    if (IsValidUnitType(u->m_nType)) *repairCost += 0.5f * f32(g_aUnitTypes[u->m_nType].m_nCost) * (1.0f - u->m_fStrength);
  }
}

// Looks for a sea point more than the given days from b that is at least as far from a, so that a
// fleet coming from a still has water ahead of it past b. With days = 12, a point 15 days from b
// and 16 from a counts; one 15 days from b and 10 from a lies back the way it came and does not.
bool HasOpenSeaBeyond(u32 a, u32 b, f32 days, i32 slot) {
  for (u32 q = STRATEGIC_SEA_FIRST; q < STRATEGIC_AIR_FIRST; ++q) {
    if (!IsSeaPointInUse(q)) continue;
    f32 fromB = 0, fromA = 0;
    if (!SailDays(b, q, &fromB, slot) || !(fromB > days)) continue;
    if (SailDays(a, q, &fromA, slot) && fromA >= fromB) return true;
  }
  return false;
}

// Scores sea points the lead can reach and returns the best one's position. *out and *safe are
// written only when a point is found, so the caller must look at the result first. An aborted pass
// ends the search early and returns the best point so far.
bool ChooseStagingSeaPoint(cAIGroup* g, u32 target, i32 nation, f32 out[3], bool* safe, i32 slot) {
  const u32 from = PointOf(g->m_pLead);
  f32 bestBase = -1e30f, bestScore = 0;
  bool found = false;
  for (u32 p = STRATEGIC_SEA_FIRST; p < STRATEGIC_AIR_FIRST; ++p) {
    if (IsAIPassAborted()) break;
    if (!IsSeaPointInUse(p)) continue;
    f32 d1 = 0;
    if (!SailDays(from, p, &d1, slot)) continue;
    if (target != kNoPoint) {
      f32 dt = 0;
      // With a hostile to avoid, the point must be nearer to the fleet than to the hostile; equal
      // sailing times are refused.
      if (!SailDays(target, p, &dt, slot) || !(dt > d1)) continue;
    }
    // The first two days of sailing are free, then each day costs one point: 5 days away gives
    // 997.
    const f32 base = 1000.0f - std::fmax(0.0f, d1 - 2.0f);
    if (!(base > bestBase)) continue;
    bestBase = base;
    const f32 h = AIDaysToNearestOwnCity(p, kFleetKmh, nation, slot);
    // Being far from an own city weighs less than the voyage, 0.2 a day after the first. A base of
    // 997 with the nearest own city 6 days off gives 996; without open sea beyond it drops to 981
    // and the point is reported as not safe.
    f32 score = base - 0.2f * std::fmax(0.0f, h - 1.0f);
    bool ok = true;
    if (!AssessSeaPoint(nation, g, p, nullptr, nullptr, nullptr, nullptr, slot)) {
      score -= 30.0f;
      ok = false;
    }
    if (!HasOpenSeaBeyond(from, p, 12.0f, slot)) {
      score -= 15.0f;
      ok = false;
    }
    if (score > bestScore) {
      bestScore = score;
      Copy3(out, g_aStrategicPoints[p].m_afPos);
      *safe = ok;
      found = true;
    }
  }
  return found;
}

// Returns true when the lead's present point passes the sea assessment. A staging point is
// searched for only when it fails, so staging holds a position only if *stagingFound is set.
bool CheckFleetPosition(i32 slot, cAIGroup* g, i32 nation, f32 staging[3], bool* stagingFound, bool* ownSuffices) {
  *stagingFound = false;
  *ownSuffices = true;
  cUnit* hostile = nullptr;
  if (AssessSeaPoint(nation, g, PointOf(g->m_pLead), &hostile, nullptr, ownSuffices, nullptr, slot)) return true;
  // Away from the nearest hostile army.
  const u32 target = PointOf(hostile);
  // This verdict stays here: the caller gets the best staging point even when it lost marks for
  // danger or for lack of open sea.
  bool safe = false;
  *stagingFound = ChooseStagingSeaPoint(g, target, nation, staging, &safe, slot);
  return false;
}

// Acts on the flag that MarkCarrierGroupsForAirCover sets, so that marking has to run earlier in
// the pass. The carriers stop where they are and the other members close up on them; without a
// carrier among the members it gives no orders and returns false.
bool HoldUnderAirCover(i32 slot, cAIGroup* g) {
  if (!(g->m_nFlags & AI_GROUP_AIR_COVER)) return false;
  cUnit* carrier = nullptr;
  i32 n = 0, nc = 0;
  cUnit* carriers[AI_FLEET_MEMBER_CAPACITY];
  for (i32 i = 0; i < g->m_nMembers; ++i) {
    cUnit* u = g->m_ppMembers[i];
    if (u->m_nType == UNIT_CARRIER) {
      // With several carriers the last one in member order becomes the meeting point.
      carrier = u;
      carriers[nc++] = u;
    } else {
      g_apScratch[n++] = u;
    }
  }
  if (!carrier) return false;
  f32 dest[3];
  Copy3(dest, carrier->m_afPosition);
  for (i32 i = 0; i < n; ++i) {
    // The unsynchronised move takes no activity argument, so flag and activity are set on each
    // unit by hand.
    g_apScratch[i]->m_nFlagsC |= UNIT_C_AI_ORDERED;
    g_apScratch[i]->m_nAIActivity = AI_ACT_HOLD_UNDER_COVER;
  }
  OrderGroupMoveUnsynchronised(g_apScratch, n, dest, 0, false, slot, true);
  OrderGroupStop(carriers, nc, AI_ACT_HOLD_UNDER_COVER, slot);
  return true;
}

// Picks the nearest enemy sea unit that the group, with the nation's own aircraft near the target,
// can outmatch. Sailing time is reckoned at transport speed and must be under 2 days for a close
// strike or 8 otherwise. Returns false, with no orders given, when the group has no frigate or no
// target passes.
bool StrikeSeaTarget(i32 slot, cAIGroup* g, bool closeOnly, i32 nation) {
  if (!g->HasType(UNIT_FRIGATE)) return false;
  cUnit* lead = g->m_pLead;
  const f32 kmh = g_aUnitTypes[UNIT_TRANSPORT].m_fSpeed;
  f32 bestDays = 999.9f;
  cUnit* best = nullptr;
  bool bestJoins = false;
  i32 bestOdds = 0;
  cAICandidateList list;
  for (i32 i = 0; i <= AIUnitHighestIndex(); ++i) {
    cUnit* e = AIUnitByIndex(i);
    if (!AIIsLive(e) || !IsSeaUnitType(e->m_nType) || e->m_nOwner == nation) continue;
    if (AIRelation(nation, e->m_nOwner) != RELATION_WAR || !(AIWarTargetFlags(nation, e->m_nOwner) & 0x2)) continue;
    // Battles the nation's friends already win clearly are left to them.
    const i32 odds = EvaluateUnitBattleOdds(e, nation);
    if (odds == 2) continue;
    f32 days = 0;
    if (!GetStrategicPointTravelDays(PointOf(e), PointOf(lead), kmh, &days, slot) || PointOf(e) == kNoPoint) continue;
    // Being nearer than the best target so far is tested before the gathering and route checks,
    // which then run only for targets that could still win.
    if (!(days < (closeOnly ? 2.0f : 8.0f)) || !(days < bestDays)) continue;
    f32 E[3], P[3], G[3] = {g->m_afTallies[0], g->m_afTallies[1], g->m_afTallies[2]};
    GatherUnitsNear(&list, slot, e, PointOf(e), false, e->m_nOwner, -1, -1, -1, 1.1f, g_UnitTypeMask_SeaAir);
    TallyStrengths(list, E, -1, -1, 1, nation);
    GatherUnitsNear(&list, slot, nullptr, PointOf(e), false, nation, -1, -1, -1, 2.0f, g_UnitTypeMask_Air);
    TallyStrengths(list, P, -1, -1, -1, -1);
    const bool joins = e->m_iBattle >= 0 && BattleSnapshotHasPlayerUnit(nation, e->m_iBattle);
    // A battle the nation already fights in counts in its favour. Group tallies of 1, 1 and 1 are
    // worth 2.3 as they stand, but 1.2 + 1.7 + 0.36 = 3.26 here.
    if (joins) {
      G[0] *= 1.2f;
      G[1] = G[1] * 1.2f + 0.5f;
      G[2] *= 1.2f;
      P[0] *= 1.2f;
      P[1] *= 1.2f;
    }
    // Support counts for 0.3, the same weight as in cAIGroup::Strength; equal strength is not
    // enough to attack.
    if (!(P[0] + P[1] + G[0] + G[1] + 0.3f * G[2] > E[1] + E[0] + 0.3f * E[2])) continue;
    if (!IsSeaRouteSafe(nation, g, PointOf(e), nullptr, 1.0f, slot)) continue;
    bestDays = days;
    best = e;
    bestJoins = joins;
    bestOdds = odds;
  }
  if (!best) return false;
  // 942.47784 route units are 300 km. From there outward the group first sails towards the target;
  // nearer, or when joining a battle under way, each member gets an attack order.
  if (!bestJoins && f32(AIRouteUnitsBetween(lead, best, slot)) >= 942.47784f) {
    if (closeOnly) {
      f32 dest[3];
      Copy3(dest, best->m_afPosition);
      for (i32 i = 0; i < g->m_nMembers; ++i) {
        g->m_ppMembers[i]->m_nFlagsC |= UNIT_C_AI_ORDERED;
        g->m_ppMembers[i]->m_nAIActivity = AI_ACT_STRIKE_AT_SEA;
      }
      OrderGroupMoveUnsynchronised(g->m_ppMembers, g->m_nMembers, dest, 0, false, slot, true);
    } else {
      MoveGroup(*g, best->m_afPosition, AI_ACT_STRIKE_AT_SEA, 99999.9f, slot);
    }
    return true;
  }
  for (i32 i = 0; i < g->m_nMembers; ++i) {
    AIOrderAttack(g->m_ppMembers[i], best, bestOdds == 1 ? 2.0f : -1.0f, -1.0f, slot);
    g->m_ppMembers[i]->m_nAIActivity = AI_ACT_STRIKE_AT_SEA;
  }
  return true;
}

// Damaged fleets look for a shipyard, badly damaged ones at nearly any distance and the others
// within 1.5 days. A fleet in good order goes along only if a member is already under repair and
// the nation has more than 50 in funds; then the whole group is sent to that member's yard.
bool RepairFleet(cAIGroup* g, i32 nation, bool badly, bool damaged, i32 slot) {
  const cPlayer* pl = AIPlayer(nation);
  if (!badly && !damaged) {
    if (!pl || !(pl->m_fFunds > 50.0f)) return false;
    for (i32 i = 0; i < g->m_nMembers; ++i) {
      const cUnit* u = g->m_ppMembers[i];
      const cTask* t = AITaskByIndex(u->m_iTask);
      // The task type must be checked before the cast to cTaskRepair, so the order of these tests
      // matters.
      if (u->m_fStrength >= 1.0f || !t || t->m_nType != TASK_REPAIR || static_cast<const cTaskRepair*>(t)->m_nState != 2) continue;
      const PoolHandle yard = static_cast<const cTaskRepair*>(t)->m_hShipyard;
      for (i32 k = 0; k < g->m_nMembers; ++k) {
        AIOrderRepair(g->m_ppMembers[k], yard, slot);
        g->m_ppMembers[k]->m_nAIActivity = AI_ACT_REPAIR;
      }
      return true;
    }
    return false;
  }
  const f32 limit = badly ? 999.9f : 1.5f;
  i32 best = -1;
  f32 bestScore = 0;
  for (i32 c = 0; c <= AIFacilityHighestIndex(); ++c) {
    const cAIFacilityCopy* f = AIFacility(c);
    if (!f || f->m_nType != FACILITY_SHIPYARD || f->m_nOwner == OWNER_OUT_OF_PLAY) continue;
    const u8 rel = AIRelation(f->m_nOwner, nation);
    // Allied yards serve as well as the nation's own.
    if (rel != RELATION_ALLIED && rel != RELATION_SELF && f->m_nOwner != nation) continue;
    const u32 sp = static_cast<const cShipyard*>(AIFacilityRecord(c))->m_nSeaPoint;
    f32 days = 0;
    if (!IsSeaPointInUse(sp) || !SailDays(PointOf(g->m_pLead), sp, &days, slot) || !(days < limit)) continue;
    f32 s = 0;
    if (!IsSeaRouteSafe(nation, g, sp, &s, 1.0f, slot)) continue;
    // Both factors are capped at 1. Strength 6 against a reported 4, two days away, gives 6 / 12 =
    // 0.5 times about 0.5, so 0.25. The small added terms prevent division by zero, and a group of
    // strength 0 scores 0 and finds no yard.
    const f32 score = std::fmin(1.0f, g->Strength() / ((s + 0.0001f) * 3.0f)) * std::fmin(1.0f, 1.0f / (days + 0.01f));
    if (score > bestScore) {
      bestScore = score;
      best = c;
    }
  }
  if (best < 0) return false;
  for (i32 k = 0; k < g->m_nMembers; ++k) {
    AIOrderRepairAt(g->m_ppMembers[k], best, slot);
    g->m_ppMembers[k]->m_nAIActivity = AI_ACT_REPAIR;
  }
  return true;
}

// Chooses a sea point within 1000 km of a home harbour, favouring waters where the strongest enemy
// is somewhat weaker than the group, and sails there or stops if it is already close.
bool PatrolHomeWaters(cAIGroup* g, i32 nation, i32 slot) {
  const u32 from = PointOf(g->m_pLead);
  const f32 strength = g->Strength();
  if (from == kNoPoint || !(strength > 0.0f)) return false;  // a group of strength 0 is outmatched
  // Worth of a point by threat over group strength: 0.7 with no enemy, rising to 1.0 at a ratio of
  // 0.8 and falling to 0 at 1.05. A ratio of 0.4 gives 0.85.
  static const f32 xs[3] = {0.0f, 0.8f, 1.05f}, ys[3] = {0.7f, 1.0f, 0.0f};
  f32 bestScore = 0;
  u32 best = kNoPoint;
  cAICandidateList list;
  for (u32 p = STRATEGIC_SEA_FIRST; p < STRATEGIC_AIR_FIRST; ++p) {
    if (IsAIPassAborted()) break;
    if (!IsSeaPointInUse(p)) continue;
    const u32 homeUnits = NearestHomeHarbourUnits(p, nation, slot);
    const f32 homeKm = f32(homeUnits) * kUnitsToKm;
    if (homeUnits >= ROUTE_COST_UNREACHABLE || !(homeKm < 1000.0f)) continue;
    const u32 leadUnits = GetStrategicPointDistance(from, p, slot);
    if (leadUnits >= ROUTE_COST_UNREACHABLE) continue;
    // The strongest enemy owner near the point.
    GatherEnemiesNear(&list, slot, p, 0, nullptr, nation, 8.0f, g_UnitTypeMask_SeaAir);
    f32 tallies[3];
    i32 owner = -1;
    StrongestOwnerTallies(list, tallies, &owner);
    const f32 threat = tallies[AI_CLASS_STRIKE] + tallies[AI_CLASS_LINE] + 0.3f * tallies[AI_CLASS_SUPPORT];
    const f32 value = InterpolatePiecewiseLinear(3, xs, ys, threat / strength) * 400.0f / std::fmax(homeKm, 400.0f);
    // Distances up to 400 km from home and 2000 km from the lead cost nothing. With 0.85 from the
    // curve, 800 km from home halves it to 0.425 and a 4000 km voyage halves that again to 0.2125.
    const f32 score = value / std::fmax(f32(leadUnits) * kUnitsToKm, 2000.0f) * 2000.0f;
    if (!(score > bestScore)) continue;
    // The route is checked last, and only for a point that would become the new best.
    if (!IsSeaRouteSafe(nation, g, p, nullptr, 1.0f, slot)) continue;
    bestScore = score;
    best = p;
  }
  if (best == kNoPoint) return false;
  if (f32(GetStrategicPointDistance(from, best, slot)) * kUnitsToKm >= 200.0f) {
    MoveGroup(*g, g_aStrategicPoints[best].m_afPos, AI_ACT_PATROL, kFarSpeed, slot);
  } else {
    OrderGroupStop(g->m_ppMembers, g->m_nMembers, AI_ACT_PATROL, slot);
    for (i32 i = 0; i < g->m_nMembers; ++i) g->m_ppMembers[i]->m_nFlagsC |= UNIT_C_AI_ORDERED;
  }
  return true;
}

void MoveGroupToStaging(i32 slot, cAIGroup* g, const f32 pos[3]) { MoveGroup(*g, pos, AI_ACT_STAGING, kFarSpeed, slot); }

// Orders members to follow the lead when one of them is more than km away by sea. Members at the
// lead's own point or with no route to it neither trigger this nor receive orders. At a limit of
// 50 km, 200 route units (63.7 km) trigger it and 150 (47.7 km) do not.
bool Regroup(cAIGroup* g, f32 km, i32 slot) {
  cUnit* lead = g->m_pLead;
  bool spread = false;
  for (i32 i = 0; i < g->m_nMembers && !spread; ++i) {
    const u32 d = g->m_ppMembers[i] == lead ? 0 : AIRouteUnitsBetween(g->m_ppMembers[i], lead, slot);
    spread = d > 0 && d < ROUTE_COST_UNREACHABLE && f32(d) * 0.31830987f > km;
  }
  if (!spread) return false;
  for (i32 i = 0; i < g->m_nMembers; ++i) {
    cUnit* u = g->m_ppMembers[i];
    const u32 d = u == lead ? 0 : AIRouteUnitsBetween(u, lead, slot);
    if (u == lead || d == 0 || d >= ROUTE_COST_UNREACHABLE) continue;
    AIOrderFollow(u, lead, slot);
    u->m_nAIActivity = AI_ACT_REGROUP;
  }
  // The lead has to wait, or the followers would be chasing a moving ship.
  AIOrderWait(lead, slot);
  lead->m_nAIActivity = AI_ACT_REGROUP;
  return true;
}

// Acts only when the nearest own base is more than 2000 km away and the route there is safe.
bool ReturnToHomePort(cAIGroup* g, i32 nation, i32 slot) {
  u32 p = kNoPoint;
  f32 km = 0.0f;
  if (!AIFindNearestOwnBasePoint(PointOf(g->m_pLead), nation, &p, &km, slot) || !(km > 2000.0f)) return false;
  if (!IsSeaRouteSafe(nation, g, p, nullptr, 1.0f, slot)) return false;
  MoveGroup(*g, g_aStrategicPoints[p].m_afPos, AI_ACT_RETURN_HOME, kFarSpeed, slot);
  return true;
}

void AIDirectFleets(i32 slot, i32 nation, f32* repairCost) {
  // Cleared at the start of each nation's run, so a request left from an earlier run does not
  // carry over.
  g_iAIInvasionInfantryRequest = -1;
  // Indexed by group entry and kept between calls as static storage, so runs for two nations must
  // not overlap.
  static bool safe[AI_FLEET_CAPACITY], stagingFound[AI_FLEET_CAPACITY], own[AI_FLEET_CAPACITY], home[AI_FLEET_CAPACITY];
  static f32 staging[AI_FLEET_CAPACITY][3];
  auto ours = [&](const cAIGroup& g) { return g.m_nMembers > 0 && g.m_pLead && g.m_pLead->m_nOwner == nation; };
  // All groups are assessed before any gets orders, because the merge below compares them with one
  // another.
  for (i32 k = 0; k < g_nAIGroupCount; ++k) {
    cAIGroup& g = g_aAIGroups[k];
    safe[k] = true;
    stagingFound[k] = false;
    own[k] = true;
    home[k] = false;
    if (!ours(g)) continue;
    safe[k] = CheckFleetPosition(slot, &g, nation, staging[k], &stagingFound[k], &own[k]);
    home[k] = AnyOwnFacilityNear(nation, PointOf(g.m_pLead));
  }
  MergeThreatenedGroup(nation, own, home, slot);
  // The battles where the nation's fighters fight beyond airbase range, found by the air pass.
  f32 coverAt[AI_COVER_POINT_CAPACITY][3], coverNeed[AI_COVER_POINT_CAPACITY];
  const i32 nCover = i32(g_nAICoverPoints < AI_COVER_POINT_CAPACITY ? g_nAICoverPoints : AI_COVER_POINT_CAPACITY);
  for (i32 k = 0; k < nCover; ++k) {
    Copy3(coverAt[k], g_aAICoverPoints[k].m_afPos);
    coverNeed[k] = g_aAICoverPoints[k].m_fNeed;
  }
  // Comes after the merge: it finds groups by the units' fleet ids, which a merge rewrites, so a
  // mark set earlier could stay behind on the emptied entry.
  MarkCarrierGroupsForAirCover(nation, coverAt, coverNeed, nCover, slot);
  for (i32 k = 0; k < g_nAIGroupCount; ++k) {
    if (IsAIPassAborted()) return;
    cAIGroup& g = g_aAIGroups[k];
    g.m_nFlags &= u8(~(AI_GROUP_WAITS_FOR_SUPPORT | AI_GROUP_DELIVERING));
    if (!ours(g)) continue;
    bool badly = false, damaged = false;
    AssessFleetDamage(g.m_ppMembers, g.m_nMembers, &badly, &damaged, repairCost);
    // The first mission that returns true takes the group, so the order here is the priority: air
    // cover, close strike, repair, transport, patrol.
    if (HoldUnderAirCover(slot, &g) || StrikeSeaTarget(slot, &g, true, nation) ||
        RepairFleet(&g, nation, badly, damaged, slot) || SeaTransportMission(slot, &g, nation) ||
        PatrolHomeWaters(&g, nation, slot))
      continue;
    if (!safe[k] && stagingFound[k]) {
      MoveGroupToStaging(slot, &g, staging[k]);
      continue;
    }
    // A loose fleet gathers first, then heads home if it is far away; the second Regroup, with a
    // limit of 0 km, closes up even small gaps.
    if (Regroup(&g, 50.0f, slot) || ReturnToHomePort(&g, nation, slot) || Regroup(&g, 0.0f, slot)) continue;
    StrikeSeaTarget(slot, &g, false, nation);
  }
  // Runs after the loop because it compares the mission flags of all the nation's groups.
  JoinSupportGroups(nation, slot);
}
