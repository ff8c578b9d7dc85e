#pragma once
// The binary space partition of the sphere over every coastline edge (a vertex and its next
// vertex), from "data//bsp". Splitting planes pass through the globe's centre; each node carries
// the bounding caps of its two subtrees. Read-only after start-up.
#include <cstdio>

#include "core/types.h"

constexpr u32 BSP_NODE_CAPACITY = 3000;
constexpr u32 BSP_LEAF_ITEM_CAPACITY = 50000;
constexpr u32 BSP_NODE_RECORD_BYTES = 52;
constexpr u32 BSP_POOL_BLOCK_BYTES = BSP_NODE_CAPACITY * BSP_NODE_RECORD_BYTES + BSP_NODE_CAPACITY * 4 + 12;
constexpr u32 BSP_FILE_BYTES = BSP_POOL_BLOCK_BYTES + BSP_LEAF_ITEM_CAPACITY * 2;
static_assert(BSP_FILE_BYTES == 268012, "bsp file size");

struct cBspNode {
  f32 m_afNormal[3];
  f32 m_afFrontCentre[3];
  f32 m_afBackCentre[3];
  f32 m_fFrontCos;
  f32 m_fBackCos;
  u32 m_nFront;  // inner: front child; leaf: bits 0-21 first item, bits 22-31 item count
  u32 m_nBack;   // back child; 0 marks a leaf

  bool IsLeaf() const { return m_nBack == 0; }
  u32 FirstItem() const { return m_nFront & 0x3FFFFF; }
  u32 ItemCount() const { return m_nFront >> 22; }
};

extern cBspNode g_aBspNodes[BSP_NODE_CAPACITY];
extern u32 g_anBspSlotWords[BSP_NODE_CAPACITY];
extern u16 g_anBspLeafItems[BSP_LEAF_ITEM_CAPACITY];
extern u32 g_nBspNodes;  // highest index in use + 1; 0 when no tree is loaded

// Reads the tree; checks the size, the slot words, child indices (in use, in range, every node
// reached once from the root), leaf item ranges and item vertices. A refused file leaves no tree.
bool LoadCoastBsp(const char* path = "data//bsp");
// The tree's reader over an open file; false points problem (when given) at the reason.
bool ReadCoastBsp(FILE* file, const char** problem = nullptr);
bool WriteCoastBsp(const char* path);
void ClearCoastBsp();
// Builds a tree over every edge of the loaded map graph (tools and tests). The leaf size starts
// small and grows until the tree fits the node pool and the leaf item table; false when no size
// fits (no tree is left). Optionally reports the leaf size used and the leaf items written.
bool BuildCoastBspFromGraph(u32* leafEdges = nullptr, u32* leafItems = nullptr);

typedef void (*BspLeafCallback)(const cBspNode* leaf, i32 iThreadSlot);
void TraverseCoastBsp(const f32 a[3], const f32 b[3], const cBspNode* node, BspLeafCallback callback,
                      i32 iThreadSlot);
bool IsSegmentBlockedByCoast(const f32 a[3], const f32 b[3], i32 iThreadSlot);
bool FindNearestCoastCrossing(const f32 a[3], const f32 b[3], f32 out[3], i32 iThreadSlot);
// Nearest point on any coastline edge; endVertex is the vertex hit when the point is an edge end,
// else 0xFFFF; with no edge, edgeVertex is 0xFFFF and the point 0. Main thread only.
void FindNearestCoastPoint(const f32 pos[3], u16* edgeVertex, f32 out[3], u16* endVertex);
// Appends every vertex starting an edge in a reached leaf that lies within the cap (up to capacity).
void CollectCoastVerticesInCap(const f32 centre[3], f32 radius, u16* out, u32* count, u32 capacity,
                               i32 iThreadSlot);
