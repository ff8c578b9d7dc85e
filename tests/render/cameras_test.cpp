// Cameras, the camera pool, the patch grid's culling and the projection helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render/camera_control.h"
#include "render/cameras.h"
#include "render/globe_patches.h"
#include "render/render_states.h"
#include "render/screen_projection.h"
#include "render_test_util.h"

namespace {

// A camera at (0, 0, -d) looking along +z, up +y, right +x, with the globe camera's lens.
cBaseCam MakeAxisCamera(f32 d, f32 aspect = 4.0f / 3.0f) {
  cBaseCam cam{};
  cam.nearZ = 2.0f;
  cam.farZ = 4000.0f;
  cam.fov = 0.78539816f;
  cam.aspect = aspect;
  // The projection has to be filled in before BuildView, which combines it with the view into
  // viewProjection.
  BuildPerspectiveMatrix(cam.projection, cam.fov, cam.aspect, cam.nearZ, cam.farZ);
  const f32 r[3] = {1, 0, 0}, u[3] = {0, 1, 0}, f[3] = {0, 0, 1}, e[3] = {0, 0, -d};
  // Eye and forward are stored by hand next to the BuildView call, because the culling and
  // projection tests read these fields directly.
  for (int k = 0; k < 3; ++k) {
    cam.eye[k] = e[k];
    cam.forward[k] = f[k];
  }
  cam.BuildView(r, u, f, e);
  return cam;
}

TEST(Cameras, PerspectiveMatrixEntries) {
  f32 m[16];
  BuildPerspectiveMatrix(m, 0.78539816f, 2.0f, 2.0f, 4000.0f);
  // The lens formula takes half the field of view: 0.3927 is half of 0.7854, which gives y of
  // about 2.414. The x entry is y divided by the aspect.
  const f32 y = 1.0f / std::tan(0.39269908f);
  EXPECT_NEAR(m[0], y / 2.0f, 1e-5f);
  EXPECT_NEAR(m[5], y, 1e-5f);
  EXPECT_NEAR(m[10], 1.0f / (1.0f - 2.0f / 4000.0f), 1e-6f);
  // This 1 copies the view depth into w, so the later division by w produces the perspective.
  // Points are row vectors, which is why the translation sits in entries 12 to 14.
  EXPECT_EQ(m[11], 1.0f);
  EXPECT_NEAR(m[14], -m[10] * 2.0f, 1e-6f);
  for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 12, 13, 15}) EXPECT_EQ(m[i], 0.0f) << i;
}

TEST(Cameras, ProjectionPutsNearAndFarAtDepthZeroAndOne) {
  const cBaseCam cam = MakeAxisCamera(0.0f);
  for (f32 z : {2.0f, 4000.0f}) {
    const f32 p[4] = {0, 0, z, 1};
    // Row vector times matrix: entry j sums p[k] times element 4k + j. Depth is c[2] / c[3], and
    // for z = 2 the terms 2 x m[10] and m[14] cancel to 0.
    f32 c[4] = {};
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) c[j] += p[k] * cam.viewProjection[4 * k + j];
    EXPECT_NEAR(c[2] / c[3], z == 2.0f ? 0.0f : 1.0f, 1e-4f);
  }
}

TEST(Cameras, SphereAndQuadFrustumTests) {
  const cBaseCam cam = MakeAxisCamera(0.0f);
  const f32 inFront[3] = {0, 0, 100};
  EXPECT_TRUE(cam.IsSphereInFrustum(inFront, 1.0f));
  const f32 behind[3] = {0, 0, -100};
  EXPECT_FALSE(cam.IsSphereInFrustum(behind, 1.0f));
  // A sphere touching the far plane from outside counts as inside.
  const f32 touching[3] = {0, 0, 4001.0f};
  EXPECT_TRUE(cam.IsSphereInFrustum(touching, 1.0f));
  const f32 beyond[3] = {0, 0, 4001.5f};
  EXPECT_FALSE(cam.IsSphereInFrustum(beyond, 1.0f));
  // A quad with corners outside different side planes still straddles the view.
  const f32 a[3] = {-1000, 0, 100}, b[3] = {1000, 0, 100}, c[3] = {-1000, 1, 100}, d[3] = {1000, 1, 100};
  EXPECT_TRUE(cam.IsQuadInFrustum(a, b, c, d));
  const f32 e[3] = {1000, 0, 100}, f[3] = {1100, 0, 100}, g[3] = {1000, 1, 100}, h[3] = {1100, 1, 100};
  EXPECT_FALSE(cam.IsQuadInFrustum(e, f, g, h));
}

TEST(Cameras, ShakenViewMovesTheEyeByTheShakeScale) {
  cBaseCam cam = MakeAxisCamera(100.0f);
  const f32 r[3] = {1, 0, 0}, u[3] = {0, 1, 0}, f[3] = {0, 0, 1}, e[3] = {0, 0, -100};
  // A shake of 1000 moves the eye by 1.5708 units, so one unit of shake is worth about 0.00157.
  // Only the shaken matrix changes; viewProjection still has the point in the centre.
  cam.BuildViewWithShake(r, u, f, e, 1000.0f, 0.0f, 0.0f);
  // A point on the axis seen from an eye moved 1.5708 units along x lands left of the centre.
  const f32 p[4] = {0, 0, 0, 1};
  f32 c[4] = {}, s[4] = {};
  for (int j = 0; j < 4; ++j)
    for (int k = 0; k < 4; ++k) {
      c[j] += p[k] * cam.viewProjection[4 * k + j];
      s[j] += p[k] * cam.shakenViewProjection[4 * k + j];
    }
  EXPECT_NEAR(c[0] / c[3], 0.0f, 1e-6f);
  // Multiplying by the depth of 100 and dividing by the x scale undoes the projection and returns
  // the sideways distance in world units.
  EXPECT_NEAR(s[0] / s[3] * 100.0f / cam.projection[0], -1.5707963f, 1e-3f);
}

TEST(CameraPool, AllocatesAllReusesAndWrapsGenerations) {
  // A pool of its own on the heap, so every record is free at the start and the first allocations
  // come out in slot order. The checks by index rely on that.
  cCameraPool* pool = new cCameraPool;
  std::vector<void*> got;
  for (int i = 0; i < CAMERA_POOL_SIZE; ++i) {
    void* r = pool->Allocate();
    ASSERT_NE(r, nullptr);
    got.push_back(r);
  }
  EXPECT_EQ(pool->Allocate(), nullptr);
  const u32 generation = pool->GetGeneration(3);
  pool->Release(got[3]);
  // The second release must not lower the live count again, or the count would no longer match the
  // records in use.
  pool->Release(got[3]);  // a record not in use: nothing happens
  EXPECT_EQ(pool->m_nLiveCount, u32(CAMERA_POOL_SIZE - 1));
  // Record 3 is the only free one, so it has to be handed out again. Its generation rises by one,
  // which tells the new use from the old.
  EXPECT_EQ(pool->Allocate(), got[3]);
  EXPECT_EQ(pool->GetGeneration(3), generation + 1);
  // Records outside the pool or between records are ignored.
  int outside = 0;
  pool->Release(&outside);
  // A pointer four bytes into a record does not name a slot and must not free record 5.
  pool->Release(static_cast<u8*>(got[5]) + 4);
  EXPECT_EQ(pool->m_nLiveCount, u32(CAMERA_POOL_SIZE));
  // The largest generation wraps to 1, never 0.
  pool->Release(got[7]);
  // The generation sits above bit 0 and is 20 bits wide, so 0xFFFFF is its largest value. The word
  // is set after the release and with bit 0 clear, so the slot is still free when Allocate looks
  // for one.
  pool->m_aSlotWords[7] = 0xFFFFFu << 1;
  EXPECT_EQ(pool->Allocate(), got[7]);
  EXPECT_EQ(pool->GetGeneration(7), 1u);
  delete pool;
}

TEST(CameraPool, PooledCameraSizeIsChecked) {
  // One byte more than a record holds is refused at run time with null. The static_asserts check
  // the same limit while compiling, where a camera type that has outgrown its record is noticed
  // first.
  EXPECT_EQ(NewPooledCamera(cCameraPool::kRecordSize + 1), nullptr);
  static_assert(CheckPooledCameraFits<cGlobeCam>());
  struct cTooBig {
    u8 bytes[cCameraPool::kRecordSize + 1];
  };
  static_assert(!CheckPooledCameraFits<cTooBig>());
  // Deleting null has to return without touching the pool.
  DeletePooledCamera(nullptr);
}

// Each test gets its own camera, but UpdatePosition reads the zoom from the global g_fCameraZoom.
// That value is saved in SetUp and put back in TearDown, so the tests can change it freely.
class GlobeCameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cam = new cGlobeCam();
    cam->SetDefaults();
    saved = g_fCameraZoom;
  }
  void TearDown() override {
    g_fCameraZoom = saved;
    delete cam;
  }
  cFixedRenderInputs inputs;
  cGlobeCam* cam = nullptr;
  f32 saved = 0;
};

TEST_F(GlobeCameraTest, GlobeFillsViewOnlyWhenClose) {
  const f32 equator[3] = {1, 0, 0};
  for (int k = 0; k < 3; ++k) cam->globePoint[k] = equator[k];
  g_fCameraZoom = -2.0f;
  // The zoom and the globe point take effect only through UpdatePosition, so it is called after
  // each change and before the question.
  cam->UpdatePosition();
  EXPECT_TRUE(cam->DoesGlobeFillView());
  g_fCameraZoom = 5.0f;
  cam->UpdatePosition();
  EXPECT_FALSE(cam->DoesGlobeFillView());
}

TEST_F(GlobeCameraTest, EyeHeightFollowsZoomAndLooksAtTheGlobe) {
  g_fCameraZoom = 2.0f;
  cam->UpdatePosition();
  const f32 r = std::sqrt(cam->eye[0] * cam->eye[0] + cam->eye[1] * cam->eye[1] + cam->eye[2] * cam->eye[2]);
  // The globe's radius is 400 and the height grows by 1.8 per zoom level: 60 x 1.8 x 1.8 is 194.4
  // at zoom 2. The factor 0.8 leaves some slack, so the eye must be more than 555.5 from the
  // centre.
  EXPECT_GT(r, 400.0f + 60.0f * 1.8f * 1.8f * 0.8f);
  // Dividing by r makes this the cosine between the view direction and the direction to the
  // centre. A value above 0.8 allows a tilt of up to about 37 degrees.
  const f32 toCentre = -(cam->eye[0] * cam->forward[0] + cam->eye[1] * cam->forward[1] + cam->eye[2] * cam->forward[2]) / r;
  EXPECT_GT(toCentre, 0.8f);
}

TEST_F(GlobeCameraTest, PoleAndZeroVectorsStayFinite) {
  // On the z axis there is no unique sideways direction, so a cross product with that axis is zero
  // and normalising it would spread NaN through the matrix. Both ends of the zoom range and the
  // middle are tried.
  const f32 pole[3] = {0, 0, 1};
  for (int k = 0; k < 3; ++k) cam->globePoint[k] = pole[k];
  for (f32 z : {-2.0f, 0.0f, 5.0f}) {
    g_fCameraZoom = z;
    cam->UpdatePosition();
    for (int i = 0; i < 16; ++i) ASSERT_TRUE(std::isfinite(cam->viewProjection[i])) << z;
  }
  f32 zero[3] = {0, 0, 0};
  const f32 keep[3] = {0, 1, 0};
  // A zero vector has no length to divide by, so it takes the value of the fallback.
  NormaliseOrKeep(zero, keep);
  EXPECT_EQ(zero[1], 1.0f);
}

TEST(GlobePatches, CullingFacingFrustumAndCornerWrap) {
  // The grid is built before the centres, and both before any culling, in each of the patch tests.
  BuildGlobePatchGrid();
  BuildGlobePatchCentres();
  // Looking at the globe from far along -z's side: only patches facing the camera are visible.
  cBaseCam cam = MakeAxisCamera(1500.0f);
  const f32 zero[3] = {0, 0, 0};
  CullGlobePatches(0, &cam, zero, false);
  EXPECT_GT(g_nGlobePatchVisibleCount, 50);
  for (i32 x = 0; x < GLOBE_PATCHES_X; ++x)
    for (i32 y = 0; y < GLOBE_PATCHES_Y; ++y)
      if (IsGlobePatchVisible(x, y)) {
        // The camera looks along +z, so a patch faces it when its centre has a negative z. The
        // small allowance covers rounding near the rim.
        ASSERT_LT(g_aGlobePatchCentres[x][y][2], 1e-3f);
      }
  // Looking away from the globe: nothing.
  cBaseCam away = cam;
  const f32 r[3] = {-1, 0, 0}, u[3] = {0, 1, 0}, f[3] = {0, 0, -1}, e[3] = {0, 0, -1500};
  // Turning the camera takes two steps: forward serves the facing test, while BuildView renews the
  // matrices and frustum planes.
  away.forward[2] = -1.0f;
  away.BuildView(r, u, f, e);
  CullGlobePatches(0, &away, zero, false);
  EXPECT_EQ(g_nGlobePatchVisibleCount, 0);
  // Column 30 of the corners is the meridian of column 0; row 15 is the -z pole.
  f32 a[3], b[3];
  // Corner columns may run one past the last patch, since patch 29 needs a right edge. At the pole
  // all columns meet, so column 12 is an arbitrary choice.
  GetGlobePatchCorner(30, 7, a);
  GetGlobePatchCorner(0, 7, b);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], 1e-3f);
  GetGlobePatchCorner(12, 15, a);
  EXPECT_NEAR(a[2], -400.0f, 1e-3f);
}

TEST(GlobePatches, PerpendicularCentreIsNotVisible) {
  BuildGlobePatchGrid();
  BuildGlobePatchCentres();
  f32 c[3];
  GetGlobePatchCentre(0, 7, c);
  // Forward perpendicular to that centre, frustum wide open.
  cBaseCam cam = MakeAxisCamera(0.0f);
  const f32 n = std::sqrt(c[0] * c[0] + c[1] * c[1]);
  // This is the centre's direction turned by 90 degrees in the xy plane, so its dot product with
  // the centre is 0. An edge-on patch must count as hidden.
  cam.forward[0] = -c[1] / n;
  cam.forward[1] = c[0] / n;
  cam.forward[2] = 0.0f;
  // With the planes pushed out this far the frustum rejects nothing, and the facing test alone
  // decides.
  for (int i = 0; i < 6; ++i) cam.planeDist[i] = 1e9f;
  CullGlobePatches(0, &cam, nullptr, false);
  EXPECT_FALSE(IsGlobePatchVisible(0, 7));
}

TEST(GlobePatches, SheetPassCandidatesSurroundThePoint) {
  BuildGlobePatchGrid();
  BuildGlobePatchCentres();
  cBaseCam cam = MakeAxisCamera(0.0f);
  for (int i = 0; i < 6; ++i) cam.planeDist[i] = 1e9f;
  // The point lies in patch (10, 7); the camera faces every patch whose centre has a positive x.
  f32 point[3];
  GetGlobePatchCentre(10, 7, point);
  for (f32& v : point) v /= 400.0f;
  // Forward points from the patch towards the centre of the globe, so patch (10, 7) is seen
  // head-on.
  for (int k = 0; k < 3; ++k) cam.forward[k] = -point[k];
  CullGlobePatches(0, &cam, point, true);
  for (i32 x = 9; x <= 11; ++x)
    for (i32 y = 6; y <= 8; ++y) EXPECT_TRUE(IsGlobePatchVisible(x, y)) << x << "," << y;
  // About half the globe faces the camera and the frustum is wide open, yet only the 3 x 3 block
  // around the point is kept.
  EXPECT_EQ(g_nGlobePatchVisibleCount, 9);
}

// The projection helpers take their camera from globals, so SetUp copies a test camera into them.
// The aspect of 2 matches the 1000 x 500 back buffer; the two must agree for the pixel checks to
// hold.
class ProjectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    inputs->backBufferWidth = 1000;
    inputs->backBufferHeight = 500;
    savedAspect = cRenderStates::m_fAspectRatio;
    cRenderStates::m_fAspectRatio = 2.0f;
    cam = MakeAxisCamera(0.0f, 2.0f);
    for (int k = 0; k < 3; ++k) {
      g_vCameraPosition[k] = cam.eye[k];
      g_vCameraViewDir[k] = cam.forward[k];
    }
    for (int i = 0; i < 16; ++i) g_mViewProjection[i] = cam.viewProjection[i];
  }
  void TearDown() override { cRenderStates::m_fAspectRatio = savedAspect; }
  cFixedRenderInputs inputs;
  cBaseCam cam;
  f32 savedAspect = 0;
};

TEST_F(ProjectionTest, DepthLimitsOfTheProjections) {
  f32 tl[3], br[3], c[4][3], out[3];
  f32 size = 1.0f;
  // A depth of exactly 1 is refused by these three and 1.01 is accepted. The variant that is given
  // a camera still accepts 1.
  EXPECT_FALSE(ProjectBillboard(0, 0, 1.0f, 1.0f, tl, br));
  EXPECT_FALSE(ProjectRotatedBillboard(0, 0, 1.0f, 1.0f, 0.0f, c[0], c[1], c[2], c[3]));
  EXPECT_FALSE(ProjectWorldToScreen(0, 0, 1.0f, &size, out, 0.0f));
  EXPECT_TRUE(ProjectBillboardWithCamera(0, 0, 1.0f, 0.01f, tl, br, &cam));
  EXPECT_TRUE(ProjectBillboard(0, 0, 1.01f, 1.0f, tl, br));
}

TEST_F(ProjectionTest, BillboardHalfSizeHasALowerDepthBoundAndIsSquareInPixels) {
  f32 tl5[3], br5[3], tl10[3], br10[3];
  ASSERT_TRUE(ProjectBillboard(0, 0, 5.0f, 1.0f, tl5, br5));
  ASSERT_TRUE(ProjectBillboard(0, 0, 10.0f, 1.0f, tl10, br10));
  // The half size is size / depth, but the depth counts as at least 10. At depth 5 the billboard
  // is therefore 0.2 wide, as at depth 10, instead of 0.4.
  EXPECT_NEAR(br5[0] - tl5[0], 0.2f, 1e-5f);
  EXPECT_NEAR(br10[0] - tl10[0], 0.2f, 1e-5f);
  // The centre is snapped to a pixel centre, the height is the width times the aspect.
  EXPECT_NEAR((tl10[0] + br10[0]) * 0.5f, 500.5f / 1000.0f, 1e-5f);
  EXPECT_NEAR((br10[1] - tl10[1]) * 500.0f, (br10[0] - tl10[0]) * 1000.0f, 1e-3f);
}

TEST_F(ProjectionTest, OnScreenTestsAndMargins) {
  // A point that projects to screen x 0.95.
  const f32 depth = 100.0f;
  const f32 xClip = 0.9f;
  // Runs the projection backwards: w equals the depth, so this x lands at 0.9 in clip space, which
  // is 0.5 + 0.9 / 2 = 0.95 on the screen.
  const f32 x = xClip * depth / cam.projection[0];
  f32 size = 4.0f, out[3];
  ASSERT_TRUE(ProjectWorldToScreen(x, 0, depth, &size, out, 0.0f));
  EXPECT_NEAR(out[0], 0.95f, 1e-4f);
  // The size is passed in and out: 4 world units at depth 100 come back as 0.04.
  EXPECT_NEAR(size, 0.04f, 1e-6f);
  const f32 p[3] = {x, 0, depth};
  EXPECT_FALSE(IsWorldPointOnScreen(p, 0.1f));
  EXPECT_TRUE(IsWorldPointOnScreen(p, 0.0f));
  f32 clip[2];
  ProjectWorldPointsToScreen(p, clip, 1);
  // This function returns clip coordinates from -1 to 1, not the 0 to 1 range of
  // ProjectWorldToScreen, so the same point reads 0.9 here and 0.95 above.
  EXPECT_NEAR(clip[0], 0.9f, 1e-4f);
  EXPECT_NEAR(clip[1], 0.0f, 1e-4f);
}

TEST(ScreenProjection, ClampScreenPointToEdge) {
  f32 result[3], clamped[3];
  const f32 far[3] = {1.2f, 0.5f, 1.0f};
  // In clip units x is 1.2 x 2 - 1 = 1.4, which is 0.5 past the limit of 0.9, and that excess is
  // returned. The limit itself lies at 0.95 on the screen.
  EXPECT_NEAR(ClampScreenPointToEdge(far, result, clamped, 0.9f), 0.5f, 1e-5f);
  EXPECT_NEAR(result[0], 0.95f, 1e-5f);
  EXPECT_NEAR(result[1], 0.5f, 1e-5f);
  const f32 near[3] = {0.6f, 0.5f, 1.0f};
  EXPECT_EQ(ClampScreenPointToEdge(near, result, clamped, 0.9f), 0.0f);
  EXPECT_EQ(result[0], 0.6f);
  // The centre has no direction towards an edge, so the scaling must not divide by its zero
  // distance.
  const f32 centre[3] = {0.5f, 0.5f, 1.0f};
  EXPECT_EQ(ClampScreenPointToEdge(centre, result, clamped, 0.9f), 0.0f);
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(std::isfinite(clamped[k]));
}

TEST_F(ProjectionTest, RotatedBillboardCornersAtAngleZero) {
  f32 c[4][3];
  ASSERT_TRUE(ProjectRotatedBillboard(0, 0, 20.0f, 2.0f, 0.0f, c[0], c[1], c[2], c[3]));
  // Half size 2 / 20 = 0.1, used both across and down with no aspect factor and no snapping to
  // pixels, unlike ProjectBillboard. Screen y grows downwards, so the top corners have the smaller
  // y.
  const f32 h = 0.1f;
  EXPECT_NEAR(c[0][0], 0.5f + h, 1e-5f);  // right-top
  EXPECT_NEAR(c[0][1], 0.5f - h, 1e-5f);
  EXPECT_NEAR(c[1][1], 0.5f + h, 1e-5f);  // right-bottom
  EXPECT_NEAR(c[2][0], 0.5f - h, 1e-5f);  // left-bottom
  EXPECT_NEAR(c[3][1], 0.5f - h, 1e-5f);  // left-top
}

}  // namespace
