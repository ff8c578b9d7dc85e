/*
 * Builds a PNG in memory from RGB or RGBA pixels and optionally writes it to a file. EncodeRgbPng
 * checks the picture, drops alpha, compresses the rows and wraps them in chunks. The file writers
 * finish encoding before they open the path, so a refused picture leaves an existing file
 * untouched.
 */
#include "core/png_writer.h"

#include <zlib.h>

#include <cstdio>

namespace {

// Highest byte first, as PNG requires: 800 becomes 00 00 03 20.
void PutBE32(std::vector<u8>& out, u32 v) {
  for (int i = 3; i >= 0; --i) out.push_back(u8(v >> (8 * i)));
}

void PutChunk(std::vector<u8>& out, const char* type, const u8* data, size_t size) {
  PutBE32(out, u32(size));
  // Marks the start of the chunk type, because the checksum covers type and data but not the
  // length.
  const size_t body = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data, data + size);
  PutBE32(out, u32(crc32(0, out.data() + body, uInt(size + 4))));
}

bool WritePngFile(const std::string& path, i32 width, i32 height, i32 channels, const std::vector<u8>& pixels) {
  std::vector<u8> png;
  if (!EncodeRgbPng(width, height, channels, pixels, &png)) return false;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  // fclose comes first so the file is closed even after a short write, and a failed final flush
  // counts too.
  return std::fclose(f) == 0 && ok;
}

}  // namespace

bool EncodeRgbPng(i32 width, i32 height, i32 channels, const std::vector<u8>& pixels, std::vector<u8>* out) {
  out->clear();
  // A picture up to 16384 pixels on a side keeps every size below within 32 bits.
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384 || (channels != 3 && channels != 4)) return false;
  const size_t w = size_t(width), h = size_t(height), c = size_t(channels);
  if (pixels.size() < w * h * c) return false;
  std::vector<u8> raw;
  raw.reserve((w * 3 + 1) * h);
  for (size_t y = 0; y < h; ++y) {
    // Each row starts with its filter type; 0 means unfiltered.
    raw.push_back(0);
    const u8* row = pixels.data() + y * w * c;
    for (size_t x = 0; x < w; ++x) raw.insert(raw.end(), row + x * c, row + x * c + 3);
  }
  // zlen goes in as the worst-case size and comes back as the real one, hence the resize
  // afterwards.
  uLongf zlen = compressBound(uLong(raw.size()));
  std::vector<u8> z(zlen);
  if (compress2(z.data(), &zlen, raw.data(), uLong(raw.size()), 6) != Z_OK) return false;
  z.resize(zlen);
  *out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<u8> ihdr;
  PutBE32(ihdr, u32(width));
  PutBE32(ihdr, u32(height));
  // 8 bits per sample, colour type 2 (RGB), then standard compression, standard filtering and no
  // interlacing.
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
  PutChunk(*out, "IHDR", ihdr.data(), ihdr.size());
  PutChunk(*out, "IDAT", z.data(), z.size());
  PutChunk(*out, "IEND", nullptr, 0);
  return true;
}

bool WriteRgbPng(const std::string& path, i32 width, i32 height, const std::vector<u8>& rgb) {
  return WritePngFile(path, width, height, 3, rgb);
}

bool WriteRgbaPng(const std::string& path, i32 width, i32 height, const std::vector<u8>& rgba) {
  return WritePngFile(path, width, height, 4, rgba);
}
