// The map graph: coastline vertices and edges, the short-offset flags, the land and sea links between
// mutually visible corners, the land bridges and the canals.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "tools/worldgen/worldgen.h"

namespace worldgen {

using namespace geodata;

namespace {

constexpr int kSectors = 24;  // nearest visible corner per sector: routes stay within about 1% of the full graph
constexpr double kMaxSeaLink = 0.9;   // rad, about 5700 km: ocean crossings between corners
constexpr double kMaxLandLink = 0.5;  // rad, about 3200 km
constexpr int kGiveUpPerSector = 48;  // blocked candidates tried per sector before giving up

struct cFrame {
  cGeoVector e1, e2;
};

cFrame FrameAt(cGeoVector p) {
  const cGeoVector k = std::fabs(p.z) < 0.9 ? cGeoVector{0, 0, 1} : cGeoVector{1, 0, 0};
  const cGeoVector e1 = Normalise(Cross(k, p));
  return {e1, Cross(p, e1)};  // e1 x e2 = p: counterclockwise seen from outside
}

double Bearing(const cFrame& f, cGeoVector from, cGeoVector to) {
  const cGeoVector d = to - from;
  return std::atan2(Dot(d, f.e2), Dot(d, f.e1));
}

double CcwFrom(double a, double b) {  // counterclockwise angle from bearing a to bearing b, [0, 2π)
  double d = b - a;
  while (d < 0) d += 2 * M_PI;
  while (d >= 2 * M_PI) d -= 2 * M_PI;
  return d;
}

}  // namespace

// Whether the direction from u to w leaves u into the chosen side and, when asked, is tangent to the
// coast at u (both neighbours on one side of the line): the only links a shortest path uses.
bool LeavesIntoSide(const cGraph& g, u32 u, cGeoVector w, bool sea, bool tangent) {
  const cGeoVector pu = g.m_aPos[u], pp = g.m_aPos[g.m_aPrev[u]], pn = g.m_aPos[g.m_aNext[u]];
  const cFrame f = FrameAt(pu);
  const double bn = Bearing(f, pu, pn), bp = Bearing(f, pu, pp), bw = Bearing(f, pu, w);
  // The sea lies counterclockwise from the next edge round to the previous edge.
  const double wedge = CcwFrom(bn, bp), at = CcwFrom(bn, bw);
  const bool inSea = at > 1e-9 && at < wedge - 1e-9;
  const bool inLand = at > wedge + 1e-9 && at < 2 * M_PI - 1e-9;
  if (sea ? !inSea : !inLand) return false;
  if (!tangent) return true;
  const cGeoVector n = Cross(pu, w);
  const double sp = Dot(n, pp), sn = Dot(n, pn);
  return (sp >= 0 && sn >= 0) || (sp <= 0 && sn <= 0);
}

namespace {

struct cNamedPair {
  const char* name;
  double lat0, lon0, lat1, lon1;
};

// Land bridges: straits where armies cross on a real bridge, tunnel or causeway.
const cNamedPair kBridges[] = {
    {"Channel Tunnel", 51.10, 1.25, 50.93, 1.75},
    {"Oresund Bridge", 55.60, 12.65, 55.58, 12.95},
    {"Great Belt Bridge", 55.35, 11.10, 55.32, 10.80},
    {"Little Belt Bridge", 55.52, 9.77, 55.52, 9.67},
    {"Strait of Messina", 38.25, 15.63, 38.22, 15.68},
    {"Bosporus Bridge", 41.06, 29.03, 41.06, 29.07},
    {"Kerch Bridge", 45.35, 36.50, 45.22, 36.65},
    {"Kanmon Tunnel", 33.97, 130.95, 33.93, 130.90},
    {"Seikan Tunnel", 41.20, 140.30, 41.45, 140.10},
    {"Seto Bridge", 34.50, 133.80, 34.33, 133.80},
    {"Johor Causeway", 1.45, 103.77, 1.48, 103.76},
    {"King Fahd Causeway", 26.18, 50.45, 26.25, 50.18},
};
// Canals: sea passages through land.
const cNamedPair kCanals[] = {
    {"Suez Canal", 31.27, 32.30, 29.93, 32.55},
    {"Panama Canal", 9.38, -79.92, 8.93, -79.55},
};

u32 NearestVertex(const cGraph& g, cGeoVector p) {
  u32 best = 0;
  double bd = 1e9;
  for (u32 i = 0; i < g.Size(); ++i) {
    const double d = Length(g.m_aPos[i] - p);
    if (d < bd) {
      bd = d;
      best = i;
    }
  }
  return best;
}

// The shorter way along the coast between two vertices of one ring, in radians (a large value when
// they lie on different rings).
double AlongCoast(const cGraph& g, u32 a, u32 b) {
  if (g.m_aRing[a] != g.m_aRing[b]) return 1e9;
  double fwd = 0, bwd = 0;
  for (u32 v = a; v != b; v = g.m_aNext[v]) fwd += AngleBetween(g.m_aPos[v], g.m_aPos[g.m_aNext[v]]);
  for (u32 v = a; v != b; v = g.m_aPrev[v]) bwd += AngleBetween(g.m_aPos[v], g.m_aPos[g.m_aPrev[v]]);
  return std::min(fwd, bwd);
}

void AddLink(std::vector<std::vector<u32>>* sets, u32 a, u32 b) {
  auto add = [&](u32 x, u32 y) {
    auto& l = (*sets)[x];
    auto it = std::lower_bound(l.begin(), l.end(), y);
    if (it == l.end() || *it != y) l.insert(it, y);
  };
  add(a, b);
  add(b, a);
}

}  // namespace

std::vector<cGeoRing> RingsOfGraph(const cGraph& g) {
  std::vector<cGeoRing> rings;
  std::vector<u8> seen(g.Size(), 0);
  for (u32 i = 0; i < g.Size(); ++i) {
    if (seen[i]) continue;
    cGeoRing r;
    for (u32 v = i; !seen[v]; v = g.m_aNext[v]) {
      seen[v] = 1;
      r.m_aPoints.push_back(g.m_aPos[v]);
    }
    rings.push_back(std::move(r));
  }
  return rings;
}

cGeoVector OffsetVertex(const cGraph& g, u32 v, double km) {
  // The game's rule: the bisector of the two edge normals in the tangent plane points to the sea.
  const cGeoVector p = g.m_aPos[v], P = g.m_aPos[g.m_aPrev[v]], Q = g.m_aPos[g.m_aNext[v]];
  const cGeoVector w1 = Normalise(Cross(P - p, p)), w2 = Normalise(Cross(p - Q, p));
  const cGeoVector d = Normalise(w1 + w2);
  return Normalise(p + d * (km * kKm));
}

bool BuildGraph(cWorld* world, std::string* error) {
  cGraph& g = world->m_Graph;
  g = cGraph();
  for (u32 r = 0; r < world->m_aRings.size(); ++r) {
    const auto& pts = world->m_aRings[r].m_aPoints;
    const u32 base = g.Size(), n = (u32)pts.size();
    for (u32 i = 0; i < n; ++i) {
      g.m_aPos.push_back(pts[i]);
      g.m_aNext.push_back(base + (i + 1) % n);
      g.m_aPrev.push_back(base + (i + n - 1) % n);
      g.m_aRing.push_back(r);
    }
  }
  const u32 N = g.Size();
  if (N > kMaxNodes) {
    *error = "too many graph vertices";
    return false;
  }
  g.m_aCostNext.resize(N);
  g.m_aCostPrev.resize(N);
  for (u32 i = 0; i < N; ++i) {
    const u32 c = RouteUnits(g.m_aPos[i], g.m_aPos[g.m_aNext[i]]);
    if (c > 0xFFFF) {
      *error = "coast edge too long for its cost";
      return false;
    }
    g.m_aCostNext[i] = (u16)c;
  }
  for (u32 i = 0; i < N; ++i) g.m_aCostPrev[i] = g.m_aCostNext[g.m_aPrev[i]];

  g.m_aLandCorner.assign(N, 0);
  g.m_aSeaCorner.assign(N, 0);
  for (u32 i = 0; i < N; ++i) {
    const cGeoVector c = g.m_aPos[i], p = g.m_aPos[g.m_aPrev[i]], n = g.m_aPos[g.m_aNext[i]];
    const double turn = Dot(c, Cross(c - p, n - c));
    if (turn > 0) g.m_aLandCorner[i] = 1;  // the walk turns towards the sea: land paths bend here
    if (turn < 0) g.m_aSeaCorner[i] = 1;   // a cape: sea paths bend here
  }

  const std::vector<cGeoRing> rings = RingsOfGraph(g);
  cEdgeIndex index;
  index.Build(rings);
  cPointInRings land(rings);

  g.m_aShortLand.assign(N, 0);
  g.m_aShortSea.assign(N, 0);
  u32 shortSea = 0, shortLand = 0;
  for (u32 i = 0; i < N; ++i) {
    const cGeoVector s = OffsetVertex(g, i, 10.0), l = OffsetVertex(g, i, -3.0);
    if (land.Contains(s) || index.IsSegmentBlocked(OffsetVertex(g, i, 0.01), s)) {
      g.m_aShortSea[i] = 1;
      ++shortSea;
    }
    if (!land.Contains(l) || index.IsSegmentBlocked(OffsetVertex(g, i, -0.01), l)) {
      g.m_aShortLand[i] = 1;
      ++shortLand;
    }
  }
  Progress("graph: %u vertices, %u short sea offsets, %u short land offsets", N, shortSea, shortLand);

  g.m_aLinksA.assign(N, {});
  g.m_aLinksB.assign(N, {});
  for (int set = 0; set < 2; ++set) {
    const bool sea = set == 1;
    const auto& corner = sea ? g.m_aSeaCorner : g.m_aLandCorner;
    std::vector<u32> corners;
    for (u32 i = 0; i < N; ++i)
      if (corner[i]) corners.push_back(i);
    const double maxLen = sea ? kMaxSeaLink : kMaxLandLink;
    std::vector<std::vector<u32>> chosen(N);
    std::atomic<size_t> nextJob{0};
    auto work = [&]() {
      std::vector<std::pair<double, u32>> cand;
      for (;;) {
        const size_t job = nextJob.fetch_add(1);
        if (job >= corners.size()) break;
        const u32 u = corners[job];
        const cGeoVector pu = g.m_aPos[u];
        const cFrame f = FrameAt(pu);
        cand.clear();
        for (u32 w : corners) {
          if (w == u || g.m_aNext[u] == w || g.m_aPrev[u] == w) continue;
          const double ang = AngleBetween(pu, g.m_aPos[w]);
          if (ang > maxLen) continue;
          if (!LeavesIntoSide(g, u, g.m_aPos[w], sea, true)) continue;
          if (!LeavesIntoSide(g, w, pu, sea, true)) continue;
          cand.push_back({ang, w});
        }
        std::sort(cand.begin(), cand.end());
        int filled[kSectors] = {}, tried[kSectors] = {};
        for (const auto& c : cand) {
          const double b = Bearing(f, pu, g.m_aPos[c.second]);
          int s = (int)std::floor((b + M_PI) / (2 * M_PI) * kSectors);
          s = std::clamp(s, 0, kSectors - 1);
          if (filled[s] || tried[s] >= kGiveUpPerSector) continue;
          if (index.IsSegmentBlocked(pu, g.m_aPos[c.second])) {
            ++tried[s];
            continue;
          }
          filled[s] = 1;
          chosen[u].push_back(c.second);
        }
      }
    };
    std::vector<std::thread> threads;
    const unsigned nt = std::max(1u, std::min(16u, std::thread::hardware_concurrency()));
    for (unsigned t = 0; t < nt; ++t) threads.emplace_back(work);
    for (auto& t : threads) t.join();
    auto& sets = sea ? g.m_aLinksB : g.m_aLinksA;
    for (u32 u = 0; u < N; ++u)
      for (u32 w : chosen[u]) AddLink(&sets, u, w);
    size_t total = 0;
    for (const auto& l : sets) total += l.size();
    Progress("graph: %zu %s corners, %zu link entries", corners.size(), sea ? "sea" : "land", total);
  }

  world->m_aBridges.clear();
  for (const auto& b : kBridges) {
    const u32 a = NearestVertex(g, FromLatLonDegrees(b.lat0, b.lon0));
    const u32 c = NearestVertex(g, FromLatLonDegrees(b.lat1, b.lon1));
    if (a == c || AlongCoast(g, a, c) < 3.0 * AngleBetween(g.m_aPos[a], g.m_aPos[c]) + 30.0 * kKm) {
      Progress("graph: %s not needed: the shores are joined by land here", b.name);
      continue;
    }
    AddLink(&g.m_aLinksA, a, c);
    world->m_aBridges.push_back({b.name, a, c});
  }
  world->m_aCanals.clear();
  for (const auto& b : kCanals) {
    const u32 a = NearestVertex(g, FromLatLonDegrees(b.lat0, b.lon0));
    const u32 c = NearestVertex(g, FromLatLonDegrees(b.lat1, b.lon1));
    if (a == c) continue;
    AddLink(&g.m_aLinksB, a, c);
    world->m_aCanals.push_back({b.name, a, c});
  }
  Progress("graph: %zu land bridges, %zu canals", world->m_aBridges.size(), world->m_aCanals.size());

  // Over a capacity the build fails: cutting a vertex's list would break the links' symmetry.
  size_t total = 0, widest = 0;
  for (u32 i = 0; i < N; ++i) {
    widest = std::max({widest, g.m_aLinksA[i].size(), g.m_aLinksB[i].size()});
    if (g.m_aLinksA[i].size() > kMaxLinksPerSet || g.m_aLinksB[i].size() > kMaxLinksPerSet) {
      *error = "vertex " + std::to_string(i) + " has " +
               std::to_string(std::max(g.m_aLinksA[i].size(), g.m_aLinksB[i].size())) +
               " links in one set, more than " + std::to_string(kMaxLinksPerSet);
      return false;
    }
    total += g.m_aLinksA[i].size() + g.m_aLinksB[i].size();
  }
  if (total > kMaxLinks) {
    *error = "too many links: " + std::to_string(total) + " of " + std::to_string(kMaxLinks);
    return false;
  }
  Progress("graph: %zu link entries of %u, at most %zu per vertex and set (of %u)", total, kMaxLinks, widest,
           kMaxLinksPerSet);
  return true;
}

}  // namespace worldgen
