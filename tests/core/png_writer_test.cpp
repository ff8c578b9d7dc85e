// The shared PNG writer: the chunks, their checksums and the pixels read back through zlib.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/png_writer.h"

namespace {

// PNG stores its integers with the most significant byte first.
u32 BE32(const std::vector<u8>& b, size_t at) {
  return (u32(b[at]) << 24) | (u32(b[at + 1]) << 16) | (u32(b[at + 2]) << 8) | u32(b[at + 3]);
}

struct sChunk {
  std::string type;
  std::vector<u8> data;
};

// Splits a PNG into its chunks, checking each checksum.
std::vector<sChunk> Chunks(const std::vector<u8>& png) {
  std::vector<sChunk> out;
  size_t at = 8;
  // A chunk has 12 bytes besides its data: length, type and checksum, 4 each. The loop starts
  // after the 8-byte signature.
  while (at + 12 <= png.size()) {
    const u32 n = BE32(png, at);
    EXPECT_LE(at + 12 + n, png.size());
    // The checksum covers the type and the data but not the length, hence the start at + 4 and the
    // n + 4 bytes.
    EXPECT_EQ(BE32(png, at + 8 + n), u32(crc32(0, png.data() + at + 4, uInt(n + 4))));
    out.push_back({std::string(reinterpret_cast<const char*>(png.data() + at + 4), 4),
                   std::vector<u8>(png.begin() + long(at + 8), png.begin() + long(at + 8 + n))});
    at += 12 + n;
  }
  // Fails if bytes too few to form a chunk are left at the end.
  EXPECT_EQ(at, png.size());
  return out;
}

TEST(PngWriter, RgbaAndRgbPicturesDecodeToTheirRgbRows) {
  const i32 w = 3, h = 2;
  std::vector<u8> rgba, rgb;
  for (i32 i = 0; i < w * h; ++i) {
    const u8 px[4] = {u8(i * 40), u8(255 - i), u8(i * 7), u8(i)};
    rgba.insert(rgba.end(), px, px + 4);
    rgb.insert(rgb.end(), px, px + 3);
  }
  // Both inputs must give the same RGB rows: the fourth channel is dropped, not blended in.
  for (i32 channels : {3, 4}) {
    std::vector<u8> png;
    ASSERT_TRUE(EncodeRgbPng(w, h, channels, channels == 4 ? rgba : rgb, &png));
    ASSERT_EQ(std::memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8), 0);
    const std::vector<sChunk> chunks = Chunks(png);
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].type, "IHDR");
    EXPECT_EQ(chunks[1].type, "IDAT");
    EXPECT_EQ(chunks[2].type, "IEND");
    EXPECT_EQ(BE32(chunks[0].data, 0), u32(w));
    EXPECT_EQ(BE32(chunks[0].data, 4), u32(h));
    EXPECT_EQ(chunks[0].data[8], 8);  // bit depth
    EXPECT_EQ(chunks[0].data[9], 2);  // RGB
    // Each row is one filter byte and 3 bytes per pixel, here 2 * (1 + 9) = 20 bytes.
    std::vector<u8> raw(size_t(h) * (1 + 3 * w));
    uLongf len = uLongf(raw.size());
    ASSERT_EQ(uncompress(raw.data(), &len, chunks[1].data.data(), uLong(chunks[1].data.size())), Z_OK);
    ASSERT_EQ(len, raw.size());
    for (i32 y = 0; y < h; ++y) {
      EXPECT_EQ(raw[size_t(y) * (1 + 3 * w)], 0) << "row " << y << " has no filter";
      EXPECT_EQ(std::memcmp(&raw[size_t(y) * (1 + 3 * w) + 1], &rgb[size_t(y) * 3 * w], size_t(3 * w)), 0);
    }
  }
}

TEST(PngWriter, RefusesPicturesItCannotEncode) {
  const std::vector<u8> four(16, 0);
  // Starts non-empty, so the check below shows that a refusal clears the output.
  std::vector<u8> png = {1};
  // The input has 16 bytes, enough for 2 x 2 with 4 channels; 3 x 2 would need 24.
  struct {
    i32 w, h, channels;
  } const cases[] = {{0, 1, 4}, {1, 0, 4}, {-2, 2, 4}, {2, 2, 2}, {3, 2, 4}, {20000, 1, 3}};
  for (const auto& c : cases) {
    EXPECT_FALSE(EncodeRgbPng(c.w, c.h, c.channels, four, &png)) << c.w << "x" << c.h << "x" << c.channels;
    EXPECT_TRUE(png.empty());
  }
  // The picture itself is valid here, so the failure comes from the folder that does not exist.
  EXPECT_FALSE(WriteRgbaPng("/nonexistent-folder/x.png", 2, 2, four));
}

}  // namespace
