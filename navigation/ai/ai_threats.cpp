/*
 * Judges from the snapshot how dangerous a route, a sea point or a facility's site is for a
 * nation. Both route checks turn nearby armies into stretches of the way, record where strength
 * comes into and goes out of reach, and let SweepDangerProfile walk those events in order. At sea
 * the events are kept per alliance bloc and joined by air power, so g_AIBlocs must have been built
 * for the same nation and g_AIAirNetwork must be filled beforehand. The facility ratings instead
 * weigh gathered strengths and nearby cities. Several functions work in static buffers, so they
 * must not run on two threads at once.
 */
#include "navigation/ai/ai_threats.h"

#include <algorithm>
#include <cmath>

#include "core/globe_geometry.h"
#include "core/vec3.h"
#include "navigation/ai/ai_air.h"
#include "navigation/ai/ai_candidates.h"
#include "navigation/ai/ai_fleets.h"
#include "navigation/ai/ai_orders.h"
#include "navigation/ai/ai_snapshot.h"
#include "navigation/ai/ai_state.h"
#include "navigation/distance_tables.h"
#include "navigation/map_graph.h"
#include "world/diplomacy.h"
#include "world/facilities.h"
#include "world/players.h"
#include "world/unit_types.h"
#include "world/units.h"

namespace {
// A route of 10,000 units is 0.5 radians.
constexpr f32 kRadiansPerRouteUnit = 0.00005f;
// Measured in strength times radians: 2 points of strength too many may last for 0.005 radians
// before the way counts as unsafe.
constexpr f32 kUnsafeExcess = 0.01f;

// On false, out is left unwritten, so callers must test the result before using the distance.
bool RouteRadians(u32 a, u32 b, i32 slot, f32* out) {
  const u32 units = GetStrategicPointDistance(a, b, slot);
  if (units >= ROUTE_COST_UNREACHABLE) return false;
  *out = f32(units) * kRadiansPerRouteUnit;
  return true;
}

// Compares distance alone, so the stable sorts leave events at equal distances in the order they
// were recorded.
bool ByDistance(const cAIDangerEvent& a, const cAIDangerEvent& b) { return a.m_fDistance < b.m_fDistance; }
}  // namespace

bool SweepDangerProfile(f32 initial, const cAIDangerEvent* events, u32 count, f32 own) {
  f32 current = initial, level = std::max(current, own), excess = 0.0f, last = 0.0f;
  for (u32 i = 0; i < count; ++i) {
    if (current > level) {
      // Weighs the stretch that ends at event i, before its value is applied. What follows the
      // last event is never weighed, which is why callers add a closing event at the route's end.
      excess += (events[i].m_fDistance - last) * (current - level);
      if (excess > kUnsafeExcess) return false;
    } else {
      // Separate short bumps are not summed: a stretch back within the level starts the excess
      // again from zero.
      excess = 0.0f;
    }
    current += events[i].m_fValue;
    last = events[i].m_fDistance;
    if (current <= level) level = current;
    if (level < own) level = own;
  }
  return true;
}

// Takes an invalid point or a missing route as unsafe and a route of no length as safe. Own is the
// strength set against the danger, and moving is left out of the count.
bool IsLandRouteSafe(i32 nation, u32 from, u32 to, const cUnit* moving, f32 own, i32 slot) {
  f32 d = 0.0f;
  if (from >= STRATEGIC_POINT_COUNT || to >= STRATEGIC_POINT_COUNT || !RouteRadians(from, to, slot, &d)) return false;
  if (!(d > 0.0f)) return true;
  const f32* a = g_aStrategicPoints[from].m_afPos;
  const f32* b = g_aStrategicPoints[to].m_afPos;
  // A point on the way has path lengths to both ends that add up to d, so it lies within half of
  // this midpoint as long as routes are no shorter than straight lines. An army beyond half plus
  // its reach can therefore be skipped without asking for its route.
  const f32 mid[3] = {(a[0] + b[0]) * 0.5f, (a[1] + b[1]) * 0.5f, (a[2] + b[2]) * 0.5f};
  const f32 half = d * 0.5f;

  cAIDangerEvent events[AI_LAND_DANGER_EVENTS + 1];
  u32 count = 0;
  f32 initial = 0.0f;
  // Only land armies near the corridor count: the grid over the packed armies (every live one, in
  // slot order) leaves out those beyond the widest reach.
  f32 reach2[32] = {};
  // 0.06 is the largest reach given out below, and the small factor keeps the grid from dropping
  // an army that the exact test would accept. A larger reach below needs a larger value here.
  const f32 widest = (half + 0.06f) * 1.001f;
  reach2[UNIT_INFANTRY] = reach2[UNIT_CAVALRY] = widest * widest;
  static u64 marks[AI_PACKED_MARK_WORDS];
  static const cUnit* nearby[UNIT_POOL_COUNT];
  AIMarkPackedArmiesNear(mid, reach2, (1 << UNIT_INFANTRY) | (1 << UNIT_CAVALRY), marks);
  i32 nPacked = 0, nNear = 0;
  const cAIPackedArmy* packed = AIPackedArmies(&nPacked);
  // Taking the lowest bit first keeps slot order, which settles the order of events at equal
  // distances and which ones still fit once the list is full.
  for (i32 w = 0; w < (nPacked + 63) / 64; ++w)
    for (u64 bits = marks[w]; bits; bits &= bits - 1) nearby[nNear++] = packed[w * 64 + __builtin_ctzll(bits)].m_pUnit;
  for (i32 i = 0; i < nNear; ++i) {
    const cUnit* u = nearby[i];
    // The type is tested again because the grid also marks armies outside the mask when their type
    // or position is odd.
    if (u == moving || !AIIsLive(u) || (u->m_nType != UNIT_INFANTRY && u->m_nType != UNIT_CAVALRY)) continue;
    // Armies on board a transport hold no ground.
    if (u->IsCarried()) continue;
    const u8 relation = AIRelation(u->m_nOwner, nation);
    if (relation == RELATION_PEACE) continue;
    // Reaches are in radians: 0.04 is about 255 km, 0.0059 about 37.5 km and 0.06 about 382 km.
    // Own and allied armies get a negative value, so they take danger away where they cover the
    // way.
    f32 reach = 0.04f, value = u->m_fStrength;
    if (AIPlayerKind(u->m_nOwner) == 3) reach = 0.0058904863f;
    if (relation == RELATION_ALLIED || relation == RELATION_SELF) {
      reach = 0.06f;
      value = -value;
    }
    if (Dist3(u->m_afPosition, mid) > half + reach) continue;
    f32 d1 = 0.0f, d2 = 0.0f;
    // An army this near that has no point, or no route to either end, makes the whole route
    // unsafe, whichever side it is on.
    if (u->m_iRoutePoint < 0 || !RouteRadians(from, u32(u->m_iRoutePoint), slot, &d1) ||
        !RouteRadians(to, u32(u->m_iRoutePoint), slot, &d2))
      return false;
    // An army on the starting point itself covers nothing: its reach shrinks with its distance.
    const f32 r = std::min(reach, 0.9f * d1);
    if (!(r > 0.0f)) continue;
    // Law of cosines: the foot of the army on the way, measured from the start. With d = 0.5, d1 =
    // 0.3 and d2 = 0.4 it is 0.18, and cross is 0.24. The test of r above has already ruled out d1
    // = 0.
    const f32 along = (d2 * d2 - d * d - d1 * d1) / (-2.0f * d * d1) * d1;
    const f32 cross = std::sqrt(std::max(0.0f, d1 * d1 - along * along));
    if (!(-r < along && along < r + d && cross < r)) continue;
    // Half the length of way inside the reach. For r = 0.04 and cross = 0.024 it is 0.032, so an
    // army at along 0.18 covers 0.148 to 0.212.
    const f32 h = std::sqrt(r * r - cross * cross);
    const f32 start = along - h, end = along + h;
    // A stretch already open at the start goes into the initial danger, and one wholly behind it
    // is dropped.
    if (start <= 0.0f) {
      if (end <= 0.0f) continue;
      initial += value;
    } else if (count < AI_LAND_DANGER_EVENTS) {
      events[count++] = {start, value};
    }
    // A stretch that runs past the destination gets no end event, because the sweep stops there.
    if (end < d && count < AI_LAND_DANGER_EVENTS) events[count++] = {end, -value};
  }
  std::stable_sort(events, events + count, ByDistance);
  // The array has one place beyond the limit for this closing event. It changes no strength but
  // makes the sweep weigh the stretch after the last real event.
  events[count++] = {d, 0.0f};
  return SweepDangerProfile(initial, events, count, own);
}

// --- Sea routes, sea points and air power ---------------------------------------------------------

namespace {
// This is 48 hours divided by the globe's radius of 6366.1978 km. A ship at 50 km/h covers 2,400
// km, about 0.377 radians.
constexpr f32 kTwoDaysSailPerKmh = 0.0075398223f;   // radians per km/h of speed
constexpr f32 kFourDaysSailPerKmh = 0.0150796445f;
constexpr f32 kSupportShare = 0.3f;       // carriers and transports fight with a third of their strength
constexpr f32 kFriendlyShipShare = 0.7f;  // what a friendly ship takes off the danger
constexpr f32 kCoverEnd = 9999.9f;

bool IsSupportType(i32 type) { return type == UNIT_CARRIER || type == UNIT_TRANSPORT; }

// Bloc numbers beyond the table share the last slot, so their strengths are added together there.
u32 BlocSlot(i32 owner) {
  const i32 b = AIBlocOf(owner);
  return b >= 0 && b < i32(AI_BLOC_SLOTS) ? u32(b) : AI_BLOC_SLOTS - 1;
}

// The blocs a sweep weighs against the nation's own: 1 to the last, and the one of owners without a
// bloc after it.
u32 LastHostileBloc() { return std::min<u32>(u32(std::max(g_AIBlocs.m_nCount, 1)), AI_BLOC_SLOTS - 1); }

// Records a stretch as a rise and a fall in the bloc's profile. Counts stop at
// AI_SEA_DANGER_EVENTS, which leaves the closing event the place that the merge buffer below
// allows for.
void AddZone(cAIBlocProfiles* p, u32 bloc, f32 start, f32 end, f32 length, f32 value) {
  u32& n = p->m_anCount[bloc];
  if (start <= 0.0f) {
    if (end <= 0.0f) return;
    p->m_afInitial[bloc] += value;
  } else if (n < AI_SEA_DANGER_EVENTS) {
    p->m_aEvents[bloc][n++] = {start, value};
  }
  if (end < length && n < AI_SEA_DANGER_EVENTS) p->m_aEvents[bloc][n++] = {end, -value};
}

// Bloc b's profile merged with bloc 0's (bloc 0 first on equal distances), swept with the own strength.
bool SweepAgainstOwnBloc(const cAIBlocProfiles& p, u32 b, f32 own) {
  // Holds two full lists with their closing events. Both lists must already be sorted, since the
  // merge compares nothing but their front entries.
  static cAIDangerEvent merged[2 * (AI_SEA_DANGER_EVENTS + 1)];
  const cAIDangerEvent* x = p.m_aEvents[0];
  const cAIDangerEvent* y = p.m_aEvents[b];
  const u32 nx = p.m_anCount[0], ny = p.m_anCount[b];
  u32 i = 0, j = 0, n = 0;
  while (i < nx || j < ny) {
    if (j >= ny || (i < nx && !(y[j].m_fDistance < x[i].m_fDistance))) merged[n++] = x[i++];
    else merged[n++] = y[j++];
  }
  return SweepDangerProfile(p.m_afInitial[0] + p.m_afInitial[b], merged, n, own);
}

// The bases of a nation for a type: its airbases, and for fighters its carriers after them.
void BaseRun(i32 nation, i32 type, u32* first, u32* count) {
  const cAIAirNetwork& net = g_AIAirNetwork;
  *first = net.m_anFirst[nation];
  *count = net.m_anAirbases[nation] + (type == UNIT_FIGHTER ? net.m_anCarriers[nation] : 0);
}

// A base can belong to different components for fighters and bombers. Callers take label 0 as
// belonging to none.
u16 BaseLabel(const cAIAirBase& b, i32 type) { return type == UNIT_FIGHTER ? b.m_nFighterLabel : b.m_nBomberLabel; }
}  // namespace

void cAIBlocProfiles::Clear() {
  // Old events may stay in place, as the counts decide how many are read.
  for (u32 b = 0; b < AI_BLOC_SLOTS; ++b) {
    m_afInitial[b] = 0.0f;
    m_anCount[b] = 0;
  }
}

// Adds to the profiles the stretches of the straight arc that each component's bases cover,
// without clearing what is there. A component's strength counts once at a spot, however many of
// its bases reach it. Events come out grouped by component and not sorted by distance across the
// bloc, so the caller must sort them before a sweep.
void AirPowerAlongSegment(cAIBlocProfiles* p, const f32 from[3], const f32 to[3], i32 nation) {
  const cAIAirNetwork& net = g_AIAirNetwork;
  const f32 length = AngleBetweenUnitVectors(from, to);
  static f32 starts[AI_AIR_BASE_CAPACITY + 1], ends[AI_AIR_BASE_CAPACITY + 1];
  static u32 seenStamp[AI_AIR_COMPONENT_CAPACITY];
  static u32 stamp = 0;
  for (i32 q = 0; q < 64; ++q) {
    if (AIPlayerKind(q) == PLAYER_NONE) continue;
    const u8 relation = AIRelation(q, nation);
    if (relation == RELATION_PEACE) continue;
    // Hostile air power raises the danger and own or allied air power lowers it, at full strength.
    const f32 sign = relation < RELATION_ALLIED ? 1.0f : -1.0f;
    const u32 bloc = BlocSlot(q);
    for (i32 type : {UNIT_FIGHTER, UNIT_BOMBER}) {
      const f32 range = g_aUnitTypes[type].m_fAirRange;
      if (!(range > 0.0f)) continue;
      u32 first = 0, count = 0;
      BaseRun(q, type, &first, &count);
      // A fresh stamp for each player and type makes the earlier marks invalid without clearing
      // the array.
      if (++stamp == 0) {  // the stamps wrapped: start them again
        for (u32& s : seenStamp) s = 0;
        stamp = 1;
      }
      for (u32 k = first; k < first + count; ++k) {
        const u16 component = BaseLabel(net.m_aBases[k], type);
        if (component == 0 || component >= AI_AIR_COMPONENT_CAPACITY || seenStamp[component] == stamp) continue;
        seenStamp[component] = stamp;
        const f32 power = net.m_afStrength[component] * sign;
        if (power == 0.0f) continue;
        // The stretches of the segment that the component's bases cover.
        u32 nStarts = 0, nEnds = 0;
        // Starting at k misses no base of the component: an earlier one in the run would have
        // marked it as seen.
        for (u32 m = k; m < first + count; ++m) {
          const cAIAirBase& base = net.m_aBases[m];
          if (BaseLabel(base, type) != component) continue;
          f32 cross = 0.0f, along = 0.0f;
          if (!MeasureCrossAlongTrack(from[0], from[1], from[2], to[0], to[1], to[2], base.m_afPos[0], base.m_afPos[1],
                                      base.m_afPos[2], range, &cross, &along) ||
              !(cross < range))
            continue;
          const f32 h = std::sqrt(range * range - cross * cross);
          const f32 start = along - h, end = along + h;
          // Drops stretches wholly behind the start or beyond the end. A start below zero is kept
          // as it is and goes into the initial value further down.
          if ((start < 0.0f && !(end > 0.0f)) || start >= length) continue;
          starts[nStarts++] = start;
          // Without an end inside the segment the cover stays open to the destination, so no fall
          // is recorded for it.
          if (end < length) ends[nEnds++] = end;
        }
        if (nStarts == 0) continue;
        std::sort(starts, starts + nStarts);
        std::sort(ends, ends + nEnds);
        // The closing value is larger than any distance here, so once the starts are used up, the
        // remaining ends still compare as smaller and are taken.
        starts[nStarts] = kCoverEnd;
        ends[nEnds] = kCoverEnd;
        u32 i = 0, j = 0;
        // Counts the bases covering the current spot, and events are written just when it leaves
        // or returns to zero. Stretches 0.1-0.3 and 0.2-0.5 thus give one rise at 0.1 and one fall
        // at 0.5.
        i32 open = 0;
        while (i < nStarts || j < nEnds) {
          if (j < nEnds && ends[j] <= starts[i]) {  // ends first on equal values
            const f32 at = ends[j++];
            if (--open != 0) continue;
            if (at > 0.0f) {
              if (p->m_anCount[bloc] < AI_SEA_DANGER_EVENTS) p->m_aEvents[bloc][p->m_anCount[bloc]++] = {at, -power};
            } else {
              p->m_afInitial[bloc] -= power;
            }
          } else {
            const f32 at = starts[i++];
            if (++open != 1) continue;
            if (at > 0.0f) {
              if (p->m_anCount[bloc] < AI_SEA_DANGER_EVENTS) p->m_aEvents[bloc][p->m_anCount[bloc]++] = {at, power};
            } else {
              p->m_afInitial[bloc] += power;
            }
          }
        }
      }
    }
  }
}

// Sums strength per bloc without a sign: friendly and hostile players differ just by the slot they
// fall into. A player adds at most one component for fighters and one for bombers.
void AirPowerAt(f32 power[AI_BLOC_SLOTS], const f32 pos[3], i32 nation) {
  for (u32 b = 0; b < AI_BLOC_SLOTS; ++b) power[b] = 0.0f;
  for (i32 q = 0; q < 64; ++q) {
    if (AIPlayerKind(q) == PLAYER_NONE || AIRelation(q, nation) == RELATION_PEACE) continue;
    for (i32 type : {UNIT_FIGHTER, UNIT_BOMBER}) {
      const u16 c = NearestBaseComponent(q, pos, type, true);
      if (c != 0 && c < AI_AIR_COMPONENT_CAPACITY) power[BlocSlot(q)] += g_AIAirNetwork.m_afStrength[c];
    }
  }
}

// Safe means that the group, at its strength times ownFactor, passes the sweep against every
// hostile bloc taken separately. threatSum may be null. It is zeroed first and filled after the
// ship loop, so it stays 0 on the earlier returns.
bool IsSeaRouteSafe(i32 nation, const cAIGroup* group, u32 dest, f32* threatSum, f32 ownFactor, i32 slot) {
  if (threatSum) *threatSum = 0.0f;
  const cUnit* lead = group ? group->m_pLead : nullptr;
  if (!lead || lead->m_iRoutePoint < 0 || dest >= STRATEGIC_POINT_COUNT) return false;
  const u32 from = u32(lead->m_iRoutePoint);
  f32 d = 0.0f;
  if (from >= STRATEGIC_POINT_COUNT || !RouteRadians(from, dest, slot, &d)) return false;
  if (!(d > 0.0f)) return true;
  const f32 own = group->Strength() * ownFactor;
  const f32* a = g_aStrategicPoints[from].m_afPos;
  const f32* b = g_aStrategicPoints[dest].m_afPos;
  const f32 mid[3] = {(a[0] + b[0]) * 0.5f, (a[1] + b[1]) * 0.5f, (a[2] + b[2]) * 0.5f};
  const f32 half = d * 0.5f;

  static cAIBlocProfiles profiles;
  profiles.Clear();
  f32 threat = 0.0f;
  for (i32 i = 0; i <= AIUnitHighestIndex(); ++i) {
    const cUnit* u = AIUnitByIndex(i);
    if (!AIIsLive(u) || !IsSeaUnitType(u->m_nType) || group->Contains(u)) continue;
    const u8 relation = AIRelation(u->m_nOwner, nation);
    if (relation == RELATION_PEACE) continue;
    const bool friendly = relation == RELATION_ALLIED || relation == RELATION_SELF;
    // The shares multiply: a friendly carrier of strength 10 counts as -7 here and as -2.1 after
    // the support share below.
    f32 value = friendly ? -kFriendlyShipShare * u->m_fStrength : u->m_fStrength;
    const f32 reach = g_aUnitTypes[u->m_nType].m_fSpeed * kTwoDaysSailPerKmh;
    if (!(reach > 0.0f) || Dist3(u->m_afPosition, mid) > reach + half) continue;
    f32 d1 = 0.0f, d2 = 0.0f;
    if (u->m_iRoutePoint < 0 || !RouteRadians(from, u32(u->m_iRoutePoint), slot, &d1) ||
        !RouteRadians(dest, u32(u->m_iRoutePoint), slot, &d2))
      return false;
    // The foot point along the way (law of cosines), sound for an army on the starting point.
    const f32 along = (d * d + d1 * d1 - d2 * d2) / (2.0f * d);
    // Ships whose foot is at or behind the start are left out, which also keeps the division by
    // along below from meeting zero.
    if (!(0.0f < along && along < reach + d)) continue;
    if (IsSupportType(u->m_nType)) value *= kSupportShare;
    const f32 cross = std::sqrt(std::max(0.0f, d1 * d1 - along * along));
    // The reported threat takes in hostile ships out to twice their reach from the way, wider than
    // the zones the sweep sees, so it can be above zero on a safe route.
    if (!friendly && cross < 2.0f * reach) threat += value;
    if (!(cross < reach)) continue;
    const f32 h = std::sqrt(reach * reach - cross * cross);
    // No contact before the fleet has sailed as far as the enemy must.
    const f32 start = std::max(along - h, d1 * d1 / (2.0f * along));
    AddZone(&profiles, BlocSlot(u->m_nOwner), start, along + h, d, value);
  }
  if (threatSum) *threatSum = threat;
  // Has to come before the sort, as it appends to the same profiles. It measures from the lead's
  // actual position, not from its route point.
  AirPowerAlongSegment(&profiles, lead->m_afPosition, b, nation);

  const u32 last = LastHostileBloc();
  for (u32 k = 0; k <= last; ++k) {
    u32& n = profiles.m_anCount[k];
    std::stable_sort(profiles.m_aEvents[k], profiles.m_aEvents[k] + n, ByDistance);
    profiles.m_aEvents[k][n++] = {d, 0.0f};
  }
  // A bloc with nothing on the way adds nothing to the nation's own: one sweep stands for all of them.
  i32 ownAlone = -1;
  // Hostile blocs are not added together: two of strength 6 each pass against an own strength of
  // 8, although their sum is 12.
  for (u32 k = 1; k <= last; ++k) {
    // A count of 1 is the closing event alone.
    const bool empty = profiles.m_anCount[k] == 1 && profiles.m_afInitial[k] == 0.0f;
    if (empty) {
      if (ownAlone < 0) ownAlone = SweepAgainstOwnBloc(profiles, k, own) ? 1 : 0;
      if (ownAlone == 0) return false;
    } else if (!SweepAgainstOwnBloc(profiles, k, own)) {
      return false;
    }
  }
  return true;
}

// Weighs the strongest hostile bloc within two days' sail of a point, by straight-line distance,
// and returns whether the group with its friends can match it. The output pointers may be null.
// Their first values describe a point without danger and stand when the point is invalid or no
// hostile strength is found.
bool AssessSeaPoint(i32 nation, const cAIGroup* group, u32 point, cUnit** nearestHostile, f32* netThreat,
                    bool* ownSuffices, f32* excess, i32) {
  const f32 own = group ? group->Strength() : 0.0f;
  if (nearestHostile) *nearestHostile = nullptr;
  if (netThreat) *netThreat = 0.0f;
  if (ownSuffices) *ownSuffices = true;
  if (excess) *excess = -own;
  if (point >= STRATEGIC_POINT_COUNT) return true;
  const f32* pos = g_aStrategicPoints[point].m_afPos;

  constexpr u32 kRecorded = 300;
  static cUnit* recorded[AI_BLOC_SLOTS][kRecorded];
  u32 nRecorded[AI_BLOC_SLOTS] = {};
  f32 nearThreat[AI_BLOC_SLOTS] = {};
  f32 centre[AI_BLOC_SLOTS][3] = {};
  f32 support = 0.0f;
  for (i32 i = 0; i <= AIUnitHighestIndex(); ++i) {
    cUnit* u = AIUnitByIndex(i);
    if (!AIIsLive(u) || !IsSeaUnitType(u->m_nType) || (group && group->Contains(u))) continue;
    const u8 relation = AIRelation(u->m_nOwner, nation);
    if (relation == RELATION_PEACE) continue;
    const bool friendly = relation == RELATION_ALLIED || relation == RELATION_SELF;
    f32 value = friendly ? -kFriendlyShipShare * u->m_fStrength : u->m_fStrength;
    const f32 speed = g_aUnitTypes[u->m_nType].m_fSpeed;
    const f32 c = Dist3(u->m_afPosition, pos);
    // The four-day range is wider than the two-day test that follows, so every carrier or
    // transport that gets counted has the reduced value.
    if (c <= speed * kFourDaysSailPerKmh && IsSupportType(u->m_nType)) value *= kSupportShare;
    if (!(c <= speed * kTwoDaysSailPerKmh)) continue;
    if (friendly) {
      // The values added here are negative, so support is later added to the threat and not
      // subtracted.
      support += value;
      continue;
    }
    const u32 bloc = BlocSlot(u->m_nOwner);
    nearThreat[bloc] += value;
    // The limit affects just the centre and the search for the nearest ship. The bloc's threat has
    // already been counted in full.
    if (nRecorded[bloc] < kRecorded) {
      recorded[bloc][nRecorded[bloc]++] = u;
      for (i32 k = 0; k < 3; ++k) centre[bloc][k] += u->m_afPosition[k] * value;
    }
  }
  f32 air[AI_BLOC_SLOTS];
  AirPowerAt(air, pos, nation);
  // Air power of the nation's own bloc goes to slot 0, which the choice below does not read, so it
  // does not reduce the threat.
  for (u32 b = 0; b < AI_BLOC_SLOTS; ++b) nearThreat[b] += air[b];

  i32 strongest = -1;
  const u32 last = LastHostileBloc();
  // Begins at 1 to leave out the own bloc. On equal threats the lower bloc number stays.
  for (u32 b = 1; b <= last; ++b)
    if (nearThreat[b] > 0.0f && (strongest < 0 || nearThreat[b] > nearThreat[strongest])) strongest = i32(b);
  if (strongest < 0) return true;

  // The length is zero when the bloc's threat comes from air power alone, and nearestHostile then
  // stays null.
  const f32 len = Length3(centre[strongest]);
  if (nearestHostile && len > 0.0f) {
    f32 c[3];
    // Brings the strength-weighted sum of positions back to the globe's surface, so the ship found
    // is the one closest to the bloc's centre, not to the point asked about.
    Scale3(centre[strongest], 1.0f / len, c);
    f32 best = 1e30f;
    for (u32 k = 0; k < nRecorded[strongest]; ++k) {
      const f32 dd = Dist3(recorded[strongest][k]->m_afPosition, c);
      if (dd < best) {
        best = dd;
        *nearestHostile = recorded[strongest][k];
      }
    }
  }
  // With hostile 20, support -12 and own 10, net is -2 and over is 10: the point is safe together
  // with friends, yet ownSuffices is false.
  const f32 net = nearThreat[strongest] + support - own;
  const f32 over = nearThreat[strongest] - own;
  if (netThreat) *netThreat = net;
  if (excess) *excess = over;
  if (ownSuffices) *ownSuffices = over <= 0.0f;
  return net <= 0.0f;
}

// --- Strength balance and site safety of facilities -------------------------------------------------

namespace {
constexpr f32 kPi = 3.14159265358979f;
constexpr f32 kGlobeKm = 6366.1978f;
constexpr f32 kBalanceDays = 3.5f;

// Route units between two entities' points, the straight line for one placed without a point.
u32 UnitsBetween(i32 pointA, const f32 posA[3], i32 pointB, const f32 posB[3], i32 slot) {
  // Route point 0 is valid, and a negative number alone means an entity without a point.
  if (pointA >= 0 && pointB >= 0) return GetStrategicPointDistance(u32(pointA), u32(pointB), slot);
  return RouteUnitsFromAngle(posA, posB);
}
}  // namespace

// Rates from 0 to 1 how the owner's land and air strength near a facility compares with the
// strongest non-ally's. A slot not in use gives 1, whereas AIRateFacilitySafety gives 0 for it.
f32 AIRateStrengthBalance(i32 facilitySlot, i32 slot) {
  const cAIFacilityCopy* f = AIFacility(facilitySlot);
  const cFacility* rec = AIFacilityRecord(facilitySlot);
  if (!f || !rec) return 1.0f;
  const i32 owner = f->m_nOwner;
  static cAICandidateList list;
  list.Clear();
  if (rec->m_iRoutePoint >= 0) {
    GatherUnitsNear(&list, slot, nullptr, u32(rec->m_iRoutePoint), true, -1, -1, -1, -1, kBalanceDays,
                    g_UnitTypeMask_LandAir);
  } else {
    // A facility placed without a point is judged by the straight line at each army's speed.
    for (i32 i = 0; i <= AIUnitHighestIndex(); ++i) {
      cUnit* u = AIUnitByIndex(i);
      if (!AIIsLive(u) || u->IsCarried() || !IsValidUnitType(u->m_nType) || !(g_UnitTypeMask_LandAir & (1 << u->m_nType)))
        continue;
      const f32 speed = g_aUnitTypes[u->m_nType].m_fSpeed;
      if (!(speed > 0.0f)) continue;
      // Radians times the radius give km, divided by the km covered in a day. At 50 km/h, 0.1
      // radians is about 637 km, or 0.53 days.
      const f32 days = Dist3(u->m_afPosition, rec->m_afPosition) * kGlobeKm / (speed * 24.0f);
      if (days < kBalanceDays) list.Add(u, days);
    }
    list.Sort();
  }
  list.KeepOwnAndStrongestNonAlly(owner, false);
  // The whole kept list and the owner's part of it: what is left is the strongest non-ally.
  f32 all[3] = {0, 0, 0}, mine[3] = {0, 0, 0};
  TallyStrengths(list, all, -1, -1, 0, -1);
  TallyStrengths(list, mine, owner, -1, 0, -1);
  const f32 own = mine[AI_CLASS_STRIKE] + mine[AI_CLASS_LINE];
  // The floor of 0.1 keeps the division below from being zero by zero. With no armies on either
  // side the rating is therefore 1.
  const f32 x = std::max(0.1f, own + kSupportShare * mine[AI_CLASS_SUPPORT]);
  const f32 enemy = std::max(0.0f, (all[AI_CLASS_SUPPORT] - mine[AI_CLASS_SUPPORT]) * kSupportShare +
                                       (all[AI_CLASS_STRIKE] + all[AI_CLASS_LINE] - own));
  // Bends the own share of the total into an S-curve: half gives 0.5, a quarter about 0.15 and
  // three quarters about 0.85, so changes count most near an even balance.
  return (1.0f - std::cos(kPi * x / (enemy + x))) * 0.5f;
}

// Blends who holds the nearest cities (60%) with the strength balance (40%). If the facility is
// itself a city in play, it is not left out of its own neighbours.
f32 AIRateFacilitySafety(i32 facilitySlot, i32 slot) {
  const cAIFacilityCopy* f = AIFacility(facilitySlot);
  const cFacility* rec = AIFacilityRecord(facilitySlot);
  if (!f || !rec) return 0.0f;
  // The five nearest cities in play by the way (ties keep the earlier city; out of reach never near).
  constexpr i32 kKept = 5;
  i32 kept[kKept];
  f32 dist[kKept];
  i32 n = 0;
  for (i32 c = 0; c <= AIFacilityHighestIndex(); ++c) {
    if (!AIIsCityInPlay(c)) continue;
    const cFacility* city = AIFacilityRecord(c);
    const u32 units = UnitsBetween(rec->m_iRoutePoint, rec->m_afPosition, city->m_iRoutePoint, city->m_afPosition, slot);
    if (units >= ROUTE_COST_UNREACHABLE) continue;
    // Counting a distance of zero as 1 keeps the span below above zero, so the weights can be
    // divided by it.
    const f32 d = units == 0 ? 1.0f : f32(units);
    i32 at = n;
    while (at > 0 && d < dist[at - 1]) --at;
    if (at >= kKept) continue;
    // Shifts the farther cities back by one. When five are already kept, the farthest falls out.
    for (i32 k = std::min(n, kKept - 1); k > at; --k) {
      kept[k] = kept[k - 1];
      dist[k] = dist[k - 1];
    }
    kept[at] = c;
    dist[at] = d;
    if (n < kKept) ++n;
  }
  f32 a = 1.0f;
  if (n > 0) {
    // Stretching the span by a quarter leaves the farthest kept city a weight of 0.2 instead of
    // none. Cities at 400 and 1,000 units give a span of 1,250 and weights of 0.68 and 0.2.
    const f32 span = 1.25f * dist[n - 1];
    f32 ours = 0.0f, theirs = 0.0f;
    for (i32 k = 0; k < n; ++k) {
      const f32 w = 1.0f - dist[k] / span;
      const u8 cityOwner = AIFacility(kept[k])->m_nOwner;
      if (cityOwner == f->m_nOwner) {
        ours += w;
      } else if (cityOwner == 0) {
        // A city of owner 0 counts for both sides, slightly more for ours. At weight 0.2 it adds
        // 0.5 to ours and 0.4 to theirs.
        ours += w + 0.3f;
        theirs += w + 0.2f;
      } else {
        theirs += w;
      }
    }
    // Without a reachable city the share keeps its starting value of 1.
    if (ours + theirs > 0.0f) a = ours / (ours + theirs);
  }
  return 0.6f * a + 0.4f * AIRateStrengthBalance(facilitySlot, slot);
}
