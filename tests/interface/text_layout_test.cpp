/*
 * Follows a marked-up text from its bytes to the vertices drawn. The first tests read glyph codes,
 * flag slots, colours and widths straight from strings. One test holds the glyph edge table
 * against the font images on disk. The last group lays texts out on a device that records its draw
 * calls and compares the vertices with positions worked out in pixels of a 1024×768 screen. The
 * clock, player colours, quad queue and glow sprites are shared globals, so recorded calls and
 * queued items are cleared before they are counted.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/clocks.h"
#include "interface/fonts.h"
#include "interface/text_layout.h"
#include "interface/texts.h"
#include "platform/gpu/texture_loader.h"
#include "render/glow_sprites.h"
#include "render/quad_queue.h"
#include "render/shader_library.h"
#include "tests/render/render_device_fixture.h"
#include "world/players.h"

namespace {
struct sRead {
  i32 code;
  i32 slot;
};

// Every glyph of a text with its flag slot, the end included; the cursor never passes the NUL.
std::vector<sRead> ReadAll(const char* text, f32* colour = nullptr, const f32* base = nullptr) {
  std::vector<sRead> out;
  i32 cursor = 0;
  bool flashing = false;
  const i32 length = i32(std::strlen(text));
  for (;;) {
    // No test expects slot 99, so a reader that leaves the slot unwritten shows up.
    i32 slot = 99;
    const i32 code = ReadNextGlyph(text, &cursor, colour, base, &flashing, &slot);
    EXPECT_LE(cursor, length) << text;
    out.push_back({code, slot});
    // The end code is stored before the return, so the list has one entry more than the text has
    // glyphs. The cap stops a reader that no longer advances; the longest text here has 10000
    // glyphs.
    if (code == GLYPH_END || out.size() > 20000) return out;
  }
}

std::vector<i32> Codes(const char* text) {
  std::vector<i32> c;
  for (const sRead& r : ReadAll(text)) c.push_back(r.code);
  return c;
}

f32 GlyphWidth(i32 font, i32 code) { return f32(g_aFontGlyphEdges[font][code + 1] - g_aFontGlyphEdges[font][code]); }
}  // namespace

// A tilde takes one or two digits, so "~123" is the flag of slot 12 followed by a plain '3'; with
// no digit behind it the tilde vanishes. A "^" or "^_" at the end of the text gives just the end
// code, 0. Bytes from 0x80 up must come out as 128 to 255, not as negative chars.
TEST(TextReader, MarkupTable) {
  struct {
    const char* text;
    std::vector<i32> codes;
  } cases[] = {
      {"", {0}},
      {"^", {0}},
      {"^p", {256, 0}},
      {"^f", {0}},
      {"^_3x", {'x', 0}},
      {"^_cx", {'x', 0}},
      {"^_9x", {'x', 0}},
      {"^_", {0}},
      {"^Q", {'Q', 0}},
      {"^0", {127, 0}},
      {"^3^S^4^A^G^N", {130, 130, 131, 131, 151, 158, 0}},
      {"~", {0}},
      {"~a", {'a', 0}},
      {"~7", {126, 0}},
      {"~12", {126, 0}},
      {"~123", {126, '3', 0}},
      {"~%d", {'%', 'd', 0}},
      {"\x80\x82\x9f\xa0\xc7\xc8\xff\x7f", {128, 130, 159, 160, 199, 200, 255, 127, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(Codes(c.text), c.codes) << c.text;
  EXPECT_EQ(ReadAll("~7")[0].slot, 7);
  EXPECT_EQ(ReadAll("~12")[0].slot, 12);
  EXPECT_EQ(ReadAll("~123")[0].slot, 12);
  EXPECT_EQ(ReadAll("~123")[1].slot, -1);

  const std::string longWord(10000, 'w');
  EXPECT_EQ(ReadAll(longWord.c_str()).size(), 10001u);
  EXPECT_EQ(CountTextGlyphs(longWord.c_str()), 10000);
  // Font 0 has a letter spacing of -2, which counts between glyphs and not after the last: 10000
  // glyphs have 9999 gaps.
  EXPECT_EQ(MeasureTextWidth(longWord.c_str(), 0, 0, false), 10000 * i32(GlyphWidth(0, 'w')) - 2 * 9999);
}

TEST(TextReader, ColoursAndFlashing) {
  const f32 base[4] = {0.8f, 0.6f, 0.4f, 1.0f};
  f32 colour[4] = {0.8f, 0.6f, 0.4f, 1.0f};
  for (int i = 0; i < 3; ++i) g_aPlayers[3].m_afColour[i] = 0.1f * f32(i + 1);
  ReadAll("^_3x", colour, base);
  EXPECT_FLOAT_EQ(colour[0], 0.1f);
  EXPECT_FLOAT_EQ(colour[2], 0.3f);
  EXPECT_FLOAT_EQ(colour[3], 1.0f);
  ReadAll("^_cx", colour, base);
  EXPECT_FLOAT_EQ(colour[1], 0.6f);
  ReadAll("^_9x", colour, base);
  EXPECT_FLOAT_EQ(colour[1], 0.6f);

  // Flashing halves the colour while the blink phase is off (bit 9 of the real clock).
  const u32 saved = g_RealClock.timeMs;
  // 0x100 is 256 and has bit 9 (512) clear, while 0x300 is 512 + 256 and has it set. With the
  // phase off, 0.8 becomes 0.4 and the alpha drops from 1 to 0.5.
  g_RealClock.timeMs = 0x100;
  EXPECT_FALSE(IsBlinkPhaseOn());
  ReadAll("^fx", colour, base);
  EXPECT_FLOAT_EQ(colour[0], 0.4f);
  EXPECT_FLOAT_EQ(colour[3], 0.5f);
  g_RealClock.timeMs = 0x300;
  EXPECT_TRUE(IsBlinkPhaseOn());
  ReadAll("^fx", colour, base);
  EXPECT_FLOAT_EQ(colour[0], 0.8f);
  g_RealClock.timeMs = 0x100;
  ReadAll("^fx^fy", colour, base);  // switched off again: the base colour
  EXPECT_FLOAT_EQ(colour[0], 0.8f);
  g_RealClock.timeMs = saved;
}

TEST(TextMeasure, WidthsOfEveryFont) {
  // One row for each font, for the three texts measured below. With font 0's spacing of -2, a
  // 6-pixel "!" and a 9-pixel quote give 6 - 2 + 9 = 13, and a 17-pixel "#" brings that to 28.
  const i32 expected[4][3] = {{6, 13, 28}, {4, 11, 23}, {16, 40, 88}, {7, 17, 40}};
  for (i32 f = 0; f < FONT_COUNT; ++f) {
    EXPECT_EQ(MeasureTextWidth("!", 0, f, true), expected[f][0]) << f;
    EXPECT_EQ(MeasureTextWidth("!\"", 0, f, true), expected[f][1]) << f;
    EXPECT_EQ(MeasureTextWidth("!\"#", 0, f, true), expected[f][2]) << f;
    const cFontMetrics& m = g_aFonts[f];
    // The space brings its own width, so three characters carry one letter spacing and not two.
    EXPECT_EQ(MeasureTextWidth("! !", 0, f, true), 2 * expected[f][0] + m.m_nSpaceWidth + m.m_nLetterSpacing) << f;
    EXPECT_EQ(MeasureTextWidth("~5", 0, f, true), m.m_nFlagWidth) << f;
    // With false as the last argument the measure stops at the first space from the start index: 0
    // gives the first "!", 1 stands on the space and gives nothing, 2 gives the second "!".
    EXPECT_EQ(MeasureTextWidth("! !", 0, f, false), expected[f][0]) << f;
    EXPECT_EQ(MeasureTextWidth("! !", 1, f, false), 0) << f;
    EXPECT_EQ(MeasureTextWidth("! !", 2, f, false), expected[f][0]) << f;
  }
  EXPECT_EQ(MeasureTextWidth("^f^f", 0, 0, true), 0);
  EXPECT_EQ(MeasureTextWidth("~", 0, 0, true), 0);
  EXPECT_EQ(MeasureTextWidth("~a", 0, 0, true), MeasureTextWidth("a", 0, 0, true));
  EXPECT_EQ(MeasureTextWidth("a^pb", 0, 0, true), MeasureTextWidth("ab", 0, 0, true));
  // Codes a font lacks measure as "?".
  const i32 q = MeasureTextWidth("?", 0, 0, true);
  for (const char* lacking : {"\x91", "\x01", "\xc7", "\xff", "\t"}) EXPECT_EQ(MeasureTextWidth(lacking, 0, 0, true), q);
  EXPECT_EQ(MeasureTextWidth("\x84", 0, 2, true), MeasureTextWidth("?", 0, 2, true));  // font 2 ends at 131
  EXPECT_GT(MeasureTextWidth("\x84", 0, 0, true), 0);
  EXPECT_EQ(MeasureTextWidth("abc", 0, 4, true), 0);
  EXPECT_EQ(MeasureTextWidth("abc", 0, -1, true), 0);
  EXPECT_EQ(MeasureTextWidth("abc", 9, 0, true), 0);  // a start past the end
  // A pause counts as 50 glyphs, so the reveal spends time on it: 2 + 50 + 1 = 53. Flash and
  // colour marks count nothing, which leaves the flag and the space in the next text.
  EXPECT_EQ(CountTextGlyphs("ab^pc"), 53);
  EXPECT_EQ(CountTextGlyphs("^f~3 ^_2"), 2);
}

// The edge table is compiled in while the glyph images are files, so one can change without the
// other. Each strip is decoded and searched for ink between the table's edges.
TEST(FontStrips, AgreeWithTheCompiledTable) {
  const char* files[4] = {"font.dds", "minifont.dds", "largefont.dds", "font_slightlybigger.dds"};
  for (i32 f = 0; f < FONT_COUNT; ++f) {
    const std::string path = std::string(TELVARO_RUN_DIR) + "/textures/" + files[f];
    std::FILE* file = std::fopen(path.c_str(), "rb");
    // The skip leaves the whole test, so the fonts after the first file that cannot be opened are
    // not compared either.
    if (file == nullptr) GTEST_SKIP() << "no generated fonts in " << path;
    std::vector<u8> bytes;
    u8 buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), file)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(file);
    sGpuTextureLoadInfo info;
    info.m_nMipLevels = 1;
    sGpuImage image;
    ASSERT_FALSE(GpuFailed(GpuDecodeTextureFile(bytes.data(), bytes.size(), info, &image))) << path;
    const cFontMetrics& m = g_aFonts[f];
    ASSERT_EQ(i32(image.m_nWidth), m.m_nTextureWidth);
    ASSERT_EQ(i32(image.m_nHeight), m.m_nLineHeight);
    const u8* texels = image.m_aMips[0].data();
    // Counts the texels with some alpha in the columns from x0 up to, but not including, x1.
    // Texels are four bytes with the alpha last, and rows follow each other without padding.
    auto inkIn = [&](i32 x0, i32 x1) {
      i32 ink = 0;
      for (i32 y = 0; y < m.m_nLineHeight; ++y)
        for (i32 x = x0; x < x1; ++x) ink += texels[(size_t(y) * image.m_nWidth + x) * 4 + 3] > 0;
      return ink;
    };
    // These are the printable ASCII codes without the space, which draws no glyph, and without
    // 126, the code the reader gives for a flag.
    for (i32 c = 33; c <= 125; ++c)
      EXPECT_GT(inkIn(g_aFontGlyphEdges[f][c], g_aFontGlyphEdges[f][c + 1]), 0) << f << " " << c;
    EXPECT_GT(inkIn(g_aFontGlyphEdges[f][127], g_aFontGlyphEdges[f][128]), 0) << f;
    EXPECT_EQ(inkIn(g_aFontGlyphEdges[f][m.m_nLastGlyph + 1], m.m_nTextureWidth), 0) << f;
  }
}

namespace {
struct TextLayout : cRenderDeviceTest {
  void SetUp() override {
    cRenderDeviceTest::SetUp();
    m_pDevice->ClearRecordedCalls();
    DiscardGlowSprites();
  }
  // Lays out a text in one batch, draws it and returns the vertices drawn.
  std::vector<cSpriteVertex> Layout(const char* text, i32 font, f32 x = 0, f32 y = 0, f32 right = 1.0f, i32 reveal = 32767,
                                    u32 flags = 0, bool* notAtPause = nullptr) {
    cGlyphBatch batch;
    const f32 colour[4] = {1, 0.5f, 0.25f, 0.5f};
    m_fX = x;
    m_fY = y;
    // Full batches are drawn during this call, and the flush draws what is left. The cursor
    // members are moved along and end where a following text would go on.
    EmitTextQuads(text, &batch, font, &m_fX, &m_fY, right, 0.05f, 1.0f, colour, reveal, flags, notAtPause);
    FlushGlyphBatch(&batch);
    std::vector<cSpriteVertex> out;
    // Draws() gives what was recorded since the last clear, so a test that lays out a second text
    // clears first; otherwise the vertices of the first come back in front of it.
    for (const sGpuRecordedCall* d : Draws()) {
      const size_t n = d->m_aVertexBytes.size() / sizeof(cSpriteVertex);
      const size_t at = out.size();
      out.resize(at + n);
      std::memcpy(out.data() + at, d->m_aVertexBytes.data(), n * sizeof(cSpriteVertex));
    }
    return out;
  }
  f32 m_fX = 0, m_fY = 0;
};
// Screen x of a clip-space X.
f32 ScreenX(const cSpriteVertex& v) { return (v.m_vPosition[0] + 1.0f) * 0.5f; }
f32 ScreenY(const cSpriteVertex& v) { return (1.0f - v.m_vPosition[1]) * 0.5f; }
}  // namespace

TEST_F(TextLayout, OneGlyphQuadAndItsVertexBytes) {
  const auto v = Layout("!", 0);
  ASSERT_EQ(v.size(), 6u);
  const f32 w = 6.0f / 1024.0f, h = 20.0f / 768.0f;
  const f32 corners[6][2] = {{0, 0}, {w, 0}, {0, h}, {w, 0}, {w, h}, {0, h}};
  // The strip of font 0 is 2400 texels wide and "!" takes texels 0 to 6. Both sides are drawn in
  // by half a texel, to 0.5 and 5.5, which keeps filtering off the neighbouring glyph; the height
  // is used in full.
  const f32 u0 = 0.5f / 2400.0f, u1 = 5.5f / 2400.0f;
  const f32 uv[6][2] = {{u0, 0}, {u1, 0}, {u0, 1}, {u1, 0}, {u1, 1}, {u0, 1}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(ScreenX(v[size_t(i)]), corners[i][0], 1e-6) << i;
    EXPECT_NEAR(ScreenY(v[size_t(i)]), corners[i][1], 1e-6) << i;
    EXPECT_FLOAT_EQ(v[size_t(i)].m_vPosition[2], 0.05f);
    EXPECT_FLOAT_EQ(v[size_t(i)].m_vTexCoord[0], uv[i][0]);
    EXPECT_FLOAT_EQ(v[size_t(i)].m_vTexCoord[1], uv[i][1]);
    EXPECT_FLOAT_EQ(v[size_t(i)].m_vColour[1], 0.5f);  // not premultiplied
    EXPECT_FLOAT_EQ(v[size_t(i)].m_vColour[3], 0.5f);
    EXPECT_FLOAT_EQ(v[size_t(i)].m_fMountainMult, 0.0f);
  }
  EXPECT_NEAR(m_fX, (6.0f - 2.0f) / 1024.0f, 1e-6);  // the cursor moves on by the width and the spacing
  ASSERT_EQ(GetGlowSpriteCount(), 1);
}

TEST_F(TextLayout, BatchesOf160GlyphsAndGlowSprites) {
  const std::string text(161, 'x');
  // The far edge keeps all 161 glyphs on one line. The first draw is a full batch of 160 × 6 = 960
  // vertices, the second the single glyph left for the flush.
  Layout(text.c_str(), 1, 0, 0, 100.0f);
  const auto draws = Draws();
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0]->m_nCount, 960u);
  EXPECT_EQ(draws[1]->m_nCount, 6u);
  EXPECT_EQ(GetGlowSpriteCount(), 161);
  DiscardGlowSprites();
  m_pDevice->ClearRecordedCalls();
  Layout("abc", 0, 0, 0, 1.0f, 32767, TEXT_FLAG_NO_GLOW);
  EXPECT_EQ(GetGlowSpriteCount(), 0);
  // Spaces, flags and markup draw no glyph.
  m_pDevice->ClearRecordedCalls();
  EXPECT_TRUE(Layout("^f ~3 ^_1^f", 0).empty());
}

TEST_F(TextLayout, WrapBreaksAndCentring) {
  const f32 lh = 20.0f / 768.0f;
  // "aa bb": the second word does not fit before the edge and starts a new line.
  const f32 aa = f32(MeasureTextWidth("aa", 0, 0, true)) / 1024.0f;
  // The edge leaves about 10 pixels behind "aa", too few for the space and "bb". Spaces make no
  // quad, so four letters give 24 vertices and v[12] is the first corner of the first "b".
  auto v = Layout("aa bb", 0, 0.1f, 0.2f, 0.1f + aa + 0.01f);
  ASSERT_EQ(v.size(), 24u);
  EXPECT_NEAR(ScreenY(v[12]), 0.2f + lh, 1e-5);
  EXPECT_NEAR(ScreenX(v[12]), 0.1f, 1e-5);
  // The word's first glyph counts: an edge one pixel short of "aa bb" wraps "bb".
  m_pDevice->ClearRecordedCalls();
  const f32 whole = f32(MeasureTextWidth("aa bb", 0, 0, true)) / 1024.0f;
  v = Layout("aa bb", 0, 0, 0, whole - 1.0f / 1024.0f);
  EXPECT_NEAR(ScreenY(v[12]), lh, 1e-5);
  m_pDevice->ClearRecordedCalls();
  v = Layout("aa bb", 0, 0, 0, whole + 1.0f / 1024.0f);
  EXPECT_NEAR(ScreenY(v[12]), 0.0f, 1e-5);
  // A word wider than the line stays at the margin and runs past the edge.
  m_pDevice->ClearRecordedCalls();
  v = Layout("wwwwwwww", 0, 0.5f, 0, 0.51f);
  EXPECT_NEAR(ScreenY(v[0]), 0.0f, 1e-6);
  EXPECT_NEAR(ScreenX(v[0]), 0.5f, 1e-6);
  EXPECT_GT(ScreenX(v.back()), 0.51f);
  // A line break goes back to the margin one line down.
  m_pDevice->ClearRecordedCalls();
  v = Layout("a\nb", 0, 0.3f, 0.1f);
  ASSERT_EQ(v.size(), 12u);
  EXPECT_NEAR(ScreenX(v[6]), 0.3f, 1e-6);
  EXPECT_NEAR(ScreenY(v[6]), 0.1f + lh, 1e-6);
  // Centring: half of what the text leaves of the screen, in whole pixels.
  m_pDevice->ClearRecordedCalls();
  v = Layout("!\"#", 0, 0, 0, 1.0f, 3, TEXT_FLAG_CENTRED);
  // The text is 28 pixels wide, so it starts at pixel (1024 - 28) / 2 = 498.
  EXPECT_NEAR(ScreenX(v[0]), f32((1024 - 28) / 2) / 1024.0f, 1e-6);
  EXPECT_FLOAT_EQ(v[12].m_vTexCoord[0], (f32(g_aFontGlyphEdges[0]['#']) + 0.5f) / 2400.0f);  // no cursor when centred
}

TEST_F(TextLayout, TypewriterRevealPausesAndCursor) {
  bool notAtPause = false;
  // A reveal of 2 draws "a" and puts the cursor where "b" would stand, so there are two quads.
  auto v = Layout("abc", 0, 0, 0, 1.0f, 2, 0, &notAtPause);
  ASSERT_EQ(v.size(), 12u);
  EXPECT_FLOAT_EQ(v[6].m_vTexCoord[0], (f32(g_aFontGlyphEdges[0][127]) + 0.5f) / 2400.0f);  // the cursor glyph
  EXPECT_TRUE(notAtPause);
  m_pDevice->ClearRecordedCalls();
  // The "a" counts 1 and the pause the next 50, so 20 falls inside the pause. The 60 used below is
  // past the full count of 52 and draws both letters.
  v = Layout("a^pb", 0, 0, 0, 1.0f, 20, 0, &notAtPause);
  EXPECT_EQ(v.size(), 6u);
  EXPECT_FALSE(notAtPause);  // the reveal stands inside the pause
  m_pDevice->ClearRecordedCalls();
  v = Layout("a^pb", 0, 0, 0, 1.0f, 60, 0, &notAtPause);
  EXPECT_EQ(v.size(), 12u);
  EXPECT_TRUE(notAtPause);
  m_pDevice->ClearRecordedCalls();
  EXPECT_TRUE(Layout("abc", 0, 0, 0, 1.0f, 0).empty());
  // A font outside 0-3 draws nothing.
  EXPECT_TRUE(Layout("abc", 7).empty());
}

TEST_F(TextLayout, InlineFlagsTakeTheirRoomAndDrawTheFlagInItsBox) {
  cGpuShaderResourceView* sheet = MakeView();
  cRenderStates::m_apSRViews[35] = sheet;
  g_aPlayers[3].m_nFlagPicture = 20;
  g_aPlayers[12].m_nFlagPicture = 5;
  InitQuadQueue();
  const f32 y = 0.25f, lh = 20.0f / 768.0f;
  // "~3x~64~12": the glyph after the first flag, a slot past 63 takes room and has no picture.
  auto v = Layout("~3x~64~12", 0, 0.0f, y);
  ASSERT_EQ(v.size(), 6u);
  EXPECT_NEAR(ScreenX(v[0]), 30.0f / 1024.0f, 1e-6);
  m_pDevice->ClearRecordedCalls();
  FlushQuadQueue(0, 3);
  const auto draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0]->m_State.m_apPSResources[0], sheet);
  ASSERT_EQ(draws[0]->m_aVertexBytes.size(), 4u * 6u * sizeof(cSpriteVertex));  // two boxes of two quads
  std::vector<cSpriteVertex> q(24);
  std::memcpy(q.data(), draws[0]->m_aVertexBytes.data(), draws[0]->m_aVertexBytes.size());
  f32 u0, v0, u1, v1;
  // Compares the bounding box, grey and texture corners of the six vertices from index first. The
  // corners u0 to v1 are captured by reference, so GetFlagSheetUV has to be called for the right
  // picture before the box is compared.
  auto box = [&](size_t first, f32 left, f32 right, f32 top, f32 bottom, f32 grey) {
    f32 x0 = 9, x1 = -9, y0 = 9, y1 = -9;
    for (size_t i = first; i < first + 6; ++i) {
      x0 = std::min(x0, ScreenX(q[i])), x1 = std::max(x1, ScreenX(q[i]));
      y0 = std::min(y0, ScreenY(q[i])), y1 = std::max(y1, ScreenY(q[i]));
      EXPECT_FLOAT_EQ(q[i].m_vColour[0], grey);  // the text's colour does not tint a flag
      EXPECT_FLOAT_EQ(q[i].m_vColour[3], 1.0f);
      EXPECT_TRUE(q[i].m_vTexCoord[0] == u0 || q[i].m_vTexCoord[0] == u1) << i;
      EXPECT_TRUE(q[i].m_vTexCoord[1] == v0 || q[i].m_vTexCoord[1] == v1) << i;
    }
    EXPECT_NEAR(x0, left, 1e-5);
    EXPECT_NEAR(x1, right, 1e-5);
    EXPECT_NEAR(y0, top, 1e-5);
    EXPECT_NEAR(y1, bottom, 1e-5);
  };
  // The picture spans 10% to 90% of the line: of 20 pixels it leaves 2 free above and is 16 high.
  // The border reaches 2 pixels further on each side.
  const f32 flag = 30.0f / 1024.0f, px = 2.0f / 1024.0f, py = 2.0f / 768.0f;
  GetFlagSheetUV(20, &u0, &v0, &u1, &v1);
  box(0, -px, flag + px, y + 0.1f * lh - py, y + 0.9f * lh + py, 0.4f);  // the dark border first
  box(6, 0, flag, y + 0.1f * lh, y + 0.9f * lh, 1.0f);
  // Player 12's flag stands after "x", the spacing and slot 64's room.
  const f32 at = flag + f32(g_aFontGlyphEdges[0]['x' + 1] - g_aFontGlyphEdges[0]['x'] - 2) / 1024.0f + flag;
  GetFlagSheetUV(5, &u0, &v0, &u1, &v1);
  // Vertices 0 to 11 are the first flag's border and picture and 12 to 17 the second border, so
  // the second picture begins at 18.
  box(18, at, at + flag, y + 0.1f * lh, y + 0.9f * lh, 1.0f);
  // Flags past the reveal count are not drawn, like glyphs.
  InitQuadQueue();
  const u32 none = GetQueuedQuadCount();
  Layout("x~3", 0, 0, 0, 1.0f, 1);
  EXPECT_EQ(GetQueuedQuadCount(), none);
  cRenderStates::m_apSRViews[35] = nullptr;
  InitQuadQueue();
}

TEST_F(TextLayout, ScreenTextPassesDrawTheirOwnTexts) {
  const f32 c[4] = {1, 1, 1, 1};
  ResetTextSystem();
  QueueScreenText("ab", 0, 0.1f, 0.1f, 1.0f, c, 0, 1.0f);
  QueueScreenText("cd", 3, 0.1f, 0.2f, 1.0f, c, 0, 1.0f);
  QueueScreenText("never", 0, 0.1f, 0.3f, 1.0f, c, 3, 1.0f);  // pass bits 3: no pass draws it
  QueueScreenText("late", 1, 0.1f, 0.4f, 1.0f, c, 2, 1.0f);
  m_pDevice->ClearRecordedCalls();
  // Pass 0 has "ab" and "cd". They use different fonts, so they need a draw each, with two glyphs
  // of six vertices.
  RenderScreenTexts(0, 0);
  auto draws = Draws();
  ASSERT_EQ(draws.size(), 2u);  // font 0 then font 3
  EXPECT_EQ(draws[0]->m_nCount, 12u);
  EXPECT_EQ(draws[1]->m_nCount, 12u);
  m_pDevice->ClearRecordedCalls();
  RenderScreenTexts(1, 0);
  EXPECT_TRUE(Draws().empty());
  RenderScreenTexts(2, 0);
  ASSERT_EQ(Draws().size(), 1u);
  EXPECT_EQ(Draws()[0]->m_nCount, 24u);
  // The texts of pass 0 and the undrawn "never" leave the queue here too.
  EXPECT_EQ(g_nScreenTextCount, 0u);  // pass 2 empties the queue
}
