/*
 * Pins the on-disk format of bridges and map regions by writing known values through the game's
 * writers and decoding the raw bytes at hand-computed offsets. Each test then loads its file back
 * into the global tables, so writer and reader are checked against each other as well as against
 * the layout. The sample floats are exact in binary, which allows equality checks without a
 * tolerance.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/byte_order.h"
#include "core/vec3.h"
#include "navigation/bridges.h"
#include "navigation/regions.h"
#include "tests/navigation/nav_world_fixture.h"

namespace {

// A file that can't be opened yields an empty vector, which the callers' size assertions catch
// before any byte is indexed.
std::vector<u8> ReadBytes(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  return std::vector<u8>(std::istreambuf_iterator<char>(f), {});
}

// Each field of a written record sits at its own offset, and the bytes nobody reads come back
// unchanged through a read and a second write.
TEST(RecordLayout, BridgeFieldsAtTheirOffsetsAndTailKept) {
  const std::string dir = NavTestFolder("record_layout");
  std::filesystem::create_directories(dir);
  cBridge b{};
  Set3(b.m_afEndA, 1.0f, -2.0f, 0.5f);
  Set3(b.m_afEndB, 4.0f, 8.0f, -16.0f);
  // Distinct values, 0xA0 to 0xB7, so a shifted or swapped tail byte shows up.
  for (u32 k = 0; k < 24; ++k) b.m_aUnused[k] = u8(0xA0 + k);
  const std::string path = dir + "/bridges";
  ASSERT_TRUE(WriteBridges(path.c_str(), &b, 1));
  const std::vector<u8> bytes = ReadBytes(path);
  // The file has a fixed size: a 4-byte count, then room for every slot although only one bridge
  // is written.
  ASSERT_EQ(bytes.size(), 4 + BRIDGE_CAPACITY * BRIDGE_RECORD_BYTES);
  EXPECT_EQ(GetU32(&bytes[0]), 1u);
  const f32 want[6] = {1.0f, -2.0f, 0.5f, 4.0f, 8.0f, -16.0f};
  for (u32 k = 0; k < 6; ++k) EXPECT_EQ(GetF32(&bytes[4 + 4 * k]), want[k]) << k;
  for (u32 k = 0; k < 24; ++k) EXPECT_EQ(bytes[4 + 24 + k], u8(0xA0 + k)) << k;

  ASSERT_TRUE(LoadBridges(path.c_str()));
  ASSERT_EQ(g_nBridges, 1u);
  const std::string again = dir + "/bridges2";
  ASSERT_TRUE(WriteBridges(again.c_str(), g_aBridges, g_nBridges));
  EXPECT_EQ(ReadBytes(again), bytes);
}

TEST(RecordLayout, RegionFieldsAtTheirOffsets) {
  const std::string dir = NavTestFolder("record_layout");
  std::filesystem::create_directories(dir);
  ClearMapRegions();
  g_nMapRegions = 2;
  // Filling record 1 rather than 0 also tests the record stride. Its points are 7, 8 and 9, so
  // point 8 below belongs to it.
  g_aMapRegions[1].m_nFirstPoint = 7;
  g_aMapRegions[1].m_nPoints = 3;
  Set3(g_aMapRegions[1].m_afCentre, 0.25f, 0.5f, -0.75f);
  g_aMapRegions[1].m_fRadius = 0.125f;
  Set3(g_aafRegionPoints[8], 9.0f, 10.0f, 11.0f);
  const std::string path = dir + "/regions";
  ASSERT_TRUE(WriteMapRegions(path.c_str()));
  const std::vector<u8> bytes = ReadBytes(path);
  ASSERT_EQ(bytes.size(), 4 + MAP_REGION_CAPACITY * MAP_REGION_RECORD_BYTES + MAP_REGION_POINT_CAPACITY * 12);
  EXPECT_EQ(GetU32(&bytes[0]), 2u);
  const u8* r = &bytes[4 + MAP_REGION_RECORD_BYTES];
  EXPECT_EQ(GetU32(r), 7u);
  EXPECT_EQ(GetU32(r + 4), 3u);
  EXPECT_EQ(GetF32(r + 8), 0.25f);
  EXPECT_EQ(GetF32(r + 12), 0.5f);
  EXPECT_EQ(GetF32(r + 16), -0.75f);
  EXPECT_EQ(GetF32(r + 20), 0.125f);
  // The point array starts after all region slots, used or not; point 8 lies 96 bytes in, at 12
  // bytes per point.
  const u8* pt = &bytes[4 + MAP_REGION_CAPACITY * MAP_REGION_RECORD_BYTES + 8 * 12];
  EXPECT_EQ(GetF32(pt + 4), 10.0f);

  // Emptying the tables first proves that the values checked next come from the file.
  ClearMapRegions();
  ASSERT_TRUE(LoadMapRegions(path.c_str()));
  EXPECT_EQ(g_nMapRegions, 2u);
  EXPECT_EQ(g_aMapRegions[1].m_nPoints, 3u);
  EXPECT_EQ(g_aMapRegions[1].m_fRadius, 0.125f);
  EXPECT_EQ(g_aafRegionPoints[8][2], 11.0f);
  ClearMapRegions();
}

}  // namespace
