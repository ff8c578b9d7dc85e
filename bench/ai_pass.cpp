// The computer players' pass at its largest: slots 1-63 computer nations on the real map with
// 2000 armies, 600 facilities and 32 battles. Reports the pass's cost (p50, p95, max), the main
// thread's share (snapshot and replay), the order buffer's peak and the drops.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/ai_bench_world.h"
#include "core/clocks.h"
#include "core/math_random.h"
#include "navigation/ai/ai_orders.h"
#include "navigation/ai/ai_pipeline.h"
#include "navigation/ai/ai_state.h"
#include "navigation/ai_mesh.h"
#include "navigation/distance_tables.h"
#include "navigation/map_graph.h"
#include "navigation/route_requests.h"
#include "world/army_manager.h"
#include "world/battles.h"
#include "world/diplomacy.h"
#include "world/facilities.h"
#include "world/placement.h"
#include "world/players.h"
#include "world/tasks.h"
#include "world/units.h"
#include "world/world_links.h"
#include "world/world_tick.h"


int main() {
  if (!LoadRealAIWorld(20000.0f)) return 0;
  // 2000 armies beside the cities, mostly infantry and armor, with fighters at every tenth.
  SpawnArmiesBesideCities(false);
  // 32 battles: neighbouring armies of two nations started against each other.
  i32 battles = 0;
  for (i32 i = 0; i < g_UnitPool.m_iHighestIndex && battles < 32; i += 37) {
    cUnit* a = g_UnitPool.GetByIndex(i);
    cUnit* b = g_UnitPool.GetByIndex(i + 1);
    if (!a || !b || a->IsPlane() || b->IsPlane()) continue;
    b->m_nOwner = u8(1 + a->m_nOwner % 63);
    StartBattle(THREAD_SLOT_MAIN, a, b);
    ++battles;
  }
  ResetAIThreadState();
  ResetAIForLevel();
  SetAISyncMode(true);
  g_GameClock = cClock{};
  g_GameClock.timeMs = 1000;
  std::vector<f64> pass, points, snapshot, replay;
  f64 first = 0;
  u32 seen = 0, replays = 0;
  // A digest of every pass's orders (the buffer and the queues as the pass left them) and of the
  // world at the end, so a faster pass can show that it decides exactly as the one before it.
  u64 orders = 1469598103934665603ull;
  auto mixInto = [](u64& h, const void* data, size_t n) {
    const u8* b = static_cast<const u8*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  };
  for (i32 frame = 0; frame < 1200 && pass.size() < 60; ++frame) {
    g_GameClock.Advance(100);
    RunWorldTick(THREAD_SLOT_MAIN);  // with the scheduler: the pass runs in it (sync mode)
    AnswerRouteRequests();
    if (g_AIPassReport.m_nPasses != seen) {
      seen = g_AIPassReport.m_nPasses;
      mixInto(orders, &g_nAIOrderBytes, sizeof(g_nAIOrderBytes));
      mixInto(orders, g_abAIOrderBuffer, g_nAIOrderBytes);
      mixInto(orders, g_AIOrderQueues.m_anCount, sizeof(g_AIOrderQueues.m_anCount));
      mixInto(orders, &g_AIOrderQueues.m_aBuilds, sizeof(cAIBuild) * g_AIOrderQueues.m_anCount[AI_QUEUE_BUILDS]);
      if (seen == 1) first = g_AIPassReport.m_fLastPassMs;
      else {
        pass.push_back(g_AIPassReport.m_fLastPassMs);
        points.push_back(g_AIPassReport.m_fLastPointsMs);
      }
      snapshot.push_back(g_AIPassReport.m_fLastSnapshotMs);
    }
    if (g_AIPassReport.m_nReplays != replays) {
      replays = g_AIPassReport.m_nReplays;
      replay.push_back(g_AIPassReport.m_fLastReplayMs);
    }
  }
  i32 live = 0;
  FOR_EACH_LIVE_UNIT(u) {
    if (u->m_fStrength > 0) ++live;
  }
  i32 running = 0;
  for (const cBattle& b : g_aBattles) running += b.m_nCount > 0;
  std::printf("ai pass, real map: 63 computer nations, %d armies, %u facilities, %d battles at the start (%d now)\n",
              live, g_FacilityPool.m_nLiveCount, battles, running);
  std::printf("first pass %.1f ms (every army a new strategic point)\n", first);
  std::printf("pass: p50 %.1f ms, p95 %.1f ms, max %.1f ms over %zu passes (period 500 ms)\n", Percentile(pass, 0.5),
              Percentile(pass, 0.95), pass.empty() ? 0.0 : *std::max_element(pass.begin(), pass.end()), pass.size());
  f64 passSum = 0, pointsSum = 0;
  for (size_t i = 0; i < pass.size(); ++i) passSum += pass[i], pointsSum += points[i];
  std::printf("strategic points rebuild: p50 %.1f ms, p95 %.1f ms, %.0f%% of the pass time\n", Percentile(points, 0.5),
              Percentile(points, 0.95), passSum > 0 ? 100.0 * pointsSum / passSum : 0.0);
  std::printf("main thread: snapshot p50 %.2f ms, max %.2f ms; replay p50 %.2f ms, max %.2f ms (all frames of a replay)\n",
              Percentile(snapshot, 0.5), snapshot.empty() ? 0.0 : *std::max_element(snapshot.begin(), snapshot.end()),
              Percentile(replay, 0.5), replay.empty() ? 0.0 : *std::max_element(replay.begin(), replay.end()));
  const cAIOrderStats& s = g_AIOrderStatsSeen;
  u32 queueDrops = 0;
  for (u32 d : s.m_anQueueDrops) queueDrops += d;
  std::printf("order buffer: peak %u of %u bytes, %u records, %u record drops, %u queue drops, %u replay frames\n",
              s.m_nPeakBytes, AI_ORDER_BUFFER_BYTES, s.m_nRecords, s.m_nRecordDrops, queueDrops,
              g_AIPassReport.m_nReplayFrames);
  // Digests of the points, their vertex lists and both tables, so a faster rebuild can show that
  // it gives the same answers as the one before it: one over the points in use and the entries
  // between them (what a pass can read), one over everything (free points and their stale
  // entries too).
  u64 h = 1469598103934665603ull;
  auto mix = [&](const void* data, size_t n) {
    const u8* b = static_cast<const u8*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  };
  auto digest = [&](bool inUseOnly) {
    h = 1469598103934665603ull;
    auto skip = [&](u32 i) { return inUseOnly && (g_aStrategicPoints[i].m_nFlags & STRATEGIC_FLAG_FREE); };
    for (u32 i = 0; i < STRATEGIC_POINT_COUNT; ++i) {
      if (skip(i)) continue;
      const cStrategicPoint& p = g_aStrategicPoints[i];
      mix(p.m_afPos, sizeof(p.m_afPos));
      mix(&p.m_nFlags, 1);
      u32 n = 0;
      const u16* list = GetStrategicPointVertices(i, &n);
      if (n) mix(list, n * sizeof(u16));
    }
    for (u32 a = 0; a < STRATEGIC_AIR_FIRST; ++a)
      for (u32 b = 0; b < STRATEGIC_AIR_FIRST; ++b) {
        if (skip(a) || skip(b)) continue;
        const u32 d = GetStoredStrategicPointDistance(a, b);
        mix(&d, sizeof(d));
      }
    return h;
  };
  const u64 inUse = digest(true), all = digest(false);
  std::printf("strategic points and tables digest: in use %016llx, all %016llx\n", (unsigned long long)inUse,
              (unsigned long long)all);
  u64 world = 1469598103934665603ull;
  FOR_EACH_LIVE_UNIT(u) {
    mixInto(world, u->m_afPosition, sizeof(u->m_afPosition));
    mixInto(world, &u->m_fStrength, sizeof(u->m_fStrength));
    mixInto(world, &u->m_nOwner, 1);
    const cTask* t = u->GetTask();
    const u32 type = t ? t->m_nType : 0xFFFFFFFFu;
    mixInto(world, &type, sizeof(type));
  }
  for (i32 i = 0; i <= g_FacilityPool.m_iHighestIndex; ++i)
    if (const cFacility* f = g_FacilityPool.GetByIndex(i)) mixInto(world, &f->m_nOwner, 1);
  std::printf("orders and world digest: orders %016llx, world %016llx\n", (unsigned long long)orders,
              (unsigned long long)world);
  return 0;
}
