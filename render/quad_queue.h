#pragma once
// The quad queue: the one path by which drawing code puts textured quads and polygons on the screen.
// Items land on one of 28 layers; the frame render flushes the layers in four passes at fixed points of
// its order, so an item's layer alone decides its shader, blend, depth rule and what it covers.
#include "core/types.h"

class cGpuShaderResourceView;

enum : i32 {
  QUAD_LAYER_COUNT = 28,
  QUAD_ITEM_CAPACITY = 12000,  // at most QUAD_ITEM_CAPACITY - 1 are used in a frame
  QUAD_VERTEX_CAPACITY = 70000,
  QUAD_POLYGON_MAX_POINTS = 128,
};

// Flags bits of a queued item.
enum : u16 {
  QUAD_FLAG_TRIANGLE_LIST = 0x1,  // clear: a triangle fan
  QUAD_FLAG_TILE_COLOUR = 0x2,    // tile colour mode bits 1 to 3
  QUAD_FLAG_TILE_BLACK = 0x4,
  QUAD_FLAG_TILE_NUCLEAR = 0x8,
};

struct cQueuedQuad {
  cGpuShaderResourceView* texture;  // null: never drawn; the flush nulls it once drawn
  u16 firstVertex;
  u16 vertexCount;
  i16 next;
  u16 flags;  // bits 0-3 as above, bits 4-15 the order number on ordered layers
  f32 tileValues[14];
};

// The 16 trailing arguments of the tile variants, in their order.
struct cTileArgs {
  f32 a0, a1, a2;
  f32 b0, b1, b2, b3;
  bool bColourMode;  // sets or clears flags bit 1
  bool bColourBlack; // sets or clears flags bit 2
  f32 c0, c1, c2, c3;
  f32 d0, d1;
  f32 e0;
};

void InitQuadQueue();
void ResetQuadQueue();
void QuadQueue_OnD3D10DestroyDevice();

// p0..p3: top-left, top-right, bottom-left, bottom-right (world points on layers 0-7, screen units
// with depth on layers 8-27); colours and uvs in the same order.
cQueuedQuad* QueueQuad(const f32 p0[3], const f32 p1[3], const f32 p2[3], const f32 p3[3],
                       const f32 c0[4], const f32 c1[4], const f32 c2[4], const f32 c3[4],
                       const f32 uv0[2], const f32 uv1[2], const f32 uv2[2], const f32 uv3[2],
                       cGpuShaderResourceView* texture, u16 flags, i32 layer);
cQueuedQuad* QueueTileQuad(const f32 p0[3], const f32 p1[3], const f32 p2[3], const f32 p3[3],
                           const f32 c0[4], const f32 c1[4], const f32 c2[4], const f32 c3[4],
                           const f32 uv0[2], const f32 uv1[2], const f32 uv2[2], const f32 uv3[2],
                           cGpuShaderResourceView* texture, u16 flags, i32 layer, const cTileArgs& tile);
void QueueTileEdgeBands(const f32 p0[3], const f32 p1[3], const f32 p2[3], const f32 p3[3],
                        const f32 c0[4], const f32 c1[4], const f32 c2[4], const f32 c3[4],
                        const f32 uv0[2], const f32 uv1[2], const f32 uv2[2], const f32 uv3[2],
                        cGpuShaderResourceView* texture, u16 flags, i32 layer, const cTileArgs& tile);
// points: count × 3 floats; uvs: count × 2 floats; count 3 to 128.
cQueuedQuad* QueuePolygon(const f32* points, const f32 colour[4], const f32* uvs, i32 count,
                          cGpuShaderResourceView* texture, bool darkenEnds, u16 flags, i32 layer);
void QueueTilePolygon(const f32* points, const f32 colour[4], const f32* uvs, i32 count,
                      cGpuShaderResourceView* texture, bool darkenEnds, u16 flags, i32 layer,
                      const cTileArgs& tile);

// Draws the layers of one pass (0: layers 0-5, 1: 6-25 then the small labels, 2: 26, 3: 27).
void FlushQuadQueue(i32 labelArgument, i32 pass);
bool IsQuadLayerOrdered(i32 layer);
// The frame-wide order counter shared with the small-label queue: returns the next number.
u32 TakeQuadOrderNumber();
// Depth of an order number on the ordered layers: later numbers lie nearer.
f32 GetQuadOrderDepth(u32 orderNumber);

// Read-only views for diagnostics and tests.
u32 GetQueuedQuadCount();
u32 GetQueuedQuadVertexCount();
const cQueuedQuad* GetQueuedQuad(u32 index);
i32 GetQuadLayerFirstItem(i32 layer);
u32 GetQuadDroppedCount();
struct cSpriteVertex;
const cSpriteVertex* GetQueuedQuadVertices();
