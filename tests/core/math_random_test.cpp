/*
 * Pins the random numbers, the name hash and the small scalar helpers to exact values, so that a
 * change in rounding, bounds or sign handling shows. The random tests seed first and then compare
 * draws, since each function's result follows from the calling thread's sequence. The hash is
 * compared with a second implementation written out in the test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "core/math_random.h"

namespace {

constexpr f32 kPi = 3.14159265358979f;

TEST(RandomNumbers, DrawsAreFifteenBitsAndSeedingIsDeterministic) {
  SeedRandom(1234);
  std::vector<i32> first;
  for (int i = 0; i < 2000; ++i) {
    const i32 r = RandomDraw();
    ASSERT_GE(r, 0);
    ASSERT_LE(r, 32767);
    first.push_back(r);
  }
  SeedRandom(1234);
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(RandomDraw(), first[i]);
  // Seeds are taken modulo 32767.
  SeedRandom(1234 + 32767);
  EXPECT_EQ(RandomDraw(), first[0]);
  // The classic recurrence from seed 1 starts 41, 18467.
  SeedRandom(1);
  // With the well-known multiplier 214013 and increment 2531011, seed 1 becomes 2745024, and its
  // bits from 16 up give 41.
  EXPECT_EQ(RandomDraw(), 41);
  EXPECT_EQ(RandomDraw(), 18467);
}

TEST(RandomNumbers, RangesAndEdges) {
  SeedRandom(7);
  for (int i = 0; i < 5000; ++i) {
    const f32 f = RandomFloat(0.0f, 1.0f);
    ASSERT_GE(f, 0.0f);
    ASSERT_LT(f, 1.0f);
    // The upper bound is excluded, so a range one wide has a single result.
    ASSERT_EQ(RandomInt(0, 1), 0);
    ASSERT_EQ(RandomInt(5, 5), 5);
    // With the bounds reversed the first is still the included one: the scaled offset runs from 0
    // down to -6, because the division truncates toward zero, giving 10 to 4.
    const i32 down = RandomInt(10, 3);
    ASSERT_GT(down, 3);
    ASSERT_LE(down, 10);
  }
  EXPECT_EQ(RandomFloat(2.5f, 2.5f), 2.5f);
  // A range whose 32-bit product would overflow stays inside the range.
  for (int i = 0; i < 2000; ++i) {
    const i32 wide = RandomInt(-2000000000, 2000000000);
    ASSERT_GE(wide, -2000000000);
    ASSERT_LT(wide, 2000000000);
  }
}

TEST(RandomNumbers, BoolThresholdAndFormulaMatchTheDraw) {
  // Same draw, three functions: the bool is true exactly below 16383.
  for (i32 seed = 1; seed < 400; ++seed) {
    SeedRandom(seed);
    const i32 r = RandomDraw();
    SeedRandom(seed);
    EXPECT_EQ(RandomBool(), r < 16383);
    SeedRandom(seed);
    // The draw is scaled by the span of 100 and divided by 32768: a draw of 16384 gives -7 + 50 =
    // 43.
    EXPECT_EQ(RandomInt(-7, 93), -7 + (r * 100) / 32768);
  }
}

TEST(RandomNumbersThread, EachThreadHasItsOwnSequence) {
  SeedRandom(99);
  const i32 expectedFirst = RandomDraw();
  const i32 expectedSecond = RandomDraw();
  SeedRandom(99);
  EXPECT_EQ(RandomDraw(), expectedFirst);
  i32 workerFirst = -1;
  // The worker draws and reseeds between the main thread's first and second draw. With shared
  // state the main thread would carry on from seed 1 instead of 99.
  std::thread worker([&] {
    for (int i = 0; i < 100; ++i) RandomDraw();
    SeedRandom(1);
    workerFirst = RandomDraw();
  });
  worker.join();
  // The worker's draws did not advance the main thread's sequence, and it started from seed 1.
  EXPECT_EQ(RandomDraw(), expectedSecond);
  EXPECT_EQ(workerFirst, 41);
}

TEST(RandomNumbers, PermutationHoldsEveryValueOnce) {
  SeedRandom(5);
  BuildRandomPermutations();
  std::vector<i32> values(g_anRandomPermutation1024, g_anRandomPermutation1024 + RANDOM_PERMUTATION_COUNT);
  // Once sorted, a permutation of 0 to N-1 equals its own indices; a duplicate or a gap would
  // shift a value off its index.
  std::sort(values.begin(), values.end());
  for (i32 i = 0; i < i32(RANDOM_PERMUTATION_COUNT); ++i) ASSERT_EQ(values[i], i);
}

TEST(NameHash, OneAtATimeWithSignedBytes) {
  EXPECT_EQ(HashStringOneAtATime(""), 0u);
  // The reference: the same loop over unsigned 32-bit arithmetic with each byte sign-extended.
  auto reference = [](const char* s, bool signExtend) {
    u32 h = 0;
    for (const char* p = s; *p; ++p) {
      // The byte 0xc3 becomes 0xffffffc3 when sign-extended and 0x000000c3 when not, so the two
      // variants part only on bytes above 0x7f. Plain ASCII names cannot tell them apart.
      const u32 c = signExtend ? u32(i32(i8(*p))) : u32(u8(*p));
      h = (h + c) * 1025u;
      h ^= h >> 6;
    }
    h *= 9u;
    h ^= h >> 11;
    return h * 32769u;
  };
  const char* names[] = {"a", "Haifa", "Zurich", "Z\xc3\xbcrich", "\xff\x80"};
  for (const char* n : names) EXPECT_EQ(HashStringOneAtATime(n), reference(n, true)) << n;
  EXPECT_NE(HashStringOneAtATime("Z\xc3\xbcrich"), reference("Z\xc3\xbcrich", false));
}

TEST(ScalarHelpers, Table) {
  // The arguments after the value come in pairs: input 1 maps to 10 and input 3 to 20, so 2 lands
  // on 15.
  EXPECT_EQ(MapRangeClamped(1.0f, 1.0f, 10.0f, 3.0f, 20.0f), 10.0f);
  EXPECT_EQ(MapRangeClamped(3.0f, 1.0f, 10.0f, 3.0f, 20.0f), 20.0f);
  EXPECT_FLOAT_EQ(MapRangeClamped(2.0f, 1.0f, 10.0f, 3.0f, 20.0f), 15.0f);
  const f32 xs[3] = {0.0f, 1.0f, 3.0f}, ys[3] = {0.0f, 10.0f, 30.0f};
  EXPECT_FLOAT_EQ(InterpolatePiecewiseLinear(3, xs, ys, 1.0f), 10.0f);
  EXPECT_FLOAT_EQ(InterpolatePiecewiseLinear(3, xs, ys, 5.0f), 50.0f);   // end segment extended
  EXPECT_FLOAT_EQ(InterpolatePiecewiseLinear(3, xs, ys, -1.0f), -10.0f);
  struct { f32 v, step, expect; } moves[] = {{2.0f, 2.0f, 0.0f}, {2.0f, 3.0f, 0.0f}, {-2.0f, 0.5f, -1.5f}, {2.0f, 0.5f, 1.5f}};
  for (auto& m : moves) {
    f32 v = m.v;
    // A step larger than the value stops at zero and does not cross it: 2 with step 3 gives 0, not
    // -1.
    MoveTowardZero(&v, m.step);
    EXPECT_EQ(v, m.expect);
  }
  // Angles start at (0, 1), grow toward (1, 0) and stay positive: (-1, 0) gives 1.5 pi, not -pi /
  // 2.
  struct { f32 a, b, angle; } angles[] = {{0, 1, 0}, {1, 0, kPi / 2}, {0, -1, kPi}, {-1, 0, 1.5f * kPi},
                                          {1, 1, kPi / 4}, {-1, 1, 1.75f * kPi}, {1, -1, 0.75f * kPi}};
  for (auto& a : angles) EXPECT_NEAR(AngleOfVector2D(a.a, a.b), a.angle, 1e-5f) << a.a << "," << a.b;
}

TEST(ScalarHelpers, SubsetByMaskStaysWithinTheCount) {
  const u32 items[4] = {10, 11, 12, 13};
  u32 out[32];
  u32 n = 99;
  EXPECT_TRUE(SelectSubsetByMask(0, items, 4, out, &n));
  EXPECT_EQ(n, 0u);
  // Bit i selects items[i]: bits 1 and 3 pick 11 and 13, packed at the front of the output.
  EXPECT_TRUE(SelectSubsetByMask(0b1010, items, 4, out, &n));
  ASSERT_EQ(n, 2u);
  EXPECT_EQ(out[0], 11u);
  EXPECT_EQ(out[1], 13u);
  n = 99;
  // 16 sets bit 4, one past the four items; the call must fail and still reset the count.
  EXPECT_FALSE(SelectSubsetByMask(16, items, 4, out, &n));
  EXPECT_EQ(n, 0u);
  EXPECT_FALSE(SelectSubsetByMask(-1, items, 4, out, &n));
}

TEST(ScalarHelpers, ExchangeSortIsStableAndCarriesThePayload) {
  f32 keys[6] = {3.0f, 1.0f, 2.0f, 1.0f, -5.0f, 3.0f};
  u32 payload[6] = {0, 1, 2, 3, 4, 5};
  SortFloatsWithPayload(keys, payload, 6);
  const f32 sortedKeys[6] = {-5.0f, 1.0f, 1.0f, 2.0f, 3.0f, 3.0f};
  // Equal keys keep their order: the two 1.0 keys came from places 1 and 3, the two 3.0 keys from
  // 0 and 5.
  const u32 sortedPayload[6] = {4, 1, 3, 2, 0, 5};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(keys[i], sortedKeys[i]);
    EXPECT_EQ(payload[i], sortedPayload[i]);
  }
}

}  // namespace
