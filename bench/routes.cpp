// Route finding against the Boost Graph Library's Dijkstra on the same graph and the same seed sets:
// land city to city, harbour to harbour, unreachable pairs, short queries with a length limit and
// floods from static points, on the builder's largest synthetic world and (when the generated data
// is there) on the real map. Prints per-query median and p95 for both, their ratio and the number of
// queries whose costs differ.
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>
#include <boost/graph/filtered_graph.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "navigation/ai_mesh.h"
#include "navigation/distance_tables.h"
#include "navigation/map_graph.h"
#include "navigation/nav_local.h"
#include "navigation/route_finder.h"
#include "navigation/visibility.h"
#include "navigation/coast_bsp.h"
#include "tools/worldbuilder/world_builder.h"
#include "world/placement.h"

namespace {

typedef boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                              boost::property<boost::edge_weight_t, u32>>
    cGraph;

// The map graph for one movement set, plus one extra vertex: the virtual source joined to the
// seeds of each query.
struct cBoostWorld {
  cGraph graph;
  u32 source;
};

cBoostWorld MakeBoostGraph(bool sea) {
  const u32 n = g_nMapNodes;
  cBoostWorld w{cGraph(n + 1), n};
  for (u32 u = 0; u < n; ++u) {
    const cMapNode& m = g_aMapNodes[u];
    boost::add_edge(u, m.m_nPrev, m.m_nPrevCost, w.graph);
    boost::add_edge(u, m.m_nNext, m.m_nNextCost, w.graph);
    for (u32 k = m.LinkBegin(sea); k < m.LinkBegin(sea) + m.LinkCount(sea); ++k)
      boost::add_edge(u, g_anMapLinkTargets[k], g_anMapLinkCosts[k], w.graph);
  }
  return w;
}

// Edges leaving a target vertex are not followed (the game's search does not pass through them).
struct cNotFromTarget {
  const std::vector<u8>* target = nullptr;
  const cGraph* graph = nullptr;
  bool operator()(const cGraph::edge_descriptor& e) const { return !(*target)[boost::source(e, *graph)]; }
};

std::vector<u16> Visible(const f32 p[3], bool sea) {
  std::vector<u16> out(512);
  u32 n = 0;
  FindVisibleCoastVertices(p, out.data(), 512, &n, sea, nullptr, 0, nullptr, nullptr, THREAD_SLOT_ROUTE);
  out.resize(n);
  return out;
}

// The library's answer to one route query: best total cost, as the game defines it.
u32 BoostBest(cBoostWorld& w, const f32 startIn[3], const f32 destIn[3], bool sea) {
  f32 start[3], dest[3];
  Copy3(start, startIn);
  Copy3(dest, destIn);
  ScaleToUnit3(start);
  ScaleToUnit3(dest);
  const std::vector<u16> D = Visible(dest, sea), S = Visible(start, sea);
  std::vector<u8> target(g_nMapNodes + 1, 0);
  for (u16 s : S) target[s] = 1;
  boost::clear_out_edges(w.source, w.graph);
  for (u16 d : D) boost::add_edge(w.source, d, nav::StraightCost(g_aMapNodes[d].m_afPos, dest), w.graph);
  cNotFromTarget pred{&target, &w.graph};
  boost::filtered_graph<cGraph, cNotFromTarget> fg(w.graph, pred);
  std::vector<u32> dist(g_nMapNodes + 1);
  boost::dijkstra_shortest_paths(
      fg, w.source,
      boost::distance_map(boost::make_iterator_property_map(dist.begin(), boost::get(boost::vertex_index, fg)))
          .distance_inf(ROUTE_COST_UNREACHABLE));
  u32 best = ROUTE_COST_UNREACHABLE;
  for (u16 s : S)
    if (dist[s] < ROUTE_COST_UNREACHABLE) best = std::min(best, dist[s] + nav::StraightCost(g_aMapNodes[s].m_afPos, start));
  return best;
}

u32 OurBest(const cRoute& r, const f32 startIn[3], bool found, bool sea) {
  if (!found) return ROUTE_COST_UNREACHABLE;
  f32 start[3];
  Copy3(start, startIn);
  ScaleToUnit3(start);
  if (r.m_anVertices[0] == MAP_NO_VERTEX) return 0;
  u32 cost = nav::StraightCost(start, g_aMapNodes[r.m_anVertices[0]].m_afPos);
  u32 i = 0;
  for (; i + 1 < ROUTE_MAX_VERTICES && r.m_anVertices[i + 1] != MAP_NO_VERTEX; ++i) {
    const cMapNode& m = g_aMapNodes[r.m_anVertices[i]];
    const u32 b = r.m_anVertices[i + 1];
    u32 leg = m.m_nNext == b ? m.m_nNextCost : (m.m_nPrev == b ? m.m_nPrevCost : 0);
    for (u32 k = m.LinkBegin(sea); !leg && k < m.LinkBegin(sea) + m.LinkCount(sea); ++k)
      if (g_anMapLinkTargets[k] == b) leg = g_anMapLinkCosts[k];
    cost += leg;
  }
  return cost + nav::StraightCost(g_aMapNodes[r.m_anVertices[i]].m_afPos, r.m_afDestination);
}

struct cQuery {
  f32 a[3], b[3];
  bool sea;
  f32 limit;
};

f64 Percentile(std::vector<f64> v, f64 p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(p * (v.size() - 1) + 0.5))];
}

void RunSet(const char* world, const char* name, const std::vector<cQuery>& qs, cBoostWorld* land, cBoostWorld* sea) {
  std::vector<f64> ours, theirs;
  u32 differ = 0, compared = 0;
  for (size_t i = 0; i < qs.size(); ++i) {
    const cQuery& q = qs[i];
    cRoute r;
    bool found = false;
    u32 theirsBest = 0;
    // The two take turns going first, so neither always meets a cold cache.
    for (int turn = 0; turn < 2; ++turn) {
      const auto t0 = std::chrono::steady_clock::now();
      if ((turn == 0) == (i % 2 == 0)) {
        found = FindRoute(q.a, q.b, &r, q.sea, q.limit, THREAD_SLOT_ROUTE);
        ours.push_back(std::chrono::duration<f64, std::micro>(std::chrono::steady_clock::now() - t0).count());
      } else {
        theirsBest = BoostBest(q.sea ? *sea : *land, q.a, q.b, q.sea);
        theirs.push_back(std::chrono::duration<f64, std::micro>(std::chrono::steady_clock::now() - t0).count());
      }
    }
    // Straight routes and limited queries are not a plain shortest-path question: costs are
    // compared for unlimited searched routes (and for no route at all).
    if (q.limit > 0 || (found && r.m_anVertices[0] == MAP_NO_VERTEX)) continue;
    ++compared;
    if (OurBest(r, q.a, found, q.sea) != theirsBest) ++differ;
  }
  const f64 om = Percentile(ours, 0.5), tm = Percentile(theirs, 0.5);
  std::printf("%-10s %-22s n=%4zu  ours median %8.1f us p95 %8.1f | boost median %8.1f us p95 %8.1f | ratio %.2f | "
              "cost differs %u of %u\n",
              world, name, qs.size(), om, Percentile(ours, 0.95), tm, Percentile(theirs, 0.95), tm > 0 ? om / tm : 0.0,
              differ, compared);
}

void RunFloods(const char* world, u32 count, cBoostWorld* land) {
  std::vector<f64> ours, theirs;
  u32 differ = 0;
  const u32 pts = std::min(count, g_nStaticLandPoints);
  for (u32 i = 0; i < pts; ++i) {
    u32 n = 0;
    const u16* list = GetStrategicPointVertices(i, &n);
    if (!n) continue;
    const f32* raw = g_aStrategicPoints[i].m_afPos;
    f32 origin[3];
    Copy3(origin, raw);
    ScaleToUnit3(origin);  // as the flood takes it
    auto t0 = std::chrono::steady_clock::now();
    const bool flooded = FloodRouteCosts(raw, false, THREAD_SLOT_ROUTE, list, n, false);
    auto t1 = std::chrono::steady_clock::now();
    boost::clear_out_edges(land->source, land->graph);
    for (u32 k = 0; k < n; ++k)
      boost::add_edge(land->source, list[k], nav::StraightCost(g_aMapNodes[list[k]].m_afPos, origin), land->graph);
    std::vector<u32> dist(g_nMapNodes + 1);
    boost::dijkstra_shortest_paths(land->graph, land->source,
                                   boost::distance_map(boost::make_iterator_property_map(
                                                           dist.begin(), boost::get(boost::vertex_index, land->graph)))
                                       .distance_inf(ROUTE_COST_UNREACHABLE));
    auto t2 = std::chrono::steady_clock::now();
    ours.push_back(std::chrono::duration<f64, std::micro>(t1 - t0).count());
    theirs.push_back(std::chrono::duration<f64, std::micro>(t2 - t1).count());
    const cRouteVertexState* st = GetRouteVertexStates(THREAD_SLOT_ROUTE);
    u32 bad = 0;
    for (u32 v = 0; v < g_nMapNodes; ++v)
      if (st[v].m_nCost != std::min(dist[v], ROUTE_COST_UNREACHABLE)) {
        if (!bad && getenv("BENCH_DEBUG")) std::printf("flood %u v %u ours %u boost %u ok %d\n", i, v, st[v].m_nCost, dist[v], flooded);
        ++bad;
      }
    if (bad || !flooded) ++differ;
  }
  const f64 om = Percentile(ours, 0.5), tm = Percentile(theirs, 0.5);
  std::printf("%-10s %-22s n=%4zu  ours median %8.1f us p95 %8.1f | boost median %8.1f us p95 %8.1f | ratio %.2f | "
              "cost differs %u of %zu\n",
              world, "floods from points", ours.size(), om, Percentile(ours, 0.95), tm, Percentile(theirs, 0.95),
              tm > 0 ? om / tm : 0.0, differ, ours.size());
}

// The cities and harbours of a generated world, from its placement file (empty when it is absent).
struct cPlaces {
  std::vector<std::vector<f32>> cities, harbours;
};

cPlaces ReadPlaces(const std::string& facPath) {
  cPlaces p;
  std::ifstream f(facPath, std::ios::binary);
  const std::vector<u8> b((std::istreambuf_iterator<char>(f)), {});
  for (size_t at = 0; at + FACILITY_PLACEMENT_RECORD_BYTES <= b.size(); at += FACILITY_PLACEMENT_RECORD_BYTES) {
    cFacilityPlacementRecord r;
    DecodeFacilityPlacementRecord(b.data() + at, &r);
    if (!(r.m_nSlotWord & 1) || r.m_nType != 1) continue;
    p.cities.push_back({r.m_afPosition[0], r.m_afPosition[1], r.m_afPosition[2]});
    if (r.m_nHarbours > 0) p.harbours.push_back({r.m_afPointA[0], r.m_afPointA[1], r.m_afPointA[2]});
  }
  return p;
}

// Land mass of a point: the component of the nearest coast edge.
u16 ComponentOf(const f32 p[3]) {
  u16 edge, end;
  f32 c[3];
  FindNearestCoastPoint(p, &edge, c, &end);
  return edge == MAP_NO_VERTEX ? 0xFFFF : g_aMapNodes[edge].m_nComponent;
}

// Query sets: land pairs and unreachable pairs between cities, harbour pairs and short limited
// queries from harbours. Without places (the synthetic world) the cities and harbours are random
// coast vertices pushed 20 km inland or out to sea.
void RunWorld(const char* world, u32 seed, const cPlaces& places) {
  std::printf("%s: %u vertices, %u links, %zu cities, %zu harbours\n", world, g_nMapNodes, g_nMapLinks,
              places.cities.size(), places.harbours.size());
  cBoostWorld land = MakeBoostGraph(false), sea = MakeBoostGraph(true);
  std::mt19937 rng(seed);
  auto pick = [&](const std::vector<std::vector<f32>>& from, f32 out[3]) {
    const auto& q = from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(rng)];
    Copy3(out, q.data());
  };
  auto offCoast = [&](bool seaSide, f32 out[3]) {
    const u32 v = std::uniform_int_distribution<u32>(0, g_nMapNodes - 1)(rng);
    OffsetCoastVertex(v, out, seaSide ? 20.0f : -20.0f);
    return g_aMapNodes[v].m_nComponent;
  };
  auto city = [&](f32 out[3]) {
    if (places.cities.size() < 2) return offCoast(false, out);
    pick(places.cities, out);
    return ComponentOf(out);
  };
  auto harbour = [&](f32 out[3]) {
    if (places.harbours.size() < 2) {
      offCoast(true, out);
      return;
    }
    pick(places.harbours, out);
  };
  std::vector<cQuery> cities, harbours, unreachable, limited;
  for (u32 tries = 0; (cities.size() < 200 || unreachable.size() < 100) && tries < 100000; ++tries) {
    cQuery q{};
    const u16 ca = city(q.a), cb = city(q.b);
    if (ca == cb && cities.size() < 200) cities.push_back(q);
    else if (ca != cb && unreachable.size() < 100) unreachable.push_back(q);
  }
  while (harbours.size() < 200) {
    cQuery q{};
    harbour(q.a);
    harbour(q.b);
    q.sea = true;
    harbours.push_back(q);
  }
  while (limited.size() < 200) {
    cQuery q{};
    harbour(q.a);
    Copy3(q.b, q.a);
    const f32 d[3] = {0.01f, -0.008f, 0.006f};
    for (int k = 0; k < 3; ++k) q.b[k] += d[k] * std::uniform_real_distribution<f32>(-1, 1)(rng);
    ScaleToUnit3(q.b);
    q.sea = true;
    q.limit = 0.05f;
    limited.push_back(q);
  }
  for (cQuery& q : cities) q.limit = -1;
  RunSet(world, "land city to city", cities, &land, &sea);
  RunSet(world, "harbour to harbour", harbours, &land, &sea);
  RunSet(world, "unreachable pairs", unreachable, &land, &sea);
  RunSet(world, "short, length limit", limited, &land, &sea);
  RunFloods(world, 100, &land);
}

}  // namespace

int main() {
  const char* home = std::getenv("TMPDIR");
  const std::string folder = std::string(home ? home : "/tmp") + "/telvaro-bench-routes";
  const cWorldBuildResult r = BuildWorld(MakeArchipelagoWorld(1, 120, 40), folder);
  if (!r.ok || !LoadWorldFiles(folder)) {
    std::printf("synthetic world could not be built: %s\n", r.error.c_str());
    return 1;
  }
  RunWorld("synthetic", 2, cPlaces());
  const std::string real = std::string(TELVARO_RUN_DIR) + "/data";
  if (LoadWorldMapFrom(real.c_str())) {
    LoadAIMesh((real + "/aimesh").c_str());
    ResetDistanceTableCache();
    LoadStaticDistanceDataFrom((real + "/staticdistancedata").c_str());
    RunWorld("real map", 3, ReadPlaces(real + "/placement/world.fac"));
  } else {
    std::printf("real map: not generated (%s), skipped\n", real.c_str());
  }
  return 0;
}
