// The work behind every new strategic point on the real map: the whole-map visibility sweep from
// the point, the flood from its visible vertices and the costs a table row reads, plus the cap
// sweeps of short route queries. Prints the per-call median and p95 of each and a digest of every
// answer, so a faster sweep or flood can show it answers exactly as the one before it. Each call
// is timed three times and its fastest kept, so other work on the machine blurs the figures less.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "navigation/map_graph.h"
#include "navigation/route_finder.h"
#include "navigation/visibility.h"
#include "platform/sys/sys.h"

namespace {
f64 Percentile(std::vector<f64> v, f64 q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[size_t(q * f64(v.size() - 1) + 0.5)];
}

f64 MsSince(u64 t) { return f64(SysReadCounter() - t) * 1000.0 / f64(SYS_COUNTER_FREQUENCY); }

struct cDigest {
  u64 h = 1469598103934665603ull;
  void Mix(const void* data, size_t n) {
    const u8* b = static_cast<const u8*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  }
};

// A fixed sequence of viewpoints: pushed off coast vertices to either side (where armies and
// harbours stand), spread over the whole map.
void Viewpoint(u32 k, bool sea, f32 out[3]) {
  const u32 v = u32((u64(k) * 2654435761ull) % g_nMapNodes);
  if (sea) GetCoastVertexSeaPoint(v, out);
  else GetCoastVertexLandPoint(v, out);
}
}  // namespace

int main() {
  const std::string real = std::string(TELVARO_RUN_DIR) + "/data";
  if (!LoadWorldMapFrom(real.c_str())) {
    std::printf("real map: not generated (%s), skipped\n", real.c_str());
    return 0;
  }
  constexpr i32 kSlot = 1;
  // A table row's floods run in a batch (as the rebuild's do), on a slot of their own.
  constexpr i32 kBatchSlot = 2;
  BeginFloodBatch(kBatchSlot);
  constexpr u32 kViews = 600;
  std::vector<f64> sweep, flood, rowFlood, cap;
  cDigest dSweep, dFlood, dCap;
  u16 list[512], nearList[VISIBILITY_NEAR_CAPACITY];
  for (u32 k = 0; k < kViews; ++k) {
    const bool sea = k % 3 == 2;
    f32 p[3];
    Viewpoint(k, sea, p);
    u32 n = 0, nn = 0;
    f64 best = 1e9;
    for (i32 rep = 0; rep < 3; ++rep) {
      const u64 t = SysReadCounter();
      FindVisibleCoastVertices(p, list, 512, &n, sea, nullptr, 0, nullptr, nullptr, kSlot);
      best = std::min(best, MsSince(t));
    }
    sweep.push_back(best);
    dSweep.Mix(&n, sizeof(n));
    dSweep.Mix(list, n * sizeof(u16));
    // The same sweep with the near list (route floods ask for it).
    FindVisibleCoastVertices(p, list, 512, &n, sea, nullptr, 0, nearList, &nn, kSlot);
    dSweep.Mix(list, n * sizeof(u16));
    dSweep.Mix(nearList, nn * sizeof(u16));
    bool ok = false;
    best = 1e9;
    for (i32 rep = 0; rep < 3; ++rep) {
      const u64 t = SysReadCounter();
      ok = FloodRouteCosts(p, sea, kSlot, list, n, false);
      best = std::min(best, MsSince(t));
    }
    flood.push_back(best);
    best = 1e9;
    for (i32 rep = 0; rep < 3; ++rep) {
      const u64 t = SysReadCounter();
      FloodPointCosts(p, sea, kBatchSlot, list, n);
      best = std::min(best, MsSince(t));
    }
    rowFlood.push_back(best);
    const cRouteVertexState* st = GetRouteVertexStates(kSlot);
    dFlood.Mix(&ok, 1);
    for (u32 v = 0; v < g_nMapNodes; ++v) dFlood.Mix(&st[v].m_nCost, sizeof(u32));
    const u32* costs = GetFloodCosts(kBatchSlot);
    for (u32 v = 0; v < g_nMapNodes; ++v)
      if (costs[v] != st[v].m_nCost) std::printf("flood costs differ at vertex %u\n", v);
    // A short query with a length limit sweeps only the cap around its two ends.
    f32 q[3];
    Viewpoint(k + 1, sea, q);
    for (i32 i = 0; i < 3; ++i) q[i] = p[i] + 0.02f * (q[i] - p[i]);
    cRoute r;
    bool found = false;
    best = 1e9;
    for (i32 rep = 0; rep < 3; ++rep) {
      const u64 t = SysReadCounter();
      found = FindRoute(p, q, &r, sea, 0.05f, kSlot);
      best = std::min(best, MsSince(t));
    }
    cap.push_back(best);
    dCap.Mix(&found, 1);
    dCap.Mix(r.m_anVertices, sizeof(r.m_anVertices));
  }
  EndFloodBatch(kBatchSlot);
  std::printf("visibility on the real map (%u vertices), %u viewpoints\n", g_nMapNodes, kViews);
  std::printf("whole-map sweep: p50 %.3f ms, p95 %.3f ms\n", Percentile(sweep, 0.5), Percentile(sweep, 0.95));
  std::printf("flood from the visible vertices: p50 %.3f ms, p95 %.3f ms\n", Percentile(flood, 0.5),
              Percentile(flood, 0.95));
  std::printf("the same flood in a batch into the costs alone (a table row's): p50 %.3f ms, p95 %.3f ms\n",
              Percentile(rowFlood, 0.5), Percentile(rowFlood, 0.95));
  std::printf("route with a length limit (cap sweeps): p50 %.3f ms, p95 %.3f ms\n", Percentile(cap, 0.5),
              Percentile(cap, 0.95));
  std::printf("digests: sweeps %016llx, floods %016llx, capped routes %016llx\n", (unsigned long long)dSweep.h,
              (unsigned long long)dFlood.h, (unsigned long long)dCap.h);
  return 0;
}
