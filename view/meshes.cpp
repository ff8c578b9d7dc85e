#include "view/meshes.h"

#include "core/shell_state.h"
#include "platform/gpu/gpu.h"

void ReleaseMesh(cMesh* mesh) {
  if (mesh == nullptr) return;
  if (mesh->vertexBuffer != nullptr) mesh->vertexBuffer->Release();
  if (mesh->indexBuffer != nullptr) mesh->indexBuffer->Release();
  mesh->vertexBuffer = nullptr;
  mesh->indexBuffer = nullptr;
  mesh->indexCount = 0;
  mesh->vertexCount = 0;
  mesh->radius = 0.0f;
}

// The mesh builders come with the world view; until then they make empty meshes.
namespace {
bool MakeEmpty(cMesh* out) {
  if (out == nullptr) return false;
  *out = cMesh{};
  return true;
}
}  // namespace

bool CreateBoxGridMesh(cGpuDevice*, cMesh* out, f32, f32, f32, f32, i32, i32, f32, f32) { return MakeEmpty(out); }
bool CreateBoxListMesh(cGpuDevice*, cMesh* out, const f32*, i32) { return MakeEmpty(out); }
bool CreateFlatModelMesh(cGpuDevice*, cMesh* out, const cModel*) { return MakeEmpty(out); }
bool CreateSmoothModelMesh(cGpuDevice*, cMesh* out, const cModel*, const void*) { return MakeEmpty(out); }
bool CreateSphereMesh(cGpuDevice*, cMesh* out, bool, bool) { return MakeEmpty(out); }
bool CreateTubeMesh(cGpuDevice*, cMesh* out) { return MakeEmpty(out); }
void DrawMesh(const f32*, const cBaseCam*, const cMesh*, f32, i32) {}

cMesh g_aFacilityTypeMeshes[FACILITY_TYPE_COUNT];

void CreateFacilityTypeMeshes() {
  cGpuDevice* device = DXUTGetD3D10Device();
  CreateBoxGridMesh(device, &g_aFacilityTypeMeshes[FACILITY_CITY], 111, 111, 8, 0, 1, 1, 0, 0);
  CreateBoxGridMesh(device, &g_aFacilityTypeMeshes[FACILITY_AIRBASE], 300, 40, 10, 0, 1, 1, 0, 0);
  CreateBoxGridMesh(device, &g_aFacilityTypeMeshes[FACILITY_BARRACKS], 10, 50, 10, 5, 4, 2, 25, 60);
  // Boxes as size xyz then offset xyz.
  static const f32 kShipyard[4 * 6] = {30, 30, 15, 20, 20, 0,  30, 30, 15, -20, 20, 0,
                                       30, 30, 15, 20, -20, 0, 30, 30, 15, -20, -20, 0};
  static const f32 kAviation[4 * 6] = {50, 50, 20, 0,  0,  0, 20, 20, 10, 35,  15,  0,
                                       15, 15, 10, 15, 35, 0, 15, 15, 10, -25, -45, 0};
  CreateBoxListMesh(device, &g_aFacilityTypeMeshes[FACILITY_SHIPYARD], kShipyard, 4);
  CreateBoxListMesh(device, &g_aFacilityTypeMeshes[FACILITY_AVIATION_FACTORY], kAviation, 4);
  CreateTubeMesh(device, &g_aFacilityTypeMeshes[FACILITY_NUCLEAR_BASE]);
}

void ReleaseFacilityTypeMeshes() {
  for (cMesh& m : g_aFacilityTypeMeshes) {
    ReleaseMesh(&m);
    m.indexCount = m.vertexCount = 0;
    m.radius = 0;
  }
}
