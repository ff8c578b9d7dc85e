#pragma once
// The route request queue answered by the route thread, and the reachability caches of battles.
// Armies post a request every frame until its answer is there; a request nobody asked for during a
// frame is dropped at the sweep. Every request carries the level epoch at which it was queued, so
// an answer computed before a level change never reaches a request of the new level.
#include "core/types.h"
#include "navigation/route_finder.h"
#include "world/pools.h"

constexpr u32 ROUTE_QUEUE_CAPACITY = 32;
constexpr u32 REACH_PAIR_CACHE_ENTRIES = 64;
constexpr u32 REACH_BATTLE_CACHE_ENTRIES = 40;
constexpr u32 REACH_PAIR_LIFETIME_MS = 2500;

// Requester tags (key 1 without the slot bits).
constexpr u64 ROUTE_TAG_REACHABILITY = 0x19320;
constexpr u64 ROUTE_TAG_FOLLOW_PATH = 0x7c08;
constexpr u64 ROUTE_TAG_PICKUP = 0x3710;
constexpr u64 ROUTE_TAG_REPAIR = 0x2f18;
constexpr u64 ROUTE_TAG_AI_ORDERS = 0x19c00;

enum : u8 { ROUTE_REQUEST_DONE = 1, ROUTE_REQUEST_POLLED = 2 };

struct cRouteRequest {
  f32 m_afStart[3];
  f32 m_afDestination[3];
  cRoute m_Route;
  f32 m_fLimit;   // -1 for none
  u64 m_nKey1;    // requester's tag OR the thread slot
  u64 m_nKey2;    // requester's identity (a handle, a handle pair or a cursor; never an address)
  u32 m_nFrame;
  u32 m_nEpoch;   // set by RequestRoute
  u8 m_nOptions;  // bit 0 sea
  u8 m_bFound;
  u8 m_nState;    // bit 0 done, bit 1 polled since the last sweep
};

// Once per frame per requester: true with the answer copied in when it is there.
bool RequestRoute(cRouteRequest* request);
// The route thread's body: answers queued requests until the worker threads stop.
void RouteThreadMain();
// One pass of the route thread over the queue (tests drive it directly). Returns the number of
// answers written back. afterSearch, when given, runs after each search with the mutex released.
u32 AnswerRouteRequests(void (*afterSearch)() = nullptr);
// Frame tick: drops requests not polled since the last sweep.
void SweepRouteRequests();
// Level start: the queue is emptied and the epoch advanced (under the mutex).
void ClearRouteRequests();
u32 GetRouteRequestCount();

// 0 not yet known, 1 found and shorter than the limit, 2 no route.
i32 IsRouteShorterThan(const f32 start[3], const f32 destination[3], f32 limit, bool sea, u64 key2,
                       i32 iThreadSlot);

// Reachability facts of two armies or of an army and a battle, as the battle code asks them.
struct cReachQuery {
  PoolHandle m_hArmy;
  f32 m_afPos[3];
  u8 m_nMoveKind;     // 1 land, 2 sea, 4 air
  bool m_bInRegion;   // a sea army inside one of the first three map regions
};
// 0 not yet known, 1 yes, 2 no.
i32 QueryUnitsCanMeet(const cReachQuery& a, const cReachQuery& b, u32 gameTimeMs, i32 iThreadSlot);
i32 QueryUnitCanReachBattle(const cReachQuery& army, i32 battle, u32 battleSerial,
                            const f32 battlePos[3], u32 gameTimeMs, i32 iThreadSlot);
void ClearReachabilityCaches();
// Frame tick: pair entries older than 2500 ms of game time are removed.
void ExpireReachabilityCache(i32 iThreadSlot);
void ExpireReachabilityCacheAt(u32 gameTimeMs);
