#pragma once
// Little-endian bytes for every file, save block and datagram: values are written with shifts,
// never by copying memory, so the bytes are the same on every machine.
#include <cstring>

#include "platform/types.h"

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
