#include <algorithm>
#include <random>
#include <vector>

#include "world_fixture.h"

TEST_F(WorldTest, ChainedArmiesStackAndEnemiesStayAlone) {
  cUnit* a = Army(UNIT_INFANTRY, 1, 0, 0);
  cUnit* b = Army(UNIT_INFANTRY, 1, 0.9f, 0);
  cUnit* c = Army(UNIT_CAVALRY, 1, 1.8f, 0);
  cUnit* enemy = Army(UNIT_INFANTRY, 2, 0, 0);
  RebuildUnitGrid();
  UpdateUnitStacks(0);
  for (cUnit* u : {a, b, c}) {
    EXPECT_EQ(u->m_nStackSize, 3) << u->m_nType;
    EXPECT_EQ(u->m_nStackId, a->m_nStackId);
    EXPECT_NE(u->m_nFlagsC & UNIT_C_STACKED, 0);
  }
  EXPECT_NE(a->m_nStackId, 0);
  EXPECT_EQ(enemy->m_nStackSize, 1);
  EXPECT_EQ(enemy->m_nStackId, 0);
  // Ordered by ascending key: armor's band lies above infantry's.
  EXPECT_EQ(c->m_nStackPosition, 2);
  EXPECT_EQ(c->m_nFlagsD & UNIT_D_STACKED_NOT_LAST, 0);
}

TEST_F(WorldTest, StacksHoldAtMostSixtyFour) {
  for (int i = 0; i < 70; ++i) Army(UNIT_INFANTRY, 1, 0, 0);
  RebuildUnitGrid();
  UpdateUnitStacks(0);
  int stacked = 0, alone = 0;
  FOR_EACH_LIVE_UNIT(u) {
    if (u->m_nFlagsC & UNIT_C_STACKED) ++stacked;
    else if (u->m_nStackSize == 1) ++alone;
  }
  EXPECT_EQ(stacked, 64);
  EXPECT_EQ(alone, 6);
}

// The stacks as the plain grouping makes them: every pair through the plain query, a new group
// taking the lowest empty number found by counting up from 0.
struct cPlainStack {
  u16 id = 0;
  u8 position = 0, size = 1;
  bool stacked = false, notLast = false;
  bool operator==(const cPlainStack&) const = default;
};
static std::vector<cPlainStack> PlainStacks() {
  std::vector<i32> head(UNIT_POOL_COUNT, -1), tail(UNIT_POOL_COUNT, -1), next(UNIT_POOL_COUNT, -1),
      of(UNIT_POOL_COUNT, -1);
  auto pushHead = [&](i32 g, i32 s) {
    next[size_t(s)] = head[size_t(g)];
    head[size_t(g)] = s;
    if (tail[size_t(g)] < 0) tail[size_t(g)] = s;
    of[size_t(s)] = g;
  };
  FOR_EACH_LIVE_UNIT(u) {
    if (u->IsCarried()) continue;
    i32 n = 0;
    cUnit** near = nullptr;
    FindUnitsNearUnit(u, &n, &near, kKm, 0);
    for (i32 k = 0; k < n; ++k) {
      if (near[k]->IsCarried()) continue;
      const i32 ws = g_UnitPool.IndexOfMemory(near[k]);
      const i32 gu = of[size_t(u_i)], gw = of[size_t(ws)];
      if (gu >= 0 && gw < 0) {
        pushHead(gu, ws);
      } else if (gu < 0 && gw >= 0) {
        pushHead(gw, u_i);
      } else if (gu >= 0 && gw >= 0) {
        if (gu == gw) continue;
        for (i32 s = head[size_t(gw)]; s >= 0; s = next[size_t(s)]) of[size_t(s)] = gu;
        next[size_t(tail[size_t(gu)])] = head[size_t(gw)];
        tail[size_t(gu)] = tail[size_t(gw)];
        head[size_t(gw)] = tail[size_t(gw)] = -1;
      } else {
        i32 g = 0;
        while (head[size_t(g)] >= 0) ++g;
        head[size_t(g)] = u_i;
        next[size_t(u_i)] = ws;
        next[size_t(ws)] = -1;
        tail[size_t(g)] = ws;
        of[size_t(u_i)] = of[size_t(ws)] = g;
      }
    }
  }
  std::vector<cPlainStack> out(UNIT_POOL_COUNT);
  for (i32 g = 0; g < i32(UNIT_POOL_COUNT); ++g) {
    std::vector<cUnit*> members;
    for (i32 s = head[size_t(g)]; s >= 0 && members.size() < size_t(STACK_MEMBER_LIMIT); s = next[size_t(s)])
      members.push_back(g_UnitPool.GetByIndex(s));
    std::stable_sort(members.begin(), members.end(),
                     [](const cUnit* a, const cUnit* b) { return a->m_fStackKey < b->m_fStackKey; });
    for (size_t k = 0; k < members.size(); ++k)
      out[size_t(g_UnitPool.IndexOfMemory(members[k]))] = {u16(g + 1), u8(k), u8(members.size()), true,
                                                            k + 1 < members.size()};
  }
  return out;
}

// Heaps of armies chained at a kilometre or less, some carried, keys tied: the stacks are the plain
// grouping's, numbers and order included (groups that merge away leave low numbers free again).
TEST_F(WorldTest, StacksMatchThePlainGrouping) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<f32> d(-1.0f, 1.0f);
  for (int i = 0; i < 1600; ++i) {
    const f32 heap = f32(i % 40) * 30.0f;
    cUnit* u = Army(UNIT_INFANTRY + i % 3, u8(1 + i % 2), heap + 4.0f * d(rng), 3.0f * d(rng));
    u->m_fStackKey = f32(i % 5);
    if (u->m_nType == UNIT_INFANTRY && i % 7 == 0) static_cast<cInfantry*>(u)->m_hCarrier = MakeHandle(1, 1);
  }
  RebuildUnitGrid();
  const std::vector<cPlainStack> want = PlainStacks();
  UpdateUnitStacks(0);
  i32 stacks = 0;
  FOR_EACH_LIVE_UNIT(u) {
    const cPlainStack have{u->m_nStackId, u->m_nStackPosition, u->m_nStackSize,
                           (u->m_nFlagsC & UNIT_C_STACKED) != 0, (u->m_nFlagsD & UNIT_D_STACKED_NOT_LAST) != 0};
    EXPECT_EQ(have, want[size_t(u_i)]) << "army " << u_i;
    stacks += have.stacked && have.position == 0;
  }
  EXPECT_GT(stacks, 100);
}

TEST_F(WorldTest, MergingRules) {
  struct cCase {
    u8 type;
    f32 a, b, km;
    bool inBattle;
    f32 wantA, wantB;  // wantB < 0: b destroyed
    bool merge;
  };
  const cCase cases[] = {
      {UNIT_INFANTRY, 0.6f, 0.6f, 10, false, 1.0f, 0.2f, true},
      {UNIT_INFANTRY, 0.4f, 0.4f, 10, false, 0.8f, -1, true},
      {UNIT_FRIGATE, 0.4f, 0.4f, 1, false, 0.4f, 0.4f, false},
      {UNIT_CAVALRY, 0.4f, 0.4f, 1, true, 0.4f, 0.4f, false},
      {UNIT_CAVALRY, 0.4f, 0.4f, 25, false, 0.4f, 0.4f, false},
      {UNIT_CAVALRY, 0.999f, 0.4f, 1, false, 0.999f, 0.4f, false},
  };
  for (const cCase& c : cases) {
    g_UnitPool.Clear();
    cUnit* a = Army(c.type, 1, 0, 0);
    cUnit* b = Army(c.type, 1, c.km, 0);
    a->m_fStrength = c.a;
    b->m_fStrength = c.b;
    if (c.inBattle) b->m_iBattle = 3;
    PoolHandle hb = g_UnitPool.GetHandle(b);
    cUnit* list[2] = {a, b};
    EXPECT_EQ(CanMergeAnyUnits(2, list), c.merge) << int(c.type) << " " << c.km;
    i32 n = 2;
    MergeUnits(&n, list);
    EXPECT_NEAR(a->m_fStrength, c.wantA, 1e-5f);
    if (c.wantB < 0) {
      EXPECT_EQ(n, 1);
      EXPECT_EQ(g_UnitPool.GetByHandle(hb), nullptr);
    } else {
      EXPECT_EQ(n, 2);
      EXPECT_NEAR(b->m_fStrength, c.wantB, 1e-5f);
    }
    b = g_UnitPool.GetByHandle(hb);
    if (b) b->m_iBattle = -1;
  }
}

TEST_F(WorldTest, FreeCapacityCountsProductionAndReserve) {
  for (int i = 0; i < 1800; ++i) CreateUnit(0, UNIT_INFANTRY);
  for (int f = 0; f < 3; ++f) {
    cConstructionFacility* c = static_cast<cConstructionFacility*>(Facility(FACILITY_BARRACKS, u32(f), 1, 0, 0));
    c->EnqueueProduction(UNIT_INFANTRY, 0);
    for (int q = 0; q < (f == 0 ? 5 : 6); ++q) c->EnqueueProduction(UNIT_INFANTRY, 0);
  }
  // 3 in production and 17 queued.
  EXPECT_EQ(GetFreeUnitCapacity(true), 80);
  EXPECT_EQ(GetFreeUnitCapacity(false), 0);
}

TEST_F(WorldTest, LostTransportTakesItsRiderAtRemoval) {
  cUnit* tr = Army(UNIT_TRANSPORT, 1, 0, 0);
  cInfantry* inf = static_cast<cInfantry*>(Army(UNIT_INFANTRY, 1, 0, 0));
  inf->m_hCarrier = g_UnitPool.GetHandle(tr);
  static_cast<cTransport*>(tr)->m_hCargo = g_UnitPool.GetHandle(inf);
  PoolHandle hi = g_UnitPool.GetHandle(inf);
  Step(100);
  UpdateUnitTasks(0);
  EXPECT_TRUE(inf->IsCarried());
  EXPECT_EQ(inf->m_afPosition[0], tr->m_afPosition[0]);
  // A transport lost outside battle: its rider is gone with it.
  DestroyUnit(tr);
  UpdateUnitTasks(0);
  EXPECT_EQ(inf->m_fStrength, -1.0f);
  RemoveDeadUnits(0);
  EXPECT_EQ(g_UnitPool.GetByHandle(hi), nullptr);
}

TEST_F(WorldTest, LandMassWithoutCoastIsUnknown) {
  cUnit* u = Army(UNIT_INFANTRY, 1, 0, 0);
  EXPECT_EQ(u->GetLandMassId(0), LAND_MASS_UNKNOWN);  // no coastline loaded: nothing indexed
  const u16 ids[2] = {4, LAND_MASS_UNKNOWN};
  EXPECT_TRUE(u->IsOnLandMassInList(ids, 2, 0));
  EXPECT_FALSE(u->IsOnLandMassInList(ids, 1, 0));
}

TEST_F(WorldTest, TurningSpeedsAndSnaps) {
  cUnit* ship = Army(UNIT_BATTLESHIP, 1, 0, 0);
  cUnit* inf = Army(UNIT_INFANTRY, 1, 0, 0);
  g_fSmoothedFrameTime = 0.1f;  // one step is 0.5 rad
  auto turn = [](cUnit* u, f32 deg) {
    f32 a = deg * 3.14159265f / 180.0f;
    Set3(u->m_afShownHeading, 0, 1, 0);
    Set3(u->m_afTargetHeading, 0, std::cos(a), std::sin(a));
    u->TurnTowardsHeading();
    return std::acos(std::fmin(1.0f, Dot3(u->m_afShownHeading, u->m_afTargetHeading))) * 180.0f / 3.14159265f;
  };
  EXPECT_NEAR(turn(ship, 60), 60 - 28.6479f, 0.05f);
  EXPECT_NEAR(turn(ship, 120), 0, 0.05f);
  EXPECT_NEAR(turn(inf, 60), 0, 0.05f);
}
