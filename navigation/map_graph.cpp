/*
 * Keeps the coastline graph in fixed tables, moves it to and from one binary file, and tells which
 * side of a coast a position lies on. LoadWorldMapFrom goes through LoadMapGraph to ReadMapGraph,
 * which sets the two counts only once the whole file has passed its checks; until then the graph
 * counts as empty. The side tests work on the loaded chains: CheckCoastSide takes the nearest
 * coast, compares the position with it and may move the position to a point built with
 * OffsetCoastVertex. CheckCoastSideBeyondNearestShore runs that test twice, hiding the first shore
 * in between through the route finder's vertex flags.
 */
#include "navigation/map_graph.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "core/debug.h"
#include "core/field_codec.h"
#include "core/files.h"
#include "navigation/bridges.h"
#include "navigation/coast_bsp.h"
#include "navigation/nav_local.h"
#include "navigation/regions.h"
#include "navigation/route_finder.h"

namespace {

cMapNode s_aMapNodes[MAP_NODE_CAPACITY];
u16 s_anLinkTargets[MAP_LINK_CAPACITY];
u16 s_anLinkCosts[MAP_LINK_CAPACITY];

// The node record as stored: every field, read or not, so a written file keeps the unread bytes.
template <class V> constexpr void VisitMapNode(V& v, cMapNode& m) {
  v.Field(0, m.m_aUnused0);
  v.Field(8, m.m_nComponent);
  v.Field(10, m.m_aUnused1);
  v.Field(20, m.m_afPos);
  v.Field(32, m.m_nNext);
  v.Field(34, m.m_nPrev);
  v.Field(36, m.m_nNextCost);
  v.Field(38, m.m_nPrevCost);
  v.Field(40, m.m_aUnused2);
  v.Field(44, m.m_nLinksA);
  v.Field(48, m.m_nLinksB);
}
static_assert(MeasureFields(VisitMapNode<cFieldSizer>) == MAP_NODE_RECORD_BYTES,
              "node fields must add up to the record");

// Checks the graph that has just been read; the reason of a refusal goes to the debug output.
bool IsMapGraphConsistent(u32 n, u32 l) {
  // The neighbour indices are range-checked first because the chain test below reads the next
  // node's record. As each next vertex must point back, no two vertices share a next, so every
  // chain closes on itself.
  for (u32 i = 0; i < n; ++i) {
    const cMapNode& m = s_aMapNodes[i];
    if (m.m_nNext >= n || m.m_nPrev >= n) {
      DebugPrint("map: node %u has a coastline neighbour out of range\n", i);
      return false;
    }
    if (!IsFinite3(m.m_afPos) || Length3(m.m_afPos) < 1e-6f) {
      DebugPrint("map: node %u has a bad position\n", i);
      return false;
    }
    if (s_aMapNodes[m.m_nNext].m_nPrev != i || m.m_nNextCost < 1 || m.m_nPrevCost < 1 ||
        s_aMapNodes[m.m_nNext].m_nPrevCost != m.m_nNextCost) {
      DebugPrint("map: node %u breaks its coastline chain\n", i);
      return false;
    }
    // A node's land links come first and its sea links follow directly. With first link 100, three
    // land and two sea links, land uses 100 to 102, sea 103 and 104, and end is 105.
    const u64 end = u64(m.FirstLink()) + m.LandLinkCount() + m.SeaLinkCount();
    if (end > l) {
      DebugPrint("map: node %u has links outside the link table\n", i);
      return false;
    }
  }
  // Every link must be listed at its other end too, in the same set with the same cost: the path
  // walk descends costs over these symmetries.
  for (u32 i = 0; i < n; ++i) {
    // This needs its own pass: it reads the link list of the node at the other end, whose range is
    // known to be good only after the first loop has covered every node.
    const cMapNode& m = s_aMapNodes[i];
    for (int set = 0; set < 2; ++set) {
      const bool sea = set == 1;
      const u32 b = m.LinkBegin(sea), c = m.LinkCount(sea);
      for (u32 k = b; k < b + c; ++k) {
        const u32 t = s_anLinkTargets[k];
        const u16 cost = s_anLinkCosts[k];
        if (t >= n || t == i || cost < 1) {
          DebugPrint("map: node %u has a bad link\n", i);
          return false;
        }
        const cMapNode& o = s_aMapNodes[t];
        const u32 ob = o.LinkBegin(sea), oc = o.LinkCount(sea);
        bool back = false;
        for (u32 q = ob; q < ob + oc && !back; ++q) back = s_anLinkTargets[q] == i && s_anLinkCosts[q] == cost;
        if (!back) {
          DebugPrint("map: link %u-%u is not listed at both ends\n", i, t);
          return false;
        }
      }
    }
  }
  return true;
}

std::string JoinPath(const char* folder, const char* name) {
  std::string s = folder;
  s += '/';
  s += name;
  return s;
}

}  // namespace

cMapNode* const g_aMapNodes = s_aMapNodes;
u16* const g_anMapLinkTargets = s_anLinkTargets;
u16* const g_anMapLinkCosts = s_anLinkCosts;
u32 g_nMapNodes = 0;
u32 g_nMapLinks = 0;

// Only the counts are reset. The tables keep their old contents, so readers must go by the counts.
void ClearMapGraph() {
  g_nMapNodes = 0;
  g_nMapLinks = 0;
}

// Layout: node count, node records, link count, all link targets, then all link costs, with
// nothing after them. Records are decoded straight into the shared tables, so a refused file
// overwrites them, but the counts stay zero.
bool ReadMapGraph(FILE* file, const char** problem) {
  ClearMapGraph();
  const char* unused;
  const char*& why = problem != nullptr ? *problem : unused;
  // Stands as the reason for each early return below that sets no other, all of them short reads.
  why = "too short";
  u8 word[4];
  if (ReadFileBytes(file, word, 4) != 4) return false;
  const u32 n = GetU32(word);
  if (n == 0 || n > MAP_NODE_CAPACITY) {
    DebugPrint("map: node count %u refused\n", n);
    why = "refused: its vertex count is out of range";
    return false;
  }
  u8* buf = static_cast<u8*>(std::malloc(size_t(n) * MAP_NODE_RECORD_BYTES));
  if (!buf) {
    why = "too large for the memory left";
    return false;
  }
  bool ok = ReadFileBytes(file, buf, n * MAP_NODE_RECORD_BYTES) == n * MAP_NODE_RECORD_BYTES;
  for (u32 i = 0; ok && i < n; ++i) {
    cFieldReader r{buf + i * MAP_NODE_RECORD_BYTES};
    VisitMapNode(r, s_aMapNodes[i]);
  }
  std::free(buf);
  if (!ok || ReadFileBytes(file, word, 4) != 4) return false;
  const u32 l = GetU32(word);
  if (l > MAP_LINK_CAPACITY) {
    DebugPrint("map: link count %u refused\n", l);
    why = "refused: its link count is out of range";
    return false;
  }
  if (l > 0) {
    u8* lb = static_cast<u8*>(std::malloc(size_t(l) * 4));
    if (!lb) {
      why = "too large for the memory left";
      return false;
    }
    ok = ReadFileBytes(file, lb, l * 4) == l * 4;
    if (ok) {
      GetU16Array(lb, s_anLinkTargets, l);
      // The costs start after all the targets, two bytes each: with 3 links the targets fill bytes
      // 0 to 5 and the costs 6 to 11.
      GetU16Array(lb + 2 * l, s_anLinkCosts, l);
    }
    std::free(lb);
    if (!ok) return false;
  }
  u8 extra;
  if (ReadFileBytes(file, &extra, 1) != 0) {
    DebugPrint("map: file is longer than its counts say\n");
    why = "refused: it is longer than its counts say";
    return false;
  }
  // The counts are passed in because the globals are still zero here.
  if (!IsMapGraphConsistent(n, l)) {
    why = "refused: its coastlines or links are damaged";
    return false;
  }
  why = nullptr;
  // Scaling waits for the check, which has ruled out positions too short to be given a direction.
  for (u32 i = 0; i < n; ++i) ScaleToUnit3(s_aMapNodes[i].m_afPos);
  g_nMapNodes = n;
  g_nMapLinks = l;
  return true;
}

bool WriteMapGraph(const char* path) {
  const u32 n = g_nMapNodes, l = g_nMapLinks;
  // Two counts of 4 bytes, the records, and 4 bytes per link: 2 nodes and 3 links make 8 + 104 +
  // 12 = 124.
  const u32 size = 8 + n * MAP_NODE_RECORD_BYTES + 4 * l;
  u8* buf = static_cast<u8*>(std::calloc(size, 1));
  if (!buf) return false;
  PutU32(buf, n);
  for (u32 i = 0; i < n; ++i) {
    cFieldWriter w{buf + 4 + i * MAP_NODE_RECORD_BYTES};
    VisitMapNode(w, s_aMapNodes[i]);
  }
  u8* p = buf + 4 + n * MAP_NODE_RECORD_BYTES;
  PutU32(p, l);
  PutU16Array(p + 4, s_anLinkTargets, l);
  PutU16Array(p + 4 + 2 * l, s_anLinkCosts, l);
  const bool ok = nav::WriteWholeFile(path, buf, size);
  std::free(buf);
  return ok;
}

bool LoadMapGraph(const char* path) {
  FILE* f = OpenFileRead(path);
  bool ok = false;
  const char* problem = "missing";
  if (f) {
    ok = ReadMapGraph(f, &problem);
    std::fclose(f);
  }
  if (!ok) ReportDataFileProblem(path, "%s", problem);
  return ok;
}

// Flood fill in which label 0 means not yet reached. A vertex is labelled when pushed, not when
// popped, so it enters the stack at most once and the stack never holds more than n entries.
void LabelMapComponents() {
  const u32 n = g_nMapNodes;
  for (u32 i = 0; i < n; ++i) s_aMapNodes[i].m_nComponent = 0;
  // An explicit stack: a chain can hold thousands of vertices.
  u16* stack = static_cast<u16*>(std::malloc(sizeof(u16) * (n + 1) * 3 + 2 * MAP_LINK_CAPACITY));
  // Without the stack every label stays 0.
  if (!stack) return;
  u16 label = 0;
  for (u32 i = 0; i < n; ++i) {
    if (s_aMapNodes[i].m_nComponent) continue;
    ++label;
    u32 top = 0;
    s_aMapNodes[i].m_nComponent = label;
    stack[top++] = u16(i);
    while (top) {
      const cMapNode& m = s_aMapNodes[stack[--top]];
      auto visit = [&](u32 w) {
        if (!s_aMapNodes[w].m_nComponent) {
          s_aMapNodes[w].m_nComponent = label;
          stack[top++] = u16(w);
        }
      };
      visit(m.m_nNext);
      visit(m.m_nPrev);
      // Sea links are left out, since following them would join coasts that no land link connects.
      const u32 b = m.LinkBegin(false), c = m.LinkCount(false);
      for (u32 k = b; k < b + c; ++k) visit(s_anLinkTargets[k]);
    }
  }
  std::free(stack);
}

bool LoadWorldMapFrom(const char* folder) {
  bool ok = LoadMapGraph(JoinPath(folder, "map").c_str());
  // The steps after the graph run even when it failed, so every table is in a known state.
  if (!LoadBridges(JoinPath(folder, "bridges").c_str())) ok = false;
  if (!LoadMapRegions(JoinPath(folder, "regions").c_str())) ok = false;
  // Must follow the graph, because the search arrays are sized by its node count; with an empty
  // graph the old ones are just freed.
  AllocRouteSearchState();
  LabelMapComponents();
  if (!LoadCoastBsp(JoinPath(folder, "bsp").c_str())) ok = false;
  return ok;
}

// The slash ending the folder and the one JoinPath adds give "data//map" and its like.
bool LoadWorldMap(i32) { return LoadWorldMapFrom("data/"); }

// Each cross product gives the left-hand normal of one adjoining edge, which is the sea side. Both
// are made unit length before they are added, so a long edge does not outweigh a short one and the
// push follows the bisector. An unknown vertex gives the zero vector.
void OffsetCoastVertex(u32 vertex, f32 out[3], f32 km) {
  if (vertex >= g_nMapNodes) {
    out[0] = out[1] = out[2] = 0.0f;
    return;
  }
  const cMapNode& m = s_aMapNodes[vertex];
  const f32* p = m.m_afPos;
  const f32* P = s_aMapNodes[m.m_nPrev].m_afPos;
  const f32* Q = s_aMapNodes[m.m_nNext].m_afPos;
  f32 t[3], w1[3], w2[3], d[3];
  Sub3(P, p, t);
  Cross3(t, p, w1);
  ScaleToUnit3(w1);
  Sub3(p, Q, t);
  Cross3(t, p, w2);
  ScaleToUnit3(w2);
  d[0] = w1[0] + w2[0];
  d[1] = w1[1] + w2[1];
  d[2] = w1[2] + w2[2];
  ScaleToUnit3(d);
  // A push of 10 km is a step of about 0.00157 along the tangent; the result is then brought back
  // onto the sphere.
  const f32 s = km * ANGLE_PER_KM;
  out[0] = p[0] + d[0] * s;
  out[1] = p[1] + d[1] * s;
  out[2] = p[2] + d[2] * s;
  ScaleToUnit3(out);
}

void GetCoastVertexSeaPoint(u32 vertex, f32 out[3]) {
  const bool shortOffset = vertex < g_nMapNodes && (s_aMapNodes[vertex].m_nLinksB & MAPNODE_SHORT_SEA_OFFSET);
  OffsetCoastVertex(vertex, out, shortOffset ? 1.0f : 10.0f);
}

void GetCoastVertexLandPoint(u32 vertex, f32 out[3]) {
  const bool shortOffset = vertex < g_nMapNodes && (s_aMapNodes[vertex].m_nLinksB & MAPNODE_SHORT_LAND_OFFSET);
  OffsetCoastVertex(vertex, out, shortOffset ? -0.5f : -3.0f);
}

// An endVertex of MAP_NO_VERTEX means the nearest point lies within an edge; otherwise it is a
// corner, which needs its own direction. When the position is already on the wanted side it is
// left alone and near stays 1.
bool CheckCoastSide(f32 pos[3], bool seaSide, u16* vertex, u8* near, i32) {
  u8 nearDummy;
  u16 vertexDummy;
  if (!near) near = &nearDummy;
  if (!vertex) vertex = &vertexDummy;
  *near = 1;
  u16 edge, endVertex;
  f32 c[3];
  FindNearestCoastPoint(pos, &edge, c, &endVertex);
  if (edge == MAP_NO_VERTEX) {
    // No coastline at all: the side cannot be told.
    *vertex = MAP_NO_VERTEX;
    return false;
  }
  const f32 s = seaSide ? 1.0f : -1.0f;
  f32 target[3], t1[3], t2[3], x[3];
  auto pushed = [&](u32 v, f32 o[3]) {
    if (seaSide) GetCoastVertexSeaPoint(v, o);
    else GetCoastVertexLandPoint(v, o);
  };
  if (endVertex == MAP_NO_VERTEX) {
    const f32* A = s_aMapNodes[edge].m_afPos;
    const f32* B = s_aMapNodes[s_aMapNodes[edge].m_nNext].m_afPos;
    *vertex = edge;
    Sub3(B, A, t1);
    Sub3(pos, A, t2);
    Cross3(t1, t2, x);
    // The triple product is positive to the left of A to B, the sea side; s flips it for land. A
    // position exactly on the line passes for both sides.
    if (s * Dot3(A, x) >= 0.0f) return true;
    const f32 ab = Dist3(B, A);
    // How far along the edge the nearest point lies: 0.001 from A on an edge of 0.004 gives 0.25,
    // and the target is mixed from the two pushed ends in that proportion. A zero-length edge uses
    // A's end.
    f32 t = ab > 0.0f ? Dist3(c, A) / ab : 0.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    f32 a2[3], b2[3];
    pushed(edge, a2);
    pushed(s_aMapNodes[edge].m_nNext, b2);
    for (int k = 0; k < 3; ++k) target[k] = a2[k] + (b2[k] - a2[k]) * t;
  } else {
    const cMapNode& m = s_aMapNodes[endVertex];
    const f32* V = m.m_afPos;
    *vertex = endVertex;
    // The coast's direction at the corner is the sum of the unit directions of the edges in and
    // out, so edge length has no influence.
    f32 e[3];
    Sub3(V, s_aMapNodes[m.m_nPrev].m_afPos, t1);
    ScaleToUnit3(t1);
    Sub3(s_aMapNodes[m.m_nNext].m_afPos, V, t2);
    ScaleToUnit3(t2);
    for (int k = 0; k < 3; ++k) e[k] = t1[k] + t2[k];
    Sub3(pos, V, t2);
    Cross3(e, t2, x);
    if (s * Dot3(V, x) >= 0.0f) return true;
    pushed(endVertex, target);
  }
  const f32 d = Dist3(target, pos);
  // Measured before the move, so near describes the position as it came in: at a distance of 0.03
  // it is moved, yet near is 0.
  if (d > 0.005f) *near = 0;
  if (d < 0.06f) {
    Copy3(pos, target);
    return true;
  }
  return false;
}

// The first check works on p, which it may move, so the second starts from the unmoved position in
// copy. On return copy holds any move made by the second check.
i32 CheckCoastSideBeyondNearestShore(const f32 pos[3], f32 copy[3], bool seaSide) {
  Copy3(copy, pos);
  f32 p[3];
  Copy3(p, pos);
  u16 v;
  u8 near;
  if (!CheckCoastSide(p, seaSide, &v, &near, THREAD_SLOT_MAIN) || v == MAP_NO_VERTEX) return 0;
  cRouteVertexState* st = GetRouteVertexStates(THREAD_SLOT_MAIN);
  if (!st) return 1;
  // Hide the nearest shore (the vertex and ten on each side) from the nearest-coast search.
  u16 marked[21];
  // Only vertices newly hidden here are recorded. A chain shorter than 21 vertices therefore adds
  // none twice, and flags that were already set survive the clean-up.
  u32 nm = 0;
  auto mark = [&](u32 w) {
    if (!(st[w].m_nFlags & ROUTE_VERTEX_HIDDEN)) {
      st[w].m_nFlags |= ROUTE_VERTEX_HIDDEN;
      marked[nm++] = u16(w);
    }
  };
  mark(v);
  u32 w = v;
  for (int k = 0; k < 10; ++k) mark(w = s_aMapNodes[w].m_nNext);
  w = v;
  for (int k = 0; k < 10; ++k) mark(w = s_aMapNodes[w].m_nPrev);
  const bool beyond = CheckCoastSide(copy, seaSide, &v, &near, THREAD_SLOT_MAIN);
  // The flags live in the main slot's shared states, so they must be cleared again or later coast
  // searches would go on missing this shore.
  for (u32 k = 0; k < nm; ++k) st[marked[k]].m_nFlags &= u8(~ROUTE_VERTEX_HIDDEN);
  return beyond ? 2 : 1;
}
