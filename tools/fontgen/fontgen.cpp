// telvaro_fontgen: renders the game's four bitmap fonts from DejaVu Sans with FreeType, draws their
// icon glyphs, and writes the glyph edge table that the text layout reads.
//   telvaro_fontgen --edges <out.cpp> <DejaVuSans.ttf> <DejaVuSans-Bold.ttf>
//   telvaro_fontgen --fonts <textures folder> <preview folder> <DejaVuSans.ttf> <DejaVuSans-Bold.ttf>
// Both modes lay the fonts out alike, so the table always matches the textures. A font is one row of
// glyphs side by side, white, with the coverage in alpha; each cell is the glyph's advance plus the
// pixels that the font's letter spacing takes back, split between its two sides.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/png_writer.h"
#include "platform/gpu/texture_loader.h"
#include "tools/globegen/image_files.h"

namespace {

constexpr int GLYPH_CODES = 200;

struct cFontSpec {
  const char* file;
  int textureWidth;
  int lineHeight;
  int pad;       // what the letter spacing takes back (its negative)
  int lastCode;  // the last glyph with a width
  int given[4];  // the edges of codes 33 to 36
};

const cFontSpec kFonts[4] = {
    {"font.dds", 2400, 20, 2, 160, {0, 6, 15, 32}},
    {"minifont.dds", 2400, 14, 0, 137, {0, 4, 11, 23}},
    {"largefont.dds", 4800, 60, 0, 131, {0, 16, 40, 88}},
    {"font_slightlybigger.dds", 3600, 30, 1, 160, {0, 7, 18, 42}},
};

int g_nFailures = 0;
void Fail(const std::string& what) {
  std::fprintf(stderr, "fontgen: %s\n", what.c_str());
  ++g_nFailures;
}

// A coverage picture of one glyph, width × height bytes.
struct cBitmap {
  int w = 0, h = 0;
  std::vector<float> a;
  float At(int x, int y) const { return x < 0 || y < 0 || x >= w || y >= h ? 0.0f : a[size_t(y) * w + x]; }
};

struct cGlyph {
  int code = 0;
  int contentWidth = 0;  // the advance: what the glyph takes in a line
  cBitmap ink;           // contentWidth wide (or narrower), lineHeight high, placed at the content's left
  int inkLeft = 0;       // x of the ink inside the content
};

// ---------------------------------------------------------------------------------------------
// Shapes for the icons, as coverage functions sampled 4 × 4 per pixel.

using cShape = std::function<float(float, float)>;  // 1 inside, 0 outside (hard edges)

cShape Disc(float cx, float cy, float r) {
  return [=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r ? 1.0f : 0.0f; };
}
cShape Box(float x0, float y0, float x1, float y1, float radius = 0) {
  return [=](float x, float y) {
    if (x < x0 || x > x1 || y < y0 || y > y1) return 0.0f;
    const float cx = std::clamp(x, x0 + radius, x1 - radius), cy = std::clamp(y, y0 + radius, y1 - radius);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius ? 1.0f : 0.0f;
  };
}
cShape Polygon(std::vector<float> pts) {
  return [=](float x, float y) {
    bool in = false;
    const size_t n = pts.size() / 2;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
      const float xi = pts[2 * i], yi = pts[2 * i + 1], xj = pts[2 * j], yj = pts[2 * j + 1];
      if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
    }
    return in ? 1.0f : 0.0f;
  };
}
cShape Union(std::vector<cShape> s) {
  return [=](float x, float y) {
    for (const cShape& f : s)
      if (f(x, y) > 0) return 1.0f;
    return 0.0f;
  };
}
cShape Minus(cShape a, cShape b) {
  return [=](float x, float y) { return a(x, y) > 0 && b(x, y) <= 0 ? 1.0f : 0.0f; };
}
cShape Ring(float cx, float cy, float r, float t) { return Minus(Disc(cx, cy, r), Disc(cx, cy, r - t)); }
cShape Outline(float x0, float y0, float x1, float y1, float radius, float t) {
  return Minus(Box(x0, y0, x1, y1, radius), Box(x0 + t, y0 + t, x1 - t, y1 - t, std::max(0.0f, radius - t)));
}

cBitmap Rasterise(int w, int h, const cShape& shape) {
  cBitmap b;
  b.w = w;
  b.h = h;
  b.a.assign(size_t(w) * h, 0.0f);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float sum = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) sum += shape(x + (sx + 0.5f) / 4, y + (sy + 0.5f) / 4);
      b.a[size_t(y) * w + x] = sum / 16;
    }
  return b;
}

// ---------------------------------------------------------------------------------------------
// FreeType text.

struct cFace {
  FT_Face face = nullptr;
  int ppem = 0;
};

FT_Library g_Ft = nullptr;

// A rendered letter string as coverage, its ink box aligned so that (0,0) is the pen at the baseline.
struct cInk {
  int left = 0, top = 0;  // ink offset from the pen and above the baseline
  cBitmap bmp;
  int advance = 0;
};

cInk RenderChar(const cFace& f, int code) {
  cInk out;
  FT_Set_Pixel_Sizes(f.face, 0, FT_UInt(f.ppem));
  if (FT_Load_Char(f.face, FT_ULong(code), FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) return out;
  const FT_GlyphSlot g = f.face->glyph;
  out.left = g->bitmap_left;
  out.top = g->bitmap_top;
  out.advance = int((g->advance.x + 32) >> 6);
  out.bmp.w = int(g->bitmap.width);
  out.bmp.h = int(g->bitmap.rows);
  out.bmp.a.resize(size_t(out.bmp.w) * out.bmp.h);
  for (int y = 0; y < out.bmp.h; ++y)
    for (int x = 0; x < out.bmp.w; ++x) out.bmp.a[size_t(y) * out.bmp.w + x] = g->bitmap.buffer[y * g->bitmap.pitch + x] / 255.0f;
  return out;
}

// A short label ("LB", "A") centred on (cx, cy) in a bitmap of w × h, at the face's size.
cBitmap RenderLabel(const cFace& f, const char* label, int w, int h, float cx, float cy) {
  std::vector<cInk> inks;
  int width = 0, top = 0, bottom = 0;
  for (const char* p = label; *p; ++p) {
    inks.push_back(RenderChar(f, *p));
    width += inks.back().advance;
    top = std::max(top, inks.back().top);
    bottom = std::max(bottom, inks.back().bmp.h - inks.back().top);
  }
  cBitmap b;
  b.w = w;
  b.h = h;
  b.a.assign(size_t(w) * h, 0.0f);
  int pen = int(std::lround(cx - width * 0.5f));
  const int baseline = int(std::lround(cy + (top - bottom) * 0.5f));
  for (const cInk& ink : inks) {
    for (int y = 0; y < ink.bmp.h; ++y)
      for (int x = 0; x < ink.bmp.w; ++x) {
        const int px = pen + ink.left + x, py = baseline - ink.top + y;
        if (px >= 0 && py >= 0 && px < w && py < h) b.a[size_t(py) * w + px] = std::max(b.a[size_t(py) * w + px], ink.bmp.At(x, y));
      }
    pen += ink.advance;
  }
  return b;
}

cBitmap Cut(const cBitmap& a, const cBitmap& b) {
  cBitmap r = a;
  for (size_t i = 0; i < r.a.size(); ++i) r.a[i] = std::max(0.0f, a.a[i] * (1.0f - b.a[i]));
  return r;
}
cBitmap Add(const cBitmap& a, const cBitmap& b) {
  cBitmap r = a;
  for (size_t i = 0; i < r.a.size(); ++i) r.a[i] = std::min(1.0f, a.a[i] + b.a[i]);
  return r;
}

// ---------------------------------------------------------------------------------------------
// The icons. s is the line height; every icon fills the line's height with a margin.

cGlyph Icon(int code, int w, const cBitmap& b) {
  cGlyph g;
  g.code = code;
  g.contentWidth = w;
  g.ink = b;
  return g;
}

// A letter knocked out of a filled disc: the face buttons.
cGlyph FaceButton(int code, const cFace& bold, int s, const char* letter) {
  const int w = s;
  const float c = s * 0.5f, r = s * 0.45f;
  cFace small = bold;
  small.ppem = std::max(6, int(s * 0.62f));
  return Icon(code, w, Cut(Rasterise(w, s, Disc(c, c, r)), RenderLabel(small, letter, w, s, c, c)));
}

cGlyph ShoulderOrTrigger(int code, const cFace& bold, int s, const char* label, bool trigger) {
  const int w = int(s * 1.5f);
  const float m = s * 0.08f;
  cShape body = trigger ? Union({Box(m, s * 0.22f, w - m, s - m, s * 0.15f), Box(m + s * 0.12f, m, w - m - s * 0.12f, s * 0.6f, s * 0.3f)})
                        : Box(m, s * 0.2f, w - m, s * 0.8f, s * 0.25f);
  cFace small = bold;
  small.ppem = std::max(6, int(s * 0.45f));
  return Icon(code, w, Cut(Rasterise(w, s, body), RenderLabel(small, label, w, s, w * 0.5f, trigger ? s * 0.6f : s * 0.5f)));
}

// The d-pad: a cross outline with the pressed arm filled (0 up, 1 right, 2 down, 3 left).
cGlyph DPad(int code, int s, int dir) {
  const float c = s * 0.5f, arm = s * 0.46f, half = s * 0.16f, t = std::max(1.0f, s * 0.07f);
  const cShape cross = Union({Box(c - half, c - arm, c + half, c + arm, 1), Box(c - arm, c - half, c + arm, c + half, 1)});
  const cShape inner = Union({Box(c - half + t, c - arm + t, c + half - t, c + arm - t), Box(c - arm + t, c - half + t, c + arm - t, c + half - t)});
  cShape pressed;
  switch (dir) {
    case 0: pressed = Box(c - half, c - arm, c + half, c - half); break;
    case 1: pressed = Box(c + half, c - half, c + arm, c + half); break;
    case 2: pressed = Box(c - half, c + half, c + half, c + arm); break;
    default: pressed = Box(c - arm, c - half, c - half, c + half); break;
  }
  const cShape outline = Minus(cross, inner);
  return Icon(code, s, Rasterise(s, s, [=](float x, float y) {
                return outline(x, y) > 0 || (pressed(x, y) > 0 && cross(x, y) > 0) ? 1.0f : 0.0f;
              }));
}

cGlyph Stick(int code, const cFace& bold, int s, const char* label, bool pressed) {
  const float c = s * 0.5f;
  cFace small = bold;
  small.ppem = std::max(6, int(s * (pressed ? 0.42f : 0.55f)));
  const cBitmap ring = Rasterise(s, s, Ring(c, c, s * 0.46f, std::max(1.0f, s * 0.09f)));
  if (!pressed) return Icon(code, s, Add(ring, RenderLabel(small, label, s, s, c, c)));
  const cBitmap disc = Rasterise(s, s, Disc(c, c, s * 0.34f));
  return Icon(code, s, Add(ring, Cut(disc, RenderLabel(small, label, s, s, c, c))));
}

// A mouse with one part filled: 0 left, 1 middle (wheel press), 2 right, 3 the wheel with arrows.
cGlyph Mouse(int code, int s, int part) {
  const float w = s * 0.8f, x0 = (s - w) * 0.5f, x1 = x0 + w, y0 = s * 0.05f, y1 = s * 0.95f, t = std::max(1.0f, s * 0.08f);
  const float cx = s * 0.5f, split = s * 0.42f;
  const cShape body = Box(x0, y0, x1, y1, w * 0.45f);
  const cShape outline = Minus(body, Box(x0 + t, y0 + t, x1 - t, y1 - t, w * 0.45f - t));
  const cShape seam = Union({Box(x0, split - t * 0.5f, x1, split + t * 0.5f), Box(cx - t * 0.5f, y0, cx + t * 0.5f, split)});
  cShape fill = [](float, float) { return 0.0f; };
  if (part == 0) fill = Box(x0, y0, cx, split);
  if (part == 2) fill = Box(cx, y0, x1, split);
  const cShape wheel = Box(cx - s * 0.08f, s * 0.16f, cx + s * 0.08f, s * 0.36f, s * 0.06f);
  if (part == 1 || part == 3) fill = wheel;
  cShape all = [=](float x, float y) {
    return outline(x, y) > 0 || seam(x, y) > 0 || (fill(x, y) > 0 && body(x, y) > 0) ? 1.0f : 0.0f;
  };
  if (part == 3) {
    const cShape up = Polygon({cx, s * 0.52f, cx - s * 0.14f, s * 0.66f, cx + s * 0.14f, s * 0.66f});
    const cShape down = Polygon({cx, s * 0.86f, cx - s * 0.14f, s * 0.72f, cx + s * 0.14f, s * 0.72f});
    const cShape base = all;
    all = [=](float x, float y) { return base(x, y) > 0 || up(x, y) > 0 || down(x, y) > 0 ? 1.0f : 0.0f; };
  }
  return Icon(code, s, Rasterise(s, s, all));
}

// A key cap with an arrow: 0 up, 1 down, 2 left, 3 right.
cGlyph ArrowKey(int code, int s, int dir) {
  const float t = std::max(1.0f, s * 0.08f), m = s * 0.06f, c = s * 0.5f, a = s * 0.24f;
  const cShape cap = Outline(m, m, s - m, s - m, s * 0.18f, t);
  std::vector<float> tri;
  switch (dir) {
    case 0: tri = {c, c - a, c - a, c + a * 0.6f, c + a, c + a * 0.6f}; break;
    case 1: tri = {c, c + a, c - a, c - a * 0.6f, c + a, c - a * 0.6f}; break;
    case 2: tri = {c - a, c, c + a * 0.6f, c - a, c + a * 0.6f, c + a}; break;
    default: tri = {c + a, c, c - a * 0.6f, c - a, c - a * 0.6f, c + a}; break;
  }
  return Icon(code, s, Rasterise(s, s, Union({cap, Polygon(tri)})));
}

// Network glyphs: signal bars, and the same bars struck through.
cGlyph Network(int code, int s, bool lost) {
  const float bw = s * 0.18f, gap = s * 0.1f, x = s * 0.12f, base = s * 0.88f;
  std::vector<cShape> bars;
  for (int i = 0; i < 3; ++i) {
    const float x0 = x + i * (bw + gap);
    bars.push_back(Box(x0, base - s * (0.3f + 0.25f * i), x0 + bw, base));
  }
  cShape all = Union(bars);
  if (lost) {
    const float t = s * 0.09f;
    const cShape slash = Polygon({s * 0.1f, s * 0.9f - t, s * 0.9f - t, s * 0.1f, s * 0.9f, s * 0.1f + t, s * 0.1f + t, s * 0.9f});
    const cShape gapShape = Polygon({s * 0.1f - t, s * 0.9f - 2 * t, s * 0.9f - 2 * t, s * 0.1f - t, s * 0.9f + t, s * 0.1f + 2 * t, s * 0.1f + 2 * t, s * 0.9f + t});
    const cShape bars2 = all;
    all = [=](float px, float py) { return slash(px, py) > 0 || (bars2(px, py) > 0 && gapShape(px, py) <= 0) ? 1.0f : 0.0f; };
  }
  return Icon(code, s, Rasterise(s, s, all));
}

// The continue glyph: a right-pointing triangle.
cGlyph Continue(int s) {
  const float c = s * 0.5f;
  return Icon(127, int(s * 0.8f), Rasterise(int(s * 0.8f), s, Polygon({s * 0.12f, c - s * 0.3f, s * 0.7f, c, s * 0.12f, c + s * 0.3f})));
}

// The small army-type icons of the selection summary (font 1), in the order of their codes.
cGlyph ArmyIcon(int code, int s) {
  const int w = s + 2;
  const float W = float(w), S = float(s);
  cShape shape;
  const cShape hull = Polygon({W * 0.05f, S * 0.62f, W * 0.95f, S * 0.62f, W * 0.8f, S * 0.85f, W * 0.2f, S * 0.85f});
  switch (code) {
    case 128:  // infantry: a soldier
    case 135:  // carried infantry: the soldier on a deck
      shape = Union({Disc(W * 0.5f, S * 0.2f, S * 0.13f), Box(W * 0.38f, S * 0.33f, W * 0.62f, S * 0.64f, 1),
                     Box(W * 0.38f, S * 0.6f, W * 0.47f, S * 0.9f), Box(W * 0.53f, S * 0.6f, W * 0.62f, S * 0.9f)});
      if (code == 135) shape = Union({Disc(W * 0.5f, S * 0.16f, S * 0.11f), Box(W * 0.4f, S * 0.27f, W * 0.6f, S * 0.55f, 1),
                                      Box(W * 0.05f, S * 0.62f, W * 0.95f, S * 0.72f), hull});
      break;
    case 129:  // armor: hull, turret and barrel
      shape = Union({Box(W * 0.05f, S * 0.5f, W * 0.95f, S * 0.85f, S * 0.15f), Box(W * 0.3f, S * 0.28f, W * 0.65f, S * 0.52f, 1),
                     Box(W * 0.6f, S * 0.34f, W * 0.98f, S * 0.42f)});
      break;
    case 130:  // frigate: hull, superstructure and mast
      shape = Union({hull, Box(W * 0.35f, S * 0.4f, W * 0.65f, S * 0.64f), Box(W * 0.47f, S * 0.12f, W * 0.53f, S * 0.42f)});
      break;
    case 131:  // carrier: a long flat deck with an island
      shape = Union({Box(W * 0.0f, S * 0.5f, W * 1.0f, S * 0.62f), hull, Box(W * 0.68f, S * 0.3f, W * 0.82f, S * 0.52f)});
      break;
    case 132:  // transport: hull with a cargo box
      shape = Union({hull, Box(W * 0.2f, S * 0.36f, W * 0.7f, S * 0.64f, 1)});
      break;
    case 133:  // fighter: a delta
      shape = Polygon({W * 0.5f, S * 0.05f, W * 0.92f, S * 0.8f, W * 0.58f, S * 0.7f, W * 0.5f, S * 0.95f, W * 0.42f, S * 0.7f, W * 0.08f, S * 0.8f});
      break;
    default:  // 134 bomber: straight wide wings and a tail
      shape = Union({Box(W * 0.44f, S * 0.05f, W * 0.56f, S * 0.95f, 1), Box(W * 0.0f, S * 0.35f, W * 1.0f, S * 0.5f, 1),
                     Box(W * 0.25f, S * 0.8f, W * 0.75f, S * 0.9f)});
      break;
  }
  return Icon(code, w, Rasterise(w, s, shape));
}

// Small arrows (font 1's last two glyphs): up and right.
cGlyph SmallArrow(int code, int s, bool right) {
  const float c = s * 0.5f, a = s * 0.32f;
  return Icon(code, s, Rasterise(s, s, right ? Polygon({c + a, c, c - a * 0.7f, c - a, c - a * 0.7f, c + a})
                                             : Polygon({c, c - a, c - a, c + a * 0.7f, c + a, c + a * 0.7f})));
}

// ---------------------------------------------------------------------------------------------
// One font.

struct cFontLayout {
  int edges[GLYPH_CODES] = {};
  std::vector<uint8_t> rgba;  // textureWidth × lineHeight × 4
  int used = 0;               // pixels of the row taken
};

bool BuildFont(int f, FT_Face regular, FT_Face bold, cFontLayout* out) {
  const cFontSpec& spec = kFonts[f];
  const int H = spec.lineHeight;
  // The largest size whose ascent and descent fit the line.
  cFace text{regular, H};
  for (; text.ppem > 4; --text.ppem) {
    FT_Set_Pixel_Sizes(regular, 0, FT_UInt(text.ppem));
    const int asc = int((regular->size->metrics.ascender + 63) >> 6), desc = int((-regular->size->metrics.descender + 63) >> 6);
    if (asc + desc <= H) break;
  }
  FT_Set_Pixel_Sizes(regular, 0, FT_UInt(text.ppem));
  const int baseline = int((regular->size->metrics.ascender + 63) >> 6);
  const cFace boldFace{bold, text.ppem};

  std::vector<cGlyph> glyphs(GLYPH_CODES);
  for (int c = 0; c < GLYPH_CODES; ++c) glyphs[size_t(c)].code = c;
  int clipped = 0;
  for (int c = 33; c <= 125; ++c) {
    const cInk ink = RenderChar(text, c);
    cGlyph& g = glyphs[size_t(c)];
    const int left = std::min(0, ink.left);
    g.contentWidth = std::max(ink.advance, ink.left + ink.bmp.w) - left;
    g.inkLeft = ink.left - left;
    g.ink.w = ink.bmp.w;
    g.ink.h = H;
    g.ink.a.assign(size_t(g.ink.w) * H, 0.0f);
    for (int y = 0; y < ink.bmp.h; ++y)
      for (int x = 0; x < ink.bmp.w; ++x) {
        const int py = baseline - ink.top + y;
        const float v = ink.bmp.At(x, y);
        if (py < 0 || py >= H) {
          if (v > 0) ++clipped;
          continue;
        }
        g.ink.a[size_t(py) * g.ink.w + x] = v;
      }
  }
  if (clipped > 0) Fail(std::string(spec.file) + ": " + std::to_string(clipped) + " ink pixels fall outside the line");
  // The first three printable glyphs keep the widths the layout's tables were made for; the glyph
  // is centred in its cell.
  for (int c = 33; c <= 35; ++c) {
    cGlyph& g = glyphs[size_t(c)];
    const int want = spec.given[c - 32] - spec.given[c - 33] - spec.pad;
    g.inkLeft = std::max(0, (want - g.ink.w) / 2);
    g.contentWidth = want;
  }

  // The icons.
  glyphs[127] = Continue(H);
  if (f == 1) {
    for (int c = 128; c <= 135; ++c) glyphs[size_t(c)] = ArmyIcon(c, H);
    glyphs[136] = SmallArrow(136, H, false);
    glyphs[137] = SmallArrow(137, H, true);
  } else {
    glyphs[128] = FaceButton(128, boldFace, H, "Y");
    glyphs[129] = FaceButton(129, boldFace, H, "X");
    glyphs[130] = FaceButton(130, boldFace, H, "A");
    glyphs[131] = FaceButton(131, boldFace, H, "B");
    if (f != 2) {
      glyphs[132] = ShoulderOrTrigger(132, boldFace, H, "LB", false);
      glyphs[133] = ShoulderOrTrigger(133, boldFace, H, "RB", false);
      glyphs[134] = ShoulderOrTrigger(134, boldFace, H, "LT", true);
      glyphs[135] = ShoulderOrTrigger(135, boldFace, H, "RT", true);
      for (int d = 0; d < 4; ++d) glyphs[size_t(136 + d)] = DPad(136 + d, H, d);
      glyphs[140] = Stick(140, boldFace, H, "L", false);
      glyphs[141] = Stick(141, boldFace, H, "R", false);
      glyphs[142] = Stick(142, boldFace, H, "L3", true);
      glyphs[151] = Mouse(151, H, 0);
      glyphs[152] = Mouse(152, H, 1);
      glyphs[153] = Mouse(153, H, 2);
      glyphs[154] = Mouse(154, H, 3);
      for (int d = 0; d < 4; ++d) glyphs[size_t(155 + d)] = ArrowKey(155 + d, H, d);
      glyphs[159] = Network(159, H, false);
      glyphs[160] = Network(160, H, true);
    }
  }

  // Cells: codes up to the last glyph; codes past it and those without a picture take no room.
  out->rgba.assign(size_t(spec.textureWidth) * H * 4, 0);
  for (size_t i = 0; i < out->rgba.size(); i += 4) out->rgba[i] = out->rgba[i + 1] = out->rgba[i + 2] = 255;
  int x = 0;
  const int padLeft = spec.pad / 2;
  for (int c = 0; c < GLYPH_CODES; ++c) {
    out->edges[c] = x;
    const cGlyph& g = glyphs[size_t(c)];
    if (c < 33 || c > spec.lastCode || g.contentWidth == 0) continue;
    const int cell = g.contentWidth + spec.pad;
    if (x + cell > spec.textureWidth) {
      Fail(std::string(spec.file) + ": the glyphs do not fit the texture's width");
      return false;
    }
    for (int y = 0; y < H; ++y)
      for (int ix = 0; ix < g.ink.w; ++ix) {
        const float v = g.ink.At(ix, y);
        if (v <= 0) continue;
        const int px = x + padLeft + g.inkLeft + ix;
        if (px < x || px >= x + cell) {
          Fail(std::string(spec.file) + ": ink of glyph " + std::to_string(c) + " outside its cell");
          continue;
        }
        out->rgba[(size_t(y) * spec.textureWidth + px) * 4 + 3] = uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
      }
    x += cell;
  }
  out->used = x;
  return true;
}

// The checks every font must pass; the build stops when one fails.
void CheckFont(int f, const cFontLayout& l) {
  const cFontSpec& spec = kFonts[f];
  for (int i = 0; i < 4; ++i)
    if (l.edges[33 + i] != spec.given[i])
      Fail(std::string(spec.file) + ": edge of code " + std::to_string(33 + i) + " is " + std::to_string(l.edges[33 + i]) +
           ", the layout expects " + std::to_string(spec.given[i]));
  for (int c = 1; c < GLYPH_CODES; ++c)
    if (l.edges[c] < l.edges[c - 1]) Fail(std::string(spec.file) + ": edges fall at code " + std::to_string(c));
  if (l.edges[GLYPH_CODES - 1] > spec.textureWidth) Fail(std::string(spec.file) + ": edges beyond the texture");
  for (int c = 33; c <= 125; ++c)
    if (l.edges[c + 1] <= l.edges[c]) Fail(std::string(spec.file) + ": code " + std::to_string(c) + " has no width");
  int last = 0;
  for (int c = 0; c + 1 < GLYPH_CODES; ++c)
    if (l.edges[c + 1] > l.edges[c]) last = c;
  if (last != spec.lastCode) Fail(std::string(spec.file) + ": the last glyph with a width is " + std::to_string(last));
}

// ---------------------------------------------------------------------------------------------
// Output.

void WriteEdgesSource(const std::string& path, const cFontLayout layouts[4]) {
  std::string s =
      "// Generated by tools/fontgen from DejaVu Sans: the left edge of each glyph in the font textures.\n"
      "// A glyph's width is the next code's edge minus its own.\n"
      "#include \"core/types.h\"\n\nextern const i32 g_aFontGlyphEdges[4][200];\nconst i32 g_aFontGlyphEdges[4][200] = {\n";
  for (int f = 0; f < 4; ++f) {
    s += "    {";
    for (int c = 0; c < GLYPH_CODES; ++c) {
      if (c % 20 == 0) s += "\n        ";
      s += std::to_string(layouts[f].edges[c]) + (c + 1 < GLYPH_CODES ? ", " : "");
    }
    s += "},\n";
  }
  s += "};\n";
  // Rewritten only when it changes, so the interface library is not rebuilt for nothing.
  std::vector<uint8_t> old;
  if (imagefiles::ReadFile(path, &old) && std::string(old.begin(), old.end()) == s) return;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(s.data(), 1, s.size(), f) != s.size() || std::fclose(f) != 0) Fail("cannot write " + path);
}

// The strip cut into rows of 400 pixels at twice its size, cells outlined, on a dark ground.
void WritePreview(const std::string& path, int f, const cFontLayout& l) {
  const cFontSpec& spec = kFonts[f];
  const int rowW = 400, scale = spec.lineHeight < 40 ? 3 : 1, H = spec.lineHeight;
  const int rows = (l.used + rowW - 1) / rowW, gap = 4;
  const int W = rowW * scale, PH = rows * (H * scale + gap);
  std::vector<uint8_t> rgb(size_t(W) * PH * 3, 24);
  for (int c = 33; c <= spec.lastCode; ++c) {
    if (l.edges[c + 1] <= l.edges[c]) continue;
    for (int x = l.edges[c]; x < l.edges[c + 1]; ++x)
      for (int y = 0; y < H; ++y) {
        const int row = x / rowW, px = (x % rowW) * scale, py = row * (H * scale + gap) + y * scale;
        const uint8_t a = l.rgba[(size_t(y) * spec.textureWidth + x) * 4 + 3];
        const bool edge = x == l.edges[c];
        for (int sy = 0; sy < scale; ++sy)
          for (int sx = 0; sx < scale; ++sx) {
            uint8_t* p = &rgb[(size_t(py + sy) * W + px + sx) * 3];
            const uint8_t bg = (c & 1) ? 40 : 56;
            p[0] = uint8_t(bg + (255 - bg) * a / 255);
            p[1] = uint8_t(bg + (255 - bg) * a / 255);
            p[2] = uint8_t((edge && sx == 0 ? 160 : bg) + (255 - (edge && sx == 0 ? 160 : bg)) * a / 255);
          }
      }
  }
  if (!WriteRgbPng(path, W, PH, rgb)) Fail("cannot write " + path);
}

// A written texture read back through the game's own loader, at its size.
bool ReadsBack(const std::string& path, int w, int h) {
  std::vector<uint8_t> bytes;
  imagefiles::ReadFile(path, &bytes);
  sGpuTextureLoadInfo info;
  info.m_nMipLevels = 1;
  info.m_eFormat = GPU_FORMAT_R8G8B8A8_UNORM;
  sGpuImage image;
  if (GpuFailed(GpuDecodeTextureFile(bytes.data(), bytes.size(), info, &image)) || int(image.m_nWidth) != w ||
      int(image.m_nHeight) != h) {
    Fail("the texture loader refuses " + path);
    return false;
  }
  return true;
}

void WriteFontTexture(const std::string& folder, int f, const cFontLayout& l) {
  const cFontSpec& spec = kFonts[f];
  const std::string path = folder + "/" + spec.file;
  std::string err;
  if (!imagefiles::WriteDds(path, uint32_t(spec.textureWidth), uint32_t(spec.lineHeight), imagefiles::DDS_RGBA8_UNORM, l.rgba, &err)) {
    Fail(err);
    return;
  }
  if (!ReadsBack(path, spec.textureWidth, spec.lineHeight)) return;
  std::printf("fontgen: %-26s %4dx%-3d %d of %d pixels used\n", spec.file, spec.textureWidth, spec.lineHeight, l.used,
              spec.textureWidth);
}

// The intro's title picture: the game's name in bold capitals over a thin rule that fades at both
// ends, white on clear (the intro tints and fades it). Square, since the intro draws it square.
void WriteLogo(const std::string& folder, FT_Face bold) {
  constexpr int kSize = 512;
  const cFace face{bold, 84};
  cBitmap b = RenderLabel(face, "TELVARO", kSize, kSize, kSize * 0.5f, kSize * 0.46f);
  int inkLeft = kSize, inkRight = -1, inkBottom = -1;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x)
      if (b.At(x, y) > 0.0f) {
        inkLeft = std::min(inkLeft, x);
        inkRight = std::max(inkRight, x);
        inkBottom = std::max(inkBottom, y);
      }
  if (inkRight < 0 || inkLeft < 8 || inkRight > kSize - 8) {
    Fail("the logo's name does not fit its picture");
    return;
  }
  const int ruleTop = inkBottom + 18;
  for (int y = ruleTop; y < ruleTop + 3; ++y)
    for (int x = inkLeft; x <= inkRight; ++x) {
      const float t = float(x - inkLeft) / float(inkRight - inkLeft);
      b.a[size_t(y) * kSize + x] = std::min(1.0f, 4.0f * t * (1.0f - t) * 1.2f);
    }
  std::vector<uint8_t> rgba(size_t(kSize) * kSize * 4);
  for (size_t i = 0; i < b.a.size(); ++i) {
    rgba[i * 4 + 0] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = 255;
    rgba[i * 4 + 3] = uint8_t(std::lround(std::clamp(b.a[i], 0.0f, 1.0f) * 255.0f));
  }
  const std::string path = folder + "/logo.dds";
  std::string err;
  if (!imagefiles::WriteDds(path, kSize, kSize, imagefiles::DDS_RGBA8_UNORM, rgba, &err)) {
    Fail(err);
    return;
  }
  if (!ReadsBack(path, kSize, kSize)) return;
  std::printf("fontgen: %-26s %4dx%-3d\n", "logo.dds", kSize, kSize);
}

}  // namespace

int main(int argc, char** argv) {
  const bool edgesMode = argc == 5 && std::strcmp(argv[1], "--edges") == 0;
  const bool fontsMode = argc == 6 && std::strcmp(argv[1], "--fonts") == 0;
  if (!edgesMode && !fontsMode) {
    std::fprintf(stderr,
                 "usage: telvaro_fontgen --edges <out.cpp> <regular.ttf> <bold.ttf>\n"
                 "       telvaro_fontgen --fonts <textures folder> <preview folder> <regular.ttf> <bold.ttf>\n");
    return 2;
  }
  const char* regularPath = argv[argc - 2];
  const char* boldPath = argv[argc - 1];
  FT_Face regular = nullptr, bold = nullptr;
  if (FT_Init_FreeType(&g_Ft) != 0) {
    std::fprintf(stderr, "fontgen: FreeType cannot start\n");
    return 1;
  }
  if (FT_New_Face(g_Ft, regularPath, 0, &regular) != 0 || FT_New_Face(g_Ft, boldPath, 0, &bold) != 0) {
    std::fprintf(stderr, "fontgen: cannot read the font %s or %s (Debian package fonts-dejavu-core)\n", regularPath, boldPath);
    return 1;
  }
  static cFontLayout layouts[4];
  for (int f = 0; f < 4; ++f) {
    if (!BuildFont(f, regular, bold, &layouts[f])) continue;
    CheckFont(f, layouts[f]);
  }
  if (g_nFailures == 0) {
    if (edgesMode) {
      WriteEdgesSource(argv[2], layouts);
    } else {
      for (int f = 0; f < 4; ++f) {
        WriteFontTexture(argv[2], f, layouts[f]);
        std::string name = kFonts[f].file;
        WritePreview(std::string(argv[3]) + "/" + name.substr(0, name.size() - 4) + "_preview.png", f, layouts[f]);
      }
      WriteLogo(argv[2], bold);
    }
  }
  FT_Done_Face(regular);
  FT_Done_Face(bold);
  FT_Done_FreeType(g_Ft);
  return g_nFailures == 0 ? 0 : 1;
}
