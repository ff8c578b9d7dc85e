/*
 * Ferries infantry over water with the local player's transports. RequestAutoShipping posts the
 * selected units and a destination under a mutex; the computer-player pass first queues a
 * strategic point for it, then votes walk or ship, and a later request call turns that vote into a
 * hint and keeps the approved request as pending. ApplyShippingRequest merges the pending request
 * into the one shipping group, and UpdateAutoShipping pairs its transports with its infantry
 * whenever the group is marked changed. A unit's m_iShippingSlot mirrors its membership, 0 inside
 * and -1 outside, and must be kept in step with the lists.
 */
#include "navigation/auto_shipping.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "core/field_codec.h"
#include "core/globe_geometry.h"
#include "core/worker_threads.h"
#include "navigation/distance_tables.h"
#include "navigation/map_graph.h"
#include "navigation/route_finder.h"
#include "world/players.h"
#include "world/tasks.h"
#include "world/unit_types.h"
#include "world/units.h"
#include "world/vec3_local.h"
#include "world/world_links.h"

cShippingGroup g_ShippingGroup;
// The question last asked, shared between the player's side and the computer-player pass; its
// users hold the mutex.
cShippingRequest g_ShippingRequest;
// The last request voted for shipping, held until the player confirms.
cShippingRequest g_PendingShippingRequest;
// The outcome bits shown to the player, plus a touched bit that tells ExpireShippingHint whether
// anyone has asked since its last call.
u8 g_bShippingHint = 0;
u32 g_nManualInfantryLoads = 0;
u32 g_nShippingReplans = 0;

namespace {

// Holds the mutex for a scope, so early returns release it too. Copying is barred because a copy
// would unlock it a second time.
struct cShippingLock {
  cShippingLock() { g_hShippingMutex.Lock(); }
  ~cShippingLock() { g_hShippingMutex.Unlock(); }
  cShippingLock(const cShippingLock&) = delete;
  cShippingLock& operator=(const cShippingLock&) = delete;
};

// One list of fields and offsets serves measuring, writing and reading, so the three cannot drift
// apart. The three zero bytes from 533 bring the block to 536.
template <class V> constexpr void VisitShippingGroup(V& v, cShippingGroup& g) {
  v.Field(0, g.m_ahInfantry);
  v.Field(256, g.m_ahTransports);
  v.Field(512, g.m_afDestination);
  v.Field(524, g.m_anWords);
  v.Field(532, g.m_nFlags);
  v.Zero(533, 3);
}
static_assert(MeasureFields(VisitShippingGroup<cFieldSizer>) == SHIPPING_GROUP_BYTES, "shipping group block");

// Lists are packed from the front and end at the first 0. A full list has no 0, hence the capacity
// test before the read.
u32 CountList(const PoolHandle* list) {
  u32 n = 0;
  while (n < SHIPPING_LIST_CAPACITY && list[n] != 0) ++n;
  return n;
}

bool ListHolds(const PoolHandle* list, PoolHandle h) {
  for (u32 i = 0; i < SHIPPING_LIST_CAPACITY && list[i] != 0; ++i)
    if (list[i] == h) return true;
  return false;
}

// Removes the handle and moves the entries behind it up; false when it was not there.
bool RemoveFromList(PoolHandle* list, PoolHandle h) {
  for (u32 i = 0; i < SHIPPING_LIST_CAPACITY && list[i] != 0; ++i) {
    if (list[i] != h) continue;
    for (u32 k = i; k + 1 < SHIPPING_LIST_CAPACITY; ++k) list[k] = list[k + 1];
    // The shift leaves the last slot doubled; zeroing it restores the end mark.
    list[SHIPPING_LIST_CAPACITY - 1] = 0;
    return true;
  }
  return false;
}

// False both for a handle already listed and for a full list; a caller that must tell them apart
// asks ListHolds first, as Merge does.
bool AddToList(PoolHandle* list, PoolHandle h) {
  if (ListHolds(list, h)) return false;
  u32 n = CountList(list);
  if (n >= SHIPPING_LIST_CAPACITY) return false;
  list[n] = h;
  return true;
}

// The computer-player thread reads the snapshot units and other slots the live ones, so a handle
// must be resolved in the pool of the thread at work.
const cUnitPool& PoolOfSlot(i32 slot) { return slot == THREAD_SLOT_AI ? g_SnapshotUnitPool : g_UnitPool; }

// Keeps the touched bit, so a request that yields no hint still counts as asked.
void ClearHints() { g_bShippingHint &= SHIPPING_HINT_TOUCHED; }

}  // namespace

// Empties the lists without touching the units: their m_iShippingSlot is the caller's business.
// The destination and the first word stay as they are.
void cShippingGroup::Clear() {
  std::memset(m_ahInfantry, 0, sizeof(m_ahInfantry));
  std::memset(m_ahTransports, 0, sizeof(m_ahTransports));
  m_anWords[1] = 0;
  m_nFlags &= ~(SHIPPING_GROUP_ACTIVE | SHIPPING_GROUP_CHANGED);
}

// Adds the request's units to those already listed, skipping handles that no longer resolve or
// name another unit type. Each infantry keeps a destination of its own, so one group can serve
// several landing places; an infantry already listed only takes the new one.
void cShippingGroup::Merge(const cShippingRequest& r) {
  Copy3(m_afDestination, r.m_afDestination);
  for (u32 i = 0; i < SHIPPING_LIST_CAPACITY && r.m_ahInfantry[i] != 0; ++i) {
    cUnit* u = ResolveUnit(r.m_ahInfantry[i]);
    if (!u || u->m_nType != UNIT_INFANTRY) continue;
    if (!ListHolds(m_ahInfantry, r.m_ahInfantry[i])) {
      if (!AddToList(m_ahInfantry, r.m_ahInfantry[i])) continue;  // a full list adds nothing
      u->m_iShippingSlot = 0;
      m_nFlags |= SHIPPING_GROUP_CHANGED;
    }
    Copy3(static_cast<cInfantry*>(u)->m_afShippingDestination, r.m_afDestination);
  }
  for (u32 i = 0; i < SHIPPING_LIST_CAPACITY && r.m_ahTransports[i] != 0; ++i) {
    cUnit* u = ResolveUnit(r.m_ahTransports[i]);
    if (!u || u->m_nType != UNIT_TRANSPORT) continue;
    if (AddToList(m_ahTransports, r.m_ahTransports[i])) {
      u->m_iShippingSlot = 0;
      m_nFlags |= SHIPPING_GROUP_CHANGED;
    }
  }
}

// Marks the group changed even when the handle was not listed. The unit's m_iShippingSlot is left
// to the caller.
void cShippingGroup::RemoveInfantry(PoolHandle h) {
  RemoveFromList(m_ahInfantry, h);
  m_nFlags |= SHIPPING_GROUP_CHANGED;
}
void cShippingGroup::RemoveTransport(PoolHandle h) {
  RemoveFromList(m_ahTransports, h);
  m_nFlags |= SHIPPING_GROUP_CHANGED;
}
void cShippingGroup::RemoveUnit(PoolHandle h) {
  if (!RemoveFromList(m_ahInfantry, h)) RemoveFromList(m_ahTransports, h);
  m_nFlags |= SHIPPING_GROUP_CHANGED;
}

// Handles that no longer resolve are skipped but stay listed, so positions in the output need not
// match those in the lists. Both output arrays need room for SHIPPING_LIST_CAPACITY units.
void cShippingGroup::ResolveUnits(cUnit** inf, i32* nInf, cUnit** tr, i32* nTr, i32 slot) const {
  const cUnitPool& pool = PoolOfSlot(slot);
  *nInf = *nTr = 0;
  for (u32 i = 0; i < SHIPPING_LIST_CAPACITY && m_ahInfantry[i] != 0; ++i)
    if (cUnit* u = pool.GetByHandle(m_ahInfantry[i])) inf[(*nInf)++] = u;
  for (u32 i = 0; i < SHIPPING_LIST_CAPACITY && m_ahTransports[i] != 0; ++i)
    if (cUnit* u = pool.GetByHandle(m_ahTransports[i])) tr[(*nTr)++] = u;
}

namespace {

// Chord on the unit globe: 1 / 6366.1978.
constexpr f32 kPairCopyChord = 0.00015707963f;  // 1 km
constexpr f32 kNoScore = 1e10f;

// Indexed by transport, then infantry, in the order ResolveUnits gave them; it holds good only
// within one AssignTransports call. A known pair with a negative vertex has no meeting place.
struct cPairTable {
  i32 m_aiVertex[SHIPPING_LIST_CAPACITY][SHIPPING_LIST_CAPACITY];
  f32 m_afScore[SHIPPING_LIST_CAPACITY][SHIPPING_LIST_CAPACITY];
  bool m_abKnown[SHIPPING_LIST_CAPACITY][SHIPPING_LIST_CAPACITY];
};
cPairTable g_Pairs;
std::vector<u32> g_aShippingFloods;  // one flood per army of the group, main thread

}  // namespace

// Plans in four steps: loaded transports keep or get their drop-off, free pairs are scored, the
// best pairs are given pickups, and the rest are released. Infantry left over stays in the group
// and can be paired by a later plan, while unused transports leave it.
void cShippingGroup::AssignTransports(i32 slot) {
  cUnit* inf[SHIPPING_LIST_CAPACITY];
  cUnit* tr[SHIPPING_LIST_CAPACITY];
  i32 nInf = 0, nTr = 0;
  ResolveUnits(inf, &nInf, tr, &nTr, slot);
  // Tested before the changed flag, so a group that lost one side through units that no longer
  // resolve is dissolved even if nothing marked it.
  if (nInf == 0 || nTr == 0) {
    for (i32 i = 0; i < nInf; ++i) {
      inf[i]->m_iShippingSlot = -1;
      inf[i]->SetTaskWait(slot);
    }
    for (i32 i = 0; i < nTr; ++i) {
      tr[i]->m_iShippingSlot = -1;
      tr[i]->SetTaskWait(slot);
    }
    Clear();
    return;
  }
  if (!(m_nFlags & SHIPPING_GROUP_CHANGED)) return;
  // Cleared before planning. The removals below go straight to RemoveFromList, since
  // RemoveTransport would raise the flag again and cause another plan on the next update.
  m_nFlags &= ~SHIPPING_GROUP_CHANGED;
  ++g_nShippingReplans;

  bool busyInf[SHIPPING_LIST_CAPACITY] = {};
  bool busyTr[SHIPPING_LIST_CAPACITY] = {};
  for (i32 t = 0; t < nTr; ++t) {
    cUnit* cargo = tr[t]->GetCargoUnit(slot);
    if (!cargo) continue;
    busyTr[t] = true;
    i32 k = -1;
    for (i32 i = 0; i < nInf; ++i)
      if (inf[i] == cargo) k = i;
    // A transport carrying an army outside the group would land it at a stale destination: it
    // leaves the group with the task it has.
    if (k < 0) {
      tr[t]->m_iShippingSlot = -1;
      RemoveFromList(m_ahTransports, GetUnitHandle(tr[t]));
      continue;
    }
    busyInf[k] = true;
    // A transport already dropping off keeps its task; any other loaded one is sent to the
    // destination of the infantry it carries.
    if (tr[t]->GetTaskType() != TASK_DROP_OFF_UNIT) {
      f32 landing[3];
      GiveTaskDropOffUnit(tr[t], static_cast<cInfantry*>(cargo)->m_afShippingDestination, landing, false, slot);
    }
  }

  // Meeting vertices of the free pairs, scored from one flood per army; a pair of a later transport
  // and infantry each within 1 km of one already scored takes its answer.
  std::memset(g_Pairs.m_abKnown, 0, sizeof(g_Pairs.m_abKnown));
  const f32 vT = g_aUnitTypes[UNIT_TRANSPORT].m_fSpeed, vI = g_aUnitTypes[UNIT_INFANTRY].m_fSpeed;
  const u32 nodes = g_nMapNodes;
  // One row of node costs per army, transports first. With 2 transports, infantry 1 uses row 3.
  // The size_t product keeps large maps from overflowing 32 bits.
  g_aShippingFloods.resize(size_t(nodes) * (nTr + nInf));
  bool floodedTr[SHIPPING_LIST_CAPACITY] = {}, floodedInf[SHIPPING_LIST_CAPACITY] = {};
  bool okTr[SHIPPING_LIST_CAPACITY] = {}, okInf[SHIPPING_LIST_CAPACITY] = {};
  // Floods on first use, so units that are busy or whose pairs were all copied cost nothing. A
  // failed flood is remembered and gives null without a second try.
  auto trFlood = [&](i32 t) {
    u32* c = g_aShippingFloods.data() + size_t(nodes) * t;
    if (!floodedTr[t]) {
      okTr[t] = FloodRouteCostsInto(tr[t]->m_afPosition, true, slot, c);
      floodedTr[t] = true;
    }
    return okTr[t] ? c : nullptr;
  };
  // An infantry's land flood reaches only its own land mass: the pairs score over that list.
  static std::vector<u32> reach[SHIPPING_LIST_CAPACITY];
  auto infFlood = [&](i32 i) {
    u32* c = g_aShippingFloods.data() + size_t(nodes) * (nTr + i);
    if (!floodedInf[i]) {
      okInf[i] = FloodRouteCostsInto(inf[i]->m_afPosition, false, slot, c);
      floodedInf[i] = true;
      reach[i].clear();
      if (okInf[i])
        for (u32 v = 0; v < nodes; ++v)
          if (c[v] != ROUTE_COST_UNREACHABLE) reach[i].push_back(v);
    }
    return okInf[i] ? c : nullptr;
  };
  for (i32 t = 0; t < nTr; ++t) {
    if (busyTr[t]) continue;
    for (i32 i = 0; i < nInf; ++i) {
      if (busyInf[i] || g_Pairs.m_abKnown[t][i]) continue;
      f32 score = kNoScore;
      const u32* a = trFlood(t);
      // When the transport has no flood the pair is lost anyway, so the infantry's flood is not
      // run for it.
      const u32* b = a ? infFlood(i) : nullptr;
      i32 v = (a && b) ? ScoreMeetingVertexOver(a, b, reach[i].data(), u32(reach[i].size()), vT, vI, true, &score) : -1;
      if (v < 0) score = kNoScore;
      // Failures are stored as known too: neighbours within 1 km then inherit them instead of
      // trying again.
      g_Pairs.m_aiVertex[t][i] = v;
      g_Pairs.m_afScore[t][i] = score;
      g_Pairs.m_abKnown[t][i] = true;
      for (i32 t2 = t + 1; t2 < nTr; ++t2) {
        if (busyTr[t2] || Dist3(tr[t2]->m_afPosition, tr[t]->m_afPosition) >= kPairCopyChord) continue;
        for (i32 i2 = 0; i2 < nInf; ++i2) {
          if (busyInf[i2] || g_Pairs.m_abKnown[t2][i2]) continue;
          if (Dist3(inf[i2]->m_afPosition, inf[i]->m_afPosition) >= kPairCopyChord) continue;
          g_Pairs.m_aiVertex[t2][i2] = v;
          g_Pairs.m_afScore[t2][i2] = score;
          g_Pairs.m_abKnown[t2][i2] = true;
        }
      }
    }
  }

  // Takes the lowest score among the free pairs, round after round, until none has a meeting
  // vertex. With scores T0-I0 5, T0-I1 3, T1-I0 9 and T1-I1 4, T0 takes I1 at 3, which leaves I0
  // to T1 at 9. Equal scores go to the earlier transport, then the earlier infantry.
  for (;;) {
    i32 bt = -1, bi = -1;
    f32 best = kNoScore;
    for (i32 t = 0; t < nTr; ++t) {
      if (busyTr[t]) continue;
      for (i32 i = 0; i < nInf; ++i) {
        if (busyInf[i] || !g_Pairs.m_abKnown[t][i] || g_Pairs.m_aiVertex[t][i] < 0) continue;
        if (g_Pairs.m_afScore[t][i] < best) {
          best = g_Pairs.m_afScore[t][i];
          bt = t;
          bi = i;
        }
      }
    }
    if (bt < 0) break;
    GiveTasksPickupUnit(tr[bt], inf[bi], g_Pairs.m_aiVertex[bt][bi], false, slot);
    busyTr[bt] = busyInf[bi] = true;
  }

  for (i32 i = 0; i < nInf; ++i)
    if (!busyInf[i]) GiveUnitMoveTaskOrWait(slot, inf[i], static_cast<cInfantry*>(inf[i])->m_afShippingDestination, false);
  for (i32 t = nTr - 1; t >= 0; --t) {
    // A transport that found no partner leaves with the task it has.
    if (busyTr[t]) continue;
    tr[t]->m_iShippingSlot = -1;
    RemoveFromList(m_ahTransports, GetUnitHandle(tr[t]));
  }
}

void ResetAutoShipping() {
  g_ShippingGroup.Clear();
  g_bShippingHint = 0;
  g_nManualInfantryLoads = 0;
  // Only the two requests are shared with the computer-player thread, so the lock starts here.
  cShippingLock lock;
  std::memset(&g_ShippingRequest, 0, sizeof(g_ShippingRequest));
  std::memset(&g_PendingShippingRequest, 0, sizeof(g_PendingShippingRequest));
}

void UpdateAutoShipping(i32 slot) {
  if (g_ShippingGroup.m_nFlags & SHIPPING_GROUP_ACTIVE) g_ShippingGroup.AssignTransports(slot);
}

// A hint outlives one call after the last request and is dropped by the next: the first call only
// takes the touched bit away, the second finds it missing and clears everything.
void ExpireShippingHint() {
  if (!(g_bShippingHint & SHIPPING_HINT_TOUCHED)) g_bShippingHint = 0;
  g_bShippingHint &= ~SHIPPING_HINT_TOUCHED;
}

// Meant to be called repeatedly while the player considers a destination: each call collects the
// vote on an earlier request and posts the current one. True when shipping is advised. Both output
// pointers may be null.
bool RequestAutoShipping(const f32 dest[3], i32* transportCount, bool clear, u8* hint) {
  g_bShippingHint |= SHIPPING_HINT_TOUCHED;
  if (hint) *hint = 0;
  if (transportCount) *transportCount = 0;
  if (clear) {
    cShippingLock lock;
    // A new sequence number makes a running pass discard its answer to the withdrawn request; an
    // already empty request needs none.
    if (g_ShippingRequest.m_ahInfantry[0] != 0 || g_ShippingRequest.m_ahTransports[0] != 0) ++g_ShippingRequest.m_nSequence;
    std::memset(g_ShippingRequest.m_ahInfantry, 0, sizeof(g_ShippingRequest.m_ahInfantry));
    std::memset(g_ShippingRequest.m_ahTransports, 0, sizeof(g_ShippingRequest.m_ahTransports));
    g_ShippingRequest.m_nState = SHIPPING_IDLE;
    ClearHints();
    return false;
  }
  if (!dest || !IsFinite3(dest)) {
    ClearHints();
    return false;
  }
  cUnit* selected[SHIPPING_LIST_CAPACITY];
  i32 nSel = GetWorldSelectedUnits(selected, i32(SHIPPING_LIST_CAPACITY));
  cUnit* eligible[SHIPPING_LIST_CAPACITY];
  i32 n = 0;
  bool nearOne = false;
  for (i32 i = 0; i < nSel; ++i) {
    cUnit* u = selected[i];
    // Infantry in battle or already on board cannot be sent off.
    if (!u || u->m_nType != UNIT_INFANTRY || u->m_iBattle >= 0 || u->IsCarried()) continue;
    eligible[n++] = u;
    // 0.9424778 radians is 6000 km. One infantry that near is enough for the whole selection.
    if (AngleBetweenUnitVectors(u->m_afPosition, dest) < 0.9424778f) nearOne = true;
  }
  if (n == 0 || !nearOne) {
    ClearHints();
    return false;
  }
  PoolHandle trs[SHIPPING_LIST_CAPACITY];
  i32 nTr = 0, count = 0;
  FOR_EACH_LIVE_UNIT(t) {
    if (nTr >= i32(SHIPPING_LIST_CAPACITY)) break;
    if (t->m_nType != UNIT_TRANSPORT || i32(t->m_nOwner) != g_iLocalPlayer) continue;
    bool onTheWay = false;
    for (i32 i = 0; i < n && !onTheWay; ++i) {
      f32 lim = AngleBetweenUnitVectors(eligible[i]->m_afPosition, dest);
      // A transport may lie as far off the way as the way is long, but at least 500 km and at most
      // 1500 km. For a way of 200 km the limit is 500, for 800 km it is 800, for 3000 km it is
      // 1500.
      lim = lim < 0.07853982f ? 0.07853982f : (lim > 0.23561946f ? 0.23561946f : lim);
      f32 foot[3];
      i32 code = 0;
      const f32* a = eligible[i]->m_afPosition;
      f32 d = AngleToGreatCircleSegment(a[0], a[1], a[2], dest[0], dest[1], dest[2], t->m_afPosition[0],
                                        t->m_afPosition[1], t->m_afPosition[2], foot, GLOBE_FAR_FROM_ARC, &code);
      onTheWay = d < lim;
    }
    if (!onTheWay) continue;
    trs[nTr++] = GetUnitHandle(t);
    // Counts transports that are empty or already in the group. One loaded with other cargo is
    // still listed, so the count can be 0 while the list is not.
    if (!t->GetCargoUnit(THREAD_SLOT_MAIN) || t->m_iShippingSlot >= 0) ++count;
  }
  if (transportCount) *transportCount = count;
  if (nTr == 0) {
    ClearHints();
    return false;
  }
  cShippingLock lock;
  // The state still belongs to the request before this one. While no vote has come in, neither
  // branch runs and the former hint stands, so it does not flicker between passes.
  if (g_ShippingRequest.m_nState == SHIPPING_WALK) {
    ClearHints();
  } else if (g_ShippingRequest.m_nState == SHIPPING_SHIP) {
    ClearHints();
    g_bShippingHint |= count > 0 ? SHIPPING_HINT_SHIP : SHIPPING_HINT_NO_TRANSPORT;
    // The request that was voted on is kept, not the one being built below.
    g_PendingShippingRequest = g_ShippingRequest;
  }
  cShippingRequest next;
  // Zeroed whole, because the comparison below covers the full arrays and not just the used
  // entries.
  std::memset(&next, 0, sizeof(next));
  for (i32 i = 0; i < n; ++i) next.m_ahInfantry[i] = GetUnitHandle(eligible[i]);
  for (i32 i = 0; i < nTr; ++i) next.m_ahTransports[i] = trs[i];
  Copy3(next.m_afDestination, dest);
  const cShippingRequest& was = g_ShippingRequest;
  const bool same = std::memcmp(next.m_ahInfantry, was.m_ahInfantry, sizeof(next.m_ahInfantry)) == 0 &&
                    std::memcmp(next.m_ahTransports, was.m_ahTransports, sizeof(next.m_ahTransports)) == 0 &&
                    std::memcmp(next.m_afDestination, was.m_afDestination, sizeof(next.m_afDestination)) == 0;
  // Asking the same again keeps the number, so a pass already at work on it can still answer. A
  // changed unit list or destination raises it, and the pass then leaves its result unused.
  next.m_nSequence = same ? was.m_nSequence : was.m_nSequence + 1;
  g_ShippingRequest = next;
  g_ShippingRequest.m_nState = SHIPPING_REQUESTED;
  bool ship = (g_bShippingHint & SHIPPING_HINT_SHIP) != 0;
  if (hint) *hint = g_bShippingHint & (SHIPPING_HINT_SHIP | SHIPPING_HINT_NO_TRANSPORT);
  return ship;
}

// Called on the player's confirmation. The pending request is copied under the lock, and the merge
// then runs without holding it.
void ApplyShippingRequest(const f32 dest[3], i32) {
  g_nManualInfantryLoads = 0;
  cShippingRequest copy;
  {
    cShippingLock lock;
    copy = g_PendingShippingRequest;
  }
  // The pending copy is a frame old: its armies go where the player confirmed.
  if (dest && IsFinite3(dest)) Copy3(copy.m_afDestination, dest);
  if (!IsFinite3(copy.m_afDestination)) return;
  // An inactive group may still list units; they must not join the new order.
  if (!(g_ShippingGroup.m_nFlags & SHIPPING_GROUP_ACTIVE)) g_ShippingGroup.Clear();
  // Lowered so that after Merge it shows whether a unit was added; only then does the group become
  // active.
  g_ShippingGroup.m_nFlags &= ~SHIPPING_GROUP_CHANGED;
  g_ShippingGroup.Merge(copy);
  if (g_ShippingGroup.m_nFlags & SHIPPING_GROUP_CHANGED) g_ShippingGroup.m_nFlags |= SHIPPING_GROUP_ACTIVE;
}

namespace {
// The request whose destination the pass queued a point for (computer-player thread, under the mutex).
u32 g_nShippingQueuedSequence = 0;
bool g_bShippingQueued = false;
}  // namespace

// Must run before EvaluateShippingRequest in a pass, early enough for the queued point to be
// placed. The sequence number records which request the point belongs to.
void QueueShippingDestination(i32) {
  cShippingLock lock;
  g_bShippingQueued = false;
  if (g_ShippingRequest.m_nState != SHIPPING_REQUESTED || !IsFinite3(g_ShippingRequest.m_afDestination)) return;
  g_bShippingQueued = true;
  g_nShippingQueuedSequence = g_ShippingRequest.m_nSequence;
  QueueDynamicStrategicPoint(g_ShippingRequest.m_afDestination, STRATEGIC_KIND_LAND, SHIPPING_DESTINATION_POINT_ID);
}

void EvaluateShippingRequest(i32 slot) {
  cShippingLock lock;
  cShippingRequest& r = g_ShippingRequest;
  if (r.m_nState != SHIPPING_REQUESTED) return;
  // The point was placed for the request that stood at the start of the pass: a request the player
  // changed since is judged by the next pass, never with the old destination.
  if (!g_bShippingQueued || r.m_nSequence != g_nShippingQueuedSequence) return;
  // Set before the search, so a missing point or infantry without a usable land point ends as
  // walk.
  r.m_nState = SHIPPING_WALK;  // no vote is walk
  cQueuedStrategicPoint* q = FindQueuedStrategicPoint(SHIPPING_DESTINATION_POINT_ID);
  if (!q || q->m_nPoint == STRATEGIC_NO_POINT) return;
  const u32 dp = q->m_nPoint;
  const cUnitPool& pool = PoolOfSlot(slot);
  for (u32 i = 0; i < SHIPPING_LIST_CAPACITY && r.m_ahInfantry[i] != 0; ++i) {
    cUnit* u = pool.GetByHandle(r.m_ahInfantry[i]);
    if (!u) continue;
    const u32 ip = u16(u->m_iRoutePoint);
    // Only land points can be compared; a negative value means the unit has none.
    if (u->m_iRoutePoint < 0 || ip >= STRATEGIC_SEA_FIRST) continue;
    u32 s = RouteUnitsFromAngle(g_aStrategicPoints[dp].m_afPos, g_aStrategicPoints[ip].m_afPos);
    u32 d = GetStrategicPointDistance(dp, ip, slot);
    // One infantry with a bad enough land way decides for shipping. The way is too long beyond one
    // and a half times the straight line: for 400 units, 600 still walks and 601 ships. It is also
    // too long in itself from 1257 units on, as 1257 * 0.31830987 is just above 400.
    if (d > (3 * s) >> 1 || f32(d) * 0.31830987f > 400.0f) {
      r.m_nState = SHIPPING_SHIP;
      break;
    }
  }
}

// Asks for a new plan on the next update; the unit itself does not matter.
void MarkShippingGroupDirty(cUnit*) { g_ShippingGroup.m_nFlags |= SHIPPING_GROUP_CHANGED; }

// The delivered infantry leaves the group, and the removal marks it changed so that the freed
// transport is planned again. Units outside the group are ignored.
void OnShippedInfantryDroppedOff(cUnit* u) {
  if (!u || u->m_iShippingSlot < 0) return;
  g_ShippingGroup.RemoveInfantry(GetUnitHandle(u));
  u->m_iShippingSlot = -1;
}

void LeaveShippingGroup(cUnit* u) {
  if (!u || u->m_iShippingSlot < 0) return;
  if (u->m_nType == UNIT_TRANSPORT) {
    g_ShippingGroup.RemoveTransport(GetUnitHandle(u));
    // Cargo leaves with its transport. Left behind, it would be taken for free infantry by the
    // next plan while still on board.
    if (cUnit* c = u->GetCargoUnit(THREAD_SLOT_MAIN); c && c->m_iShippingSlot >= 0) {
      g_ShippingGroup.RemoveInfantry(GetUnitHandle(c));
      c->m_iShippingSlot = -1;
    }
  } else {
    g_ShippingGroup.RemoveInfantry(GetUnitHandle(u));
  }
  u->m_iShippingSlot = -1;
}

void RemoveUnitsFromShippingGroup(cUnit* const units[], i32 count) {
  for (i32 i = 0; i < count; ++i) LeaveShippingGroup(units[i]);
}

void DrawShippingRoutes() {
  if (!(g_ShippingGroup.m_nFlags & SHIPPING_GROUP_ACTIVE)) return;
  cUnit* inf[SHIPPING_LIST_CAPACITY];
  cUnit* tr[SHIPPING_LIST_CAPACITY];
  i32 nInf = 0, nTr = 0;
  g_ShippingGroup.ResolveUnits(inf, &nInf, tr, &nTr, THREAD_SLOT_MAIN);
  f32 infIntensity[SHIPPING_LIST_CAPACITY], trIntensity[SHIPPING_LIST_CAPACITY];
  f32 fromTransports = 0;
  for (i32 t = 0; t < nTr; ++t) {
    trIntensity[t] = i32(tr[t]->m_nOwner) == g_iLocalPlayer ? tr[t]->GetFlashedIntensity() : 0.0f;
    // The brightest flash among the local player's transports is the least brightness for the
    // whole group, so picking out one transport shows every route it may serve. A flashing
    // infantry lights only its own route.
    if (trIntensity[t] > fromTransports) fromTransports = trIntensity[t];
  }
  for (i32 i = 0; i < nInf; ++i) {
    f32 v = i32(inf[i]->m_nOwner) == g_iLocalPlayer ? inf[i]->GetFlashedIntensity() : 0.0f;
    infIntensity[i] = v > fromTransports ? v : fromTransports;
  }
  // Scales the flicker down to a faint glow: a flicker of 0 gives 0.2, one of 1 gives 0.4.
  const f32 flick = (GetWorldFlicker() + 1.0f) * 0.2f;
  for (i32 i = 0; i < nInf; ++i) {
    if (i32(inf[i]->m_nOwner) != g_iLocalPlayer || !(infIntensity[i] > 0)) continue;
    const f32 k = flick * infIntensity[i];
    const f32 c[4] = {0.6f * k, 0.7f * k, 1.0f * k, 1.0f * k};
    const f32* dest = static_cast<cInfantry*>(inf[i])->m_afShippingDestination;
    DrawWorldGlobeMarker(inf[i]->m_afPosition, 7, c);
    DrawWorldGlobeMarker(dest, 9, c);
    DrawWorldArc(inf[i]->m_afPosition, dest, c, 0.2f);
  }
  for (i32 t = 0; t < nTr; ++t) {
    f32 v = trIntensity[t] > fromTransports ? trIntensity[t] : fromTransports;
    if (i32(tr[t]->m_nOwner) != g_iLocalPlayer || !(v > 0)) continue;
    const f32 k = flick * v;
    const f32 c[4] = {0.6f * k, 0.7f * k, 1.0f * k, 1.0f * k};
    DrawWorldGlobeMarker(tr[t]->m_afPosition, 8, c);
  }
}

void EncodeShippingGroup(const cShippingGroup& g, u8 out[SHIPPING_GROUP_BYTES]) {
  cFieldWriter w{out};
  // The cast is needed because the visitor is shared with the reader, which fills the group.
  VisitShippingGroup(w, const_cast<cShippingGroup&>(g));
}

// Decodes into a local group and copies it out at the end, so a short block or a destination that
// is not finite leaves the output untouched.
bool DecodeShippingGroup(const u8* bytes, u32 size, cShippingGroup* out) {
  if (!bytes || size < SHIPPING_GROUP_BYTES) return false;
  cShippingGroup g{};
  cFieldReader r{bytes};
  VisitShippingGroup(r, g);
  if (!IsFinite3(g.m_afDestination)) return false;
  // Each list ends at its first 0: whatever follows it is cleared.
  for (PoolHandle* list : {g.m_ahInfantry, g.m_ahTransports}) {
    u32 n = CountList(list);
    for (u32 i = n; i < SHIPPING_LIST_CAPACITY; ++i) list[i] = 0;
  }
  // Drops bits that have no meaning here.
  g.m_nFlags &= SHIPPING_GROUP_ACTIVE | SHIPPING_GROUP_CHANGED;
  *out = g;
  return true;
}

// Membership is not part of the saved block, so it is rebuilt from the lists. Types other than
// transports are looked up among the infantry, where they are not found and get -1.
void RecomputeShippingMembership() {
  FOR_EACH_LIVE_UNIT(u) {
    PoolHandle h = GetUnitHandle(u);
    const PoolHandle* list = u->m_nType == UNIT_TRANSPORT ? g_ShippingGroup.m_ahTransports : g_ShippingGroup.m_ahInfantry;
    u->m_iShippingSlot = ListHolds(list, h) ? 0 : -1;
  }
}

void SaveShippingGroup(FILE* file) {
  u8 buf[SHIPPING_GROUP_BYTES];
  EncodeShippingGroup(g_ShippingGroup, buf);
  std::fwrite(buf, 1, sizeof(buf), file);
}

// The units must be in the pool before this runs, since membership is set on live units by their
// handles. On failure the present group stays as it was.
bool LoadShippingGroup(FILE* file) {
  u8 buf[SHIPPING_GROUP_BYTES];
  if (!file || std::fread(buf, 1, sizeof(buf), file) != sizeof(buf)) return false;
  cShippingGroup g;
  if (!DecodeShippingGroup(buf, sizeof(buf), &g)) return false;
  g_ShippingGroup = g;
  RecomputeShippingMembership();
  return true;
}
