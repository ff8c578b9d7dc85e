/*
 * Checks the text table, the formatting that fills its placeholders, and the helpers for money,
 * durations and words. Several tests walk over every id in both wordings, gamepad and mouse, and
 * hold them to what callers rely on: the same arguments, known markup and a length that fits. The
 * mouse wordings have to be filled in before they are read. g_bMouseMode chooses the wording and
 * is global, so the fixture sets it to 0 before and after each of its tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "input/input_mode.h"
#include "interface/text_format.h"
#include "interface/text_formats.h"
#include "interface/text_table.h"

namespace {
struct TextTable : ::testing::Test {
  void SetUp() override {
    // An entry with no mouse wording of its own gets its gamepad one here, so the walks over both
    // wordings find no null pointer.
    FillMissingMouseWordings();
    g_bMouseMode = 0;
  }
  void TearDown() override { g_bMouseMode = 0; }
};

// Gives the types of a text's placeholders in order, such as "sd" for "%s ~%d".
std::string Letters(const char* text) {
  char l[32];
  EXPECT_TRUE(GetTextArgLetters(text, l, 32)) << text;
  return l;
}

// Both wordings of an entry, after the one-time fill.
std::vector<const char*> Wordings(i32 id) { return {g_aTexts[size_t(id)].m_pszGamepad, g_aTexts[size_t(id)].m_pszMouse}; }

// Ids shown through own-text message boxes (briefings, hints, Guide pages, result lines): 359 bytes.
bool IsBoxText(i32 id) { return (id >= 201 && id <= 219) || (id >= 248 && id <= 485) || (id >= 522 && id <= 542); }
// Objective, special and progress texts of the operations, drawn as screen texts: 127 bytes.
const i32 kOperationLines[] = {248, 253, 254, 259, 260, 265, 266, 267, 271, 272, 273, 274, 278, 279, 280,
                               290, 291, 296, 297, 306, 307, 312, 313, 314, 320, 321, 326, 327, 332, 333,
                               338, 339, 344, 345, 350, 351, 356, 357, 362, 363, 368, 369, 370, 376, 377,
                               380, 381, 387, 388, 389, 394};

// The longest text the placeholders can make: 31-character names, wide numbers, two-digit slots.
std::string FormatWidest(const char* text) {
  std::string out;
  for (const char* p = text; *p; ++p) {
    if (*p != '%') {
      out += *p;
      continue;
    }
    ++p;
    // p stands on the character behind the "%", so p[-2] is the one before it. In "~%d" that is
    // the tilde of a flag slot, which gets two digits. The comparison with text keeps a
    // placeholder at the very start from reading in front of the string.
    const bool slot = p - 2 >= text && p[-2] == '~';
    // What is left after these letters is taken to be "%.1f": p stands on the point, and two steps
    // bring it to the f.
    if (*p == '%') out += '%';
    else if (*p == 'd') out += slot ? "63" : "9999";
    else if (*p == 's') out += std::string(31, 'N');
    else if (*p == 'c') out += 'x';
    else { out += "9999.9"; p += 2; }
  }
  return out;
}
}  // namespace

TEST_F(TextTable, EveryIdHasBothWordingsAndTheInputModeChoosesOne) {
  for (i32 id = 0; id < TEXT_COUNT; ++id) {
    ASSERT_NE(g_aTexts[size_t(id)].m_pszGamepad, nullptr) << id;
    ASSERT_NE(g_aTexts[size_t(id)].m_pszMouse, nullptr) << id;
  }
  EXPECT_STREQ(GetText(0), "Ottawa");
  EXPECT_STREQ(GetText(1), "");
  EXPECT_STREQ(GetText(TEXT_LAST_STRING), "Last String");
  EXPECT_STREQ(GetText(132), "Press ^3 to select this operation, ^4 to go back.");
  g_bMouseMode = 1;
  EXPECT_STREQ(GetText(132), "Press ^G to select this operation, ^I to go back.");
  EXPECT_STREQ(GetText(189), "Controller detected.");  // no mouse wording of its own: the same in both
  // Ids below 0 and from 545 up give an empty text. The last value is the smallest i32, written as
  // a difference because its plain literal does not fit an int.
  for (i32 id : {-1, 545, 100000, -2147483647 - 1}) EXPECT_STREQ(GetText(id), "") << id;
}

TEST_F(TextTable, GivenTextsStandAsTheyAre) {
  EXPECT_STREQ(GetText(29), "My Prefered Nation");
  EXPECT_STREQ(GetText(134), "You will loose unsaved progress on current game. Press ^3 to continue");
  // GetText returns the raw format, so the percent sign is still doubled; formatting turns it into
  // one.
  EXPECT_STREQ(GetText(276), "Commander, you are hired by %s ~%d to take controlling of 50%% of the power in Europe.");
  EXPECT_STREQ(GetText(338), "Control at least 5 cities in the region.");
  EXPECT_STREQ(GetText(443), "Fighter and bomber aircraft fight with the same strength as land armies.\n\n\n^pNote how land "
                             "armies absorb the damage before planes do.\n\n^pThe russian ~31 planes do not take damage "
                             "as they are fighting alongside land armies.");
  EXPECT_STREQ(GetText(543), "");
}

// A caller passes one argument list whatever the input mode, so a wording with other types or
// another order would not fit it.
TEST_F(TextTable, ConversionsAreKnownAndEqualInBothWordings) {
  for (i32 id = 0; id < TEXT_COUNT; ++id) {
    const cTextEntry& e = g_aTexts[size_t(id)];
    char a[32], b[32];
    ASSERT_TRUE(GetTextArgLetters(e.m_pszGamepad, a, 32)) << id;
    ASSERT_TRUE(GetTextArgLetters(e.m_pszMouse, b, 32)) << id;
    EXPECT_STREQ(a, b) << id;
    // A text without arguments is shown as it stands: a "%" in it would show as it is.
    if (a[0] == 0) {
      EXPECT_EQ(std::strchr(e.m_pszGamepad, '%'), nullptr) << id;
      EXPECT_EQ(std::strchr(e.m_pszMouse, '%'), nullptr) << id;
    }
  }
}

TEST_F(TextTable, EveryMarkupSequenceIsKnown) {
  const char* icons = "0123456789OBCDEFGHIJKLMNSA";
  for (i32 id = 0; id < TEXT_COUNT; ++id)
    for (const char* w : Wordings(id))
      for (const char* p = w; *p; ++p) {
        if (*p == '^') {
          const char c = p[1];
          // strchr also finds the closing NUL, so a "^" at the end of a text has to be ruled out
          // by c != 0.
          const bool known = (c != 0 && std::strchr(icons, c)) || c == 'p' || c == 'f' ||
                             (c == '_' && p[2] && std::strchr("01234567c", p[2]));
          EXPECT_TRUE(known) << id << ": " << w;
          if (c) ++p;
        } else if (*p == '~') {
          const bool known = (p[1] >= '0' && p[1] <= '9') || (p[1] == '%' && p[2] == 'd');
          EXPECT_TRUE(known) << id << ": " << w;
        }
      }
}

TEST_F(TextTable, SecondWordingOnlyWhereAControlIsNamed) {
  const char* padGlyphs = "0123456789OBCDEFSA";
  for (i32 id = 0; id < TEXT_COUNT; ++id) {
    const cTextEntry& e = g_aTexts[size_t(id)];
    // The fill shares the pointer, so equal pointers mean that the entry has no mouse wording of
    // its own. A separate wording that repeats the same characters fails the next check.
    if (e.m_pszMouse == e.m_pszGamepad) continue;
    EXPECT_STRNE(e.m_pszMouse, e.m_pszGamepad) << id;
    // The gamepad wording has to name 'Start' or hold a gamepad glyph; "^0" does not count as one.
    bool namesControl = std::strstr(e.m_pszGamepad, "'Start'") != nullptr;
    for (const char* p = e.m_pszGamepad; *p; ++p)
      if (*p == '^' && p[1] && std::strchr(padGlyphs, p[1]) && p[1] != '0') namesControl = true;
    EXPECT_TRUE(namesControl) << id << ": " << e.m_pszGamepad;
  }
}

TEST_F(TextTable, RunTimeIdsMatchTheirCallSites) {
  // Ids that reach the table at run time, with the arguments their callers pass.
  struct sCall {
    i32 id;
    const char* letters;
  };
  const sCall calls[] = {
      {120, ""},       {116, "d"},      {117, "ds"},     {121, "sddsd"}, {122, "sd"},     {199, "sdsd"},
      {200, "dsd"},    {227, "dsds"},   {228, "ds"},     {229, "dssds"}, {230, "dss"},    {231, "ds"},
      {232, "dsdsd"},  {233, "dsdsd"},  {234, "dsdsd"},  {235, "dsdsd"}, {236, "dsds"},   {237, "dsds"},
      {238, "ds"},     {91, ""},        {189, ""},       {190, ""},      {451, "sf"},     {270, "dd"},
      {271, "d"},      {276, "sd"},     {277, "dd"},     {285, "dd"},    {302, "ds"},     {305, "dd"},
      {315, "dddd"},   {371, "dd"},     {379, "sd"},     {382, "dd"},    {383, "dd"},     {385, "sd"},
      {389, "dd"},     {215, "ss"},     {226, "dss"},    {224, "ds"},    {225, "ds"},     {222, "ds"},
  };
  for (const sCall& c : calls)
    for (const char* w : Wordings(c.id)) EXPECT_EQ(Letters(w), c.letters) << c.id;
  // The hints and task lines of the tutorial are shown as they stand, but 451.
  for (i32 id = 396; id <= 485; ++id) {
    if (id == 451) continue;
    EXPECT_EQ(Letters(GetText(id)), "") << id;
  }
}

TEST_F(TextTable, FormattedTextsFitTheirBuffers) {
  for (i32 id = 0; id < TEXT_COUNT; ++id)
    for (const char* w : Wordings(id)) {
      // size() leaves out the closing NUL, so both limits are counts of characters.
      const size_t limit = IsBoxText(id) ? 359 : 127;
      EXPECT_LE(FormatWidest(w).size(), limit) << id << ": " << w;
    }
  // These ids fall in the box range, where the loop above allows 359; as screen texts they have
  // the tighter limit.
  for (i32 id : kOperationLines)
    for (const char* w : Wordings(id)) EXPECT_LE(FormatWidest(w).size(), 127u) << id;
  // The intro's lines stand on one line each.
  for (i32 id = 486; id <= 495; ++id) EXPECT_EQ(std::strchr(GetText(id), '\n'), nullptr) << id;
}

TEST_F(TextTable, FormattingFillsPlaceholdersOrShowsNothing) {
  char buf[128];
  EXPECT_TRUE(FormatText<122>(buf, sizeof(buf), "France", 3));
  EXPECT_STREQ(buf, "You are working for France ~3.");
  EXPECT_TRUE(FormatText<75>(buf, sizeof(buf), 80, 60));
  EXPECT_STREQ(buf, "Efficiency required for two stars: 80%,  for one: 60%");
  EXPECT_TRUE(FormatText<451>(buf, sizeof(buf), "Paris", 12.34f));
  EXPECT_EQ(std::string(buf).substr(0, 48), "The city of Paris generates $12.3 Billion on a y");
  EXPECT_EQ(std::strlen(buf), 127u);  // cut to the buffer
  g_bMouseMode = 1;
  EXPECT_TRUE(FormatText<142>(buf, sizeof(buf), 5, "Japan"));
  EXPECT_STREQ(buf, "Press D to donate selected armies to ~5 Japan.");

  // Text 215's two amounts: each written into its own part of one buffer.
  char amounts[2][FORMAT_BUFFER_BYTES];
  FormatMoneyInto(amounts[0], sizeof(amounts[0]), 800.0f);
  FormatMoneyInto(amounts[1], sizeof(amounts[1]), 2500.0f);
  EXPECT_TRUE(FormatText<215>(buf, sizeof(buf), amounts[0], amounts[1]));
  EXPECT_STREQ(buf, "Money made increased from $800M to $2.5B.");

  // A run-time id is checked against the table first.
  const cTextArg good[] = {cTextArg("Spain"), cTextArg(4)};
  const cTextArg swapped[] = {cTextArg(4), cTextArg("Spain")};
  EXPECT_TRUE(FormatTextById(buf, sizeof(buf), 122, good, 2));
  EXPECT_STREQ(buf, "You are working for Spain ~4.");
  // Arguments must match the placeholders in type, order and number: the swapped pair and the
  // single argument both fail. A failure leaves an empty string and not the text of the call
  // before.
  EXPECT_FALSE(FormatTextById(buf, sizeof(buf), 122, swapped, 2));
  EXPECT_STREQ(buf, "");
  EXPECT_FALSE(FormatTextById(buf, sizeof(buf), 122, good, 1));
  EXPECT_FALSE(FormatTextById(buf, sizeof(buf), 545, good, 2));
  EXPECT_STREQ(buf, "");
  EXPECT_TRUE(FormatTextById(buf, sizeof(buf), 120, nullptr, 0));
  EXPECT_STREQ(buf, "NUCLEAR MISSILE LAUNCH DETECTED!");
  // A malformed format is refused as a whole, and a null text argument prints nothing.
  EXPECT_FALSE(FormatTextWith(buf, sizeof(buf), "100% sure", nullptr, 0));
  const cTextArg nullName[] = {cTextArg(static_cast<const char*>(nullptr)), cTextArg(1)};
  // Four bytes hold three characters and the NUL. The null name adds nothing, then " ~1" fits and
  // the "!" is cut.
  EXPECT_TRUE(FormatTextWith(buf, 4, "%s ~%d!", nullName, 2));
  EXPECT_STREQ(buf, " ~1");
}

TEST(TextFormats, MoneyDurationsAndYearlyAmounts) {
  struct {
    f32 value;
    const char* text;
  } money[] = {{0, "$0M"},         {-5, "$-5M"},         {999.9f, "$999M"},      {1000, "$1.0B"},
               {1250, "$1.2B"},    {1999.6f, "$2.0B"},   {NAN, "$0M"},           {INFINITY, "$2147483.6B"},
               {-INFINITY, "$-2147483648M"}, {3e12f, "$2147483.6B"}};
  // Below 1000 the amount is cut to whole millions, 999.9 to 999; from 1000 it is billions with
  // one decimal. Values outside i32 are held at its ends, so infinity and 3e12 both give
  // 2147483647 / 1000 = 2147483.6, and NaN counts as 0.
  for (const auto& m : money) EXPECT_STREQ(FormatMoney(m.value), m.text) << m.value;

  struct {
    i32 days;
    bool shortForm;
    const char* text;
  } durations[] = {{45, false, "1m2w1d"}, {45, true, "1m2w"}, {7, false, "1w"}, {0, false, ""},
                   {30, true, "1m"},      {3, true, "3d"},    {66, false, "2m6d"}};
  // A month is 30 days and a week 7: 45 = 30 + 2 × 7 + 1, and 66 = 2 × 30 + 6 with no week to
  // show. The short form of 45 drops the odd day, and 0 days give an empty text.
  for (const auto& d : durations) EXPECT_STREQ(FormatDuration(d.days, d.shortForm), d.text) << d.days;

  EXPECT_STREQ(FormatYearlyAmount(50), "$50M/year");
  // Yearly amounts change to billions earlier than FormatMoney does: 150 is already written in
  // billions here, while FormatMoney still uses millions at 999.9.
  EXPECT_STREQ(FormatYearlyAmount(150), "$0.1B/yr");
  EXPECT_STREQ(FormatYearlyAmount(1500), "$1.5B/yr");
}

TEST(TextFormats, NextWordSplitsAndCutsLongWords) {
  const char* line = "  a b\nc";
  i32 cursor = 0;
  char word[8];
  ASSERT_TRUE(GetNextWord(line, &cursor, word, sizeof(word)));
  EXPECT_STREQ(word, "a");
  ASSERT_TRUE(GetNextWord(line, &cursor, word, sizeof(word)));
  EXPECT_STREQ(word, "b");
  EXPECT_EQ(cursor, 6);  // behind the line feed
  ASSERT_TRUE(GetNextWord(line, &cursor, word, sizeof(word)));
  EXPECT_STREQ(word, "c");
  // At the end the call fails with an empty word and leaves the cursor on the NUL, so a loop can
  // stop on the result alone.
  EXPECT_FALSE(GetNextWord(line, &cursor, word, sizeof(word)));
  EXPECT_STREQ(word, "");
  EXPECT_EQ(line[cursor], 0);

  const char* longLine = "abcdefghijkl next";
  cursor = 0;
  // Five bytes take "abcd" and the NUL. The cursor still moves past the whole word, so "efghijkl"
  // is dropped and does not come back as a word of its own.
  ASSERT_TRUE(GetNextWord(longLine, &cursor, word, 5));
  EXPECT_STREQ(word, "abcd");
  ASSERT_TRUE(GetNextWord(longLine, &cursor, word, sizeof(word)));
  EXPECT_STREQ(word, "next");
}
