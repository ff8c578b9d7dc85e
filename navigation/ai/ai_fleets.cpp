/*
 * Keeps the table of fleet groups, in which the entry index is the fleet id that the armies
 * themselves carry. Each build empties the table, gathers armies with the same id into one
 * unbroken run of a shared member pool, works out leads and tallies, and then finds a group for
 * armies without one. Merges append a new run to the pool and rewrite the armies' ids, so the
 * result carries over to the next build. Initial fleets are formed by distance, and later
 * functions pair groups for defence or support and mark those whose carriers must give air cover.
 * The functions share the table and the pool counter without locking.
 */
#include "navigation/ai/ai_fleets.h"

#include <cstring>
#include <initializer_list>

#include "core/vec3.h"
#include "navigation/ai/ai_orders.h"
#include "navigation/ai/ai_passes.h"
#include "navigation/ai/ai_snapshot.h"
#include "navigation/ai/ai_threats.h"
#include "navigation/distance_tables.h"
#include "navigation/group_orders.h"
#include "navigation/map_graph.h"
#include "world/battle_estimator.h"
#include "world/diplomacy.h"
#include "world/players.h"
#include "world/tasks.h"
#include "world/unit_types.h"
#include "world/units.h"

cAIGroup g_aAIGroups[AI_FLEET_CAPACITY];
i32 g_nAIGroupCount = 0;
// Grows only at its end until the next build or reset sets the counter to 0; the groups'
// m_ppMembers point into it and are stale after that.
cUnit* g_apAIGroupMembers[AI_FLEET_MEMBER_CAPACITY];
i32 g_nAIGroupMembersUsed = 0;

namespace {
constexpr f32 kRouteUnitsToKm = 0.31830987f;
constexpr u32 kFormingUnits = 1257;    // 400 km (strictly below 1256.64 units)
constexpr u32 kJoiningUnits = 1570;    // about 500 km
constexpr u32 kThreatenedUnits = 10555;  // about 3360 km
// About 5760 km.
constexpr u32 kSupportUnits = 18095;
constexpr f32 kSailTogetherUnits = 942.47784f;  // 300 km

bool IsSeaArmy(const cUnit* u) { return u && IsSeaUnitType(u->m_nType); }
// The army must not be null; callers test that first.
bool HasFleet(const cUnit* u) { return u->m_iFleet >= 0 && u->m_iFleet < AI_FLEET_CAPACITY; }

cAIGroup* GroupOfId(i32 id) { return id >= 0 && id < AI_FLEET_CAPACITY ? &g_aAIGroups[id] : nullptr; }

void Renumber(i32 from, i32 to) {
  for (i32 i = 0; i <= AIUnitHighestIndex(); ++i) {
    cUnit* u = AIUnitByIndex(i);
    if (u && u->m_iFleet == from) u->m_iFleet = i16(to);
  }
}

// A new group of one army under a fleet id of its own; false when no id is free.
bool FoundGroup(cUnit* u, i32 slot) {
  const i32 id = FindFreeFleetId();
  // Both limits are tested before anything is written, so a failed call leaves the army and the
  // table as they were.
  if (id < 0 || g_nAIGroupMembersUsed >= AI_FLEET_MEMBER_CAPACITY) return false;
  u->m_iFleet = i16(id);
  cAIGroup& g = g_aAIGroups[id];
  g.m_nId = id;
  g.m_nMembers = 1;
  g.m_ppMembers = &g_apAIGroupMembers[g_nAIGroupMembersUsed];
  g_apAIGroupMembers[g_nAIGroupMembersUsed++] = u;
  // The count is the highest id plus one, so loops over it also meet empty entries and must test
  // m_nMembers or the lead.
  if (g_nAIGroupCount < id + 1) g_nAIGroupCount = id + 1;
  UpdateGroupStats(&g, slot);
  return true;
}

// The strategic point of an army, 65535 none.
u32 PointOf(const cUnit* u) { return u && u->m_iRoutePoint >= 0 ? u32(u->m_iRoutePoint) : 0xFFFFu; }

bool IsLeadOf(const cAIGroup& g, i32 nation) { return g.m_nMembers > 0 && g.m_pLead && g.m_pLead->m_nOwner == nation; }
}  // namespace

bool cAIGroup::Contains(const cUnit* army) const {
  for (i32 i = 0; i < m_nMembers; ++i)
    if (m_ppMembers[i] == army) return true;
  return false;
}

bool cAIGroup::HasType(i32 armyType) const {
  for (i32 i = 0; i < m_nMembers; ++i)
    if (m_ppMembers[i]->m_nType == armyType) return true;
  return false;
}

void ResetAIFleetGroups() {
  for (cAIGroup& g : g_aAIGroups) g = cAIGroup{-1, 0, nullptr, nullptr, 0, {0, 0, 0}};
  g_nAIGroupCount = 0;
  g_nAIGroupMembersUsed = 0;
}

u32 AIRouteUnitsBetween(const cUnit* a, const cUnit* b, i32 slot) {
  if (!a || !b || a->m_iRoutePoint < 0 || b->m_iRoutePoint < 0) return ROUTE_COST_UNREACHABLE;
  return GetStrategicPointDistance(u32(a->m_iRoutePoint), u32(b->m_iRoutePoint), slot);
}

// Reads the ids from the armies and not from the group table, so an id carried by an army that is
// in no group still counts as taken.
i32 FindFreeFleetId() {
  bool taken[AI_FLEET_CAPACITY] = {};
  for (i32 i = 0; i <= AIUnitHighestIndex(); ++i) {
    const cUnit* u = AIUnitByIndex(i);
    if (u && HasFleet(u)) taken[u->m_iFleet] = true;
  }
  for (i32 id = 0; id < AI_FLEET_CAPACITY; ++id)
    if (!taken[id]) return id;
  return -1;
}

void AIFormInitialFleets(i32 slot) {
  // Fleet ids outside 0-199 (a damaged or foreign save) are none.
  for (i32 i = 0; i <= AIUnitHighestIndex(); ++i) {
    cUnit* u = AIUnitByIndex(i);
    if (u && !HasFleet(u)) u->m_iFleet = -1;
  }
  for (i32 nation = 0; nation < 64; ++nation) {
    const u8 kind = AIPlayerKind(nation);
    // Other kinds of player get no automatic fleets here.
    if (kind != PLAYER_COMPUTER && kind != PLAYER_OUT_OF_PLAY) continue;
    for (i32 i = 0; i <= AIUnitHighestIndex(); ++i) {
      cUnit* u = AIUnitByIndex(i);
      if (!IsSeaArmy(u) || u->m_nOwner != nation || HasFleet(u)) continue;
      for (i32 j = 0; j <= AIUnitHighestIndex(); ++j) {
        const cUnit* o = AIUnitByIndex(j);
        if (j == i || !IsSeaArmy(o) || o->m_nOwner != nation || !HasFleet(o)) continue;
        if (AIRouteUnitsBetween(u, o, slot) >= kFormingUnits) continue;
        // The first neighbour gives the army its id, and each later neighbour with another id has
        // its whole fleet renumbered to match. An army within 400 km of fleets 3 and 5 that meets
        // 3 first joins it, and all of 5 becomes 3. Ships in a chain can thus share a fleet though
        // its ends lie further apart.
        if (!HasFleet(u)) u->m_iFleet = o->m_iFleet;
        else if (o->m_iFleet != u->m_iFleet) Renumber(o->m_iFleet, u->m_iFleet);
      }
      // A new id skips every id an army already carries, so a loaded game's fleets take in no
      // strangers.
      if (!HasFleet(u)) {
        const i32 id = FindFreeFleetId();
        if (id >= 0) u->m_iFleet = i16(id);
      }
    }
  }
}

void AIBuildFleetGroups(i32 slot) {
  g_nAIGroupMembersUsed = 0;
  g_nAIGroupCount = 0;
  for (cAIGroup& g : g_aAIGroups) {
    // An entry already empty before this build gives up its id; one that loses its last member now
    // keeps it until the next build.
    if (g.m_nMembers == 0) g.m_nId = -1;
    g.m_nMembers = 0;
    g.m_ppMembers = nullptr;
    g.m_pLead = nullptr;
  }
  const i32 top = AIUnitHighestIndex();
  for (i32 i = 0; i <= top; ++i) {
    cUnit* u = AIUnitByIndex(i);
    if (!IsSeaArmy(u) || !HasFleet(u)) continue;
    cAIGroup& g = g_aAIGroups[u->m_iFleet];
    // A group that has members was filled completely by the inner loop below, so its later armies
    // are passed over here.
    if (g.m_nMembers > 0 || g_nAIGroupMembersUsed >= AI_FLEET_MEMBER_CAPACITY) continue;
    const i32 f = u->m_iFleet;
    g.m_nId = f;
    g.m_nMembers = 1;
    g.m_ppMembers = &g_apAIGroupMembers[g_nAIGroupMembersUsed];
    g_apAIGroupMembers[g_nAIGroupMembersUsed++] = u;
    if (g_nAIGroupCount < f + 1) g_nAIGroupCount = f + 1;
    // Gathers the rest at once because a group is a start pointer and a count, so its members must
    // lie side by side in the pool. Starting after i misses none: a lower index would have opened
    // the group itself. The lowest-index army therefore also decides the owner.
    for (i32 j = i + 1; j <= top; ++j) {
      cUnit* o = AIUnitByIndex(j);
      if (!IsSeaArmy(o) || o->m_iFleet != f) continue;
      if (o->m_nOwner != u->m_nOwner) {
        o->m_iFleet = -1;  // a stranger in another owner's fleet
      } else if (g_nAIGroupMembersUsed < AI_FLEET_MEMBER_CAPACITY) {
        g_apAIGroupMembers[g_nAIGroupMembersUsed++] = o;
        ++g.m_nMembers;
      }
    }
  }
  // Leads must be known before JoinFleetGroups, which measures distances to them.
  for (i32 k = 0; k < g_nAIGroupCount; ++k) UpdateGroupStats(&g_aAIGroups[k], slot);
  JoinFleetGroups(slot);
}

// Picks the member nearest the group's centre. Members on a pick-up or drop-off task are left out
// in the first round and considered only if all are busy, so a ship on an errand does not draw the
// group after it.
cUnit* GroupLeadUnit(i32, cUnit* const* members, i32 count) {
  if (count <= 0) return nullptr;
  auto busy = [](const cUnit* u) {
    const u32 t = u->m_iTask >= 0 && AITaskByIndex(u->m_iTask) ? AITaskByIndex(u->m_iTask)->m_nType : 0;
    return t == TASK_PICKUP_UNIT || t == TASK_DROP_OFF_UNIT;
  };
  for (bool all : {false, true}) {
    f32 c[3] = {0, 0, 0};
    i32 n = 0;
    for (i32 i = 0; i < count; ++i) {
      if (!all && busy(members[i])) continue;
      Add3(c, members[i]->m_afPosition, c);
      ++n;
    }
    if (n == 0) continue;
    const f32 len = Length3(c);
    // Brings the summed positions back to the unit sphere: (1,0,0) and (0,1,0) sum to length 1.41
    // and give the centre (0.71, 0.71, 0).
    if (len > 0.0f) Scale3(c, 1.0f / len, c);  // members all round the globe: nearest the origin wins
    cUnit* best = nullptr;
    f32 bestD = 0;
    for (i32 i = 0; i < count; ++i) {
      if (!all && busy(members[i])) continue;
      const f32 d = Dist3(members[i]->m_afPosition, c);
      if (!best || d < bestD) {
        best = members[i];
        bestD = d;
      }
    }
    return best;
  }
  return nullptr;
}

// An emptied group loses its lead but keeps its old tallies, so check m_nMembers before using
// them.
void UpdateGroupStats(cAIGroup* g, i32 slot) {
  if (g->m_nMembers <= 0) {
    g->m_pLead = nullptr;
    return;
  }
  g->m_pLead = GroupLeadUnit(slot, g->m_ppMembers, g->m_nMembers);
  TallyForceStrength(g->m_afTallies, g->m_ppMembers, g->m_nMembers, false);
}

i32 NearestGroupOfOwner(const cUnit* army, i32 owner, i32 slot) {
  i32 best = -1;
  // Starting at the limit makes one comparison serve both as range test and as search for the
  // nearest.
  u32 bestUnits = kJoiningUnits;
  for (i32 k = 0; k < g_nAIGroupCount; ++k) {
    const cAIGroup& g = g_aAIGroups[k];
    if (!IsLeadOf(g, owner)) continue;
    const u32 d = AIRouteUnitsBetween(army, g.m_pLead, slot);
    if (d < bestUnits) {
      bestUnits = d;
      best = k;
    }
  }
  return best;
}

// A group founded here has its lead at once, so an army further along the loop can already join
// it.
void JoinFleetGroups(i32 slot) {
  for (i32 i = 0; i <= AIUnitHighestIndex(); ++i) {
    cUnit* u = AIUnitByIndex(i);
    if (!IsSeaArmy(u) || HasFleet(u) || AIPlayerKind(u->m_nOwner) == PLAYER_LOCAL_HUMAN) continue;
    const i32 g = NearestGroupOfOwner(u, u->m_nOwner, slot);
    if (g >= 0) u->m_iFleet = i16(g_aAIGroups[g].m_nId);  // a member from the next pass on
    else FoundGroup(u, slot);                               // no free id: stays without a group
  }
}

// Copies both member lists into a fresh run at the end of the pool, since the space behind the
// receiver's run may belong to another group. The old runs stay unused until the next build.
bool MergeGroups(cAIGroup* r, cAIGroup* d, i32 slot) {
  if (!r || !d || r == d) return false;
  // With 1900 places used, groups of 60 and 50 would need 2010 and are refused before anything
  // changes.
  if (g_nAIGroupMembersUsed + r->m_nMembers + d->m_nMembers >= AI_FLEET_MEMBER_CAPACITY) return false;
  cUnit** run = &g_apAIGroupMembers[g_nAIGroupMembersUsed];
  for (i32 i = 0; i < r->m_nMembers; ++i) g_apAIGroupMembers[g_nAIGroupMembersUsed++] = r->m_ppMembers[i];
  for (i32 i = 0; i < d->m_nMembers; ++i) g_apAIGroupMembers[g_nAIGroupMembersUsed++] = d->m_ppMembers[i];
  r->m_ppMembers = run;
  r->m_nMembers += d->m_nMembers;
  UpdateGroupStats(r, slot);
  // Saved before the entry is cleared, as Renumber still needs it.
  const i32 donorId = d->m_nId;
  d->m_nId = -1;
  d->m_nMembers = 0;
  d->m_ppMembers = nullptr;
  d->m_pLead = nullptr;
  Renumber(donorId, r->m_nId);
  return true;
}

// Makes at most one merge a call: the largest group that is near home and too weak takes in the
// nation's nearest other group within range. The receiver keeps its entry, so the caller's arrays
// indexed by entry still fit it.
void MergeThreatenedGroup(i32 nation, const bool* strongEnough, const bool* nearHome, i32 slot) {
  i32 pick = -1;
  for (i32 k = 0; k < g_nAIGroupCount; ++k) {
    const cAIGroup& g = g_aAIGroups[k];
    if (!IsLeadOf(g, nation) || !nearHome[k] || strongEnough[k]) continue;
    if (pick < 0 || g.m_nMembers > g_aAIGroups[pick].m_nMembers) pick = k;
  }
  if (pick < 0) return;
  i32 other = -1;
  u32 bestUnits = kThreatenedUnits;
  for (i32 k = 0; k < g_nAIGroupCount; ++k) {
    const cAIGroup& g = g_aAIGroups[k];
    if (k == pick || !IsLeadOf(g, nation)) continue;
    const u32 d = AIRouteUnitsBetween(g_aAIGroups[pick].m_pLead, g.m_pLead, slot);
    if (d < bestUnits) {
      bestUnits = d;
      other = k;
    }
  }
  if (other >= 0) MergeGroups(&g_aAIGroups[pick], &g_aAIGroups[other], slot);
}

void JoinSupportGroups(i32 nation, i32 slot) {
  for (i32 a = 0; a < g_nAIGroupCount; ++a) {
    cAIGroup& g = g_aAIGroups[a];
    if (!IsLeadOf(g, nation) || !(g.m_nFlags & AI_GROUP_WAITS_FOR_SUPPORT)) continue;
    i32 best = -1;
    u32 bestUnits = kSupportUnits;
    for (i32 b = 0; b < g_nAIGroupCount; ++b) {
      const cAIGroup& h = g_aAIGroups[b];
      if (b == a || !IsLeadOf(h, nation)) continue;
      if (!(h.m_nFlags & AI_GROUP_DELIVERING) && h.m_pLead->m_nAIActivity != 18) continue;
      const u32 d = AIRouteUnitsBetween(g.m_pLead, h.m_pLead, slot);
      if (d >= bestUnits) continue;
      f32 s = 0;
      // The route must be safe both ways, because which of the two will sail is settled later by
      // size.
      if (!IsSeaRouteSafe(nation, &g, PointOf(h.m_pLead), &s, 1.0f, slot) ||
          !IsSeaRouteSafe(nation, &h, PointOf(g.m_pLead), &s, 1.0f, slot))
        continue;
      bestUnits = d;
      best = b;
    }
    if (best < 0) continue;
    cAIGroup& h = g_aAIGroups[best];
    // On equal numbers the waiting group counts as the smaller and is the one that moves.
    cAIGroup& larger = g.m_nMembers > h.m_nMembers ? g : h;
    cAIGroup& smaller = &larger == &g ? h : g;
    // From 300 km apart the smaller group sails towards the larger one's lead; closer than that
    // they become one group.
    if (f32(bestUnits) >= kSailTogetherUnits) {
      f32 dest[3];
      Copy3(dest, larger.m_pLead->m_afPosition);
      OrderGroupMoveForAI(smaller.m_ppMembers, smaller.m_nMembers, dest, 0, false, 22, 99999.9f, slot);
    } else {
      MergeGroups(&larger, &smaller, slot);
    }
  }
}

// Shares out the fighter strength each cover point needs among the nation's carriers within
// fighter range, up to 2.0 a carrier, and flags the groups of those used. Need that no carrier can
// meet is dropped.
void MarkCarrierGroupsForAirCover(i32 nation, const f32 (*points)[3], const f32* needs, i32 count, i32 slot) {
  (void)slot;
  for (cAIGroup& g : g_aAIGroups) g.m_nFlags &= u8(~AI_GROUP_AIR_COVER);
  // Indexed by unit and kept across points, so a carrier's strength is not promised twice.
  f32 load[UNIT_POOL_COUNT] = {};
  const f32 range = g_aUnitTypes[UNIT_FIGHTER].m_fAirRange;
  for (i32 p = 0; p < count; ++p) {
    f32 need = needs[p];
    for (i32 i = 0; i <= AIUnitHighestIndex() && need > 0.01f; ++i) {
      const cUnit* u = AIUnitByIndex(i);
      if (!AIIsLive(u) || u->m_nOwner != nation || u->m_nType != UNIT_CARRIER || load[i] >= 1.98f) continue;
      if (Dist3(u->m_afPosition, points[p]) > range) continue;
      // A need of 3.0 with two idle carriers in range takes 2.0 from the first and 1.0 from the
      // second, which still has 1.0 for a later point.
      const f32 take = need < 2.0f - load[i] ? need : 2.0f - load[i];
      load[i] += take;
      need -= take;
      if (cAIGroup* g = GroupOfId(u->m_iFleet); g && g->m_nMembers > 0) g->m_nFlags |= AI_GROUP_AIR_COVER;
    }
  }
}
