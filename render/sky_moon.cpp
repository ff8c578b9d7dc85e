// The moon's sphere mesh and its draw.
#include <cmath>
#include <cstring>
#include <vector>

#include "render/shader_library.h"
#include "render/buffer_rings.h"
#include "render/cameras.h"
#include "render/render_draw_local.h"
#include "render/render_math_local.h"
#include "render/render_states.h"
#include "render/sky.h"
#include "render/sky_moon_local.h"

namespace {
// Builds a textured unit sphere once, keeps it in two GPU buffers owned here, and draws it with a
// given world matrix and camera. CreateMoonMesh must have succeeded before DrawMoonMesh does
// anything, and ReleaseMoonMesh returns to the empty state from which the mesh can be built again.
// The draw sets its vertex constants and buffers but leaves shader, topology, blending and depth
// to the caller.
constexpr i32 kMoonSegments = 18;
cGpuBuffer* g_pMoonVertexBuffer = nullptr;
cGpuBuffer* g_pMoonIndexBuffer = nullptr;
u32 g_nMoonIndexCount = 0;
}  // namespace

void CreateMoonMesh() {
  cGpuDevice* dev = render_draw::Device();
  // An existing mesh is kept, so repeated calls neither leak nor rebuild it.
  if (dev == nullptr || g_pMoonVertexBuffer != nullptr) return;
  std::vector<cMeshVertex> vertices;
  std::vector<u32> indices;
  const i32 rings = kMoonSegments, sectors = kMoonSegments * 2;
  for (i32 r = 0; r <= rings; ++r) {
    const f32 pol = 3.14159265f * f32(r) / f32(rings);
    // Runs to sectors inclusive: the last column repeats the first one's positions with u = 1, so
    // the texture does not run backwards across the seam. That makes 19 rows of 37 vertices.
    for (i32 s = 0; s <= sectors; ++s) {
      const f32 az = 6.2831853f * f32(s) / f32(sectors);
      cMeshVertex v{};
      render_math::AnglesToVector(az, pol, 1.0f, v.m_vPosition);
      Copy3(v.m_vNormal, v.m_vPosition);
      Set3(v.m_vTangent, std::sin(az), std::cos(az), 0.0f);
      v.m_vTexCoord[0] = f32(s) / f32(sectors);
      v.m_vTexCoord[1] = f32(r) / f32(rings);
      v.m_fMountainMult = 1.0f;
      vertices.push_back(v);
    }
  }
  for (i32 r = 0; r < rings; ++r)
    for (i32 s = 0; s < sectors; ++s) {
      // b is the next vertex on the ring, c and d lie below a and b. For r = 1, s = 0 they are 37,
      // 38, 74 and 75.
      const u32 a = u32(r * (sectors + 1) + s), b = a + 1, c = a + u32(sectors + 1), d = c + 1;
      indices.insert(indices.end(), {a, c, b, b, c, d});
    }
  sGpuBufferDesc vd;
  vd.m_nByteWidth = u32(vertices.size() * sizeof(cMeshVertex));
  vd.m_nBindFlags = GPU_BIND_VERTEX_BUFFER;
  sGpuBufferDesc id;
  id.m_nByteWidth = u32(indices.size() * 4);
  id.m_nBindFlags = GPU_BIND_INDEX_BUFFER;
  if (GpuFailed(dev->CreateBuffer(vd, vertices.data(), &g_pMoonVertexBuffer)) ||
      GpuFailed(dev->CreateBuffer(id, indices.data(), &g_pMoonIndexBuffer))) {
    // If the index buffer fails, the vertex buffer already exists. Releasing it here keeps the
    // rule that a non-null vertex buffer means a complete mesh, the one buffer test DrawMoonMesh
    // makes.
    ReleaseMoonMesh();
    return;
  }
  g_nMoonIndexCount = u32(indices.size());
}

void ReleaseMoonMesh() {
  if (g_pMoonVertexBuffer != nullptr) g_pMoonVertexBuffer->Release();
  if (g_pMoonIndexBuffer != nullptr) g_pMoonIndexBuffer->Release();
  g_pMoonVertexBuffer = g_pMoonIndexBuffer = nullptr;
  g_nMoonIndexCount = 0;
}

void DrawMoonMesh(const f32 world[16], const cBaseCam* camera) {
  if (g_pMoonVertexBuffer == nullptr || camera == nullptr) return;
  cGpuDevice* dev = render_draw::Device();
  f32 wvp[16];
  MultiplyMatrices(camera->viewProjection, world, wvp);
  // Floats 0 to 15 hold the combined matrix, 16 to 31 the world matrix, 32 to 34 the sun direction
  // and 36 to 38 the camera's forward vector; the rest stay zero apart from c[35].
  f32 c[44] = {};
  render_math::Transpose4(wvp, c);
  render_math::Transpose4(world, c + 16);
  Copy3(c + 32, g_vSunDirection);
  c[35] = 1.0f;
  Copy3(c + 36, camera->forward);
  render_draw::BindConstants(g_cbObjectRing.GetNext(), c, sizeof(c), GPU_STAGE_VERTEX, 0);
  const u32 stride = sizeof(cMeshVertex), offset = 0;
  dev->IASetVertexBuffers(0, 1, &g_pMoonVertexBuffer, &stride, &offset);
  dev->IASetIndexBuffer(g_pMoonIndexBuffer, GPU_FORMAT_R32_UINT, 0);
  dev->DrawIndexed(g_nMoonIndexCount, 0, 0);
}
