#pragma once
// One argument of a table text's placeholders. Texts are formatted from their table entry and a list
// of these, so a caller on any floor can hand its arguments up without a printf format of its own.
#include <type_traits>

#include "core/types.h"

struct cTextArg {
  enum eKind : u8 { KIND_INT, KIND_STRING, KIND_FLOAT };
  eKind m_eKind;
  i64 m_nInt = 0;
  const char* m_pszText = nullptr;
  f64 m_fValue = 0.0;

  template <typename T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) || std::is_enum_v<T>
  constexpr cTextArg(T v) : m_eKind(KIND_INT), m_nInt(i64(v)) {}
  template <typename T>
    requires std::is_floating_point_v<T>
  constexpr cTextArg(T v) : m_eKind(KIND_FLOAT), m_fValue(f64(v)) {}
  constexpr cTextArg(const char* s) : m_eKind(KIND_STRING), m_pszText(s) {}
  constexpr cTextArg(char* s) : m_eKind(KIND_STRING), m_pszText(s) {}

  // The letter of the conversions that take this argument: 'd' (also %c), 's' or 'f'.
  constexpr char Letter() const { return m_eKind == KIND_INT ? 'd' : m_eKind == KIND_STRING ? 's' : 'f'; }
};

// The argument letters of a text's conversions, in order ("dsd" for "~%d %s has %d"): %d and %c
// take 'd', %s 's', %.1f 'f', %% nothing. Any other "%" makes the text malformed: the result is
// false. At most capacity - 1 letters are written; the letters are NUL-terminated.
constexpr bool GetTextArgLetters(const char* text, char* letters, i32 capacity) {
  i32 n = 0;
  auto put = [&](char c) {
    if (n + 1 >= capacity) return false;
    letters[n++] = c;
    return true;
  };
  bool ok = true;
  for (const char* p = text; *p && ok; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    if (*p == 'd' || *p == 'c') ok = put('d');
    else if (*p == 's') ok = put('s');
    else if (p[0] == '.' && p[1] == '1' && p[2] == 'f') { ok = put('f'); p += 2; }
    else ok = false;
  }
  if (capacity > 0) letters[n < capacity ? n : capacity - 1] = 0;
  return ok;
}
