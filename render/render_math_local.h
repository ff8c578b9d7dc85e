#pragma once
// Small math helpers used inside the renderer (the 3-vector basics are core/vec3.h).
#include <cmath>

#include "core/types.h"
#include "core/vec3.h"

namespace render_math {

// Distance from point c to the line through a with direction d (any length).
inline f32 DistancePointToLine3(const f32 c[3], const f32 a[3], const f32 d[3]) {
  f32 ac[3];
  Sub3(c, a, ac);
  const f32 dd = Dot3(d, d);
  if (!(dd > 0.0f)) return Length3(ac);
  const f32 t = Dot3(ac, d) / dd;
  f32 foot[3] = {ac[0] - d[0] * t, ac[1] - d[1] * t, ac[2] - d[2] * t};
  return Length3(foot);
}
// (p, 1) × M for a row-vector matrix.
inline void TransformPoint4(const f32 p[3], const f32 m[16], f32 out[4]) {
  for (int j = 0; j < 4; ++j) out[j] = p[0] * m[j] + p[1] * m[4 + j] + p[2] * m[8 + j] + m[12 + j];
}
inline void Transpose4(const f32 m[16], f32 out[16]) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out[j * 4 + i] = m[i * 4 + j];
}
inline f32 Clamp(f32 v, f32 lo, f32 hi) { return v < lo ? lo : (v > hi ? hi : v); }
// Linear between two knots, held beyond them.
inline f32 MapRangeClampedLocal(f32 x, f32 x0, f32 y0, f32 x1, f32 y1) {
  if (x0 == x1) return y1;
  f32 t = (x - x0) / (x1 - x0);
  t = Clamp(t, 0.0f, 1.0f);
  return y0 + (y1 - y0) * t;
}
// Piecewise linear through n knots (increasing xs), held beyond the ends.
inline f32 PiecewiseLinearLocal(f32 x, const f32* xs, const f32* ys, int n) {
  if (x <= xs[0]) return ys[0];
  for (int i = 1; i < n; ++i)
    if (x <= xs[i]) return ys[i - 1] + (ys[i] - ys[i - 1]) * (x - xs[i - 1]) / (xs[i] - xs[i - 1]);
  return ys[n - 1];
}

// The game's angle mapping: azimuth az in [0, 2π), polar angle pol from +z.
inline void AnglesToVector(f32 az, f32 pol, f32 radius, f32 out[3]) {
  const f32 sp = std::sin(pol);
  Set3(out, -std::cos(az) * sp * radius, std::sin(az) * sp * radius, std::cos(pol) * radius);
}
inline void VectorToAngles(const f32 v[3], f32* az, f32* pol) {
  const f32 len = Length3(v);
  if (!(len > 0.0f)) {
    *az = 0.0f;
    *pol = 0.0f;
    return;
  }
  f32 c = v[2] / len;
  c = Clamp(c, -1.0f, 1.0f);
  *pol = std::acos(c);
  f32 a = std::atan2(v[1], -v[0]);
  if (a < 0.0f) a += 6.2831853f;
  if (a >= 6.2831853f) a -= 6.2831853f;
  *az = a;
}

}  // namespace render_math
