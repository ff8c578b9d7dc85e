// Globe camera control: zoom steps, flights, the idle swing, following the cursor, and the frame's
// published camera values.
#include "render/camera_control.h"

#include <cmath>
#include <cstring>

#include "core/field_codec.h"
#include "render/cameras.h"
#include "render/line_batches.h"
#include "render/render_inputs_local.h"
#include "render/render_math_local.h"
#include "render/screen_passes.h"

using namespace render_math;

// The zoom shown now; it glides towards the whole step in g_iCameraZoomTarget. Higher values are
// farther out.
f32 g_fCameraZoom = 2.0f;
i32 g_iCameraZoomTarget = 2;
f32 g_fCameraZoomSpeed = 1.0f;
// While set, the glide towards the target is suspended, except during operation selection or the
// intro; an accepted zoom request clears it.
u8 g_bCameraZoomHeld = 0;
u8 g_bRestoreZoomSpeedOnSettle = 0;
u8 g_bIdleDriftAllowed = 1;
u8 g_bIdleDriftAllowedByTutorial = 1;
i32 g_nZoomInCount = 0;
i32 g_nZoomOutCount = 0;
u8 g_bZoomAtLimit = 0;
u32 g_nCameraFlyStartTime = 0;
f32 g_vCameraPosition[3] = {0.0f, 0.0f, 0.0f};
f32 g_vCameraViewDir[3] = {0.0f, 0.0f, 1.0f};
f32 g_mView[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
f32 g_mViewProjection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

namespace {
enum : i32 {
  kSoundZoomIn = 1,
  kSoundZoomOut = 2,
  kSoundRefused = 8,
  kZoomMin = -2,
  kZoomMax = 5,
};
constexpr u32 kIdleAfterMs = 15000;
}  // namespace

// The part above 1 grows by a factor of 1.8 per step: zoom -2 gives about 1.046, zoom 2 gives
// 1.486 and zoom 5 about 3.834.
f32 GetZoomScale(f32 zoom) { return std::pow(1.8f, zoom) * 0.15f + 1.0f; }

void InitGlobeCamera() {
  void* record = g_CameraPool.Allocate();
  if (record == nullptr) return;  // the pool is empty at start-up; nothing else can hold it
  g_pGlobeCam = new (record) cGlobeCam();
  g_pGlobeCam->kind = 1;
  g_pGlobeCam->SetDefaults();
  g_fCameraZoom = 2.0f;
  g_iCameraZoomTarget = 2;
  g_fCameraZoomSpeed = 1.0f;
  g_bCameraZoomHeld = 0;
  g_pGlobeCam->UpdatePosition();
  PublishCameraFrameValues();
}

void ResetCameraZoomState() {
  g_fCameraZoomSpeed = 1.0f;
  g_bCameraZoomHeld = 0;
  g_bIdleDriftAllowed = 1;
  g_bIdleDriftAllowedByTutorial = 1;
  g_bRestoreZoomSpeedOnSettle = 0;
  g_nZoomInCount = 0;
  g_nZoomOutCount = 0;
}

void PublishCameraFrameValues() {
  if (g_pGlobeCam == nullptr) return;
  Copy3(g_vCameraPosition, g_pGlobeCam->eye);
  Copy3(g_vCameraViewDir, g_pGlobeCam->forward);
  std::memcpy(g_mView, g_pGlobeCam->view, sizeof(g_mView));
  std::memcpy(g_mViewProjection, g_pGlobeCam->viewProjection, sizeof(g_mViewProjection));
}

static void PlayCameraSound(i32 sound) { render_inputs::PlaySoundEffect(sound); }

// Order within a frame: input moves the target, the zoom glides to it, the camera updates itself
// from that zoom, and only then are its values published. The zoom part is skipped while the
// frontend is open without operation selection.
void UpdateGlobeCameraControl(i32) {
  static u8 s_bLimitPrev = 0;
  const bool frontendOpen = render_inputs::IsFrontendOpen();
  const bool opSelection = render_inputs::IsOperationSelectionShowing();
  const bool globeIsView = !frontendOpen || opSelection;

  if (globeIsView) {
    i32 lo = kZoomMin, hi = kZoomMax;
    if (opSelection) {
      // Operation selection pins the range to one level, 1 for a network operation and 3
      // otherwise, so the clamps force the target there.
      lo = hi = render_inputs::IsNetworkOperationPicked() ? 1 : 3;
      if (g_iCameraZoomTarget < lo) g_iCameraZoomTarget = lo;
      if (g_iCameraZoomTarget > hi) g_iCameraZoomTarget = hi;
    }
    // Read before any step is taken: a trigger kept down steps again only once the zoom has
    // reached its target.
    const bool settled = IsCameraZoomSettled();
    const bool wheelFree = !render_inputs::HoveredFacilityOffersProductChoice();
    const f32 lt = render_inputs::PadLeftTrigger(), rt = render_inputs::PadRightTrigger();
    const f32 ltPrev = render_inputs::PadLeftTriggerPrevious();
    const f32 rtPrev = render_inputs::PadRightTriggerPrevious();
    bool atLimit = false;

    const i32 wheel = render_inputs::MouseWheel();
    f32 drag = render_inputs::MouseZoomDrag();
    const bool outRequest = (lt > 0.1f && ltPrev <= 0.1f) || (lt > 0.1f && settled) ||
                            (wheelFree && (wheel < 0 || drag <= -0.15f));
    if (outRequest) {
      // One step uses up 0.15 of drag even if it is refused, and the rest waits for the next
      // frame: -0.40 gives a step now and leaves -0.25, then a second step leaves -0.10.
      if (wheelFree && drag <= -0.15f) drag += 0.15f;
      render_inputs::SetMouseWheel(0);
      if (render_inputs::IsZoomLocked() || frontendOpen) {
        PlayCameraSound(kSoundRefused);
      } else {
        if (g_iCameraZoomTarget < hi) {
          ++g_iCameraZoomTarget;
          PlayCameraSound(kSoundZoomOut);
          g_nZoomOutCount += render_inputs::TutorialShowsZoomSkill() ? 10 : 1;
        } else {
          atLimit = true;
        }
        g_bCameraZoomHeld = 0;
      }
    }
    // Read again because the out branch may have set the wheel to 0.
    const i32 wheelNow = render_inputs::MouseWheel();
    const bool inRequest = (rt > 0.1f && rtPrev <= 0.1f) || (rt > 0.1f && settled) ||
                           (wheelFree && (wheelNow > 0 || drag >= 0.15f));
    if (inRequest) {
      if (wheelFree && drag >= 0.15f) drag -= 0.15f;
      render_inputs::SetMouseWheel(0);
      if (render_inputs::IsZoomLocked() || frontendOpen) {
        PlayCameraSound(kSoundRefused);
      } else {
        if (g_iCameraZoomTarget > lo) {
          --g_iCameraZoomTarget;
          PlayCameraSound(kSoundZoomIn);
          g_nZoomInCount += render_inputs::TutorialShowsZoomSkill() ? 10 : 1;
        } else {
          atLimit = true;
        }
        g_bCameraZoomHeld = 0;
      }
    }
    render_inputs::SetMouseZoomDrag(drag);
    // Sounds on the first frame at the limit only, so a trigger kept down there does not repeat
    // it.
    if (atLimit && !s_bLimitPrev) PlayCameraSound(kSoundRefused);
    g_bZoomAtLimit = atLimit ? 1 : 0;
    s_bLimitPrev = g_bZoomAtLimit;

    const bool intro = render_inputs::IsIntroRunning();
    if (!(g_bCameraZoomHeld && !opSelection && !intro)) {
      const f32 d = f32(g_iCameraZoomTarget) - g_fCameraZoom;
      const f32 speed = (frontendOpen && !intro) ? 1.0f : g_fCameraZoomSpeed;
      // Four levels per second at speed 1: a 0.016 s frame moves the zoom by 0.064.
      const f32 step = render_inputs::RealDeltaSeconds() * 4.0f * speed;
      if (step > std::fabs(d)) {
        // Takes the target's exact value instead of overshooting, since IsCameraZoomSettled
        // compares for equality. A temporary speed ends here.
        g_fCameraZoom = f32(g_iCameraZoomTarget);
        if (g_bRestoreZoomSpeedOnSettle) {
          g_fCameraZoomSpeed = 1.0f;
          g_bRestoreZoomSpeedOnSettle = 0;
        }
      } else {
        g_fCameraZoom += d > 0.0f ? step : -step;
      }
    }
  }

  render_inputs::UpdateWorldLabelScale();
  if (g_pGlobeCam != nullptr) g_pGlobeCam->UpdateInteractive();
  PublishCameraFrameValues();
  UpdateLineWidthScale();
}

void cGlobeCam::UpdateInteractive() {
  const f32 z = g_fCameraZoom;
  const u32 now = render_inputs::GameTimeMs();
  const bool opSelection = render_inputs::IsOperationSelectionShowing();
  const f32 realDt = render_inputs::RealDeltaSeconds();

  // Flight.
  if (render_inputs::IsFrontendOpen()) {
    // Moves the start along with game time so the flight stands still behind the frontend; 0.5
    // rounds to the nearest millisecond.
    if (flying) flyStartTime += u32(render_inputs::GameDeltaSeconds() * 1000.0f + 0.5f);
  } else if (flying) {
    const f64 t = f64(u32(now - flyStartTime)) / f64(flyDurationMs > 0 ? flyDurationMs : 1);
    if (t < 1.0) {
      // Eases in and out: t = 0.25 gives about 0.146, t = 0.5 gives 0.5.
      const f32 e = f32(0.5 - 0.5 * std::cos(3.14159265358979 * t));
      f32 p[3];
      for (int k = 0; k < 3; ++k) p[k] = flyFrom[k] + (flyTo[k] - flyFrom[k]) * e;
      NormaliseOrKeep(p, globePoint);  // an antipodal flight passes the centre: keep the last point
      Copy3(globePoint, p);
      Set3(velocity, 0, 0, 0);
      // Overrides the glide already done this frame. The target is set too, so after the flight
      // the glide covers the small remainder unless the zoom is held.
      g_fCameraZoom = flyFromZoom + (f32(flyToZoom) - flyFromZoom) * e;
      g_iCameraZoomTarget = flyToZoom;
    } else if (flyFollowUpMs != 0) {
      // The follow-up is a second flight from the destination to itself, which keeps the camera
      // there for flyFollowUpMs; clearing that value makes it happen once.
      Copy3(flyFrom, flyTo);
      flyFromZoom = f32(flyToZoom);
      flyStartTime = now;
      flyDurationMs = flyFollowUpMs;
      flyFollowUpMs = 0;
    } else if (flyThenCursor) {
      f32 cursor[3];
      render_inputs::GetGlobeCursor(cursor);
      // Level -100 is out of range, so the current target is kept; duration 0 asks for a computed
      // one.
      StartCameraFlyTo(cursor[0], cursor[1], cursor[2], -100, 0, false, 0);
    } else {
      flying = 0;
    }
  }

  // Idle swing.
  const f32 zp = z > 0.0f ? z : 0.0f;
  // Blends from 0.0628 rad at zoom 0 or below to 0.5027 rad at zoom 5; zoom 2 gives about 0.239.
  const f32 maxAngle = (1.0f - 0.2f * zp) * 0.06283186f + 0.2f * zp * 0.50265485f;
  const bool idleInput = !render_inputs::WasPadUsedWithin(kIdleAfterMs) &&
                         !render_inputs::WasMouseUsedWithin(kIdleAfterMs);
  const bool swing = g_bIdleDriftAllowed && g_bIdleDriftAllowedByTutorial && !opSelection && !flying &&
                     (idleInput || render_inputs::IsFrontendPausingGame() || g_fScreenDim > 0.0f);
  if (swing) {
    if (!idleActive) {
      idleActive = 1;
      idleAngle = 0.0f;
      idleLookOffset[0] = idleLookOffset[1] = 0.0f;
    }
    // At zoom 2 this is 0.016 rad per second, about 15 s from the middle to the limit. Past the
    // limit the swing starts again from the other end with a new random look offset.
    idleAngle += (z > 0.3f ? z : 0.3f) * realDt * 0.008f;
    if (idleAngle > maxAngle) {
      idleAngle = -maxAngle;
      for (int k = 0; k < 2; ++k) {
        idleLookOffset[k] = render_inputs::RandomFloat(-160.0f, 160.0f);
        // Tying the speed to the offset's size makes large and small offsets fade in the same
        // time, about 0.26 s.
        idleLookReturnSpeed[k] = std::fabs(idleLookOffset[k]);
      }
    }
  } else {
    idleActive = 0;
    if (!render_inputs::IsIntroRunning()) {
      // Three times the limit per second, so a full swing is undone in about a third of a second.
      const f32 step = realDt * maxAngle * 3.0f;
      if (std::fabs(idleAngle) <= step)
        idleAngle = 0.0f;
      else
        idleAngle += idleAngle > 0.0f ? -step : step;
    }
    for (int k = 0; k < 2; ++k) {
      const f32 step = idleLookReturnSpeed[k] * realDt * 3.9f;
      if (std::fabs(idleLookOffset[k]) <= step)
        idleLookOffset[k] = 0.0f;
      else
        idleLookOffset[k] += idleLookOffset[k] > 0.0f ? -step : step;
    }
  }

  static const f32 kDefaultPoint[3] = {0.6957847f, -0.0944609f, 0.7120118f};
  NormaliseOrKeep(globePoint, kDefaultPoint);
  f32 remembered[3];
  Copy3(remembered, globePoint);

  const f32 smoothDt = render_inputs::SmoothedFrameSeconds();
  if (!flying || opSelection) Set3(velocity, 0, 0, 0);
  f32 moved[3];
  for (int k = 0; k < 3; ++k) moved[k] = globePoint[k] + velocity[k] * smoothDt;
  NormaliseOrKeep(moved, globePoint);
  Copy3(globePoint, moved);

  // Following the cursor.
  f32 cursor[3];
  render_inputs::GetGlobeCursor(cursor);
  f32 dot = Dot3(globePoint, cursor);
  // Rounding can push the dot product just past 1, where acos gives NaN.
  if (dot > 1.0f) dot = 1.0f;
  if (dot < -1.0f) dot = -1.0f;
  const f32 a = std::acos(dot);
  // Free angle around the cursor that grows with zoom: at zoom 2 it is 0.486 * 0.1885, about 0.092
  // rad.
  const f32 k = (GetZoomScale(z) - 1.0f) * 0.18849556f;
  if (a >= k && a > 0.0f && !idleActive && (!flying || opSelection)) {
    // Covers about a tenth of the angle beyond k per call: with a = 0.292 and k = 0.092, f is
    // about 0.0685, a move near 0.02 rad.
    const f32 f = (a - k) / a * 0.1f;
    f32 p[3];
    for (int i = 0; i < 3; ++i) p[i] = globePoint[i] * (1.0f - f) + cursor[i] * f;
    NormaliseOrKeep(p, globePoint);
    Copy3(globePoint, p);
  }

  const f32 div = smoothDt > 0.001f ? smoothDt : 0.001f;
  for (int i = 0; i < 3; ++i) velocity[i] = (globePoint[i] - remembered[i]) / div;
  UpdatePosition();
}

void StartCameraFlyTo(f32 x, f32 y, f32 z, i32 zoomLevel, i32 followUpMs, bool thenCursor, i32 durationMs) {
  cGlobeCam* cam = g_pGlobeCam;
  if (cam == nullptr) return;
  cam->flying = 1;
  cam->flyThenCursor = thenCursor ? 1 : 0;
  Copy3(cam->flyFrom, cam->globePoint);
  Set3(cam->flyTo, x, y, z);
  cam->flyFromZoom = g_fCameraZoom;
  // A level outside -2 to 5 means keep the current target.
  cam->flyToZoom = (zoomLevel >= kZoomMin && zoomLevel <= kZoomMax) ? zoomLevel : g_iCameraZoomTarget;
  i32 duration = durationMs;
  // Without a given duration, allow 700 ms per zoom level and at least 1000 ms. The chord then
  // sets a floor, up to 5000 ms, for given durations as well: zoom 2 to 5 gives 2100, and a chord
  // of 0.25 raises it to 2500.
  if (durationMs < 1) {
    duration = i32(std::fabs(f32(cam->flyToZoom) - g_fCameraZoom) * 700.0f);
    if (duration < 1000) duration = 1000;
  }
  f32 chordVec[3];
  Sub3(cam->flyTo, cam->globePoint, chordVec);
  i32 byChord = i32(Length3(chordVec) * 10000.0f);
  if (byChord > 5000) byChord = 5000;
  if (duration < byChord) duration = byChord;
  cam->flyDurationMs = duration;
  const u32 now = render_inputs::GameTimeMs();
  cam->flyStartTime = now;
  cam->flyFollowUpMs = followUpMs;
  g_nCameraFlyStartTime = now;
  render_inputs::MarkPadActivityNow();
}

// Zoom and target get the same level, so nothing is left to glide, and this happens even without a
// camera. The level is stored as given: pass one from -2 to 5.
void JumpCameraTo(f32 x, f32 y, f32 z, i32 zoomLevel) {
  g_iCameraZoomTarget = zoomLevel;
  g_fCameraZoom = f32(zoomLevel);
  cGlobeCam* cam = g_pGlobeCam;
  if (cam == nullptr) return;
  Set3(cam->velocity, 0, 0, 0);
  f32 p[3] = {x, y, z};
  NormaliseOrKeep(p, cam->globePoint);
  Copy3(cam->globePoint, p);
  cam->idleActive = 0;
  cam->idleAngle = 0.0f;
  cam->sideDrift = 0.0f;
  cam->sideDriftTarget = 0.0f;
  cam->sideDriftSpeed = 1.0f;
  cam->UpdatePosition();
}

bool IsCameraFlying() { return g_pGlobeCam != nullptr && g_pGlobeCam->flying != 0; }

// Gives 1.0 when nothing flies. The value can pass 1 until UpdateInteractive ends the flight: 1050
// ms into a 1000 ms flight gives 1.05.
f64 GetCameraFlyProgress() {
  if (!IsCameraFlying()) return 1.0;
  const u32 elapsed = render_inputs::GameTimeMs() - g_pGlobeCam->flyStartTime;
  const i32 duration = g_pGlobeCam->flyDurationMs > 0 ? g_pGlobeCam->flyDurationMs : 1;
  return f64(elapsed) / f64(duration);
}

// Rounds to the nearest step and holds the zoom where it is: at 2.4 the target becomes 2 while the
// hold keeps the zoom at 2.4.
void SnapCameraZoomTarget() {
  g_iCameraZoomTarget = i32(std::floor(g_fCameraZoom + 0.5f));
  g_bCameraZoomHeld = 1;
}

// Exact comparison works because the glide ends by assigning the target itself.
bool IsCameraZoomSettled() { return f32(g_iCameraZoomTarget) == g_fCameraZoom; }

void cCameraSnapshot::Capture() {
  zoomTarget = g_iCameraZoomTarget;
  zoom = g_fCameraZoom;
  if (g_pGlobeCam != nullptr) Copy3(globePoint, g_pGlobeCam->globePoint);
  render_inputs::GetGlobeCursor(cursor);
  valid = 1;
}

void cCameraSnapshot::Restore() {
  g_iCameraZoomTarget = zoomTarget;
  g_fCameraZoom = zoom;
  render_inputs::SetGlobeCursor(cursor);
  if (g_pGlobeCam == nullptr) return;
  Copy3(g_pGlobeCam->globePoint, globePoint);
  Set3(g_pGlobeCam->velocity, 0, 0, 0);
  g_pGlobeCam->UpdatePosition();
}

// ---------------------------------------------------------------------------------------------------
// Save-game block: f32 zoom speed, i32 zoom target, f32 zoom, u8 held, u8 idle allowed, u8 idle allowed
// by the tutorial.

namespace {
struct cCameraBlock {
  f32 m_fZoomSpeed;
  i32 m_iZoomTarget;
  f32 m_fZoom;
  u8 m_bZoomHeld;
  u8 m_bIdleDriftAllowed;
  u8 m_bIdleDriftAllowedByTutorial;
};
// One field list serves measuring, writing and reading, so the three cannot disagree on offsets.
// The fields take 15 bytes; the struct is not copied whole because it has padding.
template <class V> constexpr void VisitCameraBlock(V& v, cCameraBlock& b) {
  v.Field(0, b.m_fZoomSpeed);
  v.Field(4, b.m_iZoomTarget);
  v.Field(8, b.m_fZoom);
  v.Field(12, b.m_bZoomHeld);
  v.Field(13, b.m_bIdleDriftAllowed);
  v.Field(14, b.m_bIdleDriftAllowedByTutorial);
}
static_assert(MeasureFields(VisitCameraBlock<cFieldSizer>) == CAMERA_STATE_BYTES,
              "camera block fields must add up to its size");
}  // namespace

void EncodeCameraState(u8 out[CAMERA_STATE_BYTES]) {
  cCameraBlock b = {g_fCameraZoomSpeed, g_iCameraZoomTarget, g_fCameraZoom,
                    g_bCameraZoomHeld, g_bIdleDriftAllowed, g_bIdleDriftAllowedByTutorial};
  cFieldWriter w{out};
  VisitCameraBlock(w, b);
}

// Works on local copies and assigns the globals at the end. Out-of-range values are repaired, not
// refused, so the result is true in each case.
bool DecodeCameraState(const u8 in[CAMERA_STATE_BYTES]) {
  cCameraBlock b;
  cFieldReader r{in};
  VisitCameraBlock(r, b);
  f32 speed = b.m_fZoomSpeed, zoom = b.m_fZoom;
  i32 target = b.m_iZoomTarget;
  // A damaged block must not put the camera inside the globe or out of reach.
  if (!std::isfinite(speed) || speed < 0.0f) speed = 1.0f;
  if (speed > 100.0f) speed = 100.0f;
  // The target is clamped first because a non-finite zoom falls back to it.
  if (target < kZoomMin) target = kZoomMin;
  if (target > kZoomMax) target = kZoomMax;
  if (!std::isfinite(zoom)) zoom = f32(target);
  zoom = Clamp(zoom, f32(kZoomMin), f32(kZoomMax));
  g_fCameraZoomSpeed = speed;
  g_iCameraZoomTarget = target;
  g_fCameraZoom = zoom;
  g_bCameraZoomHeld = b.m_bZoomHeld ? 1 : 0;
  g_bIdleDriftAllowed = b.m_bIdleDriftAllowed ? 1 : 0;
  g_bIdleDriftAllowedByTutorial = b.m_bIdleDriftAllowedByTutorial ? 1 : 0;
  return true;
}

bool WriteCameraState(std::FILE* file) {
  if (file == nullptr) return false;
  u8 block[CAMERA_STATE_BYTES];
  EncodeCameraState(block);
  return std::fwrite(block, 1, sizeof(block), file) == sizeof(block);
}

bool ReadCameraState(std::FILE* file) {
  if (file == nullptr) return false;
  u8 block[CAMERA_STATE_BYTES];
  if (std::fread(block, 1, sizeof(block), file) != sizeof(block)) return false;  // state left as it was
  return DecodeCameraState(block);
}
