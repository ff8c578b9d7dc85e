// The model readers on good and damaged files, and the normal smoothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "core/byte_order.h"
#include "view/model_files.h"

namespace {

// Builds small model files in memory, writes them to a temporary folder and loads them through
// cModel::Load, checking counts, arrays, return value and error output. The binary cases share one
// byte builder and the text cases one two-object sample, and damaged variants are made by altering
// a good file in a single place. The last tests cover normals computed after loading and the
// length limit of the info tag text. The folder name carries the process id, so test processes
// running side by side do not overwrite each other's files.
std::string TempFolder() {
  const std::string dir = (std::filesystem::temp_directory_path() / ("telvaro-models-" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(dir);
  return dir;
}

// The stream is a temporary that closes at the end of its statement, so the bytes are on disk
// before the caller loads the returned path. Binary mode keeps newline bytes unchanged on every
// platform.
std::string WriteTemp(const std::string& name, const std::string& bytes) {
  const std::string path = TempFolder() + "/" + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// A kmd file: V positions (a unit-spaced row), the indices given, normals (0, 0, 1) when asked.
std::string Kmd(u32 v, const std::vector<u16>& indices, bool normals, u32 headerV = ~0u, u32 headerI = ~0u) {
  std::vector<u8> out(9);
  // ~0u means "write the true count"; any other value lets the header disagree with the data that
  // follows.
  PutU32(out.data(), headerV == ~0u ? v : headerV);
  PutU32(out.data() + 4, headerI == ~0u ? u32(indices.size()) : headerI);
  out[8] = normals ? 1 : 0;
  auto f32s = [&out](f32 a, f32 b, f32 c) {
    for (f32 x : {a, b, c}) {
      u8 t[4];
      PutF32(t, x);
      out.insert(out.end(), t, t + 4);
    }
  };
  // Vertex i is (i, i % 2, i / 2), so vertex 2 is (2, 0, 1).
  for (u32 i = 0; i < v; ++i) f32s(f32(i), f32(i % 2), 0.5f * f32(i));
  for (u16 i : indices) AppendU16(out, i);
  if (normals)
    for (u32 i = 0; i < v; ++i) f32s(0, 0, 1);
  return std::string(out.begin(), out.end());
}

TEST(ModelFiles, KmdWithAndWithoutNormals) {
  cModel m;
  ASSERT_TRUE(m.Load(WriteTemp("plain.kmd", Kmd(3, {0, 1, 2}, false)).c_str()));
  EXPECT_EQ(m.m_nVertexCount, 3u);
  EXPECT_EQ(m.m_nIndexCount, 3u);
  EXPECT_EQ(m.m_pNormals, nullptr);
  EXPECT_FLOAT_EQ(m.m_pPositions[6 + 2], 1.0f);
  const std::string withNormals = Kmd(3, {0, 2, 1}, true);
  // Nine header bytes, 12 for a position and 12 for a normal per vertex, and two per index: 9 + 72
  // + 6 = 87.
  EXPECT_EQ(withNormals.size(), 9u + 24u * 3 + 2u * 3);
  // The same model is loaded again without clearing; the swapped indices below show that the
  // second file replaced the first.
  ASSERT_TRUE(m.Load(WriteTemp("normals.kmd", withNormals).c_str()));
  ASSERT_NE(m.m_pNormals, nullptr);
  EXPECT_FLOAT_EQ(m.m_pNormals[2], 1.0f);
  EXPECT_EQ(m.m_pIndices[1], 2);
}

// Every damaged file leaves the model empty, returns false and names the file; the game runs on.
TEST(ModelFiles, DamagedKmdFilesAreRefused) {
  const std::string good = Kmd(3, {0, 1, 2}, false);
  std::string nan = good;
  // Offset 9 + 4 skips the header and the x of vertex 0, so its y becomes NaN while the file size
  // stays right.
  PutF32(reinterpret_cast<u8*>(&nan[9 + 4]), std::numeric_limits<f32>::quiet_NaN());
  std::string noNormals = Kmd(3, {0, 1, 2}, false);
  noNormals[8] = 1;  // says it has normals, holds none
  // The two huge counts guard the size arithmetic: 2^30 vertices of 12 bytes wrap to 0 in 32 bits,
  // and 0xFFFFFFFC is a multiple of three, so a whole-triangles check alone would let it through.
  // 65537 vertices are one more than a 16-bit index can reach.
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"cut_header", good.substr(0, 7)},
      {"short", good.substr(0, good.size() - 1)},
      {"long", good + std::string(1, '\0')},
      {"index_count_4", Kmd(3, {0, 1, 2, 0}, false)},
      {"index_equal_to_v", Kmd(3, {0, 1, 3}, false)},
      {"v_65537", Kmd(65537, {0, 1, 2}, false)},
      {"v_2_pow_30", Kmd(3, {0, 1, 2}, false, 1u << 30)},
      {"i_past_32_bits", Kmd(3, {0, 1, 2}, false, 3, 0xFFFFFFFCu)},
      {"normals_missing", noNormals},
      {"nan", nan},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cModel m;
    const std::string path = WriteTemp(std::string(c.name) + ".kmd", c.bytes);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(m.Load(path.c_str()));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(path), std::string::npos) << err;
    EXPECT_EQ(m.m_nVertexCount, 0u);
    EXPECT_EQ(m.m_nIndexCount, 0u);
    EXPECT_EQ(m.m_pPositions, nullptr);
  }
  cModel m;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(m.Load((TempFolder() + "/missing.kmd").c_str()));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("missing.kmd"), std::string::npos);
}

TEST(ModelFiles, EmptyModelIsAcceptedAndEmpty) {
  cModel m;
  EXPECT_TRUE(m.Load(WriteTemp("empty.kmd", Kmd(0, {}, false)).c_str()));
  EXPECT_TRUE(m.IsEmpty());
}

// Faces count from zero within their own object. The list header and the normal lines begin much
// like vertex lines but must not be counted as vertices.
const char* kAseTwoObjects =
    "*3DSMAX_ASCIIEXPORT 200\n"
    "*GEOMOBJECT {\n"
    "\t*MESH {\n"
    "\t\t*MESH_NUMVERTEX 8\n"
    "\t\t*MESH_VERTEX_LIST {\n"
    "\t\t\t*MESH_VERTEX 0 0.0 0.0 0.0\n"
    "\t\t\t*MESH_VERTEX 1 1.0 0.0 0.0\n"
    "\t\t\t*MESH_VERTEX 2 1.0 1.0 0.0\n"
    "\t\t\t*MESH_VERTEX 3 0.0 1.0 0.0\n"
    "\t\t\t*MESH_VERTEX 4 0.0 0.0 1.0\n"
    "\t\t\t*MESH_VERTEX 5 1.0 0.0 1.0\n"
    "\t\t\t*MESH_VERTEX 6 1.0 1.0 1.0\n"
    "\t\t\t*MESH_VERTEX 7 0.0 1.0 1.0\n"
    "\t\t}\n"
    "\t\t*MESH_FACE_LIST {\n"
    "\t\t\t*MESH_FACE 0: A: 0 B: 1 C: 2 AB: 1\n"
    "\t\t\t*MESH_FACE 1: A: 0 B: 2 C: 3 AB: 1\n"
    "\t\t}\n"
    "\t\t*MESH_NORMALS {\n"
    "\t\t\t*MESH_FACENORMAL 0 0.0 0.0 1.0\n"
    "\t\t\t*MESH_VERTEXNORMAL 0 0.0 0.0 1.0\n"
    "\t\t}\n"
    "\t}\n"
    "}\n"
    "*GEOMOBJECT {\n"
    "\t*MESH_VERTEX 0 5.0 0.0 0.0\n"
    "\t*MESH_VERTEX 1 6.0 0.0 0.0\n"
    "    *MESH_VERTEX 9 9.0 9.0 9.0\n"  // indented with blanks: not a vertex line
    "\t*MESH_VERTEX 2 6.0 1.0 0.0\n"
    "\t*MESH_VERTEX 3 5.0 1.0 0.0\n"
    "\t*MESH_FACE 0: A: 0 B: 1 C: 2\n"
    "}\n";

TEST(ModelFiles, AseTwoObjectsEachIndexTheirOwnVertices) {
  cModel m;
  ASSERT_TRUE(m.Load(WriteTemp("two.ase", kAseTwoObjects).c_str()));
  // 8 + 4 vertices; the line indented with blanks adds none.
  EXPECT_EQ(m.m_nVertexCount, 12u);
  EXPECT_EQ(m.m_nIndexCount, 9u);
  EXPECT_EQ(m.m_pIndices[0], 0);
  EXPECT_EQ(m.m_pIndices[6], 8);  // the second object's corner 0
  EXPECT_EQ(m.m_pIndices[8], 10);
  EXPECT_FLOAT_EQ(m.m_pPositions[3 * 8], 5.0f);
}

TEST(ModelFiles, AseRefusesAnIndexPastItsObjectAndBadNumbers) {
  std::string past = kAseTwoObjects;
  // The closing brace in the search text picks the second object's face, since the first object's
  // faces go on with "AB:". Corner 4 is the first index past that object's four vertices.
  past.replace(past.find("A: 0 B: 1 C: 2\n}"), 14, "A: 0 B: 1 C: 4");
  std::string nan = kAseTwoObjects;
  nan.replace(nan.find("6.0 1.0 0.0"), 11, "nan 1.0 0.0");
  for (const auto& [name, text] : {std::pair{"past", past}, std::pair{"nan", nan}}) {
    SCOPED_TRACE(name);
    cModel m;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(m.Load(WriteTemp(std::string(name) + ".ase", text).c_str()));
    // The text is not checked, but the capture must end here: gtest allows only one at a time, and
    // the next pass starts another.
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(m.IsEmpty());
  }
}

// The reader goes by the last three letters, in any case; anything else is ASE text.
// The line reader drops tabs: numbers separated only by tabs run together ("01.02.03.0").
TEST(ModelFiles, AseNumbersSeparatedByTabsRunTogether) {
  cModel m;
  // Without tabs the numbers read as 01, .02, .03 and .0, so the first coordinate is lost into the
  // index. The vertex still lands in slot 0.
  ASSERT_TRUE(m.Load(WriteTemp("tabs.ase", "*MESH_VERTEX 0\t1.0\t2.0\t3.0\n").c_str()));
  ASSERT_EQ(m.m_nVertexCount, 1u);
  EXPECT_FLOAT_EQ(m.m_pPositions[0], 0.02f);
  EXPECT_FLOAT_EQ(m.m_pPositions[1], 0.03f);
  EXPECT_FLOAT_EQ(m.m_pPositions[2], 0.0f);
}

TEST(ModelFiles, ReaderChosenByTheLastThreeLetters) {
  const std::string kmd = Kmd(3, {0, 1, 2}, false);
  for (const char* name : {"a.KMD", "b.kMd", "c.kmd"}) {
    cModel m;
    EXPECT_TRUE(m.Load(WriteTemp(name, kmd).c_str())) << name;
  }
  cModel m;
  // The same binary bytes read as ASE text hold no vertex lines: an empty, accepted model.
  EXPECT_TRUE(m.Load(WriteTemp("d.kmx", kmd).c_str()));
  EXPECT_TRUE(m.IsEmpty());
  testing::internal::CaptureStderr();
  EXPECT_FALSE(m.Load("ab"));  // too short for an extension: the ASE reader, which finds no file
  testing::internal::GetCapturedStderr();
}

TEST(ModelFiles, SmoothingSumsUnitFaceNormals) {
  cModel m;
  // Two perpendicular faces sharing the edge 0-1, facing +z and +y, and a zero-area triangle.
  const std::string bytes = [] {
    // The zeroed ninth byte says the file has no normals, so those tested below come from the
    // smoothing.
    std::vector<u8> out(9);
    PutU32(out.data(), 5);
    PutU32(out.data() + 4, 9);
    const f32 p[5][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {7, 7, 7}};
    for (const auto& v : p)
      for (f32 x : v) {
        u8 t[4];
        PutF32(t, x);
        out.insert(out.end(), t, t + 4);
      }
    // The last triangle repeats vertex 1 and has no normal direction; it must add nothing to the
    // sums at vertices 0 and 1.
    for (u16 i : {0, 1, 2, 0, 1, 3, 0, 1, 1}) AppendU16(out, i);
    return std::string(out.begin(), out.end());
  }();
  ASSERT_TRUE(m.Load(WriteTemp("smooth.kmd", bytes).c_str()));
  SmoothModelNormals(m);
  ASSERT_NE(m.m_pNormals, nullptr);
  EXPECT_NEAR(m.m_pNormals[0], 0.0f, 1e-6);
  // The expected values are (0, 1, 1.0001) scaled to unit length: one unit normal from each face
  // plus a small start value along +z.
  EXPECT_NEAR(m.m_pNormals[1], 0.70707f, 2e-5);
  EXPECT_NEAR(m.m_pNormals[2], 0.70714f, 2e-5);
  EXPECT_GT(m.m_pNormals[2], m.m_pNormals[1]);  // the start value tilts it by a hair
  // The unused vertex 4 keeps (0, 0, 1).
  EXPECT_FLOAT_EQ(m.m_pNormals[12 + 2], 1.0f);
}

TEST(ModelFiles, InfoTagLineStopsAtEightyCharacters) {
  char out[128];
  // With no zero byte in the buffer beforehand, the length below proves that the formatter wrote
  // the terminator itself.
  std::memset(out, 'x', sizeof(out));
  FormatInfoTagLine(out, "%s", std::string(200, 'a').c_str());
  EXPECT_EQ(std::strlen(out), 79u);
  FormatInfoTagLine(out, "Carrier support limits firepower to: %3d%%", 40);
  // %3d pads 40 to three places, which gives the second blank after the colon.
  EXPECT_STREQ(out, "Carrier support limits firepower to:  40%");
}

}  // namespace
