/*
 * Checks what armies do outside of fighting: stacking, merging strength, counting against the unit
 * limit, riding a transport, naming their land mass and turning. The tests create units, run an
 * update by hand and read back the fields it left. The stack tests rebuild the unit grid after
 * placing armies and before UpdateUnitStacks. Where a unit may be destroyed, its handle is taken
 * first, and a null lookup then proves it gone.
 */
#include "world_fixture.h"

// a and c are 1.8 km apart with b 0.9 km from each, so b links all three into one stack. The enemy
// stands exactly on a and still stays out, because its owner differs.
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

TEST_F(WorldTest, MergingRules) {
  struct cCase {
    u8 type;
    f32 a, b, km;
    bool inBattle;
    f32 wantA, wantB;  // wantB < 0: b destroyed
    bool merge;
  };
  // 0.6 + 0.6 is 1.2, so a fills to 1.0 and b keeps 0.2; with 0.4 + 0.4, a takes all 0.8 and b is
  // gone. The other rows must leave both armies as they were: frigates, an army in battle, 25 km
  // between them, and one at 0.999, which already counts as full.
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
  // 1800 units, 20 on order and 80 free make 1900. With false, the reserve takes up at least those
  // 80.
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
  // The rider is marked with strength -1 first and leaves the pool only in RemoveDeadUnits.
  EXPECT_EQ(inf->m_fStrength, -1.0f);
  RemoveDeadUnits(0);
  EXPECT_EQ(g_UnitPool.GetByHandle(hi), nullptr);
}

TEST_F(WorldTest, LandMassWithoutCoastIsUnknown) {
  cUnit* u = Army(UNIT_INFANTRY, 1, 0, 0);
  EXPECT_EQ(u->GetLandMassId(0), LAND_MASS_UNKNOWN);  // no coastline loaded: nothing indexed
  const u16 ids[2] = {4, LAND_MASS_UNKNOWN};
  // The unknown id matches like any other entry: length 2 includes it, length 1 leaves just the 4.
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
    // Rounding can push the dot product just above 1, where acos would return NaN.
    return std::acos(std::fmin(1.0f, Dot3(u->m_afShownHeading, u->m_afTargetHeading))) * 180.0f / 3.14159265f;
  };
  EXPECT_NEAR(turn(ship, 60), 60 - 28.6479f, 0.05f);
  // At 60 degrees a ship turns by one step, but at 120 it snaps round at once; infantry snaps
  // already at 60.
  EXPECT_NEAR(turn(ship, 120), 0, 0.05f);
  EXPECT_NEAR(turn(inf, 60), 0, 0.05f);
}
