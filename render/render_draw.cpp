// Drawing helpers over the render states, binders and rings.
#include "render/render_draw_local.h"

#include <cstring>

#include "render/buffer_rings.h"
#include "render/render_states.h"
#include "render/shader_binders.h"

namespace render_draw {

namespace {
// Thin helpers that set pipeline state on the one device held by the render states and send small
// vertex sets to it. Geometry and constants take the same path: map a ring buffer, copy, unmap,
// then bind, and for geometry draw. Shader, blend and depth are whatever was bound last, so a
// caller sets them first, for example with BeginSpriteState. A failed map skips the draw or the
// bind and reports nothing.
const f32 kZeroFactor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
}

// The alpha blend state stands for the whole set of states. The helpers below use Device() without
// asking, so a caller tests this first.
bool Ready() { return cRenderStates::m_pDevice != nullptr && cRenderStates::m_pBlendStateWithAlpha != nullptr; }
cGpuDevice* Device() { return cRenderStates::m_pDevice; }

void SetBlend(eBlend blend) {
  // Stays null for a value outside the enum, and that null is what the device then receives.
  cGpuBlendState* state = nullptr;
  switch (blend) {
    case BLEND_NO_ALPHA: state = cRenderStates::m_pBlendStateNoAlpha; break;
    case BLEND_ALPHA: state = cRenderStates::m_pBlendStateWithAlpha; break;
    case BLEND_ADDITIVE: state = cRenderStates::m_pBlendStateAdditive; break;
    case BLEND_MAX: state = cRenderStates::m_pBlendStateMax; break;
    case BLEND_BLACK: state = cRenderStates::m_pBlendStateBlack; break;
  }
  // The full mask lets the blend state apply to every sample.
  Device()->OMSetBlendState(state, kZeroFactor, 0xFFFFFFFFu);
}

void SetDepth(eDepth depth) {
  // Starting from the test-and-write state gives DEPTH_TEST_WRITE, and a value not listed below,
  // that rule.
  cGpuDepthStencilState* state = cRenderStates::m_pDepthStencilState;
  if (depth == DEPTH_TEST_NO_WRITE) state = cRenderStates::m_pDepthStencilState_ZTestButNoZWrite;
  if (depth == DEPTH_NONE) state = cRenderStates::m_pDepthStencilState_NoZTest;
  if (depth == DEPTH_TEST_NEARER_WRITE) state = cRenderStates::m_pDepthStencilState_ZTestLess;
  Device()->OMSetDepthStencilState(state, 0);
}

void SetTopology(eGpuTopology topology) { Device()->IASetPrimitiveTopology(topology); }

void SetDefaultSampler() {
  cGpuSamplerState* sampler = cRenderStates::m_pSamplerState_Default;
  Device()->PSSetSamplers(0, 1, &sampler);
}

void SetRasterizerDefault() { Device()->RSSetState(cRenderStates::m_pRasterizerStateSolid); }

cGpuShaderResourceView* TextureView(i32 textureIndex) {
  // An index outside the table, such as -1, gives null, so BindTexture then empties the slot
  // instead of reading past the array.
  if (textureIndex < 0 || textureIndex >= TEXTURE_TABLE_COUNT) return nullptr;
  return cRenderStates::m_apSRViews[textureIndex];
}

void BindTexture(u32 slot, i32 textureIndex) { BindView(slot, TextureView(textureIndex)); }

void BindView(u32 slot, cGpuShaderResourceView* view) { Device()->PSSetShaderResources(slot, 1, &view); }

void ClearPixelResources() {
  // Direct3D does not let a texture be read by a shader and written as a render target at once, so
  // the slots are emptied before such a texture is drawn to.
  cGpuShaderResourceView* none[GPU_SHADER_RESOURCE_SLOTS] = {};
  Device()->PSSetShaderResources(0, GPU_SHADER_RESOURCE_SLOTS, none);
}

void BeginSpriteState(eBlend blend, eDepth depth) {
  SetShader_Sprites();
  SetTopology(GPU_TOPOLOGY_TRIANGLE_LIST);
  SetDefaultSampler();
  SetBlend(blend);
  SetDepth(depth);
}

f32 Scale800() { return cRenderStates::m_fScale800; }
f32 AspectRatio() { return cRenderStates::m_fAspectRatio; }

void SetVertex(cSpriteVertex* v, f32 x, f32 y, f32 z, const f32 colour[4], f32 u, f32 t, f32 extra) {
  v->m_vPosition[0] = x;
  v->m_vPosition[1] = y;
  v->m_vPosition[2] = z;
  for (int k = 0; k < 4; ++k) v->m_vColour[k] = colour[k];
  v->m_vTexCoord[0] = u;
  v->m_vTexCoord[1] = t;
  v->m_fMountainMult = extra;
}

cSpriteBatch::~cSpriteBatch() {
  // Only unmaps: vertices added since the last Draw are lost, so the owner calls Draw before the
  // batch goes out of scope.
  if (m_pMapped != nullptr) UnmapRingBuffer(m_pBuffer);
}

void cSpriteBatch::AddVertex(const cSpriteVertex& vertex) {
  // kFlushAt is 1000 - 1000 % 3 = 999, or 333 whole triangles. The thousandth vertex draws those
  // first, with the state bound at that moment, and then opens a new buffer below.
  if (m_nCount >= kFlushAt) Draw();
  if (m_pMapped == nullptr) {
    m_pBuffer = g_vbLargeRing.GetNext();
    m_pMapped = static_cast<cSpriteVertex*>(MapRingBuffer(m_pBuffer));
    m_nCount = 0;
    // The vertex is dropped and the count stays 0; the next call tries the following ring buffer.
    if (m_pMapped == nullptr) return;
  }
  m_pMapped[m_nCount++] = vertex;
}

void cSpriteBatch::Add(f32 x, f32 y, f32 z, const f32 colour[4], f32 u, f32 v, f32 extra) {
  cSpriteVertex vertex;
  SetVertex(&vertex, x, y, z, colour, u, v, extra);
  AddVertex(vertex);
}

void cSpriteBatch::Draw() {
  if (m_pMapped == nullptr) return;
  // A buffer may not be drawn from while it is mapped. Clearing the pointer afterwards is what
  // makes the next AddVertex take a fresh buffer.
  UnmapRingBuffer(m_pBuffer);
  m_pMapped = nullptr;
  if (m_nCount > 0) {
    const u32 stride = sizeof(cSpriteVertex), offset = 0;
    Device()->IASetVertexBuffers(0, 1, &m_pBuffer, &stride, &offset);
    Device()->Draw(m_nCount, 0);
  }
  m_nCount = 0;
}

void DrawQuadVertices(const cSpriteVertex* vertices, u32 count) {
  // Anything beyond one quad is cut off: a count of 9 draws the first 6 vertices.
  if (count > 6) count = 6;
  cGpuBuffer* buffer = g_vbQuadRing.GetNext();
  void* mapped = MapRingBuffer(buffer);
  if (mapped == nullptr) return;
  std::memcpy(mapped, vertices, count * sizeof(cSpriteVertex));
  UnmapRingBuffer(buffer);
  const u32 stride = sizeof(cSpriteVertex), offset = 0;
  Device()->IASetVertexBuffers(0, 1, &buffer, &stride, &offset);
  Device()->Draw(count, 0);
}

void DrawFullScreenQuad(const f32 colour[4], f32 u0, f32 v0, f32 u1, f32 v1, u32 stride) {
  // The stride picks the vertex layout: three position, four colour and two texture floats make 36
  // bytes, and the sprite vertex has one more float, making 40. Any stride other than 36 takes the
  // sprite path.
  if (stride == sizeof(cColourVertex)) {
    // Both triangles run clockwise on screen, and v0 belongs to the top edge because clip space y
    // points up.
    const f32 pos[6][4] = {{-1, 1, u0, v0}, {1, 1, u1, v0}, {-1, -1, u0, v1},
                           {1, 1, u1, v0},  {1, -1, u1, v1}, {-1, -1, u0, v1}};
    cColourVertex q[6];
    for (int i = 0; i < 6; ++i)
      q[i] = {{pos[i][0], pos[i][1], 0.1f}, {colour[0], colour[1], colour[2], colour[3]}, {pos[i][2], pos[i][3]}};
    cGpuBuffer* buffer = g_vbQuadRing.GetNext();
    void* mapped = MapRingBuffer(buffer);
    if (mapped == nullptr) return;
    std::memcpy(mapped, q, sizeof(q));
    UnmapRingBuffer(buffer);
    const u32 offset = 0;
    Device()->IASetVertexBuffers(0, 1, &buffer, &stride, &offset);
    Device()->Draw(6, 0);
    return;
  }
  cSpriteVertex q[6];
  SetVertex(&q[0], -1.0f, 1.0f, 0.1f, colour, u0, v0);
  SetVertex(&q[1], 1.0f, 1.0f, 0.1f, colour, u1, v0);
  SetVertex(&q[2], -1.0f, -1.0f, 0.1f, colour, u0, v1);
  SetVertex(&q[3], 1.0f, 1.0f, 0.1f, colour, u1, v0);
  SetVertex(&q[4], 1.0f, -1.0f, 0.1f, colour, u1, v1);
  SetVertex(&q[5], -1.0f, -1.0f, 0.1f, colour, u0, v1);
  DrawQuadVertices(q, 6);
}

void BindConstants(cGpuBuffer* buffer, const void* data, u32 bytes, eGpuShaderStage stage, u32 slot) {
  void* mapped = MapRingBuffer(buffer);
  // Nothing is bound in this case, so the slot keeps the buffer it had. The caller also makes sure
  // that bytes fits the buffer.
  if (mapped == nullptr) return;
  std::memcpy(mapped, data, bytes);
  UnmapRingBuffer(buffer);
  if (stage == GPU_STAGE_VERTEX)
    Device()->VSSetConstantBuffers(slot, 1, &buffer);
  else
    Device()->PSSetConstantBuffers(slot, 1, &buffer);
}

}  // namespace render_draw
