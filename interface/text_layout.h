#pragma once
// The markup reader, text measuring, the typewriter's glyph counter and the layout that turns one
// text into glyph quads. A text is a NUL-terminated byte string; its markup:
//   ^0 ^1..^9 ^A..^O ^S  icon glyphs        ^p  typewriter pause (50 glyphs long)
//   ^f  flashing on/off                      ^_0..^_7 a player's colour, ^_c the base colour back
//   ~N, ~NN  the flag of player N inline     ^x  any other byte x as itself
// Main thread only; layout runs inside the frame render.
#include "core/types.h"

class cGpuBuffer;
struct cSpriteVertex;

enum : i32 {
  GLYPH_END = 0,
  GLYPH_LINE_BREAK = 10,
  GLYPH_SPACE = 32,
  GLYPH_QUESTION = 63,
  GLYPH_FLAG = 126,
  GLYPH_CONTINUE = 127,
  GLYPH_PAUSE = 256,
};
constexpr i32 PAUSE_GLYPH_LENGTH = 50;

// Text flags of the layout.
enum : u32 {
  TEXT_FLAG_CENTRED = 0x4,
  TEXT_FLAG_KEEP_X = 0x40,
  TEXT_FLAG_NO_GLOW = 0x100,
};

// Returns the next glyph code (bytes are unsigned) and moves the cursor past the markup it took;
// never past the terminating NUL. colour may be null; base is the text's own colour.
i32 ReadNextGlyph(const char* text, i32* cursor, f32* colour, const f32 base[4], bool* flashing, i32* flagSlot);

// The glyph a font draws for a code: the code itself when the font has it, else "?".
i32 GetDrawnGlyph(i32 font, i32 code);
i32 GetGlyphWidth(i32 font, i32 code);

// Width in font pixels at scale 1; with wholeText false it stops at the first space or line break
// (one word). A font outside 0-3 measures 0.
i32 MeasureTextWidth(const char* text, i32 start, i32 font, bool wholeText);
// The typewriter length: 1 a glyph, 50 a pause.
i32 CountTextGlyphs(const char* text);

// Glyph quads gathered in one buffer of the large vertex ring, 160 to a draw.
constexpr u32 GLYPH_BATCH_QUADS = 160;
struct cGlyphBatch {
  cGpuBuffer* m_pBuffer = nullptr;
  cSpriteVertex* m_pMapped = nullptr;
  u32 m_nQuads = 0;
};
// Draws what the batch holds and leaves it empty.
void FlushGlyphBatch(cGlyphBatch* batch);

// Lays out one text from (x, y) (fractions of the back buffer) wrapping at rightEdge, appending its
// glyph quads to the batch: at most revealCount typewriter units are drawn, the last one as the
// typewriter cursor; notAtPause tells whether the reveal stands inside a pause.
void EmitTextQuads(const char* text, cGlyphBatch* batch, i32 font, f32* x, f32* y, f32 rightEdge, f32 depth,
                   f32 scale, const f32 colour[4], i32 revealCount, u32 flags, bool* notAtPause);
