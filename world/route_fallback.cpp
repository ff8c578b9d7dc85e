/*
 * Answers route questions without a map: a route is an empty vertex list plus its goal, and a
 * flight path is a single waypoint at the goal. Requests are answered at once, so callers of the
 * queued form get 1 on the first call.
 */
#include "world/route_fallback.h"

#include <cmath>

#include "world/vec3_local.h"

namespace {
u32 g_nRouteGraphVertices = 0xFFFF;
}

u32 cWorldRoute::CountVertices() const {
  // The capacity test ends the count at 100 when a full list has no end mark.
  u32 n = 0;
  while (n < ROUTE_VERTEX_CAPACITY && m_anVertices[n] != ROUTE_VERTEX_END) ++n;
  return n;
}

void cWorldRoute::GetCurrentWaypoint(bool, f32 out[3]) const {
  // Straight-line routes carry no vertices; a vertex without a map behind it steers for the goal.
  Copy3(out, m_afDestination);
}

bool cWorldRoute::PopWaypoint() {
  if (m_anVertices[0] == ROUTE_VERTEX_END) return false;
  for (u32 i = 0; i + 1 < ROUTE_VERTEX_CAPACITY; ++i) m_anVertices[i] = m_anVertices[i + 1];
  // The shift leaves the last entry doubled, so it is overwritten with the end mark: {5, 7, end}
  // becomes {7, end}.
  m_anVertices[ROUTE_VERTEX_CAPACITY - 1] = ROUTE_VERTEX_END;
  return true;
}

f32 cWorldRoute::GetLength(const f32 from[3]) const { return Dist3(from, m_afDestination); }

f32 cFlightPath::GetLength(const f32 from[3]) const {
  f32 len = 0;
  const f32* p = from;
  for (i32 i = 0; i < m_nWaypoints && i < i32(FLIGHT_PATH_WAYPOINT_CAPACITY); ++i) {
    len += Dist3(p, m_aafWaypoints[i]);
    p = m_aafWaypoints[i];
  }
  return len;
}

u32 GetRouteGraphVertexCount() { return g_nRouteGraphVertices; }
void SetRouteGraphVertexCountForWorld(u32 count) { g_nRouteGraphVertices = count; }

bool FindWorldRoute(const f32[3], const f32 to[3], cWorldRoute* out, bool, f32, i32) {
  // Drops vertices left from an earlier route, which would otherwise be counted and popped as part
  // of this one.
  out->Clear();
  Copy3(out->m_afDestination, to);
  return true;
}

i32 RequestWorldRoute(const f32 from[3], const f32 to[3], cWorldRoute* out, bool sea, u32, const void*) {
  return FindWorldRoute(from, to, out, sea, -1.0f, THREAD_SLOT_MAIN) ? 1 : 2;
}

bool PlanWorldFlightPath(u8, const f32[3], const f32 to[3], cFlightPath* out, bool, bool, i32) {
  out->m_nWaypoints = 1;
  Copy3(out->m_aafWaypoints[0], to);
  return true;
}

bool FindWorldCoastCrossing(const f32[3], const f32[3], f32[3]) { return false; }
i32 QueryWorldUnitsCanMeet(const void*, const void*, i32) { return 1; }
i32 QueryWorldUnitCanReachBattle(const void*, i32, i32) { return 1; }
bool IsPointInEngagementRegion(const f32[3]) { return false; }
bool FindWorldLandMass(const f32[3], u16*, i32) { return false; }
