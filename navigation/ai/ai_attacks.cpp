#include "navigation/ai/ai_attacks.h"

#include "navigation/ai/ai_pipeline.h"

namespace {
constexpr f32 kNoValue = -999999.875f;
}  // namespace

u32 ChooseAttackSubsetExhaustive(u32 count, tAISubsetValue value, void* context) {
  if (count > AI_SUBSET_GREEDY_LIMIT || !value) return 0;
  f32 best = kNoValue;
  u32 bestMask = 0;
  const u32 end = 1u << count;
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
