#pragma once
// The globe's precomputed meshes: for every patch a land, a water and a cloud-shell mesh, at two levels
// of detail, plus whole-globe meshes built from level 0; and the file format that holds them.
#include <cstdio>
#include <vector>

#include "core/types.h"
#include "render/globe_patches.h"

class cGpuBuffer;

enum : u32 { GLOBE_MESH_LAND = 0, GLOBE_MESH_WATER = 1, GLOBE_MESH_CLOUDS = 2, GLOBE_MESH_KINDS = 3 };
enum : i32 {
  GLOBE_MESH_RECORD_HEADER_BYTES = 20,
  GLOBE_MESH_VERTEX_BYTES = 48,
  GLOBE_STAGING_VERTICES = 600000,  // per kind, level 0 file in all
  GLOBE_STAGING_INDICES = 200000,
};

struct cGlobeMeshVertex {  // the 48-byte mesh vertex
  f32 position[3];
  f32 normal[3];
  f32 tangent[3];
  f32 uv[2];
  f32 mountainMult;
};
static_assert(sizeof(cGlobeMeshVertex) == GLOBE_MESH_VERTEX_BYTES);

struct cGlobeMeshRecord {
  u32 kind = 0;
  u32 segmentX = 0, segmentY = 0;
  std::vector<cGlobeMeshVertex> vertices;  // relative to the patch centre
  std::vector<u32> indices;                // triangle list, 3 per triangle
};

enum eGlobeRecordRead : i32 {
  GLOBE_RECORD_END = 0,      // the file has ended (or, in the detailed file, its first cloud shell)
  GLOBE_RECORD_OK = 1,       // a record of kind 0-2 with valid content
  GLOBE_RECORD_SKIPPED = 2,  // read past: another kind, no vertices, a patch outside the grid or an
                             // index beyond the record's vertices
  GLOBE_RECORD_BAD = 3,      // cut short or with counts no record can have: nothing after it is read
};

// Reads one record. In the detailed file the first cloud-shell record ends the reading.
eGlobeRecordRead ReadGlobeMeshRecord(std::FILE* file, cGlobeMeshRecord* out, bool detailedFile);
// Writes one record (the generator and tests use it).
bool WriteGlobeMeshRecord(std::FILE* file, const cGlobeMeshRecord& record);

// A patch's land or water triangles sorted by where they lie into 4 x 4 cells, each with a sphere round
// its triangles' vertices: the surface draws only the cells inside the camera's view.
constexpr i32 GLOBE_PATCH_CELLS = 16;
struct cGlobePatchCells {
  u32 first[GLOBE_PATCH_CELLS + 1];  // cell c's indices are [first[c], first[c + 1]); all 0: not sorted
  f32 sphere[GLOBE_PATCH_CELLS][4];  // centre relative to the patch centre and radius; radius < 0: empty
};
// Sorts the triangles of patch (segmentX, segmentY) into its cells, keeping their order within a cell
// and each triangle's own vertex order; a few indices past the last triangle stay at the end. Every
// index must be below the vertex count.
void SortGlobePatchTrianglesIntoCells(i32 segmentX, i32 segmentY, const std::vector<cGlobeMeshVertex>& vertices,
                                      std::vector<u32>* indices, cGlobePatchCells* out);

struct cGlobeModels {
  cGlobePatchCells m_aCells[GLOBE_PATCHES_X][GLOBE_PATCHES_Y][2];
  cGlobePatchCells m_aCells_Water[GLOBE_PATCHES_X][GLOBE_PATCHES_Y][2];
  cGpuBuffer* m_apVertexBuffer[GLOBE_PATCHES_X][GLOBE_PATCHES_Y][2];
  cGpuBuffer* m_apIndexBuffer[GLOBE_PATCHES_X][GLOBE_PATCHES_Y][2];
  i32 m_anIndexCount[GLOBE_PATCHES_X][GLOBE_PATCHES_Y][2];
  cGpuBuffer* m_apVertexBuffer_Water[GLOBE_PATCHES_X][GLOBE_PATCHES_Y][2];
  cGpuBuffer* m_apIndexBuffer_Water[GLOBE_PATCHES_X][GLOBE_PATCHES_Y][2];
  i32 m_anIndexCount_Water[GLOBE_PATCHES_X][GLOBE_PATCHES_Y][2];
  cGpuBuffer* m_apVertexBuffer_Clouds[GLOBE_PATCHES_X][GLOBE_PATCHES_Y];
  cGpuBuffer* m_apIndexBuffer_Clouds[GLOBE_PATCHES_X][GLOBE_PATCHES_Y];
  i32 m_anIndexCount_Clouds[GLOBE_PATCHES_X][GLOBE_PATCHES_Y];
  cGpuBuffer* m_pVertexBuffer_FullGlobe;
  cGpuBuffer* m_pIndexBuffer_FullGlobe;
  i32 m_nIndexCount_FullGlobe;
  cGpuBuffer* m_pVertexBuffer_FullGlobe_Water;
  cGpuBuffer* m_pIndexBuffer_FullGlobe_Water;
  i32 m_nIndexCount_FullGlobe_Water;
  cGpuBuffer* m_pVertexBuffer_FullGlobe_Clouds;
  cGpuBuffer* m_pIndexBuffer_FullGlobe_Clouds;
  i32 m_nIndexCount_FullGlobe_Clouds;
  // The cloud shell by the polar caps' cross-fade: the patches that reach its band, and the whole-globe
  // shell's leading indices, whose triangles all lie below it (the rest follow).
  u8 m_abCloudsPolarBand[GLOBE_PATCHES_X][GLOBE_PATCHES_Y];
  i32 m_nIndexCount_FullGlobe_CloudsBelowBand;
};
extern cGlobeModels g_GlobeModels;

// The cloud layers blend a flat picture over the polar caps where |z| of the layer's normal (the
// shell's, times the layer's scale: 1 or 1.005) passes 0.94 (the shaders' PolarCloudWeight). The
// interpolated normal's z lies between its triangle's vertices', so a triangle whose vertices all
// stay below the band never needs the blend. The margin covers the float rounding on the way.
constexpr f32 kCloudPolarBandStart = 0.94f;
constexpr f32 kCloudLayerLargestScale = 1.005f;
constexpr f32 kCloudPolarBandMargin = 0.002f;
bool CloudVertexReachesPolarBand(const cGlobeMeshVertex& v);
// A run of the whole-globe shell's index buffer and a sphere holding its vertices (the shell's own size).
struct cCloudShellSpan {
  u32 first, count;
  f32 centre[3], radius;
};
// Orders the whole-globe shell's triangles (indices into vertices) by cells of 2 x 2 degrees, row by row
// from the north pole, and makes a span of each cell (the triangles go by their centres; a triangle
// with an index past the vertices goes last, in a cell with an endless sphere).
constexpr f32 kCloudShellCellDegrees = 2.0f;
void SortCloudShellIntoCells(const cGlobeMeshVertex* vertices, u32 vertexCount, u32* indices, u32 indexCount,
                             std::vector<cCloudShellSpan>* cells);
// Orders the shell's triangles so that those whose vertices all stay below the band come first, each
// part keeping the triangles' order; returns the first part's index count. The spans (in order and
// back to back) are split the same way: afterwards each names one part of one span, and spans left
// empty are dropped; spans that do not tile the triangles are dropped whole.
u32 SplitCloudShellByPolarBand(const cGlobeMeshVertex* vertices, u32 vertexCount, u32* indices, u32 indexCount,
                               std::vector<cCloudShellSpan>* spans);
// The whole-globe shell's cells as spans of its index buffer, for the passes that draw only a part of
// it (empty until the level-0 file is read).
const std::vector<cCloudShellSpan>& GetCloudShellSpans();
// What of the cloud picture a span of the shell can read, for the cloud layers: the box of its
// vertices' texture coordinates (a triangle interpolates between its vertices'), the box of their
// normals' x and y (over the polar caps the layers read a flat picture at the normal's x and y) and the
// side of the equator they lie on; and the patch its triangles come from. Not valid where an index lies
// past the vertices or a value is not finite.
struct cCloudShellSpanPicture {
  f32 uv[4];        // least u, least v, most u, most v
  f32 normalXY[4];  // least x, least y, most x, most y
  i8 pole;          // 1: every normal's z above 0, -1: every one below, 0: either
  i16 patch;        // x + GLOBE_PATCHES_X y, or -1 where the triangles come from more than one patch
  bool valid;
};
// vertexPatch (when given) holds each vertex's patch as x + GLOBE_PATCHES_X y.
void DescribeCloudShellSpans(const cGlobeMeshVertex* vertices, u32 vertexCount, const u32* indices, u32 indexCount,
                             const u16* vertexPatch, const std::vector<cCloudShellSpan>& spans,
                             std::vector<cCloudShellSpanPicture>* out);
// The whole-globe shell's spans described, one for each of GetCloudShellSpans().
const std::vector<cCloudShellSpanPicture>& GetCloudShellSpanPictures();

void InitGlobeSurface();
// Reads both globe model files and builds the buffers; false when a file is missing or damaged.
bool LoadGlobeModels();
// Reads one record into the tables (level 0 also appends to the staging); false at the end of the
// file, at a bad record, and in the detailed file at the first cloud-shell record. result (when
// given) tells how the record read.
bool LoadGlobeModelRecord(std::FILE* file, i32 modelLod, eGlobeRecordRead* result = nullptr);
bool AllocGlobeModelStaging();
void BuildFullGlobeBuffers();
void GlobeModels_OnD3D10DestroyDevice();

// Staging counts while the level-0 file is read (tests).
u32 GetGlobeStagingVertexCount(u32 kind);
u32 GetGlobeStagingIndexCount(u32 kind);
const u32* GetGlobeStagingIndices(u32 kind);
const cGlobeMeshVertex* GetGlobeStagingVertices(u32 kind);
void FreeGlobeModelStaging();
