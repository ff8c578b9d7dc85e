#pragma once
// Little-endian runs and appends over the single values of the platform layer, for the game's files,
// save blocks and datagrams.
#include <vector>

#include "core/types.h"
#include "platform/sys/byte_order.h"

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
