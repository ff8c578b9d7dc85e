#pragma once
// Small vector helpers and little-endian field codecs shared by the navigation modules.
#include <cmath>
#include <cstring>

#include "core/types.h"

namespace nav {

inline f32 Dot(const f32 a[3], const f32 b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline void Cross(const f32 a[3], const f32 b[3], f32 o[3]) {
  const f32 x = a[1] * b[2] - a[2] * b[1];
  const f32 y = a[2] * b[0] - a[0] * b[2];
  const f32 z = a[0] * b[1] - a[1] * b[0];
  o[0] = x;
  o[1] = y;
  o[2] = z;
}
inline void Sub(const f32 a[3], const f32 b[3], f32 o[3]) {
  o[0] = a[0] - b[0];
  o[1] = a[1] - b[1];
  o[2] = a[2] - b[2];
}
inline void Copy(const f32 a[3], f32 o[3]) {
  o[0] = a[0];
  o[1] = a[1];
  o[2] = a[2];
}
inline f32 Length(const f32 a[3]) { return std::sqrt(Dot(a, a)); }
inline f32 Chord(const f32 a[3], const f32 b[3]) {
  f32 d[3];
  Sub(a, b, d);
  return Length(d);
}
// Leaves a zero vector as it is (no NaN).
inline void Normalise(f32 a[3]) {
  const f32 l = Length(a);
  if (l > 0.0f) {
    const f32 s = 1.0f / l;
    a[0] *= s;
    a[1] *= s;
    a[2] *= s;
  }
}
inline bool IsFiniteVec(const f32 a[3]) {
  return std::isfinite(a[0]) && std::isfinite(a[1]) && std::isfinite(a[2]);
}

// Little-endian field access in byte buffers.
inline u16 GetU16(const u8* p) { return u16(p[0] | (p[1] << 8)); }
inline u32 GetU32(const u8* p) { return u32(p[0]) | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24); }
inline f32 GetF32(const u8* p) {
  const u32 w = GetU32(p);
  f32 f;
  std::memcpy(&f, &w, 4);
  return f;
}
inline void PutU16(u8* p, u16 v) {
  p[0] = u8(v);
  p[1] = u8(v >> 8);
}
inline void PutU32(u8* p, u32 v) {
  p[0] = u8(v);
  p[1] = u8(v >> 8);
  p[2] = u8(v >> 16);
  p[3] = u8(v >> 24);
}
inline void PutF32(u8* p, f32 f) {
  u32 w;
  std::memcpy(&w, &f, 4);
  PutU32(p, w);
}

// One field of a record layout: byte offset, width in bytes and kind.
enum eFieldKind : u8 { FIELD_RAW, FIELD_U8, FIELD_U16, FIELD_U32, FIELD_F32 };
struct cFieldDef {
  u32 m_nOffset;
  u32 m_nBytes;
  eFieldKind m_eKind;
};
// Sum of the widths of a layout (checked against the record size at compile time).
template <u32 N>
constexpr u32 FieldBytes(const cFieldDef (&defs)[N]) {
  u32 s = 0;
  for (u32 i = 0; i < N; ++i) s += defs[i].m_nBytes;
  return s;
}
template <u32 N>
constexpr bool FieldsContiguous(const cFieldDef (&defs)[N]) {
  u32 o = 0;
  for (u32 i = 0; i < N; ++i) {
    if (defs[i].m_nOffset != o) return false;
    o += defs[i].m_nBytes;
  }
  return true;
}
// Copies a record between its file bytes and its fields (the record struct has the same offsets;
// scalar fields are converted one by one so the byte order is explicit).
template <u32 N>
void DecodeFields(const cFieldDef (&defs)[N], const u8* in, void* record) {
  u8* r = static_cast<u8*>(record);
  for (u32 i = 0; i < N; ++i) {
    const cFieldDef& d = defs[i];
    const u8* p = in + d.m_nOffset;
    u8* q = r + d.m_nOffset;
    switch (d.m_eKind) {
      case FIELD_RAW:
      case FIELD_U8: std::memcpy(q, p, d.m_nBytes); break;
      case FIELD_U16:
        for (u32 k = 0; k < d.m_nBytes; k += 2) {
          const u16 v = GetU16(p + k);
          std::memcpy(q + k, &v, 2);
        }
        break;
      case FIELD_U32:
        for (u32 k = 0; k < d.m_nBytes; k += 4) {
          const u32 v = GetU32(p + k);
          std::memcpy(q + k, &v, 4);
        }
        break;
      case FIELD_F32:
        for (u32 k = 0; k < d.m_nBytes; k += 4) {
          const f32 v = GetF32(p + k);
          std::memcpy(q + k, &v, 4);
        }
        break;
    }
  }
}
template <u32 N>
void EncodeFields(const cFieldDef (&defs)[N], const void* record, u8* out) {
  const u8* r = static_cast<const u8*>(record);
  for (u32 i = 0; i < N; ++i) {
    const cFieldDef& d = defs[i];
    u8* p = out + d.m_nOffset;
    const u8* q = r + d.m_nOffset;
    switch (d.m_eKind) {
      case FIELD_RAW:
      case FIELD_U8: std::memcpy(p, q, d.m_nBytes); break;
      case FIELD_U16:
        for (u32 k = 0; k < d.m_nBytes; k += 2) {
          u16 v;
          std::memcpy(&v, q + k, 2);
          PutU16(p + k, v);
        }
        break;
      case FIELD_U32:
        for (u32 k = 0; k < d.m_nBytes; k += 4) {
          u32 v;
          std::memcpy(&v, q + k, 4);
          PutU32(p + k, v);
        }
        break;
      case FIELD_F32:
        for (u32 k = 0; k < d.m_nBytes; k += 4) {
          f32 v;
          std::memcpy(&v, q + k, 4);
          PutF32(p + k, v);
        }
        break;
    }
  }
}

// Arrays of scalars in file order.
inline void DecodeU16Array(const u8* in, u16* out, u32 n) {
  for (u32 i = 0; i < n; ++i) out[i] = GetU16(in + 2 * i);
}
inline void EncodeU16Array(const u16* in, u8* out, u32 n) {
  for (u32 i = 0; i < n; ++i) PutU16(out + 2 * i, in[i]);
}
inline void DecodeU32Array(const u8* in, u32* out, u32 n) {
  for (u32 i = 0; i < n; ++i) out[i] = GetU32(in + 4 * i);
}
inline void EncodeU32Array(const u32* in, u8* out, u32 n) {
  for (u32 i = 0; i < n; ++i) PutU32(out + 4 * i, in[i]);
}
inline void DecodeF32Array(const u8* in, f32* out, u32 n) {
  for (u32 i = 0; i < n; ++i) out[i] = GetF32(in + 4 * i);
}
inline void EncodeF32Array(const f32* in, u8* out, u32 n) {
  for (u32 i = 0; i < n; ++i) PutF32(out + 4 * i, in[i]);
}

// Reads a whole file into a heap buffer (bounded); false when it cannot be opened or exceeds max.
bool ReadWholeFile(const char* path, u8** data, u32* size, u32 maxBytes);
bool WriteWholeFile(const char* path, const u8* data, u32 size);

// max(1, truncate(angle x 20000)), the cost of a straight leg.
u32 StraightCost(const f32 a[3], const f32 b[3]);

}  // namespace nav
