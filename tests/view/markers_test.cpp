// Globe markers, the group outline box and the nuclear explosions and blink.
#include <cmath>

#include "core/clocks.h"
#include "core/vec3.h"
#include "render/line_batches.h"
#include "view/globe_effects.h"
#include "view/markers.h"
#include "view_fixture.h"
#include "world/nuclear_bases.h"

namespace {

TEST(GlobeMarkers, RingsByKindAndIconCells) {
  EXPECT_FALSE(GetMarkerRing(3).ring);  // icon only
  const cMarkerRing seven = GetMarkerRing(7);
  EXPECT_TRUE(seven.ring);
  EXPECT_EQ(seven.segments, 8);
  EXPECT_FLOAT_EQ(GetMarkerRing(2).radius + GetMarkerRing(2).pulse * 0.5f, 0.018f);
  EXPECT_FLOAT_EQ(GetMarkerRing(99).radius, GetMarkerRing(1).radius);  // other kinds look like kind 1
  f32 u0, v0, u1, v1;
  GetIconSheetCell(5, &u0, &v0, &u1, &v1);
  EXPECT_FLOAT_EQ(u0, 0.25f + 1.0f / 256.0f);
  EXPECT_FLOAT_EQ(v1, 0.5f - 1.0f / 256.0f);
}

TEST(NuclearBlink, RedAndWhite) {
  const u32 saved = g_GameClock.timeMs;
  f32 c[4];
  g_GameClock.timeMs = 1536;
  GetNuclearBlinkColour(c);
  EXPECT_NEAR(c[1], 0.0f, 1e-6);
  EXPECT_FLOAT_EQ(c[0], 1.0f);
  g_GameClock.timeMs = 2048 + 512;
  GetNuclearBlinkColour(c);
  EXPECT_NEAR(c[1], 1.0f, 1e-6);
  g_GameClock.timeMs = saved;
}

TEST_F(ViewTest, NuclearExplosionsDrawTheirSpheresAndEmptyTheList) {
  MoonSphere_OnD3D10CreateDevice(m_pDevice);
  g_nNuclearExplosions = 0;
  m_pDevice->ClearRecordedCalls();
  DrawNuclearExplosions(0);
  EXPECT_EQ(Draws().size(), 0u);
  g_NuclearExplosionList[0] = {5.0f, {400, 0, 0}};
  g_NuclearExplosionList[1] = {3.0f, {0, 400, 0}};
  g_nNuclearExplosions = 2;
  DrawNuclearExplosions(0);
  EXPECT_EQ(Draws().size(), 2u);
  EXPECT_EQ(g_nNuclearExplosions, 0);
  MoonSphere_OnD3D10DestroyDevice();
}

// One accumulated tile: a flat box the size of the tile; an empty box draws nothing; drawing empties it.
TEST_F(ViewTest, GroupOutlineBox) {
  f32 colour[4] = {1, 1, 1, 1}, corner[3] = {7, 7, 7};
  DrawGroupOutlineBox(colour, 1.0f, corner, true, 0);
  EXPECT_FLOAT_EQ(corner[0], 7.0f);
  const f32 p[3] = {1, 0, 0}, a[3] = {0, 0.01f, 0}, b[3] = {0, 0, 0.02f};
  AccumulateGroupOutlineBox(p, a, b);
  EXPECT_FLOAT_EQ(g_GroupOutlineBox.lowest, g_GroupOutlineBox.highest);
  EXPECT_FLOAT_EQ(g_GroupOutlineBox.extent[0], 0.01f);
  EXPECT_FLOAT_EQ(g_GroupOutlineBox.extent[3], 0.02f);
  const f32 q[3] = {1, 0.05f, 0};
  AccumulateGroupOutlineBox(q, a, b);
  EXPECT_NEAR(g_GroupOutlineBox.extent[0], 0.06f, 1e-6);
  EXPECT_NEAR(g_GroupOutlineBox.extent[1], 0.01f, 1e-6);
  DrawGroupOutlineBox(colour, 1.0f, corner, false, 0);
  EXPECT_NEAR(corner[1], 0.06f * 400.0f, 1e-3);
  EXPECT_NEAR(corner[2], -0.02f * 400.0f, 1e-3);
  EXPECT_EQ(g_GroupOutlineBox.valid, 0);
}

}  // namespace

namespace {

// A queued nation's sweep runs 3000 ms and rings its armies as the frontier passes them.
TEST_F(ViewTest, NationSweepRunsOverTheQueuedNation) {
  ResetNationHighlightQueue();
  m_World.Army(UNIT_CAVALRY, 1, 0, 0);
  g_iLocalPlayer = 1;
  g_NationSweepQueue.players[0] = 1;
  g_NationSweepQueue.colours[0][0] = g_NationSweepQueue.colours[0][3] = 1.0f;
  g_GameClock.dtSeconds = 0.5f;
  ResetLineBatches();
  RenderNationHighlightSweep(0);
  EXPECT_EQ(g_NationSweepQueue.player, 1);
  EXPECT_EQ(g_NationSweepQueue.countdownMs, 2500);
  EXPECT_EQ(g_NationSweepQueue.players[0], -1);
  EXPECT_EQ(GetThickLines3DCount(), 0u);  // the frontier has not reached the army yet
  RenderNationHighlightSweep(0);
  RenderNationHighlightSweep(0);  // 1500 ms: the frontier 1.4 has passed it by 0.4
  EXPECT_GT(GetThickLines3DCount(), 0u);
  for (int i = 0; i < 4; ++i) RenderNationHighlightSweep(0);
  EXPECT_EQ(g_NationSweepQueue.countdownMs, 0);
  g_iLocalPlayer = 0;
  g_GameClock.dtSeconds = 0.0f;
  ResetNationHighlightQueue();
}

}  // namespace
