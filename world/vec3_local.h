#pragma once
// Small vector helpers of the world code.
#include <cmath>

#include "core/types.h"

inline void Copy3(f32 d[3], const f32 s[3]) { d[0] = s[0]; d[1] = s[1]; d[2] = s[2]; }
inline void Set3(f32 d[3], f32 x, f32 y, f32 z) { d[0] = x; d[1] = y; d[2] = z; }
inline f32 Dot3(const f32 a[3], const f32 b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline f32 Len3(const f32 a[3]) { return std::sqrt(Dot3(a, a)); }
inline f32 Dist3(const f32 a[3], const f32 b[3]) {
  f32 d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  return Len3(d);
}
inline void Sub3(f32 d[3], const f32 a[3], const f32 b[3]) {
  d[0] = a[0] - b[0]; d[1] = a[1] - b[1]; d[2] = a[2] - b[2];
}
inline void Cross3(f32 d[3], const f32 a[3], const f32 b[3]) {
  f32 x = a[1] * b[2] - a[2] * b[1], y = a[2] * b[0] - a[0] * b[2], z = a[0] * b[1] - a[1] * b[0];
  d[0] = x; d[1] = y; d[2] = z;
}
// Normalises in place; a zero vector is left as it is (no 0/0).
inline bool Normalise3(f32 v[3]) {
  f32 l = Len3(v);
  if (!(l > 0.0f)) return false;
  v[0] /= l; v[1] /= l; v[2] /= l;
  return true;
}
inline bool IsFinite3(const f32 v[3]) {
  return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

constexpr f32 KM_RAD = 0.00015707963f;  // one kilometre on the unit globe
