#pragma once
// Little-endian bytes for every file, save block and datagram: values are written with shifts,
// never by copying memory, so the bytes are the same on every machine.
#include <cstring>
#include <vector>

#include "core/types.h"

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
inline void PutF32(u8* p, f32 v) {
  u32 bits;
  std::memcpy(&bits, &v, 4);
  PutU32(p, bits);
}
inline u16 GetU16(const u8* p) { return u16(p[0] | (p[1] << 8)); }
inline u32 GetU32(const u8* p) { return u32(p[0]) | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24); }
inline f32 GetF32(const u8* p) {
  const u32 bits = GetU32(p);
  f32 v;
  std::memcpy(&v, &bits, 4);
  return v;
}

// Runs of numbers in file order (tables and pools stored as plain arrays).
inline void PutU16Array(u8* out, const u16* in, u32 n) {
  for (u32 i = 0; i < n; ++i) PutU16(out + 2 * i, in[i]);
}
inline void PutU32Array(u8* out, const u32* in, u32 n) {
  for (u32 i = 0; i < n; ++i) PutU32(out + 4 * i, in[i]);
}
inline void PutF32Array(u8* out, const f32* in, u32 n) {
  for (u32 i = 0; i < n; ++i) PutF32(out + 4 * i, in[i]);
}
inline void GetU16Array(const u8* in, u16* out, u32 n) {
  for (u32 i = 0; i < n; ++i) out[i] = GetU16(in + 2 * i);
}
inline void GetU32Array(const u8* in, u32* out, u32 n) {
  for (u32 i = 0; i < n; ++i) out[i] = GetU32(in + 4 * i);
}
inline void GetF32Array(const u8* in, f32* out, u32 n) {
  for (u32 i = 0; i < n; ++i) out[i] = GetF32(in + 4 * i);
}

// Appenders for writers that grow a byte vector.
inline void AppendU16(std::vector<u8>& out, u16 v) {
  out.push_back(u8(v));
  out.push_back(u8(v >> 8));
}
inline void AppendU32(std::vector<u8>& out, u32 v) {
  for (int i = 0; i < 4; ++i) out.push_back(u8(v >> (8 * i)));
}
inline void AppendF32(std::vector<u8>& out, f32 v) {
  u32 bits;
  std::memcpy(&bits, &v, 4);
  AppendU32(out, bits);
}
