// Effects the world relies on from the floors above it: freezing every entity and fading the tiles
// of a stack where they overlap.
#include "campaign/tutorial.h"
#include "view/tiles.h"
#include "world_fixture.h"

TEST_F(WorldTest, FreezingSetsAndThawingClearsOnlyTheSkipBit) {
  cUnit* a = Army(UNIT_INFANTRY, 1, 0, 0);
  cFacility* f = Facility(FACILITY_CITY, 3, 1, 100, 0);
  ASSERT_NE(a, nullptr);
  a->m_nFlagsB = ENTITY_B_HIDDEN;
  f->m_nFlagsB = 0;
  SetAllEntitiesFrozen(true);
  EXPECT_EQ(a->m_nFlagsB, ENTITY_B_HIDDEN | ENTITY_B_SKIP_UPDATE);
  EXPECT_EQ(f->m_nFlagsB, ENTITY_B_SKIP_UPDATE);
  SetAllEntitiesFrozen(false);
  EXPECT_EQ(a->m_nFlagsB, ENTITY_B_HIDDEN);
  EXPECT_EQ(f->m_nFlagsB, 0);
}

TEST_F(WorldTest, LowerTilesOfAStackFadeNearAHigherOne) {
  cUnit* low = Army(UNIT_INFANTRY, 1, 0, 0);
  cUnit* high = Army(UNIT_INFANTRY, 1, 10, 0);  // 10 km: a chord of about 0.00157
  cUnit* far = Army(UNIT_INFANTRY, 1, 500, 0);
  ASSERT_TRUE(low && high && far);
  low->m_fStackKey = 1.0f;
  high->m_fStackKey = 2.0f;
  far->m_fStackKey = 0.5f;
  cUnit* const list[3] = {low, high, far};
  FadeOverlappingTiles(3, list);
  EXPECT_NEAR(low->m_fTileAlpha, 10 * kKm * 63.661976f + 0.3f, 1e-3f);
  EXPECT_EQ(high->m_fTileAlpha, 1.0f);  // nothing stands above the highest
  EXPECT_EQ(far->m_fTileAlpha, 1.0f);   // the others are too far to cover it
}
