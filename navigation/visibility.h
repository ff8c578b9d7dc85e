#pragma once
// The visibility sweep: the coastline corner vertices reachable in a straight line from a point on
// the land side or the sea side, found by an angular plane sweep in the point's tangent plane.
#include "core/types.h"

constexpr u32 VISIBILITY_NEAR_CAPACITY = 512;
constexpr f32 VISIBILITY_NEAR_ANGLE = 0.1f;

// Fills out with at most capacity vertices; with a near list, that list with at most 512 vertices.
// With a cap list, only the chain pieces inside the cap take part. The slot's run and polar
// buffers are preallocated with the route search state.
void FindVisibleCoastVertices(const f32 viewpoint[3], u16* out, u32 capacity, u32* count, bool sea,
                              const u16* cap, u32 capCount, u16* nearOut, u32* nearCount,
                              i32 iThreadSlot);
// Whole-map sweeps of a slot from BeginSweepBatch to EndSweepBatch read the graph's positions from
// a packed copy (the same values), made by a BeginSweepBatch with pack set: the graph must not
// change in between. A slot joins a batch without pack once another has made the copy.
void BeginSweepBatch(i32 iThreadSlot, bool pack);
void EndSweepBatch(i32 iThreadSlot);
// Per-slot sweep buffers, sized by the node count (called by AllocRouteSearchState).
void AllocVisibilityBuffers(u32 nodes);
void FreeVisibilityBuffers();
