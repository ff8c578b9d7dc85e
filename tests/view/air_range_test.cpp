// Air-range outlines: one airstrip draws its whole circle; two close ones leave out what each covers of
// the other; an allied carrier counts for fighters, not bombers.
#include "render/line_batches.h"
#include "view/globe_effects.h"
#include "view_fixture.h"
#include "world/air_bases.h"
#include "world/diplomacy.h"

namespace {

class AirRangeTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    ResetAirBases();
    m_World.Army(UNIT_INFANTRY, 1, 0, 0);  // player 1 in use
    m_World.Army(UNIT_INFANTRY, 2, 0, 0);
    g_aRelations[1][1] = RELATION_SELF;
    // The camera far out, so whole circles face it.
    const f32 r[3] = {0, 1, 0}, u[3] = {0, 0, 1}, f[3] = {-1, 0, 0}, e[3] = {3000, 0, 0};
    m_Cam.farZ = 10000.0f;
    BuildPerspectiveMatrix(m_Cam.projection, m_Cam.fov, m_Cam.aspect, m_Cam.nearZ, m_Cam.farZ);
    m_Cam.BuildView(r, u, f, e);
    for (int j = 0; j < 3; ++j) m_Cam.eye[j] = e[j];
  }
  u32 Lines(bool bombers) {
    ResetLineBatches();
    const f32 c[4] = {1, 1, 1, 1};
    DrawAirRangeOutline(1, bombers, c, 1.0f, 1.0f, 0);
    return GetThickLines3DCount();
  }
};

TEST_F(AirRangeTest, OneBaseWholeCircleTwoBasesLessThanTwoCircles) {
  // Player 1's airstrips are the list's first entries.
  PointAtKm(0, 0, g_AirBaseLists.m_aafAirstrips[0]);
  g_AirBaseLists.m_anAirstripCount[1] = 1;
  const u32 one = Lines(false);
  EXPECT_EQ(one, 70u);
  PointAtKm(0, 800, g_AirBaseLists.m_aafAirstrips[1]);  // within 2 x 1500 km
  g_AirBaseLists.m_anAirstripCount[1] = 2;
  const u32 two = Lines(false);
  EXPECT_GT(two, one);
  EXPECT_LT(two, 2 * one);
  // The same point twice adds nothing.
  PointAtKm(0, 0, g_AirBaseLists.m_aafAirstrips[1]);
  EXPECT_EQ(Lines(false), one);
}

TEST_F(AirRangeTest, AlliedCarrierCountsForFightersOnly) {
  g_aRelations[2][1] = RELATION_ALLIED;
  PointAtKm(0, 0, g_AirBaseLists.m_aafCarriers[0]);
  g_AirBaseLists.m_anCarrierCount[2] = 1;
  EXPECT_EQ(Lines(false), 70u);
  EXPECT_EQ(Lines(true), 0u);
  g_aRelations[2][1] = RELATION_WAR;
}

// The small rings around the bases follow the players' base fade alone, not their range fades.
TEST_F(AirRangeTest, BaseRingsFollowTheBaseFade) {
  m_World.Facility(FACILITY_AIRBASE, 3, 1, 0, 0);
  struct {
    f32 base, ranges;
    u32 lines;
  } const cases[] = {{1.0f, 0.0f, 10u}, {0.5f, 0.0f, 10u}, {0.0f, 1.0f, 0u}, {0.0f, 0.0f, 0u}};
  for (const auto& c : cases) {
    g_aPlayers[1].m_fSpare = c.base;
    g_aPlayers[1].m_fFighterRangeFade = g_aPlayers[1].m_fBomberRangeFade = c.ranges;
    ResetLineBatches();
    DrawAirstripBaseRings(0);
    EXPECT_EQ(GetThickLines3DCount(), c.lines) << "base fade " << c.base << ", range fades " << c.ranges;
  }
  g_aPlayers[1].m_fSpare = g_aPlayers[1].m_fFighterRangeFade = g_aPlayers[1].m_fBomberRangeFade = 0.0f;
}

}  // namespace
