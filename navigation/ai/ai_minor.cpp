#include "navigation/ai/ai_minor.h"

#include <algorithm>
#include <cstring>

#include "core/vec3.h"
#include "navigation/ai/ai_air.h"
#include "navigation/ai/ai_candidates.h"
#include "navigation/ai/ai_orders.h"
#include "navigation/ai/ai_passes.h"
#include "navigation/ai/ai_snapshot.h"
#include "navigation/ai/ai_state.h"
#include "navigation/distance_tables.h"
#include "navigation/route_finder.h"
#include "world/battles.h"
#include "world/diplomacy.h"
#include "world/facilities.h"
#include "world/players.h"
#include "world/unit_types.h"
#include "world/units.h"

namespace {
constexpr f32 kGarrisonReach = 0.015707964f;  // about 100 km
constexpr f32 kGarrisonClose = 0.0015707964f;  // about 10 km
constexpr f32 kMergeReach = 0.0001f;
constexpr f32 kNoBudget = 99999.9f;
constexpr f32 kPairDays = 2.0f;

bool IsOrdered(const cUnit* u) { return (u->m_nFlagsC & UNIT_C_AI_ORDERED) != 0; }

bool IsLandMover(const cUnit* u) {
  return IsValidUnitType(u->m_nType) && g_aUnitTypes[u->m_nType].m_nMoveClass == MOVE_LAND;
}

// Picks the k-th candidate of a category with chance 1/k, so each is kept with equal chance.
struct cUniformPick {
  i32 m_nSeen = 0;
  i32 m_iKept = -1;
  void Offer(i32 p) {
    ++m_nSeen;
    if (AIRandomFloat(0.0f, 1.0f) < 1.0f / f32(m_nSeen)) m_iKept = p;
  }
};

// The pick over the nations the filter admits, by their relation towards the giver.
template <class F> i32 ChooseRecipient(i32 giver, F admits) {
  cUniformPick allies, peace, war;
  i32 human = -1;
  for (i32 j = 0; j < 64; ++j) {
    if (j == giver || !admits(j)) continue;
    const u8 kind = AIPlayerKind(j);
    const u8 rel = AIRelation(j, giver);
    if ((kind == PLAYER_COMPUTER || kind == PLAYER_LOCAL_HUMAN) && rel >= RELATION_ALLIED) {
      allies.Offer(j);
    } else if (kind == PLAYER_COMPUTER && rel == RELATION_PEACE) {
      peace.Offer(j);
    } else if (kind == PLAYER_COMPUTER && rel == RELATION_WAR) {
      war.Offer(j);
    } else if (kind == PLAYER_LOCAL_HUMAN) {
      human = j;
    }
  }
  if (allies.m_iKept >= 0) return allies.m_iKept;
  if (peace.m_iKept >= 0) return peace.m_iKept;
  if (war.m_iKept >= 0) return war.m_iKept;
  return human;
}
}  // namespace

void AIGarrisonCities(i32 nation, i32 slot) {
  static cUnit* own[UNIT_POOL_COUNT];
  static cUnit* near[UNIT_POOL_COUNT];
  i32 nOwn = 0;
  for (i32 i = 0; i <= AIUnitHighestIndex(); ++i) {
    cUnit* u = AIUnitByIndex(i);
    if (AIIsLive(u) && u->m_nOwner == nation && !u->IsCarried() &&
        (u->m_nType == UNIT_INFANTRY || u->m_nType == UNIT_CAVALRY))
      own[nOwn++] = u;
  }
  if (nOwn == 0) return;
  for (i32 c = 0; c <= AIFacilityHighestIndex(); ++c) {
    if (!AIIsCityInPlay(c) || AIFacility(c)->m_nOwner != nation) continue;
    const f32* city = AIFacilityRecord(c)->m_afPosition;
    i32 n = 0;
    bool fighting = false;
    for (i32 k = 0; k < nOwn && !fighting; ++k) {
      cUnit* u = own[k];
      if (!(Dist3(u->m_afPosition, city) < kGarrisonReach)) continue;
      fighting = u->m_iBattle >= 0;
      near[n++] = u;
    }
    if (fighting) continue;
    for (i32 k = 0; k < n; ++k)
      if (Dist3(near[k]->m_afPosition, city) > kGarrisonClose) AIOrderMoveTo(near[k], city, kNoBudget, slot);
  }
}

void AIMergeWeakUnits(i32, i32 nation) {
  static cUnit* own[UNIT_POOL_COUNT];
  i32 n = 0;
  for (const cAIPackedArmy& a : AIArmiesOfOwner(nation)) {
    cUnit* u = a.m_pUnit;
    if (AIIsLive(u) && u->m_nOwner == nation && IsLandMover(u) && !u->IsCarried()) own[n++] = u;
  }
  for (i32 i = 0; i < n; ++i) {
    cUnit* a = own[i];
    if (!(a->m_fStrength < 0.999f)) continue;
    for (i32 j = i + 1; j < n; ++j) {
      cUnit* b = own[j];
      if (b->m_nType != a->m_nType) continue;
      if (a->m_fStrength + b->m_fStrength > 1.0f || !(Dist3(a->m_afPosition, b->m_afPosition) < kMergeReach)) continue;
      const bool aReceives = a->m_fStrength >= b->m_fStrength;
      QueueAIMerge(AIUnitHandle(aReceives ? a : b), AIUnitHandle(aReceives ? b : a));
      return;
    }
  }
}

void AIPairIdleLandUnits(i32 slot, i32 nation) {
  static i32 listed[UNIT_POOL_COUNT];
  static u8 freeToMove[UNIT_POOL_COUNT], freePartner[UNIT_POOL_COUNT];
  i32 n = 0;
  for (const cAIPackedArmy& a : AIArmiesOfOwner(nation)) {
    const cUnit* u = a.m_pUnit;
    if (!AIIsLive(u) || u->m_nOwner != nation || !IsLandMover(u) || IsOrdered(u) || u->IsCarried()) continue;
    freeToMove[n] = freePartner[n] = 1;
    listed[n++] = a.m_iSlot;
  }
  for (i32 a = 0; a < n; ++a) {
    if (!freeToMove[a]) continue;
    cUnit* u = AIUnitByIndex(listed[a]);
    // An army with cities to defend keeps its place: pairing would draw it off its assignments.
    if (u->m_iRoutePoint < 0 || u->m_iAICityCount > 0) continue;
    i32 best = -1;
    f32 bestDays = kPairDays;
    for (i32 b = 0; b < n; ++b) {
      if (b == a || !freePartner[b]) continue;
      const cUnit* v = AIUnitByIndex(listed[b]);
      // The straight line is never longer than the way: partners beyond it are not looked up.
      const f32 speed = g_aUnitTypes[u->m_nType].m_fSpeed;
      if (!(speed > 0.0f) || Dist3(u->m_afPosition, v->m_afPosition) * 6366.1978f / (speed * 24.0f) >= bestDays) continue;
      f32 days = 0;
      if (v->m_iRoutePoint < 0 || !GetUnitTravelDays(u32(u->m_iRoutePoint), u32(v->m_iRoutePoint), u, &days, slot)) continue;
      if (days < bestDays) {
        bestDays = days;
        best = b;
      }
    }
    if (best < 0) continue;
    if (bestDays == 0.0f) {
      freeToMove[a] = freeToMove[best] = 0;
      freePartner[a] = 0;
      continue;
    }
    if (AIOrderMoveTo(u, AIUnitByIndex(listed[best])->m_afPosition, kNoBudget, slot)) {
      u->m_nAIActivity = AI_ACT_REGROUP;
      freeToMove[a] = freeToMove[best] = 0;
      freePartner[a] = 0;
    }
  }
}

bool MayAttackFacility(i32 nation, i32 facilitySlot) {
  const cAIFacilityCopy* f = AIFacility(facilitySlot);
  if (!f || f->m_nOwner == OWNER_OUT_OF_PLAY || f->m_nOwner >= 64 || f->m_nOwner == nation) return false;
  return (AIWarTargetFlags(nation, f->m_nOwner) & 1) && AIRelation(nation, f->m_nOwner) == RELATION_WAR;
}

i32 ChooseDonationRecipientNation(i32 nation) {
  return ChooseRecipient(nation, [](i32) { return true; });
}

i32 ChooseUnitRecipientNation(const cUnit* army) {
  if (!army) return -1;
  // Only aircraft need a base of the receiver within their range; other armies go anywhere.
  return ChooseRecipient(army->m_nOwner, [army](i32 j) {
    return !army->IsPlane() || HasAirBaseInRange(j, army->m_afPosition, army->m_nType);
  });
}

bool AnyCarrierWithin(cUnit* const* armies, i32 count, const f32 pos[3], f32 chord) {
  for (i32 i = 0; i < count; ++i)
    if (armies[i] && armies[i]->m_nType == UNIT_CARRIER && Dist3(armies[i]->m_afPosition, pos) < chord) return true;
  return false;
}

bool IsNeighbourCity(i32 citySlot, i32 facilitySlot) {
  const cAIFacilityCopy* f = AIFacility(citySlot);
  if (!f || f->m_nType != FACILITY_CITY) return false;
  for (i16 n : static_cast<const cCity*>(AIFacilityRecord(citySlot))->m_aiNeighbours) {
    if (n < 0) return false;
    if (n == facilitySlot) return true;
  }
  return false;
}

namespace {
// A nation's cities in play with a point by region, and the cities in play with a point it may
// attack, each in slot order: the same for all the nation's regions of a pass.
struct cOffensiveCity {
  i32 m_iSlot;
  u32 m_nPoint;
};
struct cOffensiveCities {
  u32 m_nStamp = 0;
  i32 m_iNation = -1;
  u16 m_anRegionFirst[257];  // by region byte, 255 (none) included
  cOffensiveCity m_aOwn[FACILITY_POOL_COUNT];
  cOffensiveCity m_aTargets[FACILITY_POOL_COUNT];
  i32 m_nTargets = 0;
};
cOffensiveCities g_OffensiveCities;

const cOffensiveCities& OffensiveCities(i32 nation) {
  cOffensiveCities& o = g_OffensiveCities;
  const u32 stamp = AINationPassStamp();
  if (o.m_nStamp == stamp && o.m_iNation == nation) return o;
  o.m_nStamp = stamp;
  o.m_iNation = nation;
  const i32 last = AIFacilityHighestIndex() < i32(FACILITY_POOL_COUNT) ? AIFacilityHighestIndex() : i32(FACILITY_POOL_COUNT) - 1;
  u16 count[256] = {};
  for (i32 c = 0; c <= last; ++c)
    if (AIIsCityInPlay(c) && AIFacility(c)->m_nOwner == nation && AIFacilityRecord(c)->m_iRoutePoint >= 0)
      ++count[g_anAICityRegion[c]];
  o.m_anRegionFirst[0] = 0;
  for (u32 r = 0; r < 256; ++r) o.m_anRegionFirst[r + 1] = u16(o.m_anRegionFirst[r] + count[r]);
  u16 fill[256];
  std::memcpy(fill, o.m_anRegionFirst, sizeof(fill));
  o.m_nTargets = 0;
  for (i32 c = 0; c <= last; ++c) {
    if (!AIIsCityInPlay(c)) continue;
    const i32 point = AIFacilityRecord(c)->m_iRoutePoint;
    if (point < 0) continue;
    if (AIFacility(c)->m_nOwner == nation) o.m_aOwn[fill[g_anAICityRegion[c]]++] = {c, u32(point)};
    if (MayAttackFacility(nation, c)) o.m_aTargets[o.m_nTargets++] = {c, u32(point)};
  }
  return o;
}
}  // namespace

bool ChooseOffensiveTarget(i32 nation, i32 region, f32 extra, i32* outCity, f32 outStaging[3], i32 slot) {
  constexpr u32 kFarthest = 9424;
  const f32 infantrySpeed = g_aUnitTypes[UNIT_INFANTRY].m_fSpeed;
  static cAICandidateList list;
  // The region's cities with their points, and the attackable cities with the region's city nearest
  // to each (strictly below the farthest).
  const cOffensiveCities& cities = OffensiveCities(nation);
  const u8 byte = u8(region);  // the region byte the cities carry
  const cOffensiveCity* own = cities.m_aOwn + cities.m_anRegionFirst[byte];
  const i32 nOwn = cities.m_anRegionFirst[byte + 1] - cities.m_anRegionFirst[byte];
  if (nOwn == 0) return false;
  struct cCandidate {
    i32 target, from;
    u32 route;
  };
  static cCandidate cand[FACILITY_POOL_COUNT];
  // Own city by own city over all the targets (a row of the tables at a time): per target the
  // first of the nearest stays, as it would with the own cities inside.
  static cCandidate nearest[FACILITY_POOL_COUNT];
  for (i32 i = 0; i < cities.m_nTargets; ++i) nearest[i] = {cities.m_aTargets[i].m_iSlot, -1, kFarthest};
  for (i32 k = 0; k < nOwn; ++k)
    for (i32 i = 0; i < cities.m_nTargets; ++i) {
      const u32 d = GetStrategicPointDistance(own[k].m_nPoint, cities.m_aTargets[i].m_nPoint, slot);
      if (d < nearest[i].route) {
        nearest[i].route = d;
        nearest[i].from = own[k].m_iSlot;
      }
    }
  i32 nCand = 0;
  for (i32 i = 0; i < cities.m_nTargets; ++i)
    if (nearest[i].from >= 0) cand[nCand++] = nearest[i];
  if (nCand == 0) return false;
  // The score falls with the route, and the attack's share can never pass ours / (ours + 0.05) with
  // ours at most all the nation's aircraft and the extra: nearest first, a target that cannot beat
  // the best so far is not weighed. The first city in facility order keeps a tie, as it would in a
  // walk in that order.
  std::sort(cand, cand + nCand, [](const cCandidate& a, const cCandidate& b) {
    return a.route < b.route || (a.route == b.route && a.target < b.target);
  });
  f32 planes = 0.0f;
  i32 nPlanes = 0;
  const u16* ownPlanes = AIPlanesOf(nation, &nPlanes);
  for (i32 k = 0; k < nPlanes; ++k) {
    const cUnit* u = AIUnitByIndex(ownPlanes[k]);
    if (AIIsLive(u) && u->m_nOwner == nation && u->IsPlane()) planes += u->m_fStrength;
  }
  const f32 oursAtMost = planes + extra;
  f32 bestScore = 0.0f;
  i32 best = -1, bestFrom = -1;
  u32 bestRoute = 0;
  // The bounds get a little slack against rounding: a target is left out only when it surely loses.
  auto cannotWin = [&](f32 bound, i32 t) {
    bound += 1e-5f;
    return bound < bestScore || (bound == bestScore && (best < 0 || t > best));
  };
  for (i32 i = 0; i < nCand; ++i) {
    const i32 t = cand[i].target, from = cand[i].from;
    const u32 route = cand[i].route;
    const f32 m = 1.0f - f32(route) * 0.00010610329f;
    if (cannotWin((oursAtMost / (oursAtMost + 0.05f) - 0.5f) * m, t)) continue;
    const cFacility* target = AIFacilityRecord(t);
    const i32 owner = AIFacility(t)->m_nOwner;
    const f32 ours = AirStrengthNear(target->m_afPosition, nation, 0.0f, slot) + extra;
    const f32 theirsAir = AirStrengthNear(target->m_afPosition, owner, 0.0f, slot);
    if (cannotWin((ours / (theirsAir + ours + 0.05f) - 0.5f) * m, t)) continue;
    f32 window = 1.0f;
    if (AIPlayerKind(owner) != PLAYER_OUT_OF_PLAY) {
      window = infantrySpeed > 0.0f ? Dist3(AIFacilityRecord(from)->m_afPosition, target->m_afPosition) * 6366.1978f /
                                          (infantrySpeed * 24.0f) * 0.35f
                                    : 2.8f;
      if (window < 2.8f) window = 2.8f;
    }
    list.Clear();
    GatherUnitsNear(&list, slot, nullptr, u32(target->m_iRoutePoint), false, owner, -1, -1, -1, window, g_UnitTypeMask_Land);
    f32 tally[3];
    TallyStrengths(list, tally, -1, owner, 0, -1);
    const f32 score = (ours / (tally[0] + tally[1] + theirsAir + ours + 0.05f) - 0.5f) * m;
    if (score > bestScore || (score == bestScore && best >= 0 && t < best)) {
      bestScore = score;
      best = t;
      bestFrom = from;
      bestRoute = route;
    }
  }
  if (best < 0) return false;
  f32 staging = f32(bestRoute) * 0.000022499999f;
  const f32 most = infantrySpeed * 24.0f * 0.0005277876f;
  if (staging < 0.04712389f) staging = 0.04712389f;
  if (staging > most) staging = most;
  // The staging point along the land route (the route between two cities is searched once a level).
  const f32* start = AIFacilityRecord(bestFrom)->m_afPosition;
  cRoute route;
  if (!AIFindRoute(start, AIFacilityRecord(best)->m_afPosition, &route, false, slot)) return false;
  route.GetPointAtDistance(start, staging, outStaging);
  *outCity = best;
  return true;
}
