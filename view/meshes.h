#pragma once
// GPU meshes: the record every solid shape is drawn from, the model and shape builders, the shared
// tile meshes and the moon sphere, and the mesh draw with its two pass set-ups.
#include "render/shader_library.h"
#include "core/types.h"
#include "world/facilities.h"

class cGpuDevice;
class cGpuBuffer;
class cBaseCam;
struct cModel;

// An immutable vertex buffer of cMeshVertex (48 bytes), a u32 index buffer and the metadata.
// A mesh whose build failed, or whose model was empty, is empty (null buffers, counts, radius and
// bounds 0) and every draw of it is skipped.
struct cMesh {
  cGpuBuffer* m_pVertexBuffer = nullptr;
  cGpuBuffer* m_pIndexBuffer = nullptr;
  u32 m_nIndexCount = 0;
  u32 m_nVertexCount = 0;
  f32 m_fRadius = 0.0f;
  f32 m_vBoundsMin[3] = {0, 0, 0};
  f32 m_vBoundsMax[3] = {0, 0, 0};
};

// Releases both buffers and zeroes the counts, radius and bounds.
void ReleaseMesh(cMesh* mesh);

// Min and max both start at the first vertex and widen over all count vertices (0, 0, 0 for none).
void ComputeVertexBounds(const cMeshVertex* vertices, u32 count, f32 min[3], f32 max[3]);
// The tangent of a vertex: (-y, x, 0) of its position, unit length; (0, 0, 1) on the z axis.
void ComputeVertexTangent(const f32 position[3], f32 tangent[3]);
// The last step of every builder: tangents, radius, bounds, both buffers with their debug names.
// False (and the mesh left empty) when there is nothing to build or a buffer could not be made.
bool FinishMesh(cGpuDevice* device, cMesh* out, cMeshVertex* vertices, u32 vertexCount, const u32* indices,
                u32 indexCount, const char* vertexBufferName, const char* indexBufferName);

// ---- model meshes ----
// Flat shading: three vertices of its own per triangle; a zero-area triangle gets the normal (0, 0, 1).
bool CreateFlatModelMesh(cGpuDevice* device, cMesh* out, const cModel* model);
// Shared vertices with smoothed normals (rewrites the model's normals). Bone poses are not built:
// pose must be null.
bool CreateSmoothModelMesh(cGpuDevice* device, cMesh* out, cModel* model, const void* pose);

// ---- shape meshes ----
bool CreateBoxGridMesh(cGpuDevice* device, cMesh* out, f32 sizeX, f32 sizeY, f32 sizeZ, f32 offsetY, i32 columns,
                       i32 rows, f32 spacingX, f32 spacingY);
// boxes: count records of sizeX, sizeY, sizeZ, centreX, centreY, centreZ.
bool CreateBoxListMesh(cGpuDevice* device, cMesh* out, const f32* boxes, i32 count);
bool CreateTubeMesh(cGpuDevice* device, cMesh* out);
// 12 segments (18 when fine); uv spans one flags-sheet cell: 1/8 of the sheet for large cells, 1/16
// for small ones.
bool CreateSphereMesh(cGpuDevice* device, cMesh* out, bool largeCells, bool fine);
// Sixteen copies of the 12-segment sphere of large cells, each vertex naming its copy in MOUNTAINMULT.
bool CreateSphereSetMesh(cGpuDevice* device, cMesh* out);
bool CreatePlateMesh(cGpuDevice* device, cMesh* out);
bool CreatePlateSetMesh(cGpuDevice* device, cMesh* out);
bool CreatePlateSetMesh2(cGpuDevice* device, cMesh* out);
bool CreateQuadMesh(cGpuDevice* device, cMesh* out);
bool CreateQuadSetMesh(cGpuDevice* device, cMesh* out);
// Writes four vertices and two triangles (v, v+1, v+2), (v, v+2, v+3) with the normal of P0, P1, P2.
void AddMeshQuad(u32* vertexCount, u32* triangleCount, const f32 p0[3], const f32 p1[3], const f32 p2[3],
                 const f32 p3[3], const f32 uv0[2], const f32 uv1[2], const f32 uv2[2], const f32 uv3[2], i32 copy,
                 cMeshVertex* vertices, u32* indices);

// The shared tile meshes.
enum : i32 {
  TILE_MESH_SPHERE_LARGE = 0,
  TILE_MESH_SPHERE_SMALL = 1,
  TILE_MESH_PLATE = 2,
  TILE_MESH_PLATE_SET = 3,
  TILE_MESH_GLOW_QUAD = 4,
  TILE_MESH_FACILITY_PLATE_SET = 5,
  TILE_MESH_SHADOW_QUAD_SET = 6,
  TILE_MESH_SPHERE_SET = 7,
  TILE_MESH_COUNT = 8,
};
extern cMesh g_aTileMeshes[TILE_MESH_COUNT];
bool TileMeshes_OnD3D10CreateDevice(cGpuDevice* device);
void TileMeshes_OnD3D10DestroyDevice();

// The moon's sphere (large cells, fine), also the nuclear fireballs'.
extern cMesh g_MoonMesh;
void MoonSphere_OnD3D10CreateDevice(cGpuDevice* device);
void MoonSphere_OnD3D10DestroyDevice();

// ---- drawing ----
// One indexed draw of a prefix of the mesh: fraction is clamped to 0..1 (NaN: 0), p = fraction x 100
// truncated, count = p x indices / 100 cut to whole triangles. Sets vertex constant slot 0 (the object
// constants), vertex buffer slot 0 and the index buffer; the caller has set everything else.
void DrawMesh(const f32 world[16], const cBaseCam* camera, const cMesh* mesh, f32 fraction);
// The draw fraction of an infantry squad of a strength: whole twenty-fifths, so that k/25 draws k whole
// soldiers (k x 0.04 in floats falls just short of k/25 and would drop the last soldier to a part).
f32 InfantrySquadDrawFraction(f32 strength);
// The index count DrawMesh draws for a fraction.
u32 MeshDrawIndexCount(u32 indexCount, f32 fraction);
// The normal matrix of a world matrix: rows 1-3 and m44 divided by the length of row 1, no translation.
void BuildMeshNormalMatrix(const f32 world[16], f32 out[16]);

// Model meshes in a close-up; position is the unit-sphere point the object stands on, facility true for
// a facility's close-up.
void SetupUnitsMeshPass(const f32 position[3], bool facility);
// The lighting weights of SetupUnitsMeshPass for a sun factor f.
void GetUnitsMeshWeights(bool facility, f32 sunFactor, f32* w0, f32* w1);
// A flag globe (shell false) or its shell; a blinking shell reads cell 69.
void SetupFlagGlobePass(const f32 position[3], i32 flagCell, bool shell, bool blink);
// SetupFlagGlobePass's pixel constants: colour (1, 1, 1, 1), the cell's origin u, v and the weights
// s0, s1, then s2.
void GetFlagGlobePassValues(const f32 position[3], i32 flagCell, bool shell, bool blink, f32 out[12]);
// SetupFlagGlobePass's states and the flags sheet, without its shader and constants.
void SetFlagGlobeState();

// The facility types' shape meshes, one per type (cities, airbases and the construction facilities).
extern cMesh g_aFacilityTypeMeshes[FACILITY_TYPE_COUNT];
void CreateFacilityTypeMeshes();
void ReleaseFacilityTypeMeshes();
