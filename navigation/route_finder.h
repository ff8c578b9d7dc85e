#pragma once
// Land and sea routes over the map graph: a Dijkstra search from the coastline vertices visible
// from the destination to those visible from the start, with a bucketed open list. Every search
// keeps its scratch per thread slot, so the main, computer-player and route threads search at once.
#include "core/types.h"

constexpr u32 ROUTE_MAX_VERTICES = 100;
constexpr u32 ROUTE_BUCKET_CAPACITY = 500;
constexpr u32 ROUTE_CACHE_ENTRIES = 32;
constexpr u32 ROUTE_VISIBLE_CAPACITY = 512;
constexpr u32 ROUTE_RECORD_SIZE = 212;

// Per-vertex flags of a slot's search state.
enum : u8 {
  ROUTE_VERTEX_TARGET = 0x01,
  ROUTE_VERTEX_WALKED = 0x02,
  ROUTE_VERTEX_IN_CAP = 0x04,
  ROUTE_VERTEX_POLAR = 0x08,
  ROUTE_VERTEX_HIDDEN = 0x10,
};

struct cRoute {
  f32 m_afDestination[3];
  u16 m_anVertices[ROUTE_MAX_VERTICES];  // 0xFFFF ends the list; empty = straight route

  void Clear();
  // First remaining vertex pushed off the coast to the army's side, or the destination.
  void GetCurrentWaypoint(f32 out[3], bool sea) const;
  // Drops the first vertex; true when the list was already empty (arrived).
  bool PopWaypoint();
  // Index of the last vertex, -1 when empty.
  i32 CountWaypoints() const;
  // Sum of chords from the point through the vertices to the destination.
  f32 GetLength(const f32 from[3]) const;
  // The point the given chord distance before the destination along the route (the start when
  // the route is shorter).
  void GetPointAtDistance(const f32 start[3], f32 distance, f32 out[3]) const;
  // Great-circle arcs from the point through the vertices to the destination.
  void Draw(const f32 from[3], const f32 colourA[4], const f32 colourB[4], i32 layer) const;
};
static_assert(sizeof(cRoute) == ROUTE_RECORD_SIZE, "route record is 212 bytes");

// Route search state of one vertex in one slot.
struct cRouteVertexState {
  cRouteVertexState* m_pPrev;
  cRouteVertexState* m_pNext;
  struct cRouteBucket* m_pBucket;
  u32 m_nCost;
  u8 m_nFlags;
};

// Sized by the map's node count; frees earlier arrays first.
void AllocRouteSearchState();
void FreeRouteSearchState();
void ShutdownRouteFinder();
// Level start: every cache entry emptied.
void ClearRouteCache();
// The slot's per-vertex state (null before the map is loaded).
cRouteVertexState* GetRouteVertexStates(i32 iThreadSlot);

// maxLen <= 0: no limit. True with the route filled when one exists (and, with a limit, is shorter).
bool FindRoute(const f32 start[3], const f32 destination[3], cRoute* out, bool sea, f32 maxLen,
               i32 iThreadSlot);
// The same through the slot's 32-entry cache (starts and destinations within 4 km share answers).
bool FindRouteCached(const f32 start[3], const f32 destination[3], cRoute* out, bool sea,
                     i32 iThreadSlot);
// The search without a goal: afterwards every vertex's cost in the slot's state is its distance
// from the origin (ROUTE_COST_UNREACHABLE when unreachable). With a source list those vertices are
// the seeds, else the vertices visible from the origin. False only without search state.
bool FloodRouteCosts(const f32 origin[3], bool sea, i32 iThreadSlot, const u16* sources,
                     u32 sourceCount, bool nearVertices);
// The same flood from a source list, its costs only in the slot's cost array (GetFloodCosts); the
// route states are left as they were.
bool FloodPointCosts(const f32 origin[3], bool sea, i32 iThreadSlot, const u16* sources, u32 sourceCount);
// Floods of the slot from BeginFloodBatch to EndFloodBatch read a copy of the graph's edges laid
// out side by side, made by the first of them: the graph must not change in between.
void BeginFloodBatch(i32 iThreadSlot);
void EndFloodBatch(i32 iThreadSlot);
// Inside a batch: makes the slot's copy of one medium's edges now, so other slots can share it.
void PrepareFloodBatch(i32 iThreadSlot, bool sea);
// Starts a batch of iThreadSlot that reads the copies ownerSlot has prepared (a medium without a
// copy is read from the graph itself, with the same costs), until EndFloodBatch(iThreadSlot). The
// owner's batch must outlast it.
void ShareFloodBatch(i32 iThreadSlot, i32 ownerSlot);
// The costs of the slot's last flood, one per vertex side by side (null before the map is loaded).
const u32* GetFloodCosts(i32 iThreadSlot);
// The flood of one origin, its per-vertex costs copied out (g_nMapNodes entries).
bool FloodRouteCostsInto(const f32 origin[3], bool sea, i32 iThreadSlot, u32* out);
// The meeting vertex of two floods with FindMeetingVertex's arithmetic and ties; -1 when none.
i32 ScoreMeetingVertex(const u32* transportCosts, const u32* infantryCosts, f32 transportSpeed, f32 infantrySpeed,
                       bool useLater, f32* best);
// The same over a list of vertices in ascending order (those one flood reached: the others never
// score), with the same result.
i32 ScoreMeetingVertexOver(const u32* transportCosts, const u32* infantryCosts, const u32* vertices, u32 count,
                           f32 transportSpeed, f32 infantrySpeed, bool useLater, f32* best);
// Vertex where a transport (sea) and an infantry (land) best meet; -1 when none.
i32 FindMeetingVertex(const f32 transport[3], const f32 infantry[3], f32 transportSpeed,
                      f32 infantrySpeed, bool useLater, f32* best, i32 iThreadSlot);
bool FindRoutePointAtDistance(const f32 start[3], const f32 destination[3], bool sea, f32 distance,
                              f32 out[3], i32 iThreadSlot);

// Time source of the cache's least-recently-used stamps: the live game clock for the main and
// route slots; the computer-player slot is stamped with its snapshot time.
void SetRouteCacheTime(i32 iThreadSlot, u32 ms);

struct cRouteCounters {
  u32 m_nSearches;
  u32 m_nHits;
  u32 m_nMisses;
};
const cRouteCounters& GetRouteCounters(i32 iThreadSlot);
