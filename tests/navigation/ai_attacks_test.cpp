#include <gtest/gtest.h>

#include <vector>

#include "navigation/ai/ai_attacks.h"

namespace {

// Plans whose gains add up (targets far apart, so no plan changes another's weight): the best
// subset takes exactly the plans of positive gain, whichever search finds it.
struct cSeparable {
  std::vector<f32> gains;
  f32 base = -3.0f;
  u32 calls = 0;
  static f32 Value(void* c, u32 mask) {
    cSeparable& s = *static_cast<cSeparable*>(c);
    ++s.calls;
    f32 v = s.base;
    for (u32 i = 0; i < s.gains.size(); ++i)
      if (mask & (1u << i)) v += s.gains[i];
    return v;
  }
  u32 Positive() const {
    u32 m = 0;
    for (u32 i = 0; i < gains.size(); ++i)
      if (gains[i] > 0) m |= 1u << i;
    return m;
  }
};

cSeparable Make(u32 count, u32 seed) {
  cSeparable s;
  for (u32 i = 0; i < count; ++i) {
    seed = seed * 1664525u + 1013904223u;
    // Gains in quarters from -4 to 3.75 (exact in f32, so sums never tie by rounding), no zero.
    i32 q = i32(seed >> 27) - 16;
    if (q == 0) q = 1;
    s.gains.push_back(f32(q) * 0.25f);
  }
  return s;
}

}  // namespace

TEST(AIAttackSubsets, GreedyEqualsExhaustiveOnSmallSets) {
  for (u32 count = 0; count <= AI_SUBSET_EXHAUSTIVE_LIMIT; ++count)
    for (u32 seed = 1; seed <= 6; ++seed) {
      cSeparable a = Make(count, seed * 7919u + count), b = a;
      const u32 exhaustive = ChooseAttackSubsetExhaustive(count, cSeparable::Value, &a);
      const u32 greedy = ChooseAttackSubsetGreedy(count, cSeparable::Value, &b);
      EXPECT_EQ(exhaustive, a.Positive()) << count << " plans, seed " << seed;
      EXPECT_EQ(greedy, exhaustive) << count << " plans, seed " << seed;
      EXPECT_EQ(a.calls, 1u << count);
    }
}

TEST(AIAttackSubsets, SearchByTheCountOfOptionalPlans) {
  // Up to 12 every subset is weighed; from 13 to 30 the greedy search calls far fewer; from 31 on
  // nothing is weighed and no optional plan is carried out.
  const struct {
    u32 count;
    bool weighed;
    bool everySubset;
  } cases[] = {{12, true, true}, {13, true, false}, {30, true, false}, {31, false, false}, {64, false, false}};
  for (const auto& c : cases) {
    cSeparable s = Make(c.count < 32 ? c.count : 0, 99u + c.count);
    if (c.count >= 32) s.gains.assign(31, 1.0f);  // the table of a caller that should never be read
    const u32 mask = ChooseAttackSubset(c.count, cSeparable::Value, &s);
    if (!c.weighed) {
      EXPECT_EQ(mask, 0u) << c.count;
      EXPECT_EQ(s.calls, 0u) << c.count;
      continue;
    }
    EXPECT_EQ(mask, s.Positive()) << c.count;
    if (c.everySubset) EXPECT_EQ(s.calls, 1u << c.count);
    else EXPECT_LE(s.calls, 1u + c.count * (c.count + 1) / 2) << c.count;
  }
  // Nothing gains: the empty subset stands (only a strictly larger value replaces it).
  cSeparable none;
  none.gains.assign(5, -1.0f);
  EXPECT_EQ(ChooseAttackSubset(5, cSeparable::Value, &none), 0u);
  cSeparable flat;
  flat.gains.assign(20, 0.0f);
  EXPECT_EQ(ChooseAttackSubset(20, cSeparable::Value, &flat), 0u);
  EXPECT_EQ(ChooseAttackSubset(3, nullptr, nullptr), 0u);
}
