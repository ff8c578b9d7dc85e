#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "core/clocks.h"

namespace {

constexpr u32 kCountsPerMs = 10000;

class Clocks : public ::testing::Test {
 protected:
  void SetUp() override {
    InitPerformanceFrequency();
    InitClocks();
    ResetFrameTimeRing();
    m_nCounter = 1000000;
    TickClocksAt(m_nCounter, false);  // measure from a known reading
    g_GameClock = cClock{};
    g_RealClock = cClock{};
  }
  void Tick(u32 counts, bool paused = false) {
    m_nCounter += counts;
    TickClocksAt(m_nCounter, paused);
  }
  u32 m_nCounter = 0;
};

TEST_F(Clocks, StepsCapAndPause) {
  Tick(0);
  EXPECT_EQ(g_GameClock.timeMs, 0u);
  EXPECT_EQ(g_GameClock.dtMs, 1u);
  EXPECT_FLOAT_EQ(g_GameClock.dtSeconds, 0.001f);

  Tick(5000 * kCountsPerMs);  // a five-second stall
  EXPECT_EQ(g_GameClock.timeMs, 200u);
  EXPECT_EQ(g_RealClock.timeMs, 200u);
  EXPECT_EQ(g_RealClock.dtMs, 200u);

  Tick(30 * kCountsPerMs, true);
  EXPECT_EQ(g_GameClock.timeMs, 200u);
  EXPECT_EQ(g_GameClock.dtMs, 0u);
  EXPECT_EQ(g_GameClock.dtSeconds, 0.0f);
  // No threshold crossing fires again in a paused frame.
  EXPECT_EQ(g_GameClock.prevTimeMs, g_GameClock.timeMs);
  EXPECT_EQ(g_RealClock.timeMs, 230u);
  EXPECT_EQ(g_GameClock.frameCount, 2u);
  EXPECT_EQ(g_RealClock.frameCount, 3u);
}

TEST_F(Clocks, FractionsOfAMillisecondAreCarried) {
  for (int i = 0; i < 10; ++i) Tick(kCountsPerMs * 3 / 2);
  EXPECT_EQ(g_RealClock.timeMs, 15u);
  EXPECT_EQ(g_GameClock.timeMs, 15u);
  // Frames shorter than a millisecond still add up.
  for (int i = 0; i < 10; ++i) Tick(kCountsPerMs / 2);
  EXPECT_EQ(g_RealClock.timeMs, 20u);
}

TEST_F(Clocks, CounterWrapOfTheLowWord) {
  m_nCounter = 0u - 5 * kCountsPerMs;
  TickClocksAt(m_nCounter, false);
  const u32 before = g_RealClock.timeMs;
  TickClocksAt(2 * kCountsPerMs, false);
  EXPECT_EQ(g_RealClock.timeMs - before, 7u);
}

TEST_F(Clocks, SmoothedFrameTime) {
  EXPECT_FLOAT_EQ(g_fSmoothedFrameTime, 0.05f);
  for (int i = 0; i < 10; ++i) Tick(20 * kCountsPerMs);
  EXPECT_NEAR(g_fSmoothedFrameTime, 0.02f, 1e-6f);
  for (int i = 0; i < 9; ++i) g_afFrameTimeRing[i] = 0.02f;
  g_afFrameTimeRing[9] = 0.2f;
  EXPECT_NEAR(GetSmoothedFrameTime(), 0.02f, 1e-6f);
}

TEST_F(Clocks, RestoreGivesTheStepThatMovesTimestampsBack) {
  Tick(100 * kCountsPerMs);
  SnapshotClocks();
  for (int i = 0; i < 15; ++i) Tick(200 * kCountsPerMs);
  const u32 stamp = g_GameClock.timeMs;
  const cClock realNow = g_RealClock;
  const u32 shift = RestoreClocks(false);
  EXPECT_EQ(g_GameClock.timeMs, 100u);
  EXPECT_EQ(u32(stamp + shift), 100u);
  EXPECT_EQ(g_RealClock.timeMs, realNow.timeMs);
  RestoreClocks(true);
  EXPECT_EQ(g_RealClock.timeMs, 100u);
}

TEST_F(Clocks, SaveBlockRoundTripAndDamagedBlockRefused) {
  for (int i = 0; i < 3; ++i) Tick(17 * kCountsPerMs);
  u8 block[CLOCKS_SAVE_BLOCK_BYTES];
  EncodeClocksBlock(block);
  EXPECT_EQ(block[4], 51);  // game time, little-endian, after the frame count
  const cClock saved = g_GameClock;
  FILE* f = std::tmpfile();
  SaveClocks(f);
  std::rewind(f);
  g_GameClock = cClock{};
  ASSERT_TRUE(LoadClocks(f));
  EXPECT_EQ(g_GameClock.timeMs, saved.timeMs);
  EXPECT_EQ(g_GameClock.dtSeconds, saved.dtSeconds);
  std::fclose(f);

  // A NaN or negative time anywhere in the block is refused: both clocks' frame seconds and the
  // ring from its first to its last entry. Other words may hold any value.
  EXPECT_TRUE(IsClocksBlockValid(block));
  for (const u32 at : {16u, 36u, 40u, 76u}) {
    for (const u32 bits : {0x7FC00000u, 0xBF800000u}) {
      u8 bad[CLOCKS_SAVE_BLOCK_BYTES];
      std::memcpy(bad, block, sizeof(bad));
      for (int k = 0; k < 4; ++k) bad[at + k] = u8(bits >> (8 * k));
      EXPECT_FALSE(IsClocksBlockValid(bad)) << at << " " << std::hex << bits;
    }
  }
  u8 anyCount[CLOCKS_SAVE_BLOCK_BYTES];
  std::memcpy(anyCount, block, sizeof(anyCount));
  std::memset(anyCount + 20, 0xFF, 16);  // the real clock's counters
  EXPECT_TRUE(IsClocksBlockValid(anyCount));
  // A short block is refused and changes nothing.
  FILE* shortFile = std::tmpfile();
  std::fwrite(block, 1, 30, shortFile);
  std::rewind(shortFile);
  g_GameClock.timeMs = 1234;
  EXPECT_FALSE(LoadClocks(shortFile));
  EXPECT_EQ(g_GameClock.timeMs, 1234u);
  std::fclose(shortFile);
}

}  // namespace
