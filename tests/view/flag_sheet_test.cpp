// The flags sheet as generated, read through the game's texture loader, against the cell lookups:
// every lookup (the HUD's rectangles, the globes' and tiles' cells, and the sphere's reach past the
// drawn flag) stays inside its own cell, and the lower half repeats the upper half.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gpu/texture_loader.h"
#include "render/glow_sprites.h"
#include "view/flag_sheet.h"

namespace {

struct sCellPixels {
  int x0, y0, size;
};
sCellPixels CellPixels(int cell) {
  if (cell < 16) return {(cell % 8) * 128, (cell / 8) * 128, 128};
  return {((cell - 16) % 16) * 64, 256 + ((cell - 16) / 16) * 64, 64};
}

TEST(FlagSheet, LookupsStayInsideTheirCells) {
  const int cells[] = {0, 1, 3, 7, 15, 16, 19, 22, 23, 24, 31, 47, 68, 69};
  for (int cell : cells) {
    SCOPED_TRACE(cell);
    const sCellPixels c = CellPixels(cell);
    f32 l, t, r, b;
    GetFlagSheetUV(cell, &l, &t, &r, &b);
    f32 u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    GetFlagSheetCellUV(cell, &u0, &v0);
    GetFlagSheetCellUV(cell, &u1, &v1);
    EXPECT_NEAR(l, u0, 1e-6);
    EXPECT_NEAR(t, v0, 1e-6);
    EXPECT_NEAR(r, u1, 2e-6);
    // The sphere's uv spans a whole cell (1/8 or 1/16 of the sheet) from the inset origin: it reads up to
    // 3 texels past the drawn flag, which still lies inside the cell because the flag is bled to it.
    const f32 reach = cell < 16 ? 0.125f : 0.0625f;
    EXPECT_GE(u0 * 1024, c.x0);
    EXPECT_LE((u0 + reach) * 1024, c.x0 + c.size + 1.5f);
    EXPECT_GE(v0 * 1024, c.y0);
    EXPECT_LE((v0 + reach) * 1024, c.y0 + c.size + 1.5f);
    // The tile flags read the lower half: the same cell moved down by half the sheet.
    EXPECT_LE(v0 + 0.5f + reach, 1.0f + 1.5f / 1024 + 1e-6f);  // the last row reads its own edge texels
  }
}

TEST(FlagSheet, GeneratedSheetLoadsAndRepeatsItsUpperHalf) {
  std::ifstream f(std::string(TELVARO_RUN_DIR) + "/textures/flags_sheet.dds", std::ios::binary);
  if (!f.good()) GTEST_SKIP() << "no generated flags sheet in " << TELVARO_RUN_DIR;
  const std::vector<u8> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  sGpuTextureLoadInfo info;
  info.m_nMipLevels = 1;
  sGpuImage image;
  ASSERT_FALSE(GpuFailed(GpuDecodeTextureFile(bytes.data(), bytes.size(), info, &image)));
  ASSERT_EQ(image.m_nWidth, 1024u);
  ASSERT_EQ(image.m_nHeight, 1024u);
  const std::vector<u8>& px = image.m_aMips[0];
  auto at = [&px](int x, int y) { return &px[(size_t(y) * 1024 + x) * 4]; };
  for (int y = 0; y < 512; y += 7)
    for (int x = 0; x < 1024; x += 13) ASSERT_EQ(std::memcmp(at(x, y), at(x, y + 512), 4), 0) << x << "," << y;
  // Flags are opaque up to the cell's edge (bled), and the blink cell is red and white.
  for (int cell : {0, 23, 68, 69}) {
    const sCellPixels c = CellPixels(cell);
    EXPECT_EQ(at(c.x0, c.y0)[3], 255);
    EXPECT_EQ(at(c.x0 + c.size - 1, c.y0 + c.size - 1)[3], 255);
  }
  const sCellPixels blink = CellPixels(FLAG_CELL_NUCLEAR_BLINK);
  const u8* red = at(blink.x0 + 48, blink.y0 + 16);
  const u8* white = at(blink.x0 + 16, blink.y0 + 16);
  EXPECT_GT(red[0], 200);
  EXPECT_LT(red[1], 80);
  EXPECT_GT(white[1], 200);
}

}  // namespace
