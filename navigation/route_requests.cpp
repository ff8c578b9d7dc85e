/*
 * Hands route searches to a worker thread and lets callers poll for the answers. RequestRoute
 * queues a request under its two keys and returns false until a later call with the same keys
 * collects the result, while AnswerRouteRequests runs FindRoute with the queue mutex released.
 * SweepRouteRequests drops requests not polled since the previous sweep, so a waiting caller has
 * to keep asking. The reachability queries build on this, returning 0 for no answer yet, 1 for yes
 * and 2 for no, and cache the 1s and 2s.
 */
#include "navigation/route_requests.h"

#include <cstring>

#include "core/clocks.h"
#include "core/worker_threads.h"
#include "navigation/nav_local.h"
#include "platform/sys/sys.h"

namespace {

cRouteRequest g_aRouteQueue[ROUTE_QUEUE_CAPACITY];
u32 g_nRouteQueueCount = 0;
// Advanced at every level start; an answer is written back only into a request of its own epoch.
u32 g_nRouteEpoch = 1;

struct cPairEntry {
  PoolHandle first;
  PoolHandle second;
  u32 time;
  u32 result;
};
cPairEntry g_aPairCache[REACH_PAIR_CACHE_ENTRIES];
u32 g_nPairCache = 0;

struct cBattleEntry {
  PoolHandle army;
  i32 battle;
  u32 serial;
  u32 time;
  u32 result;
};
cBattleEntry g_aBattleCache[REACH_BATTLE_CACHE_ENTRIES];
u32 g_nBattleCache = 0;

// Compared with a sum of chords on the unit globe: 150 / 40000 of a full turn of 2 pi is 0.02356.
constexpr f32 kMeetLimit = 0.023561945f;  // 150 km

i32 FindQueued(u64 key1, u64 key2) {
  for (u32 i = 0; i < g_nRouteQueueCount; ++i)
    if (g_aRouteQueue[i].m_nKey1 == key1 && g_aRouteQueue[i].m_nKey2 == key2) return i32(i);
  return -1;
}

// The caller holds the mutex and i is below the count. Later entries move down one place, which
// keeps the queue in request order but makes indices above i stale.
void RemoveQueued(u32 i) {
  for (u32 k = i; k + 1 < g_nRouteQueueCount; ++k) g_aRouteQueue[k] = g_aRouteQueue[k + 1];
  --g_nRouteQueueCount;
}

struct cQueueLock {
  cQueueLock() { g_hRouteQueueMutex.Lock(); }
  ~cQueueLock() { g_hRouteQueueMutex.Unlock(); }
};

}  // namespace

bool RequestRoute(cRouteRequest* request) {
  cQueueLock lock;
  const i32 i = FindQueued(request->m_nKey1, request->m_nKey2);
  if (i >= 0) {
    cRouteRequest& e = g_aRouteQueue[i];
    if (!(e.m_nState & ROUTE_REQUEST_DONE)) {
      // The thread has not answered yet: a changed start or destination still reaches it.
      const u32 epoch = e.m_nEpoch;
      e = *request;
      e.m_nEpoch = epoch;
      e.m_nState = ROUTE_REQUEST_POLLED;
      return false;
    }
    *request = e;
    // An answer is handed over once; asking again with the same keys starts a new search.
    RemoveQueued(u32(i));
    return true;
  }
  // A full queue looks like a pending request to the caller, but nothing was stored; a later poll
  // tries again.
  if (g_nRouteQueueCount >= ROUTE_QUEUE_CAPACITY) return false;
  cRouteRequest& e = g_aRouteQueue[g_nRouteQueueCount++];
  e = *request;
  e.m_nEpoch = g_nRouteEpoch;
  e.m_bFound = 0;
  e.m_nState = ROUTE_REQUEST_POLLED;
  return false;
}

// Runs on one thread at a time, since the searches share the scratch of THREAD_SLOT_ROUTE. The
// callback runs after each search, unlocked and before the answer is stored. Entries that shift
// down during a search may be passed over here and are picked up by the next call.
u32 AnswerRouteRequests(void (*afterSearch)()) {
  u32 answered = 0;
  g_hRouteQueueMutex.Lock();
  for (u32 i = 0; i < g_nRouteQueueCount; ++i) {
    if (g_aRouteQueue[i].m_nState & ROUTE_REQUEST_DONE) continue;
    // The search works on a copy because the entry can move or vanish once the mutex is released;
    // afterwards it is found again by its keys.
    cRouteRequest copy = g_aRouteQueue[i];
    g_hRouteQueueMutex.Unlock();
    copy.m_bFound = FindRoute(copy.m_afStart, copy.m_afDestination, &copy.m_Route, (copy.m_nOptions & 1) != 0,
                              copy.m_fLimit, THREAD_SLOT_ROUTE)
                        ? 1
                        : 0;
    if (afterSearch) afterSearch();
    g_hRouteQueueMutex.Lock();
    const i32 at = FindQueued(copy.m_nKey1, copy.m_nKey2);
    // A request dropped by the sweep or by a level change is not written back.
    if (at >= 0 && g_aRouteQueue[at].m_nEpoch == copy.m_nEpoch) {
      // The polled bit comes from the queue, not the copy: a sweep during the search may have
      // cleared it, and restoring it would keep an abandoned request for one more sweep.
      const u8 polled = g_aRouteQueue[at].m_nState & ROUTE_REQUEST_POLLED;
      g_aRouteQueue[at] = copy;
      g_aRouteQueue[at].m_nState = u8(polled | ROUTE_REQUEST_DONE);
      ++answered;
    }
  }
  g_hRouteQueueMutex.Unlock();
  return answered;
}

void RouteThreadMain() {
  while (!g_bWorkerThreadsStopping.load(std::memory_order_acquire)) {
    AnswerRouteRequests();
    SysSleepMs(1);
  }
}

// Keeps polled requests in order and clears their bit. With A and C polled but not B, the queue
// becomes A, C; without another poll the next sweep drops both.
void SweepRouteRequests() {
  cQueueLock lock;
  u32 w = 0;
  for (u32 i = 0; i < g_nRouteQueueCount; ++i) {
    if (!(g_aRouteQueue[i].m_nState & ROUTE_REQUEST_POLLED)) continue;
    if (w != i) g_aRouteQueue[w] = g_aRouteQueue[i];
    g_aRouteQueue[w].m_nState &= u8(~ROUTE_REQUEST_POLLED);
    ++w;
  }
  g_nRouteQueueCount = w;
}

void ClearRouteRequests() {
  cQueueLock lock;
  g_nRouteQueueCount = 0;
  // A search still running for the old level carries the old epoch, so its answer cannot land in a
  // new request with the same keys.
  ++g_nRouteEpoch;
}

u32 GetRouteRequestCount() {
  cQueueLock lock;
  return g_nRouteQueueCount;
}

i32 IsRouteShorterThan(const f32 start[3], const f32 destination[3], f32 limit, bool sea, u64 key2, i32 slot) {
  cRouteRequest r;
  std::memset(&r, 0, sizeof(r));
  Copy3(r.m_afStart, start);
  Copy3(r.m_afDestination, destination);
  r.m_Route.Clear();
  r.m_fLimit = limit;
  // The slot is part of the key, so two slots asking about the same pair do not collect each
  // other's answers.
  r.m_nKey1 = ROUTE_TAG_REACHABILITY | u64(slot);
  r.m_nKey2 = key2;
  r.m_nFrame = g_GameClock.frameCount;
  r.m_nOptions = sea ? 1 : 0;
  if (!RequestRoute(&r)) return 0;
  if (!r.m_bFound) return 2;
  // Measured from the caller's present start, which may have moved since the search. A route no
  // longer under the limit gives 0, so nothing is cached and the next query searches again.
  return limit > r.m_Route.GetLength(start) ? 1 : 0;
}

i32 QueryUnitsCanMeet(const cReachQuery& a, const cReachQuery& b, u32 now, i32 slot) {
  if (a.m_nMoveKind == 4 || b.m_nMoveKind == 4) return 1;
  if (a.m_nMoveKind != b.m_nMoveKind) {
    const cReachQuery& seaArmy = a.m_nMoveKind == 2 ? a : b;
    return seaArmy.m_bInRegion ? 1 : 2;
  }
  // Ordering by handle index lets (a, b) and (b, a) share one request and one cache entry.
  const bool aFirst = HandleIndex(a.m_hArmy) <= HandleIndex(b.m_hArmy);
  const cReachQuery& f = aFirst ? a : b;
  const cReachQuery& s = aFirst ? b : a;
  for (u32 i = 0; i < g_nPairCache; ++i)
    if (g_aPairCache[i].first == f.m_hArmy && g_aPairCache[i].second == s.m_hArmy) return i32(g_aPairCache[i].result);
  // Full handles in the key: two different pairs never share an answer.
  const u64 key2 = (u64(s.m_hArmy) << 32) | f.m_hArmy;
  const i32 r = IsRouteShorterThan(f.m_afPos, s.m_afPos, kMeetLimit, f.m_nMoveKind == 2, key2, slot);
  // Caching a 0 would hide the answer when it arrives.
  if (r == 0) return 0;
  u32 at = g_nPairCache;
  if (g_nPairCache >= REACH_PAIR_CACHE_ENTRIES) {
    at = 0;
    // When full, the entry stored longest ago is replaced; hits do not refresh the time.
    for (u32 i = 1; i < g_nPairCache; ++i)
      if (g_aPairCache[i].time < g_aPairCache[at].time) at = i;
  } else {
    ++g_nPairCache;
  }
  g_aPairCache[at] = {f.m_hArmy, s.m_hArmy, now, u32(r)};
  return r;
}

// Works like the pair query, but the serial is part of the cache key, so a changed serial misses
// the older answer.
i32 QueryUnitCanReachBattle(const cReachQuery& army, i32 battle, u32 serial, const f32 battlePos[3], u32 now,
                            i32 slot) {
  if (army.m_nMoveKind == 4) return 1;
  for (u32 i = 0; i < g_nBattleCache; ++i) {
    const cBattleEntry& e = g_aBattleCache[i];
    if (e.army == army.m_hArmy && e.battle == battle && e.serial == serial) return i32(e.result);
  }
  const u64 key2 = (u64(u32(battle)) << 32) | army.m_hArmy;
  // A separate tag bit keeps battle queries apart from pair queries with the same numbers.
  const i32 r = IsRouteShorterThan(army.m_afPos, battlePos, kMeetLimit, army.m_nMoveKind == 2,
                                   key2 ^ (u64(1) << 63), slot);
  if (r == 0) return 0;
  u32 at = g_nBattleCache;
  if (g_nBattleCache >= REACH_BATTLE_CACHE_ENTRIES) {
    at = 0;
    for (u32 i = 1; i < g_nBattleCache; ++i)
      if (g_aBattleCache[i].time < g_aBattleCache[at].time) at = i;
  } else {
    ++g_nBattleCache;
  }
  g_aBattleCache[at] = {army.m_hArmy, battle, serial, now, u32(r)};
  return r;
}

void ClearReachabilityCaches() {
  g_nPairCache = 0;
  g_nBattleCache = 0;
}

// Drops pair answers older than the lifetime; one exactly that old stays. Battle answers do not
// expire here.
void ExpireReachabilityCacheAt(u32 now) {
  u32 w = 0;
  for (u32 i = 0; i < g_nPairCache; ++i) {
    if (now > g_aPairCache[i].time + REACH_PAIR_LIFETIME_MS) continue;
    g_aPairCache[w++] = g_aPairCache[i];
  }
  g_nPairCache = w;
}

// Ages are taken on the game clock, so the now given to QueryUnitsCanMeet must be on the same time
// base.
void ExpireReachabilityCache(i32) { ExpireReachabilityCacheAt(g_GameClock.timeMs); }
