// The sky's passes on the recording backend: the cloud layers' choice of the polar caps' blend per
// patch and per part of the whole-globe shell, and the atmosphere's draws left out where an 8-bit
// target cannot show its glow and grouped by the side of the limb their lines of sight pass.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include "render/camera_control.h"
#include "render/cameras.h"
#include "render/globe_mesh.h"
#include "render/globe_patches.h"
#include "render/globe_surface.h"
#include "render/render_math_local.h"
#include "render/render_states.h"
#include "render/sky.h"
#include "render_device_fixture.h"

namespace {

constexpr f32 kShellRadius = 401.5f;

// A cloud-shell record as the generator makes it: an n x n grid over the patch, unit normals, the
// positions relative to the patch centre on the radius-400 grid.
cGlobeMeshRecord ShellPatch(u32 sx, u32 sy, int n = 4) {
  cGlobeMeshRecord r;
  r.kind = GLOBE_MESH_CLOUDS;
  r.segmentX = sx;
  r.segmentY = sy;
  f32 centre[3];
  render_math::AnglesToVector((f32(sx) + 0.5f) * kGlobePatchStep, (f32(sy) + 0.5f) * kGlobePatchStep, kGlobeRadius,
                              centre);
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      const f32 az = (f32(sx) + f32(i) / f32(n)) * kGlobePatchStep, pol = (f32(sy) + f32(j) / f32(n)) * kGlobePatchStep;
      cGlobeMeshVertex v{};
      f32 p[3];
      render_math::AnglesToVector(az, pol, kShellRadius, p);
      render_math::AnglesToVector(az, pol, 1.0f, v.normal);
      for (int k = 0; k < 3; ++k) v.position[k] = p[k] - centre[k];
      r.vertices.push_back(v);
    }
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const u32 a = u32(j * (n + 1) + i), b = a + 1, c = a + u32(n + 1), d = c + 1;
      if (j == 0 && sy == 0) {
        r.indices.insert(r.indices.end(), {b, d, c});  // the pole's collapsed triangles are left out
      } else {
        r.indices.insert(r.indices.end(), {a, b, c, b, d, c});
      }
    }
  return r;
}

// The level-0 shell of the given patches through the game's loader (the staging is left to the caller).
void LoadShell(const std::vector<std::pair<u32, u32>>& patches) {
  std::FILE* f = std::tmpfile();
  for (const auto& p : patches) WriteGlobeMeshRecord(f, ShellPatch(p.first, p.second));
  std::rewind(f);
  while (LoadGlobeModelRecord(f, 0)) {
  }
  std::fclose(f);
}

std::vector<std::pair<u32, u32>> WholeShell() {
  std::vector<std::pair<u32, u32>> all;
  for (u32 y = 0; y < GLOBE_PATCHES_Y; ++y)
    for (u32 x = 0; x < GLOBE_PATCHES_X; ++x) all.push_back({x, y});
  return all;
}

// The shaders' polar weight for a layer's normal.
f32 PolarWeight(f32 z) {
  const f32 t = std::min(1.0f, std::max(0.0f, (std::fabs(z) - 0.94f) / (0.985f - 0.94f)));
  return t * t * (3.0f - 2.0f * t);
}

class SkyPassesTest : public cRenderDeviceTest {
 protected:
  void SetUp() override {
    cRenderDeviceTest::SetUp();
    InitGlobeSurface();
    BuildGlobePatchGrid();
    if (g_pGlobeCam == nullptr) InitGlobeCamera();
    ResetSunAngles();
  }
  void TearDown() override {
    GlobeModels_OnD3D10DestroyDevice();
    FreeGlobeModelStaging();
    for (auto& column : g_abGlobePatchVisible)
      for (u8& flag : column) flag = 0;
    g_nGlobePatchVisibleCount = 0;
    cRenderDeviceTest::TearDown();
  }
  // The globe camera moved to a distance from the centre, over a point, looking at the centre.
  cGlobeCam CameraAt(const f32 over[3], f32 distance) {
    cGlobeCam cam = *g_pGlobeCam;
    const f32 n = Length3(over);
    for (int k = 0; k < 3; ++k) {
      cam.eye[k] = over[k] / n * distance;
      cam.forward[k] = -over[k] / n;
    }
    f32 right[3] = {-cam.forward[1], cam.forward[0], 0};
    const f32 rl = std::sqrt(right[0] * right[0] + right[1] * right[1]);
    if (rl < 1e-4f) Set3(right, 1, 0, 0);
    else
      for (f32& v : right) v /= rl;
    f32 up[3];
    Cross3(cam.forward, right, up);
    cam.BuildView(right, up, cam.forward, cam.eye);
    return cam;
  }
};

// A vertex counts as below the band only where both layers' weight is 0: nowhere from about 69 degrees
// of latitude (the high layer's larger shell reaches 0.94 first) and with a normal that is no number.
TEST(CloudPolarBand, VerticesBelowTheBandHaveNoWeightInEitherLayer) {
  i32 below = 0;
  for (f32 lat = -90.0f; lat <= 90.0f; lat += 0.01f) {
    cGlobeMeshVertex v{};
    v.normal[2] = std::sin(lat * 3.14159265f / 180.0f);
    v.normal[0] = std::cos(lat * 3.14159265f / 180.0f);
    if (CloudVertexReachesPolarBand(v)) continue;
    ++below;
    EXPECT_EQ(PolarWeight(v.normal[2] * 1.0f), 0.0f) << lat;
    EXPECT_EQ(PolarWeight(v.normal[2] * 1.005f), 0.0f) << lat;
    EXPECT_LT(std::fabs(lat), 69.3f);
  }
  EXPECT_GT(below, 13000);  // most of the globe, up to about 69 degrees, is below
  cGlobeMeshVertex v{};
  v.normal[2] = std::nanf("");
  EXPECT_TRUE(CloudVertexReachesPolarBand(v));
}

// The whole shell as the game's loader stages it.
struct sStagedShell {
  std::vector<cGlobeMeshVertex> vertices;
  std::vector<u32> indices;
};
sStagedShell StageWholeShell() {
  EXPECT_TRUE(AllocGlobeModelStaging());
  LoadShell(WholeShell());
  sStagedShell s;
  const cGlobeMeshVertex* v = GetGlobeStagingVertices(GLOBE_MESH_CLOUDS);
  const u32* ix = GetGlobeStagingIndices(GLOBE_MESH_CLOUDS);
  s.vertices.assign(v, v + GetGlobeStagingVertexCount(GLOBE_MESH_CLOUDS));
  s.indices.assign(ix, ix + GetGlobeStagingIndexCount(GLOBE_MESH_CLOUDS));
  return s;
}

using cTri = std::array<u32, 3>;
cTri TriAt(const std::vector<u32>& ix, u32 i) { return cTri{ix[i], ix[i + 1], ix[i + 2]}; }

// Spans that tile the indices back to back, each sphere holding its span's vertices.
void ExpectTiledAndHeld(const std::vector<cCloudShellSpan>& spans, const std::vector<u32>& indices,
                        const std::vector<cGlobeMeshVertex>& vertices) {
  u32 next = 0;
  for (const cCloudShellSpan& s : spans) {
    EXPECT_EQ(s.first, next);
    next = s.first + s.count;
    for (u32 i = s.first; i < next; ++i) {
      const f32* p = vertices[indices[i]].position;
      const f32 d[3] = {p[0] - s.centre[0], p[1] - s.centre[1], p[2] - s.centre[2]};
      EXPECT_LE(Length3(d), s.radius);
    }
  }
  EXPECT_EQ(next, u32(indices.size()));
}

// The shell sorted into cells and split by the band keeps every triangle once, the part below the
// band first; each cell's spans hold its triangles and none crosses from one part into the other.
TEST_F(SkyPassesTest, WholeShellSortsIntoCellsAndSplitsByTheBandKeepingEveryTriangleOnce) {
  const sStagedShell shell = StageWholeShell();
  const u32 vertexCount = u32(shell.vertices.size()), indexCount = u32(shell.indices.size());
  std::vector<u32> cellOrder = shell.indices;
  std::vector<cCloudShellSpan> cells;
  SortCloudShellIntoCells(shell.vertices.data(), vertexCount, cellOrder.data(), indexCount, &cells);
  EXPECT_GT(cells.size(), 4000u);  // 2 degrees by 2 on triangles of 3, fewer at the poles
  ExpectTiledAndHeld(cells, cellOrder, shell.vertices);
  for (const cCloudShellSpan& c : cells) EXPECT_LT(c.radius, 40.0f);

  std::vector<u32> after = cellOrder;
  std::vector<cCloudShellSpan> spans = cells;
  const u32 below = SplitCloudShellByPolarBand(shell.vertices.data(), vertexCount, after.data(), indexCount, &spans);
  ASSERT_EQ(below % 3, 0u);
  EXPECT_GT(below, indexCount / 2);
  EXPECT_LT(below, indexCount);
  std::map<cTri, int> count;
  for (u32 i = 0; i < indexCount; i += 3) ++count[TriAt(shell.indices, i)];
  for (u32 i = 0; i < indexCount; i += 3) {
    --count[TriAt(after, i)];
    bool reaches = false;
    for (int k = 0; k < 3; ++k) reaches = reaches || CloudVertexReachesPolarBand(shell.vertices[after[i + k]]);
    EXPECT_EQ(reaches, i >= below) << i;
  }
  for (const auto& c : count) EXPECT_EQ(c.second, 0);
  ExpectTiledAndHeld(spans, after, shell.vertices);
  std::map<std::array<f32, 3>, std::vector<cTri>> byCell;
  for (const cCloudShellSpan& s : spans) {
    EXPECT_TRUE(s.first + s.count <= below || s.first >= below) << s.first;
    for (u32 i = s.first; i < s.first + s.count; i += 3) byCell[{s.centre[0], s.centre[1], s.centre[2]}].push_back(TriAt(after, i));
  }
  for (const cCloudShellSpan& c : cells) {
    std::vector<cTri> own;
    for (u32 i = c.first; i < c.first + c.count; i += 3) own.push_back(TriAt(cellOrder, i));
    std::vector<cTri> got = byCell[{c.centre[0], c.centre[1], c.centre[2]}];
    std::sort(own.begin(), own.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, own);
  }

  // Spans that leave a gap are dropped; the indices are split all the same.
  std::vector<cCloudShellSpan> gap = {cells[0], cells[2]};
  std::vector<u32> again = cellOrder;
  EXPECT_EQ(SplitCloudShellByPolarBand(shell.vertices.data(), vertexCount, again.data(), indexCount, &gap), below);
  EXPECT_TRUE(gap.empty());
  // A triangle with an index past the vertices goes into a last cell with an endless sphere.
  std::vector<u32> bad = shell.indices;
  bad[4] = vertexCount + 7;
  SortCloudShellIntoCells(shell.vertices.data(), vertexCount, bad.data(), indexCount, &cells);
  ASSERT_FALSE(cells.empty());
  EXPECT_EQ(cells.back().count, 3u);
  EXPECT_EQ(bad[cells.back().first + 1], vertexCount + 7);
  EXPECT_GT(cells.back().radius, 1e20f);

  BuildFullGlobeBuffers();
  EXPECT_EQ(g_GlobeModels.m_nIndexCount_FullGlobe_CloudsBelowBand, i32(below));
  EXPECT_EQ(GetCloudShellSpans().size(), spans.size());
}

// The patch path gives a patch the blend when any of its vertices reaches the band, so the row from 66
// to 78 degrees that straddles it gets it; the whole-globe path draws its two parts with their shaders.
TEST_F(SkyPassesTest, CloudLayersChooseTheBlendPerPatchAndPerPartOfTheShell) {
  ASSERT_TRUE(AllocGlobeModelStaging());
  LoadShell(WholeShell());
  BuildFullGlobeBuffers();
  for (u32 y = 0; y < GLOBE_PATCHES_Y; ++y) {
    EXPECT_EQ(g_GlobeModels.m_abCloudsPolarBand[3][y] != 0, y <= 1 || y >= 13) << y;
  }
  struct sCase {
    f32 zoom;
    bool high;
    i32 plain, polar;
  } cases[] = {{0.0f, false, PS_CLOUDS_NOPOLAR, PS_CLOUDS},
               {0.0f, true, PS_CLOUDSHIGH_NOPOLAR, PS_CLOUDSHIGH},
               {1.5f, false, PS_CLOUDS_ZOOMEDOUT_NOPOLAR, PS_CLOUDS_ZOOMEDOUT},
               {1.5f, true, PS_CLOUDSHIGH_ZOOMEDOUT_NOPOLAR, PS_CLOUDSHIGH_ZOOMEDOUT}};
  const f32 zero[3] = {0, 0, 0};
  for (const sCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << (c.high ? " high" : " low"));
    g_fCameraZoom = c.zoom;
    ASSERT_NE(cRenderStates::m_apPixelShaders[c.plain], nullptr);
    // Close over the north: the row at the pole, the one straddling the band and the one below it.
    for (auto& column : g_abGlobePatchVisible)
      for (u8& flag : column) flag = 0;
    g_abGlobePatchVisible[3][0] = g_abGlobePatchVisible[3][1] = g_abGlobePatchVisible[3][2] = 1;
    g_nGlobePatchVisibleCount = 3;
    f32 over[3];
    GetGlobePatchCentre(3, 1, over);
    cGlobeCam near = CameraAt(over, 500.0f);
    m_pDevice->ClearRecordedCalls();
    RenderGlobeCloudLayer(0, &near, zero, c.high);
    ASSERT_EQ(Draws().size(), 3u);
    for (const sGpuRecordedCall* d : Draws()) {
      i32 row = -1;
      for (i32 y = 0; y < 3; ++y)
        if (d->m_State.m_apVertexBuffers[0] == g_GlobeModels.m_apVertexBuffer_Clouds[3][y]) row = y;
      ASSERT_GE(row, 0);
      EXPECT_EQ(d->m_State.m_pPS, cRenderStates::m_apPixelShaders[row == 2 ? c.plain : c.polar]) << row;
    }
    // From afar the whole shell: first the part below the band, then the rest.
    g_nGlobePatchVisibleCount = 40;
    cGlobeCam far = CameraAt(over, 1200.0f);
    m_pDevice->ClearRecordedCalls();
    RenderGlobeCloudLayer(0, &far, zero, c.high);
    ASSERT_EQ(Draws().size(), 2u);
    const i32 below = g_GlobeModels.m_nIndexCount_FullGlobe_CloudsBelowBand;
    EXPECT_EQ(Draws()[0]->m_nStart, 0u);
    EXPECT_EQ(Draws()[0]->m_nCount, u32(below));
    EXPECT_EQ(Draws()[0]->m_State.m_pPS, cRenderStates::m_apPixelShaders[c.plain]);
    EXPECT_EQ(Draws()[1]->m_nStart, u32(below));
    EXPECT_EQ(Draws()[1]->m_nCount, u32(g_GlobeModels.m_nIndexCount_FullGlobe_Clouds - below));
    EXPECT_EQ(Draws()[1]->m_State.m_pPS, cRenderStates::m_apPixelShaders[c.polar]);
  }
}

// The least distance from the globe's centre of the line of sight from the eye through a point, in
// globe radii.
f32 LineMiss(const f32 eye[3], const f32 point[3]) {
  f32 ray[3] = {point[0] - eye[0], point[1] - eye[1], point[2] - eye[2]};
  const f32 l = Length3(ray);
  for (f32& v : ray) v /= l;
  const f32 t = -Dot3(eye, ray);
  const f32 closest[3] = {eye[0] + ray[0] * t, eye[1] + ray[1] * t, eye[2] + ray[2] * t};
  return Length3(closest) / 400.0f;
}

// The sun's height (the cosine of its angle from the zenith) at the point the atmosphere's shader lights
// a line of sight by: where it meets the globe, or its closest point beyond the limb (the eye where that
// lies behind it).
f32 SunHeightForLine(const f32 eye[3], const f32 point[3], const f32 sun[3]) {
  f32 ray[3] = {point[0] - eye[0], point[1] - eye[1], point[2] - eye[2]};
  const f32 l = Length3(ray);
  for (f32& v : ray) v /= l;
  const f32 t = -Dot3(eye, ray);
  const f32 closest[3] = {eye[0] + ray[0] * t, eye[1] + ray[1] * t, eye[2] + ray[2] * t};
  const f32 d = Length3(closest);
  const f32 hit = d < 400.0f ? t - std::sqrt(400.0f * 400.0f - d * d) : t;
  f32 n[3] = {eye[0] + ray[0] * std::max(hit, 0.0f), eye[1] + ray[1] * std::max(hit, 0.0f),
              eye[2] + ray[2] * std::max(hit, 0.0f)};
  return Dot3(n, sun) / (Length3(n) * Length3(sun));
}

// What the atmosphere's shader adds to the brightest channel at a point of the shell (world space) seen
// from the eye, with the sun where it adds the most there: behind the point as seen from the eye, or
// overhead where the line of sight meets the globe.
f32 AtmosphereAdds(const f32 eye[3], const f32 point[3], f32 strength) {
  f32 ray[3] = {point[0] - eye[0], point[1] - eye[1], point[2] - eye[2]};
  const f32 l = Length3(ray);
  for (f32& v : ray) v /= l;
  const f32 t = -Dot3(eye, ray);
  const f32 closest[3] = {eye[0] + ray[0] * t, eye[1] + ray[1] * t, eye[2] + ray[2] * t};
  const f32 d = Length3(closest), miss = d / 400.0f;
  const f32 glow = miss < 1.0f ? std::pow(miss, 10.0f) * 0.7f
                               : std::pow(std::min(1.0f, std::max(0.0f, 1.0f - (miss - 1.0f) / 0.05f)), 2.2f);
  const f32 hit = miss < 1.0f ? t - std::sqrt(std::max(400.0f * 400.0f - d * d, 0.0f)) : t;
  f32 n[3] = {eye[0] + ray[0] * std::max(hit, 0.0f), eye[1] + ray[1] * std::max(hit, 0.0f),
              eye[2] + ray[2] * std::max(hit, 0.0f)};
  const f32 nl = Length3(n);
  for (f32& v : n) v /= nl;
  f32 most = 0.0f;
  for (const f32* sun : {static_cast<const f32*>(ray), static_cast<const f32*>(n)}) {
    const f32 s = std::min(1.0f, std::max(0.0f, (Dot3(n, sun) + 0.35f) / 0.65f));
    const f32 lit = s * s * (3.0f - 2.0f * s);
    const f32 forward = std::pow(std::max(Dot3(ray, sun), 0.0f), 6.0f);
    most = std::max(most, (1.0f * lit + 0.3f * forward * lit * 0.5f) * glow * strength);
  }
  return most;
}

// The three corners of the shell's triangle at index i, raised to the atmosphere's scale, and its centroid.
void TriangleOnShell(const std::vector<cGlobeMeshVertex>& vertices, const std::vector<u32>& indices, u32 i,
                     f32 points[4][3]) {
  for (int j = 0; j < 3; ++j) points[3][j] = 0.0f;
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < 3; ++j) {
      points[k][j] = vertices[indices[i + k]].position[j] * 1.06f;
      points[3][j] += points[k][j] / 3.0f;
    }
}

// Over the whole shell, from far and from close (inside the shell too), every cell the atmosphere
// leaves out adds less than half an 8-bit step at its every vertex and centroid (the line of sight's
// least distance from the centre peaks at a corner of a flat triangle), every cell drawn with a variant
// for one side of the limb has its every vertex and centroid on that side, and every cell left out as
// unlit with the sun round the globe takes no light at them; from afar the middle of the globe's face
// is left out, and with the sun behind the globe some of its cells.
TEST_F(SkyPassesTest, AtmosphereLeavesOutOnlyWhatCannotShow) {
  const sStagedShell shell = StageWholeShell();
  const std::vector<cGlobeMeshVertex>& vertices = shell.vertices;
  std::vector<u32> indices = shell.indices;
  std::vector<cCloudShellSpan> spans;
  SortCloudShellIntoCells(vertices.data(), u32(vertices.size()), indices.data(), u32(indices.size()), &spans);
  SplitCloudShellByPolarBand(vertices.data(), u32(vertices.size()), indices.data(), u32(indices.size()), &spans);
  EXPECT_EQ(GetAtmosphereLeastShownMiss(0.0f), 1.0f);
  const f32 overs[3][3] = {{0.6f, -0.3f, 0.74f}, {-0.2f, 0.97f, 0.1f}, {0.0f, 0.05f, -1.0f}};
  for (const f32 distance : {410.0f, 430.0f, 480.0f, 600.0f, 1100.0f, 3000.0f})
    for (const f32* over : overs)
      for (const f32 strength : {0.35f, 0.75f, 1.0f}) {
        SCOPED_TRACE(testing::Message() << "eye at " << distance << " strength " << strength);
        const f32 ol = Length3(over);
        const f32 eye[3] = {over[0] / ol * distance, over[1] / ol * distance, over[2] / ol * distance};
        const f32 leastMiss = GetAtmosphereLeastShownMiss(strength);
        i32 cut = 0;
        std::array<i32, 3> sides = {};
        for (const cCloudShellSpan& s : spans) {
          const f32 centre[3] = {s.centre[0] * 1.06f, s.centre[1] * 1.06f, s.centre[2] * 1.06f};
          eAtmosphereLimb limb = ATMOSPHERE_ACROSS_LIMB;
          const bool shows = AtmosphereSphereMayShow(eye, centre, s.radius * 1.06f, leastMiss, &limb);
          cut += !shows;
          sides[size_t(limb)] += shows;
          if (shows && limb == ATMOSPHERE_ACROSS_LIMB) continue;
          for (u32 i = s.first; i < s.first + s.count; i += 3) {
            f32 points[4][3];
            TriangleOnShell(vertices, indices, i, points);
            for (const auto& p : points) {
              if (!shows) {
                ASSERT_LT(AtmosphereAdds(eye, p, strength) * 255.0f, 0.5f);
              } else if (limb == ATMOSPHERE_INSIDE_LIMB) {
                ASSERT_LT(LineMiss(eye, p), 1.0f);
              } else {
                ASSERT_GT(LineMiss(eye, p), 1.0f);
              }
            }
          }
        }
        // With the sun round the globe, the cells it cannot light are those whose every vertex and
        // centroid is lit by a point with the sun 0.35 or more below its horizon.
        i32 unlit = 0;
        for (const f32 sunAway : {1.2f, 2.0f, 3.0f}) {
          f32 side[3], sun[3];
          const f32 x[3] = {1, 0, 0};
          Cross3(eye, x, side);
          const f32 sl = Length3(side);
          for (int k = 0; k < 3; ++k) sun[k] = std::cos(sunAway) * eye[k] / distance + std::sin(sunAway) * side[k] / sl;
          for (const cCloudShellSpan& s : spans) {
            const f32 centre[3] = {s.centre[0] * 1.06f, s.centre[1] * 1.06f, s.centre[2] * 1.06f};
            if (AtmosphereSphereMayBeLit(eye, centre, s.radius * 1.06f, sun)) continue;
            ++unlit;
            for (u32 i = s.first; i < s.first + s.count; i += 3) {
              f32 points[4][3];
              TriangleOnShell(vertices, indices, i, points);
              for (const auto& p : points) ASSERT_LE(SunHeightForLine(eye, p, sun), -0.35f);
            }
          }
        }
        if (distance >= 600.0f) {
          EXPECT_GT(unlit, 0);
        }
        // From afar the disc's ring and the glow beyond the limb take their variants.
        if (distance >= 600.0f) {
          EXPECT_GT(sides[ATMOSPHERE_INSIDE_LIMB], 0);
          EXPECT_GT(sides[ATMOSPHERE_OUTSIDE_LIMB], 0);
        }
        if (distance >= 1100.0f) {
          EXPECT_GT(cut, 0);
        }
      }
}

// The atmosphere draws the cells that may show, each group of them (across the limb, inside it, beyond
// it) after its shader is bound once, neighbours of a group in one draw, and leaves out the middle of
// the globe's face, from afar (where each group has cells) and from close above the ground.
TEST_F(SkyPassesTest, AtmosphereDrawsRunsOfTheRecordsThatMayShowByTheLimb) {
  ASSERT_TRUE(AllocGlobeModelStaging());
  LoadShell(WholeShell());
  BuildFullGlobeBuffers();
  const f32 zero[3] = {0, 0, 0};
  f32 over[3];
  GetGlobePatchCentre(7, 5, over);
  for (const auto& view : {std::pair<f32, f32>{1100.0f, 2.0f}, std::pair<f32, f32>{420.0f, 0.0f}}) {
    SCOPED_TRACE(view.first);
    g_fCameraZoom = view.second;
    const cGlobeCam cam = CameraAt(over, view.first);
    m_pDevice->ClearRecordedCalls();
    RenderGlobeAtmosphere(0, &cam, zero);
    ASSERT_FALSE(Draws().empty());
    const cGpuPixelShader* shaders[3] = {cRenderStates::m_apPixelShaders[PS_ATMOSPHERE],
                                         cRenderStates::m_apPixelShaders[PS_ATMOSPHERE_INSIDE_LIMB],
                                         cRenderStates::m_apPixelShaders[PS_ATMOSPHERE_OUTSIDE_LIMB]};
    std::map<const cGpuPixelShader*, u32> drawsOf;
    std::vector<std::pair<u32, u32>> ranges;
    u32 drawn = 0, end = 0;
    const cGpuPixelShader* group = nullptr;
    for (const sGpuRecordedCall* d : Draws()) {
      ASSERT_NE(std::find(std::begin(shaders), std::end(shaders), d->m_State.m_pPS), std::end(shaders));
      if (d->m_State.m_pPS != group) {
        EXPECT_EQ(drawsOf.count(d->m_State.m_pPS), 0u);  // a group's draws follow one another
        group = d->m_State.m_pPS;
      } else {
        EXPECT_GT(d->m_nStart, end);  // in order, never touching the draw before
      }
      end = d->m_nStart + d->m_nCount;
      drawn += d->m_nCount;
      ++drawsOf[group];
      ranges.push_back({d->m_nStart, end});
    }
    std::sort(ranges.begin(), ranges.end());
    for (size_t i = 1; i < ranges.size(); ++i) EXPECT_GE(ranges[i].first, ranges[i - 1].second);  // no cell twice
    if (view.first > 1000.0f) {
      EXPECT_EQ(drawsOf.size(), 3u);
    }
    EXPECT_LT(drawn, u32(g_GlobeModels.m_nIndexCount_FullGlobe_Clouds));
    EXPECT_GT(drawn, 0u);
  }
}

// The atmosphere's choice for one sphere of the shell seen from afar: over the disc's middle wholly
// inside the limb (or left out where the glow there cannot show), on the limb both sides, a little
// beyond it wholly outside, far beyond it left out (the glow is nothing there), and with the eye inside
// the sphere both sides.
TEST(AtmosphereLimb, ASphereTakesTheSideEveryLineOfSightThroughItPasses) {
  constexpr f32 kEye = 3000.0f, kShell = 425.6f, kRadius = 1.0f;
  const f32 eye[3] = {0, 0, kEye};
  // A centre on the shell where the line of sight passes the globe's centre at miss globe radii (its
  // closest point where the line misses the shell).
  auto centreAt = [&](f32 miss, f32 out[3]) {
    const f32 w = std::asin(miss * 400.0f / kEye), t = kEye * std::cos(w), d = miss * 400.0f;
    const f32 s = d < kShell ? t - std::sqrt(kShell * kShell - d * d) : t;
    Set3(out, std::sin(w) * s, 0.0f, kEye - std::cos(w) * s);
  };
  struct sCase {
    const char* name;
    f32 miss, leastMiss;
    bool shows;
    eAtmosphereLimb limb;
  } cases[] = {
      {"over the middle", 0.0f, 0.0f, true, ATMOSPHERE_INSIDE_LIMB},
      {"over the middle, unseen", 0.0f, 0.6f, false, ATMOSPHERE_ACROSS_LIMB},
      {"within the ring", 0.9f, 0.6f, true, ATMOSPHERE_INSIDE_LIMB},
      {"on the limb", 1.0f, 0.6f, true, ATMOSPHERE_ACROSS_LIMB},
      {"just within the limb", 0.998f, 0.6f, true, ATMOSPHERE_ACROSS_LIMB},
      {"beyond the limb", 1.025f, 0.6f, true, ATMOSPHERE_OUTSIDE_LIMB},
      {"where the glow ends", 1.05f, 0.6f, true, ATMOSPHERE_OUTSIDE_LIMB},
      {"past where the glow ends", 1.06f, 0.6f, false, ATMOSPHERE_ACROSS_LIMB},
      {"far beyond the limb", 1.2f, 0.6f, false, ATMOSPHERE_ACROSS_LIMB},
  };
  for (const sCase& c : cases) {
    SCOPED_TRACE(c.name);
    f32 centre[3];
    centreAt(c.miss, centre);
    f32 least = 0, most = 0;
    ASSERT_TRUE(AtmosphereSphereMissRange(eye, centre, kRadius, &least, &most));
    EXPECT_LE(least, c.miss * 1.0001f + 1e-5f);
    EXPECT_GE(most, c.miss * 0.9999f);
    EXPECT_LT(most - least, 0.01f);
    eAtmosphereLimb limb = ATMOSPHERE_OUTSIDE_LIMB;
    EXPECT_EQ(AtmosphereSphereMayShow(eye, centre, kRadius, c.leastMiss, &limb), c.shows);
    EXPECT_EQ(limb, c.limb);
  }
  // The eye inside the sphere: the lines go every way.
  const f32 inside[3] = {0, 0, kShell + 2.0f}, centre[3] = {0, 0, kShell};
  f32 least = 0, most = 0;
  EXPECT_FALSE(AtmosphereSphereMissRange(inside, centre, 4.0f, &least, &most));
  eAtmosphereLimb limb = ATMOSPHERE_INSIDE_LIMB;
  EXPECT_TRUE(AtmosphereSphereMayShow(inside, centre, 4.0f, 0.6f, &limb));
  EXPECT_EQ(limb, ATMOSPHERE_ACROSS_LIMB);
  // Close above the ground a sphere toward the horizon spans the right angle: its lines pass at up to
  // the eye's own distance, beyond the limb, and at less.
  const f32 low[3] = {0, 0, 410.0f}, ahead[3] = {0, 40.0f, 410.0f};
  ASSERT_TRUE(AtmosphereSphereMissRange(low, ahead, 10.0f, &least, &most));
  EXPECT_NEAR(most, 410.0f / 400.0f, 1e-4f);
  EXPECT_LT(least, 1.0f);
  EXPECT_TRUE(AtmosphereSphereMayShow(low, ahead, 10.0f, 0.6f, &limb));
  EXPECT_EQ(limb, ATMOSPHERE_ACROSS_LIMB);
}

}  // namespace
