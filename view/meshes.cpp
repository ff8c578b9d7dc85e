#include "view/meshes.h"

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
