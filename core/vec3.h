#pragma once
// Small 3-vector helpers on f32[3], shared by the game, the world and the renderer. Outputs come
// last and may alias the inputs.
#include <cmath>

#include "core/types.h"

inline void Set3(f32 out[3], f32 x, f32 y, f32 z) {
  out[0] = x;
  out[1] = y;
  out[2] = z;
}
inline void Copy3(f32 out[3], const f32 a[3]) { Set3(out, a[0], a[1], a[2]); }
inline f32 Dot3(const f32 a[3], const f32 b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline f32 Length3(const f32 a[3]) { return std::sqrt(Dot3(a, a)); }
inline void Sub3(const f32 a[3], const f32 b[3], f32 out[3]) { Set3(out, a[0] - b[0], a[1] - b[1], a[2] - b[2]); }
inline void Add3(const f32 a[3], const f32 b[3], f32 out[3]) { Set3(out, a[0] + b[0], a[1] + b[1], a[2] + b[2]); }
inline void Scale3(const f32 a[3], f32 s, f32 out[3]) { Set3(out, a[0] * s, a[1] * s, a[2] * s); }
inline f32 Dist3(const f32 a[3], const f32 b[3]) {
  const f32 d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  return Length3(d);
}
inline void Cross3(const f32 a[3], const f32 b[3], f32 out[3]) {
  const f32 x = a[1] * b[2] - a[2] * b[1];
  const f32 y = a[2] * b[0] - a[0] * b[2];
  const f32 z = a[0] * b[1] - a[1] * b[0];
  Set3(out, x, y, z);
}
inline bool IsFinite3(const f32 v[3]) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

// Three normalisations: they differ in their last bits and in what they refuse, and each keeps the
// results its callers were built with (the world divides, the renderer and the globe geometry
// multiply by the reciprocal; only the renderer's refuses an infinite length).
// Divides in place by the length; a zero vector is left as it is (no 0/0) and false returned.
inline bool Normalise3(f32 v[3]) {
  const f32 l = Length3(v);
  if (!(l > 0.0f)) return false;
  v[0] /= l;
  v[1] /= l;
  v[2] /= l;
  return true;
}
// Multiplies in place by the reciprocal length; a zero or non-finite vector is left as it is and
// false returned.
inline bool TryNormalise3(f32 v[3]) {
  const f32 len = Length3(v);
  if (!(len > 0.0f) || !std::isfinite(len)) return false;
  const f32 inv = 1.0f / len;
  Set3(v, v[0] * inv, v[1] * inv, v[2] * inv);
  return true;
}
// Multiplies in place by the reciprocal length whenever the length is above 0 (an infinite length
// gives zeros or NaNs); a zero vector is left as it is.
inline void ScaleToUnit3(f32 v[3]) {
  const f32 len = Length3(v);
  if (!(len > 0.0f)) return;
  const f32 inv = 1.0f / len;
  Set3(v, v[0] * inv, v[1] * inv, v[2] * inv);
}
