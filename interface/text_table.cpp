/*
 * Looks up texts by id in a writable copy of the static table and fills their placeholders.
 * GetText picks the wording from g_bMouseMode, and FormatTextById passes that wording to
 * FormatTextWith, which compares the arguments with the text's conversions before it writes
 * through cTextWriter.
 */
#include "interface/text_table.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "input/input_mode.h"
#include "interface/text_table_data.h"

std::array<cTextEntry, TEXT_COUNT> g_aTexts = kTextTableData;

const char* GetText(TextId id) {
  if (id < 0 || id >= TEXT_COUNT) return "";
  const cTextEntry& e = g_aTexts[size_t(id)];
  // The null test lets a lookup work before FillMissingMouseWordings has run as well.
  const char* text = g_bMouseMode && e.m_pszMouse ? e.m_pszMouse : e.m_pszGamepad;
  return text ? text : "";
}

void FillMissingMouseWordings() {
  for (cTextEntry& e : g_aTexts)
    if (e.m_pszMouse == nullptr) e.m_pszMouse = e.m_pszGamepad;
}

namespace {
// Appends to a bounded buffer; the result is always NUL-terminated and cut where it is full.
struct cTextWriter {
  char* m_pOut;
  size_t m_nCapacity;
  size_t m_nLength = 0;
  void Put(char c) {
    // The + 1 keeps the last byte for the NUL that Finish writes: a capacity of 4 holds three
    // characters.
    if (m_nLength + 1 < m_nCapacity) m_pOut[m_nLength++] = c;
  }
  void Put(const char* s) {
    while (*s) Put(*s++);
  }
  void Finish() { m_pOut[m_nLength < m_nCapacity ? m_nLength : m_nCapacity - 1] = 0; }
};
}  // namespace

bool FormatTextWith(char* out, size_t capacity, const char* text, const cTextArg* args, i32 count) {
  if (out == nullptr || capacity == 0) return false;
  out[0] = 0;
  if (text == nullptr || count < 0 || (count > 0 && args == nullptr)) return false;
  // The text's conversions are checked as a whole before anything is written.
  char letters[32];
  if (!GetTextArgLetters(text, letters, i32(sizeof(letters)))) return false;
  // Equal counts are what keep args[next++] inside the array in the loop below.
  if (i32(std::strlen(letters)) != count) return false;
  for (i32 i = 0; i < count; ++i)
    if (letters[i] != args[i].Letter()) return false;

  cTextWriter w{out, capacity};
  i32 next = 0;
  char number[64];
  for (const char* p = text; *p; ++p) {
    if (*p != '%') {
      w.Put(*p);
      continue;
    }
    ++p;
    if (*p == '%') {
      w.Put('%');
      continue;
    }
    const cTextArg& a = args[next++];
    if (*p == 'd') {
      std::snprintf(number, sizeof(number), "%lld", static_cast<long long>(a.m_nInt));
      w.Put(number);
    } else if (*p == 'c') {
      w.Put(char(u8(a.m_nInt)));
    } else if (*p == 's') {
      w.Put(a.m_pszText ? a.m_pszText : "");
    } else {  // "%.1f"
      // Infinities and NaN are printed as 0.0.
      std::snprintf(number, sizeof(number), "%.1f", std::isfinite(a.m_fValue) ? a.m_fValue : 0.0);
      w.Put(number);
      // p stands on the dot here; two steps bring it to the f, and the loop's own step moves past
      // that.
      p += 2;
    }
  }
  w.Finish();
  return true;
}

bool FormatTextById(char* out, size_t capacity, TextId id, const cTextArg* args, i32 count) {
  // Cleared here too, because an unknown id returns before FormatTextWith could do it.
  if (out != nullptr && capacity > 0) out[0] = 0;
  if (id < 0 || id >= TEXT_COUNT) return false;
  // Both wordings take the same arguments (the table tests check it), so the current one decides.
  return FormatTextWith(out, capacity, GetText(id), args, count);
}
