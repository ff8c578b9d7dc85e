// Base camera, globe camera and the camera pool.
#include "render/cameras.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "core/globe_geometry.h"
#include "render/camera_control.h"
#include "render/globe_patches.h"
#include "render/render_inputs_local.h"
#include "render/render_math_local.h"

using namespace render_math;

// Turns a viewpoint over the globe into matrices and frustum planes for culling, and hands out
// fixed-size camera memory. UpdatePosition derives an eye and three axes from globePoint and
// g_fCameraZoom, BuildView writes view, viewProjection and the planes from them, and
// DoesGlobeFillView then reads those planes. SetDefaults has to run first, because BuildView
// multiplies by a projection it does not build itself. The pool stands apart from this maths: it
// deals in raw records, tracks each in a slot word and runs no constructor or destructor.
cCameraPool g_CameraPool;
cGlobeCam* g_pGlobeCam = nullptr;

// The result is b times a, so with row vectors b acts first: passing projection, view gives view
// then projection. Summing into r lets out be the same array as a or b.
void MultiplyMatrices(const f32 a[16], const f32 b[16], f32 out[16]) {
  f32 r[16];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      f32 s = 0.0f;
      for (int k = 0; k < 4; ++k) s += b[4 * i + k] * a[4 * k + j];
      r[4 * i + j] = s;
    }
  std::memcpy(out, r, sizeof(r));
}

// fov is the full vertical angle in radians. Depth runs from 0 at nearZ to 1 at farZ, so farZ must
// be neither zero nor equal to nearZ.
void BuildPerspectiveMatrix(f32 m[16], f32 fov, f32 aspect, f32 nearZ, f32 farZ) {
  for (int i = 0; i < 16; ++i) m[i] = 0.0f;
  const f32 y = 1.0f / std::tan(fov * 0.5f);
  m[0] = y / aspect;
  m[5] = y;
  m[10] = 1.0f / (1.0f - nearZ / farZ);
  m[11] = 1.0f;
  m[14] = -m[10] * nearZ;
}

static void BuildViewMatrix(const f32 r[3], const f32 u[3], const f32 f[3], const f32 e[3], f32 view[16]) {
  const f32 m[16] = {r[0], u[0], f[0], 0.0f, r[1], u[1], f[1], 0.0f, r[2], u[2], f[2], 0.0f,
                     -Dot3(r, e), -Dot3(u, e), -Dot3(f, e), 1.0f};
  std::memcpy(view, m, sizeof(m));
}

void cBaseCam::BuildView(const f32 r[3], const f32 u[3], const f32 f[3], const f32 e[3]) {
  BuildViewMatrix(r, u, f, e, view);
  MultiplyMatrices(projection, view, viewProjection);

  // This scales the angle by the aspect, not its tangent: 45 degrees at 4:3 gives 30 degrees to
  // each side, where the projection shows about 28.9.
  const f32 h = aspect * fov * 0.5f;
  const f32 v = fov * 0.5f;
  const f32 cv = std::cos(v), sv = std::sin(v), ch = std::cos(h), sh = std::sin(h);
  for (int k = 0; k < 3; ++k) {
    // Normals point out of the view, so a dot product above planeDist means outside. Planes 0 to 3
    // are top, bottom, right and left; DoesGlobeFillView relies on that order.
    planeNormal[0][k] = u[k] * cv - f[k] * sv;
    planeNormal[1][k] = -u[k] * cv - f[k] * sv;
    planeNormal[2][k] = r[k] * ch - f[k] * sh;
    planeNormal[3][k] = -r[k] * ch - f[k] * sh;
    planeNormal[4][k] = f[k];
    planeNormal[5][k] = -f[k];
  }
  for (int i = 0; i < 4; ++i) planeDist[i] = Dot3(planeNormal[i], e);
  planeDist[4] = Dot3(f, e) + farZ;
  planeDist[5] = -Dot3(f, e) + nearZ;
}

void cBaseCam::BuildViewWithShake(const f32 r[3], const f32 u[3], const f32 f[3], const f32 e[3], f32 dx,
                                  f32 dy, f32 dz) {
  // Only shakenViewProjection takes the shake; the planes stay at the unshaken eye, so culling
  // ignores it.
  BuildView(r, u, f, e);
  const f32 k = 25.0f * 0.000062831853f;  // 25 × 2π / 100000
  const f32 shaken[3] = {e[0] + dx * k, e[1] + dy * k, e[2] + dz * k};
  f32 shakenView[16];
  BuildViewMatrix(r, u, f, shaken, shakenView);
  MultiplyMatrices(projection, shakenView, shakenViewProjection);
}

bool cBaseCam::IsSphereInFrustum(const f32 centre[3], f32 radius) const {
  // Adding the radius is right only for unit normals, which need unit, perpendicular axes in
  // BuildView. A sphere just beyond a corner of the view can still pass.
  for (int i = 0; i < 6; ++i)
    if (Dot3(planeNormal[i], centre) > planeDist[i] + radius) return false;
  return true;
}

bool cBaseCam::IsQuadInFrustum(const f32 p0[3], const f32 p1[3], const f32 p2[3], const f32 p3[3]) const {
  const f32* corners[4] = {p0, p1, p2, p3};
  for (int i = 0; i < 6; ++i) {
    int outside = 0;
    for (const f32* c : corners)
      if (Dot3(planeNormal[i], c) > planeDist[i]) ++outside;
    // Corners outside different planes prove nothing, since a large quad may still cross the view.
    if (outside == 4) return false;
  }
  return true;
}

void NormaliseOrKeep(f32 v[3], const f32 fallback[3]) {
  if (!TryNormalise3(v)) Copy3(v, fallback);
}

// ---------------------------------------------------------------------------------------------------
// The globe camera

void cGlobeCam::SetDefaults() {
  Set3(velocity, 0.0f, 0.0f, 0.0f);
  Set3(globePoint, 0.6957847f, -0.0944609f, 0.7120118f);
  Copy3(eye, globePoint);
  Set3(lookAt, 0.0f, 0.0f, 0.0f);
  Set3(forward, -globePoint[0], -globePoint[1], -globePoint[2]);
  nearZ = 2.0f;
  farZ = 4000.0f;
  fov = 0.78539816f;
  const i32 h = render_inputs::BackBufferHeight();
  aspect = h > 0 ? f32(render_inputs::BackBufferWidth()) / f32(h) : 4.0f / 3.0f;
  BuildPerspectiveMatrix(projection, fov, aspect, nearZ, farZ);
  // These replace the computed depth terms and fit near 2 and far 4000 only (1 / (1 - 2 / 4000) is
  // about 1.0005), so they must change along with nearZ or farZ.
  projection[10] = 1.0005f;
  projection[14] = -2.001f;
  idleActive = 0;
  idleAngle = 0.0f;
  idleLookOffset[0] = idleLookOffset[1] = 0.0f;
  idleLookReturnSpeed[0] = idleLookReturnSpeed[1] = 0.0f;
  globeFillsView = 0;
  sideDriftTarget = 0.0f;
  sideDriftSpeed = 1.0f;
  sideDrift = 0.0f;
  flying = 0;
  flyThenCursor = 0;
  Set3(flyFrom, 0, 0, 0);
  Set3(flyTo, 0, 0, 0);
  flyFromZoom = 0.0f;
  flyToZoom = 0;
  flyDurationMs = 1000;
  flyStartTime = 0;
  flyFollowUpMs = 0;
}

void cGlobeCam::UpdatePosition() {
  static const f32 kAxisX[3] = {1.0f, 0.0f, 0.0f};
  static const f32 kAxisY[3] = {0.0f, 1.0f, 0.0f};
  static const f32 kAxisZ[3] = {0.0f, 0.0f, 1.0f};
  const f32* p = globePoint;
  const f32 z = g_fCameraZoom;
  const f32 height = (GetZoomScale(z) - 1.0f) * kGlobeRadius;

  // Exactly at a pole east is undefined: keep a fixed axis rather than dividing by zero.
  f32 east[3] = {p[1], -p[0], 0.0f};
  NormaliseOrKeep(east, kAxisY);
  f32 north[3];
  Cross3(east, p, north);
  NormaliseOrKeep(north, kAxisZ);

  f32 look[3];
  for (int k = 0; k < 3; ++k) look[k] = east[k] * 0.2f * idleLookOffset[0] + north[k] * idleLookOffset[1];
  // The sine reaches 1 just where the fixed value takes over (0.65 × 2.4166098 is about π / 2), so
  // the tilt has no jump there.
  const f32 latitudeTerm = p[2] > 0.65f ? 1.0f : (p[2] < -0.65f ? -1.0f : std::sin(p[2] * 2.4166098f));
  f32 tilt = 0.33f;
  // Past zoom 1 the tilt fades: zoom 3 gives 0.33 × 0.6 = 0.198.
  if (z > 1.0f) tilt *= Clamp(1.0f - (z - 1.0f) * 0.2f, 0.0f, 1.0f);
  look[2] += latitudeTerm * tilt * kGlobeRadius;

  f32 surface[3], away[3], E[3];
  Scale3(p, kGlobeRadius, surface);
  Sub3(surface, look, away);
  NormaliseOrKeep(away, p);
  // look, the surface point and E lie on one line, which centres globePoint until drift or swing
  // moves the eye.
  for (int k = 0; k < 3; ++k) E[k] = surface[k] + away[k] * height;

  const f32 m = Clamp(render_inputs::TutorialMaskLevel(), 0.0f, 1.0f);
  f32 toLook[3];
  Sub3(look, E, toLook);
  f32 back[3] = {-away[0], -away[1], -away[2]};
  NormaliseOrKeep(toLook, back);
  // lookAt ends 100 units below the surface at m = 0 and 5 at m = 1. It is set before the eye is
  // moved sideways, so the camera turns about it.
  const f32 lookDistance = 100.0f * (1.0f - m) + 5.0f * m + height;
  for (int k = 0; k < 3; ++k) lookAt[k] = E[k] + toLook[k] * lookDistance;

  for (int k = 0; k < 3; ++k) eye[k] = E[k] + east[k] * sideDrift * kGlobeRadius;
  // The idle swing turns the eye clockwise about the globe's axis, as Rotate2D does everywhere.
  f32 eyeXY[2] = {eye[0], eye[1]};
  Rotate2D(eyeXY, idleAngle);
  eye[0] = eyeXY[0];
  eye[1] = eyeXY[1];

  f32 fwd[3];
  Sub3(lookAt, eye, fwd);
  NormaliseOrKeep(fwd, forward);
  Copy3(forward, fwd);
  // Having no z part keeps the picture from rolling.
  f32 right[3] = {-forward[1], forward[0], 0.0f};
  NormaliseOrKeep(right, kAxisX);
  f32 up[3];
  Cross3(forward, right, up);
  NormaliseOrKeep(up, kAxisZ);
  BuildView(right, up, forward, eye);

  globeFillsView = DoesGlobeFillView() ? 1 : 0;

  // Eased after the view is built, so the new drift shows from the next call. Snapping within one
  // step stops it swinging around the target.
  const f32 step = sideDriftSpeed * render_inputs::GameDeltaSeconds() * 0.003f;
  const f32 d = sideDriftTarget - sideDrift;
  if (std::fabs(d) <= step)
    sideDrift = sideDriftTarget;
  else
    sideDrift += d > 0.0f ? step : -step;
}

bool cGlobeCam::DoesGlobeFillView() const {
  static const int kPairs[4][2] = {{2, 0}, {1, 2}, {0, 3}, {3, 1}};
  static const f32 kCentre[3] = {0.0f, 0.0f, 0.0f};
  for (const auto& pair : kPairs) {
    f32 dir[3];
    // Two adjacent side planes meet in a corner ray of the view; the globe fills the view when all
    // four rays pass through it.
    Cross3(planeNormal[pair[0]], planeNormal[pair[1]], dir);
    if (!TryNormalise3(dir)) return false;
    if (!(DistancePointToLine3(kCentre, eye, dir) < kGlobeRadius)) return false;
  }
  return true;
}

void cGlobeCam::StartSideDrift(f32 amount) {
  sideDriftTarget = render_inputs::RandomFloat(-amount, amount);
  sideDriftSpeed = 1.0f;
}

void cGlobeCam::StopSideDrift() {
  sideDriftTarget = 0.0f;
  // A drift of 0.03 globe radii is gone in half a second, against ten seconds at speed 1.
  sideDriftSpeed = 20.0f;
}

// ---------------------------------------------------------------------------------------------------
// The camera pool

namespace {
constexpr u32 kInUse = 1u;
constexpr u32 kGenerationMask = 0xFFFFFu << 1;
constexpr u32 kGenerationMax = 0xFFFFFu;
}  // namespace

cCameraPool::cCameraPool() : m_aRecords{}, m_aSlotWords{}, m_nLiveCount(0), m_iHighestIndex(0), m_nSpare(0) {
  for (i32 i = 0; i < CAMERA_POOL_SIZE; ++i) m_aRecords[i][offsetof(cBaseCam, kind)] = 1;
}

void* cCameraPool::Allocate() {
  if (m_nLiveCount >= u32(CAMERA_POOL_SIZE)) return nullptr;
  for (i32 i = 0; i < CAMERA_POOL_SIZE; ++i) {
    u32& word = m_aSlotWords[i];
    if (word & kInUse) continue;
    u32 generation = (word & kGenerationMask) >> 1;
    // The count wraps to 1, so generation 0 marks a slot never handed out. The record's old bytes
    // are not cleared.
    generation = generation >= kGenerationMax ? 1u : generation + 1u;
    word = (generation << 1) | kInUse;
    ++m_nLiveCount;
    if (i > m_iHighestIndex) m_iHighestIndex = i;
    return m_aRecords[i];
  }
  return nullptr;
}

i32 cCameraPool::IndexOf(const void* record) const {
  const u8* p = static_cast<const u8*>(record);
  const u8* first = &m_aRecords[0][0];
  if (p < first || p >= first + sizeof(m_aRecords)) return -1;
  const size_t offset = size_t(p - first);
  // A pointer into the middle of a record is refused too.
  if (offset % kRecordSize != 0) return -1;
  return i32(offset / kRecordSize);
}

void cCameraPool::Release(void* record) {
  const i32 index = IndexOf(record);
  if (index < 0) return;
  u32& word = m_aSlotWords[index];
  if (!(word & kInUse)) return;  // deleting a free record does nothing
  // The generation stays readable until the slot is handed out again; m_iHighestIndex is not
  // lowered.
  word &= ~kInUse;
  --m_nLiveCount;
}

u32 cCameraPool::GetGeneration(i32 index) const {
  if (index < 0 || index >= CAMERA_POOL_SIZE) return 0;
  return (m_aSlotWords[index] & kGenerationMask) >> 1;
}

void* NewPooledCamera(size_t size) noexcept {
  if (size > cCameraPool::kRecordSize) return nullptr;
  return g_CameraPool.Allocate();
}

void DeletePooledCamera(void* record) noexcept {
  if (record != nullptr) g_CameraPool.Release(record);
}
