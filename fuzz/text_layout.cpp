// Texts of any bytes (chat lines and names from peers end up in texts): the markup reader, measuring,
// the glyph counter and the layout never read past the end, and agree on what a text holds.
#include <cstring>
#include <vector>

#include "interface/fonts.h"
#include "interface/text_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  if (size == 0) return 0;
  const i32 font = data[0] % 6 - 1;  // -1 to 4: two fonts that do not exist
  std::vector<char> text(data + 1, data + size);
  text.push_back(0);
  const char* t = text.data();
  const i32 length = i32(std::strlen(t));

  i32 cursor = 0, glyphs = 0;
  bool flashing = false;
  const f32 base[4] = {1, 1, 1, 1};
  f32 colour[4] = {1, 1, 1, 1};
  for (;;) {
    i32 slot = 0;
    const i32 code = ReadNextGlyph(t, &cursor, colour, base, &flashing, &slot);
    if (cursor > length) __builtin_trap();
    if (code < 0 || (code > 255 && code != GLYPH_PAUSE)) __builtin_trap();
    // Only a flag reports a slot ("^~" is a flag code without one: it takes the room and draws none).
    if ((slot >= 0 && code != GLYPH_FLAG) || slot > 99) __builtin_trap();
    if (code == GLYPH_END) break;
    glyphs += code == GLYPH_PAUSE ? PAUSE_GLYPH_LENGTH : 1;
  }
  if (CountTextGlyphs(t) != glyphs) __builtin_trap();
  const i32 whole = MeasureTextWidth(t, 0, font, true);
  if (!IsFontIndex(font) && whole != 0) __builtin_trap();
  MeasureTextWidth(t, length / 2, font, false);
  MeasureTextWidth(t, length + 3, font, true);

  cGlyphBatch batch;
  f32 x = 0.1f, y = 0.1f;
  bool notAtPause = false;
  EmitTextQuads(t, &batch, font, &x, &y, 0.5f, 0.1f, 1.0f, base, data[0] * 3, data[0] & 0x104, &notAtPause);
  FlushGlyphBatch(&batch);
  return 0;
}
