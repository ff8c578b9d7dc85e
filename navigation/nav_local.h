#pragma once
// Little-endian record layouts and file helpers shared by the navigation modules.
#include <cmath>
#include <cstring>

#include "core/byte_order.h"
#include "core/types.h"
#include "core/vec3.h"

namespace nav {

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
