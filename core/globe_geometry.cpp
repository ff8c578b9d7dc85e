/*
 * Does the geometry of points, arcs and cones on a globe centred at the origin. Positions are
 * mostly unit vectors, so a dot product is the cosine of the angle between two points, and the
 * cross product of two points is the normal of their great circle's plane. The arc functions build
 * on these two facts: they find the side of a plane or drop a point onto it, then compare angles
 * in radians.
 */
#include "core/globe_geometry.h"

#include <cmath>

#include "core/math_random.h"
#include "core/vec3.h"

namespace {

constexpr f32 kPi = 3.14159265358979f;

// Rounding can push the dot product of two unit vectors just past 1 or -1, where acos would give
// NaN.
f32 AcosClamped(f32 d) { return std::acos(d > 1.0f ? 1.0f : (d < -1.0f ? -1.0f : d)); }

const f32 kPoleAxis[3] = {0.0f, 0.0f, 1.0f};
// Slightly off the z axis, so the cross product keeps a direction at an exact pole: (0, 0, 1)
// gives (0.0006335, 0.000123, 0).
const f32 kTiltedAxis[3] = {0.000123f, -0.0006335f, 1.0f};
const f32 kSkewAxis[3] = {0.1232f, -0.63872f, 0.234342f};

// t1 and t2 lie in the arc's plane, perpendicular to a and b. p must be on b's side of a and on
// a's side of b; a zero product passes, so both ends count as inside. Whether p lies on the circle
// itself is not tested.
bool IsBetween(const f32 p[3], const f32 a[3], const f32 b[3]) {
  f32 n[3], t1[3], t2[3];
  Cross3(a, b, n);
  ScaleToUnit3(n);
  Cross3(a, n, t1);
  Cross3(b, n, t2);
  if (Dot3(p, t1) * Dot3(b, t1) < 0.0f) return false;
  if (Dot3(p, t2) * Dot3(a, t2) < 0.0f) return false;
  return true;
}

// side = |v × axis|, up = |v × side|.
void MakeFrameAroundAxis(const f32 v[3], const f32 axis[3], f32 side[3], f32 up[3]) {
  f32 s[3], t[3];
  Cross3(v, axis, s);
  ScaleToUnit3(s);
  Copy3(side, s);
  Cross3(v, s, t);
  ScaleToUnit3(t);
  Copy3(up, t);
}

}  // namespace

// The polar angle runs from +z and x is negated: at radius 1 and a polar angle of pi/2, azimuth 0
// gives (-1, 0, 0) and pi/2 gives (0, 1, 0).
void GlobeAnglesToVector(f32 az, f32 pol, f32 out[3], f32 radius) {
  const f32 s = std::sin(pol);
  out[0] = -std::cos(az) * s * radius;
  out[1] = std::sin(az) * s * radius;
  out[2] = std::cos(pol) * radius;
}

void GlobeVectorToAngles(f32 x, f32 y, f32 z, f32 out[2]) {
  f32 n[3] = {x, y, z};
  ScaleToUnit3(n);
  // Undoes the negated x of GlobeAnglesToVector. A pole has no azimuth of its own and gets 0.
  out[0] = (n[0] == 0.0f && n[1] == 0.0f) ? 0.0f : AngleOfVector2D(n[1], -n[0]);
  const f32 h = std::sqrt(n[0] * n[0] + n[1] * n[1]);
  // The poles: AngleOfVector2D has no angle for the zero vector, so they are answered directly.
  if (h == 0.0f && n[2] == 0.0f) {
    out[1] = 0.0f;
  } else {
    out[1] = AngleOfVector2D(h, n[2]);
  }
}

f32 AngleBetweenUnitVectors(const f32 a[3], const f32 b[3]) {
  // Antipodal rounding below -1 is taken as exactly opposite.
  return AcosClamped(Dot3(a, b));
}

// cosA and cosB are cosines of half-angles. Two cones of 0.5 reach 60 degrees each, so they
// overlap while their axes are up to 120 degrees apart, touching included.
bool DoConesOverlap(f32 ax, f32 ay, f32 az, f32 cosA, f32 bx, f32 by, f32 bz, f32 cosB) {
  const f32 a[3] = {ax, ay, az};
  const f32 b[3] = {bx, by, bz};
  return !(AcosClamped(Dot3(a, b)) > AcosClamped(cosA) + AcosClamped(cosB));
}

void StepTowardOnSphere(f32 ax, f32 ay, f32 az, f32 bx, f32 by, f32 bz, f32 maxAngle, f32 out[3]) {
  const f32 a[3] = {ax, ay, az};
  const f32 b[3] = {bx, by, bz};
  const f32 theta = AcosClamped(Dot3(a, b));
  // Also keeps the division below from a zero theta when the points coincide and maxAngle is not
  // negative.
  if (maxAngle >= theta) {
    Copy3(out, b);
    return;
  }
  // Blends along the chord, so the step only approximates maxAngle: 30 of 90 degrees gives t = 1/3
  // and a turn of about 26.6 degrees.
  const f32 t = maxAngle / theta;
  f32 sa[3], sb[3];
  Scale3(a, 1.0f - t, sa);
  Scale3(b, t, sb);
  Add3(sa, sb, out);
  ScaleToUnit3(out);
}

// A positive angle turns clockwise with y up: (1, 0) by a quarter turn becomes (0, -1).
void Rotate2D(f32 v[2], f32 angle) {
  const f32 c = std::cos(angle);
  const f32 s = std::sin(angle);
  const f32 x = c * v[0] + s * v[1];
  const f32 y = c * v[1] - s * v[0];
  v[0] = x;
  v[1] = y;
}

// n must be a unit vector, and v must not be parallel to it, or nothing is left to scale to unit
// length.
void ProjectOntoTangentPlane(f32 v[3], const f32 n[3]) {
  f32 along[3];
  Scale3(n, Dot3(v, n), along);
  Sub3(v, along, v);
  ScaleToUnit3(v);
}

// v must be off the z axis, where the first cross product vanishes. side points toward growing
// azimuth.
void MakeTangentFrameFromPole(const f32 v[3], f32 north[3], f32 side[3]) {
  f32 s[3], t[3];
  Cross3(v, kPoleAxis, s);
  ScaleToUnit3(s);
  Copy3(side, s);
  // The order s, v makes north point toward the +z pole; MakeFrameAroundAxis crosses the other
  // way, so its up points away from its axis.
  Cross3(s, v, t);
  ScaleToUnit3(t);
  Copy3(north, t);
}

void MakeTangentFrameTilted(const f32 v[3], f32 side[3], f32 up[3]) { MakeFrameAroundAxis(v, kTiltedAxis, side, up); }

void MakeTangentFrameSkewed(f32 x, f32 y, f32 z, f32 a[3], f32 b[3]) {
  const f32 v[3] = {x, y, z};
  MakeFrameAroundAxis(v, kSkewAxis, a, b);
}

f32 AngleToGreatCircleSegment(f32 ax, f32 ay, f32 az, f32 bx, f32 by, f32 bz, f32 px, f32 py, f32 pz,
                              f32 out[3], f32 maxPlaneDist, i32* code) {
  const f32 a[3] = {ax, ay, az};
  const f32 b[3] = {bx, by, bz};
  const f32 p[3] = {px, py, pz};
  f32 n[3];
  Cross3(a, b, n);
  ScaleToUnit3(n);
  const f32 d = Dot3(p, n);
  *code = ARC_CODE_FAR;
  // d is the sine of the angle between p and the plane, so maxPlaneDist is a sine too. out stays
  // unwritten on this return.
  if (AbsFloat(d) >= maxPlaneDist) return GLOBE_FAR_FROM_ARC;
  f32 f[3], t[3];
  Scale3(n, d, f);
  Sub3(p, f, f);
  ScaleToUnit3(f);
  Cross3(a, n, t);
  // The foot f is inside when it is closer to a than b is and on b's side of a. With b at 60
  // degrees, a foot at 20 passes, one at 80 fails the first test and one at -20 the second.
  if (Dot3(a, b) < Dot3(f, a) && Dot3(t, b) * Dot3(t, f) > 0.0f) {
    *code = ARC_CODE_INSIDE;
    Copy3(out, f);
    return AcosClamped(Dot3(p, f));
  }
  // The distance to an end may exceed maxPlaneDist, which limits only the distance from the plane.
  const f32 dA = AcosClamped(Dot3(p, a));
  const f32 dB = AcosClamped(Dot3(p, b));
  if (dA < dB) {
    *code = ARC_CODE_END_A;
    Copy3(out, a);
    return dA;
  }
  *code = ARC_CODE_END_B;
  Copy3(out, b);
  return dB;
}

bool MeasureCrossAlongTrack(f32 ax, f32 ay, f32 az, f32 bx, f32 by, f32 bz, f32 px, f32 py, f32 pz,
                            f32 limit, f32* cross, f32* along) {
  const f32 a[3] = {ax, ay, az};
  const f32 b[3] = {bx, by, bz};
  const f32 p[3] = {px, py, pz};
  // Equal ends span no plane, so the segment is measured as a point.
  if (ax == bx && ay == by && az == bz) {
    *cross = AcosClamped(Dot3(p, a));
    *along = 0.0f;
    return limit > *cross;
  }
  f32 n[3];
  Cross3(a, b, n);
  ScaleToUnit3(n);
  const f32 d = Dot3(n, p);
  if (AbsFloat(d) >= limit) return false;
  f32 f[3];
  Scale3(n, d, f);
  Sub3(p, f, f);
  ScaleToUnit3(f);
  *cross = AcosClamped(Dot3(f, p));
  *along = AcosClamped(Dot3(f, a));
  // With b 60 degrees from a, a foot 10 degrees behind a is 70 from b, so along becomes -10
  // degrees. A foot past b still returns true, so the caller must compare along with the arc's
  // length.
  if (AcosClamped(Dot3(f, b)) > AcosClamped(Dot3(a, b))) *along = -*along;
  return true;
}

bool IsInsideSphericalTriangle(f32 px, f32 py, f32 pz, f32 ax, f32 ay, f32 az, f32 bx, f32 by, f32 bz,
                               f32 cx, f32 cy, f32 cz, f32 tolerance) {
  const f32 p[3] = {px, py, pz};
  const f32 corners[3][3] = {{ax, ay, az}, {bx, by, bz}, {cx, cy, cz}};
  for (int e = 0; e < 3; ++e) {
    const f32* c0 = corners[e];
    const f32* c1 = corners[(e + 1) % 3];
    const f32* opposite = corners[(e + 2) % 3];
    f32 n[3];
    Cross3(c0, c1, n);
    // A unit normal, so that the tolerance is an angle beyond the edge whatever the edge's length.
    const f32 len = Length3(n);
    if (len > 0.0f) Scale3(n, 1.0f / len, n);
    // Turns the normal toward the third corner, so the corners may come in either winding.
    if (Dot3(n, opposite) < 0.0f) Scale3(n, -1.0f, n);
    if (Dot3(p, n) < -tolerance) return false;
  }
  return true;
}

bool IsBetweenOnGreatCircle(f32 px, f32 py, f32 pz, f32 ax, f32 ay, f32 az, f32 bx, f32 by, f32 bz) {
  const f32 p[3] = {px, py, pz};
  const f32 a[3] = {ax, ay, az};
  const f32 b[3] = {bx, by, bz};
  return IsBetween(p, a, b);
}

bool DoGreatCircleSegmentsCross(f32 ax, f32 ay, f32 az, f32 bx, f32 by, f32 bz, f32 cx, f32 cy, f32 cz,
                                f32 dx, f32 dy, f32 dz) {
  const f32 a[3] = {ax, ay, az};
  const f32 b[3] = {bx, by, bz};
  const f32 c[3] = {cx, cy, cz};
  const f32 d[3] = {dx, dy, dz};
  f32 n1[3], n2[3];
  Cross3(a, b, n1);
  // Only signs matter here, so the normals stay unscaled. An end lying on the other arc's plane
  // does not count as a crossing.
  if (Dot3(d, n1) * Dot3(c, n1) >= 0.0f) return false;
  Cross3(c, d, n2);
  if (Dot3(b, n2) * Dot3(a, n2) >= 0.0f) return false;
  f32 m1[3], m2[3];
  Add3(a, b, m1);
  ScaleToUnit3(m1);
  Add3(c, d, m2);
  ScaleToUnit3(m2);
  // The side tests also pass for arcs on opposite sides of the globe. Two arcs of 20 degrees that
  // meet have midpoints at most 20 degrees apart; if one crosses opposite the other, they are at
  // least 160 apart.
  return !(AcosClamped(Dot3(m1, m2)) > AcosClamped(Dot3(m2, c)) + AcosClamped(Dot3(m1, a)));
}

bool IntersectGreatCircleSegments(f32 ax, f32 ay, f32 az, f32 bx, f32 by, f32 bz, f32 cx, f32 cy,
                                  f32 cz, f32 dx, f32 dy, f32 dz, f32 out[3]) {
  const f32 a[3] = {ax, ay, az};
  const f32 b[3] = {bx, by, bz};
  const f32 c[3] = {cx, cy, cz};
  const f32 d[3] = {dx, dy, dz};
  f32 ab[3], cd[3], x[3];
  Cross3(a, b, ab);
  Cross3(c, d, cd);
  Cross3(ab, cd, x);
  ScaleToUnit3(x);
  if (IsBetween(x, a, b) && IsBetween(x, c, d)) {
    Copy3(out, x);
    return true;
  }
  f32 nx[3];
  // The two planes share a line that meets the sphere at x and -x, and the order of the ends
  // decides which comes first, so both are tried.
  Scale3(x, -1.0f, nx);
  if (IsBetween(nx, a, b) && IsBetween(nx, c, d)) {
    Copy3(out, nx);
    return true;
  }
  return false;
}

f32* RandomPointNearOnSphere(f32 out[3], f32 x, f32 y, f32 z, f32 heading, f32 spread, f32 distance) {
  const f32 v[3] = {x, y, z};
  f32 vn[3], e[3], n[3];
  Copy3(vn, v);
  ScaleToUnit3(vn);
  Cross3(v, kPoleAxis, e);
  ScaleToUnit3(e);
  Cross3(e, v, n);
  ScaleToUnit3(n);
  const f32 a = heading + RandomFloat(-spread, spread);
  f32 sn[3], se[3], p[3];
  // Heading 0 points toward the +z pole and a quarter turn toward growing azimuth. The offset is
  // made in the tangent plane, so distance is the tangent of the angle moved: 1 moves 45 degrees.
  Scale3(n, std::cos(a) * distance, sn);
  Scale3(e, std::sin(a) * distance, se);
  Add3(vn, sn, p);
  Add3(p, se, p);
  ScaleToUnit3(p);
  Copy3(out, p);
  return out;
}

void ProjectOntoGlobeFacet(f32 p[3], f32 normal[3]) {
  f32 pn[3];
  Copy3(pn, p);
  ScaleToUnit3(pn);
  f32 angles[2];
  GlobeVectorToAngles(pn[0], pn[1], pn[2], angles);
  const f32 stepAngle = kPi / 60.0f;
  // Picks the 3-degree cell: an azimuth of 0.1 gives 1.9, so i = 1 and the cell spans 3 to 6
  // degrees.
  const i32 i = i32(angles[0] * 60.0f / kPi);
  const i32 j = i32(angles[1] * 60.0f / kPi);
  const f32 az0 = f32(i) * stepAngle, az1 = f32(i + 1) * stepAngle;
  const f32 pol0 = f32(j) * stepAngle, pol1 = f32(j + 1) * stepAngle;
  f32 v00[3], v01[3], t[3], e1[3], e2[3];
  GlobeAnglesToVector(az0, pol0, v00, 1.0f);
  GlobeAnglesToVector(az0, pol1, v01, 1.0f);
  GlobeAnglesToVector(az1, pol0, t, 1.0f);
  Sub3(t, v00, e1);
  // At the +z pole the cell's upper edge shrinks to a point. The lower edge is parallel to it in
  // other cells, so it can stand in for the facet's direction.
  if (e1[0] == 0.0f && e1[1] == 0.0f && e1[2] == 0.0f) {
    GlobeAnglesToVector(az1, pol1, t, 1.0f);
    Sub3(t, v01, e1);
  }
  Sub3(v01, v00, e2);
  // E1 x E2 is the outward side under the game's angle mapping.
  f32 nrm[3];
  Cross3(e1, e2, nrm);
  ScaleToUnit3(nrm);
  Copy3(normal, nrm);
  // Slides p along its ray from the centre onto the facet's plane; the length p came with is
  // dropped.
  Scale3(pn, Dot3(nrm, v00) / Dot3(nrm, pn), p);
}
