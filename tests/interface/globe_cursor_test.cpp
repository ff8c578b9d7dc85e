/*
 * Drives the globe cursor with stick and mouse input, through whole frames or by calling its
 * movement step directly, and checks the unit vector g_vGlobeCursor that comes out. Tests about
 * the poles or the turning speed convert that vector to angles first. The last test encodes the
 * cursor into a save block, alters its bytes and checks which blocks decoding accepts.
 */
#include <cmath>
#include <cstring>
#include <vector>

#include "core/globe_geometry.h"
#include "tests/interface/controls_fixture.h"

using GlobeCursorTest = ControlsTest;

namespace {
// Angle from the +z pole in radians: 0 at that pole, pi / 2 on the equator, pi at the other pole.
f32 Polar() {
  f32 a[2];
  GlobeVectorToAngles(g_vGlobeCursor[0], g_vGlobeCursor[1], g_vGlobeCursor[2], a);
  return a[1];
}
f32 Azimuth() {
  f32 a[2];
  GlobeVectorToAngles(g_vGlobeCursor[0], g_vGlobeCursor[1], g_vGlobeCursor[2], a);
  return a[0];
}
}  // namespace

TEST_F(GlobeCursorTest, TheStickStopsTheCursorNineDegreesFromEitherPole) {
  for (i16 ly : {i16(32767), i16(-32768)}) {
    PointCursorAt(0, 0);
    SetPad(0, 0, ly);
    // 150 seconds of full stick, so the cursor rests against its stop: 0.15707964 is 9 degrees in
    // radians.
    Frames(3000, 50);
    const f32 p = Polar();
    EXPECT_NEAR(ly > 0 ? p : 3.14159265f - p, 0.15707964f, 1e-3f);
    EXPECT_TRUE(std::isfinite(g_vGlobeCursor[0]));
  }
}

TEST_F(GlobeCursorTest, NearEightyDegreesTheStickTurnsTwiceAsFastInLongitudeNotMore) {
  auto step = [&](f32 polar) {
    // Azimuth 1 is far from the wrap at 2 pi, so the difference of two azimuths is the turn
    // itself.
    GlobeAnglesToVector(1.0f, polar, g_vGlobeCursor, 1.0f);
    SetPad(0, 20000, 0);
    input_frames::Frame(16);
    // Set after the input frame, so that the three steps cover the same time and only the polar
    // angle differs.
    g_fSmoothedFrameTime = 0.02f;
    const f32 before = Azimuth();
    MoveGlobeCursor(THREAD_SLOT_MAIN);
    return Azimuth() - before;
  };
  input_frames::Frame(16);
  const f32 equator = step(1.5707964f);
  // Ten degrees from the pole, an unchanged ground speed would need 1 / sin(10 degrees), about 5.8
  // times the equator's turn. The factor is held at 2, here and at 9.6 degrees.
  const f32 at80 = step(0.17453292f);
  const f32 at85 = step(0.15707964f + 0.01f);
  EXPECT_GT(equator, 0.0f);
  EXPECT_NEAR(at80 / equator, 2.0f, 0.01f);
  EXPECT_NEAR(at85 / equator, 2.0f, 0.01f);
}

TEST_F(GlobeCursorTest, FastFlagNeedsSixteenFastFramesToSetAndSixteenSlowToClear) {
  g_bCursorMovingFast = 0;
  std::memset(g_abCursorFastHistory, 0, sizeof(g_abCursorFastHistory));
  for (i32 i = 0; i < 15; ++i) {
    g_fCursorSpeed = 0.9f;
    UpdateCursorSpeedHistory();
  }
  // Fifteen fast updates are one short; the next call, with the speed still at 0.9, is the
  // sixteenth.
  EXPECT_EQ(g_bCursorMovingFast, 0);
  UpdateCursorSpeedHistory();
  EXPECT_EQ(g_bCursorMovingFast, 1);
  g_fCursorSpeed = 0.1f;
  UpdateCursorSpeedHistory();
  EXPECT_EQ(g_bCursorMovingFast, 1);
  for (i32 i = 0; i < 14; ++i) UpdateCursorSpeedHistory();
  EXPECT_EQ(g_bCursorMovingFast, 1);
  UpdateCursorSpeedHistory();
  EXPECT_EQ(g_bCursorMovingFast, 0);
  // L3 triples the gain: a deflection of a quarter counts as fast.
  SetPad(0, 14000, 0);
  input_frames::Frame(16);
  MoveGlobeCursor(THREAD_SLOT_MAIN);
  EXPECT_LT(g_fCursorSpeed, 0.4f);
  SetPad(PAD_LEFT_THUMB, 14000, 0);
  input_frames::Frame(16);
  MoveGlobeCursor(THREAD_SLOT_MAIN);
  EXPECT_GT(g_fCursorSpeed, 0.4f);
}

TEST_F(GlobeCursorTest, TheCursorLockFreezesTheCursorButNotItsScreenPoint) {
  g_nControlLocks = CONTROL_LOCK_CURSOR;
  const f32 before[3] = {g_vGlobeCursor[0], g_vGlobeCursor[1], g_vGlobeCursor[2]};
  SetPad(0, 30000, 30000);
  OnRawInputMouseMove(500, 500);
  // A stale value that the locked frame must overwrite. The cursor lies under the camera's centre,
  // so its screen point comes out near 0.
  g_vCursorScreen[0] = g_vCursorScreen[1] = 9.0f;
  Frame();
  EXPECT_EQ(std::memcmp(before, g_vGlobeCursor, sizeof(before)), 0);
  EXPECT_NEAR(g_vCursorScreen[0], 0.0f, 0.05f);
}

TEST_F(GlobeCursorTest, AHugeMousePacketWrapsTheAzimuthAtOnce) {
  // Many turns in one packet: the azimuth must be back in range after a single frame, which taking
  // off one turn a frame could not do.
  OnRawInputMouseMove(2000000000, 0);
  Frame();
  const f32 az = Azimuth();
  EXPECT_TRUE(std::isfinite(g_vGlobeCursor[0]));
  EXPECT_GE(az, 0.0f);
  EXPECT_LT(az, 6.2831855f);
  EXPECT_NEAR(std::sqrt(g_vGlobeCursor[0] * g_vGlobeCursor[0] + g_vGlobeCursor[1] * g_vGlobeCursor[1] +
                        g_vGlobeCursor[2] * g_vGlobeCursor[2]),
              1.0f, 1e-4f);
}

TEST_F(GlobeCursorTest, SaveBlockRoundTripsAndRefusesDamage) {
  const f32 p[3] = {0.0f, 0.6f, 0.8f};
  std::memcpy(g_vGlobeCursor, p, sizeof(p));
  g_bCursorShown = 0;
  g_bCursorShownByTutorial = 1;
  u8 good[GLOBE_CURSOR_SAVE_BYTES];
  EncodeGlobeCursor(good);
  ResetGlobeCursor();
  ASSERT_TRUE(DecodeGlobeCursor(good));
  EXPECT_NEAR(g_vGlobeCursor[1], 0.6f, 1e-6f);
  EXPECT_EQ(g_bCursorShown, 0);

  auto withPoint = [&](f32 x, f32 y, f32 z, u8 shown) {
    u8 b[GLOBE_CURSOR_SAVE_BYTES];
    std::memcpy(b, good, sizeof(b));
    const f32 v[3] = {x, y, z};
    for (i32 i = 0; i < 3; ++i) std::memcpy(b + 4 * i, &v[i], 4);  // the test machine is little-endian
    b[12] = shown;
    return std::vector<u8>(b, b + sizeof(b));
  };
  struct Case {
    std::vector<u8> block;
    bool accepted;
  };
  // A point that is not finite or has no length gives no direction, and a flag of 2 is neither 0
  // nor 1. (3, 0, 4) is scaled by its length 5 to (0.6, 0, 0.8); (0, 0, 5) is accepted but moved
  // off the pole to the 9 degree stop.
  const Case cases[] = {
      {withPoint(NAN, 0, 1, 1), false},
      {withPoint(INFINITY, 0, 0, 1), false},
      {withPoint(0, 0, 0, 1), false},
      {withPoint(1, 0, 0, 2), false},
      {withPoint(3, 0, 4, 1), true},
      {withPoint(0, 0, 5, 1), true},
  };
  for (const Case& c : cases) {
    ResetGlobeCursor();
    const f32 kept = g_vGlobeCursor[0];
    EXPECT_EQ(DecodeGlobeCursor(c.block.data()), c.accepted);
    if (!c.accepted) {
      EXPECT_EQ(g_vGlobeCursor[0], kept) << "a refused block changes nothing";
      continue;
    }
    const f32 len = std::sqrt(g_vGlobeCursor[0] * g_vGlobeCursor[0] + g_vGlobeCursor[1] * g_vGlobeCursor[1] +
                              g_vGlobeCursor[2] * g_vGlobeCursor[2]);
    EXPECT_NEAR(len, 1.0f, 1e-5f);
    EXPECT_GE(Polar(), 0.15707964f - 1e-4f);
  }
}
