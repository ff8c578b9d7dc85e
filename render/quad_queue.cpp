// The quad queue: items on 28 layers, flushed in four passes with each layer's shader, blend and depth.
#include "render/quad_queue.h"

#include <cmath>
#include <cstring>

#include "render/shader_library.h"
#include "render/buffer_rings.h"
#include "render/cameras.h"
#include "render/camera_control.h"
#include "render/colours.h"
#include "render/render_draw_local.h"
#include "render/render_inputs_local.h"
#include "render/render_math_local.h"
#include "render/render_states.h"
#include "render/shader_binders.h"
#include "render/sky.h"

namespace {

constexpr i32 kFirstScreenLayer = 8;
constexpr u32 kUsableItems = QUAD_ITEM_CAPACITY - 1;
constexpr u32 kFirstVertexLimit = 0xFFFF;  // firstVertex is 16 bits wide
// Room for 128 triangles, which a fan of 130 points fills exactly; DrawLayer cuts an item's
// triangles off here.
constexpr u32 kStagingVertices = 384;
constexpr u32 kDrawCloseVertices = 872;
constexpr u32 kRingVertices = 1000;  // one buffer of the large ring
constexpr u32 kTileItemsPerDraw = 16;
constexpr i32 kTextureOutline1 = 11;
constexpr i32 kTextureFlagsSheet = 35;

enum eBinder : u8 { BINDER_SPRITES3D, BINDER_SPRITES, BINDER_SPRITES_HUD, BINDER_SPRITES_BW };

struct cLayerRule {
  eBinder binder;
  render_draw::eBlend blend;
  render_draw::eDepth depth;
  i8 pass;
};

using render_draw::BLEND_ADDITIVE;
using render_draw::BLEND_ALPHA;
using render_draw::DEPTH_NONE;
using render_draw::DEPTH_TEST_NO_WRITE;
using render_draw::DEPTH_TEST_WRITE;

// Indexed by layer number, so the position of a row is its meaning and rows must not be reordered.
const cLayerRule kLayerRules[QUAD_LAYER_COUNT] = {
    {BINDER_SPRITES3D, BLEND_ALPHA, DEPTH_NONE, 0},            // 0
    {BINDER_SPRITES3D, BLEND_ALPHA, DEPTH_TEST_WRITE, 0},      // 1
    {BINDER_SPRITES3D, BLEND_ALPHA, DEPTH_TEST_WRITE, 0},      // 2
    {BINDER_SPRITES3D, BLEND_ALPHA, DEPTH_TEST_WRITE, 0},      // 3
    {BINDER_SPRITES3D, BLEND_ALPHA, DEPTH_TEST_NO_WRITE, 0},   // 4
    {BINDER_SPRITES3D, BLEND_ADDITIVE, DEPTH_TEST_NO_WRITE, 0},// 5
    {BINDER_SPRITES3D, BLEND_ALPHA, DEPTH_NONE, 1},            // 6
    {BINDER_SPRITES3D, BLEND_ADDITIVE, DEPTH_NONE, 1},         // 7
    {BINDER_SPRITES, BLEND_ALPHA, DEPTH_NONE, 1},              // 8
    {BINDER_SPRITES, BLEND_ALPHA, DEPTH_NONE, 1},              // 9
    {BINDER_SPRITES, BLEND_ALPHA, DEPTH_NONE, 1},              // 10
    {BINDER_SPRITES_HUD, BLEND_ALPHA, DEPTH_TEST_WRITE, 1},    // 11
    {BINDER_SPRITES_HUD, BLEND_ALPHA, DEPTH_TEST_WRITE, 1},    // 12
    {BINDER_SPRITES_HUD, BLEND_ALPHA, DEPTH_TEST_WRITE, 1},    // 13
    {BINDER_SPRITES_HUD, BLEND_ALPHA, DEPTH_TEST_WRITE, 1},    // 14
    {BINDER_SPRITES_HUD, BLEND_ALPHA, DEPTH_TEST_WRITE, 1},    // 15
    {BINDER_SPRITES_HUD, BLEND_ALPHA, DEPTH_TEST_WRITE, 1},    // 16
    {BINDER_SPRITES_HUD, BLEND_ALPHA, DEPTH_TEST_WRITE, 1},    // 17
    {BINDER_SPRITES_HUD, BLEND_ALPHA, DEPTH_TEST_WRITE, 1},    // 18
    {BINDER_SPRITES_HUD, BLEND_ALPHA, DEPTH_TEST_WRITE, 1},    // 19
    {BINDER_SPRITES_BW, BLEND_ALPHA, DEPTH_NONE, 1},           // 20
    {BINDER_SPRITES, BLEND_ALPHA, DEPTH_NONE, 1},              // 21
    {BINDER_SPRITES, BLEND_ADDITIVE, DEPTH_TEST_NO_WRITE, 1},  // 22
    {BINDER_SPRITES, BLEND_ALPHA, DEPTH_NONE, 1},              // 23
    {BINDER_SPRITES, BLEND_ADDITIVE, DEPTH_NONE, 1},           // 24
    {BINDER_SPRITES, BLEND_ALPHA, DEPTH_NONE, 1},              // 25
    {BINDER_SPRITES, BLEND_ALPHA, DEPTH_NONE, 2},              // 26
    {BINDER_SPRITES, BLEND_ALPHA, DEPTH_NONE, 3},              // 27
};

// Items of all layers share one array and are chained per layer through next, with layerFirst and
// layerLast as the ends and -1 for none. Their vertices lie in one common array, each item owning
// a run from firstVertex.
struct cQuadQueue {
  cQueuedQuad items[QUAD_ITEM_CAPACITY];
  u32 itemCount;
  u32 orderCounter;
  cSpriteVertex vertices[QUAD_VERTEX_CAPACITY];
  u32 vertexCount;
  i32 layerFirst[QUAD_LAYER_COUNT];
  i32 layerLast[QUAD_LAYER_COUNT];
  u32 dropped;
};
cQuadQueue g_QuadQueue;

bool IsScreenLayer(i32 layer) { return layer >= kFirstScreenLayer; }
bool IsTileLayer(i32 layer) { return layer >= 11 && layer <= 19; }
bool IsValidLayer(i32 layer) { return layer >= 0 && layer < QUAD_LAYER_COUNT; }

// Screen positions come as 0..1 with y down, so (0, 0) becomes the clip corner (-1, 1); z passes
// through unchanged.
void ToClip(const f32 p[3], f32 out[3]) {
  out[0] = 2.0f * p[0] - 1.0f;
  out[1] = 1.0f - 2.0f * p[1];
  out[2] = p[2];
}

// Commits the item BeginItem prepared by appending it to its layer's chain, which keeps the order
// of queueing. The index is stored in 16 signed bits, so the item capacity has to stay within that
// range.
void LinkQuadItem(i32 layer) {
  cQuadQueue& q = g_QuadQueue;
  const i32 index = i32(q.itemCount);
  if (q.layerFirst[layer] < 0) {
    q.layerFirst[layer] = index;
  } else {
    q.items[q.layerLast[layer]].next = i16(index);
  }
  q.layerLast[layer] = index;
  ++q.itemCount;
}

// Room for an item of n vertices: within the items, the vertex array and the 16-bit first vertex.
bool HasRoom(u32 vertexCount) {
  const cQuadQueue& q = g_QuadQueue;
  if (q.itemCount >= kUsableItems) return false;
  // Limits where an item may start, not where it ends: a start at 65535 still fits the field.
  if (q.vertexCount > kFirstVertexLimit) return false;
  return q.vertexCount + vertexCount <= u32(QUAD_VERTEX_CAPACITY);
}

// Fills the next free slot without claiming it; the caller checks HasRoom first, pushes exactly
// vertexCount vertices and ends with LinkQuadItem. Until then another BeginItem would reuse the
// same slot.
cQueuedQuad* BeginItem(u32 vertexCount, u16 flags, i32 layer) {
  cQuadQueue& q = g_QuadQueue;
  cQueuedQuad& item = q.items[q.itemCount];
  item.texture = nullptr;
  item.firstVertex = u16(q.vertexCount);
  item.vertexCount = u16(vertexCount);
  item.next = -1;
  // The low four bits hold flags and the upper twelve the order number: flags 1 with order 5 give
  // 0x51. Masking keeps a caller's extra bits out of the order field.
  item.flags = u16(flags & 0xF);
  if (IsQuadLayerOrdered(layer)) {
    item.flags = u16(item.flags + u16((q.orderCounter & 0xFFF) << 4));
    ++q.orderCounter;
  }
  std::memset(item.tileValues, 0, sizeof(item.tileValues));
  return &item;
}

void PushVertex(const f32 p[3], const f32 c[4], const f32 uv[2]) {
  cQuadQueue& q = g_QuadQueue;
  render_draw::SetVertex(&q.vertices[q.vertexCount++], p[0], p[1], p[2], c, uv[0], uv[1], 0.0f);
}

// The order of the fourteen values is a contract with DrawLayer, which picks them out by index.
void StoreTileArgs(cQueuedQuad* item, const cTileArgs& t) {
  const f32 values[14] = {t.a0, t.a1, t.a2, t.b0, t.b1, t.b2, t.b3, t.c0, t.c1, t.c2, t.c3, t.d0, t.d1, t.e0};
  std::memcpy(item->tileValues, values, sizeof(values));
  // Sets or clears the bit, so the tile arguments overrule what the caller passed in flags; other
  // bits stay as they are.
  item->flags = u16(t.bColourMode ? (item->flags | QUAD_FLAG_TILE_COLOUR) : (item->flags & ~QUAD_FLAG_TILE_COLOUR));
  item->flags = u16(t.bColourBlack ? (item->flags | QUAD_FLAG_TILE_BLACK) : (item->flags & ~QUAD_FLAG_TILE_BLACK));
}

// The flags are tested by rank: without the colour flag the result is all zero, then black wins
// over the nuclear blink, and what remains pulses between black and orange.
void TileColourVector(u16 flags, f32 out[4]) {
  if (!(flags & QUAD_FLAG_TILE_COLOUR)) {
    out[0] = out[1] = out[2] = out[3] = 0.0f;
  } else if (flags & QUAD_FLAG_TILE_BLACK) {
    out[0] = out[1] = out[2] = 0.0f;
    out[3] = 1.0f;
  } else if (flags & QUAD_FLAG_TILE_NUCLEAR) {
    render_inputs::NuclearBlinkColour(out);
    out[3] = 1.0f;
  } else {
    static const f32 kBlack[4] = {0, 0, 0, 1};
    static const f32 kOrange[4] = {1, 0.6f, 0.3f, 1};
    // One pulse takes 2000 ms: t is 0.5 at 0 ms, 1 at 500 ms and 0 at 1500 ms.
    const f32 t = (std::sin(f32(render_inputs::GameTimeMs()) * 0.0031415927f) + 1.0f) * 0.5f;
    LerpColour(out, kBlack, kOrange, t);
  }
}

// The tile shader's per-item constants: six arrays of 16 vectors.
struct cTileItemConstants {
  f32 v[6][16][4];
};
// The second dimension must match kTileItemsPerDraw, as an item's place in the draw indexes it.
static_assert(sizeof(cTileItemConstants) == 1536, "tile item constants are 6 × 16 vectors");

void SetLayerStates(i32 layer) {
  cGpuDevice* dev = render_draw::Device();
  const cLayerRule& rule = kLayerRules[layer];
  dev->IASetPrimitiveTopology(GPU_TOPOLOGY_TRIANGLE_LIST);
  render_draw::SetDefaultSampler();
  render_draw::SetBlend(rule.blend);
  switch (rule.binder) {
    case BINDER_SPRITES3D: SetShader_Sprites3d(); break;
    case BINDER_SPRITES: SetShader_Sprites(); break;
    case BINDER_SPRITES_HUD: SetShader_SpritesHUD(); break;
    case BINDER_SPRITES_BW: SetShader_SpritesBW(); break;
  }
  render_draw::SetDepth(rule.depth);
  // Screen layers were already converted to clip space when queued; world layers still need the
  // globe camera's matrix.
  if (!IsScreenLayer(layer) && g_pGlobeCam != nullptr) {
    f32 transposed[16];
    render_math::Transpose4(g_pGlobeCam->viewProjection, transposed);
    render_draw::BindConstants(g_cbViewProjection.GetNext(), transposed, sizeof(transposed), GPU_STAGE_VERTEX, 0);
  }
}

// A fan of n points makes n - 2 triangles, so a quad's 4 vertices become 6. A triangle list is
// rounded down to whole triangles, 7 vertices giving 6, and a fan under 3 points gives none.
u32 ExpandedVertexCount(const cQueuedQuad& item) {
  if (item.flags & QUAD_FLAG_TRIANGLE_LIST) return u32(item.vertexCount / 3) * 3;
  return item.vertexCount >= 3 ? u32(item.vertexCount - 2) * 3 : 0;
}

// Batches a layer by texture: the outer loop finds the next undrawn item, the inner one gathers
// later items with the same texture. Textures A, B, A become two draws, both A items before B, so
// overlapping items can leave their queueing order; ordered layers make up for that with depth.
// Gathering clears an item's texture, so a layer can be drawn once per filling of the queue.
void DrawLayer(i32 layer) {
  cQuadQueue& q = g_QuadQueue;
  if (q.layerFirst[layer] < 0) return;
  SetLayerStates(layer);
  cGpuDevice* dev = render_draw::Device();
  const bool tiles = IsTileLayer(layer);
  const bool ordered = IsQuadLayerOrdered(layer);
  f32 sunInView[4] = {0, 0, 0, 0};
  if (tiles) {
    const f32* m = g_mView;
    const f32* s = g_vSunDirection;
    // Rotates the sun direction by the upper 3x3 part of the view matrix, without translation, and
    // negates x.
    sunInView[0] = -(s[0] * m[0] + s[1] * m[4] + s[2] * m[8]);
    sunInView[1] = s[0] * m[1] + s[1] * m[5] + s[2] * m[9];
    sunInView[2] = s[0] * m[2] + s[1] * m[6] + s[2] * m[10];
  }

  for (i32 open = q.layerFirst[layer]; open >= 0; open = q.items[open].next) {
    cGpuShaderResourceView* texture = q.items[open].texture;
    // Either gathered into an earlier draw or queued without a texture.
    if (texture == nullptr) continue;

    // Each draw takes its own ring buffer, so that filling this one does not disturb vertices of
    // the draw before.
    cGpuBuffer* vb = g_vbLargeRing.GetNext();
    cSpriteVertex* mapped = static_cast<cSpriteVertex*>(MapRingBuffer(vb));
    cGpuBuffer* cb = nullptr;
    cTileItemConstants* tileConsts = nullptr;
    if (tiles) {
      cb = g_cbQuadTileItems.GetNext();
      tileConsts = static_cast<cTileItemConstants*>(MapRingBuffer(cb));
    }
    u32 drawVertices = 0, drawItems = 0;
    for (i32 i = open; i >= 0; i = q.items[i].next) {
      cQueuedQuad& item = q.items[i];
      if (item.texture != texture) continue;
      const u32 expanded = ExpandedVertexCount(item);
      // An item whose triangles would overflow this ring buffer waits for the next draw.
      if (drawVertices + expanded > kRingVertices) break;
      // Marks the item as done, even if mapping failed: it is then skipped rather than tried
      // again.
      item.texture = nullptr;
      // Travels in each vertex of a tile item so that the shader can find that item's constants.
      const f32 slot = tiles ? f32(drawItems) : 0.0f;
      // Later items come nearer: order 0 gets 0.5 and order 10 gets 0.495. With the depth test
      // this puts them on top whatever the order of the draws.
      const f32 depth = ordered ? GetQuadOrderDepth(item.flags >> 4) : 0.0f;
      cSpriteVertex staging[kStagingVertices];
      u32 n = 0;
      const cSpriteVertex* v = &q.vertices[item.firstVertex];
      if (item.flags & QUAD_FLAG_TRIANGLE_LIST) {
        for (u32 k = 0; k < expanded && n < kStagingVertices; ++k) staging[n++] = v[k];
      } else {
        // Fans out from the first vertex. A quad is stored as p0, p1, p3, p2 and yields the
        // triangles p0 p1 p3 and p0 p3 p2.
        for (u32 k = 0; k + 2 < item.vertexCount && n + 3 <= kStagingVertices; ++k) {
          staging[n++] = v[0];
          staging[n++] = v[k + 1];
          staging[n++] = v[k + 2];
        }
      }
      for (u32 k = 0; k < n; ++k) {
        staging[k].m_fMountainMult = slot;
        // Replaces the z the caller queued; on ordered layers that z has no effect.
        if (ordered) staging[k].m_vPosition[2] = depth;
      }
      if (mapped != nullptr) std::memcpy(mapped + drawVertices, staging, n * sizeof(cSpriteVertex));
      drawVertices += n;
      if (tiles && tileConsts != nullptr) {
        TileColourVector(item.flags, tileConsts->v[0][drawItems]);
        // The values are regrouped for the shader: array 1 takes B0 D0 D1, array 2 B1 B2 B3 E0,
        // array 3 the A values, array 4 the C values and array 5 the sun. Array 0 holds the colour
        // written above.
        const f32* t = item.tileValues;  // A0 A1 A2 B0 B1 B2 B3 C0 C1 C2 C3 D0 D1 E0
        f32* a1 = tileConsts->v[1][drawItems];
        a1[0] = t[3];
        a1[1] = t[11];
        a1[2] = t[12];
        f32* a2 = tileConsts->v[2][drawItems];
        a2[0] = t[4];
        a2[1] = t[5];
        a2[2] = t[6];
        a2[3] = t[13];
        f32* a3 = tileConsts->v[3][drawItems];
        a3[0] = t[0];
        a3[1] = t[1];
        a3[2] = t[2];
        std::memcpy(tileConsts->v[4][drawItems], t + 7, 4 * sizeof(f32));
        std::memcpy(tileConsts->v[5][drawItems], sunInView, 3 * sizeof(f32));
      }
      ++drawItems;
      // Tested after an item is added: with plain quads 870 vertices still let one more in, and
      // the draw closes at 876, or 146 quads.
      if (drawVertices >= kDrawCloseVertices) break;
      // The constant arrays have 16 entries, so a seventeenth item has to open a new draw.
      if (tiles && drawItems >= kTileItemsPerDraw) break;
    }
    // Both buffers must be unmapped before the draw uses them. They are checked apart because
    // either mapping can fail alone.
    if (mapped != nullptr) UnmapRingBuffer(vb);
    if (cb != nullptr && tileConsts != nullptr) UnmapRingBuffer(cb);
    if (mapped == nullptr || drawVertices == 0) continue;
    const u32 stride = sizeof(cSpriteVertex), offset = 0;
    dev->IASetVertexBuffers(0, 1, &vb, &stride, &offset);
    render_draw::BindView(0, texture);
    if (tiles) {
      render_draw::BindTexture(1, kTextureOutline1);
      render_draw::BindTexture(2, kTextureFlagsSheet);
      // The vertex shader passes each item's values on to its pixels.
      dev->VSSetConstantBuffers(0, 1, &cb);
      dev->PSSetConstantBuffers(0, 1, &cb);
    }
    dev->Draw(drawVertices, 0);
  }
}

}  // namespace

void InitQuadQueue() { ResetQuadQueue(); }

// Old items and vertices stay in memory but are no longer reachable. The dropped counter is not
// reset and so counts on across frames.
void ResetQuadQueue() {
  cQuadQueue& q = g_QuadQueue;
  q.itemCount = 0;
  q.vertexCount = 0;
  q.orderCounter = 0;
  for (i32 i = 0; i < QUAD_LAYER_COUNT; ++i) {
    q.layerFirst[i] = -1;
    q.layerLast[i] = -1;
  }
}

// Queued items point at texture views that belong to the device, so none may remain queued once it
// goes.
void QuadQueue_OnD3D10DestroyDevice() { ResetQuadQueue(); }

// The corners are p0 top left, p1 top right, p2 bottom left and p3 bottom right. Null is returned
// for a bad layer, an off-screen quad or a full queue, and the last of these alone raises the
// dropped count.
cQueuedQuad* QueueQuad(const f32 p0[3], const f32 p1[3], const f32 p2[3], const f32 p3[3], const f32 c0[4],
                       const f32 c1[4], const f32 c2[4], const f32 c3[4], const f32 uv0[2], const f32 uv1[2],
                       const f32 uv2[2], const f32 uv3[2], cGpuShaderResourceView* texture, u16 flags, i32 layer) {
  if (!IsValidLayer(layer)) return nullptr;
  f32 p[4][3];
  const f32* src[4] = {p0, p1, p2, p3};
  if (IsScreenLayer(layer)) {
    // Rejects a quad wholly beyond one screen edge, taking p0 as its smallest and p3 as its
    // largest corner.
    if (p0[0] > 1.0f || p0[1] > 1.0f || p3[0] < 0.0f || p3[1] < 0.0f) return nullptr;
    for (int k = 0; k < 4; ++k) ToClip(src[k], p[k]);
  } else {
    for (int k = 0; k < 4; ++k) Copy3(p[k], src[k]);
  }
  if (!HasRoom(4)) {
    ++g_QuadQueue.dropped;
    return nullptr;
  }
  cQueuedQuad* item = BeginItem(4, flags, layer);
  PushVertex(p[0], c0, uv0);
  PushVertex(p[1], c1, uv1);
  // p3 goes before p2 so that the vertices run round the outline; in the order given, the fan
  // would fold over itself.
  PushVertex(p[3], c3, uv3);
  PushVertex(p[2], c2, uv2);
  item->texture = texture;
  LinkQuadItem(layer);
  return item;
}

cQueuedQuad* QueueTileQuad(const f32 p0[3], const f32 p1[3], const f32 p2[3], const f32 p3[3], const f32 c0[4],
                           const f32 c1[4], const f32 c2[4], const f32 c3[4], const f32 uv0[2], const f32 uv1[2],
                           const f32 uv2[2], const f32 uv3[2], cGpuShaderResourceView* texture, u16 flags,
                           i32 layer, const cTileArgs& tile) {
  cQueuedQuad* item = QueueQuad(p0, p1, p2, p3, c0, c1, c2, c3, uv0, uv1, uv2, uv3, texture, flags, layer);
  if (item != nullptr) StoreTileArgs(item, tile);
  return item;
}

// Queues two thin strips cut from a tile, one along its bottom edge and one along its right edge.
// Their uvs are interpolated with the positions, so they show the same part of the texture as the
// tile does there. All corners take the colour c0.
void QueueTileEdgeBands(const f32 p0[3], const f32 p1[3], const f32 p2[3], const f32 p3[3], const f32 c0[4],
                        const f32*, const f32*, const f32*, const f32 uv0[2], const f32 uv1[2], const f32 uv2[2],
                        const f32 uv3[2], cGpuShaderResourceView* texture, u16 flags, i32 layer,
                        const cTileArgs& tile) {
  const f32 W = f32(render_inputs::BackBufferWidth()), H = f32(render_inputs::BackBufferHeight());
  auto lerp3 = [](const f32* a, const f32* b, f32 f, f32* out) {
    for (int k = 0; k < 3; ++k) out[k] = a[k] + f * (b[k] - a[k]);
  };
  auto lerp2 = [](const f32* a, const f32* b, f32 f, f32* out) {
    for (int k = 0; k < 2; ++k) out[k] = a[k] + f * (b[k] - a[k]);
  };
  const f32 height = p2[1] - p0[1], width = p1[0] - p0[0];
  if (height > 0.0f && H > 0.0f) {
    // Two pixels as a share of the tile's height: a tile 0.2 high on a 1000-pixel screen gives
    // 0.002 / 0.2 = 0.01. The tests above rule out a division by zero.
    const f32 fh = (2.0f / H) / height;
    f32 a[3], b[3], ua[2], ub[2];
    lerp3(p2, p0, fh, a);
    lerp3(p3, p1, fh, b);
    lerp2(uv2, uv0, fh, ua);
    lerp2(uv3, uv1, fh, ub);
    QueueTileQuad(a, b, p2, p3, c0, c0, c0, c0, ua, ub, uv2, uv3, texture, flags, layer, tile);
  }
  if (width > 0.0f && W > 0.0f) {
    // Three pixels as a share of the width, measured back from the right edge.
    const f32 fw = (3.0f / W) / width;
    f32 a[3], b[3], ua[2], ub[2];
    lerp3(p1, p0, fw, a);
    lerp3(p3, p2, fw, b);
    lerp2(uv1, uv0, fw, ua);
    lerp2(uv3, uv2, fw, ub);
    QueueTileQuad(a, p1, b, p3, c0, c0, c0, c0, ua, uv1, ub, uv3, texture, flags, layer, tile);
  }
}

// Reads three floats per point and two per uv. The points are drawn as a fan around the first,
// which fits a convex outline or one seen whole from that point, unless the flags mark a triangle
// list.
cQueuedQuad* QueuePolygon(const f32* points, const f32 colour[4], const f32* uvs, i32 count,
                          cGpuShaderResourceView* texture, bool darkenEnds, u16 flags, i32 layer) {
  if (!IsValidLayer(layer) || points == nullptr || uvs == nullptr) return nullptr;
  if (count < 3 || count > QUAD_POLYGON_MAX_POINTS) return nullptr;
  if (!HasRoom(u32(count))) {
    ++g_QuadQueue.dropped;
    return nullptr;
  }
  cQueuedQuad* item = BeginItem(u32(count), flags, layer);
  const bool screen = IsScreenLayer(layer);
  for (i32 i = 0; i < count; ++i) {
    f32 p[3];
    if (screen)
      ToClip(points + 3 * i, p);
    else
      Copy3(p, points + 3 * i);
    f32 c[4] = {colour[0], colour[1], colour[2], colour[3]};
    // Points 1 and count - 1 are the neighbours of the fan's first point. They turn black but keep
    // their alpha, and the colour blends towards the points beside them.
    if (darkenEnds && (i == 1 || i == count - 1)) c[0] = c[1] = c[2] = 0.0f;
    PushVertex(p, c, uvs + 2 * i);
  }
  item->texture = texture;
  LinkQuadItem(layer);
  return item;
}

void QueueTilePolygon(const f32* points, const f32 colour[4], const f32* uvs, i32 count,
                      cGpuShaderResourceView* texture, bool darkenEnds, u16 flags, i32 layer, const cTileArgs& tile) {
  cQueuedQuad* item = QueuePolygon(points, colour, uvs, count, texture, darkenEnds, flags, layer);
  if (item != nullptr) StoreTileArgs(item, tile);
}

// Draws the layers of one pass in ascending order without emptying the queue, since later passes
// use the same one; ResetQuadQueue has to follow before the next filling. An unknown pass does
// nothing.
void FlushQuadQueue(i32 labelArgument, i32 pass) {
  i32 first, last;
  // These ranges repeat the pass column of kLayerRules, so moving a layer to another pass means
  // changing both.
  switch (pass) {
    case 0: first = 0; last = 5; break;
    case 1: first = 6; last = 25; break;
    case 2: first = last = 26; break;
    case 3: first = last = 27; break;
    default: return;
  }
  if (render_draw::Ready()) {
    for (i32 layer = first; layer <= last; ++layer) DrawLayer(layer);
  }
  // Labels come after all layers of pass 1 and are called even if the layers could not be drawn.
  if (pass == 1) render_inputs::RenderSmallLabels(labelArgument);
}

// Items on these layers get an order number in BeginItem and a depth made from it in DrawLayer;
// both ask here, so they agree.
bool IsQuadLayerOrdered(i32 layer) { return (layer >= 11 && layer <= 19) || layer == 22; }
// Uses up a number without queueing an item, so the next ordered item lies one step nearer.
u32 TakeQuadOrderNumber() { return g_QuadQueue.orderCounter++; }
// Past 999 ordered items the depth stays at its nearest step: below 0 they would be clipped away.
f32 GetQuadOrderDepth(u32 orderNumber) { return 0.5f - f32(orderNumber < 999 ? orderNumber : 999) * 0.0005f; }
u32 GetQueuedQuadCount() { return g_QuadQueue.itemCount; }
u32 GetQueuedQuadVertexCount() { return g_QuadQueue.vertexCount; }
// After its layer is drawn, an item is still returned here but its texture is null.
const cQueuedQuad* GetQueuedQuad(u32 index) {
  return index < g_QuadQueue.itemCount ? &g_QuadQueue.items[index] : nullptr;
}
i32 GetQuadLayerFirstItem(i32 layer) { return IsValidLayer(layer) ? g_QuadQueue.layerFirst[layer] : -1; }
u32 GetQuadDroppedCount() { return g_QuadQueue.dropped; }
const cSpriteVertex* GetQueuedQuadVertices() { return g_QuadQueue.vertices; }
