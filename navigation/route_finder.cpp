#include "navigation/route_finder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/clocks.h"
#include "core/debug.h"
#include "core/globe_geometry.h"
#include "render/globe_arcs.h"
#include "navigation/coast_bsp.h"
#include "navigation/map_graph.h"
#include "navigation/nav_local.h"
#include "navigation/visibility.h"

struct cRouteBucket {
  u32 m_nKey;
  cRouteVertexState* m_pFirst;
  cRouteBucket* m_pNext;
  cRouteBucket* m_pPrev;
  u32 m_nCount;
};

namespace {

constexpr u32 kBucketSplit = 41;
constexpr u32 kBucketKeep = 20;

struct cRouteCacheEntry {
  f32 start[3];
  f32 destination[3];
  u8 sea;
  u8 result;
  cRoute route;
  u32 lastUse;  // 0 = empty
};

// One thread slot's search scratch: its vertex states, its open list and bucket pool, its lists of
// A whole-map sweep's result: the vertices seen from a point (bit for bit) on one side.
struct cSweepMemory {
  u32 lastUse = 0;  // 0: empty
  bool sea = false;
  f32 point[3] = {};
  u32 count = 0;
  u16 list[ROUTE_VISIBLE_CAPACITY];
};
constexpr u32 kSweepMemories = 8;

// visible vertices and its route cache. Sized once when the map is loaded.
struct cRouteSlot {
  cRouteVertexState* states = nullptr;
  u32* floodCopy = nullptr;
  // Floods without a goal: every vertex's cost side by side, and a radix heap of (cost, vertex)
  // keys (bucket k holds the costs whose highest bit apart from the last cost taken is bit k - 1),
  // in which a vertex whose cost fell since its key went in is passed over.
  u32* floodCost = nullptr;
  std::vector<u64> floodBuckets[33];
  // Inside a batch of floods: per medium (land, sea) each vertex's neighbours and edge costs side
  // by side (target | cost << 16), made by the first flood of the batch that needs them.
  bool batch = false;
  bool batchBuilt[2] = {false, false};
  const cRouteSlot* batchOwner = nullptr;  // the slot whose copies this one reads, else its own
  std::vector<u32> batchFirst[2];
  std::vector<u32> batchEdges[2];
  u16* capList = nullptr;
  u32 capCapacity = 0;
  u16 startList[ROUTE_VISIBLE_CAPACITY];
  u16 destList[ROUTE_VISIBLE_CAPACITY];
  u16 nearList[VISIBILITY_NEAR_CAPACITY];
  cRouteVertexState listHead;  // m_pNext is the first open vertex
  cRouteBucket bucketHead;     // m_pNext is the first bucket
  cRouteBucket buckets[ROUTE_BUCKET_CAPACITY];
  cRouteBucket* freeBuckets[ROUTE_BUCKET_CAPACITY];
  u32 freeCount = 0;
  bool overflow = false;
  cRouteCacheEntry cache[ROUTE_CACHE_ENTRIES];
  cRouteCounters counters{};
  u32 cacheTime = 0;
  // The last few whole-map sweeps of the searches: a search's ends are often those of one just
  // before (armies following one target plan to the same point, tick after tick; enough are kept
  // that the starts of a few such searches do not push the target's out). The graph stays as it
  // is until the next load, which forgets them.
  cSweepMemory sweeps[kSweepMemories];
  u32 sweepUses = 0;
};
cRouteSlot g_aRouteSlots[THREAD_SLOT_COUNT];

bool ValidSlot(i32 slot) { return slot >= 0 && slot < THREAD_SLOT_COUNT; }

const f32* Pos(u32 v) { return g_aMapNodes[v].m_afPos; }
u32 IndexOf(const cRouteSlot& s, const cRouteVertexState* v) { return u32(v - s.states); }

void ResetBuckets(cRouteSlot& s) {
  s.freeCount = 0;
  for (u32 i = ROUTE_BUCKET_CAPACITY; i-- > 0;) s.freeBuckets[s.freeCount++] = &s.buckets[i];
  s.bucketHead = cRouteBucket{0, nullptr, nullptr, nullptr, 0};
  s.listHead.m_pNext = nullptr;
  s.listHead.m_pPrev = nullptr;
  s.overflow = false;
}

cRouteBucket* AllocBucket(cRouteSlot& s) {
  if (s.freeCount == 0) {
    s.overflow = true;
    return nullptr;
  }
  cRouteBucket* b = s.freeBuckets[--s.freeCount];
  *b = cRouteBucket{0, nullptr, nullptr, nullptr, 0};
  return b;
}

void FreeBucket(cRouteSlot& s, cRouteBucket* b) { s.freeBuckets[s.freeCount++] = b; }

void LinkAfter(cRouteVertexState* at, cRouteVertexState* v) {
  v->m_pPrev = at;
  v->m_pNext = at->m_pNext;
  if (at->m_pNext) at->m_pNext->m_pPrev = v;
  at->m_pNext = v;
}

// Inserts into the open list in ascending cost (equal costs behind those already there). False
// when the bucket pool ran out.
bool InsertOpen(cRouteSlot& s, cRouteVertexState* v) {
  cRouteBucket* b = s.bucketHead.m_pNext;
  if (!b) {
    b = AllocBucket(s);
    if (!b) return false;
    b->m_nKey = v->m_nCost;
    b->m_pFirst = v;
    b->m_nCount = 1;
    b->m_pPrev = &s.bucketHead;
    s.bucketHead.m_pNext = b;
    v->m_pBucket = b;
    LinkAfter(&s.listHead, v);
    return true;
  }
  while (b->m_pNext && b->m_pNext->m_nKey <= v->m_nCost) b = b->m_pNext;
  if (v->m_nCost < b->m_pFirst->m_nCost) {
    LinkAfter(b->m_pFirst->m_pPrev, v);
    b->m_pFirst = v;
  } else {
    cRouteVertexState* x = b->m_pFirst;
    while (x->m_pNext && x->m_pNext->m_pBucket == b && x->m_pNext->m_nCost <= v->m_nCost) x = x->m_pNext;
    LinkAfter(x, v);
  }
  v->m_pBucket = b;
  if (++b->m_nCount >= kBucketSplit) {
    cRouteBucket* nb = AllocBucket(s);
    if (!nb) return false;
    cRouteVertexState* x = b->m_pFirst;
    for (u32 i = 0; i < kBucketKeep; ++i) x = x->m_pNext;
    nb->m_nKey = x->m_nCost;
    nb->m_pFirst = x;
    nb->m_nCount = b->m_nCount - kBucketKeep;
    b->m_nCount = kBucketKeep;
    for (u32 i = 0; i < nb->m_nCount; ++i, x = x->m_pNext) x->m_pBucket = nb;
    nb->m_pPrev = b;
    nb->m_pNext = b->m_pNext;
    if (b->m_pNext) b->m_pNext->m_pPrev = nb;
    b->m_pNext = nb;
  }
  return true;
}

void RemoveOpen(cRouteSlot& s, cRouteVertexState* v) {
  cRouteBucket* b = v->m_pBucket;
  if (b) {
    if (--b->m_nCount == 0) {
      b->m_pPrev->m_pNext = b->m_pNext;
      if (b->m_pNext) b->m_pNext->m_pPrev = b->m_pPrev;
      FreeBucket(s, b);
    } else if (b->m_pFirst == v) {
      b->m_pFirst = v->m_pNext;
    }
  }
  if (v->m_pPrev) v->m_pPrev->m_pNext = v->m_pNext;
  if (v->m_pNext) v->m_pNext->m_pPrev = v->m_pPrev;
  v->m_pPrev = v->m_pNext = nullptr;
  v->m_pBucket = nullptr;
}

// Lowers a vertex's cost, moving it in the open list. False on bucket overflow.
bool LowerCost(cRouteSlot& s, u32 w, u32 cost) {
  cRouteVertexState* v = &s.states[w];
  if (v->m_nCost != ROUTE_COST_UNREACHABLE && v->m_pPrev) RemoveOpen(s, v);
  v->m_nCost = cost;
  return InsertOpen(s, v);
}

void StartSearch(cRouteSlot& s) {
  const u32 n = g_nMapNodes;
  for (u32 i = 0; i < n; ++i) {
    cRouteVertexState& v = s.states[i];
    v.m_pPrev = v.m_pNext = nullptr;
    v.m_pBucket = nullptr;
    v.m_nCost = ROUTE_COST_UNREACHABLE;
  }
  ResetBuckets(s);
}

bool Relax(cRouteSlot& s, u32 u, bool sea) {
  const cMapNode& m = g_aMapNodes[u];
  const u32 c = s.states[u].m_nCost;
  if (c + m.m_nPrevCost < s.states[m.m_nPrev].m_nCost && !LowerCost(s, m.m_nPrev, c + m.m_nPrevCost)) return false;
  if (c + m.m_nNextCost < s.states[m.m_nNext].m_nCost && !LowerCost(s, m.m_nNext, c + m.m_nNextCost)) return false;
  const u32 b = m.LinkBegin(sea), e = b + m.LinkCount(sea);
  for (u32 k = b; k < e; ++k) {
    const u32 w = g_anMapLinkTargets[k];
    const u32 nc = c + g_anMapLinkCosts[k];
    if (nc < s.states[w].m_nCost && !LowerCost(s, w, nc)) return false;
  }
  return true;
}

void Seed(cRouteSlot& s, u32 v, const f32 origin[3]) {
  const u32 c = nav::StraightCost(Pos(v), origin);
  if (c < s.states[v].m_nCost) LowerCost(s, v, c);
}

// Visible vertices of a point, restricted to the cap list when one is given.
void Visible(cRouteSlot& s, const f32 p[3], u16* out, u32* count, bool sea, const u16* cap, u32 capCount,
             u16* nearOut, u32* nearCount, i32 slot) {
  FindVisibleCoastVertices(p, out, ROUTE_VISIBLE_CAPACITY, count, sea, cap, capCount, nearOut, nearCount, slot);
  (void)s;
}

// A whole-map sweep from p, taken from the slot's memory of recent ones when it holds p's.
void VisibleWholeMap(cRouteSlot& s, const f32 p[3], u16* out, u32* count, bool sea, i32 slot) {
  cSweepMemory* pick = &s.sweeps[0];
  for (cSweepMemory& m : s.sweeps) {
    if (m.lastUse && m.sea == sea && std::memcmp(m.point, p, sizeof(m.point)) == 0) {
      m.lastUse = ++s.sweepUses;
      std::memcpy(out, m.list, m.count * sizeof(u16));
      *count = m.count;
      return;
    }
    if (m.lastUse < pick->lastUse) pick = &m;
  }
  Visible(s, p, out, count, sea, nullptr, 0, nullptr, nullptr, slot);
  pick->lastUse = ++s.sweepUses;
  pick->sea = sea;
  std::memcpy(pick->point, p, sizeof(pick->point));
  pick->count = *count;
  std::memcpy(pick->list, out, *count * sizeof(u16));
}

void ForgetSweeps(cRouteSlot& s) {
  for (cSweepMemory& m : s.sweeps) m.lastUse = 0;
  s.sweepUses = 0;
}

u32 CacheNow(i32 slot) {
  // The computer-player slot works on a snapshot: its cache is stamped with the snapshot's time.
  const u32 t = slot == THREAD_SLOT_AI ? g_aRouteSlots[slot].cacheTime : g_GameClock.timeMs;
  return t == 0 ? 1 : t;
}

}  // namespace

// --- cRoute -----------------------------------------------------------------------------------

void cRoute::Clear() {
  for (u32 i = 0; i < ROUTE_MAX_VERTICES; ++i) m_anVertices[i] = MAP_NO_VERTEX;
}

void cRoute::GetCurrentWaypoint(f32 out[3], bool sea) const {
  const u16 v = m_anVertices[0];
  if (v == MAP_NO_VERTEX || v >= g_nMapNodes) {
    Copy3(out, m_afDestination);
    return;
  }
  if (sea) GetCoastVertexSeaPoint(v, out);
  else GetCoastVertexLandPoint(v, out);
}

bool cRoute::PopWaypoint() {
  if (m_anVertices[0] == MAP_NO_VERTEX) return true;
  for (u32 i = 0; i + 1 < ROUTE_MAX_VERTICES; ++i) m_anVertices[i] = m_anVertices[i + 1];
  m_anVertices[ROUTE_MAX_VERTICES - 1] = MAP_NO_VERTEX;
  return false;
}

i32 cRoute::CountWaypoints() const {
  i32 i = 0;
  while (i < i32(ROUTE_MAX_VERTICES) && m_anVertices[i] != MAP_NO_VERTEX) ++i;
  return i - 1;
}

f32 cRoute::GetLength(const f32 from[3]) const {
  f32 len = 0.0f;
  const f32* p = from;
  for (u32 i = 0; i < ROUTE_MAX_VERTICES && m_anVertices[i] != MAP_NO_VERTEX; ++i) {
    if (m_anVertices[i] >= g_nMapNodes) break;
    const f32* q = Pos(m_anVertices[i]);
    len += Dist3(p, q);
    p = q;
  }
  return len + Dist3(p, m_afDestination);
}

void cRoute::GetPointAtDistance(const f32 start[3], f32 distance, f32 out[3]) const {
  const f32* pts[ROUTE_MAX_VERTICES + 2];
  u32 n = 0;
  pts[n++] = start;
  for (u32 i = 0; i < ROUTE_MAX_VERTICES && m_anVertices[i] != MAP_NO_VERTEX && m_anVertices[i] < g_nMapNodes; ++i)
    pts[n++] = Pos(m_anVertices[i]);
  pts[n++] = m_afDestination;
  f32 left = distance;
  for (u32 i = n - 1; i > 0; --i) {
    const f32* b = pts[i];
    const f32* a = pts[i - 1];
    const f32 leg = Dist3(a, b);
    if (leg >= left && leg > 0.0f) {
      const f32 t = left / leg;
      for (int k = 0; k < 3; ++k) out[k] = b[k] + (a[k] - b[k]) * t;
      return;
    }
    left -= leg;
  }
  Copy3(out, start);
}

void cRoute::Draw(const f32 from[3], const f32 colourA[4], const f32 colourB[4], i32 layer) const {
  const f32* p = from;
  for (u32 i = 0; i <= ROUTE_MAX_VERTICES; ++i) {
    const bool last = i == ROUTE_MAX_VERTICES || m_anVertices[i] == MAP_NO_VERTEX || m_anVertices[i] >= g_nMapNodes;
    const f32* q = last ? m_afDestination : Pos(m_anVertices[i]);
    DrawGreatCircleArc(p[0], p[1], p[2], q[0], q[1], q[2], layer, false, colourA, colourB, 0.25f, false, false, 0);
    if (last) return;
    p = q;
  }
}

// --- State ------------------------------------------------------------------------------------

void FreeRouteSearchState() {
  for (cRouteSlot& s : g_aRouteSlots) {
    std::free(s.states);
    std::free(s.floodCopy);
    std::free(s.floodCost);
    std::free(s.capList);
    s.states = nullptr;
    s.floodCopy = nullptr;
    s.floodCost = nullptr;
    ForgetSweeps(s);
    for (std::vector<u64>& b : s.floodBuckets) std::vector<u64>().swap(b);
    for (i32 m = 0; m < 2; ++m) {
      std::vector<u32>().swap(s.batchFirst[m]);
      std::vector<u32>().swap(s.batchEdges[m]);
    }
    s.batch = s.batchBuilt[0] = s.batchBuilt[1] = false;
    s.batchOwner = nullptr;
    s.capList = nullptr;
    s.capCapacity = 0;
  }
  FreeVisibilityBuffers();
}

void AllocRouteSearchState() {
  FreeRouteSearchState();
  const u32 n = g_nMapNodes;
  if (n == 0) return;
  for (cRouteSlot& s : g_aRouteSlots) {
    s.states = static_cast<cRouteVertexState*>(std::calloc(n, sizeof(cRouteVertexState)));
    s.floodCopy = static_cast<u32*>(std::calloc(n, sizeof(u32)));
    s.floodCost = static_cast<u32*>(std::calloc(n, sizeof(u32)));
    // The cap query returns every item of the leaves it reaches; leaves hold at most this many.
    s.capCapacity = BSP_LEAF_ITEM_CAPACITY;
    s.capList = static_cast<u16*>(std::calloc(s.capCapacity, sizeof(u16)));
    if (!s.states || !s.floodCopy || !s.floodCost || !s.capList) {
      FreeRouteSearchState();
      return;
    }
    for (u32 i = 0; i < n; ++i) s.states[i].m_nCost = ROUTE_COST_UNREACHABLE;
  }
  AllocVisibilityBuffers(n);
}

void ShutdownRouteFinder() { FreeRouteSearchState(); }

void ClearRouteCache() {
  for (cRouteSlot& s : g_aRouteSlots) {
    for (cRouteCacheEntry& e : s.cache) e.lastUse = 0;
    ForgetSweeps(s);
  }
}

cRouteVertexState* GetRouteVertexStates(i32 slot) { return ValidSlot(slot) ? g_aRouteSlots[slot].states : nullptr; }

void SetRouteCacheTime(i32 slot, u32 ms) {
  if (ValidSlot(slot)) g_aRouteSlots[slot].cacheTime = ms;
}

const cRouteCounters& GetRouteCounters(i32 slot) { return g_aRouteSlots[ValidSlot(slot) ? slot : 0].counters; }

// --- Searches ---------------------------------------------------------------------------------

bool FindRoute(const f32 startIn[3], const f32 destIn[3], cRoute* out, bool sea, f32 maxLen, i32 slot) {
  if (!ValidSlot(slot)) return false;
  cRouteSlot& s = g_aRouteSlots[slot];
  if (slot == THREAD_SLOT_MAIN) ++s.counters.m_nSearches;
  f32 start[3], dest[3];
  Copy3(start, startIn);
  Copy3(dest, destIn);
  ScaleToUnit3(start);
  ScaleToUnit3(dest);
  Copy3(out->m_afDestination, dest);
  out->Clear();
  if (!IsSegmentBlockedByCoast(start, dest, slot)) return true;
  if (!s.states) return false;
  StartSearch(s);

  u32 nD = 0, nS = 0;
  if (maxLen > 0.0f) {
    f32 mid[3] = {start[0] + dest[0], start[1] + dest[1], start[2] + dest[2]};
    ScaleToUnit3(mid);
    u32 capCount = 0;
    CollectCoastVerticesInCap(mid, maxLen * 0.5f, s.capList, &capCount, s.capCapacity, slot);
    Visible(s, dest, s.destList, &nD, sea, s.capList, capCount, nullptr, nullptr, slot);
    Visible(s, start, s.startList, &nS, sea, s.capList, capCount, nullptr, nullptr, slot);
  } else {
    VisibleWholeMap(s, dest, s.destList, &nD, sea, slot);
    VisibleWholeMap(s, start, s.startList, &nS, sea, slot);
  }
  for (u32 i = 0; i < nS; ++i) s.states[s.startList[i]].m_nFlags |= ROUTE_VERTEX_TARGET;
  for (u32 i = 0; i < nD; ++i) Seed(s, s.destList[i], dest);

  auto clearMarks = [&](const u16* list, u32 n) {
    for (u32 i = 0; i < n; ++i) s.states[list[i]].m_nFlags &= u8(~ROUTE_VERTEX_TARGET);
  };
  u32 best = ROUTE_COST_UNREACHABLE;
  while (!s.overflow) {
    cRouteVertexState* head = s.listHead.m_pNext;
    if (!head) break;
    const u32 u = IndexOf(s, head);
    if (head->m_nCost >= best) break;
    if (head->m_nFlags & ROUTE_VERTEX_TARGET) {
      const u32 total = head->m_nCost + nav::StraightCost(Pos(u), start);
      if (total <= best) best = total;
      RemoveOpen(s, head);
    } else {
      RemoveOpen(s, head);
      if (!Relax(s, u, sea)) break;
    }
  }
  clearMarks(s.startList, nS);
  if (s.overflow) {
    DebugPrint("route: open list overflow in slot %d\n", slot);
    return false;
  }
  if (best == ROUTE_COST_UNREACHABLE) return false;

  // The path: the last start-side vertex that gives the best total, then down the costs to a
  // vertex seeded from the destination. Only one of several tied start-side vertices is taken: a leg
  // between two of them is neither an edge nor a checked line of sight. The walk ends at a vertex
  // whose cost is its own seed, so the route's legs add up to the best total the search found.
  for (u32 i = 0; i < nD; ++i) s.states[s.destList[i]].m_nFlags |= ROUTE_VERTEX_TARGET;
  i32 from = -1;
  for (u32 i = 0; i < nS; ++i) {
    const u32 v = s.startList[i];
    const u32 c = s.states[v].m_nCost;
    if (c != ROUTE_COST_UNREACHABLE && c + nav::StraightCost(Pos(v), start) == best) from = i32(v);
  }
  bool ok = from >= 0;
  u32 len = 0;
  if (ok) out->m_anVertices[len++] = u16(from);
  u32 cur = u32(from);
  auto arrived = [&](u32 v) {
    return (s.states[v].m_nFlags & ROUTE_VERTEX_TARGET) &&
           s.states[v].m_nCost == nav::StraightCost(Pos(v), dest);
  };
  while (ok && !arrived(cur)) {
    const cMapNode& m = g_aMapNodes[cur];
    const u32 c = s.states[cur].m_nCost;
    i32 next = -1;
    if (c - m.m_nPrevCost == s.states[m.m_nPrev].m_nCost && c >= m.m_nPrevCost) next = m.m_nPrev;
    else if (c - m.m_nNextCost == s.states[m.m_nNext].m_nCost && c >= m.m_nNextCost) next = m.m_nNext;
    else {
      const u32 b = m.LinkBegin(sea), e = b + m.LinkCount(sea);
      for (u32 k = b; k < e && next < 0; ++k)
        if (c >= g_anMapLinkCosts[k] && c - g_anMapLinkCosts[k] == s.states[g_anMapLinkTargets[k]].m_nCost)
          next = g_anMapLinkTargets[k];
    }
    // No descending neighbour (inconsistent costs) or a path too long for a route: no route.
    if (next < 0 || len >= ROUTE_MAX_VERTICES) {
      ok = false;
      break;
    }
    out->m_anVertices[len++] = u16(next);
    cur = u32(next);
  }
  clearMarks(s.destList, nD);
  if (!ok) {
    out->Clear();
    return false;
  }
  if (maxLen > 0.0f) return maxLen > out->GetLength(start);
  return true;
}

namespace {
// The batch's copy of one medium's edges, made once.
void BuildBatchEdges(cRouteSlot& s, i32 medium) {
  if (s.batchBuilt[medium]) return;
  const u32 n = g_nMapNodes;
  const bool sea = medium == 1;
  std::vector<u32>& first = s.batchFirst[medium];
  std::vector<u32>& list = s.batchEdges[medium];
  first.resize(size_t(n) + 1);
  list.clear();
  for (u32 u = 0; u < n; ++u) {
    const cMapNode& m = g_aMapNodes[u];
    first[u] = u32(list.size());
    list.push_back(m.m_nPrev | (u32(m.m_nPrevCost) << 16));
    list.push_back(m.m_nNext | (u32(m.m_nNextCost) << 16));
    const u32 b = m.LinkBegin(sea), e = b + m.LinkCount(sea);
    for (u32 k = b; k < e; ++k) list.push_back(g_anMapLinkTargets[k] | (u32(g_anMapLinkCosts[k]) << 16));
  }
  first[n] = u32(list.size());
  s.batchBuilt[medium] = true;
}

// The flood proper: Dijkstra from the seeds over the map graph into the slot's cost array. Costs
// are exact shortest distances, so they do not depend on the order in which equal costs leave the
// heap. A cost taken from the heap is never below the one taken before it, which the radix heap
// relies on.
void Flood(cRouteSlot& s, const f32 origin[3], bool sea, const u16* seeds, u32 seedCount) {
  const u32 n = g_nMapNodes;
  u32* cost = s.floodCost;
  std::fill(cost, cost + n, ROUTE_COST_UNREACHABLE);
  std::vector<u64>* bucket = s.floodBuckets;
  for (u32 k = 0; k < 33; ++k) bucket[k].clear();
  // In a batch, the graph's edges of this medium side by side (the same edges in the same order),
  // the slot's own or those of the slot it shares them with.
  const u32* edgeFirst = nullptr;
  const u32* edges = nullptr;
  if (s.batch) {
    const i32 medium = sea ? 1 : 0;
    if (!s.batchOwner) BuildBatchEdges(s, medium);
    const cRouteSlot& from = s.batchOwner ? *s.batchOwner : s;
    if (from.batchBuilt[medium]) {
      edgeFirst = from.batchFirst[medium].data();
      edges = from.batchEdges[medium].data();
    }
  }
  u32 last = 0;
  u32 held = 0;
  auto bucketOf = [&](u32 c) { return c == last ? 0u : 32u - u32(__builtin_clz(c ^ last)); };
  auto lower = [&](u32 v, u32 c) {
    cost[v] = c;
    bucket[bucketOf(c)].push_back((u64(c) << 32) | v);
    ++held;
  };
  for (u32 i = 0; i < seedCount; ++i) {
    const u32 v = seeds[i];
    if (v >= n) continue;
    const u32 c = nav::StraightCost(Pos(v), origin);
    if (c < cost[v]) lower(v, c);
  }
  while (held) {
    if (bucket[0].empty()) {
      // The lowest cost of the first bucket in use becomes the last one taken; its keys spread
      // over the buckets below.
      u32 k = 1;
      while (bucket[k].empty()) ++k;
      u64 lowest = bucket[k][0];
      for (u64 key : bucket[k]) lowest = key < lowest ? key : lowest;
      last = u32(lowest >> 32);
      for (u64 key : bucket[k]) bucket[bucketOf(u32(key >> 32))].push_back(key);
      bucket[k].clear();
    }
    const u64 key = bucket[0].back();
    bucket[0].pop_back();
    --held;
    const u32 u = u32(key), c = u32(key >> 32);
    if (c != cost[u]) continue;  // lowered again since
    if (edges) {
      for (u32 k = edgeFirst[u], e = edgeFirst[u + 1]; k < e; ++k) {
        const u32 w = edges[k] & 0xFFFF, nc = c + (edges[k] >> 16);
        if (nc < cost[w]) lower(w, nc);
      }
      continue;
    }
    const cMapNode& m = g_aMapNodes[u];
    if (c + m.m_nPrevCost < cost[m.m_nPrev]) lower(m.m_nPrev, c + m.m_nPrevCost);
    if (c + m.m_nNextCost < cost[m.m_nNext]) lower(m.m_nNext, c + m.m_nNextCost);
    const u32 b = m.LinkBegin(sea), e = b + m.LinkCount(sea);
    for (u32 k = b; k < e; ++k) {
      const u32 w = g_anMapLinkTargets[k];
      const u32 nc = c + g_anMapLinkCosts[k];
      if (nc < cost[w]) lower(w, nc);
    }
  }
}
bool FloodCosts(const f32 originIn[3], bool sea, i32 slot, const u16* sources, u32 sourceCount, bool nearVertices,
                bool intoStates);
}  // namespace

bool FloodRouteCosts(const f32 originIn[3], bool sea, i32 slot, const u16* sources, u32 sourceCount,
                     bool nearVertices) {
  return FloodCosts(originIn, sea, slot, sources, sourceCount, nearVertices, true);
}

bool FloodPointCosts(const f32 origin[3], bool sea, i32 slot, const u16* sources, u32 sourceCount) {
  return FloodCosts(origin, sea, slot, sources, sourceCount, false, false);
}

namespace {
bool FloodCosts(const f32 originIn[3], bool sea, i32 slot, const u16* sources, u32 sourceCount, bool nearVertices,
                bool intoStates) {
  if (!ValidSlot(slot)) return false;
  cRouteSlot& s = g_aRouteSlots[slot];
  if (!s.states) return false;
  f32 origin[3];
  Copy3(origin, originIn);
  ScaleToUnit3(origin);
  u32 nNear = 0;
  if (sources) {
    Flood(s, origin, sea, sources, sourceCount);
  } else {
    u32 n = 0;
    Visible(s, origin, s.destList, &n, sea, nullptr, 0, nearVertices ? s.nearList : nullptr,
            nearVertices ? &nNear : nullptr, slot);
    Flood(s, origin, sea, s.destList, n);
  }
  for (u32 i = 0; i < nNear; ++i) {
    const u32 v = s.nearList[i];
    const u32 c = nav::StraightCost(Pos(v), origin);
    if (c < s.floodCost[v]) s.floodCost[v] = c;
  }
  // The route states carry the costs too, with an empty open list, as a search leaves them.
  for (u32 i = 0; intoStates && i < g_nMapNodes; ++i) {
    cRouteVertexState& v = s.states[i];
    v.m_pPrev = v.m_pNext = nullptr;
    v.m_pBucket = nullptr;
    v.m_nCost = s.floodCost[i];
  }
  return true;
}
}  // namespace

void BeginFloodBatch(i32 slot) {
  if (!ValidSlot(slot)) return;
  cRouteSlot& s = g_aRouteSlots[slot];
  s.batch = true;
  s.batchBuilt[0] = s.batchBuilt[1] = false;
  s.batchOwner = nullptr;
}

void PrepareFloodBatch(i32 slot, bool sea) {
  if (!ValidSlot(slot) || !g_aRouteSlots[slot].batch || g_aRouteSlots[slot].batchOwner) return;
  BuildBatchEdges(g_aRouteSlots[slot], sea ? 1 : 0);
}

void ShareFloodBatch(i32 slot, i32 ownerSlot) {
  if (!ValidSlot(slot) || !ValidSlot(ownerSlot) || slot == ownerSlot) return;
  cRouteSlot& s = g_aRouteSlots[slot];
  s.batch = true;
  s.batchBuilt[0] = s.batchBuilt[1] = false;
  s.batchOwner = &g_aRouteSlots[ownerSlot];
}

void EndFloodBatch(i32 slot) {
  if (!ValidSlot(slot)) return;
  cRouteSlot& s = g_aRouteSlots[slot];
  s.batch = false;
  s.batchBuilt[0] = s.batchBuilt[1] = false;
  s.batchOwner = nullptr;
}

const u32* GetFloodCosts(i32 slot) { return ValidSlot(slot) ? g_aRouteSlots[slot].floodCost : nullptr; }

bool FloodRouteCostsInto(const f32 origin[3], bool sea, i32 slot, u32* out) {
  if (!ValidSlot(slot) || !out) return false;
  cRouteSlot& s = g_aRouteSlots[slot];
  if (!s.states || !FloodRouteCosts(origin, sea, slot, nullptr, 0, true)) return false;
  std::memcpy(out, s.floodCost, g_nMapNodes * sizeof(u32));
  return true;
}

namespace {
// The one scoring of meeting vertices: the earlier of the two arrivals' later one (or their sum),
// the first vertex of equal scores.
template <class TA, class TB, class TI>
i32 ScoreVertices(TA costA, TB costB, f32 transportSpeed, f32 infantrySpeed, bool useLater, f32* best, u32 count,
                  TI vertexAt) {
  *best = 100000000.0f;
  const f32 ia = 1.0f / transportSpeed, ib = 1.0f / infantrySpeed;
  i32 result = -1;
  for (u32 k = 0; k < count; ++k) {
    const u32 i = vertexAt(k);
    const u32 ca = costA(i), cb = costB(i);
    if (ca == ROUTE_COST_UNREACHABLE || cb == ROUTE_COST_UNREACHABLE) continue;
    const f32 a = f32(ca) * ia, b = f32(cb) * ib;
    const f32 score = useLater ? (a > b ? a : b) : a + b;
    if (score < *best) {
      *best = score;
      result = i32(i);
    }
  }
  return result;
}
}  // namespace

i32 ScoreMeetingVertex(const u32* transportCosts, const u32* infantryCosts, f32 transportSpeed, f32 infantrySpeed,
                       bool useLater, f32* best) {
  return ScoreVertices([&](u32 i) { return transportCosts[i]; }, [&](u32 i) { return infantryCosts[i]; },
                       transportSpeed, infantrySpeed, useLater, best, g_nMapNodes, [](u32 k) { return k; });
}

i32 ScoreMeetingVertexOver(const u32* transportCosts, const u32* infantryCosts, const u32* vertices, u32 count,
                           f32 transportSpeed, f32 infantrySpeed, bool useLater, f32* best) {
  return ScoreVertices([&](u32 i) { return transportCosts[i]; }, [&](u32 i) { return infantryCosts[i]; },
                       transportSpeed, infantrySpeed, useLater, best, count, [&](u32 k) { return vertices[k]; });
}

i32 FindMeetingVertex(const f32 transport[3], const f32 infantry[3], f32 transportSpeed, f32 infantrySpeed,
                      bool useLater, f32* best, i32 slot) {
  *best = 100000000.0f;
  if (!ValidSlot(slot)) return -1;
  cRouteSlot& s = g_aRouteSlots[slot];
  if (!s.states || !FloodRouteCostsInto(transport, true, slot, s.floodCopy)) return -1;
  if (!FloodRouteCosts(infantry, false, slot, nullptr, 0, true)) return -1;
  return ScoreVertices([&](u32 i) { return s.floodCopy[i]; }, [&](u32 i) { return s.states[i].m_nCost; },
                       transportSpeed, infantrySpeed, useLater, best, g_nMapNodes, [](u32 k) { return k; });
}

bool FindRoutePointAtDistance(const f32 start[3], const f32 destination[3], bool sea, f32 distance, f32 out[3],
                              i32 slot) {
  cRoute r;
  if (!FindRoute(start, destination, &r, sea, -1.0f, slot)) return false;
  r.GetPointAtDistance(start, distance, out);
  return true;
}

bool FindRouteCached(const f32 start[3], const f32 destination[3], cRoute* out, bool sea, i32 slot) {
  if (!ValidSlot(slot)) return false;
  cRouteSlot& s = g_aRouteSlots[slot];
  const f32 kNear = 0.00062831852f;
  i32 hit = -1;
  f32 bestSum = 0.0f;
  for (u32 i = 0; i < ROUTE_CACHE_ENTRIES; ++i) {
    const cRouteCacheEntry& e = s.cache[i];
    if (!e.lastUse || e.sea != u8(sea)) continue;
    const f32 ds = Dist3(e.start, start), dd = Dist3(e.destination, destination);
    if (ds < kNear && dd < kNear && (hit < 0 || ds + dd < bestSum)) {
      hit = i32(i);
      bestSum = ds + dd;
    }
  }
  const u32 now = CacheNow(slot);
  if (hit >= 0) {
    cRouteCacheEntry& e = s.cache[hit];
    ++s.counters.m_nHits;
    e.lastUse = now;
    *out = e.route;
    return e.result != 0;
  }
  i32 pick = -1;
  for (u32 i = 0; i < ROUTE_CACHE_ENTRIES && pick < 0; ++i)
    if (!s.cache[i].lastUse) pick = i32(i);
  if (pick < 0) {
    pick = 0;
    for (u32 i = 1; i < ROUTE_CACHE_ENTRIES; ++i)
      if (s.cache[i].lastUse < s.cache[pick].lastUse) pick = i32(i);
  }
  cRouteCacheEntry& e = s.cache[pick];
  e.lastUse = now;
  Copy3(e.start, start);
  Copy3(e.destination, destination);
  e.sea = u8(sea);
  e.result = FindRoute(start, destination, &e.route, sea, -1.0f, slot) ? 1 : 0;
  ++s.counters.m_nMisses;
  *out = e.route;
  Copy3(out->m_afDestination, destination);
  return e.result != 0;
}
