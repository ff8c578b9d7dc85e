#include "core/globe_geometry.h"

#include <cmath>

#include "core/math_random.h"

namespace {

constexpr f32 kPi = 3.14159265358979f;

struct cVec {
  f32 x, y, z;
};

cVec V(f32 x, f32 y, f32 z) { return cVec{x, y, z}; }
cVec V(const f32 v[3]) { return cVec{v[0], v[1], v[2]}; }
f32 Dot(cVec a, cVec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
cVec Cross(cVec a, cVec b) { return V(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x); }
cVec Add(cVec a, cVec b) { return V(a.x + b.x, a.y + b.y, a.z + b.z); }
cVec Sub(cVec a, cVec b) { return V(a.x - b.x, a.y - b.y, a.z - b.z); }
cVec Scale(cVec a, f32 s) { return V(a.x * s, a.y * s, a.z * s); }
cVec Normalise(cVec a) {
  const f32 len = std::sqrt(Dot(a, a));
  return len > 0.0f ? Scale(a, 1.0f / len) : a;
}
void Store(cVec a, f32 out[3]) {
  out[0] = a.x;
  out[1] = a.y;
  out[2] = a.z;
}
f32 AcosClamped(f32 d) { return std::acos(d > 1.0f ? 1.0f : (d < -1.0f ? -1.0f : d)); }

const cVec kPoleAxis = {0.0f, 0.0f, 1.0f};
const cVec kTiltedAxis = {0.000123f, -0.0006335f, 1.0f};
const cVec kSkewAxis = {0.1232f, -0.63872f, 0.234342f};

bool IsBetween(cVec p, cVec a, cVec b) {
  const cVec n = Normalise(Cross(a, b));
  const cVec t1 = Cross(a, n);
  const cVec t2 = Cross(b, n);
  if (Dot(p, t1) * Dot(b, t1) < 0.0f) return false;
  if (Dot(p, t2) * Dot(a, t2) < 0.0f) return false;
  return true;
}

}  // namespace

void GlobeAnglesToVector(f32 az, f32 pol, f32 out[3], f32 radius) {
  const f32 s = std::sin(pol);
  out[0] = -std::cos(az) * s * radius;
  out[1] = std::sin(az) * s * radius;
  out[2] = std::cos(pol) * radius;
}

void GlobeVectorToAngles(f32 x, f32 y, f32 z, f32 out[2]) {
  const cVec n = Normalise(V(x, y, z));
  out[0] = (n.x == 0.0f && n.y == 0.0f) ? 0.0f : AngleOfVector2D(n.y, -n.x);
  const f32 h = std::sqrt(n.x * n.x + n.y * n.y);
  // The poles: AngleOfVector2D has no angle for the zero vector, so they are answered directly.
  if (h == 0.0f && n.z == 0.0f) {
    out[1] = 0.0f;
  } else {
    out[1] = AngleOfVector2D(h, n.z);
  }
}

f32 AngleBetweenUnitVectors(const f32 a[3], const f32 b[3]) {
  // Antipodal rounding below -1 is taken as exactly opposite.
  return AcosClamped(Dot(V(a), V(b)));
}

bool DoConesOverlap(f32 ax, f32 ay, f32 az, f32 cosA, f32 bx, f32 by, f32 bz, f32 cosB) {
  return !(AcosClamped(Dot(V(ax, ay, az), V(bx, by, bz))) > AcosClamped(cosA) + AcosClamped(cosB));
}

void StepTowardOnSphere(f32 ax, f32 ay, f32 az, f32 bx, f32 by, f32 bz, f32 maxAngle, f32 out[3]) {
  const cVec a = V(ax, ay, az);
  const cVec b = V(bx, by, bz);
  const f32 theta = AcosClamped(Dot(a, b));
  if (maxAngle >= theta) {
    Store(b, out);
    return;
  }
  const f32 t = maxAngle / theta;
  Store(Normalise(Add(Scale(a, 1.0f - t), Scale(b, t))), out);
}

void Rotate2D(f32 v[2], f32 angle) {
  const f32 c = std::cos(angle);
  const f32 s = std::sin(angle);
  const f32 x = c * v[0] + s * v[1];
  const f32 y = c * v[1] - s * v[0];
  v[0] = x;
  v[1] = y;
}

void ProjectOntoTangentPlane(f32 v[3], const f32 n[3]) {
  const cVec vv = V(v);
  const cVec nn = V(n);
  Store(Normalise(Sub(vv, Scale(nn, Dot(vv, nn)))), v);
}

void MakeTangentFrameFromPole(const f32 v[3], f32 north[3], f32 side[3]) {
  const cVec s = Normalise(Cross(V(v), kPoleAxis));
  Store(s, side);
  Store(Normalise(Cross(s, V(v))), north);
}

void MakeTangentFrameTilted(const f32 v[3], f32 side[3], f32 up[3]) {
  const cVec s = Normalise(Cross(V(v), kTiltedAxis));
  Store(s, side);
  Store(Normalise(Cross(V(v), s)), up);
}

void MakeTangentFrameSkewed(f32 x, f32 y, f32 z, f32 a[3], f32 b[3]) {
  const cVec v = V(x, y, z);
  const cVec aa = Normalise(Cross(v, kSkewAxis));
  Store(aa, a);
  Store(Normalise(Cross(v, aa)), b);
}

f32 AngleToGreatCircleSegment(f32 ax, f32 ay, f32 az, f32 bx, f32 by, f32 bz, f32 px, f32 py, f32 pz,
                              f32 out[3], f32 maxPlaneDist, i32* code) {
  const cVec a = V(ax, ay, az);
  const cVec b = V(bx, by, bz);
  const cVec p = V(px, py, pz);
  const cVec n = Normalise(Cross(a, b));
  const f32 d = Dot(p, n);
  *code = ARC_CODE_FAR;
  if (AbsFloat(d) >= maxPlaneDist) return GLOBE_FAR_FROM_ARC;
  const cVec f = Normalise(Sub(p, Scale(n, d)));
  const cVec t = Cross(a, n);
  if (Dot(a, b) < Dot(f, a) && Dot(t, b) * Dot(t, f) > 0.0f) {
    *code = ARC_CODE_INSIDE;
    Store(f, out);
    return AcosClamped(Dot(p, f));
  }
  const f32 dA = AcosClamped(Dot(p, a));
  const f32 dB = AcosClamped(Dot(p, b));
  if (dA < dB) {
    *code = ARC_CODE_END_A;
    Store(a, out);
    return dA;
  }
  *code = ARC_CODE_END_B;
  Store(b, out);
  return dB;
}

bool MeasureCrossAlongTrack(f32 ax, f32 ay, f32 az, f32 bx, f32 by, f32 bz, f32 px, f32 py, f32 pz,
                            f32 limit, f32* cross, f32* along) {
  const cVec a = V(ax, ay, az);
  const cVec b = V(bx, by, bz);
  const cVec p = V(px, py, pz);
  if (ax == bx && ay == by && az == bz) {
    *cross = AcosClamped(Dot(p, a));
    *along = 0.0f;
    return limit > *cross;
  }
  const cVec n = Normalise(Cross(a, b));
  const f32 d = Dot(n, p);
  if (AbsFloat(d) >= limit) return false;
  const cVec f = Normalise(Sub(p, Scale(n, d)));
  *cross = AcosClamped(Dot(f, p));
  *along = AcosClamped(Dot(f, a));
  if (AcosClamped(Dot(f, b)) > AcosClamped(Dot(a, b))) *along = -*along;
  return true;
}

bool IsInsideSphericalTriangle(f32 px, f32 py, f32 pz, f32 ax, f32 ay, f32 az, f32 bx, f32 by, f32 bz,
                               f32 cx, f32 cy, f32 cz, f32 tolerance) {
  const cVec p = V(px, py, pz);
  const cVec corners[3] = {V(ax, ay, az), V(bx, by, bz), V(cx, cy, cz)};
  for (int e = 0; e < 3; ++e) {
    const cVec c0 = corners[e];
    const cVec c1 = corners[(e + 1) % 3];
    const cVec opposite = corners[(e + 2) % 3];
    cVec n = Cross(c0, c1);
    if (Dot(n, opposite) < 0.0f) n = Scale(n, -1.0f);
    if (Dot(p, n) < -tolerance) return false;
  }
  return true;
}

bool IsBetweenOnGreatCircle(f32 px, f32 py, f32 pz, f32 ax, f32 ay, f32 az, f32 bx, f32 by, f32 bz) {
  return IsBetween(V(px, py, pz), V(ax, ay, az), V(bx, by, bz));
}

bool DoGreatCircleSegmentsCross(f32 ax, f32 ay, f32 az, f32 bx, f32 by, f32 bz, f32 cx, f32 cy, f32 cz,
                                f32 dx, f32 dy, f32 dz) {
  const cVec a = V(ax, ay, az);
  const cVec b = V(bx, by, bz);
  const cVec c = V(cx, cy, cz);
  const cVec d = V(dx, dy, dz);
  const cVec n1 = Cross(a, b);
  if (Dot(d, n1) * Dot(c, n1) >= 0.0f) return false;
  const cVec n2 = Cross(c, d);
  if (Dot(b, n2) * Dot(a, n2) >= 0.0f) return false;
  const cVec m1 = Normalise(Add(a, b));
  const cVec m2 = Normalise(Add(c, d));
  return !(AcosClamped(Dot(m1, m2)) > AcosClamped(Dot(m2, c)) + AcosClamped(Dot(m1, a)));
}

bool IntersectGreatCircleSegments(f32 ax, f32 ay, f32 az, f32 bx, f32 by, f32 bz, f32 cx, f32 cy,
                                  f32 cz, f32 dx, f32 dy, f32 dz, f32 out[3]) {
  const cVec a = V(ax, ay, az);
  const cVec b = V(bx, by, bz);
  const cVec c = V(cx, cy, cz);
  const cVec d = V(dx, dy, dz);
  const cVec x = Normalise(Cross(Cross(a, b), Cross(c, d)));
  if (IsBetween(x, a, b) && IsBetween(x, c, d)) {
    Store(x, out);
    return true;
  }
  const cVec nx = Scale(x, -1.0f);
  if (IsBetween(nx, a, b) && IsBetween(nx, c, d)) {
    Store(nx, out);
    return true;
  }
  return false;
}

f32* RandomPointNearOnSphere(f32 out[3], f32 x, f32 y, f32 z, f32 heading, f32 spread, f32 distance) {
  const cVec v = V(x, y, z);
  const cVec vn = Normalise(v);
  const cVec e = Normalise(Cross(v, kPoleAxis));
  const cVec n = Normalise(Cross(e, v));
  const f32 a = heading + RandomFloat(-spread, spread);
  const cVec p = Add(Add(vn, Scale(n, std::cos(a) * distance)), Scale(e, std::sin(a) * distance));
  Store(Normalise(p), out);
  return out;
}

void ProjectOntoGlobeFacet(f32 p[3], f32 normal[3]) {
  const cVec pn = Normalise(V(p));
  f32 angles[2];
  GlobeVectorToAngles(pn.x, pn.y, pn.z, angles);
  const f32 stepAngle = kPi / 60.0f;
  const i32 i = i32(angles[0] * 60.0f / kPi);
  const i32 j = i32(angles[1] * 60.0f / kPi);
  const f32 az0 = f32(i) * stepAngle, az1 = f32(i + 1) * stepAngle;
  const f32 pol0 = f32(j) * stepAngle, pol1 = f32(j + 1) * stepAngle;
  f32 t[3];
  GlobeAnglesToVector(az0, pol0, t, 1.0f);
  const cVec v00 = V(t);
  GlobeAnglesToVector(az0, pol1, t, 1.0f);
  const cVec v01 = V(t);
  GlobeAnglesToVector(az1, pol0, t, 1.0f);
  cVec e1 = Sub(V(t), v00);
  if (e1.x == 0.0f && e1.y == 0.0f && e1.z == 0.0f) {
    GlobeAnglesToVector(az1, pol1, t, 1.0f);
    e1 = Sub(V(t), v01);
  }
  const cVec e2 = Sub(v01, v00);
  // E1 x E2 is the outward side under the game's angle mapping.
  const cVec nrm = Normalise(Cross(e1, e2));
  Store(nrm, normal);
  Store(Scale(pn, Dot(nrm, v00) / Dot(nrm, pn)), p);
}
