// Visibility, flood and route search over the generated graph.
#include <algorithm>
#include <queue>

#include "tools/worldgen/worldgen.h"

namespace worldgen {

using namespace geodata;

// Finds routes that bend only at coast vertices. FindGraphRoute first tries the straight line; if
// that is blocked, it takes the corners visible from each end, floods costs outwards from the
// destination, picks the start corner with the cheapest total and follows the costs back down. So
// a vertex's cost means the units left to the destination, not those travelled. FindVisibleCorners
// returns vertex numbers in ascending order, not by distance.
std::vector<u16> FindVisibleCorners(const cGraph& g, const cEdgeIndex& index, cGeoVector p, bool sea,
                                    size_t max) {
  const auto& corner = sea ? g.m_aSeaCorner : g.m_aLandCorner;
  std::vector<std::pair<double, u32>> cand;
  for (u32 v = 0; v < g.Size(); ++v) {
    if (!corner[v]) continue;
    const double a = AngleBetween(p, g.m_aPos[v]);
    if (a > 1.2 || a < 1e-9) continue;
    if (!LeavesIntoSide(g, v, p, sea, false)) continue;
    cand.push_back({a, v});
  }
  // Nearest first, so when max cuts the list short it is the farthest corners that go untested.
  std::sort(cand.begin(), cand.end());
  std::vector<u16> out;
  for (const auto& c : cand) {
    if (out.size() >= max) break;
    if (index.IsSegmentBlocked(p, g.m_aPos[c.second])) continue;
    out.push_back((u16)c.second);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Dijkstra's search from several seeds at once, each a vertex with its starting cost; if a vertex
// is seeded twice, the cheaper cost holds. Vertices it cannot reach keep kUnreachable.
void FloodGraph(const cGraph& g, bool sea, const std::vector<std::pair<u32, u32>>& seeds,
                std::vector<u32>* cost) {
  cost->assign(g.Size(), kUnreachable);
  using tItem = std::pair<u32, u32>;  // cost, vertex
  std::priority_queue<tItem, std::vector<tItem>, std::greater<tItem>> open;
  for (const auto& s : seeds)
    if (s.second < (*cost)[s.first]) {
      (*cost)[s.first] = s.second;
      open.push({s.second, s.first});
    }
  const auto& links = sea ? g.m_aLinksB : g.m_aLinksA;
  while (!open.empty()) {
    const auto [c, u] = open.top();
    open.pop();
    // Entries are not removed when a vertex gets cheaper: one queued at 90 and again at 70 is
    // handled at 70, and the 90 is dropped here.
    if (c != (*cost)[u]) continue;
    auto relax = [&](u32 w, u32 e) {
      if (c + e < (*cost)[w]) {
        (*cost)[w] = c + e;
        open.push({c + e, w});
      }
    };
    relax(g.m_aPrev[u], g.m_aCostPrev[u]);
    relax(g.m_aNext[u], g.m_aCostNext[u]);
    for (u32 w : links[u]) relax(w, RouteUnits(g.m_aPos[u], g.m_aPos[w]));
  }
}

cGraphRoute FindGraphRoute(const cGraph& g, const cEdgeIndex& index, cGeoVector start, cGeoVector dest,
                           bool sea) {
  cGraphRoute r;
  start = Normalise(start);
  dest = Normalise(dest);
  if (!index.IsSegmentBlocked(start, dest)) {
    r.m_bFound = r.m_bStraight = true;
    r.m_uUnits = RouteUnits(start, dest);
    return r;
  }
  const std::vector<u16> D = FindVisibleCorners(g, index, dest, sea, 512);
  const std::vector<u16> S = FindVisibleCorners(g, index, start, sea, 512);
  std::vector<std::pair<u32, u32>> seeds;
  for (u16 v : D) seeds.push_back({v, RouteUnits(g.m_aPos[v], dest)});
  std::vector<u32> cost;
  FloodGraph(g, sea, seeds, &cost);
  u32 best = kUnreachable, bestS = 0;
  for (u16 s : S) {
    // Keeps the unreachable marker out of the sum below.
    if (cost[s] >= kUnreachable) continue;
    const u32 t = cost[s] + RouteUnits(g.m_aPos[s], start);
    if (t < best) {
      best = t;
      bestS = s;
    }
  }
  if (best >= kUnreachable) return r;
  r.m_bFound = true;
  r.m_uUnits = best;
  // Walk down the costs towards the destination.
  std::vector<u8> isD(g.Size(), 0);
  for (u16 v : D) isD[v] = 1;
  const auto& links = sea ? g.m_aLinksB : g.m_aLinksA;
  u32 cur = bestS;
  r.m_aVertices.push_back(cur);
  // The guard limits the walk to g.Size() steps, so it ends whatever the costs are.
  for (size_t guard = 0; guard < g.Size(); ++guard) {
    // Being visible from the destination is not enough: the walk stops only where the direct last
    // leg accounts for the whole cost.
    if (isD[cur] && cost[cur] == RouteUnits(g.m_aPos[cur], dest)) break;
    u32 nextV = cur;
    // Exact comparison works because costs are integer sums: at cost 100, a neighbour at 70 over
    // an edge of 30 is the next step. Links are tried after both coast edges, and match only if
    // RouteUnits gives the same value in both directions.
    if (cost[g.m_aPrev[cur]] + g.m_aCostPrev[cur] == cost[cur]) nextV = g.m_aPrev[cur];
    else if (cost[g.m_aNext[cur]] + g.m_aCostNext[cur] == cost[cur]) nextV = g.m_aNext[cur];
    else
      for (u32 w : links[cur])
        if (cost[w] + RouteUnits(g.m_aPos[cur], g.m_aPos[w]) == cost[cur]) {
          nextV = w;
          break;
        }
    if (nextV == cur) break;
    cur = nextV;
    r.m_aVertices.push_back(cur);
  }
  return r;
}

}  // namespace worldgen
