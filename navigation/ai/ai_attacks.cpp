/*
 * Holds three searches: which optional attack plans to carry out together, the shortest ways
 * through a small graph, and which cities to stage from. Each asks the caller for its numbers
 * through a callback with an opaque context and keeps no state between calls. The plan and path
 * searches look regularly whether the pass was aborted and then give up with an empty mask or
 * false.
 */
#include "navigation/ai/ai_attacks.h"

#include <algorithm>
#include <vector>

#include "navigation/ai/ai_pipeline.h"

namespace {
// Starting value of a maximum: a plan or mask whose value is not above it is never picked.
constexpr f32 kNoValue = -999999.875f;
}  // namespace

u32 ChooseAttackSubsetExhaustive(u32 count, tAISubsetValue value, void* context) {
  if (count > AI_SUBSET_GREEDY_LIMIT || !value) return 0;
  f32 best = kNoValue;
  u32 bestMask = 0;
  const u32 end = 1u << count;
  // Mask 0 is weighed first and a tie does not replace it, so doing nothing wins unless some
  // subset is strictly better.
  for (u32 mask = 0; mask < end; ++mask) {
    // Every 256 subsets the pass looks whether it was told to stop.
    if ((mask & 255) == 255 && IsAIPassAborted()) return 0;
    const f32 v = value(context, mask);
    if (v > best) {
      best = v;
      bestMask = mask;
    }
  }
  return bestMask;
}

u32 ChooseAttackSubsetGreedy(u32 count, tAISubsetValue value, void* context) {
  if (count > AI_SUBSET_GREEDY_LIMIT || !value) return 0;
  u32 mask = 0;
  f32 current = value(context, 0);
  for (;;) {
    // An abort drops the plans added so far as well; a half-built mask is not returned.
    if (IsAIPassAborted()) return 0;
    f32 best = kNoValue;
    u32 bestPlan = count;
    for (u32 i = 0; i < count; ++i) {
      if (mask & (1u << i)) continue;
      const f32 v = value(context, mask | (1u << i));
      if (v > best) {
        best = v;
        bestPlan = i;
      }
    }
    // bestPlan still equals count when every plan is already in the mask. A plan that only keeps
    // the value level, say 5.0 against 5.0, ends the search too.
    if (bestPlan == count || !(best > current)) return mask;
    mask |= 1u << bestPlan;
    current = best;
  }
}

u32 ChooseAttackSubset(u32 count, tAISubsetValue value, void* context) {
  if (count <= AI_SUBSET_EXHAUSTIVE_LIMIT) return ChooseAttackSubsetExhaustive(count, value, context);
  if (count <= AI_SUBSET_GREEDY_LIMIT) return ChooseAttackSubsetGreedy(count, value, context);
  return 0;
}

bool FindDetourDistances(u32 n, tAIDetourEdge edge, void* context, u64* distance, u32* predecessor) {
  if (n == 0 || n > AI_DETOUR_MAX_NODES || !edge) return false;
  bool done[AI_DETOUR_MAX_NODES] = {};
  for (u32 i = 0; i < n; ++i) {
    distance[i] = AI_DETOUR_NO_PATH;
    predecessor[i] = AI_DETOUR_NONE;
  }
  distance[0] = 0;
  for (u32 round = 0; round < n; ++round) {
    if ((round & 63) == 63 && IsAIPassAborted()) return false;
    u32 u = AI_DETOUR_NONE;
    for (u32 i = 0; i < n; ++i)
      if (!done[i] && distance[i] != AI_DETOUR_NO_PATH && (u == AI_DETOUR_NONE || distance[i] < distance[u])) u = i;
    if (u == AI_DETOUR_NONE) break;
    // A settled node is not visited again, so the callback is asked at most once for each ordered
    // pair.
    done[u] = true;
    for (u32 v = 0; v < n; ++v) {
      if (done[v] || v == u) continue;
      const u32 w = edge(context, u, v);
      if (w == ROUTE_COST_UNREACHABLE) continue;
      const u64 d = distance[u] + w;
      if (d < distance[v]) {
        distance[v] = d;
        predecessor[v] = u;
      }
    }
  }
  return true;
}

bool RelaxDetourDistances(u32 n, tAIDetourEdge edge, void* context, u64* distance, u32* predecessor) {
  if (n == 0 || n > AI_DETOUR_MAX_NODES || !edge) return false;
  for (u32 i = 0; i < n; ++i) {
    distance[i] = AI_DETOUR_NO_PATH;
    predecessor[i] = AI_DETOUR_NONE;
  }
  distance[0] = 0;
  for (bool changed = true; changed;) {
    if (IsAIPassAborted()) return false;
    changed = false;
    for (u32 u = 0; u < n; ++u) {
      if (distance[u] == AI_DETOUR_NO_PATH) continue;
      // Node 0 starts at distance 0, which no way can undercut, so it is left out as a
      // destination.
      for (u32 v = 1; v < n; ++v) {
        if (v == u) continue;
        const u32 w = edge(context, u, v);
        if (w == ROUTE_COST_UNREACHABLE) continue;
        const u64 d = distance[u] + w;
        if (d < distance[v]) {
          distance[v] = d;
          predecessor[v] = u;
          changed = true;
        }
      }
    }
  }
  return true;
}

u32 ChooseStagingCities(u32 count, const u32* unitsToTarget, tAICityUnits between, void* context,
                        u32 out[AI_STAGING_CITY_LIMIT]) {
  if (!count || !unitsToTarget || !between) return 0;
  std::vector<u32> order(count);
  for (u32 i = 0; i < count; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](u32 a, u32 b) { return unitsToTarget[a] < unitsToTarget[b]; });
  u32 taken = 0;
  for (u32 k = 0; k < count && taken < AI_STAGING_CITY_LIMIT; ++k) {
    const u32 c = order[k];
    // A city 100 units from the target has the limit 150: with a taken city 40 from the target, it
    // is skipped when 100 away from that one (140) and kept when 110 away (150).
    const u64 limit = 3ull * unitsToTarget[c] / 2;
    bool onTheWay = false;
    for (u32 i = 0; i < taken && !onTheWay; ++i) {
      const u32 t = out[i];
      onTheWay = u64(between(context, c, t)) + unitsToTarget[t] < limit;
    }
    if (!onTheWay) out[taken++] = c;
  }
  return taken;
}
