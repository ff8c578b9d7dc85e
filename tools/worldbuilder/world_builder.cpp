/*
 * Turns a world described by outlines, bridges, regions and points into navigation files, reads
 * such files back, and makes small synthetic worlds to feed the builder. BuildWorld works through
 * shared global tables, so it holds one world at a time, and its steps depend on their order:
 * coast chains, then the coast tree, then links found by sight, then bridges, regions and mesh,
 * and the distance tables last. A step that fails returns at once with an error text, and files
 * written before it stay in the folder. Geometry is done in f64 on unit vectors and narrowed to
 * f32 when stored.
 */
#include "tools/worldbuilder/world_builder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <utility>

#include "core/globe_geometry.h"
#include "core/globe_mapping.h"
#include "navigation/ai_mesh.h"
#include "navigation/bridges.h"
#include "navigation/coast_bsp.h"
#include "navigation/distance_tables.h"
#include "navigation/map_graph.h"
#include "navigation/regions.h"
#include "navigation/route_finder.h"
#include "navigation/visibility.h"

namespace {

struct cVec {
  f64 x, y, z;
};

cVec ToVec(const cLatLon& p) {
  f64 v[3];
  globe_mapping::LatLonDegreesToVector(p.lat, p.lon, v);
  return {v[0], v[1], v[2]};
}
// The vector must not be zero, since the length is a divisor.
cVec Norm(cVec a) {
  const f64 l = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
  return {a.x / l, a.y / l, a.z / l};
}
f64 Dot(cVec a, cVec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
cVec CrossV(cVec a, cVec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// The outline as unit vectors, with long edges subdivided along their great circles.
std::vector<cVec> Densify(const cWorldOutline& o, f64 maxEdgeKm, f64 jaggedKm) {
  std::vector<cVec> out;
  const size_t n = o.points.size();
  for (size_t i = 0; i < n; ++i) {
    const cVec a = ToVec(o.points[i]);
    const cVec b = ToVec(o.points[(i + 1) % n]);
    out.push_back(a);
    if (maxEdgeKm <= 0.0) continue;
    // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN,
    // hence the clamp.
    const f64 ang = std::acos(std::max(-1.0, std::min(1.0, Dot(a, b))));
    // The angle in radians becomes kilometres and is split into equal steps no longer than the
    // limit. A 4 degree edge is about 444 km, so with a limit of 120 it gets 4 steps and 3 new
    // points. Coincident points give no inner step, so the cross product below is not normalised
    // from zero.
    const int steps = int(std::ceil(ang * 6366.1978 / maxEdgeKm));
    for (int s = 1; s < steps; ++s) {
      const f64 t = f64(s) / steps;
      cVec m = Norm({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t});
      const cVec side = Norm(CrossV(a, b));
      // Odd steps move to one side of the edge and even steps to the other, which makes a zigzag.
      // The outline's own corners are pushed unmoved above, so they stay exactly where the spec
      // put them.
      const f64 off = (s & 1 ? 1.0 : -1.0) * jaggedKm / 6366.1978;
      out.push_back(Norm({m.x + side.x * off, m.y + side.y * off, m.z + side.z * off}));
    }
  }
  return out;
}

// Positive when the outline runs anticlockwise seen from outside the globe.
f64 Winding(const std::vector<cVec>& pts) {
  cVec c{0, 0, 0};
  for (const cVec& p : pts) c = {c.x + p.x, c.y + p.y, c.z + p.z};
  c = Norm(c);
  f64 s = 0;
  // Each cross product is twice the area vector of the triangle from the globe's centre to one
  // edge. Summed along the middle direction, they give a signed area whose sign is the walking
  // direction.
  for (size_t i = 0; i < pts.size(); ++i) s += Dot(c, CrossV(pts[i], pts[(i + 1) % pts.size()]));
  return s;
}

u32 Cost(const f32* a, const f32* b) {
  // The cost is cut to a whole number and raised to at least 1, so that even vertices very close
  // together are not free to travel between.
  const u32 c = u32(AngleBetweenUnitVectors(a, b) * ROUTE_UNITS_PER_RADIAN);
  return c < 1 ? 1 : c;
}

std::string Join(const std::string& folder, const char* name) { return folder + "/" + name; }

}  // namespace

void LatLonToGlobe(const cLatLon& p, f32 out[3]) {
  const cVec v = ToVec(p);
  out[0] = f32(v.x);
  out[1] = f32(v.y);
  out[2] = f32(v.z);
}

cWorldBuildResult BuildWorld(const cWorldSpec& spec, const std::string& folder) {
  cWorldBuildResult res;
  // The error code keeps the call from throwing. It is not read here; the writers' results further
  // down decide whether the build fails.
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);

  // 1. Coastline chains.
  ClearMapGraph();
  u32 n = 0;
  auto addChain = [&](const cWorldOutline& o, bool lake) {
    std::vector<cVec> pts = Densify(o, spec.maxEdgeKm, spec.jaggedKm);
    // Land runs clockwise (sea on the left of the walk), a lake anticlockwise.
    const f64 w = Winding(pts);
    // A spec may list its points either way round. After a reversal the vertex numbers run against
    // the order of the spec's points.
    if ((w > 0) != lake) std::reverse(pts.begin(), pts.end());
    // Recorded before the size check, so after a failure the last entry belongs to the outline
    // that did not fit.
    res.outlineFirstVertex.push_back(n);
    res.outlineVertexCount.push_back(u32(pts.size()));
    if (pts.size() < 3 || n + pts.size() > MAP_NODE_CAPACITY) return false;
    const u32 first = n;
    for (size_t i = 0; i < pts.size(); ++i) {
      cMapNode& m = g_aMapNodes[n + i];
      std::memset(&m, 0, sizeof(m));
      m.m_afPos[0] = f32(pts[i].x);
      m.m_afPos[1] = f32(pts[i].y);
      m.m_afPos[2] = f32(pts[i].z);
      // The modulus closes the chain on itself: with first = 16 and 4 points, vertex 19 has next
      // 16 and vertex 16 has prev 19.
      m.m_nNext = u16(first + (i + 1) % pts.size());
      m.m_nPrev = u16(first + (i + pts.size() - 1) % pts.size());
    }
    n += u32(pts.size());
    return true;
  };
  for (const cWorldOutline& o : spec.land)
    if (!addChain(o, false)) {
      res.error = "land outline too small or too many vertices";
      return res;
    }
  for (const cWorldOutline& o : spec.lakes)
    if (!addChain(o, true)) {
      res.error = "lake outline too small or too many vertices";
      return res;
    }
  // Costs wait until all chains are stored, because each one needs the position of a neighbour
  // that may come later in the table.
  for (u32 i = 0; i < n; ++i) {
    cMapNode& m = g_aMapNodes[i];
    m.m_nNextCost = u16(Cost(m.m_afPos, g_aMapNodes[m.m_nNext].m_afPos));
    m.m_nPrevCost = u16(Cost(m.m_afPos, g_aMapNodes[m.m_nPrev].m_afPos));
  }
  g_nMapNodes = n;
  g_nMapLinks = 0;
  AllocRouteSearchState();
  if (!BuildCoastBspFromGraph()) {
    res.error = "bsp does not fit";
    return res;
  }

  // 2. Links: every corner visible from a vertex's pushed-off land point (set A) or sea point
  // (set B), where the straight way between the two pushed-off points crosses no coastline.
  std::set<std::pair<u16, u16>> pairs[2];
  std::vector<u16> vis(ROUTE_VISIBLE_CAPACITY);
  for (int set = 0; set < 2; ++set) {
    const bool sea = set == 1;
    for (u32 v = 0; v < n; ++v) {
      f32 pv[3];
      if (sea) GetCoastVertexSeaPoint(v, pv);
      else GetCoastVertexLandPoint(v, pv);
      u32 cnt = 0;
      FindVisibleCoastVertices(pv, vis.data(), ROUTE_VISIBLE_CAPACITY, &cnt, sea, nullptr, 0, nullptr, nullptr, 0);
      for (u32 k = 0; k < cnt; ++k) {
        const u32 w = vis[k];
        // Chain neighbours are already joined through m_nNext and m_nPrev with costs of their own,
        // so a link would only repeat them.
        if (w == v || w == g_aMapNodes[v].m_nNext || w == g_aMapNodes[v].m_nPrev) continue;
        f32 pw[3];
        if (sea) GetCoastVertexSeaPoint(w, pw);
        else GetCoastVertexLandPoint(w, pw);
        // A limit of zero or less turns this test off. The length is measured between the vertices
        // themselves, not their pushed-off points.
        if (spec.maxLinkKm > 0 &&
            AngleBetweenUnitVectors(g_aMapNodes[v].m_afPos, g_aMapNodes[w].m_afPos) * 6366.1978 > spec.maxLinkKm)
          continue;
        if (IsSegmentBlockedByCoast(pv, pw, 0)) continue;
        // The smaller number goes first, so a pair seen from both ends is stored once, and being
        // seen from one end is enough.
        pairs[set].insert({u16(std::min(v, w)), u16(std::max(v, w))});
      }
    }
  }
  for (const cWorldBridge& b : spec.bridges) {
    f32 pa[3], pb[3];
    LatLonToGlobe(b.a, pa);
    LatLonToGlobe(b.b, pb);
    u32 va = 0, vb = 0;
    // Below any dot product of unit vectors, so the first vertex is always taken. The largest dot
    // product marks the nearest vertex.
    f32 da = -2, db = -2;
    for (u32 i = 0; i < n; ++i) {
      const f32* p = g_aMapNodes[i].m_afPos;
      const f32 ca = p[0] * pa[0] + p[1] * pa[1] + p[2] * pa[2];
      const f32 cb = p[0] * pb[0] + p[1] * pb[1] + p[2] * pb[2];
      if (ca > da) da = ca, va = i;
      if (cb > db) db = cb, vb = i;
    }
    // A bridge joins the land set without the sight and length tests, since it is meant to cross
    // water. If both ends fall on the same vertex, no link is made.
    if (va != vb) pairs[0].insert({u16(std::min(va, vb)), u16(std::max(va, vb))});
  }
  std::vector<std::vector<u16>> adj[2];
  for (int set = 0; set < 2; ++set) {
    adj[set].assign(n, {});
    // Each pair is entered at both ends. The set is sorted, so every list comes out in ascending
    // order and the link table does not depend on the order of discovery.
    for (const auto& p : pairs[set]) {
      adj[set][p.first].push_back(p.second);
      adj[set][p.second].push_back(p.first);
    }
    // A vertex holds at most 511 links a set: more fails the build rather than dropping routes.
    for (u32 i = 0; i < n; ++i)
      if (adj[set][i].size() > 511) {
        res.error = "vertex " + std::to_string(i) + " has " + std::to_string(adj[set][i].size()) + " links in set " +
                    (set ? "B" : "A") + ", more than 511 (lower maxLinkKm)";
        return res;
      }
  }
  u32 l = 0;
  for (u32 i = 0; i < n; ++i) {
    cMapNode& m = g_aMapNodes[i];
    const u32 ca = u32(adj[0][i].size()), cb = u32(adj[1][i].size());
    // Checked before any of this vertex's links are written. The total in the message counts both
    // directions, as the table does, so it can be compared with the capacity.
    if (l + ca + cb > MAP_LINK_CAPACITY) {
      size_t total = 0;
      for (int set = 0; set < 2; ++set)
        for (const auto& a : adj[set]) total += a.size();
      res.error = "too many links: " + std::to_string(total) + " of " + std::to_string(MAP_LINK_CAPACITY) +
                  " (lower maxLinkKm)";
      return res;
    }
    // The set A count sits in bits 1 to 9, which is where the limit of 511 comes from, and the
    // first link index starts at bit 10. With 3 links starting at 5 this is 6 + 5120 = 5126. Set B
    // stores only its count, because its links follow directly after those of set A.
    m.m_nLinksA = (ca << 1) | (l << 10);
    m.m_nLinksB = cb;
    for (int set = 0; set < 2; ++set)
      for (u16 w : adj[set][i]) {
        g_anMapLinkTargets[l] = w;
        g_anMapLinkCosts[l] = u16(Cost(m.m_afPos, g_aMapNodes[w].m_afPos));
        ++l;
      }
  }
  g_nMapLinks = l;
  LabelMapComponents();
  res.nodes = n;
  res.links = l;
  for (u32 i = 0; i < n; ++i) res.components = std::max<u32>(res.components, g_aMapNodes[i].m_nComponent);
  if (!WriteMapGraph(Join(folder, "map").c_str()) || !WriteCoastBsp(Join(folder, "bsp").c_str())) {
    res.error = "map or bsp not written";
    return res;
  }

  // 3. Bridges, regions and the AI mesh.
  std::vector<cBridge> bridges(spec.bridges.size());
  for (size_t i = 0; i < spec.bridges.size() && i < BRIDGE_CAPACITY; ++i) {
    std::memset(&bridges[i], 0, sizeof(cBridge));
    LatLonToGlobe(spec.bridges[i].a, bridges[i].m_afEndA);
    LatLonToGlobe(spec.bridges[i].b, bridges[i].m_afEndB);
  }
  const u32 nb = u32(std::min<size_t>(spec.bridges.size(), BRIDGE_CAPACITY));
  // With no bridges the vector's data pointer may be null, which memcpy must not be given even for
  // zero bytes.
  if (nb) std::memcpy(g_aBridges, bridges.data(), nb * sizeof(cBridge));
  g_nBridges = nb;
  ClearMapRegions();
  u32 rp = 0;
  for (const cWorldOutline& o : spec.regions) {
    // The first region that does not fit ends the loop; it and those after it are left out, and
    // the build goes on.
    if (g_nMapRegions >= MAP_REGION_CAPACITY || rp + o.points.size() + 1 > MAP_REGION_POINT_CAPACITY) break;
    cMapRegion& r = g_aMapRegions[g_nMapRegions++];
    r.m_nFirstPoint = rp;
    // The ring is stored closed, with the first point repeated at the end, so a box takes 5
    // points. That point also counts twice in the centre, which therefore leans a little towards
    // it.
    r.m_nPoints = u32(o.points.size() + 1);
    cVec c{0, 0, 0};
    for (size_t i = 0; i <= o.points.size(); ++i) {
      LatLonToGlobe(o.points[i % o.points.size()], g_aafRegionPoints[rp + i]);
      const cVec v = ToVec(o.points[i % o.points.size()]);
      c = {c.x + v.x, c.y + v.y, c.z + v.z};
    }
    c = Norm(c);
    r.m_afCentre[0] = f32(c.x), r.m_afCentre[1] = f32(c.y), r.m_afCentre[2] = f32(c.z);
    f32 rad = 0;
    for (u32 i = 0; i < r.m_nPoints; ++i) {
      const f32* p = g_aafRegionPoints[rp + i];
      const f32 d[3] = {p[0] - r.m_afCentre[0], p[1] - r.m_afCentre[1], p[2] - r.m_afCentre[2]};
      rad = std::max(rad, std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]));
    }
    // The radius is a straight chord through the globe, not an angle. The small margin keeps the
    // farthest corner inside it despite rounding.
    r.m_fRadius = rad * 1.001f + 1e-5f;
    rp += r.m_nPoints;
  }
  ClearAIMesh();
  const u32 mp = u32(std::min<size_t>(spec.meshPoints.size(), AIMESH_POINT_CAPACITY));
  g_AIMesh.m_nPoints = mp;
  for (u32 i = 0; i < mp; ++i) LatLonToGlobe(spec.meshPoints[i], g_AIMesh.m_aafPos[i]);
  // Mesh points form a two-way chain in spec order: three points give 0-1 and 1-2, each added in
  // both directions. Writing i + 1 < mp avoids the unsigned wrap that mp - 1 would have with no
  // points.
  for (u32 i = 0; i + 1 < mp; ++i) {
    AddAIMeshLink(i, u16(i + 1));
    AddAIMeshLink(i + 1, u16(i));
  }
  g_nAIMeshPointCountForTables = mp;
  if (!WriteBridges(Join(folder, "bridges").c_str(), g_aBridges, g_nBridges) ||
      !WriteMapRegions(Join(folder, "regions").c_str()) || !SaveAIMesh(Join(folder, "aimesh").c_str())) {
    res.error = "bridges, regions or aimesh not written";
    return res;
  }

  // 4. Static strategic points and their distance tables.
  std::vector<f32> land(spec.landPoints.size() * 3), sea(spec.seaPoints.size() * 3);
  for (size_t i = 0; i < spec.landPoints.size(); ++i) LatLonToGlobe(spec.landPoints[i], &land[i * 3]);
  for (size_t i = 0; i < spec.seaPoints.size(); ++i) LatLonToGlobe(spec.seaPoints[i], &sea[i * 3]);
  if (!BuildStaticDistanceTables(reinterpret_cast<const f32(*)[3]>(land.data()), u32(spec.landPoints.size()),
                                 reinterpret_cast<const f32(*)[3]>(sea.data()), u32(spec.seaPoints.size()), 0) ||
      !WriteStaticDistanceData(Join(folder, "staticdistancedata").c_str())) {
    res.error = "distance tables not built";
    return res;
  }
  ResetDistanceTableCache();
  res.ok = true;
  return res;
}

bool LoadWorldFiles(const std::string& folder) {
  bool ok = LoadWorldMapFrom(folder.c_str());
  // The load stands before && ok so that it still runs when an earlier one failed.
  ok = LoadAIMesh(Join(folder, "aimesh").c_str()) && ok;
  ResetDistanceTableCache();
  ok = LoadStaticDistanceDataFrom(Join(folder, "staticdistancedata").c_str()) && ok;
  return ok;
}

// --- Synthetic worlds --------------------------------------------------------------------------

namespace {
// Corners run along lat0 first, then back along lat1. Land and lakes are turned as needed by
// BuildWorld, but regions keep this order.
cWorldOutline Box(f64 lat0, f64 lon0, f64 lat1, f64 lon1) {
  return {{{lat0, lon0}, {lat0, lon1}, {lat1, lon1}, {lat1, lon0}}};
}
}  // namespace

cWorldSpec MakeSquareIslandWorld() {
  cWorldSpec s;
  s.land.push_back(Box(-2, -2, 2, 2));
  s.maxEdgeKm = 120;
  s.landPoints = {{0, 0}, {1.5, 1.5}};
  s.seaPoints = {{0, -4}, {0, 4}, {4, 0}};
  s.meshPoints = {{0, 0}, {0, 4}};
  s.regions.push_back(Box(-3, -3, 3, 3));
  return s;
}

cWorldSpec MakeBayWorld() {
  // A C open to the east: the bay lies between the two arms.
  cWorldSpec s;
  // The sea point at 0, 2 lies inside the bay, and its straight way to -6, 0 is cut by the
  // southern arm, so a route has to round that arm's tip.
  s.land.push_back({{{-4, -4}, {-4, 4}, {-2, 4}, {-2, -2}, {2, -2}, {2, 4}, {4, 4}, {4, -4}}});
  s.maxEdgeKm = 150;
  s.landPoints = {{-3, 3}, {3, 3}, {0, -3}};
  s.seaPoints = {{0, 2}, {0, 7}, {-6, 0}};
  s.meshPoints = {{0, 0}};
  s.regions.push_back(Box(-1.5, -1.5, 1.5, 5));
  return s;
}

cWorldSpec MakeStraitWorld() {
  // Two islands, each with an arm reaching for the other; the arms' tips face each other across a
  // strait 0.2 degrees wide, and the bridge joins their southern corners.
  cWorldSpec s;
  s.land.push_back({{{-3, -6}, {-3, -2}, {2, -2}, {2, -0.1}, {2.5, -0.1}, {2.5, -2}, {3, -2}, {3, -6}}});
  s.land.push_back({{{-3, 6}, {3, 6}, {3, 2}, {2.5, 2}, {2.5, 0.1}, {2, 0.1}, {2, 2}, {-3, 2}}});
  // Both ends repeat corners of the outlines, so the nearest vertex search finds exactly those.
  // This is the only land link between the islands.
  s.bridges.push_back({{2, -0.1}, {2, 0.1}});
  s.maxEdgeKm = 150;
  s.landPoints = {{0, -3}, {0, 3}, {2, -5}};
  s.seaPoints = {{5, 0}, {-5, 0}, {0, 0}};
  s.meshPoints = {{0, -3}, {0, 3}, {5, 0}};
  s.regions.push_back(Box(-1, -1, 1, 1));
  return s;
}

cWorldSpec MakeLakeWorld() {
  cWorldSpec s;
  s.land.push_back(Box(-8, -8, 8, 8));
  s.lakes.push_back(Box(-2, -2, 2, 2));
  s.maxEdgeKm = 200;
  // The straight way between the first two points runs through the lake, so a land route has to go
  // round it. The two sea points lie in separate waters, lake and ocean.
  s.landPoints = {{-5, -5}, {5, 5}, {0, -5}};
  s.seaPoints = {{0, 0}, {0, 10}};
  s.meshPoints = {{0, 0}};
  s.regions.push_back(Box(-3, -3, 3, 3));
  return s;
}

cWorldSpec MakeArchipelagoWorld(u32 seed, u32 islands, u32 verticesPerIsland) {
  cWorldSpec s;
  std::mt19937 rng(seed);
  std::uniform_real_distribution<f64> uni(0.0, 1.0);
  struct cDisc {
    f64 lat, lon, r;
  };
  std::vector<cDisc> discs;
  // The cap on tries ends the search when the globe gets crowded, so there may be fewer islands
  // than asked for.
  for (u32 tries = 0; discs.size() < islands && tries < islands * 200; ++tries) {
    // Braces evaluate left to right, which fixes the order of the random draws. Centres stop at
    // 170 degrees, and the widest island reaches about 6 degrees further, so none crosses the 180
    // degree meridian.
    const cDisc d{-50 + 100 * uni(rng), -170 + 340 * uni(rng), 1.0 + 3.0 * uni(rng)};
    bool clear = true;
    for (const cDisc& o : discs) {
      const f64 dl = (d.lon - o.lon) * std::cos(d.lat * globe_mapping::kPi / 180);
      // Discs need a gap of 0.8 degrees: radii 1 and 2 must have centres at least 3.8 apart, with
      // longitude shrunk by the cosine of the latitude.
      if (std::sqrt((d.lat - o.lat) * (d.lat - o.lat) + dl * dl) < d.r + o.r + 0.8) clear = false;
    }
    if (clear) discs.push_back(d);
  }
  for (const cDisc& d : discs) {
    cWorldOutline o;
    const f64 k = std::cos(d.lat * globe_mapping::kPi / 180);
    for (u32 i = 0; i < verticesPerIsland; ++i) {
      const f64 a = 2 * globe_mapping::kPi * i / verticesPerIsland;
      // Vertices stay between 0.55 and 1 times the disc's radius, so neighbouring islands cannot
      // touch. As the angle only grows, the outline does not cross itself and the centre stays on
      // land.
      const f64 r = d.r * (0.55 + 0.45 * uni(rng));
      o.points.push_back({d.lat + r * std::sin(a), d.lon + r * std::cos(a) / k});
    }
    s.land.push_back(o);
  }
  for (size_t i = 0; i < discs.size() && i < 300; ++i) s.landPoints.push_back({discs[i].lat, discs[i].lon});
  for (size_t i = 0; i < discs.size() && i < 300; ++i)
    s.seaPoints.push_back({discs[i].lat + discs[i].r + 0.3, discs[i].lon});
  s.meshPoints = {{0, 0}};
  // Keeps the link count down, as many islands in sight of each other could pass the limit of 511
  // a vertex.
  s.maxLinkKm = 700;
  return s;
}
