// GPU meshes: finishing a mesh, the model meshes and the release of a mesh.
#include "view/meshes.h"

#include <cmath>
#include <vector>

#include "platform/gpu/gpu.h"
#include "view/model_files.h"

// Turns loaded models into GPU buffers for drawing and frees those buffers again. The flat and
// smooth builders lay out vertices and indices in temporary arrays, and both end in FinishMesh,
// which adds the derived data and creates the buffers. A mesh is released before it is rebuilt, so
// the record passed in must be either empty or valid. cMesh has no destructor and its copies share
// the same pointers, so just one copy may be released, and its owner must do it.
void ReleaseMesh(cMesh* mesh) {
  if (mesh == nullptr) return;
  if (mesh->m_pVertexBuffer != nullptr) mesh->m_pVertexBuffer->Release();
  if (mesh->m_pIndexBuffer != nullptr) mesh->m_pIndexBuffer->Release();
  *mesh = cMesh{};
}

void ComputeVertexBounds(const cMeshVertex* vertices, u32 count, f32 min[3], f32 max[3]) {
  // Starting at a vertex instead of at 0 keeps the origin out of the box: z values 2 and 5 give
  // 2..5, not 0..5.
  for (int j = 0; j < 3; ++j) min[j] = max[j] = count > 0 ? vertices[0].m_vPosition[j] : 0.0f;
  for (u32 i = 1; i < count; ++i)
    for (int j = 0; j < 3; ++j) {
      const f32 p = vertices[i].m_vPosition[j];
      if (p < min[j]) min[j] = p;
      if (p > max[j]) max[j] = p;
    }
}

void ComputeVertexTangent(const f32 p[3], f32 t[3]) {
  // On the z axis the length below would be 0 and the division would give no usable direction.
  if (p[0] == 0.0f && p[1] == 0.0f) {
    t[0] = t[1] = 0.0f;
    t[2] = 1.0f;
    return;
  }
  // Position (3, 4, z) has length 5 in the plane and gives the tangent (-0.8, 0.6, 0).
  const f32 inv = 1.0f / std::sqrt(p[0] * p[0] + p[1] * p[1]);
  t[0] = -p[1] * inv;
  t[1] = p[0] * inv;
  t[2] = 0.0f;
}

bool FinishMesh(cGpuDevice* device, cMesh* out, cMeshVertex* vertices, u32 vertexCount, const u32* indices,
                u32 indexCount, const char* vertexBufferName, const char* indexBufferName) {
  if (out == nullptr) return false;
  // The old mesh goes first, so a failed rebuild leaves out empty rather than holding the earlier
  // shape.
  ReleaseMesh(out);
  if (device == nullptr || vertexCount == 0 || indexCount == 0) return false;
  f32 radius = 0.0f;
  for (u32 i = 0; i < vertexCount; ++i) {
    cMeshVertex& v = vertices[i];
    // Tangents are written into the caller's array, which must happen before CreateBuffer reads
    // it.
    ComputeVertexTangent(v.m_vPosition, v.m_vTangent);
    const f32 d = std::sqrt(v.m_vPosition[0] * v.m_vPosition[0] + v.m_vPosition[1] * v.m_vPosition[1] +
                            v.m_vPosition[2] * v.m_vPosition[2]);
    // The radius is measured from the model's origin, not from the centre of its bounds.
    if (d > radius) radius = d;
  }
  sGpuBufferDesc vd;
  vd.m_nByteWidth = vertexCount * u32(sizeof(cMeshVertex));
  vd.m_nBindFlags = GPU_BIND_VERTEX_BUFFER;
  sGpuBufferDesc id;
  id.m_nByteWidth = indexCount * 4u;
  id.m_nBindFlags = GPU_BIND_INDEX_BUFFER;
  // Built in a local record, so out receives either a complete mesh or nothing; on failure
  // ReleaseMesh frees whichever buffer was made.
  cMesh mesh;
  if (GpuFailed(device->CreateBuffer(vd, vertices, &mesh.m_pVertexBuffer)) ||
      GpuFailed(device->CreateBuffer(id, indices, &mesh.m_pIndexBuffer)) || mesh.m_pVertexBuffer == nullptr ||
      mesh.m_pIndexBuffer == nullptr) {
    ReleaseMesh(&mesh);
    return false;
  }
  if (vertexBufferName != nullptr) mesh.m_pVertexBuffer->SetDebugName(vertexBufferName);
  if (indexBufferName != nullptr) mesh.m_pIndexBuffer->SetDebugName(indexBufferName);
  mesh.m_nIndexCount = indexCount;
  mesh.m_nVertexCount = vertexCount;
  mesh.m_fRadius = radius;
  ComputeVertexBounds(vertices, vertexCount, mesh.m_vBoundsMin, mesh.m_vBoundsMax);
  *out = mesh;
  return true;
}

namespace {
// The winding decides the side: (0,0,0), (1,0,0), (0,1,0) gives (0, 0, 1), and swapping the last
// two flips it.
void UnitNormalOrUp(const f32* a, const f32* b, const f32* c, f32 n[3]) {
  const f32 e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const f32 e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  n[0] = e1[1] * e2[2] - e1[2] * e2[1];
  n[1] = e1[2] * e2[0] - e1[0] * e2[2];
  n[2] = e1[0] * e2[1] - e1[1] * e2[0];
  const f32 len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  // The negated test also catches NaN, and isfinite catches a length that overflowed.
  if (!(len > 0.0f) || !std::isfinite(len)) {
    n[0] = n[1] = 0.0f;
    n[2] = 1.0f;
    return;
  }
  for (int j = 0; j < 3; ++j) n[j] /= len;
}
}  // namespace

bool CreateFlatModelMesh(cGpuDevice* device, cMesh* out, const cModel* model) {
  if (out == nullptr) return false;
  if (model == nullptr || model->IsEmpty()) {
    ReleaseMesh(out);
    return false;
  }
  // One vertex per index: a cube of 8 shared corners and 36 indices becomes 36 vertices, since
  // corners shared between faces could not carry a normal for each face.
  const u32 n = model->m_nIndexCount;
  std::vector<cMeshVertex> vertices(n);
  std::vector<u32> indices(n);
  const f32* p = model->m_pPositions;
  for (u32 t = 0; t + 2 < n; t += 3) {
    const f32* corner[3] = {p + 3 * model->m_pIndices[t], p + 3 * model->m_pIndices[t + 1],
                            p + 3 * model->m_pIndices[t + 2]};
    f32 normal[3];
    UnitNormalOrUp(corner[0], corner[1], corner[2], normal);
    for (u32 k = 0; k < 3; ++k) {
      cMeshVertex& v = vertices[t + k];
      v = cMeshVertex{};
      for (int j = 0; j < 3; ++j) {
        v.m_vPosition[j] = corner[k][j];
        v.m_vNormal[j] = normal[j];
      }
      indices[t + k] = t + k;
    }
  }
  return FinishMesh(device, out, vertices.data(), n, indices.data(), n, nullptr, "m_pIndexBuffer2");
}

bool CreateSmoothModelMesh(cGpuDevice* device, cMesh* out, cModel* model, const void* /*pose*/) {
  if (out == nullptr) return false;
  if (model == nullptr || model->IsEmpty()) {
    ReleaseMesh(out);
    return false;
  }
  SmoothModelNormals(*model);
  const u32 v = model->m_nVertexCount, n = model->m_nIndexCount;
  std::vector<cMeshVertex> vertices(v);
  for (u32 i = 0; i < v; ++i) {
    cMeshVertex& mv = vertices[i];
    mv = cMeshVertex{};
    for (int j = 0; j < 3; ++j) {
      mv.m_vPosition[j] = model->m_pPositions[3 * i + j];
      // The normals are null here when SmoothModelNormals could not get memory; the mesh is then
      // built with all normals pointing up.
      mv.m_vNormal[j] = model->m_pNormals != nullptr ? model->m_pNormals[3 * i + j] : (j == 2 ? 1.0f : 0.0f);
    }
  }
  // Widens the model's 16-bit indices to the 32-bit format DrawMesh binds.
  std::vector<u32> indices(model->m_pIndices, model->m_pIndices + n);
  return FinishMesh(device, out, vertices.data(), v, indices.data(), n, "m_pVertexBuffer", "m_pIndexBuffer");
}
