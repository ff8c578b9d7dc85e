/*
 * Finds where coastlines lie on the globe, using a binary tree of great-circle planes over the
 * coast edges, where edge e runs from map vertex e to that vertex's m_nNext. The tree is either
 * read from a data file and checked, or built from the map graph, so the graph has to be in place
 * first. Segment queries cut the segment at each plane and test the leaves it reaches, while the
 * nearest-point and cap queries skip subtrees whose bounding cone misses the searched one. Query
 * state sits in globals, one per thread slot for segment and cap queries, and a single one for the
 * nearest search.
 */
#include "navigation/coast_bsp.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/debug.h"
#include "core/field_codec.h"
#include "core/files.h"
#include "core/globe_geometry.h"
#include "navigation/map_graph.h"
#include "navigation/nav_local.h"
#include "navigation/route_finder.h"

cBspNode g_aBspNodes[BSP_NODE_CAPACITY];
u32 g_anBspSlotWords[BSP_NODE_CAPACITY];
// Each item is a vertex number e and stands for the edge from e to its m_nNext. The same number
// may appear in several leaves.
u16 g_anBspLeafItems[BSP_LEAF_ITEM_CAPACITY];
// One past the highest slot reachable from the root, not a count of live slots. Zero means there
// is no tree, and the queries then find nothing.
u32 g_nBspNodes = 0;

namespace {

// One list of offsets serves the size check, the reader and the writer, so the three can't drift
// apart.
template <class V> constexpr void VisitBspNode(V& v, cBspNode& b) {
  v.Field(0, b.m_afNormal);
  v.Field(12, b.m_afFrontCentre);
  v.Field(24, b.m_afBackCentre);
  v.Field(36, b.m_fFrontCos);
  v.Field(40, b.m_fBackCos);
  v.Field(44, b.m_nFront);
  v.Field(48, b.m_nBack);
}
static_assert(MeasureFields(VisitBspNode<cFieldSizer>) == BSP_NODE_RECORD_BYTES,
              "bsp node fields must add up to the record");

// These three words follow the slot words in the file. They are read and written back, but neither
// the queries nor CheckTree consult them.
u32 g_nBspLiveCount = 0;
u32 g_nBspHighest = 0;
u32 g_nBspSpare = 0;

// Per-slot state of the segment queries (the leaf callback sees only the leaf and the slot).
struct cSegmentQuery {
  f32 a[3];
  f32 b[3];
  u8 blocked;
  f32 best;
  f32 point[3];
  u16* capOut;
  u32 capCount;
  u32 capCapacity;
  f32 capCentre[3];
  f32 capCos;
};
// A slot holds one query at a time: starting another on the same slot, even of a different kind,
// may overwrite the fields of the first.
cSegmentQuery g_aSegmentQuery[THREAD_SLOT_COUNT];

// The nearest-coast search keeps its state in single variables: main thread only.
struct cNearestQuery {
  // cos is the cosine of the angle to the best point so far and narrows the search cone. It has to
  // change together with best, which holds that angle itself.
  f32 pos[3];
  f32 cos;
  f32 best;
  u16 edge;
  u16 end;
  f32 point[3];
};
cNearestQuery g_Nearest;

const f32* NodePos(u32 v) { return g_aMapNodes[v].m_afPos; }

// Walks the tree from slot 0 and accepts it only if every reachable node is live, finite and
// reached once, which lets the queries follow child and item numbers without checks of their own.
// Leaf items are compared with g_nMapNodes, so a tree read before its graph would be refused.
bool CheckTree() {
  if (!(g_anBspSlotWords[0] & 1)) return false;
  std::vector<u8> seen(BSP_NODE_CAPACITY, 0);
  std::vector<u32> stack;
  stack.push_back(0);
  seen[0] = 1;
  u32 highest = 0;
  while (!stack.empty()) {
    const u32 i = stack.back();
    stack.pop_back();
    highest = std::max(highest, i);
    const cBspNode& n = g_aBspNodes[i];
    if (!IsFinite3(n.m_afNormal) || !IsFinite3(n.m_afFrontCentre) ||
        !IsFinite3(n.m_afBackCentre) || !std::isfinite(n.m_fFrontCos) || !std::isfinite(n.m_fBackCos))
      return false;
    if (n.IsLeaf()) {
      if (u64(n.FirstItem()) + n.ItemCount() > BSP_LEAF_ITEM_CAPACITY) return false;
      for (u32 k = 0; k < n.ItemCount(); ++k)
        if (g_anBspLeafItems[n.FirstItem() + k] >= g_nMapNodes) return false;
      continue;
    }
    const u32 kids[2] = {n.m_nFront, n.m_nBack};
    for (u32 c : kids) {
      // Child 0 would be the root again; a node reached twice would make a cycle or a shared subtree.
      if (c == 0 || c >= BSP_NODE_CAPACITY || !(g_anBspSlotWords[c] & 1) || seen[c]) return false;
      seen[c] = 1;
      stack.push_back(c);
    }
  }
  // Live slots that the root does not reach are ignored here.
  g_nBspNodes = highest + 1;
  return true;
}

}  // namespace

void ClearCoastBsp() {
  std::memset(g_aBspNodes, 0, sizeof(g_aBspNodes));
  std::memset(g_anBspSlotWords, 0, sizeof(g_anBspSlotWords));
  std::memset(g_anBspLeafItems, 0, sizeof(g_anBspLeafItems));
  g_nBspNodes = 0;
  g_nBspLiveCount = g_nBspHighest = g_nBspSpare = 0;
}

// Reads from the current file position and leaves closing to the caller. On failure the tree is
// empty and the reason is stored through problem, if given; on success the reason is set to null.
bool ReadCoastBsp(FILE* file, const char** problem) {
  ClearCoastBsp();
  const char* unused;
  // Binding to a local when the caller passes null lets the code below set the reason without
  // testing each time.
  const char*& why = problem != nullptr ? *problem : unused;
  why = "too large for the memory left";
  u8* buf = static_cast<u8*>(std::malloc(BSP_FILE_BYTES + 1));
  if (!buf) return false;
  // Asking for one byte more than the format holds is what tells a file that is too long from one
  // of the exact size.
  const u32 got = ReadFileBytes(file, buf, BSP_FILE_BYTES + 1);
  bool ok = got == BSP_FILE_BYTES;
  // With the right size the text about damage is only provisional: it stands if CheckTree fails
  // and is cleared otherwise.
  why = got < BSP_FILE_BYTES ? "too short" : got > BSP_FILE_BYTES ? "too long" : "refused: its tree is damaged";
  if (ok) {
    for (u32 i = 0; i < BSP_NODE_CAPACITY; ++i) {
      cFieldReader r{buf + i * BSP_NODE_RECORD_BYTES};
      VisitBspNode(r, g_aBspNodes[i]);
    }
    const u8* p = buf + BSP_NODE_CAPACITY * BSP_NODE_RECORD_BYTES;
    GetU32Array(p, g_anBspSlotWords, BSP_NODE_CAPACITY);
    p += BSP_NODE_CAPACITY * 4;
    g_nBspLiveCount = GetU32(p);
    g_nBspHighest = GetU32(p + 4);
    g_nBspSpare = GetU32(p + 8);
    // The leaf items begin at a fixed offset, not straight after the last word read through p.
    GetU16Array(buf + BSP_POOL_BLOCK_BYTES, g_anBspLeafItems, BSP_LEAF_ITEM_CAPACITY);
    ok = CheckTree();
  }
  std::free(buf);
  if (!ok) {
    ClearCoastBsp();
    DebugPrint("bsp: file refused\n");
  } else {
    why = nullptr;
  }
  return ok;
}

bool LoadCoastBsp(const char* path) {
  FILE* f = OpenFileRead(path);
  if (!f) {
    ClearCoastBsp();
    ReportDataFileProblem(path, "missing");
    return false;
  }
  const char* problem = nullptr;
  const bool ok = ReadCoastBsp(f, &problem);
  std::fclose(f);
  if (!ok) ReportDataFileProblem(path, "%s", problem);
  return ok;
}

bool WriteCoastBsp(const char* path) {
  // Zeroed memory gives bytes that no field covers a fixed value in the written file.
  u8* buf = static_cast<u8*>(std::calloc(BSP_FILE_BYTES, 1));
  if (!buf) return false;
  for (u32 i = 0; i < BSP_NODE_CAPACITY; ++i) {
    cFieldWriter w{buf + i * BSP_NODE_RECORD_BYTES};
    VisitBspNode(w, g_aBspNodes[i]);
  }
  u8* p = buf + BSP_NODE_CAPACITY * BSP_NODE_RECORD_BYTES;
  PutU32Array(p, g_anBspSlotWords, BSP_NODE_CAPACITY);
  p += BSP_NODE_CAPACITY * 4;
  PutU32(p, g_nBspLiveCount);
  PutU32(p + 4, g_nBspHighest);
  PutU32(p + 8, g_nBspSpare);
  PutU16Array(buf + BSP_POOL_BLOCK_BYTES, g_anBspLeafItems, BSP_LEAF_ITEM_CAPACITY);
  const bool ok = nav::WriteWholeFile(path, buf, BSP_FILE_BYTES);
  std::free(buf);
  return ok;
}

// --- Building ---------------------------------------------------------------------------------

namespace {

struct cBuildState {
  u32 nodes;
  u32 items;
  u32 leafEdges;  // a set of at most this many edges becomes a leaf
  bool failed;
};

// Leaf sizes tried in turn: small leaves make fast queries, but a long coastline needs larger ones
// to fit the node pool and the leaf item table (a leaf holds at most 1023 items).
constexpr u32 kLeafEdgeSizes[] = {12, 16, 24, 32, 48, 64, 96, 128, 192, 256, 384, 512, 768, 1023};

// Bounding cap of a set of edges: centre the normalised sum of their ends, radius the widest end.
// A cap wider than a hemisphere is not convex, so it becomes the whole sphere.
void EdgeCap(const std::vector<u16>& edges, f32 centre[3], f32* cosr) {
  // Summed in double precision, since ends spread around the globe may nearly cancel.
  f64 s[3] = {0, 0, 0};
  for (u16 e : edges) {
    const f32* a = NodePos(e);
    const f32* b = NodePos(g_aMapNodes[e].m_nNext);
    for (int k = 0; k < 3; ++k) s[k] += f64(a[k]) + f64(b[k]);
  }
  f64 l = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
  // When the ends cancel out there is no meaningful centre, so any axis will do with cosine -1,
  // the whole sphere.
  if (l < 1e-9) {
    centre[0] = 0, centre[1] = 0, centre[2] = 1;
    *cosr = -1.0f;
    return;
  }
  for (int k = 0; k < 3; ++k) centre[k] = f32(s[k] / l);
  // The smallest dot product belongs to the farthest end. For example 0.9 is about 0.4510 radians,
  // 0.4511 with the slack, and is stored as about 0.89996, a slightly wider cap.
  f32 mn = 1.0f;
  for (u16 e : edges) {
    mn = std::min(mn, Dot3(centre, NodePos(e)));
    mn = std::min(mn, Dot3(centre, NodePos(g_aMapNodes[e].m_nNext)));
  }
  // A little slack for rounding in the overlap tests.
  const f32 ang = std::acos(std::max(-1.0f, std::min(1.0f, mn))) + 1e-4f;
  *cosr = ang >= 1.5f ? -1.0f : std::cos(ang);
}

// Takes a slot for this set of edges, then fills it as a leaf or splits it and recurses. Slots are
// handed out parent first, so the root is 0 and a front child is its parent's index plus one. Once
// st.failed is set the returned index means nothing, and the caller throws the whole tree away.
u32 BuildNode(std::vector<u16>& edges, cBuildState& st, u32 depth) {
  if (st.failed) return 0;  // this leaf size has already failed: stop early
  if (st.nodes >= BSP_NODE_CAPACITY) {
    st.failed = true;
    return 0;
  }
  const u32 idx = st.nodes++;
  // Bit 0 marks the slot as live, which CheckTree demands of each node it reaches.
  g_anBspSlotWords[idx] = (1u << 1) | 1u;
  cBspNode& node = g_aBspNodes[idx];
  std::memset(&node, 0, sizeof(node));
  auto makeLeaf = [&]() {
    if (st.items + edges.size() > BSP_LEAF_ITEM_CAPACITY || edges.size() > 1023) {
      st.failed = true;
      return idx;
    }
    // The first item goes in the low 22 bits and the count in the 10 above, hence the limit of
    // 1023. Twelve edges starting at item 100 give 12 * 4194304 + 100 = 50331748. A back child of
    // 0 can't be confused with a real one, since slot 0 is the root.
    node.m_nFront = st.items | (u32(edges.size()) << 22);
    node.m_nBack = 0;
    for (u16 e : edges) g_anBspLeafItems[st.items++] = e;
    return idx;
  };
  // The depth limit ends branches that keep splitting badly. Such a leaf may exceed leafEdges, and
  // past 1023 edges it fails this leaf size.
  if (edges.size() <= st.leafEdges || depth > 40) return makeLeaf();
  // Split across the widest spread of the edge midpoints in the tangent plane at their centre.
  f32 c[3];
  f32 cosr;
  EdgeCap(edges, c, &cosr);
  f32 u[3], v[3];
  // This fixed vector only seeds a direction perpendicular to c; u and v then span the tangent
  // plane.
  const f32 k[3] = {0.13f, 0.77f, 0.5324320f};
  Cross3(c, k, u);
  ScaleToUnit3(u);
  Cross3(c, u, v);
  ScaleToUnit3(v);
  f64 suu = 0, suv = 0, svv = 0;
  for (u16 e : edges) {
    f32 m[3];
    const f32* a = NodePos(e);
    const f32* b = NodePos(g_aMapNodes[e].m_nNext);
    for (int q = 0; q < 3; ++q) m[q] = a[q] + b[q];
    ScaleToUnit3(m);
    const f64 x = Dot3(m, u), y = Dot3(m, v);
    suu += x * x;
    suv += x * y;
    svv += y * y;
  }
  // Angle of the main axis of the spread, measured from u. With suv = 0, suu = 3 and svv = 1 it is
  // 0 and n is u; with suu = 1 and svv = 3 it is a quarter turn and n is v.
  const f64 ang = 0.5 * std::atan2(2.0 * suv, suu - svv);
  f32 n[3];
  for (int q = 0; q < 3; ++q) n[q] = f32(std::cos(ang) * u[q] + std::sin(ang) * v[q]);
  ScaleToUnit3(n);
  // The plane passes through the median of the midpoints along n: tilt it about the axis n x c.
  std::vector<f32> proj;
  proj.reserve(edges.size());
  for (u16 e : edges) {
    f32 m[3];
    const f32* a = NodePos(e);
    const f32* b = NodePos(g_aMapNodes[e].m_nNext);
    for (int q = 0; q < 3; ++q) m[q] = a[q] + b[q];
    ScaleToUnit3(m);
    // The angle of the midpoint away from c towards n, seen in the plane of those two.
    proj.push_back(std::atan2(Dot3(m, n), Dot3(m, c)));
  }
  std::vector<f32> sorted = proj;
  std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
  const f32 tilt = sorted[sorted.size() / 2];
  f32 normal[3];
  // A point at angle t has a dot product with this normal proportional to sin(t - tilt), so the
  // median midpoint lies on the plane and larger angles fall in front.
  for (int q = 0; q < 3; ++q) normal[q] = std::cos(tilt) * n[q] - std::sin(tilt) * c[q];
  ScaleToUnit3(normal);
  // The two lists together exceed the edge count by the number of straddling edges. With 100 edges
  // the limit below is 152, so 53 straddlers make a leaf. An empty side also ends the split,
  // because the other child would only repeat this set.
  std::vector<u16> front, back;
  for (u16 e : edges) {
    const f32 da = Dot3(normal, NodePos(e));
    const f32 db = Dot3(normal, NodePos(g_aMapNodes[e].m_nNext));
    // An edge that straddles the plane lives on both sides.
    if (da >= 0.0f || db >= 0.0f) front.push_back(e);
    if (da < 0.0f || db < 0.0f) back.push_back(e);
  }
  // A plane that most edges straddle is not worth a node, unless the set is too large for a leaf.
  if (front.empty() || back.empty() ||
      (front.size() + back.size() > edges.size() * 3 / 2 + 2 && edges.size() <= 1023))
    return makeLeaf();
  Copy3(node.m_afNormal, normal);
  EdgeCap(front, node.m_afFrontCentre, &node.m_fFrontCos);
  EdgeCap(back, node.m_afBackCentre, &node.m_fBackCos);
  // Frees this list before going deeper, so memory is not held for every ancestor. The caller's
  // vector comes back empty after a split.
  edges.clear();
  edges.shrink_to_fit();
  const u32 f = BuildNode(front, st, depth + 1);
  const u32 b = BuildNode(back, st, depth + 1);
  g_aBspNodes[idx].m_nFront = f;
  g_aBspNodes[idx].m_nBack = b;
  return idx;
}

}  // namespace

// Tries the leaf sizes from small to large and keeps the first tree that fits. The outputs are
// optional and written only on success; with an empty graph or no fitting size it returns false
// and leaves no tree.
bool BuildCoastBspFromGraph(u32* leafEdges, u32* leafItems) {
  ClearCoastBsp();
  if (g_nMapNodes == 0) return false;
  for (u32 size : kLeafEdgeSizes) {
    // Refilled for each size, since BuildNode empties the list it is given.
    std::vector<u16> edges(g_nMapNodes);
    for (u32 i = 0; i < g_nMapNodes; ++i) edges[i] = u16(i);
    cBuildState st{0, 0, size, false};
    BuildNode(edges, st, 0);
    if (st.failed) {
      ClearCoastBsp();
      continue;
    }
    g_nBspLiveCount = st.nodes;
    g_nBspHighest = st.nodes - 1;
    g_nBspNodes = st.nodes;
    if (leafEdges) *leafEdges = size;
    if (leafItems) *leafItems = st.items;
    return true;
  }
  DebugPrint("bsp: %u edges do not fit %u nodes and %u leaf items\n", g_nMapNodes, BSP_NODE_CAPACITY,
             BSP_LEAF_ITEM_CAPACITY);
  return false;
}

// --- Queries ----------------------------------------------------------------------------------

void TraverseCoastBsp(const f32 a[3], const f32 b[3], const cBspNode* node, BspLeafCallback callback,
                      i32 slot) {
  // Depth-first with an explicit stack of segment pieces; the tree is at most a few dozen deep.
  struct cPiece {
    const cBspNode* node;
    f32 a[3];
    f32 b[3];
  };
  cPiece stack[128];
  u32 top = 0;
  stack[top].node = node;
  Copy3(stack[top].a, a);
  Copy3(stack[top].b, b);
  ++top;
  while (top) {
    // Copied out, because the pushes below reuse this stack entry.
    const cPiece p = stack[--top];
    const cBspNode* n = p.node;
    if (n->IsLeaf()) {
      callback(n, slot);
      continue;
    }
    const f32 da = Dot3(n->m_afNormal, p.a);
    const f32 db = Dot3(n->m_afNormal, p.b);
    const cBspNode* front = &g_aBspNodes[n->m_nFront];
    const cBspNode* back = &g_aBspNodes[n->m_nBack];
    if (top + 2 > 128) continue;  // cannot happen with a checked tree of sane depth
    if (da >= 0.0f && db >= 0.0f) {
      stack[top++] = {front, {p.a[0], p.a[1], p.a[2]}, {p.b[0], p.b[1], p.b[2]}};
    } else if (da < 0.0f && db < 0.0f) {
      stack[top++] = {back, {p.a[0], p.a[1], p.a[2]}, {p.b[0], p.b[1], p.b[2]}};
    } else {
      f32 m[3];
      if (da >= 0.0f) {
        // Both weights are positive and the normal's dot product with m cancels. With da = 0.2 and
        // db = -0.1, m is 0.2b + 0.1a, which gives -0.02 + 0.02 = 0, so m lies on the plane
        // between the ends.
        for (int k = 0; k < 3; ++k) m[k] = p.b[k] * da - p.a[k] * db;
        ScaleToUnit3(m);
        // Pushed back first so the front piece is walked first.
        stack[top++] = {back, {m[0], m[1], m[2]}, {p.b[0], p.b[1], p.b[2]}};
        stack[top++] = {front, {p.a[0], p.a[1], p.a[2]}, {m[0], m[1], m[2]}};
      } else {
        for (int k = 0; k < 3; ++k) m[k] = p.a[k] * db - p.b[k] * da;
        ScaleToUnit3(m);
        stack[top++] = {back, {m[0], m[1], m[2]}, {p.a[0], p.a[1], p.a[2]}};
        // The front piece is walked first even though a is behind the plane, so leaves do not
        // arrive in order from a to b.
        stack[top++] = {front, {p.b[0], p.b[1], p.b[2]}, {m[0], m[1], m[2]}};
      }
    }
  }
}

namespace {

void BlockedLeaf(const cBspNode* leaf, i32 slot) {
  cSegmentQuery& q = g_aSegmentQuery[slot];
  // The traversal can't be stopped from a callback, so once a crossing is found the remaining
  // leaves return at once.
  if (q.blocked) return;
  for (u32 k = 0; k < leaf->ItemCount(); ++k) {
    const u16 e = g_anBspLeafItems[leaf->FirstItem() + k];
    const f32* c = NodePos(e);
    const f32* d = NodePos(g_aMapNodes[e].m_nNext);
    if (DoGreatCircleSegmentsCross(q.a[0], q.a[1], q.a[2], q.b[0], q.b[1], q.b[2], c[0], c[1], c[2], d[0], d[1],
                                   d[2])) {
      q.blocked = 1;
      return;
    }
  }
}

void CrossingLeaf(const cBspNode* leaf, i32 slot) {
  cSegmentQuery& q = g_aSegmentQuery[slot];
  for (u32 k = 0; k < leaf->ItemCount(); ++k) {
    const u16 e = g_anBspLeafItems[leaf->FirstItem() + k];
    const f32* c = NodePos(e);
    const f32* d = NodePos(g_aMapNodes[e].m_nNext);
    f32 x[3];
    if (IntersectGreatCircleSegments(q.a[0], q.a[1], q.a[2], q.b[0], q.b[1], q.b[2], c[0], c[1], c[2], d[0], d[1],
                                     d[2], x)) {
      // Leaves come in no order of distance, so each crossing is compared with the best. An edge
      // met again in another leaf changes nothing.
      const f32 dist = Dist3(x, q.a);
      if (dist < q.best) {
        q.best = dist;
        Copy3(q.point, x);
      }
    }
  }
}

bool HasTree() { return g_nBspNodes > 0 && g_nMapNodes > 0; }

}  // namespace

// Without a tree, or with a slot out of range, the answer is false, the same as for a clear
// segment.
bool IsSegmentBlockedByCoast(const f32 a[3], const f32 b[3], i32 slot) {
  if (!HasTree() || slot < 0 || slot >= THREAD_SLOT_COUNT) return false;
  cSegmentQuery& q = g_aSegmentQuery[slot];
  Copy3(q.a, a);
  Copy3(q.b, b);
  q.blocked = 0;
  TraverseCoastBsp(a, b, &g_aBspNodes[0], BlockedLeaf, slot);
  return q.blocked != 0;
}

bool FindNearestCoastCrossing(const f32 a[3], const f32 b[3], f32 out[3], i32 slot) {
  if (!HasTree() || slot < 0 || slot >= THREAD_SLOT_COUNT) return false;
  cSegmentQuery& q = g_aSegmentQuery[slot];
  Copy3(q.a, a);
  Copy3(q.b, b);
  q.best = 999.9f;
  TraverseCoastBsp(a, b, &g_aBspNodes[0], CrossingLeaf, slot);
  // Straight distances between points on the unit sphere are at most 2, so anything under 10 means
  // a crossing replaced the starting 999.9. Otherwise out is left untouched.
  if (q.best < 10.0f) {
    Copy3(out, q.point);
    return true;
  }
  return false;
}

namespace {

// Recurses into the front child and loops on to the back one. Each point found narrows the cone,
// so the back test, made after the front is finished, can reject more.
void NearestDescend(u32 idx) {
  const cRouteVertexState* st = GetRouteVertexStates(THREAD_SLOT_MAIN);
  for (;;) {
    const cBspNode& n = g_aBspNodes[idx];
    if (n.IsLeaf()) {
      cNearestQuery& q = g_Nearest;
      for (u32 k = 0; k < n.ItemCount(); ++k) {
        const u16 e = g_anBspLeafItems[n.FirstItem() + k];
        const u16 nx = g_aMapNodes[e].m_nNext;
        // The flag is read from the edge's first vertex only, and no edge is skipped on this
        // account when there are no vertex states.
        if (st && (st[e].m_nFlags & ROUTE_VERTEX_HIDDEN)) continue;
        if ((g_aMapNodes[e].m_nLinksB & MAPNODE_SHORT_LAND_OFFSET) &&
            (g_aMapNodes[nx].m_nLinksB & MAPNODE_SHORT_LAND_OFFSET))
          continue;
        const f32* a = NodePos(e);
        const f32* b = NodePos(nx);
        f32 pt[3];
        i32 code;
        const f32 ang = AngleToGreatCircleSegment(a[0], a[1], a[2], b[0], b[1], b[2], q.pos[0], q.pos[1], q.pos[2],
                                                  pt, 4.0f, &code);
        if (code == ARC_CODE_FAR) continue;
        if (ang < q.best) {
          q.best = ang;
          q.cos = Dot3(q.pos, pt);
          q.edge = e;
          Copy3(q.point, pt);
          // No vertex is given when the nearest point lies within the edge; otherwise it is the
          // end that the point falls on.
          q.end = code == ARC_CODE_INSIDE ? MAP_NO_VERTEX : (code == ARC_CODE_END_A ? e : nx);
        }
      }
      return;
    }
    const cNearestQuery& q = g_Nearest;
    if (DoConesOverlap(n.m_afFrontCentre[0], n.m_afFrontCentre[1], n.m_afFrontCentre[2], n.m_fFrontCos, q.pos[0],
                       q.pos[1], q.pos[2], q.cos))
      NearestDescend(n.m_nFront);
    if (!DoConesOverlap(n.m_afBackCentre[0], n.m_afBackCentre[1], n.m_afBackCentre[2], n.m_fBackCos, q.pos[0],
                        q.pos[1], q.pos[2], g_Nearest.cos))
      return;
    idx = n.m_nBack;
  }
}

void CapDescend(u32 idx, i32 slot) {
  cSegmentQuery& q = g_aSegmentQuery[slot];
  for (;;) {
    const cBspNode& n = g_aBspNodes[idx];
    if (n.IsLeaf()) {
      for (u32 k = 0; k < n.ItemCount(); ++k) {
        const u16 e = g_anBspLeafItems[n.FirstItem() + k];
        // Testing the first vertex is enough in a built tree, where every vertex starts an edge of
        // its own. A vertex whose edge lies in several leaves may be listed repeatedly, and once
        // capacity is reached further ones are dropped.
        if (Dot3(q.capCentre, NodePos(e)) >= q.capCos && q.capCount < q.capCapacity) q.capOut[q.capCount++] = e;
      }
      return;
    }
    if (DoConesOverlap(n.m_afFrontCentre[0], n.m_afFrontCentre[1], n.m_afFrontCentre[2], n.m_fFrontCos,
                       q.capCentre[0], q.capCentre[1], q.capCentre[2], q.capCos))
      CapDescend(n.m_nFront, slot);
    if (!DoConesOverlap(n.m_afBackCentre[0], n.m_afBackCentre[1], n.m_afBackCentre[2], n.m_fBackCos, q.capCentre[0],
                        q.capCentre[1], q.capCentre[2], q.capCos))
      return;
    idx = n.m_nBack;
  }
}

}  // namespace

void FindNearestCoastPoint(const f32 pos[3], u16* edgeVertex, f32 out[3], u16* endVertex) {
  cNearestQuery& q = g_Nearest;
  Copy3(q.pos, pos);
  // Below any real cosine, so the cone starts unrestricted and closes as points are found.
  q.cos = -2.0f;
  q.best = 999.9f;
  q.edge = MAP_NO_VERTEX;
  q.end = MAP_NO_VERTEX;
  q.point[0] = q.point[1] = q.point[2] = 0.0f;
  if (HasTree()) NearestDescend(0);
  *edgeVertex = q.edge;
  *endVertex = q.end;
  Copy3(out, q.point);
}

// The radius is an angle in radians, and centre need not be of unit length, as a scaled copy is
// used. The count includes repeats and never exceeds capacity.
void CollectCoastVerticesInCap(const f32 centre[3], f32 radius, u16* out, u32* count, u32 capacity, i32 slot) {
  *count = 0;
  if (!HasTree() || slot < 0 || slot >= THREAD_SLOT_COUNT) return;
  cSegmentQuery& q = g_aSegmentQuery[slot];
  Copy3(q.capCentre, centre);
  ScaleToUnit3(q.capCentre);
  q.capCos = std::cos(radius);
  q.capOut = out;
  q.capCount = 0;
  q.capCapacity = capacity;
  CapDescend(0, slot);
  *count = q.capCount;
}
