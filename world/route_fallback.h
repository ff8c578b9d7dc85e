#pragma once
// Routes as the world uses them. Until the route finder of the navigation layer is wired in, the
// answers here are straight lines: a route with no vertices whose destination is the goal.
#include "core/types.h"

constexpr u32 ROUTE_VERTEX_CAPACITY = 100;
constexpr u16 ROUTE_VERTEX_END = 0xFFFF;
constexpr u32 ROUTE_RECORD_BYTES = 212;
constexpr u32 FLIGHT_PATH_WAYPOINT_CAPACITY = 32;
constexpr u32 FLIGHT_PATH_RECORD_BYTES = 388;

struct cWorldRoute {
  f32 m_afDestination[3] = {1, 0, 0};
  u16 m_anVertices[ROUTE_VERTEX_CAPACITY];  // ROUTE_VERTEX_END ends the list

  cWorldRoute() { Clear(); }
  void Clear() {
    for (u32 i = 0; i < ROUTE_VERTEX_CAPACITY; ++i) m_anVertices[i] = ROUTE_VERTEX_END;
  }
  u32 CountVertices() const;
  // The next point to steer for: the destination once the vertex list is empty.
  void GetCurrentWaypoint(bool sea, f32 out[3]) const;
  // Drops the first vertex; false when the list was already empty.
  bool PopWaypoint();
  // Length along the route starting from a position.
  f32 GetLength(const f32 from[3]) const;
};

struct cFlightPath {
  i32 m_nWaypoints = 0;
  f32 m_aafWaypoints[FLIGHT_PATH_WAYPOINT_CAPACITY][3] = {};
  f32 GetLength(const f32 from[3]) const;
};

// Number of vertices of the route graph; vertex ids at or above it are refused in task images.
u32 GetRouteGraphVertexCount();
void SetRouteGraphVertexCountForWorld(u32 count);

bool FindWorldRoute(const f32 from[3], const f32 to[3], cWorldRoute* out, bool sea, f32 limit, i32 iThreadSlot);
// Queued form: 1 answered and found, 2 answered and not found, 0 not answered yet.
i32 RequestWorldRoute(const f32 from[3], const f32 to[3], cWorldRoute* out, bool sea, u32 key1, const void* key2);
bool PlanWorldFlightPath(u8 owner, const f32 from[3], const f32 to[3], cFlightPath* out, bool bomber,
                         bool direct, i32 iThreadSlot);
// Where a straight segment first crosses a coastline; false when it crosses none.
bool FindWorldCoastCrossing(const f32 a[3], const f32 b[3], f32 out[3]);
// 0 pending, 1 reachable, 2 not reachable.
i32 QueryWorldUnitsCanMeet(const void* a, const void* b, i32 iThreadSlot);
i32 QueryWorldUnitCanReachBattle(const void* unit, i32 battle, i32 iThreadSlot);
// Whether a point lies in one of the coastal engagement regions 0-2.
bool IsPointInEngagementRegion(const f32 p[3]);
// Component label of the nearest coast; false when no coast is known.
bool FindWorldLandMass(const f32 p[3], u16* outId, i32 iThreadSlot);
