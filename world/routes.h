#pragma once
// How the world reaches the navigation layer: routes, coast crossings, land masses, the
// engagement regions and the reach queries of battles. Flight paths are planned by the air bases.
#include "core/types.h"
#include "navigation/route_finder.h"
#include "world/pools.h"

constexpr u32 ROUTE_RECORD_BYTES = ROUTE_RECORD_SIZE;
constexpr u16 ROUTE_VERTEX_END = 0xFFFF;
constexpr u32 ROUTE_VERTEX_CAPACITY = ROUTE_MAX_VERTICES;
constexpr u32 FLIGHT_PATH_WAYPOINT_CAPACITY = 32;
constexpr u32 FLIGHT_PATH_RECORD_BYTES = 388;

// A route that starts cleared (no vertices, destination (1, 0, 0)).
struct cWorldRoute : cRoute {
  cWorldRoute() {
    Clear();
    m_afDestination[0] = 1;
    m_afDestination[1] = 0;
    m_afDestination[2] = 0;
  }
};
static_assert(sizeof(cWorldRoute) == ROUTE_RECORD_SIZE, "a world route is a route");

struct cFlightPath {
  i32 m_nWaypoints = 0;
  f32 m_aafWaypoints[FLIGHT_PATH_WAYPOINT_CAPACITY][3] = {};
  f32 GetLength(const f32 from[3]) const;
  // Appends unless the point equals the last waypoint exactly (or the path is full).
  void AppendWaypointIfNew(const f32 p[3]);
  void GetLastWaypoint(f32 out[3]) const;
  void Draw(const f32 start[3], const f32 colour[4], i32 lineList) const;
};

class cUnit;

// Vertices of the loaded route graph; task images naming a vertex at or above it are refused.
u32 GetRouteGraphVertexCount();

bool FindWorldRoute(const f32 from[3], const f32 to[3], cRoute* out, bool sea, f32 limit, i32 iThreadSlot);
// Queued form answered by the route thread: 1 found, 2 not found, 0 not answered yet.
i32 RequestWorldRoute(const cUnit* unit, const f32 from[3], const f32 to[3], cRoute* out, bool sea, i32 iThreadSlot);
bool FindWorldCoastCrossing(const f32 a[3], const f32 b[3], f32 out[3], i32 iThreadSlot);
// 0 pending, 1 reachable, 2 not reachable.
i32 QueryWorldUnitsCanMeet(const cUnit* a, const cUnit* b, i32 iThreadSlot);
i32 QueryWorldUnitCanReachBattle(const cUnit* unit, i32 battle, i32 iThreadSlot);
bool IsPointInEngagementRegion(const f32 p[3]);
// The land-mass label of the nearest coast; false when no coast is known.
bool FindWorldLandMass(const f32 p[3], u16* outId, i32 iThreadSlot);
