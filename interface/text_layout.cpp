/*
 * Reads marked-up text one glyph at a time and turns it into textured quads. ReadNextGlyph is the
 * one parser: measuring, counting and EmitTextQuads step through a text with it, so they agree on
 * what is markup. EmitTextQuads places the glyphs, wraps words with MeasureTextWidth and hands the
 * quads to EmitGlyphQuad, which maps a ring buffer when the batch has none. Quads reach the device
 * in FlushGlyphBatch, so a caller must flush after its last text and before it binds another font
 * texture.
 */
#include "interface/text_layout.h"

#include <cstring>

#include "render/shader_library.h"
#include "core/shell_state.h"
#include "interface/fonts.h"
#include "render/buffer_rings.h"
#include "render/glow_sprites.h"
#include "render/render_states.h"
#include "render/screen_projection.h"
#include "world/players.h"

namespace {
// The icon glyph of the byte after a caret; 0 when the byte is no icon letter.
i32 IconGlyph(u8 c) {
  switch (c) {
    case '0': return 127;
    case '1': return 129;
    case '2': return 128;
    case '3': case 'S': return 130;
    case '4': case 'A': return 131;
    case '5': return 132;
    case '6': return 133;
    case '7': return 134;
    case '8': return 135;
    case '9': return 136;
    case 'O': return 137;
    case 'B': return 138;
    case 'C': return 139;
    case 'D': return 140;
    case 'E': return 141;
    case 'F': return 142;
    default: break;
  }
  if (c >= 'G' && c <= 'N') return 151 + (c - 'G');
  return 0;
}

// The fallback size also keeps EmitTextQuads from dividing by zero while no positive size is set.
i32 BackBufferWidth() { return g_nBackBufferWidth > 0 ? g_nBackBufferWidth : 1024; }
i32 BackBufferHeight() { return g_nBackBufferHeight > 0 ? g_nBackBufferHeight : 768; }
}  // namespace

i32 ReadNextGlyph(const char* text, i32* cursor, f32* colour, const f32 base[4], bool* flashing, i32* flagSlot) {
  *flagSlot = -1;
  for (;;) {
    const u8 c = u8(text[*cursor]);
    if (c == 0) return GLYPH_END;
    ++*cursor;
    if (c == '^') {
      const u8 n = u8(text[*cursor]);
      // A caret as the last byte ends the text. The cursor stays on the NUL, so a further call
      // returns GLYPH_END again.
      if (n == 0) return GLYPH_END;
      ++*cursor;
      // Icon letters are matched first; the lower-case p and f and the underscore are not among
      // them and reach the tests below.
      if (const i32 icon = IconGlyph(n)) return icon;
      if (n == 'p') return GLYPH_PAUSE;
      if (n == 'f') {
        *flashing = !*flashing;
        // Measuring passes null for both colour and base, so base may be read only under this
        // test. Each toggle starts again from base, which drops a player's colour set earlier, and
        // the dimmed phase halves alpha along with the rest.
        if (colour != nullptr) {
          const f32 k = *flashing && !IsBlinkPhaseOn() ? 0.5f : 1.0f;
          for (int i = 0; i < 4; ++i) colour[i] = base[i] * k;
        }
        continue;
      }
      if (n == '_') {
        // The byte after the underscore is consumed whatever it is.
        const u8 d = u8(text[*cursor]);
        if (d == 0) return GLYPH_END;
        ++*cursor;
        if (colour != nullptr) {
          if (d >= '0' && d <= '7') {
            // Alpha is not touched, so a colour change inside a flashing stretch keeps the alpha
            // that the toggle set.
            for (int i = 0; i < 3; ++i) colour[i] = g_aPlayers[d - '0'].m_afColour[i];
          } else if (d == 'c') {
            for (int i = 0; i < 3; ++i) colour[i] = base[i];
          }
        }
        continue;
      }
      return n;
    }
    if (c == '~') {
      const u8 d = u8(text[*cursor]);
      // A tilde before anything but a digit is no flag and takes no room.
      if (d < '0' || d > '9') continue;
      ++*cursor;
      // At most two digits are taken: ~123 gives slot 12 and leaves the 3 as a glyph. The slot is
      // not checked against the player count here; EmitTextQuads does that before it indexes
      // g_aPlayers.
      i32 slot = d - '0';
      const u8 d2 = u8(text[*cursor]);
      if (d2 >= '0' && d2 <= '9') {
        slot = slot * 10 + (d2 - '0');
        ++*cursor;
      }
      *flagSlot = slot;
      return GLYPH_FLAG;
    }
    return c;
  }
}

i32 GetDrawnGlyph(i32 font, i32 code) {
  if (!IsFontIndex(font)) return GLYPH_QUESTION;
  // A glyph reaches from its own edge to the next one, so code + 1 must also lie inside the table.
  // Two equal edges mean that the font has no picture for the code.
  if (code >= 33 && code <= g_aFonts[font].m_nLastGlyph && code + 1 < FONT_GLYPH_CODES &&
      g_aFontGlyphEdges[font][code + 1] > g_aFontGlyphEdges[font][code])
    return code;
  return GLYPH_QUESTION;
}

i32 GetGlyphWidth(i32 font, i32 code) {
  if (!IsFontIndex(font)) return 0;
  const i32 g = GetDrawnGlyph(font, code);
  return g_aFontGlyphEdges[font][g + 1] - g_aFontGlyphEdges[font][g];
}

i32 MeasureTextWidth(const char* text, i32 start, i32 font, bool wholeText) {
  if (text == nullptr || start < 0 || !IsFontIndex(font)) return 0;
  // A start beyond the NUL would make the reader run outside the text.
  if (std::strlen(text) < size_t(start)) return 0;
  const cFontMetrics& m = g_aFonts[font];
  i32 cursor = start, width = 0, glyphs = 0, slot = -1;
  bool flashing = false;
  for (;;) {
    const i32 code = ReadNextGlyph(text, &cursor, nullptr, nullptr, &flashing, &slot);
    if (code == GLYPH_END) break;
    if (code == GLYPH_SPACE || code == GLYPH_LINE_BREAK) {
      if (!wholeText) break;
      if (code == GLYPH_SPACE) width += m.m_nSpaceWidth;
    } else if (code == GLYPH_FLAG) {
      width += m.m_nFlagWidth;
    } else if (code != GLYPH_PAUSE) {
      width += GetGlyphWidth(font, code);
      ++glyphs;
    }
  }
  // Spacing stands between glyphs, and spaces and flags are not counted: five letters give four
  // spacings even with a space among them.
  return width + m.m_nLetterSpacing * (glyphs > 1 ? glyphs - 1 : 0);
}

// Spaces, line breaks and flags count as one each, the same rule by which EmitTextQuads advances
// n, so the result can be compared with its revealCount. Two letters, a pause and a letter give
// 53.
i32 CountTextGlyphs(const char* text) {
  if (text == nullptr) return 0;
  i32 cursor = 0, n = 0, slot = -1;
  bool flashing = false;
  for (;;) {
    const i32 code = ReadNextGlyph(text, &cursor, nullptr, nullptr, &flashing, &slot);
    if (code == GLYPH_END) return n;
    n += code == GLYPH_PAUSE ? PAUSE_GLYPH_LENGTH : 1;
  }
}

void FlushGlyphBatch(cGlyphBatch* batch) {
  // A batch without a mapped buffer holds nothing, so flushing a fresh batch or flushing twice has
  // no effect.
  if (batch->m_pMapped == nullptr) return;
  // The buffer must be unmapped before the device draws from it, and it is released even when
  // there is nothing to draw.
  UnmapRingBuffer(batch->m_pBuffer);
  batch->m_pMapped = nullptr;
  cGpuDevice* device = cRenderStates::m_pDevice;
  if (batch->m_nQuads > 0 && device != nullptr) {
    const u32 stride = sizeof(cSpriteVertex), offset = 0;
    device->IASetVertexBuffers(0, 1, &batch->m_pBuffer, &stride, &offset);
    device->Draw(batch->m_nQuads * 6, 0);
  }
  batch->m_nQuads = 0;
}

namespace {
// Converts fractions of the back buffer, with y pointing down, to clip space, with y pointing up:
// (0, 0) becomes (-1, 1) and (1, 1) becomes (1, -1).
void PutVertex(cSpriteVertex* v, f32 x, f32 y, f32 z, const f32 colour[4], f32 u, f32 t) {
  v->m_vPosition[0] = 2.0f * x - 1.0f;
  v->m_vPosition[1] = 1.0f - 2.0f * y;
  v->m_vPosition[2] = z;
  for (int i = 0; i < 4; ++i) v->m_vColour[i] = colour[i];
  v->m_vTexCoord[0] = u;
  v->m_vTexCoord[1] = t;
  v->m_fMountainMult = 0.0f;
}

void EmitGlyphQuad(cGlyphBatch* batch, f32 x0, f32 y0, f32 x1, f32 y1, f32 u0, f32 u1, f32 depth, f32 scale,
                   const f32 colour[4], i32 font, bool glow) {
  // Flushing clears m_pMapped, so the next test fetches a new buffer from the ring for the quad
  // that did not fit.
  if (batch->m_pMapped != nullptr && batch->m_nQuads >= GLYPH_BATCH_QUADS) FlushGlyphBatch(batch);
  if (batch->m_pMapped == nullptr) {
    batch->m_pBuffer = g_vbLargeRing.GetNext();
    batch->m_pMapped = static_cast<cSpriteVertex*>(MapRingBuffer(batch->m_pBuffer));
    batch->m_nQuads = 0;
    // When mapping fails this glyph is dropped together with its glow, and the next glyph tries
    // again with the ring's next buffer.
    if (batch->m_pMapped == nullptr) return;
  }
  if (glow) {
    const f32 centre[3] = {(x0 + x1) * 0.5f, (y0 + y1) * 0.5f, depth};
    const f32 a = colour[3];
    // Alpha is multiplied by itself as well: a white glyph at alpha 0.5 hands over 0.5, 0.5, 0.5
    // and 0.25.
    const f32 premultiplied[4] = {colour[0] * a, colour[1] * a, colour[2] * a, a * a};
    AddGlowSprite(centre, premultiplied, font, scale);
  }
  cSpriteVertex* v = batch->m_pMapped + batch->m_nQuads * 6;
  // The two triangles share the edge from the upper right to the lower left corner; a triangle
  // list has to repeat both of those vertices.
  PutVertex(v + 0, x0, y0, depth, colour, u0, 0.0f);
  PutVertex(v + 1, x1, y0, depth, colour, u1, 0.0f);
  PutVertex(v + 2, x0, y1, depth, colour, u0, 1.0f);
  PutVertex(v + 3, x1, y0, depth, colour, u1, 0.0f);
  PutVertex(v + 4, x1, y1, depth, colour, u1, 1.0f);
  PutVertex(v + 5, x0, y1, depth, colour, u0, 1.0f);
  ++batch->m_nQuads;
}
}  // namespace

// x and y go in as the start and come back as the position after the last glyph. n counts
// typewriter units, and glyphs beyond revealCount are still laid out though not drawn, so a word
// wraps as a whole even while only its first letters show.
void EmitTextQuads(const char* text, cGlyphBatch* batch, i32 font, f32* x, f32* y, f32 rightEdge, f32 depth,
                   f32 scale, const f32 colour[4], i32 revealCount, u32 flags, bool* notAtPause) {
  if (notAtPause != nullptr) *notAtPause = true;
  if (text == nullptr || batch == nullptr || !IsFontIndex(font)) return;
  const cFontMetrics& m = g_aFonts[font];
  const f32 W = f32(BackBufferWidth()), H = f32(BackBufferHeight());
  const f32 pixel = scale / W, lineHeight = f32(m.m_nLineHeight) * scale / H;
  const bool centred = (flags & TEXT_FLAG_CENTRED) != 0, glow = (flags & TEXT_FLAG_NO_GLOW) == 0;
  const f32 leftMargin = *x;
  if (centred) *x += f32((i32(W) - MeasureTextWidth(text, 0, font, true)) / 2) / W;

  f32 current[4] = {colour[0], colour[1], colour[2], colour[3]};
  bool flashing = false, wordStart = true;
  i32 cursor = 0, n = 0, slot = -1;
  for (;;) {
    const i32 glyphStart = cursor;
    i32 code = ReadNextGlyph(text, &cursor, current, colour, &flashing, &slot);
    if (code == GLYPH_END) break;
    if (code == GLYPH_PAUSE) {
      // The last write wins. With three glyphs before a pause and more text after it, a
      // revealCount from 4 to 53 leaves false here, and from 54 on the next glyph sets true again.
      if (n < revealCount && notAtPause != nullptr) *notAtPause = false;
      n += PAUSE_GLYPH_LENGTH;
      continue;
    }
    if (n < revealCount && notAtPause != nullptr) *notAtPause = true;
    ++n;
    // This stands before the space, flag and line break tests, so the cursor also replaces one of
    // those. RenderScreenTexts passes 32767, more units than a queued text can hold, so no cursor
    // appears there.
    if (n == revealCount && !centred) code = GLYPH_CONTINUE;  // the typewriter cursor
    if (code == GLYPH_SPACE) {
      *x += f32(m.m_nSpaceWidth) * pixel;
      wordStart = true;
      continue;
    }
    if (code == GLYPH_FLAG) {
      const f32 left = *x;
      *x += f32(m.m_nFlagWidth) * pixel;
      // x has already moved on, so a flag that is not yet revealed or has no valid player still
      // leaves its gap.
      if (n <= revealCount && slot >= 0 && slot < i32(PLAYER_COUNT))
        QueueFlagIconBox(i32(g_aPlayers[slot].m_nFlagPicture), left, *x, *y + 0.1f * lineHeight, *y + 0.9f * lineHeight,
                         1.0f, 1.0f);
      continue;
    }
    if (code == GLYPH_LINE_BREAK) {
      *x = leftMargin;
      *y += lineHeight;
      wordStart = true;
      continue;
    }
    const i32 g = GetDrawnGlyph(font, code);
    const i32 edge = g_aFontGlyphEdges[font][g], next = g_aFontGlyphEdges[font][g + 1];
    if (wordStart) {
      // The whole word, its first glyph included, must fit; a word at the margin stays there.
      const f32 wordWidth = f32(MeasureTextWidth(text, glyphStart, font, false)) * pixel;
      if (*x + wordWidth > rightEdge && *x > leftMargin) {
        *x = leftMargin;
        *y += lineHeight;
      }
      wordStart = false;
    }
    const f32 right = *x + f32(next - edge) * pixel;
    if (n <= revealCount) {
      const f32 tw = f32(m.m_nTextureWidth);
      // Half a texel is taken off both sides to keep sampling inside the glyph: edges 100 and 110
      // in a texture 512 wide give u from 100.5 / 512 to 109.5 / 512.
      EmitGlyphQuad(batch, *x, *y, right, *y + lineHeight, (f32(edge) + 0.5f) / tw, (f32(next) - 0.5f) / tw, depth, scale,
                    current, font, glow);
    }
    *x = right + f32(m.m_nLetterSpacing) * pixel;
  }
}
