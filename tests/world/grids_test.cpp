#include <algorithm>
#include <random>
#include <vector>

#include "world_fixture.h"

TEST_F(WorldTest, RadiusQueriesMatchBruteForce) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<f32> d(-1.0f, 1.0f);
  std::vector<cUnit*> all;
  for (int i = 0; i < 600; ++i) {
    f32 p[3] = {d(rng), d(rng), d(rng)};
    Normalise3(p);
    f32 h[3] = {0, 1, 0};
    all.push_back(SpawnUnit(0, UNIT_INFANTRY, u8(i % 3), p, h));
  }
  all[5]->m_fStrength = 0;  // destroyed armies are never reported
  for (int i = 0; i < 600; ++i) {
    Facility(FACILITY_CITY, u32(i), i == 9 ? OWNER_OUT_OF_PLAY : 1, d(rng) * 9000, d(rng) * 9000);
  }
  RebuildUnitGrid();
  RebuildFacilityGrid();
  for (int q = 0; q < 40; ++q) {
    f32 c[3] = {d(rng), d(rng), d(rng)};
    Normalise3(c);
    f32 r = q == 0 ? 0.0f : 0.02f + 0.3f * (q % 5);
    i32 n = 0;
    cUnit** got = nullptr;
    FindUnitsWithinRadius(c, &n, &got, r);
    std::vector<cUnit*> want;
    for (cUnit* u : all)
      if (u->m_fStrength > 0 && Dist3(u->m_afPosition, c) <= r) want.push_back(u);
    std::vector<cUnit*> have(got, got + n);
    std::sort(want.begin(), want.end());
    std::sort(have.begin(), have.end());
    EXPECT_EQ(have, want) << "query " << q;

    cUnit* me = all[size_t(q) * 7];
    FindEnemyUnitsNearUnit(me, &n, &got, r, 0);
    for (i32 k = 0; k < n; ++k) {
      EXPECT_NE(got[k]->m_nOwner, me->m_nOwner);
      EXPECT_GT(g_UnitPool.IndexOfMemory(got[k]), g_UnitPool.IndexOfMemory(me));
    }
    cFacility** fs = nullptr;
    FindFacilitiesWithinRadius(c, &n, &fs, r);
    i32 brute = 0;
    FOR_EACH_FACILITY(f) { brute += f->m_nOwner != OWNER_OUT_OF_PLAY && Dist3(f->m_afPosition, c) <= r; }
    EXPECT_EQ(n, brute);
  }
}

TEST_F(WorldTest, GridEdgesAndMirroredHemispheres) {
  f32 h[3] = {0, 1, 0};
  f32 edge[3] = {1, 0, 0};
  cUnit* e = SpawnUnit(0, UNIT_INFANTRY, 1, edge, h);
  f32 up[3] = {0.6f, 0.8f, 0}, down[3] = {0.6f, -0.8f, 0};
  cUnit* a = SpawnUnit(0, UNIT_INFANTRY, 1, up, h);
  SpawnUnit(0, UNIT_INFANTRY, 1, down, h);
  RebuildUnitGrid();
  i32 n = 0;
  cUnit** got = nullptr;
  FindUnitsWithinRadius(edge, &n, &got, 0.0f);
  ASSERT_EQ(n, 1);  // radius 0 finds the army exactly there; clamped to the last column
  EXPECT_EQ(got[0], e);
  FindUnitsWithinRadius(up, &n, &got, 0.1f);  // same cell, other hemisphere: separated by distance
  ASSERT_EQ(n, 1);
  EXPECT_EQ(got[0], a);
  FindUnitsWithinRadius(edge, &n, &got, 5.0f);  // the range reaches past the border
  EXPECT_EQ(n, 3);
}

// Clearing a pool empties its grid: until the next rebuild no query walks into the freed slots or
// reports an army of the new level through a chain of the old one.
TEST_F(WorldTest, ClearedPoolsLeaveNoStaleGridEntries) {
  for (void (*clearUnits)() : {ClearUnitPoolAtLevelEnd, ClearUnitPoolAtShutdown}) {
    Army(UNIT_INFANTRY, 1, 0, 0);
    Army(UNIT_CAVALRY, 1, 1, 0);
    const cFacility* city = Facility(FACILITY_CITY, 4, 1, 0, 0);
    f32 at[3];
    std::copy(city->m_afPosition, city->m_afPosition + 3, at);
    RebuildUnitGrid();
    RebuildFacilityGrid();
    clearUnits();
    ClearFacilityPool();
    i32 n = -1;
    cUnit** units = nullptr;
    cFacility** facilities = nullptr;
    FindFacilitiesWithinRadius(at, &n, &facilities, 0.01f);
    EXPECT_EQ(n, 0) << "a freed facility is reported";
    cUnit* fresh = Army(UNIT_INFANTRY, 2, 0, 0);  // the first slot again, at the old place
    FindUnitsWithinRadius(at, &n, &units, 0.01f);
    EXPECT_EQ(n, 0) << "an army is found through the old level's chain";
    RebuildUnitGrid();
    FindUnitsWithinRadius(at, &n, &units, 0.01f);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(units[0], fresh);
    clearUnits();
  }
}
