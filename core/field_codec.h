#pragma once
// The field-table codec of every fixed little-endian record. A record has one visit function that
// names each field by its documented offset and the member that holds it:
//   template <class V> constexpr void VisitClock(V& v, cClock& c) { v.Field(0, c.frameCount); ... }
// The same list drives three passes: cFieldSizer checks that the fields follow each other without
// gaps or overlaps and gives the record's size (MeasureFields in a static_assert, or a test),
// cFieldWriter writes the fields and cFieldReader reads them. Zero() names bytes that hold no member (class identity,
// pointers, padding): they are written as 0 and skipped on reading.
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "core/byte_order.h"
#include "core/types.h"

struct cFieldSizer {
  u32 m_nAt = 0;
  bool m_bOk = true;
  constexpr void Step(u32 at, u32 width) {
    if (at != m_nAt) m_bOk = false;
    m_nAt = at + width;
  }
  template <class T> constexpr void Field(u32 at, T&) {
    static_assert(std::is_arithmetic_v<T> && sizeof(T) <= 4, "a field is a number of 1, 2 or 4 bytes");
    Step(at, sizeof(T));
  }
  template <class T, size_t N> constexpr void Field(u32 at, T (&)[N]) { Step(at, u32(sizeof(T) * N)); }
  constexpr void Zero(u32 at, u32 n) { Step(at, n); }
  // 0 when the fields leave a gap or overlap.
  constexpr u32 Size() const { return m_bOk ? m_nAt : 0; }
};

// The size a plain record's field list adds up to:
//   static_assert(MeasureFields(VisitClock<cFieldSizer>) == CLOCK_RECORD_BYTES);
template <class Record> constexpr u32 MeasureFields(void (*visit)(cFieldSizer&, Record&)) {
  Record r{};
  cFieldSizer s;
  visit(s, r);
  return s.Size();
}

struct cFieldWriter {
  u8* m_pOut;
  template <class T> static void Put(u8* p, T v) {
    static_assert(std::is_arithmetic_v<T> && sizeof(T) <= 4, "a field is a number of 1, 2 or 4 bytes");
    if constexpr (std::is_same_v<T, f32>) PutF32(p, v);
    else if constexpr (sizeof(T) == 1) p[0] = u8(v);
    else if constexpr (sizeof(T) == 2) PutU16(p, u16(v));
    else PutU32(p, u32(v));
  }
  template <class T> void Field(u32 at, T& v) { Put(m_pOut + at, v); }
  template <class T, size_t N> void Field(u32 at, T (&a)[N]) {
    for (size_t i = 0; i < N; ++i) Put(m_pOut + at + i * sizeof(T), a[i]);
  }
  void Zero(u32 at, u32 n) { std::memset(m_pOut + at, 0, n); }
};

struct cFieldReader {
  const u8* m_pIn;
  template <class T> static T Get(const u8* p) {
    static_assert(std::is_arithmetic_v<T> && sizeof(T) <= 4, "a field is a number of 1, 2 or 4 bytes");
    if constexpr (std::is_same_v<T, f32>) return GetF32(p);
    else if constexpr (sizeof(T) == 1) return T(p[0]);
    else if constexpr (sizeof(T) == 2) return T(GetU16(p));
    else return T(GetU32(p));
  }
  template <class T> void Field(u32 at, T& v) { v = Get<T>(m_pIn + at); }
  template <class T, size_t N> void Field(u32 at, T (&a)[N]) {
    for (size_t i = 0; i < N; ++i) a[i] = Get<T>(m_pIn + at + i * sizeof(T));
  }
  void Zero(u32, u32) {}
};
