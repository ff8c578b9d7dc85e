// Globe markers, the group outline box and the nuclear explosions and blink.
#include <cmath>

#include "core/clocks.h"
#include "core/vec3.h"
#include "render/line_batches.h"
#include "view/globe_effects.h"
#include "view/entity_drawing.h"
#include "view/markers.h"
#include "view_fixture.h"
#include "world/battle_markers.h"
#include "world/battles.h"
#include "world/facilities.h"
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

// A battle marker stops blinking once its battle, or the facility that holds it, has been seen well
// inside the screen; a place behind the globe, in the screen's outer tenth or out of play keeps it
// blinking, and a slot outside the eight is ignored.
TEST_F(ViewTest, SeenBattleMarkersStopBlinking) {
  PublishCameraFrameValues();
  ResetBattles();
  ResetBattleMarkers();
  const u32 until = g_GameClock.timeMs + 10000;
  struct sCase {
    f32 angle;  // around the globe's z axis from the point the camera faces
    bool facility, outOfPlay, cleared;
  } cases[] = {
      {0.0f, false, false, true},   {3.0f, false, false, false},  // the middle; behind the globe
      {0.3f, false, false, false},  {0.05f, true, false, true},   // in the outer tenth; a facility
      {0.3f, true, false, false},   {0.0f, true, true, false},    // a facility near the edge; out of play
  };
  const i32 n = i32(sizeof(cases) / sizeof(cases[0]));
  cUnit* army = m_World.Army(UNIT_INFANTRY, 1, 0, 0);
  for (i32 i = 0; i < n; ++i) {
    const f32 p[3] = {std::cos(cases[i].angle), std::sin(cases[i].angle), 0.0f};
    g_aBattleMarkers[i] = cBattleMarker{0, cases[i].facility ? -1 : i, 0.0f, until};
    if (cases[i].facility) {
      cFacility* f = m_World.Facility(FACILITY_AIRBASE, 10 + u32(i), 1, 0, 0);
      f->SetPosition(p);
      f->m_iMarkerSlot = i;
      if (cases[i].outOfPlay) f->m_nOwner = OWNER_OUT_OF_PLAY;
    } else {
      cBattle& b = g_aBattles[i];
      Copy3(b.m_afPosition, p);
      b.m_nCount = 1;
      b.m_ahParticipants[0] = GetUnitHandle(army);
      b.m_iMarkerSlot = i;
    }
  }
  // A battle with a slot past the table changes nothing.
  g_aBattles[20].m_afPosition[0] = 1.0f;
  g_aBattles[20].m_nCount = 1;
  g_aBattles[20].m_ahParticipants[0] = GetUnitHandle(army);
  g_aBattles[20].m_iMarkerSlot = 8;
  UpdateFacilitiesOnScreenState(THREAD_SLOT_MAIN, &m_Cam);
  UpdateBattlesOnScreenState(THREAD_SLOT_MAIN, &m_Cam);
  for (i32 i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(g_aBattleMarkers[i].m_nBlinkUntil, cases[i].cleared ? 0u : until);
  }
  EXPECT_EQ(g_aBattles[2].m_nFlags & 1u, 1u);  // on screen, yet its marker blinks on
  EXPECT_EQ(g_aBattleMarkers[n].m_nBlinkUntil, 0u);
  ResetBattles();
  ResetBattleMarkers();
}

}  // namespace
