#pragma once
// GPU meshes: the record every drawn model is held in, the procedural mesh builders, and the mesh
// draw.
#include "core/types.h"
#include "world/facilities.h"

class cGpuDevice;
class cGpuBuffer;
class cBaseCam;
struct cModel;

struct cMesh {
  cGpuBuffer* vertexBuffer;
  cGpuBuffer* indexBuffer;  // u32 indices
  u32 indexCount;
  u32 vertexCount;
  f32 radius;
  f32 boxMin[3];
  f32 boxMax[3];
};

// Releases both buffers and zeroes the counts and the radius.
void ReleaseMesh(cMesh* mesh);
bool CreateBoxGridMesh(cGpuDevice* device, cMesh* out, f32 sizeX, f32 sizeY, f32 sizeZ, f32 lift, i32 columns,
                       i32 rows, f32 spacingX, f32 spacingY);
bool CreateBoxListMesh(cGpuDevice* device, cMesh* out, const f32* boxes, i32 count);
bool CreateFlatModelMesh(cGpuDevice* device, cMesh* out, const cModel* model);
bool CreateSmoothModelMesh(cGpuDevice* device, cMesh* out, const cModel* model, const void* pose);
bool CreateSphereMesh(cGpuDevice* device, cMesh* out, bool largeCells, bool fine);
bool CreateTubeMesh(cGpuDevice* device, cMesh* out);
void DrawMesh(const f32 world[16], const cBaseCam* camera, const cMesh* mesh, f32 fraction, i32 unused);

// The facility types' shape meshes, one per type (cities, airbases and the construction facilities).
extern cMesh g_aFacilityTypeMeshes[FACILITY_TYPE_COUNT];
void CreateFacilityTypeMeshes();
void ReleaseFacilityTypeMeshes();
