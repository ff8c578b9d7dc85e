/*
 * Checks the slot pools that hand out memory together with handles, first on tiny pools and then
 * on the game's own. A slot word keeps an in-use bit and a generation; a handle joins that
 * generation to the slot number. Each new use of a slot raises its generation, which is how a
 * handle kept from an earlier use stops resolving.
 */
#include "world_fixture.h"

namespace {
struct cItem {
  u32 m_nValue;
};
using cSmallPool = cHandlePool<cItem, 4, 8>;
}  // namespace

TEST(PoolTest, FullPoolRefusesAndKeepsCount) {
  static cSmallPool pool;
  // The pool is static, so its slot words are cleared first; the handle values expected in these
  // tests depend on generations starting afresh.
  pool.ClearSlotWords();
  for (int i = 0; i < 4; ++i) ASSERT_NE(pool.Allocate(), nullptr);
  EXPECT_EQ(pool.Allocate(), nullptr);
  EXPECT_EQ(pool.m_nLiveCount, 4u);
}

TEST(PoolTest, StaleHandleNeverResolvesAfterReuse) {
  static cSmallPool pool;
  pool.ClearSlotWords();
  void* a = pool.Allocate();
  PoolHandle h = pool.GetHandle(a);
  EXPECT_EQ(h, 0x1000u);  // slot 0, generation 1
  EXPECT_EQ(pool.GetByHandle(h), a);
  pool.Free(a);
  EXPECT_EQ(pool.GetByHandle(h), nullptr);
  void* b = pool.Allocate();
  EXPECT_EQ(b, a);
  EXPECT_EQ(pool.GetByHandle(h), nullptr);
  // Same slot, next generation: the slot number fills the low 12 bits, so generation 2 in slot 0
  // is 0x2000.
  EXPECT_EQ(pool.GetHandle(b), 0x2000u);
  EXPECT_EQ(pool.GetByHandle(0), nullptr);
}

TEST(PoolTest, GenerationWrapsToOneNeverZero) {
  static cSmallPool pool;
  pool.ClearSlotWords();
  // The generation has 20 bits, so one more use would wrap it to 0. That value is skipped, because
  // slot 0 with generation 0 would be handle 0, which stands for nothing.
  pool.m_anSlotWords[0] = POOL_GENERATION_MASK << 1;  // generation 1048575, free
  void* a = pool.Allocate();
  EXPECT_EQ(HandleGeneration(pool.GetHandle(a)), 1u);
}

TEST(PoolTest, AllocateAtHandleRefusesBadHandles) {
  static cSmallPool pool;
  pool.ClearSlotWords();
  EXPECT_EQ(pool.AllocateAtHandle(MakeHandle(4, 1)), nullptr);  // outside the pool
  EXPECT_EQ(pool.AllocateAtHandle(MakeHandle(1, 0)), nullptr);  // generation 0
  ASSERT_NE(pool.AllocateAtHandle(MakeHandle(1, 7)), nullptr);
  EXPECT_EQ(pool.AllocateAtHandle(MakeHandle(1, 8)), nullptr);  // in use
  EXPECT_EQ(pool.m_nLiveCount, 1u);
  EXPECT_EQ(pool.m_iHighestIndex, 1);
  EXPECT_EQ(pool.GetByHandle(MakeHandle(4, 1)), nullptr);
}

TEST(PoolTest, FreeOfUnusedSlotAndHighestIndex) {
  static cSmallPool pool;
  pool.ClearSlotWords();
  void* a = pool.Allocate();
  void* b = pool.Allocate();
  pool.Free(b);
  pool.Free(b);  // twice: nothing more happens
  EXPECT_EQ(pool.m_nLiveCount, 1u);
  EXPECT_EQ(pool.m_iHighestIndex, 1);  // freeing never lowers it
  pool.Free(a);
  EXPECT_EQ(pool.m_nLiveCount, 0u);
}

TEST(PoolTest, RecountAfterImageRead) {
  static cSmallPool pool;
  pool.ClearSlotWords();
  pool.m_anSlotWords[2] = (5u << 1) | 1u | 0x80000000u;  // stray high bits are dropped
  // A deliberately wrong count, to show that it is rebuilt from the slot words and not adjusted.
  pool.m_nLiveCount = 99;
  pool.RecountFromSlotWords();
  EXPECT_EQ(pool.m_nLiveCount, 1u);
  EXPECT_EQ(pool.m_iHighestIndex, 2);
  EXPECT_EQ(pool.m_anSlotWords[2], (5u << 1) | 1u);
}

TEST_F(WorldTest, ArmyPoolFullAndClearRestartsHandles) {
  for (u32 i = 0; i < UNIT_POOL_COUNT; ++i) ASSERT_NE(CreateUnit(0, UNIT_INFANTRY), nullptr);
  EXPECT_EQ(CreateUnit(0, UNIT_INFANTRY), nullptr);
  EXPECT_EQ(g_UnitPool.m_nLiveCount, UNIT_POOL_COUNT);
  g_UnitPool.Clear();
  cUnit* u = CreateUnit(0, UNIT_CAVALRY);
  EXPECT_EQ(g_UnitPool.GetHandle(u), 0x1000u);
  EXPECT_EQ(g_TaskPool.GetIndex(nullptr), 65535);
  // The index of a null pointer reads as -1 once narrowed to 16 signed bits.
  EXPECT_EQ(i16(g_TaskPool.GetIndex(nullptr)), -1);
}

TEST_F(WorldTest, PrototypesAndTypeTable) {
  EXPECT_EQ(GetUnitPrototype(0), nullptr);
  EXPECT_EQ(GetUnitPrototype(10), nullptr);
  ASSERT_NE(GetUnitPrototype(7), nullptr);
  EXPECT_EQ(GetUnitPrototype(7)->m_nType, UNIT_NUKE_LAUNCHER);
  EXPECT_TRUE(GetUnitPrototype(7)->IsIdle(0));
  EXPECT_NE(GetUnitPrototype(7)->m_nFlagsC & UNIT_C_PROTOTYPE, 0);
  // 5 km per game hour at two game hours per real second is 10 km per second.
  EXPECT_NEAR(g_aUnitTypes[UNIT_INFANTRY].m_fSpeed * 2.0f, 10.0f, 1e-6f);
  // Ranges are stored in globe radii; 6366.1978 km is the radius of a globe 40000 km around.
  EXPECT_NEAR(g_aUnitTypes[UNIT_FIGHTER].m_fAirRange * 6366.1978f, 1500.0f, 0.01f);
  EXPECT_EQ(g_aUnitTypes[UNIT_CARRIER].m_nFlags & 1, 0u);
  EXPECT_STREQ(g_aUnitTypes[UNIT_NUKE_LAUNCHER].m_Names.shortened, "Nucl missle");
  cUnit* u = CreateUnit(0, UNIT_INFANTRY);
  u->m_fStrength = 0.999f;
  // The percentage is cut off, not rounded, so 100 appears only at full strength.
  EXPECT_EQ(u->GetStrengthPercent(), 99);
}

// Whatever slots are free (runs of eight in use skipped at once, a tail shorter than eight), the
// lowest free slot is the one taken.
TEST(PoolTest, AllocateTakesTheLowestFreeSlot) {
  static cHandlePool<cItem, 37, 8> pool;
  pool.ClearSlotWords();
  u32 seed = 9;
  for (int round = 0; round < 400; ++round) {
    seed = seed * 1103515245u + 12345u;
    const u32 slot = (seed >> 8) % 37;
    // Multiplier and increment are both odd, so the seed's lowest bit flips every round. A slot
    // can be freed in every second round at most, so the pool fills up while holes keep opening at
    // scattered places.
    if (pool.IsInUse(slot) && (seed & 1)) {
      pool.Free(pool.SlotMemory(slot));
      continue;
    }
    // A plain scan gives the expected slot. It has to run before the allocation, which changes the
    // answer.
    i32 lowest = -1;
    for (u32 i = 0; i < 37 && lowest < 0; ++i)
      if (!pool.IsInUse(i)) lowest = i32(i);
    void* got = pool.Allocate();
    if (lowest < 0) {
      EXPECT_EQ(got, nullptr);
      continue;
    }
    EXPECT_EQ(pool.IndexOfMemory(got), lowest) << round;
  }
  // With more than eight in use, at least one lies past the first run of eight.
  EXPECT_GT(pool.m_nLiveCount, 8u);
}
