// The texts fit where the game shows them: each is laid out in its place with the real glyph table at
// 1024×768 (font 0) and 1600×900 (font 3), names and numbers at their widest.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/shell_state.h"
#include "interface/fonts.h"
#include "interface/message_boxes.h"
#include "interface/text_layout.h"
#include "interface/text_table.h"
#include "render/render_states.h"

namespace {
struct sScreen {
  i32 w, h;
};
const sScreen kScreens[2] = {{1024, 768}, {1600, 900}};

// Placeholders filled at their widest: 31-character names, four-digit numbers, two-digit slots.
std::string Widest(const char* text) {
  std::string out;
  for (const char* p = text; *p; ++p) {
    if (*p != '%') {
      out += *p;
      continue;
    }
    ++p;
    const bool slot = p - 2 >= text && p[-2] == '~';
    if (*p == '%') out += '%';
    else if (*p == 'd') out += slot ? "63" : "9999";
    else if (*p == 's') out += std::string(31, 'W').replace(0, 30, std::string(30, 'm'));
    else if (*p == 'c') out += 'x';
    else { out += "9999.9"; p += 2; }
  }
  return out;
}

struct sLaidOut {
  i32 lines;
  f32 bottom;  // below the last line
};
// Lays a text out as the game does (no device: positions only) and measures it.
sLaidOut LayOut(const std::string& text, i32 font, f32 x, f32 y, f32 right) {
  cGlyphBatch batch;
  f32 cx = x, cy = y;
  const f32 colour[4] = {1, 1, 1, 1};
  EmitTextQuads(text.c_str(), &batch, font, &cx, &cy, right, 0.1f, 1.0f, colour, 32767, 0, nullptr);
  const f32 lh = f32(g_aFonts[font].m_nLineHeight) / f32(g_nBackBufferHeight);
  return {i32((cy - y) / lh + 0.5f) + 1, cy + lh};
}

struct TextFit : ::testing::Test {
  void SetUp() override {
    FillMissingMouseWordings();
    m_pSavedDevice = cRenderStates::m_pDevice;
    cRenderStates::m_pDevice = nullptr;
  }
  void TearDown() override {
    cRenderStates::m_pDevice = m_pSavedDevice;
    g_nBackBufferWidth = 1024;
    g_nBackBufferHeight = 768;
    ChooseHudFont();
  }
  // Runs the check on both screens and both wordings.
  template <class F>
  void ForEachPlace(F check) {
    for (const sScreen& s : kScreens) {
      g_nBackBufferWidth = s.w;
      g_nBackBufferHeight = s.h;
      ChooseHudFont();
      for (i32 mode = 0; mode < 2; ++mode) check(s, mode);
    }
  }
  const char* Wording(i32 id, i32 mode) {
    return mode ? g_aTexts[size_t(id)].m_pszMouse : g_aTexts[size_t(id)].m_pszGamepad;
  }
  cGpuDevice* m_pSavedDevice = nullptr;
};

// Briefing slides in the panel layout (x 0.15 to 0.9): three lines at most.
const i32 kPanelSlides[] = {282, 283, 284, 286, 287, 288, 289, 298, 299, 300, 301, 308, 309, 310, 311, 316, 317, 318, 319,
                            322, 323, 324, 325, 328, 329, 330, 331, 364, 365, 366, 367, 372, 373, 374, 375, 390, 391,
                            392, 393, 292, 293, 294, 295, 268, 269, 275, 276, 261, 262, 263, 264};
// Slides in the fixed slots, with their slot: each ends above the slot below it.
struct sSlotSlide {
  i32 id, slot;
};
const sSlotSlide kSlotSlides[] = {
    {249, 0}, {250, 3}, {251, 2}, {252, 0}, {255, 0}, {256, 3}, {257, 2}, {258, 0}, {334, 0}, {335, 3}, {336, 2},
    {337, 0}, {340, 0}, {341, 3}, {342, 2}, {343, 0}, {346, 0}, {347, 3}, {348, 2}, {349, 0}, {352, 0}, {353, 3},
    {354, 2}, {355, 0}, {358, 0}, {359, 3}, {360, 2}, {361, 0}, {378, 0}, {379, 3}, {384, 0}, {385, 1}, {386, 2},
};
const i32 kTaskLines[] = {395, 397, 399, 401, 403, 405, 407, 409, 411, 413, 415, 418, 420, 422, 456, 465, 468, 475, 479};
bool IsTaskLine(i32 id) {
  for (i32 t : kTaskLines)
    if (t == id) return true;
  return false;
}
}  // namespace

TEST_F(TextFit, PanelSlidesTakeThreeLines) {
  ForEachPlace([&](const sScreen& s, i32 mode) {
    for (i32 id : kPanelSlides) {
      const sLaidOut l = LayOut(Widest(Wording(id, mode)), g_nHudFont, 0.15f, 0.4f, 0.9f);
      EXPECT_LE(l.lines, 3) << id << " at " << s.w << "x" << s.h;
    }
  });
}

TEST_F(TextFit, SlotSlidesEndAboveTheSlotBelow) {
  ForEachPlace([&](const sScreen& s, i32 mode) {
    for (const sSlotSlide& slide : kSlotSlides) {
      f32 x, y, right;
      GetMessageBoxSlot(slide.slot, &x, &y, &right);
      const f32 limit = slide.slot <= 1 ? 0.6f : 0.8f;
      const sLaidOut l = LayOut(Widest(Wording(slide.id, mode)), g_nHudFont, x, y, right);
      EXPECT_LT(l.bottom, limit) << slide.id << " at " << s.w << "x" << s.h;
    }
  });
}

TEST_F(TextFit, HintsEndAboveTheTaskAndTasksTakeTwoLines) {
  ForEachPlace([&](const sScreen& s, i32 mode) {
    f32 x6, y6, r6, x8, y8, r8;
    GetMessageBoxSlot(6, &x6, &y6, &r6);
    GetMessageBoxSlot(8, &x8, &y8, &r8);
    for (i32 id = 396; id <= 485; ++id) {
      if (id >= 432 && id <= 450) continue;  // the example battles' commentary stands in slot 7
      const std::string text = Widest(Wording(id, mode));
      if (IsTaskLine(id)) {
        EXPECT_LE(LayOut(text, g_nHudFont, x8, y8, r8).lines, 2) << id << " at " << s.w << "x" << s.h;
      } else {
        EXPECT_LT(LayOut(text, g_nHudFont, x6, y6, r6).bottom, y8) << id << " at " << s.w << "x" << s.h;
      }
    }
  });
}

TEST_F(TextFit, GuidePagesAndTheIntro) {
  ForEachPlace([&](const sScreen& s, i32 mode) {
    // A Guide body stands below the longest category's rows (seven entries and one more).
    const f32 y = 0.15f + 8.0f * f32(g_nHudBoxHeight) / f32(s.h);
    for (i32 id = 522; id <= 542; ++id)
      EXPECT_LT(LayOut(Widest(Wording(id, mode)), g_nHudFont, 0.02f, y, 0.98f).bottom, 0.91f) << id << " at " << s.w;
    // The intro's lines stand on one line of the screen.
    EXPECT_LE(MeasureTextWidth(Wording(486, mode), 0, 2, true), s.w);
    for (i32 id = 487; id <= 495; ++id) EXPECT_LE(MeasureTextWidth(Wording(id, mode), 0, g_nHudFont, true), s.w) << id;
  });
}
