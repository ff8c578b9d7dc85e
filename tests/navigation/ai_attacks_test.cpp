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

namespace {

// A dense detour graph of random route units, some edges blocked; one-way weights, as the segment
// test of a pair may see different cities from its two ends.
struct cDetourGraph {
  u32 n;
  std::vector<u32> w;
  static u32 Edge(void* c, u32 a, u32 b) {
    const cDetourGraph& g = *static_cast<const cDetourGraph*>(c);
    return g.w[a * g.n + b];
  }
};

cDetourGraph MakeGraph(u32 n, u32 seed, u32 blockedPercent, u32 maxUnits) {
  cDetourGraph g{n, std::vector<u32>(n * n)};
  for (u32& x : g.w) {
    seed = seed * 1664525u + 1013904223u;
    const u32 r = seed >> 8;
    x = r % 100 < blockedPercent ? ROUTE_COST_UNREACHABLE : 1 + (r * 2654435761u) % maxUnits;
  }
  return g;
}

}  // namespace

TEST(AIDetours, DijkstraEqualsTheRelaxation) {
  const struct {
    u32 n, blocked, maxUnits;
  } cases[] = {{1, 0, 100}, {2, 0, 100}, {2, 100, 100}, {12, 30, 5000}, {40, 60, 5000}, {80, 90, 200000},
               // Weights near the unreachable mark: a path of a few edges passes 2^32 and must not wrap.
               {30, 50, ROUTE_COST_UNREACHABLE - 1}};
  for (const auto& c : cases)
    for (u32 seed = 1; seed <= 4; ++seed) {
      const cDetourGraph g = MakeGraph(c.n, seed * 31u + c.n, c.blocked, c.maxUnits);
      std::vector<u64> dj(c.n), rx(c.n);
      std::vector<u32> pj(c.n), pr(c.n);
      ASSERT_TRUE(FindDetourDistances(c.n, cDetourGraph::Edge, (void*)&g, dj.data(), pj.data()));
      ASSERT_TRUE(RelaxDetourDistances(c.n, cDetourGraph::Edge, (void*)&g, rx.data(), pr.data()));
      EXPECT_EQ(dj, rx) << c.n << " nodes, seed " << seed;
      // Both predecessor chains are exact: each step costs what its edge weighs.
      for (const auto* p : {&pj, &pr})
        for (u32 v = 1; v < c.n; ++v) {
          if (dj[v] == AI_DETOUR_NO_PATH) {
            EXPECT_EQ((*p)[v], AI_DETOUR_NONE);
            continue;
          }
          const u32 u = (*p)[v];
          ASSERT_LT(u, c.n);
          EXPECT_NE(g.w[u * c.n + v], ROUTE_COST_UNREACHABLE);
          EXPECT_EQ(dj[u] + g.w[u * c.n + v], dj[v]);
        }
    }
  // A chain of five edges just under the mark sums past 32 bits; every blocked edge stays unused.
  cDetourGraph chain{6, std::vector<u32>(36, ROUTE_COST_UNREACHABLE)};
  const u32 path[] = {0, 2, 3, 4, 5, 1};
  for (u32 i = 0; i + 1 < 6; ++i) chain.w[path[i] * 6 + path[i + 1]] = ROUTE_COST_UNREACHABLE - 1;
  u64 d[6];
  u32 p[6];
  ASSERT_TRUE(FindDetourDistances(6, cDetourGraph::Edge, &chain, d, p));
  EXPECT_EQ(d[1], 5ull * (ROUTE_COST_UNREACHABLE - 1));
  EXPECT_GT(d[1], 0xFFFFFFFFull);
  EXPECT_EQ(p[1], 5u);
  EXPECT_EQ(p[2], 0u);
  EXPECT_FALSE(FindDetourDistances(0, cDetourGraph::Edge, &chain, d, p));
  EXPECT_FALSE(FindDetourDistances(AI_DETOUR_MAX_NODES + 1, cDetourGraph::Edge, &chain, d, p));
}

namespace {
struct cCityRow {
  std::vector<u32> toTarget;
  std::vector<u32> between;  // n x n
  static u32 Units(void* c, u32 a, u32 b) {
    const cCityRow& r = *static_cast<const cCityRow*>(c);
    return r.between[a * r.toTarget.size() + b];
  }
};
}  // namespace

TEST(AIStagingCities, NearestFirstSkippingThoseWithACityOnTheirWay) {
  const u32 X = ROUTE_COST_UNREACHABLE;
  // Cities on a line behind each other toward the target (0 nearest), and one off to the side (3).
  cCityRow line{{100, 200, 300, 210}, {0, 100, 200, 250,  //
                                       100, 0, 100, 300,  //
                                       200, 100, 0, 400,  //
                                       250, 300, 400, 0}};
  u32 out[AI_STAGING_CITY_LIMIT];
  ASSERT_EQ(ChooseStagingCities(4, line.toTarget.data(), cCityRow::Units, &line, out), 2u);
  EXPECT_EQ(out[0], 0u);
  EXPECT_EQ(out[1], 3u);  // 1 and 2 have city 0 on their way
  // The bound is 3 d / 2 rounded down: d = 133 gives 199, and a sum of exactly 199 keeps the city.
  cCityRow edge{{100, 133}, {0, 99, 99, 0}};
  ASSERT_EQ(ChooseStagingCities(2, edge.toTarget.data(), cCityRow::Units, &edge, out), 2u);
  // Long routes: 3 x 800,000,000 passes a signed 32-bit value; the city behind city 0 is still skipped.
  cCityRow far{{100, 800000000}, {0, 100, 100, 0}};
  ASSERT_EQ(ChooseStagingCities(2, far.toTarget.data(), cCityRow::Units, &far, out), 1u);
  EXPECT_EQ(out[0], 0u);
  // At most ten, nearest first, ties in the given order.
  cCityRow many;
  many.toTarget.assign(14, 50);
  many.between.assign(14 * 14, X);
  ASSERT_EQ(ChooseStagingCities(14, many.toTarget.data(), cCityRow::Units, &many, out), AI_STAGING_CITY_LIMIT);
  for (u32 i = 0; i < AI_STAGING_CITY_LIMIT; ++i) EXPECT_EQ(out[i], i);
  EXPECT_EQ(ChooseStagingCities(0, nullptr, cCityRow::Units, &many, out), 0u);
}
