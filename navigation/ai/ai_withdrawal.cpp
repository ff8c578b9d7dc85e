// Holding, withdrawal and donation: land armies outweighed by a foreign bloc fall back to a safe own
// city, every army left without an order holds where it is, and a beaten nation gives its forces and
// money away before it surrenders.
#include <algorithm>
#include <initializer_list>

#include "core/vec3.h"
#include "navigation/ai/ai_candidates.h"
#include "navigation/ai/ai_height_slabs.h"
#include "navigation/ai/ai_minor.h"
#include "navigation/ai/ai_orders.h"
#include "navigation/ai/ai_passes.h"
#include "navigation/ai/ai_pipeline.h"
#include "navigation/ai/ai_snapshot.h"
#include "navigation/ai/ai_state.h"
#include "navigation/ai/ai_threats.h"
#include "navigation/distance_tables.h"
#include "navigation/map_graph.h"
#include "world/diplomacy.h"
#include "world/facilities.h"
#include "world/players.h"
#include "world/tasks.h"
#include "world/unit_types.h"
#include "world/units.h"

namespace {
constexpr f32 kThreatDays = 3.5f;
constexpr f32 kArmorStaysDays = 1.5f;
constexpr f32 kGlobeKm = 6366.1978f;
constexpr u8 kAboutToFall = 3;
constexpr u8 kFlagMayGiveUp = 0x04;
constexpr u8 kFlagGivesAway = 0x08;
constexpr f32 kMoneyWorthGiving = 500.0f;

bool IsLandArmy(const cUnit* u) { return u->m_nType == UNIT_INFANTRY || u->m_nType == UNIT_CAVALRY; }
bool IsOrdered(const cUnit* u) { return (u->m_nFlagsC & UNIT_C_AI_ORDERED) != 0; }

f32 BlocSum(const f32 t[3]) { return t[AI_CLASS_STRIKE] + t[AI_CLASS_LINE] + 0.3f * t[AI_CLASS_SUPPORT]; }

// The land armies of the pass, sorted into slabs of the z coordinate as wide as the reach of 3.5
// days (twice the straight line's: the tables' ways are never shorter than the great circle). An own
// army with no foreign land army of another bloc in play within that reach needs no gathering at
// all.
struct cLandSlabs {
  f32 m_fReach = 0.0f;  // chord
  u16 m_anLandOfOwner[AI_OWNER_RUNS];
  cAIHeightSlabs<UNIT_POOL_COUNT> m_Slabs;
};
cLandSlabs g_LandSlabs;

const cLandSlabs& LandSlabs() {
  cLandSlabs& f = g_LandSlabs;
  if (f.m_Slabs.MadeFor(AINationPassStamp())) return f;
  f32 fastest = 0.0f;
  for (i32 t : {UNIT_INFANTRY, UNIT_CAVALRY}) fastest = std::max(fastest, g_aUnitTypes[t].m_fSpeed);
  f.m_fReach = 2.0f * fastest * 24.0f * kThreatDays / kGlobeKm;
  f.m_Slabs.m_fWidth = std::max(f.m_fReach, 2.0f / f32(AI_HEIGHT_SLABS));
  f.m_Slabs.AddLiveArmies(IsLandArmy);
  f.m_Slabs.Sort();
  for (u16& n : f.m_anLandOfOwner) n = 0;
  for (u32 k = 0; k < f.m_Slabs.m_nAdded; ++k) ++f.m_anLandOfOwner[f.m_Slabs.m_anAddedRun[k]];
  return f;
}

// Which owners' land armies may threaten the nation: those of other blocs in play (owners past the
// table share the hostile bloc after the last, as AIBlocOf gives it). False when nobody's may.
bool ListForeignOwners(const cLandSlabs& f, u8 foreign[AI_OWNER_RUNS]) {
  bool any = false;
  for (i32 run = 0; run < AI_OWNER_RUNS; ++run) {
    const i32 bloc = AIBlocOf(run < 64 ? run : 127);
    foreign[run] = bloc != 0 && !AIIsBlocOutOfPlay(bloc) ? 1 : 0;
    any |= foreign[run] && f.m_anLandOfOwner[run] > 0;
  }
  return any;
}
}  // namespace

i32 NearestSafeOwnCity(const cUnit* army, i32 nation, i32 slot) {
  if (!army || army->m_iRoutePoint < 0) return -1;
  const u32 from = u32(army->m_iRoutePoint);
  // The nation's cities in play not about to fall, nearest first by the way (out of reach never).
  static i32 cities[FACILITY_POOL_COUNT];
  static u32 units[FACILITY_POOL_COUNT];
  i32 n = 0;
  for (i32 c = 0; c <= AIFacilityHighestIndex() && c < i32(FACILITY_POOL_COUNT); ++c) {
    if (!AIIsCityInPlay(c) || AIFacility(c)->m_nOwner != nation || g_anAIDefenceState[c] == kAboutToFall) continue;
    const i32 point = AIFacilityRecord(c)->m_iRoutePoint;
    if (point < 0) continue;
    const u32 d = GetStrategicPointDistance(from, u32(point), slot);
    if (d >= ROUTE_COST_UNREACHABLE) continue;
    cities[n] = c;
    units[n++] = d;
  }
  // Tried in order of distance, ties in slot order.
  for (i32 tried = 0; tried < n; ++tried) {
    if (IsAIPassAborted()) return -1;
    i32 best = tried;
    for (i32 k = tried + 1; k < n; ++k)
      if (units[k] < units[best] || (units[k] == units[best] && cities[k] < cities[best])) best = k;
    std::swap(cities[tried], cities[best]);
    std::swap(units[tried], units[best]);
    const u32 to = u32(AIFacilityRecord(cities[tried])->m_iRoutePoint);
    if (IsLandRouteSafe(nation, from, to, army, army->m_fStrength, slot)) return cities[tried];
  }
  return -1;
}

void AIWithdrawThreatenedUnits(i32 slot, i32 nation) {
  const cLandSlabs& land = LandSlabs();
  u8 foreign[AI_OWNER_RUNS];
  if (!ListForeignOwners(land, foreign)) return;
  cAICandidateList list;
  for (const cAIPackedArmy& a : AIArmiesOfOwner(nation)) {
    if (IsAIPassAborted()) return;
    cUnit* u = a.m_pUnit;
    if (!AIIsLive(u) || u->m_nOwner != nation || !IsLandArmy(u) || IsOrdered(u)) continue;
    // Armies on board a transport have no way to walk; armies without a point have no tables.
    if (u->IsCarried() || u->m_iRoutePoint < 0 || !land.m_Slabs.AnyWithin(u->m_afPosition, land.m_fReach, foreign))
      continue;
    GatherUnitsNear(&list, slot, u, u32(u->m_iRoutePoint), true, -1, -1, -1, -1, kThreatDays, g_UnitTypeMask_Land);
    list.AddBattleDelay();
    f32 blocs[64][3];
    TallyBlocStrengths(list, blocs, -1);
    // The strongest foreign bloc that fights (blocs of nations out of play only garrison).
    f32 threat = 0.0f;
    const i32 last = std::min(g_AIBlocs.m_nCount, 63);
    for (i32 b = 1; b <= last; ++b)
      if (!AIIsBlocOutOfPlay(b)) threat = std::max(threat, BlocSum(blocs[b]));
    if (!(threat > BlocSum(blocs[0]))) continue;
    // Armor holds while the first foreign army is still a day and a half away; infantry goes at once.
    if (u->m_nType == UNIT_CAVALRY && !(list.FirstScore(nation, -1, false) < kArmorStaysDays)) continue;
    const i32 city = NearestSafeOwnCity(u, nation, slot);
    if (city < 0) continue;
    if (AIOrderMoveTo(u, AIFacilityRecord(city)->m_afPosition, 1e7f, slot)) u->m_nAIActivity = AI_ACT_WITHDRAW;
  }
}

void AIHoldUnorderedUnits(i32 slot, i32 nation) {
  for (const cAIPackedArmy& a : AIArmiesOfOwner(nation)) {
    cUnit* u = a.m_pUnit;
    if (!AIIsLive(u) || u->m_nOwner != nation || IsOrdered(u)) continue;
    // An army that already waits outside a battle would get the same wait again from the replay: no
    // record, so the buffer keeps its room for the orders that change something.
    const cTask* t = AITaskByIndex(u->m_iTask);
    const bool waiting = t && t->m_nType == TASK_WAIT && (t->m_nFlags & TASK_FLAG_REPLACEABLE) && u->m_iBattle < 0;
    if ((waiting || AIOrderWait(u, slot)) && u->m_iAICityCount > 0) u->m_nAIActivity = AI_ACT_GO_TO_ASSIGNMENT;
  }
}

void AIDonateToAlly(i32, i32 nation) {
  const cPlayer* p = AIPlayer(nation);
  if (!p || GetAIPassCounter() % 64 != u32(nation) || !(p->m_nFlags & kFlagMayGiveUp) || p->m_nKind != PLAYER_COMPUTER)
    return;
  for (i32 i = 0; i <= AIUnitHighestIndex(); ++i) {
    const cUnit* u = AIUnitByIndex(i);
    if (AIIsLive(u) && u->m_nOwner == nation && u->m_nType == UNIT_INFANTRY) return;
  }
  for (i32 c = 0; c <= AIFacilityHighestIndex(); ++c) {
    const cAIFacilityCopy* f = AIFacility(c);
    if (f && f->m_nType == FACILITY_BARRACKS && f->m_nOwner == nation) return;
  }
  if (!(p->m_nFlags & kFlagGivesAway)) {
    QueueAISurrender(nation);
    return;
  }
  // One kind of gift per turn: the ground forces, then the ships (battleships stay), then the
  // aircraft (each to a nation with a base in its range), then the money; nothing left: surrender.
  auto give = [&](std::initializer_list<i32> types, i32 to) {
    bool queued = false;
    for (i32 i = 0; i <= AIUnitHighestIndex(); ++i) {
      const cUnit* u = AIUnitByIndex(i);
      if (!AIIsLive(u) || u->m_nOwner != nation || std::find(types.begin(), types.end(), i32(u->m_nType)) == types.end())
        continue;
      const i32 r = to >= 0 ? to : ChooseUnitRecipientNation(u);
      if (r >= 0) queued |= QueueAIUnitTransfer(AIUnitHandle(u), nation, r);
    }
    return queued;
  };
  i32 r = ChooseDonationRecipientNation(nation);
  if (r >= 0 && give({UNIT_INFANTRY, UNIT_CAVALRY}, r)) return;
  r = ChooseDonationRecipientNation(nation);
  if (r >= 0 && give({UNIT_TRANSPORT, UNIT_CARRIER, UNIT_FRIGATE}, r)) return;
  if (give({UNIT_FIGHTER, UNIT_BOMBER}, -1)) return;
  if (p->m_fFunds > kMoneyWorthGiving) {
    r = ChooseDonationRecipientNation(nation);
    if (r >= 0) {
      QueueAIMoneyTransfer(i32(p->m_fFunds), nation, r);
      return;
    }
  }
  QueueAISurrender(nation);
}
