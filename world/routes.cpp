/*
 * Connects the world's units, battles and flight paths to the navigation layer. Route and reach
 * questions are repacked into that layer's request and query records, with units named by pool
 * handle, and its answers come back as small result codes. Flight paths are plain waypoint lists
 * that do not include the starting point, so callers pass it in for length and drawing.
 */
#include "world/routes.h"

#include <cstring>

#include "core/clocks.h"
#include "render/globe_arcs.h"
#include "navigation/coast_bsp.h"
#include "navigation/map_graph.h"
#include "navigation/regions.h"
#include "navigation/route_requests.h"
#include "world/battles.h"
#include "world/unit_types.h"
#include "world/units.h"
#include "world/vec3_local.h"

f32 cFlightPath::GetLength(const f32 from[3]) const {
  f32 len = 0;
  const f32* p = from;
  for (i32 i = 0; i < m_nWaypoints && i < i32(FLIGHT_PATH_WAYPOINT_CAPACITY); ++i) {
    len += Dist3(p, m_aafWaypoints[i]);
    p = m_aafWaypoints[i];
  }
  return len;
}

void cFlightPath::AppendWaypointIfNew(const f32 p[3]) {
  if (m_nWaypoints < 0 || m_nWaypoints >= i32(FLIGHT_PATH_WAYPOINT_CAPACITY)) return;
  if (m_nWaypoints > 0) {
    const f32* l = m_aafWaypoints[m_nWaypoints - 1];
    // Only an exact repeat of the last point is dropped, which avoids a leg of zero length; a
    // return to an earlier point is kept.
    if (l[0] == p[0] && l[1] == p[1] && l[2] == p[2]) return;
  }
  Copy3(m_aafWaypoints[m_nWaypoints++], p);
}

void cFlightPath::GetLastWaypoint(f32 out[3]) const {
  // An empty path leaves the output untouched, so the caller must set it beforehand.
  if (m_nWaypoints > 0 && m_nWaypoints <= i32(FLIGHT_PATH_WAYPOINT_CAPACITY)) Copy3(out, m_aafWaypoints[m_nWaypoints - 1]);
}

void cFlightPath::Draw(const f32 start[3], const f32 colour[4], i32 lineList) const {
  const f32* a = start;
  for (i32 i = 0; i < m_nWaypoints && i < i32(FLIGHT_PATH_WAYPOINT_CAPACITY); ++i) {
    const f32* b = m_aafWaypoints[i];
    DrawGreatCircleArc(a[0], a[1], a[2], b[0], b[1], b[2], lineList, false, colour, colour, 0.25f, false, false, 0);
    a = b;
  }
}

u32 GetRouteGraphVertexCount() { return g_nMapNodes; }

bool FindWorldRoute(const f32 from[3], const f32 to[3], cRoute* out, bool sea, f32 limit, i32 slot) {
  return FindRoute(from, to, out, sea, limit, slot);
}

i32 RequestWorldRoute(const cUnit* unit, const f32 from[3], const f32 to[3], cRoute* out, bool sea, i32 slot) {
  cRouteRequest r;
  std::memset(&r, 0, sizeof(r));
  Copy3(r.m_afStart, from);
  Copy3(r.m_afDestination, to);
  r.m_Route.Clear();
  r.m_fLimit = -1.0f;
  // The slot must not be negative: widened to 64 bits, -1 sets every bit and wipes out the tag.
  r.m_nKey1 = ROUTE_TAG_FOLLOW_PATH | u64(slot);
  // The handle carries the slot's generation, so a new unit that Allocate places in a reused slot
  // gets a different key from the old one.
  r.m_nKey2 = g_UnitPool.GetHandle(unit);
  r.m_nFrame = g_GameClock.frameCount;
  r.m_nOptions = sea ? 1 : 0;
  // With 0 or 2 the caller's route stays as it was; it is replaced only when a route was found.
  if (!RequestRoute(&r)) return 0;
  if (!r.m_bFound) return 2;
  *out = r.m_Route;
  return 1;
}

bool FindWorldCoastCrossing(const f32 a[3], const f32 b[3], f32 out[3], i32 slot) {
  return FindNearestCoastCrossing(a, b, out, slot);
}

namespace {
// Copies the unit's state at the time of the call, so the unit must exist: the handle lookup
// accepts null, the field reads do not.
cReachQuery MakeQuery(const cUnit* u) {
  cReachQuery q;
  q.m_hArmy = g_UnitPool.GetHandle(u);
  Copy3(q.m_afPos, u->m_afPosition);
  q.m_nMoveKind = u8(g_aUnitTypes[u->m_nType].m_nMoveClass);
  q.m_bInRegion = (u->m_nFlagsC & UNIT_C_IN_REGION) != 0;
  return q;
}
}  // namespace

i32 QueryWorldUnitsCanMeet(const cUnit* a, const cUnit* b, i32 slot) {
  return QueryUnitsCanMeet(MakeQuery(a), MakeQuery(b), g_GameClock.timeMs, slot);
}

i32 QueryWorldUnitCanReachBattle(const cUnit* u, i32 battle, i32 slot) {
  if (battle < 0 || battle >= i32(BATTLE_COUNT)) return 2;
  const cBattle& b = g_aBattles[battle];
  return QueryUnitCanReachBattle(MakeQuery(u), battle, b.m_nStartTime, b.m_afPosition, g_GameClock.timeMs, slot);
}

bool IsPointInEngagementRegion(const f32 p[3]) {
  for (u32 i = 0; i < 3 && i < g_nMapRegions; ++i)
    if (g_aMapRegions[i].ContainsPoint(p)) return true;
  return false;
}

bool FindWorldLandMass(const f32 p[3], u16* outId, i32) {
  // Presetting the edge to 0xFFFF lets the test below recognise a search that wrote nothing.
  u16 edge = 0xFFFF, end = 0xFFFF;
  f32 at[3];
  FindNearestCoastPoint(p, &edge, at, &end);
  if (edge == 0xFFFF || edge >= g_nMapNodes) return false;  // no coast: no edge to index
  *outId = g_aMapNodes[edge].m_nComponent;
  return true;
}
