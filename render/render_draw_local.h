#pragma once
// Drawing helpers of the renderer over the render states, the shader binders and the buffer rings:
// named blend and depth rules, texture-table binding, and vertex batches through the rings.
#include "render/shader_library.h"
#include "core/types.h"
#include "platform/gpu/gpu.h"

namespace render_draw {

enum eBlend : i32 { BLEND_NO_ALPHA, BLEND_ALPHA, BLEND_ADDITIVE, BLEND_MAX, BLEND_BLACK };
// DEPTH_TEST_NEARER_WRITE keeps only what lies nearer than the depth already written: a pass over the
// same triangles as an earlier one leaves the pixels that pass drew to it.
enum eDepth : i32 { DEPTH_TEST_WRITE, DEPTH_TEST_NO_WRITE, DEPTH_NONE, DEPTH_TEST_NEARER_WRITE };

// True while the device and its states exist; every draw helper does nothing otherwise.
bool Ready();
cGpuDevice* Device();
void SetBlend(eBlend blend);
void SetDepth(eDepth depth);
void SetTopology(eGpuTopology topology);
void SetDefaultSampler();
void SetRasterizerDefault();
void BindTexture(u32 slot, i32 textureIndex);
void BindView(u32 slot, cGpuShaderResourceView* view);
void ClearPixelResources();
// Sprites shader, triangle list, default sampler in slot 0, then the blend and depth rules.
void BeginSpriteState(eBlend blend, eDepth depth);
f32 Scale800();
f32 AspectRatio();
cGpuShaderResourceView* TextureView(i32 textureIndex);

void SetVertex(cSpriteVertex* v, f32 x, f32 y, f32 z, const f32 colour[4], f32 u, f32 t, f32 extra = 0.0f);

// Sprite vertices gathered in the next buffer of the large ring (1000 vertices); Draw sends them as a
// triangle list and the next Add maps a new buffer. A full batch flushes on a whole triangle, so no
// triangle is ever split between two buffers.
class cSpriteBatch {
 public:
  static constexpr u32 kCapacity = 1000;
  static constexpr u32 kFlushAt = kCapacity - kCapacity % 3;
  ~cSpriteBatch();
  void Add(f32 x, f32 y, f32 z, const f32 colour[4], f32 u, f32 v, f32 extra = 0.0f);
  void AddVertex(const cSpriteVertex& vertex);
  u32 Count() const { return m_nCount; }
  void Draw();

 private:
  cGpuBuffer* m_pBuffer = nullptr;
  cSpriteVertex* m_pMapped = nullptr;
  u32 m_nCount = 0;
};

// Draws up to six sprite vertices (one quad) through the next buffer of the quad ring.
void DrawQuadVertices(const cSpriteVertex* vertices, u32 count);
// The full-screen quad of two triangles in clip space at depth 0.1, one colour.
// stride: what the bound shader's binder returned (40 sprite vertices, 36 colour vertices).
void DrawFullScreenQuad(const f32 colour[4], f32 u0 = 0.0f, f32 v0 = 0.0f, f32 u1 = 1.0f, f32 v1 = 1.0f,
                        u32 stride = 40);

// Copies bytes into a mapped ring buffer and binds it to a stage's constant slot.
void BindConstants(cGpuBuffer* buffer, const void* data, u32 bytes, eGpuShaderStage stage, u32 slot);

}  // namespace render_draw
