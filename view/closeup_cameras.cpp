// The close-up cameras and their shots: six kinds of camera moving each frame, the shot script, and the
// set-up and per-frame update of army, facility and preview close-ups.
#include <cmath>
#include <cstring>
#include <new>

#include "core/globe_geometry.h"
#include "core/math_random.h"
#include "core/vec3.h"
#include "render/camera_control.h"
#include "view/formations.h"
#include "view/mini_renders.h"
#include "world/facilities.h"
#include "world/unit_types.h"
#include "world/units.h"

static_assert(CheckPooledCameraFits<cMiniRenderCam_Follow>() && CheckPooledCameraFits<cMiniRenderCam_Circle>() &&
                  CheckPooledCameraFits<cMiniRenderCam_Fixed>() && CheckPooledCameraFits<cMiniRenderCam_FollowIsometric>(),
              "every close-up camera fits a camera-pool record");

namespace {

const f32 kPole[3] = {0, 0, 1};
// Indexed by the camera's zoom target plus 2. The value is how far a shot may go from its near
// distance toward its far one.
const f32 kClosenessA[8] = {1.0f, 1.0f, 1.0f, 1.0f, 0.5f, 0.2f, 0.05f, 0.05f};
// The three limit tables are indexed by GetMiniRenderZoomTier and cap the random blend that
// StartNextShot draws for a shot's distance.
const f32 kFollowLimit[3] = {0.1f, 0.5f, 1.0f};
const f32 kFollowBehindLimit[3] = {0.1f, 0.3f, 1.0f};
const f32 kCircleLimit[3] = {0.1f, 0.5f, 1.0f};
// StartNextShot walks this list in a ring and takes the first entry that suits the army; the 0
// closes the ring.
const u8 kShotScript[5] = {MINI_CAM_FOLLOW_ISOMETRIC, MINI_CAM_FOLLOW_BEHIND, MINI_CAM_CIRCLE, MINI_CAM_FOLLOW, 0};
const f32 kBattleVehicleDistance[3] = {50, 200, 100};
const f32 kBattleBehindBlend[3] = {0, 1, 0.3f};
const f32 kBattleFollowDistance[3] = {100, 200, 150};

// A zoom target of 3 gives index 5 and so 0.2; targets of -2 and below share the first entry,
// those of 5 and above the last.
f32 ClosenessA() {
  i32 z = g_iCameraZoomTarget + 2;
  z = z < 0 ? 0 : (z > 7 ? 7 : z);
  return kClosenessA[z];
}

// The close-up camera parameters of an army type: orbitNear, orbitFar, followNear, followFar,
// isoDistance, circleHeight, isoLift.
const f32* CameraValues(const cUnit* u) {
  // Used for a null army or an invalid type, so callers can index the seven values without a check
  // of their own.
  static const f32 kNone[7] = {50, 100, 50, 100, 100, 0, 0};
  return u != nullptr && IsValidUnitType(u->m_nType) ? g_aUnitTypes[u->m_nType].m_afCloseUp : kNone;
}

i32 MoveClass(const cUnit* u) { return IsValidUnitType(u->m_nType) ? g_aUnitTypes[u->m_nType].m_nMoveClass : MOVE_LAND; }

// The pointer is cleared because the view outlives its camera, and the code that updates or draws
// a view tests it for null.
void DeleteCamera(cMiniRender* v) {
  delete v->m_pCamera;
  v->m_pCamera = nullptr;
}

// The shown army's place for the shake and the camera's frame.
void ShakeOf(const cMiniRender* v, f32 out[3]) {
  // A facility view has no army to resolve, so its stored position is used and GetShownUnit is not
  // asked.
  if (v->m_nFacilityType >= 0) {
    Copy3(out, v->m_vFacilityPos);
    return;
  }
  cUnit* u = v->GetShownUnit();
  if (u != nullptr)
    Copy3(out, UpdateModelFrame(u).position);
  else
    Set3(out, 0, 0, 0);
}

}  // namespace

// ---- camera objects ----

void* cMiniRenderCam::operator new(size_t size) noexcept { return NewPooledCamera(size); }
void cMiniRenderCam::operator delete(void* p) noexcept { DeletePooledCamera(p); }

void cMiniRenderCam::InitBase() {
  fov = 3.14159265f / 4.0f;
  // A cell of 120 x 96 gives an aspect of 1.25; a height of 0 counts as 1 to avoid the division by
  // zero.
  aspect = f32(g_MiniRenderCellWidth) / f32(g_MiniRenderCellHeight > 0 ? g_MiniRenderCellHeight : 1);
  nearZ = 3.14159265f / 20000.0f;
  farZ = 2.0f * 3.14159265f;
  BuildPerspectiveMatrix(projection, fov, aspect, nearZ, farZ);
}
void cMiniRenderCam::InitFollow(f32 distance, u8 handleIndex) {
  InitBase();
  m_fDistance = distance;
  m_iFollowHandle = handleIndex;
}
void cMiniRenderCam::InitFollowIsometric(f32 distance, u8 handleIndex) { InitFollow(distance, handleIndex); }
void cMiniRenderCam::InitWithDistance(f32 distance) {
  InitBase();
  m_fDistance = distance;
}

// True asks UpdateUnitCamera for the next shot at once; false lets the shot run until m_nShotEnd.
bool cMiniRenderCam::UpdateCamera(u32, cMiniRender*) { return false; }

// Builds the camera's axes from an eye, a point to look at and a rough up direction. The points
// are offsets from the shown object's place on the globe, not positions from the globe's centre.
// The hint need not be at right angles to the view: two cross products straighten it.
void cMiniRenderCam::FinishView(const f32 e[3], const f32 at[3], const f32 hint[3], const f32 shake[3]) {
  f32 f[3], r[3], u[3];
  Sub3(at, e, f);
  const f32 fallbackForward[3] = {0, 1, 0}, fallbackRight[3] = {1, 0, 0};
  NormaliseOrKeep(f, fallbackForward);
  // A hint parallel to the view, such as the pole seen from straight above it, makes this product
  // zero; the fallback right axis then stands in.
  Cross3(hint, f, r);
  NormaliseOrKeep(r, fallbackRight);
  Cross3(f, r, u);
  NormaliseOrKeep(u, kPole);
  Copy3(eye, e);
  Copy3(lookAt, at);
  Copy3(forward, f);
  BuildViewWithShake(r, u, f, e, shake[0], shake[1], shake[2]);
}

// Looks straight down on the target from along its own up direction. With the pole as the hint,
// north is at the top of the picture.
bool cMiniRenderCam_Follow::UpdateCamera(u32, cMiniRender* v) {
  const f32 d = m_fDistance * MODEL_UNIT;
  const f32 origin[3] = {0, 0, 0};
  f32 e[3], s[3];
  Scale3(v->m_vTarget, d, e);
  ShakeOf(v, s);
  FinishView(e, origin, kPole, s);
  return false;
}

// The same view from above as the plain follow camera, but both the eye and the point looked at
// move with the formation's first model.
bool cMiniRenderCam_FollowVehicle::UpdateCamera(u32 time, cMiniRender* v) {
  f32 T[3], D[3], e[3], s[3];
  v->ComputeFollowTarget(time, T, D, false);
  for (int j = 0; j < 3; ++j) e[j] = T[j] + v->m_vTarget[j] * m_fDistance * MODEL_UNIT;
  ShakeOf(v, s);
  FinishView(e, T, kPole, s);
  return false;
}

bool cMiniRenderCam_FollowBehind::UpdateCamera(u32 time, cMiniRender* v) {
  f32 T[3], D[3], e[3], s[3];
  v->ComputeFollowTarget(time, T, D, false);
  // The eye trails the model against its heading D and is raised along the globe's up direction by
  // a separate factor. Both terms grow with the distance, so the slant of the view does not depend
  // on it.
  for (int j = 0; j < 3; ++j) e[j] = T[j] - D[j] * m_fDistance * MODEL_UNIT + v->m_vTarget[j] * m_fDistance * 4.712389e-8f;
  ShakeOf(v, s);
  // The hint is the local up direction rather than the pole, so the ground stays level whichever
  // way the model heads.
  FinishView(e, T, v->m_vTarget, s);
  return false;
}

// Looks north from a point south of the army: 0.35 of the distance up and 0.7 back, a slope of one
// half or about 27 degrees when the lift is 0. It builds its axes itself instead of calling
// FinishView, because its up hint and its forward fallback differ.
bool cMiniRenderCam_FollowIsometric::UpdateCamera(u32 time, cMiniRender* v) {
  cUnit* u = v->GetShownUnit();
  const f32 d = m_fDistance * MODEL_UNIT;
  f32 north[3], side[3];
  MakeTangentFrameFromPole(v->m_vTarget, north, side);
  f32 at[3], e[3];
  const f32 lift = u != nullptr ? CameraValues(u)[6] : 0.0f;
  for (int j = 0; j < 3; ++j) {
    at[j] = v->m_vTarget[j] * lift * MODEL_UNIT;
    e[j] = v->m_vTarget[j] * 0.35f * d - north[j] * 0.7f * d;
  }
  f32 T[3] = {0, 0, 0};
  // Sea armies keep T at zero, so their camera stays on the army's position; others are followed
  // by their first model.
  if (u != nullptr && MoveClass(u) != MOVE_SEA) {
    f32 D[3];
    v->ComputeFollowTarget(time, T, D, false);
  }
  // The forward is taken before both points move with the lead.
  f32 f[3], r[3], up[3], s[3];
  Sub3(at, e, f);
  NormaliseOrKeep(f, kPole);
  Add3(at, T, at);
  Add3(e, T, e);
  Cross3(v->m_vTarget, f, r);
  const f32 fallbackRight[3] = {1, 0, 0};
  NormaliseOrKeep(r, fallbackRight);
  Cross3(f, r, up);
  NormaliseOrKeep(up, kPole);
  ShakeOf(v, s);
  Copy3(eye, e);
  Copy3(lookAt, at);
  Copy3(forward, f);
  BuildViewWithShake(r, up, f, e, s[0], s[1], s[2]);
  return false;
}

// Circles the target in the plane of m_vAxis and B. For these to be at right angles, m_vAxis must
// be a unit tangent at the target: the model frame's heading for an army, or the axis that
// GrowFacilityViewPriority sets for a facility.
bool cMiniRenderCam_Circle::UpdateCamera(u32 time, cMiniRender* v) {
  const bool facility = v->m_nFacilityType >= 0;
  cUnit* u = facility ? nullptr : v->GetShownUnit();
  f32 P[3];
  Copy3(P, v->m_vTarget);
  if (u != nullptr) {
    const f32 h = CameraValues(u)[5];
    for (int j = 0; j < 3; ++j) P[j] += P[j] * h * 1.5707964e-7f;
    LiftAircraftPosition(u, P);
  }
  f32 at[3];
  // The difference of the raised and the ground point at the globe's radius of 400: zero unless
  // the army has a circle height or is an aircraft.
  for (int j = 0; j < 3; ++j) at[j] = P[j] * 400.0f - v->m_vTarget[j] * 400.0f;
  // An army's circle takes 16384 steps of the clock; a time of 4096 gives a quarter turn.
  f32 theta = f32(time % 16384u) * 6.2831853f / 16384.0f;
  if (facility) theta *= -0.5f;
  f32 B[3];
  Cross3(v->m_vAxis, P, B);
  // The eye's height as a share of the circle's radius: 0.2 is about 11 degrees above the ground,
  // 1 is 45 degrees.
  const f32 h = facility ? 1.0f : 0.2f;
  const f32 st = std::sin(theta), ct = std::cos(theta);
  // Scales the offset back to unit length, so that the eye stays at m_fDistance whatever h is:
  // about 0.98 for h = 0.2 and 0.71 for h = 1.
  const f32 n = 1.0f / std::sqrt(h * h + st * st + ct * ct);
  const f32 d = m_fDistance * n * MODEL_UNIT;
  f32 e[3], s[3];
  for (int j = 0; j < 3; ++j) e[j] = at[j] + v->m_vAxis[j] * d * st + B[j] * d * ct + P[j] * d * h;
  ShakeOf(v, s);
  FinishView(e, at, v->m_vTarget, s);
  // The circle is a shot for idle armies, so it asks to be replaced as soon as the army is busy or
  // no longer resolves. UpdateFacilityCamera ignores the result.
  return !(u != nullptr && u->IsIdle(THREAD_SLOT_MAIN));
}

bool cMiniRenderCam_Fixed::UpdateCamera(u32, cMiniRender* v) {
  f32 t[3];
  Copy3(t, v->m_vTarget);
  // For a facility there is no shown army, and the lift then does nothing.
  LiftAircraftPosition(v->GetShownUnit(), t);
  const f32 d = m_fDistance * MODEL_UNIT;
  f32 e[3], at[3] = {0, 0, 0}, s[3];
  Scale3(t, d, e);
  if (v->m_nFacilityType == FACILITY_NUCLEAR_BASE) {
    f32 a[3], south[3];
    Cross3(v->m_vTarget, kPole, a);
    // Crossing the target twice with the pole gives the tangent that points away from the pole.
    // Exactly at a pole it is zero, and kPole is used.
    Cross3(v->m_vTarget, a, south);
    NormaliseOrKeep(south, kPole);
    // Moves the eye off the vertical by 0.45 of its height, so this base is seen at a slant; the
    // point looked at is raised above the ground as well.
    for (int j = 0; j < 3; ++j) e[j] += south[j] * d * 0.45f;
    Scale3(v->m_vTarget, 0.001256637f, at);
  }
  ShakeOf(v, s);
  FinishView(e, at, kPole, s);
  return false;
}

// Returns null for an unknown kind. The class's operator new is noexcept, so a null from the
// camera pool also arrives here as null, without a constructor run; callers must test the result.
cMiniRenderCam* CreateMiniRenderCam(u32 kind) {
  cMiniRenderCam* c = nullptr;
  switch (kind) {
    case MINI_CAM_BASE: c = new cMiniRenderCam(); break;
    case MINI_CAM_FOLLOW: c = new cMiniRenderCam_Follow(); break;
    case MINI_CAM_FOLLOW_VEHICLE: c = new cMiniRenderCam_FollowVehicle(); break;
    case MINI_CAM_FOLLOW_BEHIND: c = new cMiniRenderCam_FollowBehind(); break;
    case MINI_CAM_FOLLOW_ISOMETRIC: c = new cMiniRenderCam_FollowIsometric(); break;
    case MINI_CAM_CIRCLE: c = new cMiniRenderCam_Circle(); break;
    case MINI_CAM_FIXED: c = new cMiniRenderCam_Fixed(); break;
    default: return nullptr;
  }
  // Kept so that the update methods can tell whether the present camera already is of the kind
  // they want.
  if (c != nullptr) c->kind = u8(kind);
  return c;
}

// The limits are strict: a zoom of exactly 3.3 is tier 1 and one of exactly 1.5 is tier 2.
i32 GetMiniRenderZoomTier() { return g_fCameraZoom > 3.3f ? 0 : (g_fCameraZoom > 1.5f ? 1 : 2); }

// Scales from the globe's centre, which raises the point along its own up direction; a bomber is
// lifted by about twice as much as a fighter.
void LiftAircraftPosition(const cUnit* army, f32 p[3]) {
  if (army == nullptr) return;
  if (army->m_nType == UNIT_FIGHTER) Scale3(p, 1.0000079f, p);
  if (army->m_nType == UNIT_BOMBER) Scale3(p, 1.0000157f, p);
}

// Returns the army's cached frame, or builds it when bit 0 of m_nModelFrameFlags is clear.
// Whatever moves or turns the army must clear that bit, or the old frame is returned. The
// reference points into the unit itself, so it must not be kept longer than the unit.
const cModelFrame& UpdateModelFrame(cUnit* u) {
  static_assert(sizeof(cModelFrame) == sizeof(u->m_abModelFrame), "the model frame cache is 48 bytes");
  cModelFrame f;
  if (u->m_nModelFrameFlags & 1) return *reinterpret_cast<const cModelFrame*>(u->m_abModelFrame);
  Copy3(f.position, u->m_afPosition);
  ProjectOntoGlobeFacet(f.position, f.normal);
  Copy3(f.heading, u->m_afShownHeading);
  ProjectOntoTangentPlane(f.heading, f.normal);
  f32 fallback[3];
  // f.side is only scratch room here; the cross product below gives it its real value once the
  // heading is final.
  MakeTangentFrameFromPole(f.normal, fallback, f.side);  // a heading along the normal points north
  NormaliseOrKeep(f.heading, fallback);
  LiftAircraftPosition(u, f.position);
  Cross3(f.heading, f.normal, f.side);
  std::memcpy(u->m_abModelFrame, &f, sizeof(f));
  u->m_nModelFrameFlags |= 1;
  return *reinterpret_cast<const cModelFrame*>(u->m_abModelFrame);
}

// ---- shots ----

void cMiniRender::ComputeFollowTarget(u32 time, f32 T[3], f32 D[3], bool bob) {
  // The defaults are set first, so that the cameras get a usable place and heading on the early
  // returns too.
  Set3(T, 0, 0, 0);
  Copy3(D, m_vAxis);
  cUnit* u = GetShownUnit();
  if (u == nullptr) return;  // an army that no longer resolves: the origin, the old heading
  f32 m[1][16];
  const f32 zero[3] = {0, 0, 0};
  // Asks for a single instance, the first model. Elements 12 to 14 of its matrix are its place,
  // and 4 to 6 its heading.
  if (ComputeFormationInstances(this, time, u, zero, m_vAxis, m_vTarget, m, 1, bob) < 1) return;
  Set3(T, m[0][12], m[0][13], m[0][14]);
  Set3(D, m[0][4], m[0][5], m[0][6]);
  NormaliseOrKeep(D, m_vAxis);
}

// Goes round the script from m_nScriptPos to the first shot that suits the army. One round is
// enough: sea armies can take the isometric shot and the others the plain follow shot. A land army
// that is neither infantry nor idle skips the first three entries and gets MINI_CAM_FOLLOW.
void cMiniRender::StartNextShot(u32 time, cUnit* army) {
  const f32* cv = CameraValues(army);
  const i32 cls = army != nullptr ? MoveClass(army) : MOVE_LAND;
  const f32 A = ClosenessA();
  const i32 tier = GetMiniRenderZoomTier();
  const bool idle = army != nullptr && army->IsIdle(THREAD_SLOT_MAIN);
  const bool infantry = army != nullptr && army->m_nType == UNIT_INFANTRY;
  for (int guard = 0; guard < 16; ++guard) {
    const u8 entry = kShotScript[m_nScriptPos % 5];
    // Advanced before the entry is judged, so the next call goes on after the shot chosen here.
    m_nScriptPos = u16((m_nScriptPos + 1) % 5);
    u8 kind = 0;
    f32 distance = 0;
    i32 duration = 0;
    // Blends from near to far by a random share of at most the smaller of A and the tier's limit.
    // With A = 0.2, a limit of 0.5 and distances of 50 and 100, the result lies between 50 and 60.
    auto pick = [&](f32 limit, f32 nearD, f32 farD) {
      const f32 r = RandomFloat(0.0f, A < limit ? A : limit);
      return r * farD + (1.0f - r) * nearD;
    };
    if (entry == 0) {
      m_nScriptPos = 0;
      continue;
    } else if (entry == MINI_CAM_FOLLOW_ISOMETRIC && (cls == MOVE_SEA || infantry)) {
      kind = entry, distance = cv[4], duration = RandomInt(2625, 4375);
    } else if (entry == MINI_CAM_FOLLOW_BEHIND && cls == MOVE_AIR && tier >= 1) {
      kind = entry, distance = pick(kFollowBehindLimit[tier], cv[0], cv[1]), duration = RandomInt(2000, 3000);
    } else if (entry == MINI_CAM_CIRCLE && cls != MOVE_AIR && idle) {
      kind = entry, distance = pick(kCircleLimit[tier], cv[0], cv[1]), duration = RandomInt(4000, 5000);
    } else if (entry == MINI_CAM_FOLLOW && cls != MOVE_SEA) {
      kind = entry, distance = pick(kFollowLimit[tier], cv[2], cv[3]), duration = RandomInt(2625, 4375);
    } else {
      continue;
    }
    DeleteCamera(this);
    m_pCamera = CreateMiniRenderCam(kind);
    // With no camera the view is left without one, and the next UpdateUnitCamera tries again.
    if (m_pCamera == nullptr) return;
    m_pCamera->InitFollow(distance, 0);
    m_nShotEnd = time + u32(duration);
    // Updated at once, so that the new camera has its view before the close-up is rendered in the
    // same frame.
    m_pCamera->UpdateCamera(time, this);
    return;
  }
}

void cMiniRender::SetupUnitView(u32 time, const PoolHandle* handles, i32 count) {
  m_nFlags &= u8(~FLAG_PANEL_VIEW);
  m_nFacilityType = -1;
  m_nScriptPos = u16(RandomInt(0, 3));
  for (i32 i = 0; i < count; ++i) AddHandle(time, handles[i]);
  if (cUnit* u = GetShownUnit()) {
    // The target and axis must be in place before StartNextShot, whose first camera update reads
    // them.
    const cModelFrame& f = UpdateModelFrame(u);
    Copy3(m_vTarget, f.position);
    Copy3(m_vAxis, f.heading);
    StartNextShot(time, u);
  }
  m_nShotEnd = time + u32(RandomInt(2625, 4375));
  // Above the 999.9 that ChooseMiniRendersForFrame takes ahead of its fill pass, so a new view
  // need not wait for its priority to grow.
  m_fPriority = 1000.0f;
  m_nFlags &= u8(~FLAG_RESTART);
  m_nLastRender = time;
}

void cMiniRender::SetupFacilityView(u32 time, cFacility* facility) {
  m_nFlags &= u8(~FLAG_PANEL_VIEW);
  m_nFacilityType = i16(facility->m_nType);
  // A copy of its own, from which GrowFacilityViewPriority restores the target and ShakeOf reads
  // without resolving the facility.
  Copy3(m_vFacilityPos, facility->m_afPosition);
  Copy3(m_vTarget, facility->m_afPosition);
  m_hFacility = g_FacilityPool.GetHandle(facility);
  DeleteCamera(this);
  m_pCamera = CreateMiniRenderCam(MINI_CAM_FIXED);
  if (m_pCamera != nullptr) m_pCamera->InitWithDistance(g_aFacilityTypes[facility->m_nType].m_fCloseDistance);
  m_nScriptPos = 0;
  m_nShotEnd = 0xFFFFFFFFu;
  m_fPriority = 1000.0f;
  m_nFlags &= u8(~FLAG_RESTART);
  m_nLastRender = time;
}

void cMiniRender::SetupPrototypeView(i32, cUnit* prototype) {
  const u32 time = 0;
  m_nFlags |= FLAG_PANEL_VIEW;
  m_nFacilityType = -1;
  m_nHandles = 1;
  m_iCurrent = 0;
  // The single handle stays 0, because GetShownUnit returns m_pFixedUnit before it looks at the
  // handles. The prototype is held by plain pointer and must outlive its use here.
  m_aHandles[0] = 0;
  m_pFixedUnit = prototype;
  DeleteCamera(this);
  m_pCamera = CreateMiniRenderCam(MINI_CAM_CIRCLE);
  if (m_pCamera != nullptr) m_pCamera->InitWithDistance(CameraValues(prototype)[0]);
  m_nShotEnd = time + u32(RandomInt(2625, 4375));
  m_fPriority = 1000.0f;
  m_nScriptPos = u16(RandomInt(0, 3));
  m_nFlags &= u8(~FLAG_RESTART);
  m_nLastRender = time;
}

// Moves the view's camera for this frame in one of two ways. A forced kind, copied from the tile
// or set for aircraft, is kept while kind and distance stay the same; otherwise the script runs,
// and a new shot starts when the old one ends, asks for it or a restart is flagged.
void cMiniRender::UpdateUnitCamera(u32 time) {
  cUnit* u = GetShownUnit();
  if (u == nullptr) {
    m_nFlags &= u8(~FLAG_RESTART);
    return;  // the army no longer resolves: nothing to follow
  }
  const cModelFrame& f = UpdateModelFrame(u);
  Copy3(m_vTarget, f.position);
  Copy3(m_vAxis, f.heading);
  // A kind of 0 leaves the script in charge; a negative distance matches whatever distance the
  // camera has.
  u8 forced = 0;
  f32 forcedDistance = -1.0f;
  // The HUD panel's close-up films as the tile's close-up does.
  if (u->m_pPanelMiniRender == this && u->m_pMiniRender != nullptr) {
    const cMiniRender* tile = static_cast<const cMiniRender*>(u->m_pMiniRender);
    if (tile->m_pCamera != nullptr) forced = tile->m_pCamera->kind, forcedDistance = tile->m_pCamera->m_fDistance;
  }
  const f32* cv = CameraValues(u);
  // Comes after the tile's values and overrides them, so the panel and the tile of an aircraft
  // work out the same shot.
  if (u->m_nType == UNIT_FIGHTER || u->m_nType == UNIT_BOMBER) {
    if (u->m_iBattle >= 0) {
      // Twelve steps of 1200 run in a ring, shifted by the army's seed. A sum of 8500 gives j = 7
      // and i = 1: j % 3 is 1, so the camera follows from behind at cv[0].
      const u32 j = ((u32(u->m_nSeed) + time) / 1200u) % 12u, i = j / 4u;
      if (j % 3 == 0) forced = MINI_CAM_FOLLOW_VEHICLE, forcedDistance = kBattleVehicleDistance[i];
      if (j % 3 == 1) {
        const f32 t = kBattleBehindBlend[i];
        forced = MINI_CAM_FOLLOW_BEHIND, forcedDistance = t * cv[0] + (1 - t) * cv[1];
      }
      if (j % 3 == 2) forced = MINI_CAM_FOLLOW, forcedDistance = kBattleFollowDistance[i];
    } else {
      // With a closeness of 1 an idle aircraft is capped at 0.7; distances of 50 and 100 then give
      // 85.
      const f32 cap = u->IsIdle(THREAD_SLOT_MAIN) ? 0.7f : 0.5f, A = ClosenessA();
      const f32 t = A < cap ? A : cap;
      forced = u->m_nType == UNIT_FIGHTER ? MINI_CAM_FOLLOW_VEHICLE : MINI_CAM_FOLLOW_ISOMETRIC;
      forcedDistance = (1 - t) * cv[2] + t * cv[3];
    }
  }
  auto reset = [this, u]() {
    Set3(m_vRunAdvance, 0, 0, 0);
    Set3(m_vCrawlAdvance, 0, 0, 0);
    // Read before the list is emptied, so that the shown army is the one that remains in it.
    const PoolHandle current = m_pFixedUnit != nullptr ? 0 : m_aHandles[m_iCurrent];
    m_nHandles = 0;
    m_iCurrent = 0;
    std::memset(m_aHandles, 0, sizeof(m_aHandles));
    if (m_pFixedUnit != nullptr) m_nHandles = 1;
    else AddHandle(0, current != 0 ? current : GetUnitHandle(u));
    DeleteCamera(this);
  };
  if (forced != 0) {
    // Marks the scripted shot as over, so the script starts a fresh one at the first later update
    // with nothing forced.
    m_nShotEnd = time;
    if (m_pCamera != nullptr && m_pCamera->kind == forced && !(m_nFlags & FLAG_RESTART) &&
        (forcedDistance < 0.0f || forcedDistance == m_pCamera->m_fDistance)) {
      m_pCamera->UpdateCamera(time, this);
    } else {
      reset();
      m_pCamera = CreateMiniRenderCam(forced);
      if (m_pCamera != nullptr) {
        m_pCamera->InitFollow(forcedDistance, 0);
        m_pCamera->UpdateCamera(time, this);
      }
    }
  } else {
    // The signed difference still works when the clock wraps: an end of 0xFFFFFFF0 and a time of
    // 0x10 differ by 32, so the shot has ended.
    const bool ended = i32(time - m_nShotEnd) > 0;
    // Also moves the camera for this frame; when a new shot follows, StartNextShot updates the new
    // camera itself.
    const bool asks = m_pCamera == nullptr || m_pCamera->UpdateCamera(time, this);
    if (ended || (m_nFlags & FLAG_RESTART) || asks) {
      reset();
      StartNextShot(time, u);
    }
  }
  m_nFlags &= u8(~FLAG_RESTART);
}

void cMiniRender::UpdateFacilityCamera(u32 time) {
  cFacility* f = ResolveFacility(m_hFacility);
  if (f == nullptr) return;  // a facility that no longer resolves keeps its last picture
  // Circles the facility while it produces something and looks from a fixed place otherwise; the
  // camera is replaced only when that changes.
  const u8 kind = (f->CanProduce() && f->GetProduction() >= 0) ? MINI_CAM_CIRCLE : MINI_CAM_FIXED;
  if (m_pCamera == nullptr || m_pCamera->kind != kind) {
    DeleteCamera(this);
    m_pCamera = CreateMiniRenderCam(kind);
    if (m_pCamera != nullptr) m_pCamera->InitWithDistance(g_aFacilityTypes[f->m_nType].m_fCloseDistance);
  }
  if (m_pCamera != nullptr) m_pCamera->UpdateCamera(time, this);
}
