// The globe mesh file reader, the wind solver and its schedule, the clouds and the scorch trapezoid.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

#include "platform/gpu/texture_loader.h"

#include "render/clouds.h"
#include "render/globe_mesh.h"
#include "render/globe_patches.h"
#include "render/scorch_marks.h"
#include "render/shader_library.h"
#include "render/wind_field.h"
#include "render_test_util.h"

namespace {

cGlobeMeshRecord MakeRecord(u32 kind, u32 x, u32 y, u32 vertices, u32 triangles) {
  cGlobeMeshRecord r;
  r.kind = kind;
  r.segmentX = x;
  r.segmentY = y;
  r.vertices.resize(vertices);
  for (u32 i = 0; i < vertices; ++i) r.vertices[i].position[0] = f32(i);
  for (u32 t = 0; t < triangles; ++t) r.indices.insert(r.indices.end(), {0u, (t + 1) % vertices, (t + 2) % vertices});
  return r;
}

std::FILE* FileOf(const std::vector<cGlobeMeshRecord>& records, const std::vector<u8>& tail = {}) {
  std::FILE* f = std::tmpfile();
  for (const cGlobeMeshRecord& r : records) EXPECT_TRUE(WriteGlobeMeshRecord(f, r));
  if (!tail.empty()) std::fwrite(tail.data(), 1, tail.size(), f);
  std::rewind(f);
  return f;
}

TEST(GlobeMeshFile, RoundTripAndKindSkipping) {
  std::vector<cGlobeMeshRecord> recs = {MakeRecord(0, 3, 4, 5, 2), MakeRecord(7, 1, 1, 4, 1), MakeRecord(1, 29, 14, 3, 1)};
  std::FILE* f = FileOf(recs);
  cGlobeMeshRecord r;
  ASSERT_EQ(ReadGlobeMeshRecord(f, &r, false), GLOBE_RECORD_OK);
  EXPECT_EQ(r.segmentX, 3u);
  EXPECT_EQ(r.vertices.size(), 5u);
  EXPECT_EQ(r.vertices[4].position[0], 4.0f);
  EXPECT_EQ(ReadGlobeMeshRecord(f, &r, false), GLOBE_RECORD_SKIPPED);  // kind 7, read past its data
  ASSERT_EQ(ReadGlobeMeshRecord(f, &r, false), GLOBE_RECORD_OK);
  EXPECT_EQ(r.kind, 1u);
  EXPECT_EQ(ReadGlobeMeshRecord(f, &r, false), GLOBE_RECORD_END);
  std::fclose(f);
}

TEST(GlobeMeshFile, BadRecordsAreRefused) {
  struct Case {
    const char* what;
    cGlobeMeshRecord record;
    eGlobeRecordRead expected;
  };
  cGlobeMeshRecord badIndex = MakeRecord(0, 1, 1, 3, 1);
  badIndex.indices[2] = 3;
  Case cases[] = {
      {"patch column 30", MakeRecord(0, 30, 1, 3, 1), GLOBE_RECORD_SKIPPED},
      {"patch row 15", MakeRecord(2, 1, 15, 3, 1), GLOBE_RECORD_SKIPPED},
      {"index past the vertices", badIndex, GLOBE_RECORD_SKIPPED},
      {"no vertices", MakeRecord(0, 1, 1, 0, 0), GLOBE_RECORD_SKIPPED},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A good record follows each bad one and must still be read.
    std::FILE* f = FileOf({c.record, MakeRecord(0, 2, 2, 3, 1)});
    cGlobeMeshRecord r;
    EXPECT_EQ(ReadGlobeMeshRecord(f, &r, false), c.expected);
    EXPECT_EQ(ReadGlobeMeshRecord(f, &r, false), GLOBE_RECORD_OK);
    std::fclose(f);
  }
  // Cut short, or with a count no record can have: the reading stops.
  std::FILE* f = FileOf({MakeRecord(0, 1, 1, 3, 1)});
  std::vector<u8> bytes(200);
  const size_t n = std::fread(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  for (size_t cut : {size_t(2), size_t(12), n - 1}) {
    std::FILE* g = std::tmpfile();
    std::fwrite(bytes.data(), 1, cut, g);
    std::rewind(g);
    cGlobeMeshRecord r;
    EXPECT_EQ(ReadGlobeMeshRecord(g, &r, false), GLOBE_RECORD_BAD) << cut;
    std::fclose(g);
  }
  u8 huge[20] = {0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x0F, 1, 0, 0, 0};
  std::FILE* h = std::tmpfile();
  std::fwrite(huge, 1, sizeof(huge), h);
  std::rewind(h);
  cGlobeMeshRecord r;
  EXPECT_EQ(ReadGlobeMeshRecord(h, &r, false), GLOBE_RECORD_BAD);
  std::fclose(h);
}

// The land and water passes share the surface out by the sign of the top level's coast distance, so
// every point of the globe must lie in a triangle of the mesh its sign gives, at both levels (the
// generated meshes hold only the triangles near their side of the coast). Points near the coast,
// where the two meshes part, are the ones tried.
TEST(GlobeMeshFile, GeneratedMeshesCoverEachSideOfTheCoast) {
  const std::string run = TELVARO_RUN_DIR;
  std::vector<u8> bytes;
  std::FILE* tf = std::fopen((run + "/textures/land.dds").c_str(), "rb");
  if (tf == nullptr || !std::filesystem::exists(run + "/data/globemodels")) {
    if (tf != nullptr) std::fclose(tf);
    GTEST_SKIP() << "the generated globe data is not in " << run;
  }
  for (int c; (c = std::fgetc(tf)) != EOF;) bytes.push_back(u8(c));
  std::fclose(tf);
  sGpuTextureLoadInfo info;
  info.m_nMipLevels = 1;
  info.m_eFormat = GPU_FORMAT_R8_SNORM;
  sGpuImage image;
  ASSERT_FALSE(GpuFailed(GpuDecodeTextureFile(bytes.data(), bytes.size(), info, &image)));
  const i32 w = i32(image.m_nWidth), h = i32(image.m_nHeight);
  // The bilinear lookup of the shaders: wrapped across, clamped at the poles.
  auto coast = [&](f64 u, f64 v) {
    const f64 x = u * w - 0.5, y = std::min(std::max(v * h - 0.5, 0.0), f64(h - 1));
    const i32 x0 = i32(std::floor(x)), y0 = i32(std::floor(y));
    const f64 fx = x - x0, fy = y - y0;
    auto at = [&](i32 xi, i32 yi) {
      xi = ((xi % w) + w) % w;
      yi = std::min(std::max(yi, 0), h - 1);
      return f64(i8(image.m_aMips[0][size_t(yi) * w + xi]));
    };
    return (at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx) * (1 - fy) + (at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx) * fy;
  };
  std::mt19937 rng(5);
  std::uniform_real_distribution<f64> U(0.0, 1.0), V(0.02, 0.98);  // the poles' fans aside
  std::vector<std::pair<f64, f64>> points;
  while (points.size() < 3000) {
    const f64 u = U(rng), v = V(rng);
    if (std::fabs(coast(u, v)) < 6.0) points.push_back({u, v});  // within about 3 texels of the coast
  }
  for (const char* file : {"globemodels", "globemodels_lores"}) {
    SCOPED_TRACE(file);
    std::vector<cGlobeMeshRecord> patches[2][GLOBE_PATCHES_X][GLOBE_PATCHES_Y];
    std::FILE* f = std::fopen((run + "/data/" + file).c_str(), "rb");
    ASSERT_NE(f, nullptr);
    cGlobeMeshRecord r;
    const bool detailed = std::strcmp(file, "globemodels") == 0;
    for (eGlobeRecordRead got; (got = ReadGlobeMeshRecord(f, &r, detailed)) != GLOBE_RECORD_END;)
      if (got == GLOBE_RECORD_OK && r.kind < 2) patches[r.kind][r.segmentX][r.segmentY].push_back(r);
    std::fclose(f);
    i32 misses = 0;
    for (const auto& p : points) {
      const u32 kind = coast(p.first, p.second) >= 0.0 ? 0 : 1;
      const i32 sx = std::min(i32(p.first * f64(i32(GLOBE_PATCHES_X))), i32(GLOBE_PATCHES_X) - 1);
      const i32 sy = std::min(i32(p.second * f64(i32(GLOBE_PATCHES_Y))), i32(GLOBE_PATCHES_Y) - 1);
      bool inside = false;
      for (const cGlobeMeshRecord& m : patches[kind][sx][sy])
        for (size_t t = 0; t + 2 < m.indices.size() && !inside; t += 3) {
          const f32* a = m.vertices[m.indices[t]].uv;
          const f32* b = m.vertices[m.indices[t + 1]].uv;
          const f32* c = m.vertices[m.indices[t + 2]].uv;
          const f64 d = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
          const f64 s = ((p.first - a[0]) * (c[1] - a[1]) - (p.second - a[1]) * (c[0] - a[0])) / d;
          const f64 q = ((b[0] - a[0]) * (p.second - a[1]) - (b[1] - a[1]) * (p.first - a[0])) / d;
          inside = s >= -1e-9 && q >= -1e-9 && s + q <= 1 + 1e-9;
        }
      misses += inside ? 0 : 1;
    }
    EXPECT_EQ(misses, 0) << "points left out by the mesh of their side of the coast";
  }
}

TEST(GlobeMeshFile, DetailedFileEndsAtItsFirstCloudShell) {
  std::FILE* f = FileOf({MakeRecord(0, 1, 1, 3, 1), MakeRecord(2, 1, 1, 3, 1), MakeRecord(1, 1, 1, 3, 1)});
  cGlobeMeshRecord r;
  EXPECT_EQ(ReadGlobeMeshRecord(f, &r, true), GLOBE_RECORD_OK);
  EXPECT_EQ(ReadGlobeMeshRecord(f, &r, true), GLOBE_RECORD_END);
  std::fclose(f);
  f = FileOf({MakeRecord(2, 1, 1, 3, 1)});
  EXPECT_EQ(ReadGlobeMeshRecord(f, &r, false), GLOBE_RECORD_OK);
  std::fclose(f);
}

TEST(GlobeMeshFile, LevelZeroStagingRebasesEachKindAlone) {
  BuildGlobePatchCentres();
  ASSERT_TRUE(AllocGlobeModelStaging());
  std::FILE* f = FileOf({MakeRecord(0, 0, 0, 100, 10), MakeRecord(1, 0, 0, 30, 5), MakeRecord(0, 5, 5, 50, 4),
                         MakeRecord(9, 0, 0, 7, 1), MakeRecord(2, 4, 4, 3, 1)});
  while (LoadGlobeModelRecord(f, 0)) {
  }
  std::fclose(f);
  EXPECT_EQ(GetGlobeStagingVertexCount(GLOBE_MESH_LAND), 150u);
  EXPECT_EQ(GetGlobeStagingVertexCount(GLOBE_MESH_WATER), 30u);
  EXPECT_EQ(GetGlobeStagingVertexCount(GLOBE_MESH_CLOUDS), 3u);
  // Index 0 of the second land record becomes 100; water is rebased on its own.
  EXPECT_EQ(GetGlobeStagingIndices(GLOBE_MESH_LAND)[30], 100u);
  EXPECT_EQ(GetGlobeStagingIndices(GLOBE_MESH_WATER)[0], 0u);
  // Positions become absolute: the patch centre is added.
  f32 centre[3];
  GetGlobePatchCentre(5, 5, centre);
  const cGlobeMeshVertex& v = GetGlobeStagingVertices(GLOBE_MESH_LAND)[100];
  EXPECT_NEAR(v.position[0], centre[0], 1e-3f);
  EXPECT_NEAR(v.position[2], centre[2], 1e-3f);
  FreeGlobeModelStaging();
}

class WindTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetWindFieldAtRest(&g_WindField);
    g_nWindStrokes = 0;
  }
  cFixedRenderInputs inputs;
};

TEST_F(WindTest, FieldAtRestStaysAtRest) {
  StepWindFieldScaled(1.0f);
  for (i32 r = 0; r < WIND_GRID_STRIDE; ++r)
    for (i32 c = 0; c < WIND_GRID_STRIDE; ++c) {
      ASSERT_EQ(g_WindField.u[r][c], 0.0f);
      ASSERT_NEAR(g_WindField.p[r][c], 1.0f, 1e-6f);
    }
}

TEST_F(WindTest, HugeVelocitiesStayInsideTheGrid) {
  for (i32 r = 1; r <= WIND_GRID; ++r)
    for (i32 c = 1; c <= WIND_GRID; ++c) {
      g_WindField.u[r][c] = (c % 2 ? 1.0f : -1.0f) * 1e7f;
      g_WindField.v[r][c] = (r % 3 ? -3.0e6f : 5.0e5f);
    }
  StepWindFieldScaled(3.0f);
  for (i32 r = 0; r < WIND_GRID_STRIDE; ++r)
    for (i32 c = 0; c < WIND_GRID_STRIDE; ++c) ASSERT_GE(g_WindField.p[r][c], 0.0f);
}

TEST_F(WindTest, StepsMixPressureAndKeepItNonNegative) {
  AddPressureBump(0.5f, 0.5f, 0.2f, 0.3f);
  EXPECT_NEAR(g_WindField.p[1 + 32][1 + 32], 1.3f, 1e-5f);
  AddPressureBump(0.2f, 0.2f, 0.1f, -5.0f);
  EXPECT_EQ(g_WindField.p[1 + 13][1 + 13], 0.0f);
  for (int i = 0; i < 5; ++i) StepWindFieldScaled(1.0f);
  // The gradient pushes the wind out of the high.
  EXPECT_GT(g_WindField.u[1 + 32][1 + 40], 0.0f);
  EXPECT_LT(g_WindField.u[1 + 32][1 + 24], 0.0f);
}

TEST_F(WindTest, StrokesSpendTheirStrengthAndWrapTheShortWay) {
  cWindStroke s = {0.95f, 0.5f, 0.05f, 0.5f, 0.02f};
  int steps = 0;
  while (s.strength > 0.0f && steps < 100) {
    AddWindStroke(&s, 1.0f);
    ++steps;
  }
  EXPECT_EQ(steps, 4);  // 0.005 a game hour: four hours of push
  // The push runs to the right across the edge: the cell at x = 0 is pushed along +x.
  EXPECT_GT(g_WindField.u[1 + 32][1 + 0], 0.0f);
  EXPECT_EQ(g_WindField.u[1 + 32][1 + 32], 0.0f);
  cWindStroke zero = {0.3f, 0.3f, 0.3f, 0.3f, 0.01f};
  EXPECT_FALSE(AddWindStroke(&zero, 1.0f));
  EXPECT_NEAR(zero.strength, 0.005f, 1e-6f);
}

TEST_F(WindTest, StrokeLeftWithExactlyOneStepIsSpentOnlyAfterIt) {
  // A step that takes exactly what is left empties the stroke but does not end it; the next one does.
  cWindStroke s = {0.2f, 0.5f, 0.4f, 0.5f, 0.005f};
  EXPECT_FALSE(AddWindStroke(&s, 1.0f));
  EXPECT_EQ(s.strength, 0.0f);
  EXPECT_TRUE(AddWindStroke(&s, 1.0f));
  EXPECT_EQ(s.strength, 0.0f);
  cWindStroke half = {0.2f, 0.5f, 0.4f, 0.5f, 0.005f};
  EXPECT_TRUE(AddWindStroke(&half, 2.0f));  // more than is left: spent at once
}

TEST_F(WindTest, BlastPushesNeighboursOutward) {
  PushWindFromBlast(0.5f, 0.5f);
  EXPECT_EQ(g_WindField.u[1 + 32][1 + 32], 0.0f);
  EXPECT_NEAR(g_WindField.u[1 + 32][1 + 33], (1.0f - 4.0f / 64.0f) * 0.5f, 1e-5f);
  EXPECT_LT(g_WindField.v[1 + 31][1 + 32], 0.0f);
}

TEST_F(WindTest, ThreeHourBlocksAndStepHours) {
  EXPECT_NEAR(ComputeCloudStepHourTo(0.5f, 23.5f, 1.0f), 24.5f, 1e-6f);
  EXPECT_NEAR(ComputeCloudStepHourTo(22.75f, 22.5f, 0.25f), 22.75f, 1e-6f);
  EXPECT_NEAR(ComputeCloudStepHourTo(23.0f, 22.5f, 0.25f), 23.0f, 1e-6f);
  // An event starts a stroke or a bump; a block change starts exactly one.
  const i32 before = g_nWindStrokes;
  UpdateWindEvents(22.75f, 22.5f, 0.25f);
  EXPECT_EQ(g_nWindStrokes, before);
  EXPECT_NEAR(GetCloudZoomFactorForZoom(-1.0f), 0.05f, 1e-6f);
  EXPECT_NEAR(GetCloudZoomFactorForZoom(3.0f), 1.0f, 1e-6f);
}

TEST(CloudFieldFile, NonFiniteOrShortFieldsAreRefused) {
  cWindField* field = new cWindField;
  SetWindFieldAtRest(field);
  field->u[3][3] = 0.25f;
  std::vector<u8> bytes(CLOUD_FIELD_FILE_BYTES);
  EncodeCloudField(*field, bytes.data());
  cWindField* back = new cWindField;
  ASSERT_TRUE(ParseCloudField(bytes.data(), bytes.size(), back));
  EXPECT_EQ(back->u[3][3], 0.25f);
  EXPECT_FALSE(ParseCloudField(bytes.data(), bytes.size() - 1, back));
  const f32 nan = std::nanf("");
  std::memcpy(&bytes[4 * 100], &nan, 4);
  EXPECT_FALSE(ParseCloudField(bytes.data(), bytes.size(), back));
  delete field;
  delete back;
}

// The generator's writer and the game's reader agree: x then y of each cloud, little-endian f32;
// a non-finite pair keeps the cloud where it was.
TEST(CloudPlacementFile, WriterAndReaderAgree) {
  std::vector<f32> xy(2 * CLOUD_COUNT);
  for (i32 i = 0; i < 2 * CLOUD_COUNT; ++i) xy[size_t(i)] = f32(i % 37) / 40.0f - 0.45f;
  xy[2] = 0.5f;
  std::vector<u8> bytes(CLOUD_PLACEMENT_FILE_BYTES);
  EncodeCloudPlacement(xy.data(), bytes.data());
  EXPECT_EQ(std::vector<u8>(bytes.begin() + 8, bytes.begin() + 12), (std::vector<u8>{0x00, 0x00, 0x00, 0x3F}));
  const f32 nan = std::nanf("");
  std::memcpy(&bytes[8 * 5 + 4], &nan, 4);
  g_aClouds[5].x = g_aClouds[5].y = 0.75f;
  ASSERT_TRUE(ApplyCloudPlacement(bytes.data(), bytes.size()));
  EXPECT_EQ(g_aClouds[1].x, 0.5f);
  EXPECT_EQ(g_aClouds[CLOUD_COUNT - 1].y, xy.back());
  EXPECT_EQ(g_aClouds[5].x, 0.75f);
  EXPECT_FALSE(ApplyCloudPlacement(bytes.data(), bytes.size() - 8));
}

TEST(Clouds, TargetScheduleAndClasses) {
  struct Case { u32 frame; i32 shown, drawn, first; } cases[] = {{8, 1, 0, 0}, {9, 1, 0, 350}, {10, 0, 1, 0}, {11, 0, 1, 350}};
  for (const Case& c : cases) {
    i32 shown, drawn, first, last;
    GetCloudTextureParityForFrame(c.frame, &shown, &drawn, &first, &last);
    EXPECT_EQ(shown, c.shown) << c.frame;
    EXPECT_EQ(drawn, c.drawn) << c.frame;
    EXPECT_EQ(first, c.first) << c.frame;
    EXPECT_EQ(last, c.first + 350) << c.frame;
  }
  EXPECT_EQ(GetCloudPassCount(0), 2);
  EXPECT_EQ(GetCloudAtlasCell(0, 0), 0);
  EXPECT_EQ(GetCloudAtlasCell(0, 1), 2);
  EXPECT_EQ(GetCloudAtlasCell(5, 0), 5);
  EXPECT_EQ(GetCloudAtlasCell(600, 0), 8);
  EXPECT_NEAR(GetCloudSize(3), 0.06f * 6.0f, 1e-6f);
}

TEST(Clouds, WrapCopiesAtTheEdges) {
  cCloud c = {0.98f, 0.0f, 0.0f, 0.5f, 0.5f, 1.0f};
  cSpriteVertex verts[4 * 4];
  ASSERT_EQ(BuildCloudSpriteQuads(c, 0.06f, 0.0f, 5, verts), 2);
  EXPECT_NEAR(verts[4].m_vPosition[0] - 0.06f, -1.02f, 1e-5f);  // second copy's corner 0 at x - 2 + S
  c.y = -0.99f;
  EXPECT_EQ(BuildCloudSpriteQuads(c, 0.06f, 0.0f, 5, verts), 4);
  c = {0.0f, 0.0f, 0.0f, 0.5f, 0.5f, 1.0f};
  EXPECT_EQ(BuildCloudSpriteQuads(c, 0.06f, 0.0f, 5, verts), 1);
  // Corner 0 takes (uLo, vHi) of the cell: cell 5 is at u 0.25, v 0.25.
  EXPECT_NEAR(verts[0].m_vTexCoord[0], 0.25f, 1e-6f);
  EXPECT_NEAR(verts[0].m_vTexCoord[1], 0.5f, 1e-6f);
}

TEST(Clouds, BlastPointAndClearing) {
  const f32 az = 3.14159265f / 3.0f, pol = 3.14159265f / 4.0f;
  const f32 p[3] = {-std::cos(az) * std::sin(pol), std::sin(az) * std::sin(pol), std::cos(pol)};
  f32 x, y;
  GlobePointToWindPoint(p, &x, &y);
  EXPECT_NEAR(x, 0.5f, 1e-4f);
  EXPECT_NEAR(y, 0.5f, 1e-4f);
  for (cCloud& c : g_aClouds) c = {0.5f, 0.5f, 0, 0.5f, 0.5f, 1};
  g_aClouds[0].x = 0.05f;
  g_aClouds[0].y = -0.02f;
  ClearCloudsNear(0.5f, 0.5f);
  EXPECT_EQ(g_aClouds[0].targetAlpha, 0.0f);
  EXPECT_EQ(g_aClouds[0].fadeRate, 10.0f);
  EXPECT_EQ(g_aClouds[1].targetAlpha, 0.5f);
}

TEST(Clouds, FadingCloudIsNotRebornUntilBothAlphasAreZero) {
  cFixedRenderInputs inputs;
  SetWindFieldAtRest(&g_WindField);
  for (cCloud& c : g_aClouds) c = {0.0f, 0.0f, 0, 0.5f, 0.5f, 1};
  g_aClouds[1] = {0.3f, 0.3f, 0, 0.0f, 0.5f, 1};
  MoveClouds(0.1f);
  EXPECT_EQ(g_aClouds[1].x, 0.3f);
  EXPECT_NEAR(g_aClouds[1].alpha, 0.01f, 1e-6f);
  g_aClouds[2] = {0.3f, 0.3f, 0, 0.0f, 0.0f, 1};
  MoveClouds(0.1f);
  EXPECT_GE(g_aClouds[2].targetAlpha, 0.3f);
}

// A cloud sprite marks the cells of the picture its quad touches, wrapping at the edges, turned with
// it, within the reach its atlas allows; an empty picture has no cell that may show.
TEST(Clouds, OccupancyMarksWhatASpriteCanPaint) {
  constexpr i32 N = cCloudOccupancy::kCells;
  auto cellOf = [](f32 x, f32 y, i32* cx, i32* cy) {  // cloud space to the cell holding it
    *cx = ((i32(std::floor(0.5f * (x + 1.0f) * N)) % N) + N) % N;
    *cy = ((i32(std::floor(0.5f * (1.0f - y) * N)) % N) + N) % N;
  };
  auto marked = [&](const cCloudOccupancy& o, f32 x, f32 y) {
    i32 cx, cy;
    cellOf(x, y, &cx, &cy);
    return o.IsMarked(cx, cy);
  };
  auto count = [](const cCloudOccupancy& o) {
    i32 n = 0;
    for (i32 y = 0; y < N; ++y)
      for (i32 x = 0; x < N; ++x) n += o.IsMarked(x, y);
    return n;
  };
  cCloudOccupancy o;
  EXPECT_EQ(count(o), N * N);  // a picture the game did not paint may hold anything
  o.Clear();
  EXPECT_EQ(count(o), 0);
  EXPECT_FALSE(o.AnyInBox(-0.3f, 0.2f, 2.7f, 0.9f));

  // Across the seam at x = 1: cells on both sides, none between.
  o.MarkSprite(0.99f, 0.0f, 0.1f, 0.0f, 2.0f);
  EXPECT_TRUE(marked(o, 0.99f, 0.0f));
  EXPECT_TRUE(marked(o, -0.97f, 0.0f));
  EXPECT_FALSE(marked(o, 0.0f, 0.0f));
  EXPECT_FALSE(marked(o, 0.99f, 0.3f));
  EXPECT_TRUE(o.AnyInBox(0.995f, 0.49f, 1.005f, 0.51f));   // just over the edge, wrapped
  EXPECT_FALSE(o.AnyInBox(0.2f, 0.2f, 0.8f, 0.3f));
  // Unrotated the quad is a diamond (corners size away along the axes): its middle and the ends of
  // its axes are marked, the corners of its box are not.
  o.Clear();
  o.MarkSprite(0.0f, 0.0f, 0.2f, 0.0f, 2.0f);
  EXPECT_TRUE(marked(o, 0.0f, 0.0f));
  EXPECT_TRUE(marked(o, 0.18f, 0.0f));
  EXPECT_TRUE(marked(o, 0.0f, -0.18f));
  EXPECT_FALSE(marked(o, 0.16f, 0.16f));
  // Turned an eighth of a turn it is a square along the axes: now its box's corners are in.
  o.Clear();
  o.MarkSprite(0.0f, 0.0f, 0.2f, 0.78539816f, 2.0f);
  EXPECT_TRUE(marked(o, 0.13f, 0.13f));
  EXPECT_TRUE(marked(o, -0.13f, 0.13f));
  EXPECT_FALSE(marked(o, 0.18f, 0.0f));
  // Within a reach of a fifth of its half side only the middle; a sprite that cannot reach marks nothing.
  o.Clear();
  o.MarkSprite(0.0f, 0.0f, 0.2f, 0.78539816f, 0.2f);
  EXPECT_TRUE(marked(o, 0.0f, 0.0f));
  EXPECT_FALSE(marked(o, 0.1f, 0.1f));
  o.Clear();
  o.MarkSprite(0.0f, 0.0f, 0.2f, 0.0f, -1.0f);
  EXPECT_EQ(count(o), 0);
  // Each layer's level on its own.
  o.MarkSprite(0.0f, 0.0f, 0.2f, 0.0f, 2.0f, CLOUD_LEVEL_HIGH);
  EXPECT_TRUE(o.IsMarked(N / 2, N / 2, CLOUD_LEVEL_HIGH));
  EXPECT_FALSE(o.IsMarked(N / 2, N / 2, CLOUD_LEVEL_LOW));
  EXPECT_FALSE(o.AnyInBox(0.45f, 0.45f, 0.55f, 0.55f, CLOUD_LEVEL_LOW));
  EXPECT_TRUE(o.AnyInBox(0.45f, 0.45f, 0.55f, 0.55f, CLOUD_LEVEL_HIGH));
  o.Clear();
  o.MarkSprite(NAN, 0.0f, 0.2f, 0.0f, 1.0f);  // a sprite that is not a number may paint anything
  EXPECT_EQ(count(o), N * N);
}

// The cells one sprite marks for one level, cell by cell over its box: what the occupancy's walk over
// both levels at once must equal.
void ReferenceMarkSprite(std::vector<u8>* cells, f32 x, f32 y, f32 size, f32 rotation, f32 reach, u8 level) {
  constexpr i32 N = cCloudOccupancy::kCells;
  constexpr f32 kN = f32(N);
  if (reach < 0.0f) return;
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(size) || !std::isfinite(rotation)) {
    for (u8& c : *cells) c = CLOUD_LEVELS;
    return;
  }
  const f32 h = 0.5f * std::fabs(size);
  const f32 uc = 0.5f * (x + 1.0f), vc = 0.5f * (1.0f - y);
  const f32 c = std::cos(rotation), s = std::sin(rotation);
  const f32 e = h * std::max(std::fabs(c), std::fabs(s));
  const f32 ax = 0.70710678f * (c + s), ay = 0.70710678f * (c - s);
  const f32 w = h * 0.70710678f + 0.5f / 512.0f;
  const f32 half = 0.5f / kN, edge = half * (std::fabs(ax) + std::fabs(ay));
  const f32 disc = std::isfinite(reach) ? reach * h * 0.70710678f + 0.5f / 512.0f + half * 1.41421356f : 1e30f;
  const f32 box = std::min(e + 0.5f / 512.0f, disc);
  const i32 i0 = i32(std::floor((uc - box) * kN)), i1 = std::min(i32(std::floor((uc + box) * kN)), i0 + N - 1);
  const i32 j0 = i32(std::floor((vc - box) * kN)), j1 = std::min(i32(std::floor((vc + box) * kN)), j0 + N - 1);
  for (i32 j = j0; j <= j1; ++j)
    for (i32 i = i0; i <= i1; ++i) {
      const f32 du = (f32(i) + 0.5f) / kN - uc, dv = (f32(j) + 0.5f) / kN - vc;
      if (std::fabs(du * ax + dv * ay) > w + edge || std::fabs(-du * ay + dv * ax) > w + edge) continue;
      if (du * du + dv * dv > disc * disc) continue;
      (*cells)[size_t((j & (N - 1)) * N + (i & (N - 1)))] |= level;
    }
}

// Both levels marked in one walk mark exactly the cells each level's own walk would: sprites of every
// size (up to wider than the picture), turn and place (over the seams), reaches from none to endless.
TEST(Clouds, OccupancyOfBothLevelsAtOnceEqualsEachOnItsOwn) {
  constexpr i32 N = cCloudOccupancy::kCells;
  std::mt19937 random(7);
  auto uniform = [&](f32 a, f32 b) { return std::uniform_real_distribution<f32>(a, b)(random); };
  const f32 kReaches[] = {-1.0f, 0.0f, 0.3f, 1.0f, 1.41f, 2.0f, INFINITY, NAN};
  i32 differing = 0, marked = 0;
  for (int n = 0; n < 3000; ++n) {
    const f32 size = n % 50 == 0 ? uniform(1.0f, 3.0f) : uniform(0.0f, 0.5f);
    const f32 x = uniform(-1.2f, 1.2f), y = uniform(-1.2f, 1.2f);
    const f32 rotation = n % 10 == 0 ? 0.78539816f * f32(n / 10 % 9) : uniform(-1.0f, 13.0f);  // some square on
    const f32 low = kReaches[random() % 8], high = n % 3 == 0 ? low : kReaches[random() % 8];
    cCloudOccupancy o;
    o.Clear();
    std::vector<u8> reference(size_t(N) * N, 0);
    for (int k = 0; k < 1 + (n % 4 == 0); ++k) {  // some on top of an earlier sprite
      const f32 dx = 0.05f * f32(k);
      o.MarkSpriteLevels(x + dx, y, size, rotation, low, high);
      ReferenceMarkSprite(&reference, x + dx, y, size, rotation, low, CLOUD_LEVEL_LOW);
      ReferenceMarkSprite(&reference, x + dx, y, size, rotation, high, CLOUD_LEVEL_HIGH);
    }
    for (i32 j = 0; j < N; ++j)
      for (i32 i = 0; i < N; ++i)
        for (const u8 level : {CLOUD_LEVEL_LOW, CLOUD_LEVEL_HIGH}) {
          const bool want = (reference[size_t(j * N + i)] & level) != 0;
          differing += o.IsMarked(i, j, level) != want;
          marked += want;
        }
  }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(marked, 100000);
}

// A box's cells are those std::floor gives its corners, wrapped: boxes anywhere (below zero, over the
// seams, on cell edges, wider than the picture) against a few marked cells.
TEST(Clouds, OccupancyBoxesReachTheCellsTheirCornersFloorTo) {
  constexpr i32 N = cCloudOccupancy::kCells;
  cCloudOccupancy o;
  o.Clear();
  o.MarkSprite(0.3f, -0.6f, 0.02f, 0.4f, 2.0f);
  o.MarkSprite(-0.99f, 0.99f, 0.03f, 1.0f, 2.0f, CLOUD_LEVEL_HIGH);
  std::mt19937 random(3);
  auto coordinate = [&] {
    const f32 x = std::uniform_real_distribution<f32>(-3.0f, 3.0f)(random);
    return random() % 4 == 0 ? std::round(x * N) / N : x;  // a quarter on cell edges
  };
  i32 hits = 0;
  for (int n = 0; n < 20000; ++n) {
    const f32 u0 = coordinate(), v0 = coordinate();
    const f32 u1 = u0 + (n % 100 == 0 ? 1.5f : std::fabs(coordinate()) * 0.05f);
    const f32 v1 = v0 + std::fabs(coordinate()) * 0.05f;
    const u8 levels = u8(1 + n % 3);
    const i32 i0 = i32(std::floor(u0 * N)), i1 = std::min(i32(std::floor(u1 * N)), i0 + N - 1);
    const i32 j0 = i32(std::floor(v0 * N)), j1 = std::min(i32(std::floor(v1 * N)), j0 + N - 1);
    bool any = false;
    for (i32 j = j0; j <= j1; ++j)
      for (i32 i = i0; i <= i1; ++i) any = any || o.IsMarked(i & (N - 1), j & (N - 1), levels);
    ASSERT_EQ(o.AnyInBox(u0, v0, u1, v1, levels), any) << u0 << " " << v0 << " " << u1 << " " << v1;
    hits += any;
  }
  EXPECT_GT(hits, 200);
}

// The reach of a sprite's atlas cell: from its bright texels out by the lookups' texel at every level it
// may be sampled from, none for an alpha that keeps it below the level, the whole quad when unknown.
TEST(Clouds, SpriteReachFollowsTheAtlasTexels) {
  constexpr u32 kSize = 64, kCell = 16;
  sGpuImage atlas;
  atlas.m_nWidth = atlas.m_nHeight = kSize;
  atlas.m_eFormat = GPU_FORMAT_R8G8B8A8_UNORM;
  // Level 0: cell 5 (column 1, row 1) holds a bright 8 x 8 in its middle and a faint texel at its corner.
  std::vector<u8> base(kSize * kSize * 4, 0);
  auto put = [&](u32 x, u32 y, u8 v) {
    for (int k = 0; k < 4; ++k) base[(y * kSize + x) * 4 + k] = v;
  };
  for (u32 y = 20; y <= 27; ++y)
    for (u32 x = 20; x <= 27; ++x) put(x, y, 255);
  put(16, 17, 40);
  atlas.m_aMips.push_back(base);
  for (u32 w = kSize / 2; w >= 1; w /= 2) {  // the box filter, as the loader makes the levels
    const std::vector<u8>& up = atlas.m_aMips.back();
    std::vector<u8> mip(w * w * 4);
    for (u32 y = 0; y < w; ++y)
      for (u32 x = 0; x < w; ++x)
        for (int k = 0; k < 4; ++k) {
          u32 sum = 0;
          for (u32 j = 0; j < 2; ++j)
            for (u32 i = 0; i < 2; ++i) sum += up[((2 * y + j) * 2 * w + 2 * x + i) * 4 + k];
          mip[(y * w + x) * 4 + k] = u8((sum + 2) / 4);
        }
    atlas.m_aMips.push_back(mip);
  }
  cCloudSpriteReach reach;
  EXPECT_EQ(reach.Reach(5, 0.1f, 0.5f, 512), 2.0f);  // nothing known: the whole quad
  ASSERT_TRUE(reach.Build(atlas));
  // Drawn at the atlas' size (levels 0 and 1): the bright middle's farthest texel a texel and a half
  // out (in halves of the 16-texel side: 8 texels); the faint corner only for a bright sprite.
  const f32 size = f32(kCell) / 256.0f / 1.41421356f;  // a 16-texel side on a 512 target
  const f32 middle = reach.Reach(5, size, 0.5f, 512);
  EXPECT_GT(middle, (3.5f * 1.41421f + 1.41f) / 8.0f);
  EXPECT_LT(middle, 0.95f);
  EXPECT_GT(reach.Reach(5, size, 3.0f, 512), 1.4f);
  EXPECT_LT(reach.Reach(0, size, 0.5f, 512), 0.0f);         // an empty cell
  EXPECT_LT(reach.Reach(5, size, 0.19f, 512), 0.0f);        // too faint to reach the level
  EXPECT_GE(reach.Reach(5, size, 0.46f, 512, CLOUD_LEVEL_HIGH), 0.0f);
  EXPECT_LT(reach.Reach(5, size, 0.44f, 512, CLOUD_LEVEL_HIGH), 0.0f);  // 255 x 0.44 stays below 116
  // Drawn small the blurred levels spread the middle over the cell.
  EXPECT_GT(reach.Reach(5, size / 4.0f, 0.5f, 512), middle);
  EXPECT_FALSE(reach.Build(sGpuImage()));
}

TEST(ScorchMarks, TrapezoidRows) {
  struct Case { f32 az, pol, vLo, vHi, halfLo; } cases[] = {
      {1.0f, 3.14159265f / 2, 0.49f, 0.51f, 0.005f / std::sin(3.14159265f * 0.49f)},
      {0.001f, 3.14159265f / 2, 0.49f, 0.51f, -1.0f},
  };
  for (const Case& c : cases) {
    const f32 p[3] = {-std::cos(c.az) * std::sin(c.pol), std::sin(c.az) * std::sin(c.pol), std::cos(c.pol)};
    cScorchTrapezoid t;
    ComputeScorchTrapezoid(p, &t);
    EXPECT_NEAR(t.vLo, c.vLo, 1e-5f);
    EXPECT_NEAR(t.vHi, c.vHi, 1e-5f);
    const f32 u = c.az / 6.2831853f;
    if (c.halfLo > 0) {
      EXPECT_NEAR(t.uHiA - u, c.halfLo, 1e-5f);
      EXPECT_NEAR(u - t.uLoA, c.halfLo, 1e-5f);
    } else {
      EXPECT_EQ(t.uLoA, 0.0f);  // clipped at u = 0, not wrapped
      EXPECT_LT(t.uHiA, 0.01f);
    }
  }
  // At a pole the row spans the whole texture and the quad stays a trapezoid.
  const f32 pole[3] = {0.0f, 0.0f, 1.0f};
  cScorchTrapezoid t;
  ComputeScorchTrapezoid(pole, &t);
  EXPECT_EQ(t.vHi, 1.0f);
  EXPECT_LE(t.uHiB - t.uLoB, 1.0f);
  EXPECT_LE(t.uLoB, t.uHiB);
  EXPECT_LE(t.uLoA, t.uHiA);
}

}  // namespace

// A patch's triangles sorted into its cells: the same triangles, each with its own vertex order, every
// one once; the indices past the last triangle stay at the end; each cell's sphere holds the vertices
// of its triangles; a patch beside the seam sorts its triangles across the whole patch.
TEST(GlobeMeshFile, PatchTrianglesSortIntoCellsWithSpheresRoundThem) {
  BuildGlobePatchCentres();
  for (const i32 px : {7, 0, GLOBE_PATCHES_X - 1}) {
    SCOPED_TRACE(px);
    const i32 py = 5;
    f32 centre[3];
    GetGlobePatchCentre(px, py, centre);
    // A 9 x 9 grid over the patch, a little raised in places, as two triangles a square.
    std::vector<cGlobeMeshVertex> vertices;
    const i32 n = 9;
    for (i32 j = 0; j < n; ++j)
      for (i32 i = 0; i < n; ++i) {
        const f32 az = (f32(px) + f32(i) / f32(n - 1)) * kGlobePatchStep;
        const f32 pol = (f32(py) + f32(j) / f32(n - 1)) * kGlobePatchStep;
        const f32 r = kGlobeRadius + ((i * 7 + j * 3) % 5 == 0 ? 2.0f : 0.0f);
        cGlobeMeshVertex v{};
        v.position[0] = -std::cos(az) * std::sin(pol) * r - centre[0];
        v.position[1] = std::sin(az) * std::sin(pol) * r - centre[1];
        v.position[2] = std::cos(pol) * r - centre[2];
        vertices.push_back(v);
      }
    std::vector<u32> indices;
    for (i32 j = 0; j + 1 < n; ++j)
      for (i32 i = 0; i + 1 < n; ++i) {
        const u32 a = u32(j * n + i), b = a + 1, c = a + u32(n), d = c + 1;
        indices.insert(indices.end(), {a, c, b, b, c, d});
      }
    indices.insert(indices.end(), {4, 5});  // past the last triangle
    std::vector<u32> sorted = indices;
    cGlobePatchCells cells;
    SortGlobePatchTrianglesIntoCells(px, py, vertices, &sorted, &cells);
    ASSERT_EQ(sorted.size(), indices.size());
    const u32 whole = u32(indices.size() - 2);
    EXPECT_EQ(cells.first[0], 0u);
    ASSERT_EQ(cells.first[GLOBE_PATCH_CELLS], whole);
    EXPECT_EQ(sorted[whole], 4u);
    EXPECT_EQ(sorted[whole + 1], 5u);
    std::vector<std::array<u32, 3>> before, after;
    for (u32 t = 0; t < whole; t += 3) {
      before.push_back({indices[t], indices[t + 1], indices[t + 2]});
      after.push_back({sorted[t], sorted[t + 1], sorted[t + 2]});
    }
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(before, after);
    i32 used = 0;
    for (i32 c = 0; c < GLOBE_PATCH_CELLS; ++c) {
      ASSERT_LE(cells.first[c], cells.first[c + 1]);
      EXPECT_EQ(cells.first[c] % 3, 0u);
      const f32* s = cells.sphere[c];
      if (cells.first[c] == cells.first[c + 1]) {
        EXPECT_LT(s[3], 0.0f) << c;
        continue;
      }
      ++used;
      for (u32 i = cells.first[c]; i < cells.first[c + 1]; ++i) {
        const f32* p = vertices[sorted[i]].position;
        const f32 d = std::sqrt((p[0] - s[0]) * (p[0] - s[0]) + (p[1] - s[1]) * (p[1] - s[1]) + (p[2] - s[2]) * (p[2] - s[2]));
        EXPECT_LE(d, s[3]) << "cell " << c;
      }
      EXPECT_LT(s[3], 0.5f * kGlobePatchStep * kGlobeRadius) << "cell " << c;  // a cell, not the patch
    }
    EXPECT_EQ(used, GLOBE_PATCH_CELLS);
  }
}
