/*
 * Turns the computer players' decisions into bytes that can be carried out later. A task is built
 * on the stack, encoded, and appended to one flat buffer behind the army's handle, while builds,
 * merges, gifts and the like go into small fixed arrays. A record is written through WriteOrder,
 * which reserves room with BeginAIOrder, fills it and closes it with CommitAIOrder; no other
 * record may begin in between. Buffer, queues, counters and the remembered routes are plain
 * globals without a lock, so one thread at a time may use them.
 */
#include "navigation/ai/ai_orders.h"

#include <cstring>

#include "core/byte_order.h"
#include "core/vec3.h"
#include "navigation/ai/ai_snapshot.h"
#include "navigation/distance_tables.h"
#include "navigation/map_graph.h"
#include "navigation/route_finder.h"
#include "world/diplomacy.h"
#include "world/facilities.h"
#include "world/players.h"
#include "world/save_codecs.h"
#include "world/tasks.h"
#include "world/unit_types.h"
#include "world/units.h"

// Records lie end to end: a 4-byte army handle, then the first GetTaskSize bytes of the task
// image. No length is stored, so a reader finds the next record from the task type inside the
// image.
u8 g_abAIOrderBuffer[AI_ORDER_BUFFER_BYTES];
u32 g_nAIOrderBytes = 0;
cAIOrderQueues g_AIOrderQueues;
cAIOrderStats g_AIOrderStats;
cAIOrderStats g_AIOrderStatsSeen;

void ResetAIOrderQueues() {
  g_nAIOrderBytes = 0;
  // Clearing the counts is enough: old entries stay in the arrays but are out of reach until they
  // are overwritten.
  for (u32& n : g_AIOrderQueues.m_anCount) n = 0;
}

void ResetAIOrderStats() {
  g_AIOrderStats = cAIOrderStats{};
  g_AIOrderStatsSeen = cAIOrderStats{};
}

u8* BeginAIOrder(cUnit* army, u32 imageBytes, i32) {
  if (!army || imageBytes == 0) return nullptr;
  // The 4 is the handle in front of the image. With 99900 bytes used, an image of 96 bytes just
  // fits (100000) and one of 97 is refused.
  if (g_nAIOrderBytes + 4 + imageBytes > AI_ORDER_BUFFER_BYTES) {
    ++g_AIOrderStats.m_nRecordDrops;
    return nullptr;
  }
  // A handle of 0 marks the earlier record void. Its image must stay intact, since the replay
  // still needs the type in it to step over the record.
  if (army->m_pAIOrderRecord) PutU32(static_cast<u8*>(army->m_pAIOrderRecord), 0);
  u8* record = g_abAIOrderBuffer + g_nAIOrderBytes;
  army->m_pAIOrderRecord = record;
  PutU32(record, AIUnitHandle(army));
  return record + 4;
}

void CommitAIOrder(u32 imageBytes) {
  // Until this runs the end of the buffer has not moved, so a second BeginAIOrder would hand out
  // the same bytes. The size must be the one given to BeginAIOrder, or the next record starts in
  // the wrong place.
  g_nAIOrderBytes += imageBytes + 4;
  ++g_AIOrderStats.m_nRecords;
  if (g_nAIOrderBytes > g_AIOrderStats.m_nPeakBytes) g_AIOrderStats.m_nPeakBytes = g_nAIOrderBytes;
}

namespace {
// N comes from the array itself, so the limit always fits the queue passed in; the caller must
// name the matching counter in which. A full queue counts a drop and keeps its earlier entries.
template <class T, u32 N>
bool Push(T (&queue)[N], u32 which, const T& entry) {
  u32& n = g_AIOrderQueues.m_anCount[which];
  if (n >= N) {
    ++g_AIOrderStats.m_anQueueDrops[which];
    return false;
  }
  queue[n++] = entry;
  ++g_AIOrderStats.m_anQueued[which];
  return true;
}

// The image of a task built on the stack, as the task codec writes it; its first GetTaskSize bytes
// become the record.
bool WriteOrder(cUnit* army, const cTask& task, i32 slot) {
  const u32 size = GetTaskSize(task.m_nType);
  u8* area = BeginAIOrder(army, size, slot);
  if (!area) return false;
  // The encoder gets a buffer of the full save-record size, because the room reserved in the order
  // buffer is only the task's own size.
  u8 image[TASK_SAVE_RECORD_BYTES];
  EncodeTaskImage(&task, image);
  std::memcpy(area, image, size);
  CommitAIOrder(size);
  // Set only once the record is committed, so an army whose order did not fit still counts as
  // without an order.
  army->m_nFlagsC |= UNIT_C_AI_ORDERED;
  if (army->m_nOwner < 64) ++g_AIOrderStats.m_anRecordsByPlayer[army->m_nOwner];
  return true;
}

f32 TypeSpeed(const cUnit* u) { return IsValidUnitType(u->m_nType) ? g_aUnitTypes[u->m_nType].m_fSpeed : 0.0f; }
}  // namespace

bool QueueAIBuild(i32 player, PoolHandle facility, i32 type) {
  // Tested before the facility, so a full queue counts a drop even for a build that has no
  // facility. A missing facility on its own is refused without being counted.
  if (g_AIOrderQueues.m_anCount[AI_QUEUE_BUILDS] >= AI_BUILD_CAPACITY) {
    ++g_AIOrderStats.m_anQueueDrops[AI_QUEUE_BUILDS];
    return false;
  }
  // A build without a facility has nowhere to happen.
  if (facility == 0) return false;
  if (!Push(g_AIOrderQueues.m_aBuilds, AI_QUEUE_BUILDS, cAIBuild{u32(type), u32(player), facility})) return false;
  // Reached only when the entry was accepted, so refused builds take none of the capacity.
  AITakeUnitCapacity();
  return true;
}
bool QueueAIUnitTransfer(PoolHandle army, i32 from, i32 to) {
  return Push(g_AIOrderQueues.m_aTransfers, AI_QUEUE_TRANSFERS, cAIUnitTransfer{army, u32(from), u32(to)});
}
bool QueueAIMerge(PoolHandle receiver, PoolHandle donor) {
  return Push(g_AIOrderQueues.m_aMerges, AI_QUEUE_MERGES, cAIMerge{receiver, donor});
}
bool QueueAIMoneyTransfer(i32 amount, i32 from, i32 to) {
  return Push(g_AIOrderQueues.m_aMoney, AI_QUEUE_MONEY, cAIMoneyTransfer{amount, u32(from), u32(to)});
}
bool QueueAISurrender(i32 player) { return Push(g_AIOrderQueues.m_anSurrenders, AI_QUEUE_SURRENDERS, u32(player)); }
bool QueueAINuclearLaunch(i32 nation, PoolHandle base, const f32 target[3]) {
  cAINuclearLaunch e{u32(nation), base, {target[0], target[1], target[2]}};
  return Push(g_AIOrderQueues.m_aNuclear, AI_QUEUE_NUCLEAR, e);
}

bool AIOrderTask(cUnit* army, const cTask& task, i32 slot) { return army && WriteOrder(army, task, slot); }

bool AIOrderWait(cUnit* army, i32 slot) {
  if (!army) return false;
  cTaskWait t;
  t.m_nFlags |= TASK_FLAG_REPLACEABLE;
  return WriteOrder(army, t, slot);
}

// --- Remembered route searches ------------------------------------------------------------------
// A search depends only on its two ends, the medium and the map: the same ends searched again (a
// second army on the same spot, a staging route or a march of a pass before) take the route found
// then. Sets of four entries, the least recently used replaced.
namespace {
// Room for 256 x 4 = 1024 routes. Ends that hash to the same set compete for its four places only.
constexpr u32 kRouteSets = 256, kRouteWays = 4;
// The key is the raw bits of both positions, three floats each. Failed searches are kept too, with
// m_bFound 0, so a hopeless pair of ends is not searched again and again.
struct cRememberedRoute {
  u32 m_anKey[6];
  u8 m_bSea;
  u8 m_bFound;
  u32 m_nLastUse;  // 0: empty
  cRoute m_Route;
};
cRememberedRoute g_aRememberedRoutes[kRouteSets][kRouteWays];
u32 g_nRouteUses = 0;
u32 g_nRememberedMapNodes = 0, g_nRememberedMapLinks = 0;
const cRouteVertexState* g_pRememberedStates = nullptr;
cAIRouteMemoryCounters g_RouteMemoryCounters;

// Zeroing the use stamps empties the entries without touching the routes. The map's node count,
// link count and vertex states are noted at the same time, as the identity that AIFindRoute checks
// on each call.
void ForgetRoutes() {
  for (auto& set : g_aRememberedRoutes)
    for (cRememberedRoute& e : set) e.m_nLastUse = 0;
  g_nRouteUses = 0;
  g_nRememberedMapNodes = g_nMapNodes;
  g_nRememberedMapLinks = g_nMapLinks;
  g_pRememberedStates = GetRouteVertexStates(THREAD_SLOT_AI);
}
}  // namespace

void ResetAIRouteMemory() {
  ForgetRoutes();
  g_RouteMemoryCounters = cAIRouteMemoryCounters{};
}

const cAIRouteMemoryCounters& GetAIRouteMemoryCounters() { return g_RouteMemoryCounters; }

bool AIFindRoute(const f32 start[3], const f32 dest[3], cRoute* out, bool sea, i32 slot) {
  // Only the pass's own slot remembers (one thread at a time uses it).
  if (slot != THREAD_SLOT_AI) return FindRoute(start, dest, out, sea, -1.0f, slot);
  // Another map (a level loaded without the reset) makes every route a stranger.
  if (g_nMapNodes != g_nRememberedMapNodes || g_nMapLinks != g_nRememberedMapLinks ||
      GetRouteVertexStates(THREAD_SLOT_AI) != g_pRememberedStates)
    ForgetRoutes();
  u32 key[6];
  std::memcpy(key, start, 12);
  std::memcpy(key + 3, dest, 12);
  // The medium seeds the hash, so the land and sea routes between the same ends normally fall into
  // different sets. Multiplying carries bits upwards only, and the set index is the low 8 bits;
  // the shift folds higher bits down so that they count as well.
  u32 h = sea ? 0x9E3779B9u : 0x85EBCA6Bu;
  for (u32 k : key) h = (h ^ k) * 0x01000193u;
  h ^= h >> 15;
  cRememberedRoute* set = g_aRememberedRoutes[h % kRouteSets];
  // Stamp 0 means empty, so it may never be handed out. After a wrap the old stamps would also
  // look newer than the new ones, which would turn the replacement order round.
  if (++g_nRouteUses == 0) {  // the use counter wrapped: start afresh
    ForgetRoutes();
    g_nRouteUses = 1;
  }
  // Empty entries carry stamp 0 and so are lower than any used one: a free place is filled before
  // a remembered route is given up.
  cRememberedRoute* oldest = &set[0];
  for (u32 w = 0; w < kRouteWays; ++w) {
    cRememberedRoute& e = set[w];
    // Bits are compared, not distances. Ends that differ in the last bit of one coordinate miss
    // and are searched afresh, which costs time but never returns the route of another pair.
    if (e.m_nLastUse && e.m_bSea == u8(sea) && std::memcmp(e.m_anKey, key, sizeof(key)) == 0) {
      e.m_nLastUse = g_nRouteUses;
      ++g_RouteMemoryCounters.m_nHits;
      // On a remembered failure out is left as the caller passed it.
      if (e.m_bFound) *out = e.m_Route;
      return e.m_bFound != 0;
    }
    if (e.m_nLastUse < oldest->m_nLastUse) oldest = &e;
  }
  ++g_RouteMemoryCounters.m_nSearches;
  const bool found = FindRoute(start, dest, out, sea, -1.0f, slot);
  cRememberedRoute& e = *oldest;
  std::memcpy(e.m_anKey, key, sizeof(key));
  e.m_bSea = u8(sea);
  e.m_bFound = found ? 1 : 0;
  e.m_nLastUse = g_nRouteUses;
  // After a failure the entry may still hold the route of its former key; m_bFound 0 keeps it from
  // being read.
  if (found) e.m_Route = *out;
  return found;
}

bool AIOrderMoveTo(cUnit* army, const f32 dest[3], f32 budget, i32 slot) {
  if (!army || !dest || !IsFinite3(dest)) return false;
  // Positions are compared by chord, where 0.00015707963 is 1 km, so this is about 0.64 km: an
  // army already there waits and no route is searched.
  if (Dist3(army->m_afPosition, dest) < 0.0001f) return AIOrderWait(army, slot);
  cTaskFollowPath t;
  if (!AIFindRoute(army->m_afPosition, dest, &t.m_Route, IsSeaUnitType(army->m_nType), slot)) return false;
  t.m_fSpeed = TypeSpeed(army);
  t.m_fBudget = budget;
  return WriteOrder(army, t, slot);
}

bool AIOrderFlyTo(cUnit* army, const f32 dest[3], i32 slot) {
  if (!army || !dest || !IsFinite3(dest)) return false;
  cTaskFollowFlightPath t;
  // Only the final target is recorded, as a single waypoint. The replay takes the last waypoint
  // and plans the real path from where the plane is by then.
  t.m_Path.AppendWaypointIfNew(dest);
  t.m_fSpeed = TypeSpeed(army);
  t.m_nPathFlags &= u16(~1u);
  t.m_nPurpose = 0;
  return WriteOrder(army, t, slot);
}

bool AIKeepMarchTo(cUnit* army, const f32 dest[3]) {
  const cTask* t = army ? AITaskByIndex(army->m_iTask) : nullptr;
  // Written as a negated less-than so that a distance that is not a number also counts as a
  // different destination.
  if (!t || t->m_nType != TASK_FOLLOW_PATH ||
      !(Dist3(static_cast<const cTaskFollowPath*>(t)->m_Route.m_afDestination, dest) < 1e-6f))
    return false;
  army->m_nFlagsC |= UNIT_C_AI_ORDERED;
  return true;
}

bool AIOrderGoTo(cUnit* army, const f32 dest[3], f32 budget, i32 slot) {
  if (!army) return false;
  // Planes take no budget; it only applies to marches and voyages.
  return army->IsPlane() ? AIOrderFlyTo(army, dest, slot) : AIOrderMoveTo(army, dest, budget, slot);
}

bool AIOrderAttack(cUnit* army, cUnit* target, f32 standOff, f32 extra, i32 slot) {
  if (!army || !target) return false;
  cTaskAttack t;
  t.SetTargetFromPosition(army, target, AIUnitHandle(target), TypeSpeed(army), standOff, extra);
  Copy3(t.m_afPlannedTarget, target->m_afPosition);
  WriteOrder(army, t, slot);
  return true;
}

bool AIOrderRepair(cUnit* army, PoolHandle facility, i32 slot) {
  if (!army) return false;
  cTaskRepair t;
  t.SetFacilityAndUnit(facility, AIUnitHandle(army));
  return WriteOrder(army, t, slot);
}

bool AIOrderRepairAt(cUnit* army, i32 facilitySlot, i32 slot) {
  const cAIFacilityCopy* f = AIFacility(facilitySlot);
  return AIOrderRepair(army, f ? f->m_hHandle : 0, slot);
}

bool AIOrderFollow(cUnit* army, cUnit* target, i32 slot) {
  if (!army || !target) return false;
  cTaskFollow t;
  t.SetTarget(AIUnitHandle(target));
  return WriteOrder(army, t, slot);
}

bool AIOrderFollowClosely(cUnit* army, cUnit* target, i32 slot) {
  if (!army || !target) return false;
  cTaskFollowClosely t;
  t.SetTarget(AIUnitHandle(target));
  return WriteOrder(army, t, slot);
}

bool AIOrderPickup(cUnit* infantry, cUnit* transport, i32 slot) {
  if (!infantry || !transport) return false;
  f32 best = 0;
  const i32 v = FindMeetingVertex(transport->m_afPosition, infantry->m_afPosition, g_aUnitTypes[UNIT_TRANSPORT].m_fSpeed,
                                  g_aUnitTypes[UNIT_INFANTRY].m_fSpeed, true, &best, slot);
  if (v < 0 || u32(v) >= g_nMapNodes) return false;
  // Both records or neither: room for the pair is checked first (an earlier record of either army
  // is voided only when the pair is written).
  const u32 need = 8 + GetTaskSize(TASK_PICKUP_UNIT) + GetTaskSize(TASK_BE_PICKED_UP);
  if (g_nAIOrderBytes + need > AI_ORDER_BUFFER_BYTES) {
    g_AIOrderStats.m_nRecordDrops += 2;
    return false;
  }
  // Each record names the other army by handle, and both use the same coast vertex: the transport
  // gets its sea point, the infantry its land point.
  cTaskPickupUnit pick;
  pick.m_hPassenger = AIUnitHandle(infantry);
  GetCoastVertexSeaPoint(u32(v), pick.m_afSeaPoint);
  Copy3(pick.m_afOrderedFrom, infantry->m_afPosition);
  cTaskBePickedupByUnit wait;
  wait.m_hTransport = AIUnitHandle(transport);
  GetCoastVertexLandPoint(u32(v), wait.m_afLandPoint);
  WriteOrder(transport, pick, slot);
  WriteOrder(infantry, wait, slot);
  return true;
}

bool AIOrderDropOff(cUnit* transport, const f32 dest[3], f32 distance, i32 slot) {
  if (!transport || !dest || !IsFinite3(dest)) return false;
  f32 best = 0;
  i32 v = FindMeetingVertex(transport->m_afPosition, dest, g_aUnitTypes[UNIT_TRANSPORT].m_fSpeed,
                            g_aUnitTypes[UNIT_INFANTRY].m_fSpeed, false, &best, slot);
  if (v < 0 || u32(v) >= g_nMapNodes) return false;
  // Along the coast from the meeting vertex: the first of nine at least the distance from the
  // destination, else the farthest of them.
  u32 chosen = u32(v), farthest = u32(v);
  // Below any real distance, so the first vertex tested becomes the farthest so far unless it
  // already satisfies the distance.
  f32 farthestD = -1.0f;
  bool found = false;
  u32 at = u32(v);
  // The meeting vertex counts as the first of the nine. With a distance of 0.02 and vertices at
  // 0.010, 0.015 and 0.021, the third is taken. If none reaches 0.02 and the fourth is the
  // farthest at 0.018, the fourth is taken. The walk ends early where the chain of next vertices
  // ends.
  for (u32 k = 0; k < 9; ++k) {
    const f32 d = Dist3(g_aMapNodes[at].m_afPos, dest);
    if (d >= distance) {
      chosen = at;
      found = true;
      break;
    }
    if (d > farthestD) {
      farthestD = d;
      farthest = at;
    }
    const u32 next = g_aMapNodes[at].m_nNext;
    if (next >= g_nMapNodes) break;
    at = next;
  }
  if (!found) chosen = farthest;
  cTaskDropOffUnit t;
  GetCoastVertexSeaPoint(chosen, t.m_afSeaPoint);
  GetCoastVertexLandPoint(chosen, t.m_afLandPoint);
  Copy3(t.m_afFinal, dest);
  return WriteOrder(transport, t, slot);
}

// Each relation below allied counts. Code that means open war compares with RELATION_WAR itself,
// as AICanAttackFacility does.
bool AIIsNonAllied(i32 a, i32 b) { return AIRelation(a, b) < RELATION_ALLIED; }

bool AIIsNonAlliedArmyNear(const f32 pos[3], f32 distance, i32 player) {
  // The highest index is itself a valid slot, hence the <=; empty slots in between come back null
  // and fail AIIsLive.
  for (i32 i = 0; i <= AIUnitHighestIndex(); ++i) {
    const cUnit* u = AIUnitByIndex(i);
    if (!AIIsLive(u) || !AIIsNonAllied(player, u->m_nOwner)) continue;
    if (Dist3(u->m_afPosition, pos) < distance) return true;
  }
  return false;
}

bool AIIsNonAlliedCityNear(const f32 pos[3], f32 distance, i32 player) {
  for (i32 i = 0; i <= AIFacilityHighestIndex(); ++i) {
    if (!AIIsCityInPlay(i)) continue;
    const cAIFacilityCopy* c = AIFacility(i);
    if (!AIIsNonAllied(player, c->m_nOwner)) continue;
    if (Dist3(AIFacilityRecord(i)->m_afPosition, pos) < distance) return true;
  }
  return false;
}

// There are two ways to qualify. Either the owner is at war with the player and marked as a war
// target, or the facility is a city that borders a war enemy and none of the player's own cities.
bool AICanAttackFacility(i32 player, i32 slot) {
  const cAIFacilityCopy* c = AIFacility(slot);
  if (!c) return false;
  const i32 owner = c->m_nOwner;
  if (owner != OWNER_OUT_OF_PLAY && owner != player && (AIWarTargetFlags(player, owner) & 1u) &&
      AIRelation(player, owner) == RELATION_WAR)
    return true;
  if (c->m_nType != FACILITY_CITY) return false;
  const cCity* city = static_cast<const cCity*>(AIFacilityRecord(slot));
  // Only noted here, not returned at once: a later neighbour may still be the player's own, and
  // that rules the city out whatever the others are.
  bool enemyNeighbour = false;
  for (i16 n : city->m_aiNeighbours) {
    const cAIFacilityCopy* nc = AIFacility(n);
    if (!nc) continue;
    if (nc->m_nOwner == player) return false;
    if (nc->m_nOwner < 64 && nc->m_nOwner != OWNER_OUT_OF_PLAY && AIRelation(player, nc->m_nOwner) == RELATION_WAR)
      enemyNeighbour = true;
  }
  return enemyNeighbour;
}

f32 AITotalArmyValue(i32 player) {
  f32 v = 0;
  for (i32 i = 0; i <= AIUnitHighestIndex(); ++i) {
    const cUnit* u = AIUnitByIndex(i);
    if (!AIIsLive(u) || u->m_nOwner != player || !IsValidUnitType(u->m_nType)) continue;
    // Strength scales the price: armies of cost 100 at strengths 1.0 and 0.5 add up to 150.
    v += f32(g_aUnitTypes[u->m_nType].m_nCost) * u->m_fStrength;
  }
  return v;
}

i32 AITotalCityPopulation(i32 player) {
  i32 n = 0;
  for (i32 i = 0; i <= AIFacilityHighestIndex(); ++i) {
    const cAIFacilityCopy* c = AIFacility(i);
    if (c && c->m_nType == FACILITY_CITY && c->m_nOwner == player) n += c->m_nPopulation;
  }
  return n;
}

bool AIIsOwnFacilityNearPoint(i32 player, const f32 pos[3]) {
  for (i32 i = 0; i <= AIFacilityHighestIndex(); ++i) {
    const cAIFacilityCopy* c = AIFacility(i);
    // 0.31415927 is about 2000 km, and a facility of any type counts.
    if (c && c->m_nOwner == player && Dist3(AIFacilityRecord(i)->m_afPosition, pos) < 0.31415927f) return true;
  }
  return false;
}

namespace {
// The strategic points a city lists: its own and those of its harbours.
u32 CityPoints(const cFacility* f, u32 out[3]) {
  // At most three points come out, the city's own and two harbours, which is why callers pass
  // arrays of three. The facility must be a city, since it is cast without a test.
  u32 n = 0;
  if (f->m_iRoutePoint >= 0) out[n++] = u32(f->m_iRoutePoint);
  const cCity* city = static_cast<const cCity*>(f);
  for (u32 h = 0; h < city->m_nHarbours && h < 2; ++h)
    if (city->m_anHarbourPoints[h] < STRATEGIC_POINT_COUNT) out[n++] = city->m_anHarbourPoints[h];
  return n;
}
}  // namespace

f32 AIDaysToNearestOwnCity(u32 point, f32 kmh, i32 player, i32 slot) {
  f32 best = 99999.9f;
  if (point >= STRATEGIC_POINT_COUNT) return best;
  for (i32 c = 0; c <= AIFacilityHighestIndex(); ++c) {
    const cAIFacilityCopy* f = AIFacility(c);
    if (!f || f->m_nType != FACILITY_CITY || f->m_nOwner != player) continue;
    u32 pts[3];
    const u32 n = CityPoints(AIFacilityRecord(c), pts);
    for (u32 k = 0; k < n; ++k) {
      f32 days = 0;
      if (GetStrategicPointTravelDays(point, pts[k], kmh, &days, slot) && days < best) best = days;
    }
  }
  return best;
}

f32 AIStrengthWithinDays(u32 point, i32 player, f32 days, i32 slot) {
  f32 sum = 0;
  if (point >= STRATEGIC_POINT_COUNT) return sum;
  for (const cAIPackedArmy& a : AIArmiesOfOwner(player)) {
    const cUnit* u = a.m_pUnit;
    if (!AIIsLive(u) || u->m_nOwner != player || (u->m_nType != UNIT_INFANTRY && u->m_nType != UNIT_CAVALRY)) continue;
    f32 d = 0;
    // An army without a route point cannot be timed and adds nothing; neither does one that needs
    // exactly the given days.
    if (u->m_iRoutePoint >= 0 && GetUnitTravelDays(point, u32(u->m_iRoutePoint), u, &d, slot) && d < days)
      sum += u->m_fStrength;
  }
  return sum;
}

bool AIFindNearestOwnBasePoint(u32 point, i32 player, u32* outPoint, f32* outKm, i32 slot) {
  // Starting at the unreachable cost lets the strict comparison below reject unreachable points
  // without a test of their own.
  u32 bestUnits = ROUTE_COST_UNREACHABLE;
  if (point >= STRATEGIC_POINT_COUNT) return false;
  for (i32 c = 0; c <= AIFacilityHighestIndex(); ++c) {
    const cAIFacilityCopy* f = AIFacility(c);
    if (!f || f->m_nOwner != player) continue;
    u32 pts[3];
    u32 n = 0;
    if (f->m_nType == FACILITY_CITY) {
      n = CityPoints(AIFacilityRecord(c), pts);
    } else if (f->m_nType == FACILITY_SHIPYARD) {
      const u32 sp = static_cast<const cShipyard*>(AIFacilityRecord(c))->m_nSeaPoint;
      if (sp < STRATEGIC_POINT_COUNT) pts[n++] = sp;
    }
    for (u32 k = 0; k < n; ++k) {
      const u32 units = GetStrategicPointDistance(point, pts[k], slot);
      if (units < bestUnits) {
        bestUnits = units;
        *outPoint = pts[k];
      }
    }
  }
  // Nothing beat the unreachable cost, so neither output was written. Otherwise table units become
  // km by the factor below: 1000 units are about 318 km.
  if (bestUnits >= ROUTE_COST_UNREACHABLE) return false;
  *outKm = f32(bestUnits) * 0.31830987f;
  return true;
}
