// telvaro_flaggen: the flags sheet (1024 x 1024). Cells 0-15 are 128 pixels, 8 a row; the cells from 16
// on are 64 pixels, 16 a row, from y = 256. Each flag fills its whole cell (the globes and tiles read a
// little past the flag's 125 or 61 pixels); the lower half repeats the upper half for the tile flags.
// Country flags come from flag-icons (square versions) through rsvg-convert; the nations without a
// country, the neutral and empty cells and the nuclear blink are drawn here. The sheet is read back
// through the game's texture loader.
//   telvaro_flaggen <rsvg-convert> <flag-icons 1x1 folder> <scratch folder> <flags_sheet.dds>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gpu/texture_loader.h"
#include "tools/globegen/image_files.h"

namespace {

constexpr int kSheet = 1024;
constexpr int kCellCount = 80;  // 16 large, 64 small in the upper half

// The flag cell of each nation, as the nations table gives it; "" for our own.
struct sCellSource {
  int cell;
  const char* code;
};
const sCellSource kCountryCells[] = {
    {0, "us"},  {2, "gb"},  {3, "cn"},  {4, "ca"},  {5, "au"},  {6, "br"},  {16, "nl"}, {17, "fr"},
    {18, "de"}, {19, "ae"}, {20, "ru"}, {21, "jp"}, {24, "it"}, {25, "es"}, {26, "cu"}, {27, "co"},
    {28, "ar"}, {29, "cl"}, {30, "in"}, {31, "bd"}, {32, "kp"}, {33, "th"}, {34, "sg"}, {35, "id"},
    {36, "ph"}, {37, "no"}, {38, "se"}, {39, "fi"}, {40, "tw"}, {41, "pa"}, {42, "do"}, {43, "dk"},
    {44, "pl"}, {45, "tr"}, {46, "rs"}, {47, "ma"}, {48, "dz"}, {49, "ly"}, {50, "eg"}, {51, "il"},
    {52, "ie"}, {53, "pt"}, {54, "sa"}, {55, "za"}, {56, "is"}, {57, "gr"}, {58, "ir"}, {59, "iq"},
    {60, "sd"}, {61, "ci"}, {62, "ng"}, {63, "pk"}, {64, "vn"}, {65, "kr"}, {66, "cd"}, {67, "ke"},
    {68, "gb-sct"},
};
constexpr int kCellTheSouth = 1, kCellRogue = 7, kCellNoNation = 22, kCellNeutral = 23, kCellBlink = 69;

struct sCellRect {
  int x, y, size;
};
sCellRect CellRect(int cell) {
  if (cell < 16) return {(cell % 8) * 128, (cell / 8) * 128, 128};
  const int j = cell - 16;
  return {(j % 16) * 64, 256 + (j / 16) * 64, 64};
}

struct sRgba {
  uint8_t r, g, b, a;
};
using tPaint = sRgba (*)(double u, double v);  // u, v in 0..1 across the cell, v down

// Our own flags: simple designs of our own.
sRgba TheSouth(double u, double v) {
  // Grey-blue field, a white band and a red star-like diamond.
  const double du = std::fabs(u - 0.5), dv = std::fabs(v - 0.5);
  if (du + dv < 0.22) return {200, 40, 40, 255};
  if (std::fabs(v - 0.5) < 0.08) return {235, 235, 225, 255};
  return {70, 90, 130, 255};
}
sRgba Rogue(double u, double v) {
  // Black with a dull red saltire.
  if (std::fabs(u - v) < 0.07 || std::fabs(u + v - 1) < 0.07) return {150, 20, 20, 255};
  return {20, 20, 22, 255};
}
sRgba NoNation(double u, double v) {
  // Plain grey with a faint frame.
  if (u < 0.05 || u > 0.95 || v < 0.05 || v > 0.95) return {110, 110, 110, 255};
  return {150, 150, 150, 255};
}
sRgba Neutral(double u, double v) {
  (void)u;
  (void)v;
  return {240, 240, 240, 255};
}
sRgba Blink(double u, double v) {
  // Red and white quarters: the shell of a blinking flag globe.
  return ((u < 0.5) != (v < 0.5)) ? sRgba{230, 30, 30, 255} : sRgba{250, 250, 250, 255};
}

void PaintCell(std::vector<uint8_t>& sheet, int cell, tPaint paint) {
  const sCellRect r = CellRect(cell);
  for (int y = 0; y < r.size; ++y)
    for (int x = 0; x < r.size; ++x) {
      const sRgba c = paint((x + 0.5) / r.size, (y + 0.5) / r.size);
      uint8_t* p = &sheet[(size_t(r.y + y) * kSheet + r.x + x) * 4];
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
      p[3] = c.a;
    }
}

// Runs rsvg-convert with a fixed argument list (no shell).
bool RenderSvg(const std::string& rsvg, const std::string& svg, const std::string& png, int size) {
  const std::string s = std::to_string(size);
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    execl(rsvg.c_str(), rsvg.c_str(), "-w", s.c_str(), "-h", s.c_str(), "-f", "png", "-o", png.c_str(), svg.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

uint32_t Be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }

// Decodes the PNGs rsvg-convert writes: 8-bit RGB or RGBA, not interlaced, filters 0-4; gives RGBA.
bool DecodePng(const std::vector<uint8_t>& f, int size, std::vector<uint8_t>* rgba, std::string* why) {
  static const uint8_t kSig[8] = {137, 80, 78, 71, 13, 10, 26, 10};
  if (f.size() < 8 || std::memcmp(f.data(), kSig, 8) != 0) return *why = "not a PNG", false;
  std::vector<uint8_t> z;
  uint32_t w = 0, h = 0, bpp = 0;
  for (size_t p = 8; p + 12 <= f.size();) {
    const uint32_t len = Be32(&f[p]);
    if (p + 12 + size_t(len) > f.size()) return *why = "cut chunk", false;
    const char* type = reinterpret_cast<const char*>(&f[p + 4]);
    const uint8_t* d = &f[p + 8];
    if (std::memcmp(type, "IHDR", 4) == 0) {
      if (len < 13) return *why = "short header", false;
      w = Be32(d);
      h = Be32(d + 4);
      if (d[8] != 8 || (d[9] != 6 && d[9] != 2) || d[12] != 0) return *why = "not 8-bit RGB or RGBA", false;
      bpp = d[9] == 6 ? 4 : 3;
    } else if (std::memcmp(type, "IDAT", 4) == 0) {
      z.insert(z.end(), d, d + len);
    }
    p += 12 + size_t(len);
  }
  if (int(w) != size || int(h) != size || bpp == 0) return *why = "wrong size", false;
  const size_t stride = size_t(w) * bpp;
  std::vector<uint8_t> raw((stride + 1) * h);
  uLongf rawLen = raw.size();
  if (uncompress(raw.data(), &rawLen, z.data(), z.size()) != Z_OK || rawLen != raw.size())
    return *why = "bad image data", false;
  std::vector<uint8_t> px(stride * h, 0);
  for (uint32_t y = 0; y < h; ++y) {
    const uint8_t filter = raw[y * (stride + 1)];
    const uint8_t* in = &raw[y * (stride + 1) + 1];
    uint8_t* out = &px[y * stride];
    const uint8_t* up = y > 0 ? &px[(y - 1) * stride] : nullptr;
    for (size_t i = 0; i < stride; ++i) {
      const int a = i >= bpp ? out[i - bpp] : 0, b = up ? up[i] : 0, c = (up && i >= bpp) ? up[i - bpp] : 0;
      int pred = 0;
      switch (filter) {
        case 0: pred = 0; break;
        case 1: pred = a; break;
        case 2: pred = b; break;
        case 3: pred = (a + b) / 2; break;
        case 4: {
          const int pp = a + b - c, pa = std::abs(pp - a), pb = std::abs(pp - b), pc = std::abs(pp - c);
          pred = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
          break;
        }
        default: return *why = "bad filter", false;
      }
      out[i] = uint8_t(in[i] + pred);
    }
  }
  rgba->assign(size_t(w) * h * 4, 255);
  for (size_t i = 0; i < size_t(w) * h; ++i)
    for (uint32_t c = 0; c < bpp; ++c) (*rgba)[4 * i + c] = px[bpp * i + c];
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: telvaro_flaggen <rsvg-convert> <flag-icons 1x1 folder> <scratch folder> <flags_sheet.dds>\n");
    return 2;
  }
  const auto t0 = std::chrono::steady_clock::now();
  const std::string rsvg = argv[1], svgs = argv[2], scratch = argv[3], out = argv[4];
  std::vector<uint8_t> sheet(size_t(kSheet) * kSheet * 4, 0);
  // Unused cells show the neutral flag, so no lookup ever lands on nothing.
  for (int cell = 0; cell < kCellCount; ++cell) PaintCell(sheet, cell, Neutral);
  PaintCell(sheet, kCellTheSouth, TheSouth);
  PaintCell(sheet, kCellRogue, Rogue);
  PaintCell(sheet, kCellNoNation, NoNation);
  PaintCell(sheet, kCellNeutral, Neutral);
  PaintCell(sheet, kCellBlink, Blink);
  int failures = 0;
  for (const sCellSource& s : kCountryCells) {
    const sCellRect r = CellRect(s.cell);
    const std::string svg = svgs + "/" + s.code + ".svg", png = scratch + "/" + s.code + ".png";
    std::vector<uint8_t> bytes, rgba;
    std::string why;
    if (!RenderSvg(rsvg, svg, png, r.size) || !imagefiles::ReadFile(png, &bytes) || !DecodePng(bytes, r.size, &rgba, &why)) {
      std::fprintf(stderr, "flaggen: the flag %s (cell %d) could not be rendered%s%s\n", svg.c_str(), s.cell,
                   why.empty() ? "" : ": ", why.c_str());
      ++failures;
      continue;
    }
    for (int y = 0; y < r.size; ++y) {
      uint8_t* row = &sheet[(size_t(r.y + y) * kSheet + r.x) * 4];
      const uint8_t* src = &rgba[size_t(y) * r.size * 4];
      // Flags are opaque: a transparent corner of an SVG shows white.
      for (int x = 0; x < r.size * 4; x += 4) {
        const int a = src[x + 3];
        for (int c = 0; c < 3; ++c) row[x + c] = uint8_t((src[x + c] * a + 255 * (255 - a)) / 255);
        row[x + 3] = 255;
      }
    }
  }
  // The lower half repeats the upper half: the tile flags.
  std::memcpy(&sheet[size_t(kSheet) * 512 * 4], sheet.data(), size_t(kSheet) * 512 * 4);
  std::string err;
  if (failures > 0 || !imagefiles::WriteDds(out, kSheet, kSheet, imagefiles::DDS_RGBA8_UNORM, sheet, &err)) {
    if (!err.empty()) std::fprintf(stderr, "flaggen: %s\n", err.c_str());
    return 1;
  }
  std::vector<uint8_t> file;
  sGpuTextureLoadInfo info;
  info.m_nMipLevels = 1;
  sGpuImage image;
  if (!imagefiles::ReadFile(out, &file) || GpuFailed(GpuDecodeTextureFile(file.data(), file.size(), info, &image)) ||
      image.m_nWidth != kSheet || image.m_nHeight != kSheet) {
    std::fprintf(stderr, "flaggen: the texture loader refuses %s\n", out.c_str());
    return 1;
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  std::printf("flaggen: flags_sheet.dds 1024x1024, %zu country flags (%.0f ms)\n",
              sizeof(kCountryCells) / sizeof(kCountryCells[0]), ms);
  return 0;
}
