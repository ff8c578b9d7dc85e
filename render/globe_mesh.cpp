// The globe model files and the mesh tables built from them.
#include "render/globe_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/files.h"
#include "render/globe_mesh_device_local.h"
#include "render/render_math_local.h"
#include "render/render_inputs_local.h"

// Turns the two globe model files into GPU buffers at two levels: one set per patch and, from the
// low-detail file, three whole-globe meshes for land, water and clouds. Each record goes straight
// into its patch's slot; low-detail ones are also gathered in staging arrays. When that file is
// read, the cloud shell's triangles are put in culling order, the whole-globe buffers are made and
// the staging is freed. InitGlobeSurface has to run before LoadGlobeModels, and the device
// teardown releases what the load made.
cGlobeModels g_GlobeModels;

namespace {

// One mesh kind gathered over the whole globe. The arrays have a fixed capacity and the counts say
// how much is filled; the indices count from the start of the gathered vertices, not from a single
// patch.
struct cStaging {
  std::unique_ptr<cGlobeMeshVertex[]> vertices;
  std::unique_ptr<u32[]> indices;
  u32 vertexCount = 0;
  u32 indexCount = 0;
};
cStaging s_aStaging[GLOBE_MESH_KINDS];
std::vector<cCloudShellSpan> s_aCloudShellSpans;  // the whole-globe shell's cells in its index buffer
std::vector<cCloudShellSpanPicture> s_aCloudShellSpanPictures;  // what of the cloud picture each reads
std::vector<u16> s_aCloudShellVertexPatches;  // the staged shell's vertices' patches

}  // namespace

// The height is multiplied by the largest layer scale, so one answer serves all layers up to that
// scale. The margin moves vertices just short of the band to the band's side.
bool CloudVertexReachesPolarBand(const cGlobeMeshVertex& v) {
  // Written so that a normal that is not a number counts as reaching the band.
  return !(std::fabs(v.normal[2]) * kCloudLayerLargestScale < kCloudPolarBandStart - kCloudPolarBandMargin);
}

// Splits the triangles in place, those wholly below the band first, and returns the index count of
// that first part. Order within each part is kept. A span with triangles on both sides becomes
// two: of 30 indices with 18 below, 18 go to a span in the first part and 12 to one in the second.
u32 SplitCloudShellByPolarBand(const cGlobeMeshVertex* vertices, u32 vertexCount, u32* indices, u32 indexCount,
                               std::vector<cCloudShellSpan>* spans) {
  // One vertex in the band, or one index past the vertices, is enough to send the triangle to the
  // second part.
  auto below = [&](const u32* t) {
    for (int k = 0; k < 3; ++k)
      if (t[k] >= vertexCount || CloudVertexReachesPolarBand(vertices[t[k]])) return false;
    return true;
  };
  const u32 whole = indexCount - indexCount % 3;  // a few indices past the last triangle stay at the end
  // Spans that do not cover the triangles back to back cannot be split: they are dropped.
  std::vector<cCloudShellSpan> in;
  if (spans != nullptr) {
    // The swap empties the caller's list, so spans that are refused come back as an empty list.
    in.swap(*spans);
    // next is where the following span has to begin. It stays at or below whole, so the
    // subtraction in the size test cannot wrap.
    u32 next = 0;
    for (const cCloudShellSpan& s : in) {
      if (s.first != next || s.count % 3 != 0 || s.count > whole - next) {
        next = ~0u;
        break;
      }
      next += s.count;
    }
    if (next != whole) in.clear();
  }
  const bool keepSpans = !in.empty();
  if (!keepSpans) in.push_back({0, whole, {0, 0, 0}, 0});
  std::vector<u32> lower, upper;
  lower.reserve(whole);
  std::vector<cCloudShellSpan> lowerSpans, upperSpans;
  for (const cCloudShellSpan& s : in) {
    // Both halves copy the centre and radius of their cell. That sphere still encloses each half,
    // though more loosely than a new one would.
    cCloudShellSpan l = s, u = s;
    l.first = u32(lower.size());
    u.first = u32(upper.size());
    for (u32 i = s.first; i < s.first + s.count; i += 3) {
      std::vector<u32>& part = below(indices + i) ? lower : upper;
      part.insert(part.end(), indices + i, indices + i + 3);
    }
    l.count = u32(lower.size()) - l.first;
    u.count = u32(upper.size()) - u.first;
    if (l.count > 0) lowerSpans.push_back(l);
    if (u.count > 0) upperSpans.push_back(u);
  }
  const u32 lowerCount = u32(lower.size());
  if (!lower.empty()) std::memcpy(indices, lower.data(), lower.size() * sizeof(u32));
  if (!upper.empty()) std::memcpy(indices + lowerCount, upper.data(), upper.size() * sizeof(u32));
  if (keepSpans) {
    // The second part's spans were counted from its own start, so they move up by the length of
    // the first part.
    for (cCloudShellSpan& u : upperSpans) u.first += lowerCount;
    spans->assign(lowerSpans.begin(), lowerSpans.end());
    spans->insert(spans->end(), upperSpans.begin(), upperSpans.end());
  }
  return lowerCount;
}

// Sorts the triangles into cells of polar angle and azimuth with a counting sort and gives each
// filled cell a span with a bounding sphere. Triangles of one cell keep their order, and the spans
// cover the triangles back to back, as SplitCloudShellByPolarBand requires. One or two indices
// past the last triangle are not moved.
void SortCloudShellIntoCells(const cGlobeMeshVertex* vertices, u32 vertexCount, u32* indices, u32 indexCount,
                             std::vector<cCloudShellSpan>* cells) {
  constexpr f32 kCell = kCloudShellCellDegrees * 3.14159265f / 180.0f;
  const i32 rows = i32(std::ceil(180.0f / kCloudShellCellDegrees)), columns = i32(std::ceil(360.0f / kCloudShellCellDegrees));
  const i32 broken = rows * columns;  // a last cell for triangles with an index past the vertices
  const u32 triangles = indexCount / 3;
  std::vector<i32> key(triangles);
  // Counts are stored one place up, so after the running sum entry k is the start of cell k and
  // entry k + 1 its end: counts 2, 0, 3 are stored as 0, 2, 0, 3 and become 0, 2, 2, 5.
  std::vector<u32> perKey(size_t(broken) + 2, 0);
  for (u32 t = 0; t < triangles; ++t) {
    const u32* ix = indices + 3 * t;
    // The corners are summed without dividing by three, because only the direction is used.
    f32 c[3] = {0, 0, 0};
    bool ok = true;
    for (int k = 0; k < 3; ++k) {
      if (ix[k] >= vertexCount) {
        ok = false;
        break;
      }
      for (int j = 0; j < 3; ++j) c[j] += vertices[ix[k]].position[j];
    }
    i32 cell = broken;
    const f32 l = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    // A centroid at the origin or one that is not finite has no usable direction, so its triangle
    // stays in the last cell with the broken ones.
    if (ok && l > 0.0f && std::isfinite(l)) {
      const f32 pol = std::acos(std::fmin(1.0f, std::fmax(-1.0f, c[2] / l)));
      const f32 az = std::atan2(c[1], -c[0]) + 3.14159265f;  // any origin of the azimuth does
      // The clamp keeps the far ends of the ranges, such as a polar angle of exactly 180 degrees,
      // inside the last row or column.
      const i32 row = std::min(rows - 1, std::max(0, i32(pol / kCell)));
      const i32 column = std::min(columns - 1, std::max(0, i32(az / kCell)));
      cell = row * columns + column;
    }
    key[t] = cell;
    ++perKey[size_t(cell) + 1];
  }
  for (size_t k = 1; k < perKey.size(); ++k) perKey[k] += perKey[k - 1];
  std::vector<u32> sorted(size_t(triangles) * 3);
  // A working copy of the starts that advances as triangles are placed; perKey itself is needed
  // unchanged for the spans below.
  std::vector<u32> next(perKey.begin(), perKey.end() - 1);
  for (u32 t = 0; t < triangles; ++t) {
    const u32 at = next[size_t(key[t])]++;
    for (int k = 0; k < 3; ++k) sorted[3 * size_t(at) + k] = indices[3 * t + k];
  }
  if (!sorted.empty()) std::memcpy(indices, sorted.data(), sorted.size() * sizeof(u32));
  cells->clear();
  for (i32 cell = 0; cell <= broken; ++cell) {
    const u32 first = perKey[size_t(cell)], end = perKey[size_t(cell) + 1];
    if (first == end) continue;
    // The last cell keeps this huge radius, since its indices cannot be used to look up positions;
    // a sphere test then does not reject it.
    cCloudShellSpan span = {3 * first, 3 * (end - first), {0, 0, 0}, 1e30f};
    if (cell != broken) {
      f32 lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
      for (u32 i = 3 * first; i < 3 * end; ++i)
        for (int k = 0; k < 3; ++k) {
          lo[k] = std::fmin(lo[k], vertices[indices[i]].position[k]);
          hi[k] = std::fmax(hi[k], vertices[indices[i]].position[k]);
        }
      f32 radius2 = 0.0f;
      for (int k = 0; k < 3; ++k) span.centre[k] = 0.5f * (lo[k] + hi[k]);
      for (u32 i = 3 * first; i < 3 * end; ++i) {
        const f32* p = vertices[indices[i]].position;
        const f32 d[3] = {p[0] - span.centre[0], p[1] - span.centre[1], p[2] - span.centre[2]};
        radius2 = std::fmax(radius2, d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      }
      // A hair over, for the rounding of the square root; a position that is not a number leaves the
      // sphere endless (the passes then draw the cell whatever it holds).
      if (std::isfinite(radius2)) span.radius = std::sqrt(radius2) * 1.0001f + 0.01f;
    }
    cells->push_back(span);
  }
}

const std::vector<cCloudShellSpan>& GetCloudShellSpans() { return s_aCloudShellSpans; }
const std::vector<cCloudShellSpanPicture>& GetCloudShellSpanPictures() { return s_aCloudShellSpanPictures; }

// Writes one entry per span, in the same order: the bounds of the texture coordinates and of the
// normals' x and y, the hemisphere and the patch. Without vertexPatch the patch is given as -1.
void DescribeCloudShellSpans(const cGlobeMeshVertex* vertices, u32 vertexCount, const u32* indices, u32 indexCount,
                             const u16* vertexPatch, const std::vector<cCloudShellSpan>& spans,
                             std::vector<cCloudShellSpanPicture>* out) {
  out->clear();
  out->reserve(spans.size());
  for (const cCloudShellSpan& span : spans) {
    cCloudShellSpanPicture d = {{1e30f, 1e30f, -1e30f, -1e30f}, {1e30f, 1e30f, -1e30f, -1e30f}, 0, -1, false};
    // Written with a subtraction after the test of first, so that a large first plus count cannot
    // wrap round and pass.
    bool ok = span.count > 0 && span.first <= indexCount && span.count <= indexCount - span.first;
    bool north = true, south = true;
    // -2 means no vertex seen yet and -1 mixed or unknown. Vertices of patches 5, 5, 7 take it
    // through 5, 5, -1, and a later 5 leaves it at -1.
    i32 patch = -2;
    for (u32 i = span.first; ok && i < span.first + span.count; ++i) {
      if (indices[i] >= vertexCount) {
        ok = false;
        break;
      }
      const cGlobeMeshVertex& v = vertices[indices[i]];
      const f32 uv[2] = {v.uv[0], v.uv[1]}, xy[2] = {v.normal[0], v.normal[1]};
      for (int k = 0; k < 2; ++k) {
        ok = ok && std::isfinite(uv[k]) && std::isfinite(xy[k]);
        d.uv[k] = std::fmin(d.uv[k], uv[k]);
        d.uv[k + 2] = std::fmax(d.uv[k + 2], uv[k]);
        d.normalXY[k] = std::fmin(d.normalXY[k], xy[k]);
        d.normalXY[k + 2] = std::fmax(d.normalXY[k + 2], xy[k]);
      }
      ok = ok && std::isfinite(v.normal[2]);
      north = north && v.normal[2] > 0.0f;
      south = south && v.normal[2] < 0.0f;
      const i32 own = vertexPatch != nullptr ? i32(vertexPatch[indices[i]]) : -1;
      patch = patch == -2 || patch == own ? own : -1;
    }
    // When this is false the walk stopped early, and the bounds, pole and patch may describe just
    // some of the vertices.
    d.valid = ok;
    // 1 or -1 if all normals point strictly to one side of the equator; a normal with z of exactly
    // 0 belongs to neither, which gives 0.
    d.pole = north ? 1 : (south ? -1 : 0);
    d.patch = i16(patch < 0 ? -1 : patch);
    out->push_back(d);
  }
}

// Reorders one patch's triangles into a 4 x 4 grid of cells, with the polar angle choosing the row
// and the azimuth the column, and gives each cell an index range and a sphere. The indices must
// already lie inside vertices, because the positions are looked up directly.
void SortGlobePatchTrianglesIntoCells(i32 segmentX, i32 segmentY, const std::vector<cGlobeMeshVertex>& vertices,
                                      std::vector<u32>* indices, cGlobePatchCells* out) {
  std::memset(out, 0, sizeof(*out));
  // A negative radius marks an empty cell; cells with triangles get a real sphere at the end.
  for (auto& sphere : out->sphere) sphere[3] = -1.0f;
  std::vector<u32>& in = *indices;
  const u32 whole = u32(in.size() - in.size() % 3);
  f32 centre[3];
  GetGlobePatchCentre(segmentX, segmentY, centre);
  // A triangle's cell is where its centroid lies in the patch's 12-degree square of azimuth and polar
  // angle (wrapped round the seam); which cell it takes changes only how well the cells cull.
  const f32 step = kGlobePatchStep;
  const f32 azCentre = (f32(segmentX) + 0.5f) * step, polCentre = (f32(segmentY) + 0.5f) * step;
  std::vector<u8> cellOf(whole / 3);
  u32 counts[GLOBE_PATCH_CELLS] = {};
  for (u32 t = 0; t < whole / 3; ++t) {
    f32 p[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k)
      for (int j = 0; j < 3; ++j) p[j] += vertices[in[3 * t + k]].position[j] * (1.0f / 3.0f);
    // Patch vertices are stored relative to the patch centre, so the centre is added before the
    // direction is turned into angles.
    for (int j = 0; j < 3; ++j) p[j] += centre[j];
    f32 az, pol;
    render_math::VectorToAngles(p, &az, &pol);
    // Next to the seam the plain difference is off by a full turn: a patch centred at 6.18 and a
    // centroid at 0.0 give -6.18, which becomes about 0.10.
    f32 da = az - azCentre;
    if (da > 3.14159265f) da -= 6.2831853f;
    if (da < -3.14159265f) da += 6.2831853f;
    auto quarter = [&](f32 d) {
      // Maps the width of the patch to 0..4: an offset of 0 gives 2, -0.3 steps gives 0, and +0.5
      // steps gives 4, which is clamped to 3.
      const f32 q = std::floor((d / step + 0.5f) * 4.0f);
      return q < 0.0f ? 0 : (q > 3.0f ? 3 : i32(q));  // NaN: cell 0
    };
    const u8 c = u8(quarter(pol - polCentre) * 4 + quarter(da));
    cellOf[t] = c;
    ++counts[c];
  }
  // first holds one entry more than there are cells, so first[c] to first[c + 1] is the range of
  // cell c, even when it is empty.
  for (i32 c = 0; c < GLOBE_PATCH_CELLS; ++c) out->first[c + 1] = out->first[c] + 3 * counts[c];
  std::vector<u32> sorted(in.size());
  u32 next[GLOBE_PATCH_CELLS];
  std::memcpy(next, out->first, sizeof(next));
  for (u32 t = 0; t < whole / 3; ++t) {
    u32& at = next[cellOf[t]];
    for (int k = 0; k < 3; ++k) sorted[at++] = in[3 * t + k];
  }
  // Indices past the last whole triangle keep their place at the end and belong to no cell.
  for (u32 i = whole; i < in.size(); ++i) sorted[i] = in[i];
  in.swap(sorted);
  // Each cell's sphere: the middle of its vertices' box, out to the farthest of them.
  for (i32 c = 0; c < GLOBE_PATCH_CELLS; ++c) {
    if (out->first[c] == out->first[c + 1]) continue;
    f32 lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    for (u32 i = out->first[c]; i < out->first[c + 1]; ++i)
      for (int j = 0; j < 3; ++j) {
        lo[j] = std::min(lo[j], vertices[in[i]].position[j]);
        hi[j] = std::max(hi[j], vertices[in[i]].position[j]);
      }
    f32* sphere = out->sphere[c];
    // The sphere is relative to the patch centre, like the vertices; a test in globe space has to
    // add that centre.
    for (int j = 0; j < 3; ++j) sphere[j] = 0.5f * (lo[j] + hi[j]);
    f32 r2 = 0.0f;
    for (u32 i = out->first[c]; i < out->first[c + 1]; ++i) {
      f32 d2 = 0.0f;
      for (int j = 0; j < 3; ++j) d2 += (vertices[in[i]].position[j] - sphere[j]) * (vertices[in[i]].position[j] - sphere[j]);
      r2 = std::max(r2, d2);
    }
    // A little more than the farthest vertex, for the float rounding of the test.
    sphere[3] = std::sqrt(r2) * 1.001f + 0.01f;
  }
}

// Sets the land and water slots to null without releasing anything, so calling it while patches
// are loaded would lose their buffers.
void InitGlobeSurface() {
  BuildGlobePatchCentres();
  for (i32 x = 0; x < GLOBE_PATCHES_X; ++x)
    for (i32 y = 0; y < GLOBE_PATCHES_Y; ++y)
      for (i32 lod = 0; lod < 2; ++lod) {
        g_GlobeModels.m_apVertexBuffer[x][y][lod] = nullptr;
        g_GlobeModels.m_apIndexBuffer[x][y][lod] = nullptr;
        g_GlobeModels.m_anIndexCount[x][y][lod] = 0;
        g_GlobeModels.m_apVertexBuffer_Water[x][y][lod] = nullptr;
        g_GlobeModels.m_apIndexBuffer_Water[x][y][lod] = nullptr;
        g_GlobeModels.m_anIndexCount_Water[x][y][lod] = 0;
        std::memset(&g_GlobeModels.m_aCells[x][y][lod], 0, sizeof(cGlobePatchCells));
        std::memset(&g_GlobeModels.m_aCells_Water[x][y][lod], 0, sizeof(cGlobePatchCells));
      }
}

// All or nothing: if one array cannot be had, those already made are freed and the result is
// false. The allocation returns null instead of throwing. Cloud shell descriptions from an earlier
// load are dropped as well.
bool AllocGlobeModelStaging() {
  s_aCloudShellSpans.clear();
  s_aCloudShellSpanPictures.clear();
  s_aCloudShellVertexPatches.clear();
  for (cStaging& s : s_aStaging) {
    s.vertices.reset(new (std::nothrow) cGlobeMeshVertex[GLOBE_STAGING_VERTICES]);
    s.indices.reset(new (std::nothrow) u32[GLOBE_STAGING_INDICES]);
    s.vertexCount = 0;
    s.indexCount = 0;
    if (!s.vertices || !s.indices) {
      FreeGlobeModelStaging();
      return false;
    }
  }
  return true;
}

// The cloud shell's spans and their pictures are left alone: they describe the finished index
// buffer and are read after the staging has gone.
void FreeGlobeModelStaging() {
  for (cStaging& s : s_aStaging) {
    s.vertices.reset();
    s.indices.reset();
    s.vertexCount = 0;
    s.indexCount = 0;
  }
}

// The staging getters give 0 or null for a kind out of range, and also once the staging is freed,
// which LoadGlobeModels has done by the time it returns.
u32 GetGlobeStagingVertexCount(u32 kind) { return kind < GLOBE_MESH_KINDS ? s_aStaging[kind].vertexCount : 0; }
u32 GetGlobeStagingIndexCount(u32 kind) { return kind < GLOBE_MESH_KINDS ? s_aStaging[kind].indexCount : 0; }
const u32* GetGlobeStagingIndices(u32 kind) {
  return kind < GLOBE_MESH_KINDS ? s_aStaging[kind].indices.get() : nullptr;
}
const cGlobeMeshVertex* GetGlobeStagingVertices(u32 kind) {
  return kind < GLOBE_MESH_KINDS ? s_aStaging[kind].vertices.get() : nullptr;
}

// Fills the slot of one patch. Land and water have a slot per level; clouds have one per patch, so
// lod plays no part for them. The index count is set to 0 unless both buffers were made, so a
// half-made slot has nothing to draw.
static void StoreRecordBuffers(const cGlobeMeshRecord& r, i32 lod) {
  const u32 x = r.segmentX, y = r.segmentY;
  cGpuBuffer** vb;
  cGpuBuffer** ib;
  i32* count;
  const char* name;
  cGlobePatchCells* cells = nullptr;
  if (r.kind == GLOBE_MESH_LAND) {
    cells = &g_GlobeModels.m_aCells[x][y][lod];
    vb = &g_GlobeModels.m_apVertexBuffer[x][y][lod];
    ib = &g_GlobeModels.m_apIndexBuffer[x][y][lod];
    count = &g_GlobeModels.m_anIndexCount[x][y][lod];
    name = "m_apVertexBuffer[segmentX][segmentY][modelLod]";
  } else if (r.kind == GLOBE_MESH_WATER) {
    cells = &g_GlobeModels.m_aCells_Water[x][y][lod];
    vb = &g_GlobeModels.m_apVertexBuffer_Water[x][y][lod];
    ib = &g_GlobeModels.m_apIndexBuffer_Water[x][y][lod];
    count = &g_GlobeModels.m_anIndexCount_Water[x][y][lod];
    name = "m_apVertexBuffer_Water[segmentX][segmentY][modelLod]";
  } else {
    vb = &g_GlobeModels.m_apVertexBuffer_Clouds[x][y];
    ib = &g_GlobeModels.m_apIndexBuffer_Clouds[x][y];
    count = &g_GlobeModels.m_anIndexCount_Clouds[x][y];
    name = "m_apVertexBuffer_Clouds[segmentX][segmentY]";
    bool polar = false;
    // A single vertex in the band marks the whole patch.
    for (const cGlobeMeshVertex& v : r.vertices) polar = polar || CloudVertexReachesPolarBand(v);
    g_GlobeModels.m_abCloudsPolarBand[x][y] = polar ? 1 : 0;
  }
  // A second record for a filled slot replaces it: release the old buffers first.
  GlobeMeshReleaseBuffer(vb);
  GlobeMeshReleaseBuffer(ib);
  *vb = GlobeMeshCreateVertexBuffer(r.vertices.data(), u32(r.vertices.size()), name);
  if (cells != nullptr) {
    // Sorted in a copy, because the record is const and AppendToStaging still reads its indices
    // afterwards.
    std::vector<u32> sorted = r.indices;
    SortGlobePatchTrianglesIntoCells(i32(x), i32(y), r.vertices, &sorted, cells);
    *ib = GlobeMeshCreateIndexBuffer(sorted.data(), u32(sorted.size()), nullptr);
  } else {
    *ib = GlobeMeshCreateIndexBuffer(r.indices.data(), u32(r.indices.size()), nullptr);
  }
  *count = (*vb != nullptr && *ib != nullptr) ? i32(r.indices.size()) : 0;
}

// Must be asked before AppendToStaging, which writes without a test of its own. The sums are
// 64-bit, so huge counts cannot wrap and seem to fit.
static bool FitsStaging(const cGlobeMeshRecord& r) {
  const cStaging& s = s_aStaging[r.kind];
  if (!s.vertices || !s.indices) return false;
  return u64(s.vertexCount) + r.vertices.size() <= u64(GLOBE_STAGING_VERTICES) &&
         u64(s.indexCount) + r.indices.size() <= u64(GLOBE_STAGING_INDICES);
}

// Moves the vertices from patch-relative to globe space and shifts the indices by the vertices
// already gathered: with 1000 in place, index 5 becomes 1005.
static void AppendToStaging(const cGlobeMeshRecord& r) {
  cStaging& s = s_aStaging[r.kind];
  f32 centre[3];
  GetGlobePatchCentre(i32(r.segmentX), i32(r.segmentY), centre);
  const u32 base = s.vertexCount;
  if (r.kind == GLOBE_MESH_CLOUDS) {
    // Keeps the patch list in step with the vertices: first filled up to the start of this record,
    // then extended by one entry per new vertex.
    s_aCloudShellVertexPatches.resize(base, 0);
    s_aCloudShellVertexPatches.resize(base + r.vertices.size(), u16(r.segmentX + GLOBE_PATCHES_X * r.segmentY));
  }
  for (const cGlobeMeshVertex& v : r.vertices) {
    cGlobeMeshVertex& o = s.vertices[s.vertexCount++];
    o = v;
    for (int k = 0; k < 3; ++k) o.position[k] += centre[k];
  }
  for (u32 index : r.indices) s.indices[s.indexCount++] = index + base;
}

// A true result means go on with the next record, not that this one was stored; readResult tells
// the caller how the read went. Level-1 records go into patch buffers alone.
bool LoadGlobeModelRecord(std::FILE* file, i32 modelLod, eGlobeRecordRead* readResult) {
  cGlobeMeshRecord record;
  const eGlobeRecordRead result = ReadGlobeMeshRecord(file, &record, modelLod == 1);
  if (readResult != nullptr) *readResult = result;
  if (result == GLOBE_RECORD_END || result == GLOBE_RECORD_BAD) return false;
  if (result == GLOBE_RECORD_SKIPPED) return true;
  // A level-0 record that would overflow its kind's whole-globe staging is refused whole, so the
  // patch and the whole-globe meshes stay alike.
  if (modelLod == 0 && !FitsStaging(record)) {
    render_inputs::DebugLine("globe models: a record beyond the staging capacity is skipped\n");
    return true;
  }
  StoreRecordBuffers(record, modelLod);
  if (modelLod == 0) AppendToStaging(record);
  return true;
}

void BuildFullGlobeBuffers() {
  // These tables are indexed together with s_aStaging, so the mesh kinds have to be numbered land
  // 0, water 1, clouds 2.
  cGpuBuffer** vbs[3] = {&g_GlobeModels.m_pVertexBuffer_FullGlobe, &g_GlobeModels.m_pVertexBuffer_FullGlobe_Water,
                         &g_GlobeModels.m_pVertexBuffer_FullGlobe_Clouds};
  cGpuBuffer** ibs[3] = {&g_GlobeModels.m_pIndexBuffer_FullGlobe, &g_GlobeModels.m_pIndexBuffer_FullGlobe_Water,
                         &g_GlobeModels.m_pIndexBuffer_FullGlobe_Clouds};
  i32* counts[3] = {&g_GlobeModels.m_nIndexCount_FullGlobe, &g_GlobeModels.m_nIndexCount_FullGlobe_Water,
                    &g_GlobeModels.m_nIndexCount_FullGlobe_Clouds};
  static const char* kVbNames[3] = {"m_pVertexBuffer_FullGlobe", "m_pVertexBuffer_FullGlobe_Water",
                                    "m_pVertexBuffer_FullGlobe_Clouds"};
  static const char* kIbNames[3] = {"m_pIndexBuffer_FullGlobe", "m_pIndexBuffer_FullGlobe_Water",
                                    "m_pIndexBuffer_FullGlobe_Clouds"};
  for (int k = 0; k < 3; ++k) {
    GlobeMeshReleaseBuffer(vbs[k]);
    *vbs[k] = GlobeMeshCreateVertexBuffer(s_aStaging[k].vertices.get(), s_aStaging[k].vertexCount, kVbNames[k]);
  }
  // The shell's triangles in cells, those below the polar band first, so that the cloud layers draw
  // them without its blend and the atmosphere draws only the cells where its glow can show.
  cStaging& shell = s_aStaging[GLOBE_MESH_CLOUDS];
  g_GlobeModels.m_nIndexCount_FullGlobe_CloudsBelowBand = 0;
  if (shell.indices && shell.vertices) {
    // Cells first, then the band split. The split keeps the order inside each part, so the cells
    // stay contiguous; sorting into cells afterwards would mix the two parts again.
    SortCloudShellIntoCells(shell.vertices.get(), shell.vertexCount, shell.indices.get(), shell.indexCount,
                            &s_aCloudShellSpans);
    g_GlobeModels.m_nIndexCount_FullGlobe_CloudsBelowBand = i32(SplitCloudShellByPolarBand(
        shell.vertices.get(), shell.vertexCount, shell.indices.get(), shell.indexCount, &s_aCloudShellSpans));
    // One entry per vertex is needed, because the description below looks patches up by vertex
    // index.
    s_aCloudShellVertexPatches.resize(shell.vertexCount, 0);
    DescribeCloudShellSpans(shell.vertices.get(), shell.vertexCount, shell.indices.get(), shell.indexCount,
                            s_aCloudShellVertexPatches.data(), s_aCloudShellSpans, &s_aCloudShellSpanPictures);
  } else {
    s_aCloudShellSpans.clear();
    s_aCloudShellSpanPictures.clear();
  }
  s_aCloudShellVertexPatches.clear();
  s_aCloudShellVertexPatches.shrink_to_fit();
  // The index buffers wait until here because the shell's indices were reordered above. The
  // vertices were not, so their buffers could be made earlier.
  for (int k = 0; k < 3; ++k) {
    GlobeMeshReleaseBuffer(ibs[k]);
    *ibs[k] = GlobeMeshCreateIndexBuffer(s_aStaging[k].indices.get(), s_aStaging[k].indexCount, kIbNames[k]);
    *counts[k] = (*ibs[k] != nullptr && *vbs[k] != nullptr) ? i32(s_aStaging[k].indexCount) : 0;
  }
  FreeGlobeModelStaging();
}

namespace {
// Reads every record of one file; a damaged record ends the reading. A damaged record, or a file
// without one record that could be used, is told to the player.
bool LoadGlobeModelFile(std::FILE* file, const char* path, i32 modelLod) {
  eGlobeRecordRead result = GLOBE_RECORD_END;
  u32 records = 0, used = 0;
  while (LoadGlobeModelRecord(file, modelLod, &result)) {
    ++records;
    if (result == GLOBE_RECORD_OK) ++used;
  }
  const bool damaged = result == GLOBE_RECORD_BAD;
  if (damaged) {
    // records counts those read before the damaged one, so adding 1 gives its number: after 7 good
    // reads the message names record 8.
    ReportDataFileProblem(render_inputs::GameFilePath(path).c_str(),
                          "refused: record %u is cut short or damaged; the %u usable records before it are kept", records + 1,
                          used);
  } else if (used == 0) {
    ReportDataFileProblem(render_inputs::GameFilePath(path).c_str(), "refused: it holds no globe record the game can use");
  }
  return !damaged && used > 0;
}
}  // namespace

// Tries both files even if one is missing, so that each problem is reported in the same run. A
// false result does not undo anything: whatever could be loaded stays in the tables.
bool LoadGlobeModels() {
  static const char* kLores = "data//globemodels_lores";
  static const char* kDetailed = "data//globemodels";
  std::FILE* lores = render_inputs::OpenGameFile(kLores);
  std::FILE* detailed = render_inputs::OpenGameFile(kDetailed);
  bool ok = lores != nullptr && detailed != nullptr;
  if (lores == nullptr) ReportDataFileProblem(render_inputs::GameFilePath(kLores).c_str(), "missing");
  if (detailed == nullptr) ReportDataFileProblem(render_inputs::GameFilePath(kDetailed).c_str(), "missing");
  if (lores != nullptr) {
    // Staging is needed for the low-detail file alone, since level-1 records are not gathered.
    if (AllocGlobeModelStaging()) {
      if (!LoadGlobeModelFile(lores, kLores, 0)) ok = false;
      // Also runs after a damaged file, so the records before the damage still form the
      // whole-globe meshes; it is this call that frees the staging.
      BuildFullGlobeBuffers();
    } else {
      ok = false;
    }
    std::fclose(lores);
  }
  if (detailed != nullptr) {
    if (!LoadGlobeModelFile(detailed, kDetailed, 1)) ok = false;
    std::fclose(detailed);
  }
  return ok;
}

// Releases the patch buffers at both levels, the cloud patches and the whole-globe meshes.
void GlobeModels_OnD3D10DestroyDevice() {
  for (i32 x = 0; x < GLOBE_PATCHES_X; ++x)
    for (i32 y = 0; y < GLOBE_PATCHES_Y; ++y) {
      for (i32 lod = 0; lod < 2; ++lod) {
        GlobeMeshReleaseBuffer(&g_GlobeModels.m_apVertexBuffer[x][y][lod]);
        GlobeMeshReleaseBuffer(&g_GlobeModels.m_apIndexBuffer[x][y][lod]);
        GlobeMeshReleaseBuffer(&g_GlobeModels.m_apVertexBuffer_Water[x][y][lod]);
        GlobeMeshReleaseBuffer(&g_GlobeModels.m_apIndexBuffer_Water[x][y][lod]);
      }
      GlobeMeshReleaseBuffer(&g_GlobeModels.m_apVertexBuffer_Clouds[x][y]);
      GlobeMeshReleaseBuffer(&g_GlobeModels.m_apIndexBuffer_Clouds[x][y]);
    }
  GlobeMeshReleaseBuffer(&g_GlobeModels.m_pVertexBuffer_FullGlobe);
  GlobeMeshReleaseBuffer(&g_GlobeModels.m_pVertexBuffer_FullGlobe_Water);
  GlobeMeshReleaseBuffer(&g_GlobeModels.m_pVertexBuffer_FullGlobe_Clouds);
  GlobeMeshReleaseBuffer(&g_GlobeModels.m_pIndexBuffer_FullGlobe);
  GlobeMeshReleaseBuffer(&g_GlobeModels.m_pIndexBuffer_FullGlobe_Water);
  GlobeMeshReleaseBuffer(&g_GlobeModels.m_pIndexBuffer_FullGlobe_Clouds);
  // The count and the spans describe ranges of the shell's index buffer, so they are cleared along
  // with it.
  g_GlobeModels.m_nIndexCount_FullGlobe_CloudsBelowBand = 0;
  s_aCloudShellSpans.clear();
  s_aCloudShellSpanPictures.clear();
}
