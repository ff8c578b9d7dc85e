// Camera control scenarios, its save block, and the sun, stars and moon.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "multiplayer/net_game.h"
#include "render/camera_control.h"
#include "render/cameras.h"
#include "render/line_batches.h"
#include "render/sky.h"
#include "render_test_util.h"

namespace {

// Fixture for the camera control tests. The camera and its zoom live in globals that outlast a
// test, so SetUp puts them back to zoom 2, target 2 and 20 ms frames. The frame counts and
// durations below rely on those numbers.
class CameraControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The globe camera is created only when none exists, so later tests reuse it and depend on
    // SetDefaults to undo what earlier ones did.
    if (g_pGlobeCam == nullptr) InitGlobeCamera();
    ASSERT_NE(g_pGlobeCam, nullptr);
    g_pGlobeCam->SetDefaults();
    ResetCameraZoomState();
    g_fCameraZoom = 2.0f;
    g_iCameraZoomTarget = 2;
    inputs->realDeltaSeconds = 0.02f;
    inputs->smoothedFrameSeconds = 0.02f;
    inputs->gameDeltaSeconds = 0.02f;
    // The cursor starts on the point the camera already looks at, so the two agree before the
    // first frame.
    for (int k = 0; k < 3; ++k) inputs->globeCursor[k] = g_pGlobeCam->globePoint[k];
  }
  // Runs n control updates of 20 ms each. The previous trigger values are copied after the update,
  // so a newly pulled trigger looks like a press in the first frame and like a hold in the next.
  // The clock step of 20 matches the 0.02 s deltas from SetUp.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      UpdateGlobeCameraControl(0);
      inputs->leftTriggerPrevious = inputs->leftTrigger;
      inputs->rightTriggerPrevious = inputs->rightTrigger;
      inputs->gameTimeMs += 20;
    }
  }
  cFixedRenderInputs inputs;
};

TEST_F(CameraControlTest, HeldTriggerStepsOutToTheLimitAndRefusesOnce) {
  inputs->leftTrigger = 1.0f;
  // 400 frames are 8 seconds, long enough for three steps and for the held trigger to keep pushing
  // against the limit.
  Frames(400);
  EXPECT_EQ(g_iCameraZoomTarget, 5);
  EXPECT_EQ(g_fCameraZoom, 5.0f);
  EXPECT_EQ(inputs->soundsPlayed[2], 3);  // 2 → 3 → 4 → 5
  EXPECT_EQ(inputs->soundsPlayed[8], 1);  // the limit, once while held
  EXPECT_EQ(g_nZoomOutCount, 3);
}

TEST_F(CameraControlTest, WheelDragLocksAndProductChoice) {
  inputs->mouseZoomDrag = -0.4f;
  Frames(1);
  EXPECT_EQ(g_iCameraZoomTarget, 3);
  // One zoom step uses up 0.15 of the drag and keeps the rest: -0.4 + 0.15 = -0.25.
  EXPECT_NEAR(inputs->mouseZoomDrag, -0.25f, 1e-6f);
  inputs->mouseZoomDrag = 0.0f;
  inputs->productChoice = true;
  // The drag is cleared first, so the wheel is the only zoom input while the product choice blocks
  // it.
  inputs->mouseWheel = 1;
  Frames(1);
  EXPECT_EQ(g_iCameraZoomTarget, 3);
  inputs->productChoice = false;
  inputs->zoomLocked = true;
  inputs->mouseWheel = 1;
  Frames(1);
  EXPECT_EQ(g_iCameraZoomTarget, 3);
  // The count covers all three frames, so just one of the two blocked wheel turns made the refusal
  // sound. The wheel value is used up even when the step is refused, or it would act once the lock
  // is lifted.
  EXPECT_EQ(inputs->soundsPlayed[8], 1);
  EXPECT_EQ(inputs->mouseWheel, 0);
}

TEST_F(CameraControlTest, FlightDurationsAndZoomLevels) {
  // The chord sets the time unless something else asks for more: 0.1 gives 1000 ms, 0.6 gives
  // 5000, and an explicit 3000 is kept for 0.2. Going from zoom 2 to -2 stretches the 0.1 flight
  // to 2800 ms. Level 9 lies beyond the limit of 5 and leaves the target at 2.
  struct Case { f32 chord; i32 zoomLevel, duration, expectMs, expectTarget; } cases[] = {
      {0.1f, 2, 0, 1000, 2}, {0.6f, 2, 0, 5000, 2}, {0.2f, 2, 3000, 3000, 2}, {0.1f, 9, 0, 1000, 2}, {0.1f, -2, 0, 2800, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chord);
    // Each case starts from the defaults, since the previous case has left a flight and perhaps
    // another zoom target behind.
    g_pGlobeCam->SetDefaults();
    g_fCameraZoom = 2.0f;
    g_iCameraZoomTarget = 2;
    const f32* p = g_pGlobeCam->globePoint;
    // A destination at the chord's distance, sideways along z.
    const f32 to[3] = {p[0], p[1], p[2] + c.chord};
    StartCameraFlyTo(to[0], to[1], to[2], c.zoomLevel, 0, false, c.duration);
    EXPECT_EQ(g_pGlobeCam->flyDurationMs, c.expectMs);
    EXPECT_EQ(g_pGlobeCam->flyToZoom, c.expectTarget);
  }
}

TEST_F(CameraControlTest, FlightEasesArrivesAndAntipodalFlightStaysFinite) {
  // The straight line between opposite points passes through the globe's centre, where the vector
  // has no direction. Normalising it there would give NaN, hence the finite checks in every frame.
  const f32 to[3] = {-g_pGlobeCam->globePoint[0], -g_pGlobeCam->globePoint[1], -g_pGlobeCam->globePoint[2]};
  StartCameraFlyTo(to[0], to[1], to[2], 3, 0, false, 1000);
  EXPECT_TRUE(IsCameraFlying());
  EXPECT_EQ(g_pGlobeCam->flyDurationMs, 5000);  // a chord of 2 takes the longest flight
  // 260 frames of 20 ms make 5200 ms, a little more than the 5000 ms flight, so it must have
  // landed by the end. The cursor follows the camera's point before each update.
  for (int i = 0; i < 260; ++i) {
    inputs->globeCursor[0] = g_pGlobeCam->globePoint[0];
    inputs->globeCursor[1] = g_pGlobeCam->globePoint[1];
    inputs->globeCursor[2] = g_pGlobeCam->globePoint[2];
    Frames(1);
    for (int k = 0; k < 3; ++k) ASSERT_TRUE(std::isfinite(g_pGlobeCam->globePoint[k]));
    for (int k = 0; k < 16; ++k) ASSERT_TRUE(std::isfinite(g_mViewProjection[k]));
  }
  EXPECT_FALSE(IsCameraFlying());
  EXPECT_EQ(GetCameraFlyProgress(), 1.0);
  EXPECT_EQ(g_iCameraZoomTarget, 3);
}

TEST_F(CameraControlTest, SnapAndSettle) {
  g_fCameraZoom = 2.5f;
  SnapCameraZoomTarget();
  // Halves round upwards, not away from zero: 2.5 becomes 3, and -1.5 becomes -1 rather than -2.
  EXPECT_EQ(g_iCameraZoomTarget, 3);
  EXPECT_TRUE(g_bCameraZoomHeld);
  g_fCameraZoom = -1.5f;
  SnapCameraZoomTarget();
  EXPECT_EQ(g_iCameraZoomTarget, -1);
  // Snapping changes the target alone. The zoom is still half a level away, so it counts as
  // settled only once it is set to -1.
  EXPECT_FALSE(IsCameraZoomSettled());
  g_fCameraZoom = -1.0f;
  EXPECT_TRUE(IsCameraZoomSettled());
}

TEST_F(CameraControlTest, IdleSwingStartsWithoutInputAndReturns) {
  inputs->padUsedRecently = inputs->mouseUsedRecently = false;
  Frames(50);
  EXPECT_TRUE(g_pGlobeCam->idleActive);
  EXPECT_GT(g_pGlobeCam->idleAngle, 0.0f);
  inputs->padUsedRecently = true;
  // Four seconds of frames let the swing run back. The angle must end at exactly 0, not merely
  // close to it.
  Frames(200);
  EXPECT_FALSE(g_pGlobeCam->idleActive);
  EXPECT_EQ(g_pGlobeCam->idleAngle, 0.0f);
}

TEST_F(CameraControlTest, IdleSwingTurnsTheEyeClockwiseAtItsRate) {
  inputs->padUsedRecently = inputs->mouseUsedRecently = false;
  Frames(50);
  ASSERT_TRUE(g_pGlobeCam->idleActive);
  // 50 frames of 20 ms at zoom 2: 2 x 0.02 x 0.008 a frame.
  const f32 angle = 50 * 2.0f * 0.02f * 0.008f;
  EXPECT_NEAR(g_pGlobeCam->idleAngle, angle, 1e-5f);
  // The eye is copied before the angle is cleared, because UpdatePosition overwrites it. Between
  // the two copies only idleAngle is changed by hand, so the difference is the swing itself.
  const f32 swung[3] = {g_pGlobeCam->eye[0], g_pGlobeCam->eye[1], g_pGlobeCam->eye[2]};
  g_pGlobeCam->idleAngle = 0.0f;
  g_pGlobeCam->UpdatePosition();
  const f32 still[3] = {g_pGlobeCam->eye[0], g_pGlobeCam->eye[1], g_pGlobeCam->eye[2]};
  // Clockwise seen from above the north pole: (x, y) -> (c x + s y, c y - s x).
  const f32 c = std::cos(angle), s = std::sin(angle);
  EXPECT_NEAR(swung[0], c * still[0] + s * still[1], 1e-3f);
  EXPECT_NEAR(swung[1], c * still[1] - s * still[0], 1e-3f);
  EXPECT_NEAR(swung[2], still[2], 1e-3f);
  // The turn is large enough to tell the two directions apart.
  EXPECT_GT(std::fabs(swung[1] - (c * still[1] + s * still[0])), 0.5f);
}

TEST(RenderInputs, NetworkOperationPickedIsTheNetworkGamesOwn) {
  // Operation Selection holds the camera at zoom 1 while an operation is picked for network play.
  g_NetGameOperation = -1;
  EXPECT_FALSE(render_inputs::IsNetworkOperationPicked());
  g_NetGameOperation = 7;
  EXPECT_TRUE(render_inputs::IsNetworkOperationPicked());
  // -1 stands for no operation. It is put back because the global outlives this test.
  g_NetGameOperation = -1;
}

TEST_F(CameraControlTest, SaveBlockRoundTripsAndClampsDamage) {
  g_fCameraZoomSpeed = 0.5f;
  g_iCameraZoomTarget = -1;
  g_fCameraZoom = -0.75f;
  g_bCameraZoomHeld = 1;
  g_bIdleDriftAllowed = 0;
  g_bIdleDriftAllowedByTutorial = 1;
  u8 block[CAMERA_STATE_BYTES];
  EncodeCameraState(block);
  // The bytes are written out instead of computed, so the test fixes field order and byte order
  // too. A round trip alone would still pass if both directions changed together.
  const u8 expected[CAMERA_STATE_BYTES] = {0, 0, 0, 0x3F, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0x40, 0xBF, 1, 0, 1};
  for (int i = 0; i < CAMERA_STATE_BYTES; ++i) EXPECT_EQ(block[i], expected[i]) << i;
  // Zoom and target are cleared so that the checks below can pass only if decoding really wrote
  // them.
  g_fCameraZoom = 0;
  g_iCameraZoomTarget = 0;
  ASSERT_TRUE(DecodeCameraState(block));
  EXPECT_EQ(g_fCameraZoom, -0.75f);
  EXPECT_EQ(g_iCameraZoomTarget, -1);
  EXPECT_EQ(g_bIdleDriftAllowed, 0);
  // A damaged block: out-of-range target, NaN zoom, a negative speed.
  const u8 bad[CAMERA_STATE_BYTES] = {0, 0, 0x80, 0xBF, 100, 0, 0, 0, 0, 0, 0xC0, 0x7F, 7, 7, 7};
  // Damage is repaired, not rejected, so decoding still returns true. The target is clamped to 5,
  // the zoom ends up equal to that target, the speed falls back to 1 and a flag of 7 becomes 1.
  ASSERT_TRUE(DecodeCameraState(bad));
  EXPECT_EQ(g_iCameraZoomTarget, 5);
  EXPECT_EQ(g_fCameraZoom, 5.0f);
  EXPECT_EQ(g_fCameraZoomSpeed, 1.0f);
  EXPECT_EQ(g_bCameraZoomHeld, 1);
  // A short file leaves the state as it was.
  std::FILE* f = std::tmpfile();
  // Ten bytes are fewer than a block. They come from the good block with target -1, so a target
  // still at 5 shows that nothing was applied. The rewind is required between writing and reading
  // the same stream.
  std::fwrite(block, 1, 10, f);
  std::rewind(f);
  EXPECT_FALSE(ReadCameraState(f));
  EXPECT_EQ(g_iCameraZoomTarget, 5);
  std::fclose(f);
}

TEST(Sun, PeriodsOverrideAndHelpers) {
  cFixedRenderInputs inputs;
  ResetSunAngles();
  g_fSunSlowAngle = 0.0;
  // 40 real seconds at time scale 1 turn the sun once; the stars take 200, the moon 210.
  for (int i = 0; i < 4000; ++i) AdvanceSun(0.01f);
  // Rounding can leave the sum just short of a full turn, which fmod would report as about 6.283.
  // Adding 0.001 first moves it past the wrap.
  EXPECT_NEAR(std::fmod(g_fSunAngle + 0.001f, 6.2831853f), 0.001f, 2e-3f);
  // The slow angle runs backwards, so 40 of 200 seconds, a fifth of a turn, reads as 0.8 of a
  // turn.
  EXPECT_NEAR(f32(std::fmod(g_fSunSlowAngle, 6.283185307)), 6.2831853f * 0.8f, 1e-3f);
  EXPECT_NEAR(g_fSunSpin, 40.0f * 0.029919932f, 1e-3f);
  // A stopped clock stands everything still.
  const f32 angle = g_fSunAngle;
  AdvanceSun(0.0f);
  EXPECT_EQ(g_fSunAngle, angle);
  // An override of 0 replaces the running angle, whatever the time step adds. The direction is
  // then (0, cos 0.2, sin 0.2), a fixed tilt of 0.2 radians. The -1 below ends the override for
  // later tests.
  g_fSunAngleOverride = 0.0f;
  AdvanceSun(0.5f);
  EXPECT_NEAR(g_vSunDirection[0], 0.0f, 1e-6f);
  EXPECT_NEAR(g_vSunDirection[1], std::cos(0.2f), 1e-6f);
  EXPECT_NEAR(g_vSunDirection[2], std::sin(0.2f), 1e-6f);
  g_fSunAngleOverride = -1.0f;
  // Light factor 0.2 beyond the terminator, shading of a zero vector.
  const f32* s = g_vSunDirection;
  const f32 beyond[3] = {-s[0] * 0.2f + 0.9797959f * 0.0f, 0, 0};
  (void)beyond;
  // t is perpendicular to the sun direction. Mixing 0.9798 of it with -0.2 of the sun gives a unit
  // vector, as 0.96 + 0.04 = 1, whose dot product with the sun is -0.2.
  f32 t[3] = {s[1], -s[0], 0};
  const f32 tl = std::sqrt(t[0] * t[0] + t[1] * t[1]);
  const f32 n[3] = {t[0] / tl * 0.9797959f - s[0] * 0.2f, t[1] / tl * 0.9797959f - s[1] * 0.2f, -s[2] * 0.2f};
  EXPECT_NEAR(GetSunLightFactor(n[0], n[1], n[2], nullptr), 0.3333333f, 1e-3f);
  EXPECT_NEAR(GetSunShading(0, 0, 0), 0.575f, 1e-6f);
}

TEST(Sun, SlowAngleKeepsSmallStepsFarFromZero) {
  // Near 6283 neighbouring floats are about 0.0005 apart, so a float angle would stand still at
  // short frames. That is why the angle is an f64.
  g_fSunSlowAngle = 6283.0;
  const f64 before = g_fSunSlowAngle;
  AdvanceSun(0.001f);
  EXPECT_LT(g_fSunSlowAngle, before);  // a float would not notice a step of 3e-5 at this size
}

TEST(Sun, ShadowOffsetMovesAwayFromTheSubsolarPoint) {
  SetSunDirectionFromAngle(0.0f, g_vSunDirection);
  f32 p[3] = {g_vSunDirection[0] * 400, g_vSunDirection[1] * 400, g_vSunDirection[2] * 400};
  f32 fade;
  ApplySunShadowOffset(p, &fade);
  // At the subsolar point the fade is 1.1^0.25 x 0.6, about 0.614.
  EXPECT_NEAR(fade, std::pow(1.1f, 0.25f) * 0.6f, 1e-5f);
  const f32 night[3] = {-g_vSunDirection[0], -g_vSunDirection[1], -g_vSunDirection[2]};
  f32 q[3] = {night[0], night[1], night[2]};
  ApplySunShadowOffset(q, &fade);
  // pow returns NaN for a negative base with a fractional exponent, and NaN fails this comparison,
  // so the night side has to give a real 0.
  EXPECT_EQ(fade, 0.0f);
}

TEST(Stars, FieldStartsInOneQuarterAtItsDistance) {
  InitStarField();
  for (int i = 0; i < STAR_COUNT; ++i) {
    const f32* p = g_avStarPositions[i];
    EXPECT_NEAR(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), 2400.0f, 0.1f);
    // x and y are not negative while z is left open, which makes a quarter of the sphere.
    EXPECT_GE(p[0], 0.0f);
    EXPECT_GE(p[1], 0.0f);
    EXPECT_GE(g_afStarPhase[i], 0.0f);
    EXPECT_LT(g_afStarPhase[i], 1.0f);
  }
}

TEST(LineBatches, ListsCapacitiesBanksAndWidthScale) {
  ResetLineBatches();
  // A list index of 2 is refused with null, as is a full list further down, so callers must check
  // the pointer.
  EXPECT_EQ(AllocThinLine(2), nullptr);
  for (int i = 0; i < THIN_LINE_CAPACITY; ++i) ASSERT_NE(AllocThinLine(1), nullptr);
  EXPECT_EQ(AllocThinLine(1), nullptr);
  // Flipping the bank gives room again although the list was full a moment ago.
  FlipThinLines3DBank();
  EXPECT_NE(AllocThinLine(1), nullptr);
  const f32 c[4] = {1, 1, 1, 1};
  AddThinLine2D(0.25f, 0.25f, 0.75f, 1.0f, c, c, 0);
  const f32 p0[3] = {0, 0, 400}, p1[3] = {0, 10, 400};
  g_fCameraZoom = 0.0f;
  // The scale is computed from the zoom at this call and multiplied into the widths when a line is
  // added. At zoom 0 it is 3 x sqrt(0.27), about 1.56.
  UpdateLineWidthScale();
  EXPECT_NEAR(g_fLineWidthScale, 3.0f * std::sqrt(0.15f * 1.8f), 1e-5f);
  AddThickLine3D(p0, p1, c, c, 1.0f, 2.0f);
  EXPECT_NEAR(GetThickLines3D()[0].width0, g_fLineWidthScale, 1e-6f);
  EXPECT_NEAR(GetThickLines3D()[0].width1, 2.0f * g_fLineWidthScale, 1e-6f);
  // Lines beyond the capacity are dropped and the count stops at the limit.
  for (int i = 0; i < THICK_LINES_3D_CAPACITY + 5; ++i) AddThickLine3D(p0, p1, c, c, 1.0f, 1.0f);
  EXPECT_EQ(GetThickLines3DCount(), u32(THICK_LINES_3D_CAPACITY));
  ResetLineBatches();
}

TEST(LineBatches, ThickLineExpansion) {
  cThickLine t{};
  const f32 a[4] = {1, 0, 0, 1}, b[4] = {0, 1, 0, 1};
  for (int k = 0; k < 4; ++k) {
    t.line.end[0].colour[k] = a[k];
    t.line.end[1].colour[k] = b[k];
  }
  t.line.end[1].position[1] = 1.0f;
  const f32 s0[3] = {0.1f, 0, 0}, s1[3] = {0.2f, 0, 0};
  cLineVertex v[6];
  // The quad becomes two triangles, A B C and B D C, which share the edge B C. The two offsets
  // differ, so each end has its own width, and the factor 0.5 halves the red of 1.
  ExpandThickLine(t, s0, s1, 0.5f, v);
  EXPECT_FLOAT_EQ(v[0].position[0], -0.1f);  // A = P0 - s0
  EXPECT_FLOAT_EQ(v[1].position[0], 0.1f);   // B = P0 + s0
  EXPECT_FLOAT_EQ(v[2].position[0], -0.2f);  // C = P1 - s1
  EXPECT_FLOAT_EQ(v[4].position[0], 0.2f);   // D = P1 + s1
  EXPECT_EQ(v[3].position[0], v[1].position[0]);
  EXPECT_EQ(v[5].position[1], v[2].position[1]);
  EXPECT_FLOAT_EQ(v[0].colour[0], 0.5f);
  EXPECT_FLOAT_EQ(v[4].uv[0], 1.0f);
  EXPECT_FLOAT_EQ(v[4].uv[1], 1.0f);
}

}  // namespace
