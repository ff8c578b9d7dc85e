#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <array>
#include <queue>
#include <random>
#include <thread>
#include <vector>

#include "core/clocks.h"
#include "core/worker_threads.h"
#include "navigation/coast_bsp.h"
#include "navigation/distance_tables.h"
#include "navigation/map_graph.h"
#include "navigation/nav_local.h"
#include "navigation/route_finder.h"
#include "navigation/route_requests.h"
#include "navigation/visibility.h"
#include "tests/navigation/nav_world_fixture.h"

namespace {

u32 Straight(const f32 a[3], const f32 b[3]) { return RouteUnitsFromAngle(a, b); }

// The cost of a leg between two vertices, or 0 when they are joined by neither an edge nor a link
// of the set.
u32 LegCost(u32 a, u32 b, bool sea) {
  const cMapNode& m = g_aMapNodes[a];
  if (m.m_nNext == b) return m.m_nNextCost;
  if (m.m_nPrev == b) return m.m_nPrevCost;
  for (u32 k = m.LinkBegin(sea); k < m.LinkBegin(sea) + m.LinkCount(sea); ++k)
    if (g_anMapLinkTargets[k] == b) return g_anMapLinkCosts[k];
  return 0;
}

std::vector<u16> VisibleFrom(const f32 p[3], bool sea) {
  std::vector<u16> out(512);
  u32 n = 0;
  FindVisibleCoastVertices(p, out.data(), 512, &n, sea, nullptr, 0, nullptr, nullptr, 0);
  out.resize(n);
  return out;
}

// A plain binary-heap Dijkstra over the same problem: sources seen from the destination, targets
// seen from the start (not passed through).
u32 ReferenceBest(const f32 startIn[3], const f32 destIn[3], bool sea) {
  f32 start[3], dest[3];
  Copy3(start, startIn);
  Copy3(dest, destIn);
  ScaleToUnit3(start);
  ScaleToUnit3(dest);
  const std::vector<u16> D = VisibleFrom(dest, sea), S = VisibleFrom(start, sea);
  std::vector<u32> dist(g_nMapNodes, ROUTE_COST_UNREACHABLE);
  std::vector<bool> target(g_nMapNodes, false);
  for (u16 s : S) target[s] = true;
  typedef std::pair<u32, u32> cItem;
  std::priority_queue<cItem, std::vector<cItem>, std::greater<cItem>> q;
  for (u16 d : D) {
    const u32 c = Straight(g_aMapNodes[d].m_afPos, dest);
    if (c < dist[d]) q.push({dist[d] = c, d});
  }
  while (!q.empty()) {
    const u32 c = q.top().first;
    const u32 u = q.top().second;
    q.pop();
    if (c != dist[u] || target[u]) continue;
    const cMapNode& m = g_aMapNodes[u];
    auto relax = [&](u32 w, u32 e) {
      if (c + e < dist[w]) q.push({dist[w] = c + e, w});
    };
    relax(m.m_nPrev, m.m_nPrevCost);
    relax(m.m_nNext, m.m_nNextCost);
    for (u32 k = m.LinkBegin(sea); k < m.LinkBegin(sea) + m.LinkCount(sea); ++k)
      relax(g_anMapLinkTargets[k], g_anMapLinkCosts[k]);
  }
  u32 best = ROUTE_COST_UNREACHABLE;
  for (u16 s : S)
    if (dist[s] != ROUTE_COST_UNREACHABLE) best = std::min(best, dist[s] + Straight(g_aMapNodes[s].m_afPos, start));
  return best;
}

// The route's cost by its legs; 0 when a leg is neither an edge nor a link.
u32 RouteCost(const cRoute& r, const f32 startIn[3], bool sea) {
  f32 start[3];
  Copy3(start, startIn);
  ScaleToUnit3(start);
  if (r.m_anVertices[0] == MAP_NO_VERTEX) return Straight(start, r.m_afDestination);
  u32 cost = Straight(start, g_aMapNodes[r.m_anVertices[0]].m_afPos);
  u32 i = 0;
  for (; i + 1 < ROUTE_MAX_VERTICES && r.m_anVertices[i + 1] != MAP_NO_VERTEX; ++i) {
    const u32 leg = LegCost(r.m_anVertices[i], r.m_anVertices[i + 1], sea);
    if (!leg) return 0;
    cost += leg;
  }
  return cost + Straight(g_aMapNodes[r.m_anVertices[i]].m_afPos, r.m_afDestination);
}

// Positions as the search sees them (it normalises what it is given).
void At(f64 lat, f64 lon, f32 out[3]) {
  LatLonToGlobe({lat, lon}, out);
  ScaleToUnit3(out);
}

// The point km kilometres from p along a fixed tangent direction.
void Moved(const f32 p[3], f32 km, f32 out[3]) {
  f32 t[3] = {-p[1], p[0], 0};
  const f32 l = std::sqrt(t[0] * t[0] + t[1] * t[1]);
  for (int k = 0; k < 3; ++k) out[k] = p[k] + t[k] / l * km * ANGLE_PER_KM;
  const f32 m = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
  for (int k = 0; k < 3; ++k) out[k] /= m;
}

}  // namespace

TEST(FindRoute, ScenariosMatchReferenceDijkstra) {
  struct cCase {
    const char* world;
    cWorldSpec (*make)();
    cLatLon from, to;
    bool sea;
    f32 maxLen;
    bool found;
    bool direct;
  };
  const cCase cases[] = {
      {"bay", MakeBayWorld, {0, -3}, {3, -3}, false, -1, true, true},      // straight over land
      {"bay", MakeBayWorld, {3, 3}, {-3, 3}, false, -1, true, false},      // round the bay by land
      {"bay", MakeBayWorld, {3, 3}, {-3, 3}, false, 0.05f, false, false},  // the way round is too long
      {"bay", MakeBayWorld, {3, 3}, {-3, 3}, false, 0.6f, true, false},    // within a generous limit
      {"bay", MakeBayWorld, {0, 0}, {0, -7}, true, -1, true, false},       // out of the bay by sea
      {"bay", MakeBayWorld, {0, 0}, {0, 7}, true, 0.01f, true, true},      // straight: limit not applied
      {"strait-nobridge", MakeStraitWorldWithoutBridge, {0, -3}, {0, 3}, false, -1, false, false},
      {"strait", MakeStraitWorld, {0, -3}, {0, 3}, false, -1, true, false},  // over the bridge
      {"strait", MakeStraitWorld, {5, 0}, {-5, 0}, true, -1, true, true},    // through the strait? no: direct
      {"lake", MakeLakeWorld, {-5, 0}, {5, 0}, false, -1, true, false},      // round the lake
      {"lake", MakeLakeWorld, {0, 0}, {0, 10}, true, -1, false, false},      // a lake has no way out
  };
  for (const cCase& c : cases) {
    UseWorld(c.world, c.make);
    f32 a[3], b[3];
    At(c.from.lat, c.from.lon, a);
    At(c.to.lat, c.to.lon, b);
    cRoute r;
    const bool found = FindRoute(a, b, &r, c.sea, c.maxLen, THREAD_SLOT_MAIN);
    SCOPED_TRACE(std::string(c.world) + " " + std::to_string(c.from.lon) + "->" + std::to_string(c.to.lon));
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(r.m_anVertices[0] == MAP_NO_VERTEX, c.direct || !found);
    if (found && !c.direct) {
      const u32 cost = RouteCost(r, a, c.sea);
      EXPECT_NE(cost, 0u) << "a leg is neither an edge nor a link";
      EXPECT_EQ(cost, ReferenceBest(a, b, c.sea));
      if (c.maxLen > 0) {
        EXPECT_LT(r.GetLength(a), c.maxLen);
      }
    }
  }
}

TEST(FindRoute, RandomQueriesMatchReferenceDijkstra) {
  UseWorld("bay", MakeBayWorld);
  std::mt19937 rng(3);
  std::uniform_real_distribution<f32> u(-7.0f, 7.0f);
  u32 routed = 0;
  for (int i = 0; i < 200; ++i) {
    f32 a[3], b[3];
    At(u(rng), u(rng), a);
    At(u(rng), u(rng), b);
    const bool sea = i & 1;
    cRoute r;
    const bool found = FindRoute(a, b, &r, sea, -1, i % 3);
    if (!found || r.m_anVertices[0] == MAP_NO_VERTEX) continue;
    ++routed;
    EXPECT_EQ(RouteCost(r, a, sea), ReferenceBest(a, b, sea)) << i;
  }
  EXPECT_GT(routed, 20u);
}

// Searches that share their ends with earlier ones (on either side, by land and by sea, more ends
// than a slot remembers sweeps of) find what a search from nothing remembered finds.
TEST(FindRoute, RememberedSweepsChangeNoRoute) {
  UseWorld("bay", MakeBayWorld);
  std::mt19937 rng(8);
  std::uniform_real_distribution<f32> u(-7.0f, 7.0f);
  std::vector<std::array<f32, 3>> ends(7);
  for (std::array<f32, 3>& e : ends) At(u(rng), u(rng), e.data());
  struct cSearch {
    u32 a, b;
    bool sea, found;
    cRoute route;
  };
  std::vector<cSearch> searches(120);
  for (cSearch& q : searches) {
    q.a = u32(rng() % ends.size());
    q.b = u32(rng() % ends.size());
    q.sea = rng() % 3 == 0;
    ClearRouteCache();
    q.found = FindRoute(ends[q.a].data(), ends[q.b].data(), &q.route, q.sea, -1, THREAD_SLOT_MAIN);
  }
  ClearRouteCache();
  u32 routed = 0;
  for (size_t i = 0; i < searches.size(); ++i) {
    const cSearch& q = searches[i];
    cRoute r;
    EXPECT_EQ(FindRoute(ends[q.a].data(), ends[q.b].data(), &r, q.sea, -1, THREAD_SLOT_MAIN), q.found) << i;
    EXPECT_TRUE(std::equal(r.m_anVertices, r.m_anVertices + ROUTE_MAX_VERTICES, q.route.m_anVertices)) << i;
    routed += q.found && r.m_anVertices[0] != MAP_NO_VERTEX;
  }
  EXPECT_GT(routed, 20u);
}

TEST(FindRoute, WaypointsAndLength) {
  UseWorld("bay", MakeBayWorld);
  f32 a[3], b[3];
  At(3, 3, a);
  At(-3, 3, b);
  cRoute r;
  ASSERT_TRUE(FindRoute(a, b, &r, false, -1, 0));
  const i32 last = r.CountWaypoints();
  ASSERT_GE(last, 0);
  f32 w[3], land[3];
  r.GetCurrentWaypoint(w, false);
  GetCoastVertexLandPoint(r.m_anVertices[0], land);
  EXPECT_EQ(std::memcmp(w, land, sizeof(w)), 0);
  // The point at a distance lies that far before the destination; beyond the length it is the start.
  f32 p[3];
  r.GetPointAtDistance(a, 0.001f, p);
  EXPECT_NEAR(std::sqrt((p[0] - b[0]) * (p[0] - b[0]) + (p[1] - b[1]) * (p[1] - b[1]) + (p[2] - b[2]) * (p[2] - b[2])),
              0.001f, 1e-5f);
  r.GetPointAtDistance(a, r.GetLength(a) + 1.0f, p);
  EXPECT_EQ(std::memcmp(p, a, sizeof(p)), 0);
  for (i32 i = 0; i <= last; ++i) EXPECT_FALSE(r.PopWaypoint());
  EXPECT_TRUE(r.PopWaypoint());
  EXPECT_EQ(r.CountWaypoints(), -1);
  r.GetCurrentWaypoint(w, false);
  EXPECT_EQ(std::memcmp(w, r.m_afDestination, sizeof(w)), 0);
}

TEST(FindRoute, MeetingVertexIsTheBestLaterArrival) {
  UseWorld("bay", MakeBayWorld);
  f32 ship[3], troops[3];
  At(0, 7, ship);
  At(3, -3, troops);
  f32 best = 0;
  const i32 v = FindMeetingVertex(ship, troops, 30.0f, 10.0f, true, &best, 1);
  ASSERT_GE(v, 0);
  // Recompute both floods and check no vertex scores lower.
  ASSERT_TRUE(FloodRouteCosts(ship, true, 1, nullptr, 0, true));
  std::vector<u32> a(g_nMapNodes);
  for (u32 i = 0; i < g_nMapNodes; ++i) a[i] = GetRouteVertexStates(1)[i].m_nCost;
  ASSERT_TRUE(FloodRouteCosts(troops, false, 1, nullptr, 0, true));
  for (u32 i = 0; i < g_nMapNodes; ++i) {
    const u32 b = GetRouteVertexStates(1)[i].m_nCost;
    if (a[i] == ROUTE_COST_UNREACHABLE || b == ROUTE_COST_UNREACHABLE) continue;
    const f32 s = std::max(f32(a[i]) * (1.0f / 30.0f), f32(b) * (1.0f / 10.0f));
    EXPECT_GE(s, best) << i;
    if (i == u32(v)) {
      EXPECT_EQ(s, best);
    }
  }
  // A ship in the middle of a square lake sees no corner of it, so there is nowhere to meet.
  UseWorld("lake", MakeLakeWorld);
  At(0, 0, ship);
  At(-5, -5, troops);
  EXPECT_EQ(FindMeetingVertex(ship, troops, 30.0f, 10.0f, false, &best, 0), -1);
}

TEST(FindRouteCached, HitsMissesAndReplacement) {
  UseWorld("bay", MakeBayWorld);
  ClearRouteCache();
  g_GameClock.timeMs = 1000;
  f32 a[3], b[3], near[3], far[3];
  At(3, 3, a);
  At(-3, 3, b);
  cRoute r, r2;
  const cRouteCounters& c = GetRouteCounters(0);
  const u32 hits = c.m_nHits, misses = c.m_nMisses;
  ASSERT_TRUE(FindRouteCached(a, b, &r, false, 0));
  EXPECT_EQ(c.m_nMisses, misses + 1);
  Moved(a, 3.0f, near);
  f32 b2[3];
  Moved(b, 1.0f, b2);
  ASSERT_TRUE(FindRouteCached(near, b2, &r2, false, 0));
  EXPECT_EQ(c.m_nHits, hits + 1);
  EXPECT_EQ(std::memcmp(&r, &r2, sizeof(r)), 0);  // the cached route with the cached destination
  Moved(a, 5.0f, far);
  FindRouteCached(far, b, &r2, false, 0);
  EXPECT_EQ(c.m_nMisses, misses + 2);
  FindRouteCached(a, b, &r2, true, 0);  // the sea option is part of the key
  EXPECT_EQ(c.m_nMisses, misses + 3);
  // Fill the cache, touch the first entry, then one more: the entry used longest ago goes.
  ClearRouteCache();
  std::vector<std::array<f32, 3>> starts(33);
  for (u32 i = 0; i < 33; ++i) {
    g_GameClock.timeMs = 2000 + i;
    At(-3.5 + 0.1 * i, -3, starts[i].data());
    FindRouteCached(starts[i].data(), b, &r2, false, 0);
    if (i == 31) {
      g_GameClock.timeMs = 5000;
      FindRouteCached(starts[0].data(), b, &r2, false, 0);
    }
  }
  const u32 m = c.m_nMisses, h = c.m_nHits;
  FindRouteCached(starts[0].data(), b, &r2, false, 0);
  EXPECT_EQ(c.m_nHits, h + 1);
  FindRouteCached(starts[1].data(), b, &r2, false, 0);
  EXPECT_EQ(c.m_nMisses, m + 1);
  g_GameClock.timeMs = 0;
}

TEST(RouteQueue, CapacitySweepAndStaleAnswers) {
  UseWorld("bay", MakeBayWorld);
  ClearRouteRequests();
  auto make = [](u64 key2, f64 lon) {
    cRouteRequest q;
    std::memset(&q, 0, sizeof(q));
    At(3, 3, q.m_afStart);
    At(-3, lon, q.m_afDestination);
    q.m_fLimit = -1;
    q.m_nKey1 = ROUTE_TAG_FOLLOW_PATH | THREAD_SLOT_MAIN;
    q.m_nKey2 = key2;
    return q;
  };
  for (u64 k = 0; k < 32; ++k) {
    cRouteRequest q = make(k, 3);
    EXPECT_FALSE(RequestRoute(&q));
  }
  cRouteRequest extra = make(99, 3);
  EXPECT_FALSE(RequestRoute(&extra));
  EXPECT_EQ(GetRouteRequestCount(), 32u);
  // Same tag, other identity: independent. Answer them all and collect one: room for the 33rd.
  EXPECT_EQ(AnswerRouteRequests(), 32u);
  cRouteRequest q5 = make(5, 3);
  ASSERT_TRUE(RequestRoute(&q5));
  EXPECT_TRUE(q5.m_bFound);
  EXPECT_FALSE(RequestRoute(&extra));
  EXPECT_EQ(GetRouteRequestCount(), 32u);
  // A requester that stops asking loses its request at the next sweep, answered or not.
  SweepRouteRequests();  // every entry was polled since the last sweep
  EXPECT_EQ(GetRouteRequestCount(), 32u);
  cRouteRequest q7 = make(7, 3);
  EXPECT_TRUE(RequestRoute(&q7));  // collected
  cRouteRequest again = make(99, 3);
  EXPECT_FALSE(RequestRoute(&again));  // polled this frame
  SweepRouteRequests();
  EXPECT_EQ(GetRouteRequestCount(), 1u);
  SweepRouteRequests();
  EXPECT_EQ(GetRouteRequestCount(), 0u);
  // A level change while the thread searches: its answer never reaches the new request.
  static cRouteRequest s_fresh;
  s_fresh = make(1, -3);
  cRouteRequest old = make(1, 3);
  RequestRoute(&old);
  EXPECT_EQ(AnswerRouteRequests(+[] {
              ClearRouteRequests();
              cRouteRequest q = s_fresh;
              RequestRoute(&q);
            }),
            0u);
  cRouteRequest poll = s_fresh;
  EXPECT_FALSE(RequestRoute(&poll));
  EXPECT_EQ(AnswerRouteRequests(), 1u);
  ASSERT_TRUE(RequestRoute(&poll));
  cRoute direct;
  FindRoute(s_fresh.m_afStart, s_fresh.m_afDestination, &direct, false, -1, 0);
  EXPECT_EQ(std::memcmp(&poll.m_Route, &direct, sizeof(direct)), 0);
  ClearRouteRequests();
}

TEST(RouteQueue, ReachabilityAnswers) {
  UseWorld("bay", MakeBayWorld);
  ClearRouteRequests();
  ClearReachabilityCaches();
  f32 a[3], b[3];
  At(0, -3, a);
  At(3, -3, b);  // a straight way of about 333 km
  EXPECT_EQ(IsRouteShorterThan(a, b, 0.1f, false, 1, 0), 0);
  AnswerRouteRequests();
  EXPECT_EQ(IsRouteShorterThan(a, b, 0.1f, false, 1, 0), 1);
  IsRouteShorterThan(a, b, 0.02f, false, 2, 0);
  AnswerRouteRequests();
  EXPECT_EQ(IsRouteShorterThan(a, b, 0.02f, false, 2, 0), 0);  // found, but not shorter
  // Army pairs: air always meets; land and sea meet only inside the regions; pairs are cached
  // for 2500 ms.
  cReachQuery land{MakeHandle(3, 1), {}, 1, false}, land2{MakeHandle(9, 2), {}, 1, false};
  cReachQuery plane{MakeHandle(4, 1), {}, 4, false}, ship{MakeHandle(5, 1), {}, 2, true};
  std::memcpy(land.m_afPos, a, sizeof(a));
  At(0.5, -3, land2.m_afPos);
  EXPECT_EQ(QueryUnitsCanMeet(land, plane, 0, 0), 1);
  EXPECT_EQ(QueryUnitsCanMeet(land, ship, 0, 0), 1);
  ship.m_bInRegion = false;
  EXPECT_EQ(QueryUnitsCanMeet(ship, land, 0, 0), 2);
  EXPECT_EQ(QueryUnitsCanMeet(land2, land, 100, 0), 0);
  AnswerRouteRequests();
  EXPECT_EQ(QueryUnitsCanMeet(land2, land, 100, 0), 1);
  At(20, 20, land2.m_afPos);  // moved away: the cached answer still holds
  EXPECT_EQ(QueryUnitsCanMeet(land, land2, 200, 0), 1);
  ExpireReachabilityCacheAt(2600);
  EXPECT_EQ(QueryUnitsCanMeet(land, land2, 2600, 0), 1);
  ExpireReachabilityCacheAt(2601);
  EXPECT_EQ(QueryUnitsCanMeet(land, land2, 2601, 0), 0);
  ClearRouteRequests();
}

TEST(RouteThread, AnswersQueuedRequests) {
  UseWorld("bay", MakeBayWorld);
  ClearRouteRequests();
  std::thread t(RouteThreadMain);
  cRouteRequest q;
  std::memset(&q, 0, sizeof(q));
  At(3, 3, q.m_afStart);
  At(-3, 3, q.m_afDestination);
  q.m_fLimit = -1;
  q.m_nKey1 = ROUTE_TAG_PICKUP;
  q.m_nKey2 = 77;
  bool done = false;
  for (int i = 0; i < 5000 && !done; ++i) {
    cRouteRequest poll = q;
    done = RequestRoute(&poll);
    if (done) q = poll;
    else std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  g_bWorkerThreadsStopping.store(true);
  t.join();
  ResetThreadStartFlag();
  g_bWorkerThreadsStopping.store(false);
  ASSERT_TRUE(done);
  EXPECT_TRUE(q.m_bFound);
  EXPECT_NE(q.m_Route.m_anVertices[0], MAP_NO_VERTEX);
}

TEST(ConcurrentRouteSearch, ThreeSlotsMatchSequentialRuns) {
  UseWorld("bay", MakeBayWorld);
  std::mt19937 rng(5);
  std::uniform_real_distribution<f32> u(-6.0f, 6.0f);
  struct cQuery {
    f32 a[3], b[3];
    bool sea;
  };
  std::vector<cQuery> qs(60);
  for (u32 i = 0; i < qs.size(); ++i) {
    At(u(rng), u(rng), qs[i].a);
    At(u(rng), u(rng), qs[i].b);
    qs[i].sea = i & 1;
  }
  auto run = [&](i32 slot, std::vector<cRoute>* out, std::vector<u8>* found) {
    for (u32 i = 0; i < qs.size(); ++i) (*found)[i] = FindRoute(qs[i].a, qs[i].b, &(*out)[i], qs[i].sea, -1, slot);
  };
  std::vector<cRoute> want(qs.size());
  std::vector<u8> wantFound(qs.size());
  run(0, &want, &wantFound);
  std::vector<cRoute> got[3] = {std::vector<cRoute>(qs.size()), std::vector<cRoute>(qs.size()),
                                std::vector<cRoute>(qs.size())};
  std::vector<u8> gotFound[3] = {std::vector<u8>(qs.size()), std::vector<u8>(qs.size()), std::vector<u8>(qs.size())};
  std::thread t1(run, 1, &got[1], &gotFound[1]);
  std::thread t2(run, 2, &got[2], &gotFound[2]);
  run(0, &got[0], &gotFound[0]);
  t1.join();
  t2.join();
  for (int s = 0; s < 3; ++s)
    for (u32 i = 0; i < qs.size(); ++i) {
      EXPECT_EQ(gotFound[s][i], wantFound[i]) << s << " " << i;
      EXPECT_EQ(std::memcmp(&got[s][i], &want[i], sizeof(cRoute)), 0) << s << " " << i;
    }
}
