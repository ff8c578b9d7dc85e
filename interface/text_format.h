#pragma once
// Formatting a table text whose id is a constant: the arguments are checked at compile time against
// the conversions of both wordings, so a text and its callers cannot drift apart.
//   FormatText<122>(buffer, sizeof(buffer), name, slot);   // "You are working for %s ~%d."
#include <type_traits>

#include "interface/text_table.h"
#include "interface/text_table_data.h"

namespace text_format_detail {
template <typename T>
constexpr char ArgLetter() {
  using U = std::decay_t<T>;
  if constexpr (std::is_floating_point_v<U>) return 'f';
  else if constexpr (std::is_same_v<U, const char*> || std::is_same_v<U, char*>) return 's';
  else {
    static_assert((std::is_integral_v<U> && !std::is_same_v<U, bool>) || std::is_enum_v<U>,
                  "a text argument is an integer, a float or a text");
    return 'd';
  }
}

constexpr bool LettersEqual(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

// True when both wordings of the entry take exactly these argument letters.
constexpr bool TextTakes(TextId id, const char* want) {
  if (id < 0 || id >= TEXT_COUNT) return false;
  const cTextEntry& e = kTextTableData[size_t(id)];
  char letters[16] = {};
  if (!GetTextArgLetters(e.m_pszGamepad, letters, 16) || !LettersEqual(letters, want)) return false;
  if (e.m_pszMouse == nullptr) return true;
  char mouse[16] = {};
  return GetTextArgLetters(e.m_pszMouse, mouse, 16) && LettersEqual(mouse, want);
}
}  // namespace text_format_detail

template <TextId id, typename... A>
bool FormatText(char* out, size_t capacity, A... args) {
  static constexpr char want[] = {text_format_detail::ArgLetter<A>()..., 0};
  static_assert(text_format_detail::TextTakes(id, want), "the arguments do not match the text's conversions");
  const cTextArg list[sizeof...(A) + 1] = {cTextArg(args)..., cTextArg(0)};
  return FormatTextWith(out, capacity, GetText(id), list, i32(sizeof...(A)));
}
