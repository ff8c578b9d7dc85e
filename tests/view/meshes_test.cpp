// Mesh building and drawing on the recording backend: the shape meshes' geometry, the model meshes,
// DrawMesh's constants and counts, the two pass set-ups and the generated models.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <cstring>
#include <limits>
#include <string>

#include "render/cameras.h"
#include "render/sky.h"
#include "tests/render/render_device_fixture.h"
#include "view/flag_sheet.h"
#include "view/meshes.h"
#include "view/models.h"

namespace {

// Builds meshes on a device that records calls, then checks the bytes that reached its buffers and
// the state it has bound. Vertices and Indices copy a mesh's buffers back out, while LastDraw and
// BoundFloats look at what a draw or a pass set-up left on the device. Meshes taken from NewMesh
// live in the fixture and go in TearDown, before the base class tears down; a mesh local to a test
// is released by that test. The pass tests also write the global sun direction, so each sets it
// before use.
class MeshTest : public cRenderDeviceTest {
 protected:
  void TearDown() override {
    // Runs over all eight slots, used or not, so ReleaseMesh has to accept a mesh that was never
    // built.
    for (cMesh& m : m_aMeshes) ReleaseMesh(&m);
    cRenderDeviceTest::TearDown();
  }
  // Hands out the next slot without checking the index, so a test may call it at most eight times.
  // gtest makes a new fixture object for each test, which starts the count at 0 again.
  cMesh* NewMesh() { return &m_aMeshes[m_nMeshes++]; }
  // Null when nothing has been drawn since the calls were last cleared, so check it before reading
  // the count.
  const sGpuRecordedCall* LastDraw() const {
    const auto draws = Draws();
    return draws.empty() ? nullptr : draws.back();
  }
  // Points into the bound buffer's own bytes rather than a copy, and gives null for an empty slot.
  // Any stage other than vertex reads the pixel slots. Fetch it again after each set-up, which may
  // bind or rewrite a buffer.
  const f32* BoundFloats(eGpuShaderStage stage, u32 slot) const {
    const sGpuPipelineState& s = m_pDevice->State();
    const cGpuBuffer* b = stage == GPU_STAGE_VERTEX ? s.m_apVSConstantBuffers[slot] : s.m_apPSConstantBuffers[slot];
    return b == nullptr ? nullptr : reinterpret_cast<const f32*>(b->m_aBytes.data());
  }
  cMesh m_aMeshes[8];
  int m_nMeshes = 0;
};

// Needs a built mesh: the count sizes the copy and the vertex buffer is read without a null check.
std::vector<cMeshVertex> Vertices(const cMesh& m) {
  std::vector<cMeshVertex> v(m.m_nVertexCount);
  std::memcpy(v.data(), m.m_pVertexBuffer->m_aBytes.data(), v.size() * sizeof(cMeshVertex));
  return v;
}
// Indices are read as 32-bit values, 4 bytes each, although a cModel keeps 16-bit ones.
std::vector<u32> Indices(const cMesh& m) {
  std::vector<u32> v(m.m_nIndexCount);
  std::memcpy(v.data(), m.m_pIndexBuffer->m_aBytes.data(), v.size() * 4);
  return v;
}

// Every triangle of a closed convex shape faces away from its centre.
void ExpectOutward(const cMesh& m, const f32 centre[3]) {
  const auto v = Vertices(m);
  const auto ix = Indices(m);
  for (size_t t = 0; t < ix.size(); t += 3) {
    const f32* a = v[ix[t]].m_vPosition;
    const f32* b = v[ix[t + 1]].m_vPosition;
    const f32* c = v[ix[t + 2]].m_vPosition;
    const f32 e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    // The cross product of two edges gives the normal that the winding order implies; the stored
    // vertex normals play no part.
    const f32 n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    const f32 d[3] = {(a[0] + b[0] + c[0]) / 3 - centre[0], (a[1] + b[1] + c[1]) / 3 - centre[1],
                      (a[2] + b[2] + c[2]) / 3 - centre[2]};
    // The comparison is strict, so a triangle without area fails too. ASSERT only leaves this
    // helper at the first bad triangle; the calling test carries on.
    ASSERT_GT(n[0] * d[0] + n[1] * d[1] + n[2] * d[2], 0.0f) << "triangle " << t / 3;
  }
}

TEST_F(MeshTest, ShapeMeshCountsRadiiAndBounds) {
  cMesh* grid = NewMesh();
  ASSERT_TRUE(CreateBoxGridMesh(m_pDevice, grid, 10, 50, 10, 5, 4, 2, 25, 60));
  // 4 columns by 2 rows make 8 boxes of 20 vertices and 30 indices, which is five four-cornered
  // faces per box.
  EXPECT_EQ(grid->m_nVertexCount, 160u);
  EXPECT_EQ(grid->m_nIndexCount, 240u);
  // The distance to the farthest corner: the square root of 42.5² + 60² + 5² is 73.697. The box
  // centres lie at x = ±12.5 and ±37.5 and at y = -25 and 35, hence the uneven y range of -50 to
  // 60.
  EXPECT_NEAR(grid->m_fRadius, 73.697f, 1e-3);
  const auto gv = Vertices(*grid);
  EXPECT_FLOAT_EQ(gv[0].m_vPosition[0], -42.5f);  // box 0: column 0, row 0
  EXPECT_FLOAT_EQ(gv[0].m_vPosition[1], -50.0f);
  EXPECT_FLOAT_EQ(gv[20].m_vPosition[1], 10.0f);  // box 1: column 0, row 1
  EXPECT_FLOAT_EQ(grid->m_vBoundsMax[0], 42.5f);
  EXPECT_FLOAT_EQ(grid->m_vBoundsMax[1], 60.0f);
  EXPECT_FLOAT_EQ(grid->m_vBoundsMin[2], -5.0f);
  EXPECT_STREQ(grid->m_pVertexBuffer->DebugName(), "m_pVertexBuffer4");

  cMesh* aviation = NewMesh();
  // Six numbers per box: the full size, then the centre. The last box gives the lowest x, -25 -
  // 7.5 = -32.5, and the second the highest, 35 + 10 = 45.
  const f32 boxes[4 * 6] = {50, 50, 20, 0, 0, 0, 20, 20, 10, 35, 15, 0, 15, 15, 10, 15, 35, 0, 15, 15, 10, -25, -45, 0};
  ASSERT_TRUE(CreateBoxListMesh(m_pDevice, aviation, boxes, 4));
  EXPECT_FLOAT_EQ(aviation->m_vBoundsMin[0], -32.5f);
  EXPECT_FLOAT_EQ(aviation->m_vBoundsMax[0], 45.0f);
  EXPECT_FLOAT_EQ(aviation->m_vBoundsMin[1], -52.5f);
  EXPECT_FLOAT_EQ(aviation->m_vBoundsMax[1], 42.5f);
  EXPECT_FLOAT_EQ(aviation->m_vBoundsMin[2], -10.0f);

  // The set meshes hold 16 copies of the single shape, for example 16 x 40 = 640 vertices and 16 x
  // 66 = 1056 indices. A radius of 0 means it is not checked.
  const struct {
    bool (*build)(cGpuDevice*, cMesh*);
    u32 vertices, indices;
    f32 radius;
  } shapes[] = {
      {CreatePlateMesh, 40, 66, 1.34536f},          {CreatePlateSetMesh, 640, 1056, 1.34536f},
      {CreatePlateSetMesh2, 640, 1056, 1.11803f},   {CreateQuadMesh, 4, 6, 2.12417f},
      {CreateQuadSetMesh, 64, 96, 1.83848f},        {CreateTubeMesh, 120, 528, 0},
  };
  for (const auto& s : shapes) {
    cMesh m;
    ASSERT_TRUE(s.build(m_pDevice, &m));
    EXPECT_EQ(m.m_nVertexCount, s.vertices);
    EXPECT_EQ(m.m_nIndexCount, s.indices);
    if (s.radius > 0) {
      EXPECT_NEAR(m.m_fRadius, s.radius, 1e-4);
    }
    ReleaseMesh(&m);
  }
  cMesh* plate = NewMesh();
  ASSERT_TRUE(CreatePlateSetMesh(m_pDevice, plate));
  const auto pi = Indices(*plate);
  // A plate's first 48 indices cover its sides, using vertices 0 to 31. The cap is a fan around
  // vertex 32 with six triangles, from (32, 34, 33) to (32, 39, 38), which ends the plate at index
  // 66.
  EXPECT_EQ((std::vector<u32>{pi[48], pi[49], pi[50]}), (std::vector<u32>{32, 34, 33}));
  EXPECT_EQ((std::vector<u32>{pi[63], pi[64], pi[65]}), (std::vector<u32>{32, 39, 38}));
  EXPECT_EQ(pi[66], 40u);  // copy 1 follows copy 0
  // Each plate has 40 vertices, so vertex 600 is the first of copy 15, and the field carries the
  // copy's number.
  EXPECT_FLOAT_EQ(Vertices(*plate)[40 * 15].m_fMountainMult, 15.0f);
  // The reference point must lie strictly behind every face; a point in the plane of a face would
  // give 0 and fail.
  const f32 plateCentre[3] = {0, 0, 0.05f};
  cMesh single;
  ASSERT_TRUE(CreatePlateMesh(m_pDevice, &single));
  ExpectOutward(single, plateCentre);
  ReleaseMesh(&single);
}

TEST_F(MeshTest, SpheresAndTheMoon) {
  cMesh* coarse = NewMesh();
  ASSERT_TRUE(CreateSphereMesh(m_pDevice, coarse, true, false));
  // A closed mesh that shares its vertices has half as many vertices as triangles, plus two: 864 /
  // 3 = 288 triangles give 146. Vertices doubled along a seam would break this.
  EXPECT_EQ(coarse->m_nVertexCount, 146u);
  EXPECT_EQ(coarse->m_nIndexCount, 864u);
  EXPECT_NEAR(coarse->m_vBoundsMax[0], 0.99271f, 1e-4);
  EXPECT_FLOAT_EQ(coarse->m_vBoundsMax[2], 1.0f);
  const f32 origin[3] = {0, 0, 0};
  ExpectOutward(*coarse, origin);
  // The uv spans one cell of the sheet: 1/8 of it for large cells, 1/16 for small ones.
  f32 maxU = 0;
  for (const cMeshVertex& v : Vertices(*coarse)) maxU = std::max(maxU, v.m_vTexCoord[0]);
  EXPECT_NEAR(maxU, 0.125f, 1e-3);  // x reaches 0.99271 only
  cMesh* small = NewMesh();
  ASSERT_TRUE(CreateSphereMesh(m_pDevice, small, false, false));
  maxU = 0;
  for (const cMeshVertex& v : Vertices(*small)) maxU = std::max(maxU, v.m_vTexCoord[0]);
  EXPECT_NEAR(maxU, 0.0625f, 1e-3);

  // The moon mesh is a global that TearDown does not release, so the test must destroy it while
  // the device still exists.
  MoonSphere_OnD3D10CreateDevice(m_pDevice);
  EXPECT_EQ(g_MoonMesh.m_nVertexCount, 326u);
  EXPECT_EQ(g_MoonMesh.m_nIndexCount, 1944u);
  MoonSphere_OnD3D10DestroyDevice();
  EXPECT_EQ(g_MoonMesh.m_pVertexBuffer, nullptr);
}

TEST_F(MeshTest, TangentRule) {
  // The tangent is (-y, x, 0) scaled to length 1, so z has no effect: (3, 0, 7) gives (0, 1, 0).
  // On the z axis that vector has no length, and (0, 0, 1) stands in.
  const struct {
    f32 p[3], t[3];
  } cases[] = {{{0, 0, 5}, {0, 0, 1}}, {{0, 2, 0}, {-1, 0, 0}}, {{3, 0, 7}, {0, 1, 0}}};
  for (const auto& c : cases) {
    f32 t[3];
    ComputeVertexTangent(c.p, t);
    for (int j = 0; j < 3; ++j) EXPECT_FLOAT_EQ(t[j], c.t[j]);
  }
}

// One triangle plus a zero-area one: the flat mesh gives the zero-area triangle (0, 0, 1); the smooth
// mesh keeps the shared vertices.
TEST_F(MeshTest, ModelMeshesFromAModel) {
  cModel model;
  model.m_nVertexCount = 4;
  model.m_nIndexCount = 6;
  model.m_pPositions = static_cast<f32*>(std::malloc(48));
  model.m_pIndices = static_cast<u16*>(std::malloc(12));
  // Points 0, 1 and 3 all lie on the y axis, so the second triangle has no area.
  const f32 p[12] = {0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 2, 0};
  std::memcpy(model.m_pPositions, p, sizeof(p));
  const u16 ix[6] = {0, 1, 2, 0, 1, 3};
  std::memcpy(model.m_pIndices, ix, sizeof(ix));
  cMesh* flat = NewMesh();
  ASSERT_TRUE(CreateFlatModelMesh(m_pDevice, flat, &model));
  EXPECT_EQ(flat->m_nVertexCount, 6u);
  EXPECT_EQ(flat->m_nIndexCount, 6u);
  const auto fv = Vertices(*flat);
  EXPECT_FLOAT_EQ(fv[0].m_vNormal[0], 1.0f);  // (0,1,0) x (0,0,1)
  EXPECT_FLOAT_EQ(fv[3].m_vNormal[2], 1.0f);  // no area: the flat normal (0, 0, 1)
  EXPECT_EQ(flat->m_pVertexBuffer->DebugName()[0], 0);
  EXPECT_STREQ(flat->m_pIndexBuffer->DebugName(), "m_pIndexBuffer2");
  cMesh* smooth = NewMesh();
  ASSERT_TRUE(CreateSmoothModelMesh(m_pDevice, smooth, &model, nullptr));
  EXPECT_EQ(smooth->m_nVertexCount, 4u);
  EXPECT_EQ(smooth->m_nIndexCount, 6u);
  // The smooth builder writes normals into the model itself, which is why the model cannot be
  // const.
  EXPECT_NE(model.m_pNormals, nullptr);
  EXPECT_FLOAT_EQ(smooth->m_fRadius, 2.0f);

  // An empty model leaves the mesh empty; a rebuild gives the largest distance again, not the larger
  // of two builds.
  cModel empty;
  // The target still holds the earlier build, so this shows that a failed build also drops the old
  // buffers, counts and radius.
  EXPECT_FALSE(CreateFlatModelMesh(m_pDevice, smooth, &empty));
  EXPECT_EQ(smooth->m_pVertexBuffer, nullptr);
  EXPECT_EQ(smooth->m_nIndexCount, 0u);
  EXPECT_EQ(smooth->m_fRadius, 0.0f);
  // Element 10 is the y of point 3. Moving it from 2 to 0.5 leaves points 1 and 2 farthest, at
  // distance 1; a radius carried over would still read 2.
  model.m_pPositions[10] = 0.5f;
  ASSERT_TRUE(CreateSmoothModelMesh(m_pDevice, smooth, &model, nullptr));
  EXPECT_FLOAT_EQ(smooth->m_fRadius, 1.0f);
}

TEST(MeshCounts, FractionToIndexCount) {
  // The results match a fraction cut to whole percents and a count cut to whole triangles: 0.04 of
  // 1000 is 40, drawn as 39, and 0.999 counts as 99 percent, giving 990. Values above 1 draw
  // everything; negative ones and NaN draw nothing.
  const struct {
    u32 indices;
    f32 fraction;
    u32 drawn;
  } cases[] = {{300, 1.0f, 300}, {300, 0.48f, 144}, {1000, 0.04f, 39}, {1000, 0.999f, 990},
               {300, 1.7f, 300}, {300, -0.5f, 0},   {300, std::numeric_limits<f32>::quiet_NaN(), 0},
               {300, std::numeric_limits<f32>::infinity(), 300}};
  for (const auto& c : cases) EXPECT_EQ(MeshDrawIndexCount(c.indices, c.fraction), c.drawn) << c.fraction;
  // Whole twenty-fifths: k/25 of 25 soldiers of t triangles draws exactly k soldiers.
  for (int k = 0; k <= 25; ++k)
    EXPECT_EQ(MeshDrawIndexCount(25 * 96 * 3, InfantrySquadDrawFraction(f32(k) / 25.0f)), u32(k) * 96 * 3) << k;
}

TEST_F(MeshTest, DrawMeshWritesTheObjectConstants) {
  cMesh* m = NewMesh();
  ASSERT_TRUE(CreateSphereMesh(m_pDevice, m, true, false));
  cBaseCam cam{};
  for (int i = 0; i < 16; ++i) cam.viewProjection[i] = (i % 5 == 0) ? 1.0f : 0.0f;
  cam.viewProjection[12] = 3.0f;  // a translation, so the product shows the order
  cam.forward[0] = 0.0f;
  cam.forward[1] = 0.0f;
  cam.forward[2] = -1.0f;
  g_vSunDirection[0] = 1.0f;
  g_vSunDirection[1] = g_vSunDirection[2] = 0.0f;
  // Scale 2 and translation (10, 20, 30), with the translation in the last row. World times
  // view-projection gives x = 10 + 3 = 13, while the opposite order would give 3 x 2 + 10 = 16.
  const f32 world[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 10, 20, 30, 1};
  const f32 up[3] = {0, 0, 1};
  SetupUnitsMeshPass(up, false);
  m_pDevice->ClearRecordedCalls();
  DrawMesh(world, &cam, m, 1.0f);
  const sGpuRecordedCall* draw = LastDraw();
  ASSERT_NE(draw, nullptr);
  EXPECT_EQ(draw->m_nCount, 864u);
  const f32* c = BoundFloats(GPU_STAGE_VERTEX, 0);
  ASSERT_NE(c, nullptr);
  // Transposed world x view-projection: row 0 of the stored matrix is column 0 of the product.
  EXPECT_FLOAT_EQ(c[0], 2.0f);
  EXPECT_FLOAT_EQ(c[3], 13.0f);  // translation x 10 + 3
  // The normal matrix: unit rotation rows, m44 = 0.5, no translation.
  EXPECT_FLOAT_EQ(c[16], 1.0f);
  EXPECT_FLOAT_EQ(c[16 + 15], 0.5f);
  EXPECT_FLOAT_EQ(c[16 + 3], 0.0f);
  // Two 16-float matrices come first. Float 32 is the sun direction's x, and floats 36 to 38 are
  // the camera's forward vector.
  EXPECT_FLOAT_EQ(c[32], 1.0f);
  EXPECT_FLOAT_EQ(c[35], 1.0f);
  EXPECT_FLOAT_EQ(c[38], -1.0f);
  EXPECT_FLOAT_EQ(c[39], 0.0f);
  // A strength above 1 never draws past the indices; an empty mesh is skipped.
  DrawMesh(world, &cam, m, 3.0f);
  EXPECT_EQ(LastDraw()->m_nCount, 864u);
  const size_t before = Draws().size();
  cMesh empty;
  DrawMesh(world, &cam, &empty, 1.0f);
  EXPECT_EQ(Draws().size(), before);
  EXPECT_EQ(m_pDevice->TotalErrorCount(), 0u);
}

TEST_F(MeshTest, PassSetUps) {
  f32 w0, w1;
  // Only the ends of the sun range are checked. For facilities the first weight stays at 0.05 and
  // the second grows with the sun; for other units the first falls as the second grows.
  const struct {
    bool facility;
    f32 sun, w0, w1;
  } weights[] = {{true, 0, 0.05f, 0.1f}, {true, 1, 0.05f, 0.3f}, {false, 0, 0.15f, 0.1f}, {false, 1, 0.05f, 0.15f}};
  for (const auto& c : weights) {
    GetUnitsMeshWeights(c.facility, c.sun, &w0, &w1);
    EXPECT_FLOAT_EQ(w0, c.w0);
    EXPECT_FLOAT_EQ(w1, c.w1);
  }
  g_vSunDirection[0] = 1.0f;
  g_vSunDirection[1] = g_vSunDirection[2] = 0.0f;
  const f32 day[3] = {1, 0, 0};
  // The up vector equals the sun direction, so this is the full-sun facility case of the table,
  // whose second weight is 0.3.
  SetupUnitsMeshPass(day, true);
  const f32* pc = BoundFloats(GPU_STAGE_PIXEL, 0);
  ASSERT_NE(pc, nullptr);
  EXPECT_FLOAT_EQ(pc[1], 0.3f);

  // Flag globes: the cell origin and the weights by case.
  const f32 night[3] = {-1, 0, 0};
  SetupFlagGlobePass(day, 3, false, true);
  pc = BoundFloats(GPU_STAGE_PIXEL, 0);
  // Cells below 16 are an eighth of the sheet wide. A small inset is added to both coordinates of
  // the origin.
  EXPECT_FLOAT_EQ(pc[4], 3 * 0.125f + 0.0014648438f);
  EXPECT_FLOAT_EQ(pc[5], 0.0014648438f);
  EXPECT_FLOAT_EQ(pc[6], 0.7f);
  EXPECT_FLOAT_EQ(pc[8], 1.0f);  // the sun factor
  SetupFlagGlobePass(night, FLAG_CELL_NUCLEAR_BLINK, true, true);
  pc = BoundFloats(GPU_STAGE_PIXEL, 0);
  // Small cells start a quarter of the way down, below the two rows of eight large ones. 69 - 16 =
  // 53 = 3 x 16 + 5.
  EXPECT_FLOAT_EQ(pc[4], 5 * 0.0625f + 0.0014648438f);  // cell 69: 53 past 16, column 5 of row 3
  EXPECT_FLOAT_EQ(pc[5], 3 * 0.0625f + 0.25f + 0.0014648438f);
  EXPECT_FLOAT_EQ(pc[6], 1.0f);
  EXPECT_FLOAT_EQ(pc[7], 0.0f);
  SetupFlagGlobePass(night, 2, true, false);
  pc = BoundFloats(GPU_STAGE_PIXEL, 0);
  EXPECT_FLOAT_EQ(pc[6], 0.0f);
  EXPECT_FLOAT_EQ(pc[7], 0.2f);
}

// The generated models: all 34 load, the meshes build (the infantry500 stays unbuilt by the game but
// builds too), and strength k/25 draws k whole soldiers of every frame.
TEST_F(MeshTest, GeneratedModelsLoadAndBuild) {
  const std::string folder = std::string(TELVARO_RUN_DIR) + "/Models/";
  // Only one file is probed. Once it exists, any other model that is missing fails the test
  // instead of skipping it.
  if (!std::filesystem::exists(folder + "carrier.kmd")) GTEST_SKIP() << "no generated models in " << folder;
  for (u32 k = 0; k < MODEL_COUNT; ++k) {
    SCOPED_TRACE(g_apszModelNames[k]);
    cModel model;
    ASSERT_TRUE(model.Load((folder + g_apszModelNames[k] + ".kmd").c_str()));
    ASSERT_FALSE(model.IsEmpty());
    cMesh mesh;
    ASSERT_TRUE(k < MODEL_FIRST_INFANTRY_FRAME ? CreateFlatModelMesh(m_pDevice, &mesh, &model)
                                               : CreateSmoothModelMesh(m_pDevice, &mesh, &model, nullptr));
    if (k >= MODEL_FIRST_INFANTRY_FRAME) {
      const u32 soldier = mesh.m_nIndexCount / 25;
      // A squad must split into 25 equal runs of indices, or a reduced strength would cut through
      // a soldier.
      ASSERT_EQ(soldier * 25, mesh.m_nIndexCount);
      for (int s = 0; s <= 25; ++s)
        EXPECT_EQ(MeshDrawIndexCount(mesh.m_nIndexCount, InfantrySquadDrawFraction(f32(s) / 25.0f)), u32(s) * soldier);
    }
    ReleaseMesh(&mesh);
  }
}

}  // namespace
