#include "navigation/visibility.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/globe_geometry.h"
#include "navigation/map_graph.h"
#include "navigation/nav_local.h"
#include "navigation/route_finder.h"

namespace {

constexpr f32 kPi = 3.14159265358979f;
constexpr f32 kTwoPi = 6.28318530717959f;
constexpr i32 kNone = -1;

enum : u16 { RUN_START_CORNER = 1, RUN_END_CORNER = 2 };

struct cRun {
  u16 first;
  u16 last;
  u16 current;
  u16 flags;
  f32 startAngle;
  f32 endAngle;
  i32 activeNext;
  i32 activePrev;
  bool active;
  f32 zeroDist;  // nearest distance where the run passes bearing 0
  // Whole-map sweeps: the farthest of the run's vertices and the one after its last. A run that
  // starts beyond it is never in front of any piece of this run, wherever the sweep stands on it.
  f32 maxR;
};

// A run's place in the sweep's order of starts or of ends: the bits of its angle (a bearing is
// never negative, so they order as the angles do) above its tie-break.
u64 EventKey(f32 angle, u32 tie) {
  u32 bits;
  std::memcpy(&bits, &angle, sizeof(bits));
  if (bits == 0x80000000u) bits = 0;  // -0 orders as 0
  return (u64(bits) << 32) | tie;
}

constexpr u32 kAngleBuckets = 4096;

// Buckets of equal width over the bearings, in the order of the angles.
u32 AngleBucket(u64 key) {
  const u32 bits = u32(key >> 32);
  f32 angle;
  std::memcpy(&angle, &bits, sizeof(angle));
  const i32 k = i32(angle * (f32(kAngleBuckets) / kTwoPi));
  return u32(k < 0 ? 0 : (k >= i32(kAngleBuckets) ? kAngleBuckets - 1 : k));
}

// Sorts the keys ascending: counted into the angle buckets, then each bucket sorted in place (by
// insertion while it holds a few keys).
void SortEventKeys(u64* keys, u64* spare, u16* bucketOf, u32 n, u32* counts) {
  // A few keys (a cap's sweep) are sorted at once: the buckets would cost more than they save.
  if (n < 512) {
    std::sort(keys, keys + n);
    return;
  }
  std::fill(counts, counts + kAngleBuckets + 1, 0u);
  for (u32 i = 0; i < n; ++i) {
    bucketOf[i] = u16(AngleBucket(keys[i]));
    ++counts[bucketOf[i] + 1];
  }
  for (u32 k = 0; k < kAngleBuckets; ++k) counts[k + 1] += counts[k];
  for (u32 i = 0; i < n; ++i) spare[counts[bucketOf[i]]++] = keys[i];
  // counts[k] is now the end of bucket k.
  u32 begin = 0;
  for (u32 k = 0; k < kAngleBuckets; ++k) {
    const u32 end = counts[k];
    if (end - begin > 16) {
      std::sort(spare + begin, spare + end);
      begin = end;
      continue;
    }
    for (u32 i = begin + 1; i < end; ++i) {
      const u64 key = spare[i];
      u32 j = i;
      for (; j > begin && spare[j - 1] > key; --j) spare[j] = spare[j - 1];
      spare[j] = key;
    }
    begin = end;
  }
  std::memcpy(keys, spare, n * sizeof(u64));
}

// Everything a sweep needs, preallocated per slot when the map is loaded.
struct cSweepBuffers {
  f32* theta = nullptr;
  f32* r = nullptr;
  // Whole-map sweeps: each vertex's step along its chain and its walked mark, kept here beside the
  // bearings rather than read from the graph records and the route states on every step.
  u16* step = nullptr;
  u8* walked = nullptr;
  cRun* runs = nullptr;
  u32 runCapacity = 0;
  u32 runCount = 0;
  u64* starts = nullptr;
  u64* ends = nullptr;
  u64* spareKeys = nullptr;
  u16* eventBuckets = nullptr;
  u32 bucketCounts[kAngleBuckets + 1];
};
cSweepBuffers g_aSweep[THREAD_SLOT_COUNT];

// A packed copy of the graph's positions (x, y, z each side by side) for the whole-map sweeps of
// the slots in a sweep batch, made when the first slot joins it.
std::vector<f32> g_afPackedPos[3];
bool g_abSweepBatch[THREAD_SLOT_COUNT];

f32 WrapDiff(f32 d) {
  if (d > kPi) d -= kTwoPi;
  else if (d < -kPi) d += kTwoPi;
  return d;
}

struct cSweep {
  cSweepBuffers& buf;
  cRouteVertexState* st;
  bool sea;
  bool capMode;
  f32 p[3];
  f32 e1[3];
  f32 e2[3];
  // A whole-map sweep computes every vertex's bearing, distance and step once before it walks; a
  // cap sweep computes bearings as its walks reach the vertices and steps from the graph.
  bool polarDone;
  // The slot is in a sweep batch: the positions are read from the packed copy.
  bool packed;

  u32 Step(u32 v) const {
    if (polarDone) return buf.step[v];
    return sea ? g_aMapNodes[v].m_nPrev : g_aMapNodes[v].m_nNext;
  }
  u32 Back(u32 v) const { return sea ? g_aMapNodes[v].m_nNext : g_aMapNodes[v].m_nPrev; }

  // Always computed afresh (cheap), so no stale value from an earlier sweep is ever read.
  void Polar(u32 v) {
    if (polarDone) return;
    ComputePolar(v);
  }
  void ComputePolar(u32 v) {
    f32 d[3];
    Sub3(g_aMapNodes[v].m_afPos, p, d);
    const f32 a = Dot3(d, e1);
    const f32 b = Dot3(d, e2);
    const f32 h = std::sqrt(a * a + b * b);
    f32 t = 0.0f;
    // A vertex at the viewpoint or its antipode has no bearing: it takes 0 rather than NaN.
    if (h > 0.0f) {
      f32 c = b / h;
      c = c > 1.0f ? 1.0f : (c < -1.0f ? -1.0f : c);
      t = a >= 0.0f ? (1.0f - c) * (kPi * 0.5f) : kPi + (1.0f + c) * (kPi * 0.5f);
      if (t >= kTwoPi || !(t >= 0.0f)) t = 0.0f;
    }
    buf.theta[v] = t;
    buf.r[v] = Length3(d);
  }

  // Every vertex's bearing, distance and step, four at a time where the processor allows: the
  // same operations in the same order as ComputePolar, so the same bits.
  void ComputeAllPolar() {
    const u32 n = g_nMapNodes;
    u32 v = 0;
#if defined(__SSE2__)
    const __m128 p0 = _mm_set1_ps(p[0]), p1 = _mm_set1_ps(p[1]), p2 = _mm_set1_ps(p[2]);
    const __m128 a0 = _mm_set1_ps(e1[0]), a1 = _mm_set1_ps(e1[1]), a2 = _mm_set1_ps(e1[2]);
    const __m128 b0 = _mm_set1_ps(e2[0]), b1 = _mm_set1_ps(e2[1]), b2 = _mm_set1_ps(e2[2]);
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), minusOne = _mm_set1_ps(-1.0f);
    const __m128 halfPi = _mm_set1_ps(kPi * 0.5f), pi = _mm_set1_ps(kPi), twoPi = _mm_set1_ps(kTwoPi);
    const f32* px = packed ? g_afPackedPos[0].data() : nullptr;
    const f32* py = packed ? g_afPackedPos[1].data() : nullptr;
    const f32* pz = packed ? g_afPackedPos[2].data() : nullptr;
    for (; v + 4 <= n; v += 4) {
      const cMapNode* m = &g_aMapNodes[v];
      __m128 dx, dy, dz;
      if (packed) {
        dx = _mm_sub_ps(_mm_loadu_ps(px + v), p0);
        dy = _mm_sub_ps(_mm_loadu_ps(py + v), p1);
        dz = _mm_sub_ps(_mm_loadu_ps(pz + v), p2);
      } else {
        dx = _mm_sub_ps(_mm_setr_ps(m[0].m_afPos[0], m[1].m_afPos[0], m[2].m_afPos[0], m[3].m_afPos[0]), p0);
        dy = _mm_sub_ps(_mm_setr_ps(m[0].m_afPos[1], m[1].m_afPos[1], m[2].m_afPos[1], m[3].m_afPos[1]), p1);
        dz = _mm_sub_ps(_mm_setr_ps(m[0].m_afPos[2], m[1].m_afPos[2], m[2].m_afPos[2], m[3].m_afPos[2]), p2);
      }
      const __m128 a = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, a0), _mm_mul_ps(dy, a1)), _mm_mul_ps(dz, a2));
      const __m128 b = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, b0), _mm_mul_ps(dy, b1)), _mm_mul_ps(dz, b2));
      const __m128 h = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(a, a), _mm_mul_ps(b, b)));
      __m128 c = _mm_div_ps(b, h);
      // c > 1 gives 1, c < -1 gives -1, anything else (NaN too) stays.
      const __m128 above = _mm_cmpgt_ps(c, one), below = _mm_cmplt_ps(c, minusOne);
      c = _mm_or_ps(_mm_andnot_ps(_mm_or_ps(above, below), c),
                    _mm_or_ps(_mm_and_ps(above, one), _mm_and_ps(below, minusOne)));
      const __m128 east = _mm_mul_ps(_mm_sub_ps(one, c), halfPi);
      const __m128 west = _mm_add_ps(pi, _mm_mul_ps(_mm_add_ps(one, c), halfPi));
      const __m128 isEast = _mm_cmpge_ps(a, zero);
      __m128 t = _mm_or_ps(_mm_and_ps(isEast, east), _mm_andnot_ps(isEast, west));
      const __m128 outside = _mm_or_ps(_mm_cmpge_ps(t, twoPi), _mm_cmpnge_ps(t, zero));
      t = _mm_andnot_ps(outside, t);
      t = _mm_and_ps(_mm_cmpgt_ps(h, zero), t);
      _mm_storeu_ps(&buf.theta[v], t);
      const __m128 len = _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz)));
      _mm_storeu_ps(&buf.r[v], len);
    }
    // The steps along the chains, in a loop of their own for each medium.
    const u32 vectorEnd = v;
    if (sea) {
      for (u32 i = 0; i < vectorEnd; ++i) buf.step[i] = g_aMapNodes[i].m_nPrev;
    } else {
      for (u32 i = 0; i < vectorEnd; ++i) buf.step[i] = g_aMapNodes[i].m_nNext;
    }
#endif
    for (; v < n; ++v) {
      ComputePolar(v);
      buf.step[v] = sea ? g_aMapNodes[v].m_nPrev : g_aMapNodes[v].m_nNext;
    }
  }

  bool IsCorner(u32 prev, u32 c, u32 next) const {
    f32 a[3], b[3], x[3];
    Sub3(g_aMapNodes[next].m_afPos, g_aMapNodes[c].m_afPos, a);
    Sub3(g_aMapNodes[prev].m_afPos, g_aMapNodes[c].m_afPos, b);
    Cross3(a, b, x);
    return Dot3(g_aMapNodes[c].m_afPos, x) > 0.0f;
  }

  i32 Open(u32 v) {
    if (buf.runCount >= buf.runCapacity) return kNone;
    const i32 i = i32(buf.runCount++);
    cRun& run = buf.runs[i];
    run.first = run.last = run.current = u16(v);
    run.flags = 0;
    run.startAngle = buf.theta[v];
    run.endAngle = buf.theta[v];
    run.activeNext = run.activePrev = kNone;
    run.active = false;
    return i;
  }
  void Close(i32 run, u32 v) {
    if (run == kNone) return;
    buf.runs[run].last = u16(v);
    buf.runs[run].endAngle = buf.theta[v];
  }

  // Walks one chain piece from start: a closed chain (stopAtCapExit false) ends at the first vertex
  // already walked; a stretch into the cap ends at the first vertex outside it.
  // kWhole: a whole-map sweep (bearings known, steps and marks in the sweep's buffers, no cap).
  template <bool kWhole>
  void Walk(u32 start, bool stretch) {
    auto inCap = [&](u32 v) { return (st[v].m_nFlags & ROUTE_VERTEX_IN_CAP) != 0; };
    auto walked = [&](u32 v) {
      if constexpr (kWhole) return buf.walked[v] != 0;
      else return (st[v].m_nFlags & ROUTE_VERTEX_WALKED) != 0;
    };
    auto mark = [&](u32 v) {
      if constexpr (kWhole) buf.walked[v] = 1;
      else st[v].m_nFlags |= ROUTE_VERTEX_WALKED;
    };
    auto step = [&](u32 v) -> u32 {
      if constexpr (kWhole) return buf.step[v];
      else return sea ? g_aMapNodes[v].m_nPrev : g_aMapNodes[v].m_nNext;
    };
    auto polar = [&](u32 v) {
      if constexpr (!kWhole) ComputePolar(v);
    };
    const bool cornersAlways = !kWhole && capMode;
    if (!stretch) mark(start);
    polar(start);
    u32 first = step(start);
    if (first == start) return;
    polar(first);
    f32 diff0 = WrapDiff(buf.theta[first] - buf.theta[start]);
    const bool dir0 = diff0 > 0.0f;
    i32 open = dir0 ? Open(start) : kNone;
    const i32 firstRun = open;
    f32 acc = dir0 ? diff0 : 0.0f;
    bool prevDir = dir0;
    u32 prev = start, c = first;
    for (u32 guard = 0; guard <= g_nMapNodes + 2; ++guard) {
      const bool ends = !kWhole && stretch ? !inCap(c) || walked(c) : walked(c);
      if (ends) {
        Close(open, c);
        // The start of a closed chain is judged like every other vertex once the walk is round.
        if (!stretch && c == start && prevDir != dir0 && (cornersAlways || IsCorner(prev, c, first))) {
          if (dir0 && firstRun != kNone) buf.runs[firstRun].flags |= RUN_START_CORNER;
          else if (open != kNone) buf.runs[open].flags |= RUN_END_CORNER;
        }
        return;
      }
      mark(c);
      const u32 n = step(c);
      polar(n);
      const f32 diff = WrapDiff(buf.theta[n] - buf.theta[c]);
      const bool dir = diff > 0.0f;
      if (dir == prevDir) {
        if (open != kNone && acc + diff >= kTwoPi) {
          // A run never covers a full turn.
          Close(open, c);
          open = Open(c);
          acc = 0.0f;
        }
      } else {
        const i32 closed = open;
        Close(open, c);
        open = dir ? Open(c) : kNone;
        acc = 0.0f;
        if (cornersAlways || IsCorner(prev, c, n)) {
          if (open != kNone) buf.runs[open].flags |= RUN_START_CORNER;
          else if (closed != kNone) buf.runs[closed].flags |= RUN_END_CORNER;
        }
      }
      if (open != kNone) acc += diff;
      prevDir = dir;
      prev = c;
      c = n;
    }
    Close(open, c);
  }

  // Whether vertex a lies on the viewpoint's side of the line through u and w.
  bool InFront(u32 a, u32 u, u32 w) const {
    const f32 ra = buf.r[a], ru = buf.r[u], rw = buf.r[w];
    if (ra > ru && ra > rw) return false;
    const f32 A[2] = {ra * std::cos(buf.theta[a]), ra * std::sin(buf.theta[a])};
    const f32 U[2] = {ru * std::cos(buf.theta[u]), ru * std::sin(buf.theta[u])};
    const f32 W[2] = {rw * std::cos(buf.theta[w]), rw * std::sin(buf.theta[w])};
    const f32 nrm[2] = {U[1] - W[1], W[0] - U[0]};
    return (A[0] - U[0]) * nrm[0] + (A[1] - U[1]) * nrm[1] > 0.0f;
  }
};

// The angle from base forward to x, in [0, 2pi).
f32 RelAngle(f32 x, f32 base) {
  f32 d = x - base;
  if (d < 0.0f) d += kTwoPi;
  return d >= kTwoPi ? d - kTwoPi : d;
}


}  // namespace

void AllocVisibilityBuffers(u32 nodes) {
  FreeVisibilityBuffers();
  for (i32 s = 0; s < THREAD_SLOT_COUNT; ++s) {
    cSweepBuffers& b = g_aSweep[s];
    b.theta = static_cast<f32*>(std::calloc(nodes + 1, sizeof(f32)));
    b.r = static_cast<f32*>(std::calloc(nodes + 1, sizeof(f32)));
    b.step = static_cast<u16*>(std::calloc(nodes + 1, sizeof(u16)));
    b.walked = static_cast<u8*>(std::calloc(nodes + 1, sizeof(u8)));
    // Each vertex opens at most one run per walk through it; stretches into a cap may open one
    // more at their outside neighbour.
    b.runCapacity = 2 * nodes + 64;
    b.runs = static_cast<cRun*>(std::calloc(b.runCapacity, sizeof(cRun)));
    b.starts = static_cast<u64*>(std::calloc(b.runCapacity, sizeof(u64)));
    b.ends = static_cast<u64*>(std::calloc(b.runCapacity, sizeof(u64)));
    b.spareKeys = static_cast<u64*>(std::calloc(b.runCapacity, sizeof(u64)));
    b.eventBuckets = static_cast<u16*>(std::calloc(b.runCapacity, sizeof(u16)));
    if (!b.theta || !b.r || !b.step || !b.walked || !b.runs ||
        !b.starts || !b.ends || !b.spareKeys || !b.eventBuckets) {
      FreeVisibilityBuffers();
      return;
    }
  }
}

void BeginSweepBatch(i32 slot, bool pack) {
  if (slot < 0 || slot >= THREAD_SLOT_COUNT) return;
  if (pack) {
    const u32 n = g_nMapNodes;
    for (i32 k = 0; k < 3; ++k) {
      g_afPackedPos[k].resize(n);
      for (u32 v = 0; v < n; ++v) g_afPackedPos[k][v] = g_aMapNodes[v].m_afPos[k];
    }
  }
  g_abSweepBatch[slot] = true;
}

void EndSweepBatch(i32 slot) {
  if (slot >= 0 && slot < THREAD_SLOT_COUNT) g_abSweepBatch[slot] = false;
}

void FreeVisibilityBuffers() {
  for (i32 s = 0; s < THREAD_SLOT_COUNT; ++s) {
    cSweepBuffers& b = g_aSweep[s];
    std::free(b.theta);
    std::free(b.r);
    std::free(b.step);
    std::free(b.walked);
    std::free(b.runs);
    std::free(b.starts);
    std::free(b.ends);
    std::free(b.spareKeys);
    std::free(b.eventBuckets);
    b = cSweepBuffers{};
  }
}

void FindVisibleCoastVertices(const f32 viewpoint[3], u16* out, u32 capacity, u32* count, bool sea,
                              const u16* cap, u32 capCount, u16* nearOut, u32* nearCount, i32 slot) {
  *count = 0;
  if (nearCount) *nearCount = 0;
  if (slot < 0 || slot >= THREAD_SLOT_COUNT || g_nMapNodes == 0) return;
  cSweepBuffers& buf = g_aSweep[slot];
  cRouteVertexState* st = GetRouteVertexStates(slot);
  if (!buf.runs || !st) return;
  cSweep sw{buf, st, sea, cap != nullptr, {}, {}, {}, false, g_abSweepBatch[slot] && g_afPackedPos[0].size() >= g_nMapNodes};
  Copy3(sw.p, viewpoint);
  ScaleToUnit3(sw.p);
  // Tangent frame; a viewpoint along the fixed axis takes a second axis instead.
  const f32 k1[3] = {0.13f, 0.77f, 0.5324320f};
  Cross3(sw.p, k1, sw.e1);
  if (Length3(sw.e1) < 1e-4f) {
    const f32 k2[3] = {0.77f, -0.13f, 0.5324320f};
    Cross3(sw.p, k2, sw.e1);
  }
  ScaleToUnit3(sw.e1);
  Cross3(sw.p, sw.e1, sw.e2);
  ScaleToUnit3(sw.e2);
  buf.runCount = 0;
  const u32 n = g_nMapNodes;
  const u8 kSweepFlags = ROUTE_VERTEX_WALKED | ROUTE_VERTEX_IN_CAP | ROUTE_VERTEX_POLAR;
  if (!cap) {
    // The whole-map sweep keeps its marks and steps in its own buffers; the route states' flags
    // are left as they are.
    sw.ComputeAllPolar();
    std::fill(buf.walked, buf.walked + n, u8(0));
    sw.polarDone = true;
    for (u32 v = 0; v < n; ++v)
      if (!buf.walked[v]) sw.Walk<true>(v, false);
  } else {
    for (u32 i = 0; i < capCount; ++i)
      if (cap[i] < n) st[cap[i]].m_nFlags = u8((st[cap[i]].m_nFlags & ~kSweepFlags) | ROUTE_VERTEX_IN_CAP);
    for (u32 i = 0; i < capCount; ++i) {
      const u32 v = cap[i];
      if (v >= n || (st[v].m_nFlags & ROUTE_VERTEX_WALKED)) continue;
      const u32 b = sw.Back(v);
      if (!(st[b].m_nFlags & ROUTE_VERTEX_IN_CAP)) sw.Walk<false>(b, true);
    }
    for (u32 i = 0; i < capCount; ++i) {
      const u32 v = cap[i];
      if (v < n && !(st[v].m_nFlags & ROUTE_VERTEX_WALKED)) sw.Walk<false>(v, false);
    }
  }

  // Drop single-vertex runs and order the rest: starts by ascending angle, of equal angles the
  // later run first; ends by ascending angle, of equal angles the earlier run first.
  i32 activeHead = kNone;
  u32 nEvents = 0;
  for (u32 i = 0; i < buf.runCount; ++i) {
    const cRun& run = buf.runs[i];
    if (run.first == run.last) continue;
    buf.starts[nEvents] = EventKey(run.startAngle, ~i);
    buf.ends[nEvents] = EventKey(run.endAngle, i);
    ++nEvents;
  }
  SortEventKeys(buf.starts, buf.spareKeys, buf.eventBuckets, nEvents, buf.bucketCounts);
  SortEventKeys(buf.ends, buf.spareKeys, buf.eventBuckets, nEvents, buf.bucketCounts);
  if (!cap) {
    for (u32 i = 0; i < buf.runCount; ++i) {
      cRun& run = buf.runs[i];
      if (run.first == run.last) continue;
      u32 v = run.first;
      f32 far = buf.r[v];
      for (u32 g = 0; v != run.last && g <= n; ++g) {
        v = sw.Step(v);
        far = std::max(far, buf.r[v]);
      }
      run.maxR = std::max(far, buf.r[sw.Step(run.last)]);
    }
  }
  // Runs across angle 0 are active from the start, nearest first by where they pass 0.
  for (u32 i = 0; i < buf.runCount; ++i) {
    cRun& run = buf.runs[i];
    if (run.first == run.last || run.startAngle < run.endAngle) continue;
    run.zeroDist = 99999.9f;
    u32 v = run.first;
    for (u32 g = 0; v != run.last && g <= n; ++g) {
      const u32 w = sw.Step(v);
      if (buf.theta[w] < buf.theta[v] && buf.r[v] < run.zeroDist) run.zeroDist = buf.r[v];
      v = w;
    }
    run.current = run.first;
    i32 at = activeHead, before = kNone;
    while (at != kNone && !(buf.runs[at].zeroDist > run.zeroDist)) {
      before = at;
      at = buf.runs[at].activeNext;
    }
    run.activePrev = before;
    run.activeNext = at;
    if (before == kNone) activeHead = i32(i);
    else buf.runs[before].activeNext = i32(i);
    if (at != kNone) buf.runs[at].activePrev = i32(i);
    run.active = true;
  }

  auto emit = [&](u32 v) {
    if (*count < capacity) out[(*count)++] = u16(v);
  };
  auto unlink = [&](i32 i) {
    cRun& run = buf.runs[i];
    if (!run.active) return;
    if (run.activePrev != kNone) buf.runs[run.activePrev].activeNext = run.activeNext;
    else activeHead = run.activeNext;
    if (run.activeNext != kNone) buf.runs[run.activeNext].activePrev = run.activePrev;
    run.activeNext = run.activePrev = kNone;
    run.active = false;
  };
  auto startRun = [&](i32 ri) {
    cRun& R = buf.runs[ri];
    if (R.active) unlink(ri);
    R.current = R.first;
    const f32 a = R.startAngle;
    i32 at = activeHead, last = kNone;
    bool first = true;
    // Without a near list, a run R starts beyond is passed over at once: the test below would find
    // R behind it, and moving its current vertex on can wait for a later start (it moves on to the
    // same vertex then, the bearings of starts only rising while the run is active).
    const bool passOverFar = !cap && !nearOut;
    const f32 rFirst = buf.r[R.first];
    while (at != kNone) {
      cRun& A = buf.runs[at];
      if (passOverFar && rFirst > A.maxR) {
        first = false;
        last = at;
        at = A.activeNext;
        continue;
      }
      // Angles are taken from A's own start, so a run whose bearings wrap through 0 is followed
      // in its own order (compared raw, its wrapped part would look "below" every later start).
      const f32 ra = RelAngle(a, A.startAngle);
      for (u32 g = 0; A.current != A.last && g <= n; ++g) {
        const u32 nx = sw.Step(A.current);
        if (!(RelAngle(buf.theta[nx], A.startAngle) < ra)) break;
        A.current = u16(nx);
        if (first && nearOut && nearCount && *nearCount < VISIBILITY_NEAR_CAPACITY &&
            AngleBetweenUnitVectors(g_aMapNodes[nx].m_afPos, sw.p) < VISIBILITY_NEAR_ANGLE)
          nearOut[(*nearCount)++] = u16(nx);
      }
      const u32 w = sw.Step(A.current);
      sw.Polar(w);
      if (sw.InFront(R.first, A.current, w)) break;
      first = false;
      last = at;
      at = A.activeNext;
    }
    if (at != kNone) {
      R.activeNext = at;
      R.activePrev = buf.runs[at].activePrev;
      if (R.activePrev != kNone) buf.runs[R.activePrev].activeNext = ri;
      else activeHead = ri;
      buf.runs[at].activePrev = ri;
    } else {
      R.activeNext = kNone;
      R.activePrev = last;
      if (last != kNone) buf.runs[last].activeNext = ri;
      else activeHead = ri;
    }
    R.active = true;
    if ((R.flags & RUN_START_CORNER) && activeHead == ri) emit(R.first);
  };
  auto endRun = [&](i32 ri) {
    cRun& R = buf.runs[ri];
    if (!R.active) return;
    if ((R.flags & RUN_END_CORNER) && activeHead == ri) emit(R.last);
    unlink(ri);
  };
  // One pass over both orders: a start goes before an end of equal or greater angle.
  for (u32 si = 0, ei = 0; si < nEvents || ei < nEvents;) {
    if (si < nEvents && (ei == nEvents || (buf.starts[si] >> 32) < (buf.ends[ei] >> 32)))
      startRun(i32(~u32(buf.starts[si++])));
    else
      endRun(i32(u32(buf.ends[ei++])));
  }

  // The sweep marks are the slot's own: leave none behind.
  if (cap) {
    for (u32 i = 0; i < capCount; ++i)
      if (cap[i] < n) st[cap[i]].m_nFlags &= u8(~kSweepFlags);
  }
}
