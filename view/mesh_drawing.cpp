// The mesh draw and the two pipelines set up for it: model meshes in a close-up and flag globes.
#include <cmath>
#include <cstring>

#include "core/debug.h"
#include "render/buffer_rings.h"
#include "render/cameras.h"
#include "render/render_states.h"
#include "render/shader_binders.h"
#include "render/sky.h"
#include "view/flag_sheet.h"
#include "view/meshes.h"

namespace {
// Draws meshes and prepares the device state and pixel constants that such draws need. A caller
// first runs SetupUnitsMeshPass or SetupFlagGlobePass, or SetFlagGlobeState with a shader and
// constants of its own, and then calls DrawMesh, which sets no shader, texture or blend state
// itself. Both set-ups share one set of blend, sampler, layout and depth states. Pixel constants
// go through ring buffers to pixel slot 0, object constants to vertex slot 0.
constexpr i32 kTextureSunDisc = 4, kTextureMountains = 27, kTextureFlagsSheet = 35;
const f32 kNoBlendFactor[4] = {0, 0, 0, 0};

// out must not be m itself: elements are written while others are still to be read.
void Transpose(const f32 m[16], f32* out) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out[j * 4 + i] = m[i * 4 + j];
}

void BindPixelConstants(cGpuBuffer* buffer, const void* data, u32 bytes) {
  cGpuDevice* dev = cRenderStates::m_pDevice;
  void* p = MapRingBuffer(buffer);
  // When mapping fails, pixel slot 0 keeps whatever buffer was bound before.
  if (p == nullptr) return;
  std::memcpy(p, data, bytes);
  UnmapRingBuffer(buffer);
  dev->PSSetConstantBuffers(0, 1, &buffer);
}

void SetCommonMeshState() {
  cGpuDevice* dev = cRenderStates::m_pDevice;
  dev->OMSetBlendState(cRenderStates::m_pBlendStateWithAlpha, kNoBlendFactor, 0xFFFFFFFFu);
  cGpuSamplerState* sampler = cRenderStates::m_pSamplerState_Default;
  dev->PSSetSamplers(0, 1, &sampler);
  dev->IASetInputLayout(cRenderStates::m_pInputLayoutMesh);
  dev->OMSetDepthStencilState(cRenderStates::m_pDepthStencilState, 0);
  dev->IASetPrimitiveTopology(GPU_TOPOLOGY_TRIANGLE_LIST);
}
}  // namespace

// The product is truncated to whole soldiers: strength 0.5 gives 12.5, so 12, and returns 0.48. A
// strength below one twenty-fifth draws nobody, and NaN fails the first test and returns 0.
f32 InfantrySquadDrawFraction(f32 strength) {
  if (!(strength > 0.0f)) return 0.0f;
  if (strength > 1.0f) strength = 1.0f;
  return f32(i32(strength * 25.0f)) / 25.0f;
}

// The product is taken in 64 bits because 100 x indexCount can pass 32 bits. With 42 indices and
// fraction 0.25, 25 x 42 / 100 gives 10, cut to 9, which is three triangles.
u32 MeshDrawIndexCount(u32 indexCount, f32 fraction) {
  if (!(fraction > 0.0f)) return 0;  // NaN too
  if (fraction > 1.0f) fraction = 1.0f;
  const i64 p = i64(fraction * 100.0f);
  return u32((p * i64(indexCount)) / 100 / 3 * 3);
}

// Only row 1 is measured, so the world matrix must scale its three axes alike for all rows to come
// out at unit length. A row 1 of zero length gives an all-zero matrix instead of a division by
// zero.
void BuildMeshNormalMatrix(const f32 w[16], f32 n[16]) {
  const f32 len = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
  const f32 k = len > 0.0f ? 1.0f / len : 0.0f;
  for (int i = 0; i < 12; ++i) n[i] = w[i] * k;
  n[12] = n[13] = n[14] = 0.0f;
  n[15] = w[15] * k;
}

void DrawMesh(const f32 world[16], const cBaseCam* camera, const cMesh* mesh, f32 fraction) {
  cGpuDevice* dev = cRenderStates::m_pDevice;
  if (dev == nullptr || world == nullptr || camera == nullptr || mesh == nullptr || mesh->m_pVertexBuffer == nullptr ||
      mesh->m_pIndexBuffer == nullptr || mesh->m_nIndexCount == 0)
    return;
  cGpuBuffer* cb = g_cbObjectRing.GetNext();
  f32* c = static_cast<f32*>(MapRingBuffer(cb));
  // Without its constants the mesh would be drawn with another object's matrices, so the draw is
  // dropped.
  if (c == nullptr) return;
  f32 wvp[16], normal[16];
  MultiplyMatrices(camera->viewProjection, world, wvp);  // world x view-projection
  Transpose(wvp, c);
  BuildMeshNormalMatrix(world, normal);
  Transpose(normal, c + 16);
  c[32] = g_vSunDirection[0];
  c[33] = g_vSunDirection[1];
  c[34] = g_vSunDirection[2];
  c[35] = 1.0f;
  c[36] = camera->forward[0];
  c[37] = camera->forward[1];
  c[38] = camera->forward[2];
  c[39] = 0.0f;
  for (int i = 40; i < 44; ++i) c[i] = 0.0f;
  UnmapRingBuffer(cb);
  dev->VSSetConstantBuffers(0, 1, &cb);
  const u32 stride = sizeof(cMeshVertex), offset = 0;
  cGpuBuffer* vb = mesh->m_pVertexBuffer;
  dev->IASetVertexBuffers(0, 1, &vb, &stride, &offset);
  dev->IASetIndexBuffer(mesh->m_pIndexBuffer, GPU_FORMAT_R32_UINT, 0);
  const u32 count = MeshDrawIndexCount(mesh->m_nIndexCount, fraction);
  if (count > 0) dev->DrawIndexed(count, 0, 0);
}

void GetUnitsMeshWeights(bool facility, f32 f, f32* w0, f32* w1) {
  const f32 n0 = facility ? 0.05f : 0.15f, d0 = 0.05f;
  const f32 n1 = 0.1f, d1 = facility ? 0.3f : 0.15f;
  *w0 = n0 * (1 - f) + d0 * f;
  *w1 = n1 * (1 - f) + d1 * f;
}

void SetupUnitsMeshPass(const f32 position[3], bool facility) {
  cGpuDevice* dev = cRenderStates::m_pDevice;
  if (dev == nullptr) return;
  SetShader_Units();
  SetCommonMeshState();
  cGpuShaderResourceView* views[2] = {cRenderStates::m_apSRViews[kTextureSunDisc],
                                      cRenderStates::m_apSRViews[kTextureMountains]};
  dev->PSSetShaderResources(0, 2, views);
  const f32 f = GetSunLightFactor(position[0], position[1], position[2], nullptr);
  f32 w[4] = {0, 0, 0, 0};
  GetUnitsMeshWeights(facility, f, &w[0], &w[1]);
  BindPixelConstants(g_cbMeshColour.GetNext(), w, sizeof(w));
}

// u and v go in as 0..1 positions within the cell and come out as sheet coordinates, inset by
// 0.0014648438 on each side. Cells 0-15 fill two rows of eight; later cells are half as wide and
// start at v = 0.25. Cell 69 is small cell 53, column 5, row 3, so its origin is about (0.314,
// 0.439).
void GetFlagSheetCellUV(i32 flag, f32* u, f32* v) {
  if (flag < 0) flag = 0;
  if (flag < 16) {
    *u = f32(flag % 8) * 0.125f + 0.0014648438f + *u * 0.12207031f;
    *v = f32(flag / 8) * 0.125f + 0.0014648438f + *v * 0.12207031f;
  } else {
    const i32 j = flag - 16;
    *u = f32(j % 16) * 0.0625f + 0.0014648438f + *u * 0.059570313f;
    *v = f32(j / 16) * 0.0625f + 0.0014648438f + 0.25f + *v * 0.059570313f;
  }
}

// A shell ignores position and gets no sunlight, and blink matters for a shell alone. flagCell is
// used as passed, so the caller picks the blinking shell's cell.
void GetFlagGlobePassValues(const f32 position[3], i32 flagCell, bool shell, bool blink, f32 c[12]) {
  const f32 start[12] = {1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0};
  std::memcpy(c, start, sizeof(start));
  if (shell) {
    c[6] = blink ? 1.0f : 0.0f;
    c[7] = blink ? 0.0f : 0.2f;
    c[8] = 0.0f;
  } else {
    c[6] = 0.7f;
    c[7] = 0.5f;
    c[8] = GetSunLightFactor(position[0], position[1], position[2], nullptr);
  }
  // Position (0, 0) within the cell yields its inset origin.
  f32 u = 0.0f, v = 0.0f;
  GetFlagSheetCellUV(flagCell, &u, &v);
  c[4] = u;
  c[5] = v;
}

void SetFlagGlobeState() {
  cGpuDevice* dev = cRenderStates::m_pDevice;
  if (dev == nullptr) return;
  SetCommonMeshState();
  cGpuShaderResourceView* sheet = cRenderStates::m_apSRViews[kTextureFlagsSheet];
  dev->PSSetShaderResources(0, 1, &sheet);
}

void SetupFlagGlobePass(const f32 position[3], i32 flagCell, bool shell, bool blink) {
  if (cRenderStates::m_pDevice == nullptr) return;
  SetShader_ShadingDiffuse();
  SetFlagGlobeState();
  f32 c[12];
  GetFlagGlobePassValues(position, flagCell, shell, blink, c);
  BindPixelConstants(g_cbMeshHighlight.GetNext(), c, sizeof(c));
}
