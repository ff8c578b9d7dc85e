/*
 * Finds bases for aircraft, plans their flights from base to base and turns back those that stray
 * too far. BuildAirBaseLists packs carriers and airstrips by owner into g_AirBaseLists, raises the
 * list serial and then shares out carrier support among fighters. The planner derives its graphs
 * from those lists on demand and drops them when the serial moves on. The aircraft updates skip
 * the graphs and ask FindNearestAirBase, which reads the lists directly. The lists must therefore
 * be built before any search or plan of the same tick.
 */
#include "world/air_bases.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "world/diplomacy.h"
#include "world/facilities.h"
#include "world/players.h"
#include "world/routes.h"
#include "world/tasks.h"
#include "world/unit_types.h"
#include "world/units.h"
#include "world/vec3_local.h"

cAirBaseLists g_AirBaseLists;

namespace {

// A player's dependent fighters beyond the 500th are not listed and keep the full support of 1
// given at the start of AllocateFighterSupport.
constexpr u32 kDependentCapacity = 500;
constexpr u32 kFightersPerCarrier = 16;
// Marks a base with no chain of links to the target; PlanFlightPath gives up when the start base
// has this cost.
constexpr u64 kNoCost = ~u64(0);

f32 Range(bool bomber) { return g_aUnitTypes[bomber ? UNIT_BOMBER : UNIT_FIGHTER].m_fAirRange; }

// The tick the lists were last built; the planner's graphs are valid for one tick.
u32 g_nListSerial = 1;

// A player's base graph of one kind (bombers: airstrips only; fighters: airstrips and carriers),
// built once per tick, with the costs toward each target base relaxed once.
struct cBaseGraph {
  // Starts at 0 while g_nListSerial starts at 1, so a graph that was never built counts as stale.
  u32 m_nSerial = 0;
  std::vector<f32> m_afPos;       // 3 per base
  std::vector<u16> m_anLinks;     // AIR_BASE_LINK_CAPACITY per base
  std::vector<u64> m_anLinkCost;  // the same
  std::vector<u8> m_anLinkCount;
  std::vector<std::vector<u64>> m_aCosts;  // per target base, empty until relaxed
  u32 Count() const { return u32(m_afPos.size() / 3); }
  const f32* Pos(u32 i) const { return &m_afPos[3 * i]; }
};

// One set of graphs per thread slot, because a query may rebuild a graph or fill a cost table and
// takes no lock.
constexpr i32 kPlannerSlots = 4;
cBaseGraph g_aGraphs[kPlannerSlots][64][2];

void AddBase(cBaseGraph& g, const f32 p[3]) { g.m_afPos.insert(g.m_afPos.end(), p, p + 3); }

void BuildGraph(cBaseGraph& g, i32 player, bool bomber) {
  g.m_nSerial = g_nListSerial;
  g.m_afPos.clear();
  const cAirBaseLists& l = g_AirBaseLists;
  // Bases are numbered by ascending owner, airstrips before carriers. Links and cost tables refer
  // to these numbers, which lose their meaning at the next rebuild.
  for (i32 p = 0; p < 64; ++p) {
    if (!ServesAsAirBaseOwner(p, player)) continue;
    for (u32 k = 0; k < l.m_anAirstripCount[p]; ++k) AddBase(g, l.m_aafAirstrips[l.m_anFirstAirstrip[p] + k]);
    if (!bomber)
      for (u32 k = 0; k < l.m_anCarrierCount[p]; ++k) AddBase(g, l.m_aafCarriers[l.m_anFirstCarrier[p] + k]);
  }
  const u32 n = g.Count();
  g.m_anLinks.assign(size_t(n) * AIR_BASE_LINK_CAPACITY, 0);
  g.m_anLinkCost.assign(size_t(n) * AIR_BASE_LINK_CAPACITY, 0);
  g.m_anLinkCount.assign(n, 0);
  g.m_aCosts.assign(n, {});
  // Between two bases just under twice the range apart, an aircraft is about one range from either
  // at the halfway point, so a straight hop keeps it supported.
  const f32 twoR = 2.0f * Range(bomber);
  for (u32 i = 0; i < n; ++i)
    for (u32 j = i + 1; j < n; ++j) {
      const f32 d = Dist3(g.Pos(i), g.Pos(j));
      if (!(d < twoR)) continue;
      // A link that would pass 32 at either end is left out, even when it is the shorter one.
      if (g.m_anLinkCount[i] >= AIR_BASE_LINK_CAPACITY || g.m_anLinkCount[j] >= AIR_BASE_LINK_CAPACITY) continue;
      // Costs are whole numbers so that sums compare exactly: PlanFlightPath recognises the next
      // hop by an equality that rounded floats could miss. A distance of 0.5 becomes 8388607.
      const f32 c = d * 16777215.0f;
      // At least 1 even for bases at the same spot, so that each hop lowers the remaining cost and
      // the walk in PlanFlightPath ends.
      const u64 cost = c < 1.0f ? 1u : u64(c);
      for (auto [a, b] : {std::pair<u32, u32>{i, j}, {j, i}}) {
        const size_t at = size_t(a) * AIR_BASE_LINK_CAPACITY + g.m_anLinkCount[a]++;
        g.m_anLinks[at] = u16(b);
        g.m_anLinkCost[at] = cost;
      }
    }
}

// Rebuilds the graph on its first use after the lists change. A slot outside 0 to 3 shares the
// graphs of slot 0.
cBaseGraph& GraphOf(i32 slot, i32 player, bool bomber) {
  cBaseGraph& g = g_aGraphs[(slot >= 0 && slot < kPlannerSlots) ? slot : 0][player & 63][bomber ? 1 : 0];
  if (g.m_nSerial != g_nListSerial) BuildGraph(g, player, bomber);
  return g;
}

// Every base's cost toward the target base: the fixed point of relaxing every link until nothing
// changes, found in shortest-first order.
const std::vector<u64>& CostsToward(cBaseGraph& g, u32 t) {
  std::vector<u64>& c = g.m_aCosts[t];
  // A filled table has one entry per base and so is not empty; BuildGraph empties them all again.
  if (!c.empty()) return c;
  const u32 n = g.Count();
  c.assign(n, kNoCost);
  std::vector<u8> done(n, 0);
  // The search starts at the target, yet yields costs toward it, because each link is stored at
  // both ends with the same cost.
  c[t] = 0;
  for (;;) {
    u32 b = n;
    // Picks the cheapest base reached but not yet settled. When none is left, the bases still at
    // kNoCost have no connection to the target.
    for (u32 i = 0; i < n; ++i)
      if (!done[i] && c[i] != kNoCost && (b == n || c[i] < c[b])) b = i;
    if (b == n) break;
    done[b] = 1;
    for (u32 k = 0; k < g.m_anLinkCount[b]; ++k) {
      const size_t at = size_t(b) * AIR_BASE_LINK_CAPACITY + k;
      const u32 nb = g.m_anLinks[at];
      const u64 v = c[b] + g.m_anLinkCost[at];
      if (v < c[nb]) c[nb] = v;
    }
  }
  return c;
}

// An empty graph yields base 0 at distance 0, which looks like a hit, so callers must check the
// base count first. Equal distances go to the lower number.
u32 NearestBase(const cBaseGraph& g, const f32 p[3], f32* dist) {
  u32 best = 0;
  f32 bd = 0;
  for (u32 i = 0; i < g.Count(); ++i) {
    const f32 d = Dist3(g.Pos(i), p);
    if (i == 0 || d < bd) {
      best = i;
      bd = d;
    }
  }
  if (dist) *dist = bd;
  return best;
}

// A full path is left unchanged and reported as false, which PlanFlightPath passes on as a failed
// plan.
bool Append(cFlightPath* path, const f32 p[3]) {
  if (path->m_nWaypoints >= i32(FLIGHT_PATH_WAYPOINT_CAPACITY)) return false;
  Copy3(path->m_aafWaypoints[path->m_nWaypoints++], p);
  return true;
}

// The cast is unchecked, so the unit must be an aircraft; AllocateFighterSupport tests the type
// before it asks.
bool HasUnlimitedRange(const cUnit* u) { return (static_cast<const cPlane*>(u)->m_nPlaneFlags & 1) != 0; }

// Replaces the plane's task by a flight to one point that orders cannot replace.
cTaskFollowFlightPath* GiveReturnFlight(cUnit* u, const f32 to[3], f32 speed, u16 pathFlags, i32 slot) {
  cFlightPath path;
  Append(&path, to);
  if (!u->SetTaskFollowFlightPath(slot, path, speed, 0)) return nullptr;
  auto* t = static_cast<cTaskFollowFlightPath*>(u->GetTask());
  t->m_nFlags &= ~TASK_FLAG_REPLACEABLE;
  // Bit 0 marks a flight that keeps up with a moving carrier. cFighter::Update looks for it to
  // shift the last waypoint rather than give a new task.
  t->m_nPathFlags = pathFlags;
  return t;
}

// Goes k from the base in a straight line toward the other point, then brings the result back onto
// the unit sphere. If both points coincide, the result is the base itself.
void PointTowards(const f32 base[3], const f32 from[3], f32 k, f32 out[3]) {
  f32 d[3];
  Sub3(from, base, d);
  f32 l = Length3(d);
  for (i32 i = 0; i < 3; ++i) out[i] = base[i] + (l > 0 ? d[i] / l * k : 0.0f);
  Normalise3(out);
}

// Fighters in battle with no usable airstrip within 1.04 times their range depend on carriers.
// Their support drops to 0 and is built up again from their owner's carriers, each of which has
// 2.0 of strength to give; allied carriers are not counted here. The others keep the support of 1.
void AllocateFighterSupport() {
  const f32 R = Range(false);
  static cUnit* dependent[64][kDependentCapacity];
  u32 counts[64] = {};
  FOR_EACH_LIVE_UNIT(u) {
    if (u->m_nType != UNIT_FIGHTER) continue;
    u->m_fSuppliedStrength = 1.0f;
    if (u->m_iBattle < 0 || HasUnlimitedRange(u) || u->m_nOwner >= 64) continue;
    f32 at[3], d = AIR_BASE_NOTHING_FOUND;
    PoolHandle c = 0;
    // Airstrips only: a bomber's search is the airstrip search.
    if (FindNearestAirBase(u->m_nOwner, u->m_afPosition, true, at, &d, &c, 1.04f * R)) continue;
    if (counts[u->m_nOwner] < kDependentCapacity) dependent[u->m_nOwner][counts[u->m_nOwner]++] = u;
  }
  const cAirBaseLists& l = g_AirBaseLists;
  static cUnit* attached[AIR_BASE_CARRIER_CAPACITY][kFightersPerCarrier];
  static u32 attachedCount[AIR_BASE_CARRIER_CAPACITY];
  static u32 order[AIR_BASE_CARRIER_CAPACITY];
  for (i32 p = 0; p < 64; ++p) {
    if (counts[p] == 0) continue;
    for (u32 i = 0; i < counts[p]; ++i) dependent[p][i]->m_fSuppliedStrength = 0.0f;
    const u32 nc = l.m_anCarrierCount[p];
    for (u32 c = 0; c < nc; ++c) {
      const f32* cp = l.m_aafCarriers[l.m_anFirstCarrier[p] + c];
      u32& n = attachedCount[c];
      n = 0;
      // Takes the first 16 dependent fighters in range, in pool order. The same fighter may be
      // attached to several carriers and draw on each in turn.
      for (u32 i = 0; i < counts[p] && n < kFightersPerCarrier; ++i)
        if (Dist3(cp, dependent[p][i]->m_afPosition) < R) attached[c][n++] = dependent[p][i];
    }
    // The carriers with the fewest fighters first, of equal counts in list order.
    u32 ordered = 0;
    for (u32 size = 0; size <= kFightersPerCarrier; ++size)
      for (u32 c = 0; c < nc; ++c)
        if (attachedCount[c] == size) order[ordered++] = c;
    for (u32 o = 0; o < ordered; ++o) {
      const u32 c = order[o];
      f32 budget = 2.0f;
      // Each round splits what is left equally among fighters still short. With strengths 0.5, 1
      // and 1 the first share is 0.667: the first fighter takes 0.5, the others 0.667 each. The
      // remaining 0.167 gives those two 0.083 more, so they end at 0.75. The small threshold stops
      // the loop on a rounding remainder.
      while (budget > 0.001f) {
        u32 below = 0;
        for (u32 k = 0; k < attachedCount[c]; ++k) below += attached[c][k]->m_fSuppliedStrength < attached[c][k]->m_fStrength;
        if (below == 0) break;
        const f32 share = budget / f32(below);
        for (u32 k = 0; k < attachedCount[c]; ++k) {
          cUnit* f = attached[c][k];
          if (!(f->m_fSuppliedStrength < f->m_fStrength)) continue;
          const f32 add = std::min(share, f->m_fStrength - f->m_fSuppliedStrength);
          f->m_fSuppliedStrength += add;
          budget -= add;
        }
      }
    }
  }
}

}  // namespace

bool ServesAsAirBaseOwner(i32 p, i32 q) {
  // The order of the arguments matters: the relation is read from the lender p toward the borrower
  // q. An index out of range lends nothing.
  if (p < 0 || p >= 64 || q < 0 || q >= 64) return false;
  return g_aPlayers[p].m_nKind != PLAYER_NONE && g_aRelations[p][q] >= RELATION_ALLIED;
}

u32 GetAirBaseLinkCount(i32 player, bool bomber, u32 base, i32 slot) {
  if (player < 0 || player >= 64) return 0;
  const cBaseGraph& g = GraphOf(slot, player, bomber);
  return base < g.Count() ? g.m_anLinkCount[base] : 0;
}

void ResetAirBases() {
  std::memset(&g_AirBaseLists, 0, sizeof(g_AirBaseLists));
  // Makes the cached graphs stale; their old contents stay in memory until GraphOf next needs
  // them.
  ++g_nListSerial;
}

void BuildAirBaseLists() {
  // Gathered in slot order, then laid out by owner.
  static f32 carriers[AIR_BASE_CARRIER_CAPACITY][3];
  static PoolHandle handles[AIR_BASE_CARRIER_CAPACITY];
  static u8 carrierOwner[AIR_BASE_CARRIER_CAPACITY];
  static f32 strips[AIR_BASE_AIRSTRIP_CAPACITY][3];
  static u8 stripOwner[AIR_BASE_AIRSTRIP_CAPACITY];
  u32 nc = 0, ns = 0;
  FOR_EACH_LIVE_UNIT(u) {
    // Carriers beyond the capacity are left out and serve nobody as a base this tick; airstrips
    // are cut off the same way below.
    if (nc >= AIR_BASE_CARRIER_CAPACITY) break;
    if (u->m_nType != UNIT_CARRIER || u->m_nOwner == OWNER_OUT_OF_PLAY) continue;
    Copy3(carriers[nc], u->m_afPosition);
    handles[nc] = GetUnitHandle(u);
    carrierOwner[nc++] = u->m_nOwner;
  }
  FOR_EACH_FACILITY(f) {
    if (ns >= AIR_BASE_AIRSTRIP_CAPACITY) break;
    if (f->m_nType != FACILITY_AIRBASE || f->m_nOwner == OWNER_OUT_OF_PLAY) continue;
    Copy3(strips[ns], f->m_afPosition);
    stripOwner[ns++] = f->m_nOwner;
  }
  cAirBaseLists& l = g_AirBaseLists;
  l.m_nCarriers = l.m_nAirstrips = 0;
  for (i32 p = 0; p < 64; ++p) {
    // Each owner gets one unbroken run. Carriers gathered with owners 5, 2, 5 give owner 2 first 0
    // and count 1, owner 5 first 1 and count 2.
    l.m_anFirstCarrier[p] = u16(l.m_nCarriers);
    for (u32 i = 0; i < nc; ++i)
      if (carrierOwner[i] == p) {
        Copy3(l.m_aafCarriers[l.m_nCarriers], carriers[i]);
        l.m_ahCarriers[l.m_nCarriers++] = handles[i];
      }
    l.m_anCarrierCount[p] = u16(l.m_nCarriers - l.m_anFirstCarrier[p]);
    l.m_anFirstAirstrip[p] = u16(l.m_nAirstrips);
    for (u32 i = 0; i < ns; ++i)
      if (stripOwner[i] == p) Copy3(l.m_aafAirstrips[l.m_nAirstrips++], strips[i]);
    l.m_anAirstripCount[p] = u16(l.m_nAirstrips - l.m_anFirstAirstrip[p]);
  }
  ++g_nListSerial;
  // Has to come last, as it searches the airstrips and carriers just laid out.
  AllocateFighterSupport();
}

bool FindNearestAirBase(i32 player, const f32 pos[3], bool bomber, f32 basePos[3], f32* distance, PoolHandle* carrier,
                        f32 range) {
  f32 best = AIR_BASE_NOTHING_FOUND;
  PoolHandle hc = 0;
  const cAirBaseLists& l = g_AirBaseLists;
  if (player >= 0 && player < 64 && g_aPlayers[player].m_nKind != PLAYER_NONE) {
    for (i32 p = 0; p < 64; ++p) {
      if (!ServesAsAirBaseOwner(p, player)) continue;
      for (u32 k = 0; k < l.m_anAirstripCount[p]; ++k) {
        const f32* b = l.m_aafAirstrips[l.m_anFirstAirstrip[p] + k];
        const f32 d = Dist3(b, pos);
        // On equal distances the base found first stays, so an airstrip beats a carrier of the
        // same owner.
        if (d < best) {
          best = d;
          hc = 0;
          if (basePos) Copy3(basePos, b);
        }
      }
      if (bomber) continue;
      for (u32 k = 0; k < l.m_anCarrierCount[p]; ++k) {
        const u32 i = l.m_anFirstCarrier[p] + k;
        const f32 d = Dist3(l.m_aafCarriers[i], pos);
        if (d < best) {
          best = d;
          hc = l.m_ahCarriers[i];
          if (basePos) Copy3(basePos, l.m_aafCarriers[i]);
        }
      }
    }
  }
  if (distance) *distance = best;
  if (carrier) *carrier = hc;
  // The nearest base is reported even beyond the range, which lets callers judge the distance
  // after a false result. With no base at all, basePos keeps what it held before.
  return range > best;
}

bool PlanFlightPath(i32 player, const f32 start[3], f32 target[3], cFlightPath* out, bool bomber, bool direct,
                    i32 slot) {
  // After a failure the path may hold the hops found so far, so callers must go by the return
  // value.
  out->m_nWaypoints = 0;
  if (direct) return Append(out, target);
  const f32 R = Range(bomber);
  if (player < 0 || player >= 64 || g_aPlayers[player].m_nKind == PLAYER_NONE) return false;
  cBaseGraph& g = GraphOf(slot, player, bomber);
  const u32 n = g.Count();
  if (n == 0) return false;
  f32 dt = 0;
  const u32 s = NearestBase(g, start, nullptr);
  const u32 t = NearestBase(g, target, &dt);
  if (dt > R + 0.06f) return false;
  // A target up to 0.06 beyond the range is pulled back to the edge instead of refused. With a
  // range of 0.1, a target 0.15 from its base moves to 0.1 along the same line, and the caller's
  // target changes with it.
  if (dt > R) {
    const f32* tp = g.Pos(t);
    f32 moved[3];
    for (i32 i = 0; i < 3; ++i) moved[i] = tp[i] + (target[i] - tp[i]) * R / dt;
    Normalise3(moved);
    Copy3(target, moved);
  }
  if (s == t) return Append(out, target);
  // One base that covers both ends makes a direct leg possible, even if it is the nearest to
  // neither.
  for (u32 i = 0; i < n; ++i)
    if (Dist3(g.Pos(i), start) < R && Dist3(g.Pos(i), target) < R) return Append(out, target);
  const std::vector<u64>& c = CostsToward(g, t);
  if (c[s] == kNoCost) return false;
  if (!Append(out, g.Pos(s))) return false;
  u32 b = s;
  bool first = true;
  for (;;) {
    i32 next = -1;
    for (u32 k = 0; k < g.m_anLinkCount[b]; ++k) {
      const size_t at = size_t(b) * AIR_BASE_LINK_CAPACITY + k;
      const u32 nb = g.m_anLinks[at];
      // On a cheapest chain the link cost is exactly the difference between the two bases' costs,
      // so this finds the next hop without stored predecessors.
      if (c[nb] != kNoCost && c[nb] + g.m_anLinkCost[at] == c[b]) {
        next = i32(nb);
        break;
      }
    }
    if (next < 0) return false;  // a cost table always has a way down; kept as a guard
    const f32* np = g.Pos(u32(next));
    // A base the aircraft can reach straight from the start makes the earlier waypoints needless.
    if (Dist3(np, start) < R) out->m_nWaypoints = 0;
    if (first && out->m_nWaypoints == 1) {
      f32 a[3], d[3];
      Sub3(g.Pos(s), start, a);
      Sub3(np, g.Pos(s), d);
      Normalise3(a);
      Normalise3(d);
      // A cosine below -0.85 means a turn of more than about 148 degrees at the first base.
      if (Dot3(a, d) < -0.85f) out->m_nWaypoints = 0;  // no doubling back over the first base
    }
    first = false;
    if (!Append(out, np)) return false;
    if (c[u32(next)] == 0 || Dist3(np, target) < R) return Append(out, target);
    b = u32(next);
  }
}

void FindPlanesAbleToReach(cUnit** idle, i32* idleCount, cUnit** inBattle, i32* inBattleCount, const f32 target[3],
                           i32 player, i32 slot) {
  *idleCount = 0;
  *inBattleCount = 0;
  f32 aim[3];
  Copy3(aim, target);
  cFlightPath scratch;
  FOR_EACH_LIVE_UNIT(u) {
    if (!u->IsPlane() || i32(u->m_nOwner) != player) continue;
    if (!PlanFlightPath(player, u->m_afPosition, aim, &scratch, u->m_nType == UNIT_BOMBER, false, slot)) continue;
    // Both arrays need room for all the player's aircraft, since the counts grow here without a
    // limit.
    if (u->m_iBattle >= 0) inBattle[(*inBattleCount)++] = u;
    else idle[(*idleCount)++] = u;
  }
}

void SendAircraftToNearestBase(cUnit* u, i32 km, i32 slot) {
  if (!u) return;
  f32 base[3], d = AIR_BASE_NOTHING_FOUND;
  PoolHandle c = 0;
  FindNearestAirBase(u->m_nOwner, u->m_afPosition, u->m_nType == UNIT_BOMBER, base, &d, &c, 99999.9f);
  // Catches the 9999.9 of a search without result; points on the unit sphere are at most 2 apart.
  if (d >= 999.9f) return;
  // Converts kilometres to the sphere's units: 100 km give about 0.0157.
  const f32 reach = f32(km) * 0.00015707963f;
  if (d <= reach) {
    GiveUnitMoveTaskOrWait(slot, u, base, false);
    return;
  }
  f32 p[3];
  for (i32 i = 0; i < 3; ++i) p[i] = u->m_afPosition[i] + (base[i] - u->m_afPosition[i]) * reach / d;
  Normalise3(p);
  GiveUnitMoveTaskOrWait(slot, u, p, false);
}

// Works in bands of distance to the nearest base. Below 0.9 of the range nothing happens; from
// there to the range a fighter near a carrier keeps up with it; beyond the range it flies back,
// and past five ranges it is lost.
void cFighter::Update(i32 slot) {
  if (HasUnlimitedRange(this)) return;
  const f32 R = Range(false);
  f32 base[3], d = AIR_BASE_NOTHING_FOUND;
  PoolHandle carrier = 0;
  if (FindNearestAirBase(m_nOwner, m_afPosition, false, base, &d, &carrier, 0.9f * R)) return;
  if (d > 5.0f * R) {
    // RemoveDeadUnits later removes units at or below zero, so the object stays valid for the rest
    // of this update.
    m_fStrength = -1.0f;
    return;
  }
  if (d > R) {
    f32 to[3];
    // Aims just inside the range. Near a carrier, 0.89 also falls under the 0.9 tested above, so
    // on arrival the fighter is at rest again.
    PointTowards(base, m_afPosition, (carrier ? 0.89f : 0.975f) * R, to);
    GiveReturnFlight(this, to, g_aUnitTypes[UNIT_FIGHTER].m_fSpeed, 0, slot);
    return;
  }
  if (d == R || !carrier) return;
  cUnit* c = ResolveUnit(carrier);
  if (!c) return;
  f32 away[3];
  Sub3(c->m_afPosition, m_afPosition, away);
  // A negative product means the carrier is heading toward the fighter, so the gap closes without
  // help.
  if (Dot3(c->m_afTargetHeading, away) < 0) return;
  f32 p[3];
  for (i32 i = 0; i < 3; ++i) p[i] = m_afPosition[i] + c->m_afTargetHeading[i] * 0.0031415927f;
  Normalise3(p);
  cTask* t = GetTask();
  // A waiting fighter sets out at the carrier's speed, and one already following gets its end
  // point moved ahead. Other tasks are left alone.
  if (t && t->m_nType == TASK_WAIT) {
    GiveReturnFlight(this, p, g_aUnitTypes[UNIT_CARRIER].m_fSpeed, 1, slot);
  } else if (t && t->m_nType == TASK_FOLLOW_FLIGHT_PATH && (static_cast<cTaskFollowFlightPath*>(t)->m_nPathFlags & 1)) {
    static_cast<cTaskFollowFlightPath*>(t)->SetLastWaypoint(p);
  }
}

void cBomber::Update(i32 slot) {
  if (HasUnlimitedRange(this)) return;
  const f32 R = Range(true);
  f32 base[3], d = AIR_BASE_NOTHING_FOUND;
  PoolHandle carrier = 0;
  if (FindNearestAirBase(m_nOwner, m_afPosition, true, base, &d, &carrier, R)) return;
  // With no base at all the distance stays 9999.9, so the bomber is lost too as long as its range
  // is below about 2000.
  if (d > 5.0f * R) {
    m_fStrength = -1.0f;
    return;
  }
  f32 to[3];
  PointTowards(base, m_afPosition, 0.975f * R, to);
  GiveReturnFlight(this, to, g_aUnitTypes[UNIT_BOMBER].m_fSpeed, 0, slot);
}
