// Texture file decoding: row order, formats and conversions, mip chains, and refusal of bad files.
#include "platform/gpu/texture_loader.h"
#include "tests/gpu/gpu_fixture_local.h"

using namespace gpu_test;

namespace {

// A mip count of 0 asks for the whole chain down to 1x1, and any other count is the number of
// levels to keep, as the mip test below shows.
sGpuTextureLoadInfo Info(eGpuFormat format, u32 mips) {
  sGpuTextureLoadInfo i;
  i.m_eFormat = format;
  i.m_nMipLevels = mips;
  return i;
}

}  // namespace

TEST(TextureDecode, FilesDecodeTopRowFirstInTheRequestedFormat) {
  const std::vector<u8> rgbTop = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30};  // 2 x 2, top row first
  // The same rows stored top first (height -2): the writer's bottom-up rows, read as top-down.
  std::vector<u8> topDownBmp = MakeBmp24(2, 2, {0, 0, 255, 10, 20, 30, 255, 0, 0, 0, 255, 0});
  // Bytes 22 to 25 hold the BMP height as a little-endian signed number, so FE FF FF FF reads as
  // -2. The sign alone tells the decoder not to flip the rows, which is why both BMP cases expect
  // the same texels.
  topDownBmp[22] = 0xFE;
  topDownBmp[23] = topDownBmp[24] = topDownBmp[25] = 0xFF;
  // The expected bytes follow from the conversions. A 24-bit BMP has no alpha, so 255 is filled
  // in. Unsigned 255 is 1.0 and becomes 127 in SNORM, with green, blue and alpha dropped for R8.
  // In the other direction 127 becomes 255, while 0x81 is -127, or -1.0, and clamps to 0.
  struct sCase {
    const char* name;
    std::vector<u8> file;
    eGpuFormat format;
    std::vector<u8> expected;  // mip 0
  } cases[] = {
      {"bottom-up BMP", MakeBmp24(2, 2, rgbTop), GPU_FORMAT_R8G8B8A8_UNORM,
       {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 10, 20, 30, 255}},
      {"top-down BMP", topDownBmp, GPU_FORMAT_R8G8B8A8_UNORM,
       {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 10, 20, 30, 255}},
      {"legacy RGBA DDS", MakeDds(2, 1, {1, 2, 3, 4, 5, 6, 7, 8}, false, 0), GPU_FORMAT_R8G8B8A8_UNORM, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"DX10 BGRA DDS", MakeDds(1, 1, {30, 20, 10, 40}, true, 87), GPU_FORMAT_R8G8B8A8_UNORM, {10, 20, 30, 40}},
      {"DX10 SNORM DDS kept signed", MakeDds(1, 1, {64, 0x81, 0, 127}, true, 31), GPU_FORMAT_R8G8B8A8_SNORM, {64, 0x81, 0, 127}},
      {"DX10 R8 SNORM DDS", MakeDds(2, 1, {0x81, 100}, true, 63), GPU_FORMAT_R8_SNORM, {0x81, 100}},
      {"RGBA DDS red into R8 SNORM", MakeDds(1, 1, {255, 9, 9, 9}, false, 0), GPU_FORMAT_R8_SNORM, {127}},
      {"SNORM DDS into UNORM clamps negatives", MakeDds(1, 1, {127, 0x81, 0, 127}, true, 31), GPU_FORMAT_R8G8B8A8_UNORM, {255, 0, 0, 255}},
  };
  for (const sCase& c : cases) {
    SCOPED_TRACE(c.name);
    sGpuImage image;
    ASSERT_EQ(GpuDecodeTextureFile(c.file.data(), c.file.size(), Info(c.format, 1), &image), GPU_OK);
    EXPECT_EQ(image.m_eFormat, c.format);
    // This has to stop the test on failure, because the next line indexes the first level.
    ASSERT_EQ(image.m_aMips.size(), 1u);
    EXPECT_EQ(image.m_aMips[0], c.expected);
  }
}

TEST(TextureDecode, MissingMipsAreBoxFilteredAndExtraOnesDropped) {
  // 4 x 2 of one file level: the chain is 4x2, 2x1, 1x1.
  std::vector<u8> texels;
  // The top row gets red 0 and the bottom row red 200. Each 2x2 block therefore spans both rows
  // and averages to 100, while the equal green, blue and alpha values must pass through the filter
  // unchanged.
  for (int i = 0; i < 8; ++i) texels.insert(texels.end(), {(u8)(i < 4 ? 0 : 200), 100, 0, 255});
  const std::vector<u8> file = MakeDds(4, 2, texels, false, 0);
  sGpuImage image;
  ASSERT_EQ(GpuDecodeTextureFile(file.data(), file.size(), Info(GPU_FORMAT_R8G8B8A8_UNORM, 0), &image), GPU_OK);
  ASSERT_EQ(image.m_aMips.size(), 3u);
  EXPECT_EQ(image.m_aMips[1].size(), 2u * 1u * 4u);
  EXPECT_EQ(image.m_aMips[1][0], 100);  // (0 + 0 + 200 + 200) / 4
  EXPECT_EQ(image.m_aMips[2], (std::vector<u8>{100, 100, 0, 255}));
  // A file with more levels than asked keeps the first ones.
  std::vector<u8> twoLevels = texels;
  // Eight bytes are the 2x1 level at four bytes a texel. Filtering would give red 100 here, so
  // finding 7 and 8 later proves that the file's own level was used.
  twoLevels.insert(twoLevels.end(), {7, 7, 7, 7, 8, 8, 8, 8});
  const std::vector<u8> withMips = MakeDds(4, 2, twoLevels, false, 0, 2);
  ASSERT_EQ(GpuDecodeTextureFile(withMips.data(), withMips.size(), Info(GPU_FORMAT_R8G8B8A8_UNORM, 0), &image), GPU_OK);
  EXPECT_EQ(image.m_aMips[1], (std::vector<u8>{7, 7, 7, 7, 8, 8, 8, 8}));
  // The same image object is decoded into again, so a size of 1 also shows that levels from the
  // earlier decode do not linger.
  ASSERT_EQ(GpuDecodeTextureFile(withMips.data(), withMips.size(), Info(GPU_FORMAT_R8G8B8A8_UNORM, 1), &image), GPU_OK);
  EXPECT_EQ(image.m_aMips.size(), 1u);
}

TEST(TextureDecode, DamagedOrUnreadableFilesAreRefused) {
  const std::vector<u8> goodDds = MakeDds(2, 2, std::vector<u8>(16, 1), false, 0);
  const std::vector<u8> goodBmp = MakeBmp24(3, 3, std::vector<u8>(27, 1));
  const std::vector<u8> goodDx10 = MakeDds(1, 1, {1, 2, 3, 4}, true, 28);
  // The vector is taken by value, so the good files stay intact and calls can be nested. Four
  // bytes are written little-endian with no range check, so the offset must leave room for them.
  auto patched = [](std::vector<u8> b, size_t at, u32 v) {
    for (int i = 0; i < 4; ++i) b[at + i] = (u8)(v >> (8 * i));
    return b;
  };
  // Each entry damages one property of a file that is otherwise well formed. The huge DDS is 2^20
  // by 2^20 at 4 bytes, or 2^42 bytes, a product whose low 32 bits are zero and so would look
  // small if computed in 32 bits.
  struct sCase {
    const char* name;
    std::vector<u8> file;
  } cases[] = {
      {"empty", {}},
      {"not an image", {'h', 'e', 'l', 'l', 'o', 0, 0, 0}},
      {"DDS cut in its header", std::vector<u8>(goodDds.begin(), goodDds.begin() + 100)},
      {"DDS cut in its texels", std::vector<u8>(goodDds.begin(), goodDds.end() - 1)},
      {"DDS of zero width", patched(goodDds, 16, 0)},
      {"DDS of a huge size", patched(patched(goodDds, 16, 1u << 20), 12, 1u << 20)},
      {"DDS with a wrong header size", patched(goodDds, 4, 100)},
      {"compressed DDS", patched(patched(goodDds, 80, 0x4), 84, 0x31545844)},  // DXT1
      {"DX10 DDS of an unread format", MakeDds(1, 1, std::vector<u8>(16, 0), true, 2)},
      {"DX10 DDS cut in its extra header", std::vector<u8>(goodDx10.begin(), goodDx10.begin() + 140)},
      {"BMP cut in its rows", std::vector<u8>(goodBmp.begin(), goodBmp.end() - 2)},
      {"BMP of 8 bits", patched(goodBmp, 28, 8)},
      {"BMP compressed", patched(goodBmp, 30, 1)},
      {"BMP with pixels past its end", patched(goodBmp, 10, 0x7FFFFFFF)},
      {"BMP of negative width", patched(goodBmp, 18, 0xFFFFFFFD)},
  };
  for (const sCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh image for each case makes the empty check below speak for this decode alone.
    sGpuImage image;
    EXPECT_EQ(GpuDecodeTextureFile(c.file.data(), c.file.size(), Info(GPU_FORMAT_R8G8B8A8_UNORM, 0), &image), GPU_E_FAIL);
    EXPECT_TRUE(image.m_aMips.empty());
  }
}

TEST(TextureDecode, MissingFileLeavesNoTexture) {
  cGpuDevice* device = GpuCreateDevice(GPU_BACKEND_RECORDING);
  // The pointer starts as a non-null dummy that is never dereferenced, so the null check proves
  // that the failed load wrote to it.
  cGpuTexture2D* t = reinterpret_cast<cGpuTexture2D*>(1);
  EXPECT_TRUE(GpuFailed(GpuLoadTextureFile(device, "/nonexistent/x.dds", Info(GPU_FORMAT_R8G8B8A8_UNORM, 0), &t)));
  EXPECT_EQ(t, nullptr);
  GpuDestroyDevice(device);
}
