// The two globe-geometry functions that draw: they queue 3-D lines into the line batches.
#include "render/globe_arcs.h"

#include <cmath>

#include "core/clocks.h"
#include "core/globe_geometry.h"
#include "core/math_random.h"
#include "render/camera_control.h"
#include "render/line_batches.h"
#include "render/screen_passes.h"

namespace {

// Builds great-circle arcs and small circles out of short straight segments and hands each one to
// the thin or the thick line batch. An arc is swept by angle from A along a unit tangent towards
// B, cut into pieces, then into segments. The dashes move because their first angle is worked out
// from a clock on each call, so no state is kept here between calls.
constexpr f32 kPi = 3.14159265358979f;
constexpr f32 kTouchDownRadius = GLOBE_DRAW_RADIUS * 1.00001f;
// Inner points of an arc piece sit a little higher than its ends, since a straight segment between
// two points of a sphere dips below the surface.
constexpr f32 kLiftedRadius = GLOBE_DRAW_RADIUS * 1.001f;

void Lerp4(const f32 a[4], const f32 b[4], f32 t, f32 out[4]) {
  for (int i = 0; i < 4; ++i) out[i] = a[i] + (b[i] - a[i]) * t;
}

}  // namespace

void DrawGreatCircleArc(f32 ax, f32 ay, f32 az, f32 bx, f32 by, f32 bz, i32 thinList, bool thin,
                        const f32 colourA[4], const f32 colourB[4], f32 width, bool dashedGame,
                        bool dashedReal, u16 dashPhase) {
  const f32 a[3] = {ax, ay, az};
  const f32 b[3] = {bx, by, bz};
  const f32 n[3] = {ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx};
  // This is A x (A x B), which points away from B: for A = (1,0,0) and B = (0,1,0) it is (0,-1,0).
  // The sign step below turns it round.
  f32 t[3] = {ay * n[2] - az * n[1], az * n[0] - ax * n[2], ax * n[1] - ay * n[0]};
  const f32 tLen = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
  if (!(tLen > 0.0f)) return;  // A = B or A = -B: no defined arc
  for (f32& v : t) v /= tLen;
  const f32 bt = b[0] * t[0] + b[1] * t[1] + b[2] * t[2];
  const f32 ab = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  f32 phi = AngleOfVector2D(bt, ab);
  if (phi > kPi) phi -= 2.0f * kPi;
  if (phi < 0.0f) {
    phi = -phi;
    for (f32& v : t) v = -v;
  }

  f32 start = 0.0f, length = 9999.9f, gap = 0.0f;
  if (dashedGame) {
    // The phase repeats after 4000 * 5.5e-6 = 0.022 radians, exactly one dash plus one gap, so the
    // wrap does not show.
    const u32 u = (u32(dashPhase) + g_GameClock.timeMs) % 4000u;
    start = f32(u) * 5.5e-6f - 0.02f;
    length = 0.02f;
    gap = 0.002f;
  } else if (dashedReal) {
    // Here one cycle is 10000 * 2e-5 = 0.2, one piece length. The pieces touch, and the colour
    // ramp that restarts with each makes the movement visible.
    const u32 u = g_RealClock.timeMs % 10000u;
    start = f32(u) * 2e-5f - 0.2f;
    length = 0.2f;
  }
  const f32 black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  const bool blackToB = dashedGame && !thin;

  while (start < phi) {
    const f32 end = MinFloat(start + length, phi);
    // About 50 segments per radian: a piece of 1.0 gives 51. A game-clock dash is short enough for
    // one.
    const i32 count = dashedGame ? 1 : 1 + i32(std::floor(50.0f * AbsFloat(end - start)));
    const f32 nextStart = start + length + gap;
    // The first piece may begin before A; it is cut off there.
    const f32 pieceStart = MaxFloat(start, 0.0f);
    const f32 step = (end - pieceStart) / f32(count);
    for (i32 k = 0; k < count; ++k) {
      const f32 th0 = pieceStart + f32(k) * step;
      const f32 th1 = pieceStart + f32(k + 1) * step;
      f32 p0[3], p1[3];
      const f32 c0 = std::cos(th0), s0 = std::sin(th0), c1 = std::cos(th1), s1 = std::sin(th1);
      for (int i = 0; i < 3; ++i) {
        p0[i] = a[i] * c0 + t[i] * s0;
        p1[i] = a[i] * c1 + t[i] * s1;
      }
      // Only segments whose first point faces the camera.
      f32 facing = 0.0f;
      // With A and B of unit length, this is negative when the camera lies above the tangent plane
      // at p0.
      for (int i = 0; i < 3; ++i) facing += (p0[i] * GLOBE_DRAW_RADIUS - g_vCameraPosition[i]) * p0[i];
      if (!(facing < 0.0f)) continue;
      const f32 r0 = (k == 0) ? kTouchDownRadius : kLiftedRadius;
      const f32 r1 = (k == count - 1) ? kTouchDownRadius : kLiftedRadius;
      f32 q0[3], q1[3];
      for (int i = 0; i < 3; ++i) {
        q0[i] = p0[i] * r0;
        q1[i] = p1[i] * r1;
      }
      f32 col0[4], col1[4];
      const f32* from = blackToB ? black : colourA;
      Lerp4(from, colourB, f32(k) / f32(count), col0);
      Lerp4(from, colourB, f32(k + 1) / f32(count), col1);
      if (thin) {
        AddThinLine3D(q0[0], q0[1], q0[2], q1[0], q1[1], q1[2], col0, col1, thinList);
      } else {
        AddThickLine3D(q0, q1, col0, col1, width, width);
      }
    }
    start = nextStart;
  }
}

void DrawCircleOnGlobe(const f32 centre[3], f32 sinRadius, f32 r, f32 g, f32 b, f32 a, i32 segments) {
  if (segments <= 0) return;
  f32 ua[3], ub[3];
  MakeTangentFrameSkewed(centre[0], centre[1], centre[2], ua, ub);
  f32 c[3] = {centre[0], centre[1], centre[2]};
  const f32 len = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
  if (!(len > 0.0f)) return;
  for (f32& v : c) v /= len;
  // The clamp keeps a sine above 1 from giving the root of a negative number.
  const f32 cosRadius = std::sqrt(MaxFloat(0.0f, 1.0f - sinRadius * sinRadius));
  const f32 dim = 1.0f - g_fScreenDim;
  const f32 colour[4] = {r * dim, g * dim, b * dim, a * dim};
  auto point = [&](f32 theta, f32 out[3]) {
    const f32 ct = std::cos(theta), st = std::sin(theta);
    for (int i = 0; i < 3; ++i) out[i] = GLOBE_DRAW_RADIUS * (c[i] * cosRadius + (ua[i] * ct + ub[i] * st) * sinRadius);
  };
  for (i32 i = 0; i < segments; ++i) {
    f32 p0[3], p1[3];
    point(2.0f * kPi * f32(i) / f32(segments), p0);
    point(2.0f * kPi * f32(i + 1) / f32(segments), p1);
    AddThickLine3D(p0, p1, colour, colour, 0.25f, 0.25f);
  }
}
