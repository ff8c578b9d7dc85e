#include "navigation/ai/ai_threats.h"

#include <algorithm>
#include <cmath>

#include "core/vec3.h"
#include "navigation/ai/ai_orders.h"
#include "navigation/ai/ai_snapshot.h"
#include "navigation/distance_tables.h"
#include "navigation/map_graph.h"
#include "world/diplomacy.h"
#include "world/units.h"

namespace {
constexpr f32 kRadiansPerRouteUnit = 0.00005f;
constexpr f32 kUnsafeExcess = 0.01f;

bool RouteRadians(u32 a, u32 b, i32 slot, f32* out) {
  const u32 units = GetStrategicPointDistance(a, b, slot);
  if (units >= ROUTE_COST_UNREACHABLE) return false;
  *out = f32(units) * kRadiansPerRouteUnit;
  return true;
}

bool ByDistance(const cAIDangerEvent& a, const cAIDangerEvent& b) { return a.m_fDistance < b.m_fDistance; }
}  // namespace

bool SweepDangerProfile(f32 initial, const cAIDangerEvent* events, u32 count, f32 own) {
  f32 current = initial, level = std::max(current, own), excess = 0.0f, last = 0.0f;
  for (u32 i = 0; i < count; ++i) {
    if (current > level) {
      excess += (events[i].m_fDistance - last) * (current - level);
      if (excess > kUnsafeExcess) return false;
    } else {
      excess = 0.0f;
    }
    current += events[i].m_fValue;
    last = events[i].m_fDistance;
    if (current <= level) level = current;
    if (level < own) level = own;
  }
  return true;
}

bool IsLandRouteSafe(i32 nation, u32 from, u32 to, const cUnit* moving, f32 own, i32 slot) {
  f32 d = 0.0f;
  if (from >= STRATEGIC_POINT_COUNT || to >= STRATEGIC_POINT_COUNT || !RouteRadians(from, to, slot, &d)) return false;
  if (!(d > 0.0f)) return true;
  const f32* a = g_aStrategicPoints[from].m_afPos;
  const f32* b = g_aStrategicPoints[to].m_afPos;
  const f32 mid[3] = {(a[0] + b[0]) * 0.5f, (a[1] + b[1]) * 0.5f, (a[2] + b[2]) * 0.5f};
  const f32 half = d * 0.5f;

  cAIDangerEvent events[AI_LAND_DANGER_EVENTS + 1];
  u32 count = 0;
  f32 initial = 0.0f;
  for (i32 i = 0; i <= AIUnitHighestIndex(); ++i) {
    const cUnit* u = AIUnitByIndex(i);
    if (u == moving || !AIIsLive(u) || (u->m_nType != UNIT_INFANTRY && u->m_nType != UNIT_CAVALRY)) continue;
    // Armies on board a transport hold no ground.
    if (u->IsCarried()) continue;
    const u8 relation = AIRelation(u->m_nOwner, nation);
    if (relation == RELATION_PEACE) continue;
    f32 reach = 0.04f, value = u->m_fStrength;
    if (AIPlayerKind(u->m_nOwner) == 3) reach = 0.0058904863f;
    if (relation == RELATION_ALLIED || relation == RELATION_SELF) {
      reach = 0.06f;
      value = -value;
    }
    if (Dist3(u->m_afPosition, mid) > half + reach) continue;
    f32 d1 = 0.0f, d2 = 0.0f;
    if (u->m_iRoutePoint < 0 || !RouteRadians(from, u32(u->m_iRoutePoint), slot, &d1) ||
        !RouteRadians(to, u32(u->m_iRoutePoint), slot, &d2))
      return false;
    // An army on the starting point itself covers nothing: its reach shrinks with its distance.
    const f32 r = std::min(reach, 0.9f * d1);
    if (!(r > 0.0f)) continue;
    const f32 along = (d2 * d2 - d * d - d1 * d1) / (-2.0f * d * d1) * d1;
    const f32 cross = std::sqrt(std::max(0.0f, d1 * d1 - along * along));
    if (!(-r < along && along < r + d && cross < r)) continue;
    const f32 h = std::sqrt(r * r - cross * cross);
    const f32 start = along - h, end = along + h;
    if (start <= 0.0f) {
      if (end <= 0.0f) continue;
      initial += value;
    } else if (count < AI_LAND_DANGER_EVENTS) {
      events[count++] = {start, value};
    }
    if (end < d && count < AI_LAND_DANGER_EVENTS) events[count++] = {end, -value};
  }
  std::stable_sort(events, events + count, ByDistance);
  events[count++] = {d, 0.0f};
  return SweepDangerProfile(initial, events, count, own);
}
