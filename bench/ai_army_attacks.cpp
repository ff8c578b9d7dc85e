// The computer nations' attacks on armies at the largest setting (slots 1-63 computer nations on the
// real map with 2000 armies): the two passes of every nation over one snapshot, and the subset
// choice at its dearest, twelve optional targets weighed in every combination, against the plain
// sweep of every army per combination.
#include "navigation/ai/ai_army_attacks.h"

#include "bench/ai_bench_world.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "navigation/ai/ai_orders.h"
#include "navigation/ai/ai_passes.h"
#include "navigation/ai/ai_pipeline.h"
#include "navigation/ai/ai_snapshot.h"
#include "navigation/ai/ai_state.h"
#include "navigation/ai_mesh.h"
#include "navigation/distance_tables.h"
#include "navigation/map_graph.h"
#include "world/army_manager.h"
#include "world/facilities.h"
#include "world/placement.h"
#include "world/players.h"
#include "world/units.h"
#include "world/world_links.h"
#include "world/world_tick.h"

namespace {
f64 Ms(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<f64, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main() {
  if (!LoadRealAIWorld(0.0f)) return 0;
  // Every other army a neighbour's, so each city has enemies standing at it.
  SpawnArmiesBesideCities(true);
  ResetAIThreadState();
  ResetAIForLevel();
  SetAISyncMode(true);
  // One snapshot with its strategic points and world passes; the nation passes are timed below.
  SetAINationPassesEnabled(false);
  TakeAISnapshot();
  RunAIPass(true);
  std::vector<f64> passes, planning;
  u32 plans = 0, executed = 0, busiest = 0;
  for (i32 round = 0; round < 10; ++round) {
    RunAIPass(false);
    const auto t0 = std::chrono::steady_clock::now();
    f64 plan = 0;
    for (i32 n = 1; n < 64; ++n) {
      const auto t1 = std::chrono::steady_clock::now();
      AIPlanAttacksOnArmies(THREAD_SLOT_AI, n);
      plan += Ms(t1);
      AIIssuePlannedAttacks(THREAD_SLOT_AI, n);
      if (round == 0) {
        plans += g_nAIAttackPlans;
        busiest = std::max(busiest, g_nAIAttackPlans);
        for (u32 p = 0; p < g_nAIAttackPlans; ++p) executed += (g_aAIAttackPlans[p].m_nFlags & AI_PLAN_EXECUTED) != 0;
      }
    }
    passes.push_back(Ms(t0));
    planning.push_back(plan);
  }
  std::printf("attacks on armies, real map, 63 computer nations, %u armies\n", g_UnitPool.m_nLiveCount);
  std::printf("both passes of all nations: p50 %.2f ms, p95 %.2f ms, max %.2f ms over %zu snapshots\n",
              Percentile(passes, 0.5), Percentile(passes, 0.95), *std::max_element(passes.begin(), passes.end()),
              passes.size());
  std::printf("of which planning: p50 %.2f ms, p95 %.2f ms\n", Percentile(planning, 0.5), Percentile(planning, 0.95));
  std::printf("plans %u (most for one nation %u), carried out %u; order bytes %u\n", plans, busiest, executed,
              g_nAIOrderBytes);
  // The dearest subset choice: twelve enemy targets nearest to nation 1's first army, two fixed.
  const i32 nation = 1;
  const cUnit* home = nullptr;
  for (i32 i = 0; i <= AIUnitHighestIndex() && !home; ++i) {
    const cUnit* u = AIUnitByIndex(i);
    if (u && u->m_nOwner == nation && u->m_iRoutePoint >= 0 && !u->IsPlane()) home = u;
  }
  if (!home) return 0;
  std::vector<std::pair<f32, u32>> near;
  for (i32 i = 0; i <= AIUnitHighestIndex(); ++i) {
    const cUnit* u = AIUnitByIndex(i);
    if (!u || u->m_nOwner == nation || u->IsPlane() || u->m_iRoutePoint < 0 || u->m_iRoutePoint >= 800) continue;
    const f32 d[3] = {u->m_afPosition[0] - home->m_afPosition[0], u->m_afPosition[1] - home->m_afPosition[1],
                      u->m_afPosition[2] - home->m_afPosition[2]};
    near.push_back({d[0] * d[0] + d[1] * d[1] + d[2] * d[2], u32(u->m_iRoutePoint)});
  }
  std::sort(near.begin(), near.end());
  std::vector<u32> points;
  for (const auto& n : near)
    if (std::find(points.begin(), points.end(), n.second) == points.end() && points.size() < 14)
      points.push_back(n.second);
  if (points.size() < 14) return 0;
  std::vector<f64> fast;
  u32 mask = 0;
  for (i32 r = 0; r < 20; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    PrepareThreatSubsetValue(THREAD_SLOT_AI, nation, points.data(), 2, points.data() + 2, 12);
    mask = ChooseAttackSubset(12, ThreatSubsetValue, nullptr);
    fast.push_back(Ms(t0));
  }
  auto t0 = std::chrono::steady_clock::now();
  f32 best = -999999.875f;
  u32 plainMask = 0;
  for (u32 m = 0; m < 4096; ++m) {
    const f32 v = ThreatSubsetValuePlain(THREAD_SLOT_AI, nation, points.data(), 2, points.data() + 2, 12, m);
    if (v > best) {
      best = v;
      plainMask = m;
    }
  }
  const f64 plain = Ms(t0);
  std::printf(
      "subset of 12 optional targets (4096 combinations): prepared and chosen p50 %.2f ms, max %.2f ms; "
      "plain sweep per combination %.1f ms; same choice %s\n",
      Percentile(fast, 0.5), *std::max_element(fast.begin(), fast.end()), plain, mask == plainMask ? "yes" : "NO");
  return 0;
}
