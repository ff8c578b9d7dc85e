// The globe's patch grid and its culling against a camera.
#include "render/globe_patches.h"

#include "render/cameras.h"
#include "render/render_math_local.h"

using namespace render_math;

// Filled by BuildGlobePatchCentres alone; the culling does not read it.
f32 g_aGlobePatchCentres[GLOBE_PATCHES_X][GLOBE_PATCHES_Y][3];
u8 g_abGlobePatchVisible[GLOBE_PATCHES_X][GLOBE_PATCHES_Y];
i32 g_nGlobePatchVisibleCount = 0;

namespace {
// The culling's own copy of the centres, beside the corners.
f32 s_aCullCentres[GLOBE_PATCHES_X][GLOBE_PATCHES_Y][3];
// One more than the patches each way, since patch (x, y) uses corners x to x + 1 and y to y + 1.
f32 s_aCorners[GLOBE_PATCHES_X + 1][GLOBE_PATCHES_Y + 1][3];
}  // namespace

// Must run before the first culling: with the tables still zero, the facing test in TestPatch
// fails for every patch and none is visible.
void BuildGlobePatchGrid() {
  // The half step puts the centre mid-patch: x = 0 gives 6°, y = 7 gives 90°.
  for (i32 x = 0; x < GLOBE_PATCHES_X; ++x)
    for (i32 y = 0; y < GLOBE_PATCHES_Y; ++y)
      AnglesToVector((f32(x) + 0.5f) * kGlobePatchStep, (f32(y) + 0.5f) * kGlobePatchStep, kGlobeRadius,
                     s_aCullCentres[x][y]);
  for (i32 x = 0; x <= GLOBE_PATCHES_X; ++x)
    for (i32 y = 0; y <= GLOBE_PATCHES_Y; ++y)
      AnglesToVector(f32(x) * kGlobePatchStep, f32(y) * kGlobePatchStep, kGlobeRadius, s_aCorners[x][y]);
}

void BuildGlobePatchCentres() {
  for (i32 x = 0; x < GLOBE_PATCHES_X; ++x)
    for (i32 y = 0; y < GLOBE_PATCHES_Y; ++y)
      AnglesToVector((f32(x) + 0.5f) * kGlobePatchStep, (f32(y) + 0.5f) * kGlobePatchStep, kGlobeRadius,
                     g_aGlobePatchCentres[x][y]);
}

void GetGlobePatchCentre(i32 segmentX, i32 segmentY, f32 out[3]) {
  if (segmentX < 0 || segmentX >= GLOBE_PATCHES_X || segmentY < 0 || segmentY >= GLOBE_PATCHES_Y) {
    Set3(out, 0.0f, 0.0f, 0.0f);
    return;
  }
  Copy3(out, g_aGlobePatchCentres[segmentX][segmentY]);
}

void GetGlobePatchCorner(i32 cornerX, i32 cornerY, f32 out[3]) {
  // Unlike patch indices, corner indices may equal the patch counts: 30 and 15 are the closing
  // edges.
  if (cornerX < 0 || cornerX > GLOBE_PATCHES_X || cornerY < 0 || cornerY > GLOBE_PATCHES_Y) {
    Set3(out, 0.0f, 0.0f, 0.0f);
    return;
  }
  Copy3(out, s_aCorners[cornerX][cornerY]);
}

static void TestPatch(const cBaseCam* camera, const f32 origin[3], i32 x, i32 y) {
  // Keeps the visible count equal to the number of set flags should a patch be tested twice.
  if (g_abGlobePatchVisible[x][y]) return;
  // Keeps patches whose centre direction points against the camera's view, the near half of the
  // globe; written negated, it also rejects a NaN.
  if (!(Dot3(s_aCullCentres[x][y], camera->forward) < 0.0f)) return;
  // The corners are shifted by the origin times the radius, so origin is measured in globe radii,
  // as in the draws' world matrix.
  f32 c[4][3];
  const i32 cx[4] = {x, x + 1, x, x + 1};
  const i32 cy[4] = {y, y, y + 1, y + 1};
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 3; ++k) c[i][k] = s_aCorners[cx[i]][cy[i]][k] - kGlobeRadius * origin[k];
  if (!camera->IsQuadInFrustum(c[0], c[1], c[2], c[3])) return;
  g_abGlobePatchVisible[x][y] = 1;
  ++g_nGlobePatchVisibleCount;
}

void CullGlobePatches(i32, const cBaseCam* camera, const f32 originPoint[3], bool sheetPass) {
  // Cleared before the camera check, so a null camera leaves nothing visible instead of the
  // previous result.
  for (auto& column : g_abGlobePatchVisible)
    for (u8& flag : column) flag = 0;
  g_nGlobePatchVisibleCount = 0;
  if (camera == nullptr) return;
  static const f32 kZero[3] = {0.0f, 0.0f, 0.0f};
  const f32* origin = originPoint != nullptr ? originPoint : kZero;
  // The whole-globe pass tests against a zero origin, whatever originPoint was given.
  if (!sheetPass) {
    for (i32 x = 0; x < GLOBE_PATCHES_X; ++x)
      for (i32 y = 0; y < GLOBE_PATCHES_Y; ++y) TestPatch(camera, kZero, x, y);
    return;
  }
  // A close-up sees only a few units around its point: its own patch and the ring of eight around
  // it cover every patch it can show, on whichever side of its patch the point lies.
  f32 az, pol;
  VectorToAngles(origin, &az, &pol);
  // The factor is 1 / kGlobePatchStep, patches per radian: an azimuth of 1.0 gives 4.77, so column
  // 4.
  const i32 ix = i32(az * 4.774648f);
  const i32 iy = i32(pol * 4.774648f);
  for (i32 dx = -1; dx <= 1; ++dx)
    for (i32 dy = -1; dy <= 1; ++dy) {
      // % keeps the sign of a negative number, hence the added count: column -1 becomes (-1 + 30)
      // % 30 = 29, across the seam.
      const i32 x = ((ix + dx) % GLOBE_PATCHES_X + GLOBE_PATCHES_X) % GLOBE_PATCHES_X;
      const i32 y = ((iy + dy) % GLOBE_PATCHES_Y + GLOBE_PATCHES_Y) % GLOBE_PATCHES_Y;
      TestPatch(camera, origin, x, y);
    }
}

bool IsGlobePatchVisible(i32 segmentX, i32 segmentY) {
  // Answers for the latest CullGlobePatches call, whichever camera that used; indices outside the
  // grid count as not visible.
  if (segmentX < 0 || segmentX >= GLOBE_PATCHES_X || segmentY < 0 || segmentY >= GLOBE_PATCHES_Y) return false;
  return g_abGlobePatchVisible[segmentX][segmentY] != 0;
}
