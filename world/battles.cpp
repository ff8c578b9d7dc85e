/*
 * Runs the fighting between armies on the world map: units at war that come close are bound into a
 * battle slot, wear each other down every tick, and leave it when the fight is decided.
 * UpdateBattles sets the order: combat factors, endings, joining and starting, damage, dead units,
 * endings again, captures, then drawing. Membership is held twice, as a handle in the battle's
 * list and as m_iBattle in the unit, and AddUnit and RemoveUnit change both together. On a network
 * client the joining, starting, ending and capturing steps are skipped, and damage leaves
 * strengths as they are.
 */
#include "navigation/auto_shipping.h"
#include "world/air_bases.h"
#include "world/battle_markers.h"
#include "world/battles.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/clocks.h"
#include "core/math_random.h"
#include "world/army_manager.h"
#include "world/calendar.h"
#include "world/diplomacy.h"
#include "world/facilities.h"
#include "world/players.h"
#include "world/routes.h"
#include "world/spatial_grids.h"
#include "world/tasks.h"
#include "world/unit_types.h"
#include "world/units.h"
#include "world/vec3_local.h"
#include "world/world_links.h"

cBattle g_aBattles[BATTLE_COUNT];
cBattle g_aSnapshotBattles[BATTLE_COUNT];
u32 g_nPlayerBattleTime = 0;
u32 g_nPlayerFirstAirBattleTime = 0;
i32 g_nBattlesFoughtByPlayer[64];
i32 g_nBattlesWonByPlayer[64];
i32 g_nCapturesByPlayer[64];

namespace {
// Indexed by unit pool slot. JoinNearbyBattles sets it to 1 for every live unit and to 0 where the
// reach query for a nearby battle answered 0; StartBattles then keeps such a unit from opening
// another battle beside that one.
u8 g_abMayStart[UNIT_POOL_COUNT];
// Scratch list that ResolveAllBattles fills anew for each battle. It needs no bounds test because
// a battle lists at most this many participants.
cUnit* g_apGathered[BATTLE_PARTICIPANT_CAPACITY];

inline u32 Now() { return g_GameClock.timeMs; }
// An owner number of 64 or more has no row in the table and counts as at war with everybody.
inline u8 Rel(i32 a, i32 b) { return (a < 64 && b < 64) ? g_aRelations[a][b] : u8(RELATION_WAR); }
inline i32 MoveClass(const cUnit* u) { return g_aUnitTypes[u->m_nType].m_nMoveClass; }
inline bool InRegion(const cUnit* u) { return (u->m_nFlagsC & UNIT_C_IN_REGION) != 0; }
// A sea unit inside a region is hit as a surface unit even when its type carries the air group
// flag.
inline bool IsAirGroup(const cUnit* u) {
  return (g_aUnitTypes[u->m_nType].m_nFlags & UNIT_TYPE_FLAG_AIR_GROUP) && !(MoveClass(u) == MOVE_SEA && InRegion(u));
}
bool IsClient() { return IsWorldNetClient(); }
}  // namespace

// Holds only for elements of g_aBattles; for a battle in the snapshot array the pointer difference
// means nothing.
i32 cBattle::Index() const { return i32(this - g_aBattles); }

void PlayBattleStartSound() {
  PlayWorldSound(9, 1.0f, 1.0f);
  PlayWorldSound(9, 1.0f, 1.2f, 120);
  PlayWorldSound(9, 1.0f, 1.4f, 240);
}

void PlayBattleEndSound() {
  PlayWorldSound(9, 1.0f, 1.0f);
  PlayWorldSound(9, 1.0f, 1.0f, 120);
  PlayWorldSound(0, 1.0f, 0.8f, 240);
}

// Does not test whether the unit already fights elsewhere, so callers check m_iBattle first. When
// the list is full the unit is left as it was, and a caller can tell by m_iBattle still being
// negative.
void cBattle::AddUnit(i32 slot, cUnit* u) {
  if (m_nCount >= i32(BATTLE_PARTICIPANT_CAPACITY)) return;
  // Asked before the handle is stored, or the unit would find itself and never be the first of its
  // owner. A player whose units all left and came back counts as having fought once more.
  bool first = !HasPlayerUnit(slot, u->m_nOwner);
  if (i32(u->m_nOwner) == g_iLocalPlayer && first) PlayBattleStartSound();
  if (first && u->m_nOwner < 64) ++g_nBattlesFoughtByPlayer[u->m_nOwner];
  m_ahParticipants[m_nCount++] = g_UnitPool.GetHandle(u);
  // A unit added on orders is no volunteer. JoinNearbyBattles sets the mark again after this call
  // for planes that came by themselves.
  u->m_nFlagsC &= ~UNIT_C_JOINED_ALONE;
  u->m_iBattle = i16(Index());
}

// Closes the gap by shifting, so the list keeps its order and later units move down one place.
// Loops that remove while walking must therefore go from the back, or stay on the same index after
// a removal.
void cBattle::RemoveUnit(i32 slot, cUnit* u) {
  PoolHandle h = g_UnitPool.GetHandle(u);
  for (i32 i = 0; i < m_nCount; ++i) {
    if (m_ahParticipants[i] != h) continue;
    u->m_iBattle = -1;
    for (i32 k = i; k + 1 < m_nCount; ++k) m_ahParticipants[k] = m_ahParticipants[k + 1];
    --m_nCount;
    if (i32(u->m_nOwner) == g_iLocalPlayer && !HasPlayerUnit(slot, g_iLocalPlayer)) PlayBattleEndSound();
    // The last unit out settles how long the damage summary stays, just as End does.
    if (m_nCount == 0) UpdateEffectPeriod();
    MarkShippingGroupDirty(u);  // an infantry out of battle may be shipped again
    return;
  }
  u->m_iBattle = -1;
}

// The sound comes first because HasPlayerUnit reads the list that is emptied below.
void cBattle::End(i32 slot) {
  if (HasPlayerUnit(slot, g_iLocalPlayer)) PlayBattleEndSound();
  for (i32 i = 0; i < m_nCount; ++i)
    if (cUnit* u = g_UnitPool.GetByHandle(m_ahParticipants[i])) u->m_iBattle = -1;
  m_nCount = 0;
  UpdateEffectPeriod();
  MarkShippingGroupDirty(nullptr);
}

// Without a marker row the period stays at the 0 set by StartBattle, so the slot can be reused at
// once. With one, bigger losses show longer: a total of 1500 gives 5000 ms, while exactly 1000
// still gives 3333 ms.
void cBattle::UpdateEffectPeriod() {
  if (m_iMarkerSlot < 0) return;
  f32 sum = 0;
  for (f32 v : m_afValueLost) sum += v;
  m_nEffectPeriod = sum > 3000 ? 10000 : sum > 1000 ? 5000 : 3333;
}

bool cBattle::HasPlayerUnit(i32, i32 player) const {
  for (i32 i = 0; i < m_nCount; ++i) {
    cUnit* u = g_UnitPool.GetByHandle(m_ahParticipants[i]);
    if (u && i32(u->m_nOwner) == player) return true;
  }
  return false;
}

// Only open war counts; a participant that is merely not allied is no enemy here.
bool cBattle::HasEnemyOfPlayer(i32 player) const {
  for (i32 i = 0; i < m_nCount; ++i) {
    cUnit* u = g_UnitPool.GetByHandle(m_ahParticipants[i]);
    if (u && Rel(player, u->m_nOwner) == RELATION_WAR) return true;
  }
  return false;
}

bool cBattle::HasAllyOfPlayer(i32 player) const {
  for (i32 i = 0; i < m_nCount; ++i) {
    cUnit* u = g_UnitPool.GetByHandle(m_ahParticipants[i]);
    if (u && Rel(u->m_nOwner, player) >= RELATION_ALLIED) return true;
  }
  return false;
}

// Planes may always join. Others need a participant of their own move class, or a ship in a
// region, which land units can reach as well.
bool cBattle::CanUnitJoinByMedium(const cUnit* u) const {
  if (MoveClass(u) == MOVE_AIR) return true;
  for (i32 i = 0; i < m_nCount; ++i) {
    cUnit* p = g_UnitPool.GetByHandle(m_ahParticipants[i]);
    if (!p) continue;
    if (MoveClass(p) == MoveClass(u)) return true;
    if (MoveClass(p) == MOVE_SEA && InRegion(p)) return true;
  }
  return false;
}

bool IsAnyBattleActive() {
  for (const cBattle& b : g_aBattles)
    if (b.m_nCount > 0) return true;
  return false;
}

bool IsUnitInBattle(PoolHandle h, i32 battle) {
  if (battle < 0 || battle >= i32(BATTLE_COUNT)) return false;
  const cBattle& b = g_aBattles[battle];
  for (i32 i = 0; i < b.m_nCount; ++i)
    if (b.m_ahParticipants[i] == h) return true;
  return false;
}

bool BattleHasPlayerUnit(i32 slot, i32 player, i32 battle) {
  if (battle < 0 || battle >= i32(BATTLE_COUNT)) return false;
  return g_aBattles[battle].HasPlayerUnit(slot, player);
}

// Tells whether a facility is defended: infantry or cavalry of its owner or the owner's allies
// stands near and is not being carried. Ships and planes do not defend.
bool HasAlliedLandUnitNear(const cEntity* e) {
  i32 n = 0;
  cUnit** list = nullptr;
  // On the scale of the 40 km radius in JoinNearbyBattles this is 60 km, wider than the 50 km from
  // which CaptureFacilities takes a facility.
  FindUnitsWithinRadius(e->m_afPosition, &n, &list, 0.009424779f);
  for (i32 i = 0; i < n; ++i) {
    cUnit* u = list[i];
    if ((u->m_nType == UNIT_INFANTRY || u->m_nType == UNIT_CAVALRY) && !u->IsCarried() &&
        Rel(u->m_nOwner, e->m_nOwner) >= RELATION_ALLIED)
      return true;
  }
  return false;
}

// The air domain reaches everything, and a flying unit is reached by nothing else. A surface unit
// in a region can be engaged whatever the mask holds.
bool CanDomainsEngageUnit(u8 mask, const cUnit* u) {
  if (mask & MOVE_AIR) return true;
  i32 c = MoveClass(u);
  if (c == MOVE_AIR) return false;
  if ((c == MOVE_LAND && (mask & MOVE_LAND)) || InRegion(u)) return true;
  return c == MOVE_SEA && (mask & MOVE_SEA);
}

// Keeps the input order and writes no further than it has read, so out may be the same array as
// units.
void FilterEngageableUnits(cUnit** units, i32 n, cUnit** out, i32* outN, cUnit* attacker, i32 slot) {
  i32 k = 0;
  for (i32 i = 0; i < n; ++i) {
    cUnit* c = units[i];
    bool keep = MoveClass(c) == MOVE_AIR;
    if (!keep && MoveClass(attacker) != MOVE_AIR)
      keep = (MoveClass(c) == MOVE_LAND && MoveClass(attacker) == MOVE_LAND) || InRegion(attacker) ||
             (MoveClass(c) == MOVE_SEA && MoveClass(attacker) == MOVE_SEA);
    // Land targets must share the attacker's land mass, even if the attacker is a ship in a
    // region.
    if (keep && MoveClass(c) == MOVE_LAND && c->GetLandMassId(slot) != attacker->GetLandMassId(slot)) keep = false;
    if (keep) out[k++] = c;
  }
  *outN = k;
}

// A time ahead of the clock would keep an ended battle's slot taken until the clock caught up,
// because StartBattle compares the two.
void ClampBattleTimesToNow(i32) {
  for (cBattle& b : g_aBattles)
    if (b.m_nLastActive > Now()) b.m_nLastActive = Now();
}

// Builds the factors from scratch every tick, so nothing piles up. ResolveBattleDamage multiplies
// both attack and staying power by them: a ship in a region has half of each, and infantry near
// two friendly cities has 1 + 1 + 1 = 3 times.
static void ComputeBattleStrengthFactors() {
  FOR_EACH_LIVE_UNIT(u) {
    u->m_fCombatFactor = (InRegion(u) && MoveClass(u) == MOVE_SEA) ? 0.5f : 1.0f;
    u->m_nFlagsC &= ~UNIT_C_NEAR_FRIENDLY_CITY;
    if (u->m_nType != UNIT_INFANTRY) continue;
    i32 n = 0;
    cFacility** list = nullptr;
    FindFacilitiesWithinRadius(u->m_afPosition, &n, &list, 0.007853982f);
    for (i32 i = 0; i < n; ++i) {
      if (list[i]->m_nType != FACILITY_CITY || Rel(u->m_nOwner, list[i]->m_nOwner) < RELATION_ALLIED) continue;
      u->m_fCombatFactor += 1.0f;
      u->m_nFlagsC |= UNIT_C_NEAR_FRIENDLY_CITY;
    }
  }
}

// Whether any live participant is a plane (and, when asked, one that joined on its own).
static bool HasPlaneParticipant(const cBattle& b, bool joinedAlone) {
  for (i32 i = 0; i < b.m_nCount; ++i) {
    cUnit* u = g_UnitPool.GetByHandle(b.m_ahParticipants[i]);
    if (u && u->IsPlane() && (!joinedAlone || (u->m_nFlagsC & UNIT_C_JOINED_ALONE))) return true;
  }
  return false;
}

// Pulls a computer player's units out when its side consists of planes alone and is weaker than
// twice the foes. With friends at 10, foes of 6 make it leave (12 > 10) and foes of 5 do not.
// Everybody not allied counts as a foe.
static void WithdrawComputerPlanes(cBattle& b, cUnit* joining, i32 slot) {
  // Without planes every side with friends holds (its first friend is not a plane).
  if (!HasPlaneParticipant(b, false)) return;
  for (i32 p = 0; p < 64; ++p) {
    u8 k = g_aPlayers[p].m_nKind;
    if (k == PLAYER_NONE || k == PLAYER_LOCAL_HUMAN || k == PLAYER_REMOTE_HUMAN) continue;
    f32 friends = 0, foes = 0;
    bool any = false, stop = false;
    for (i32 i = 0; i < b.m_nCount && !stop; ++i) {
      cUnit* u = g_UnitPool.GetByHandle(b.m_ahParticipants[i]);
      if (!u) continue;
      // Carriers and transports add nothing to either side of the comparison.
      f32 s = (u->m_nType == UNIT_CARRIER || u->m_nType == UNIT_TRANSPORT) ? 0.0f : u->m_fStrength;
      if (Rel(p, u->m_nOwner) >= RELATION_ALLIED) {
        // One friend that is not a plane holds the whole side, and so does the unit that has just
        // joined.
        if (!u->IsPlane() || u == joining) stop = true;
        friends += s;
        any = true;
      } else {
        foes += s;
      }
    }
    if (stop || !any || !(2.0f * foes > friends)) continue;
    // Only the player's own units go; an allied computer player is judged in its own turn. Going
    // backwards keeps the shifting in RemoveUnit from skipping anyone.
    for (i32 i = b.m_nCount - 1; i >= 0; --i) {
      cUnit* u = g_UnitPool.GetByHandle(b.m_ahParticipants[i]);
      if (!u || u->m_nOwner != p) continue;
      b.RemoveUnit(slot, u);
      u->m_nFlagsC |= UNIT_C_WITHDRAWN;
      if (MoveClass(u) == MOVE_AIR) SendAircraftToNearestBase(u, 150, slot);
    }
  }
}

static void CheckBattleEnds(i32 slot) {
  for (cBattle& b : g_aBattles) {
    if (b.m_nCount == 0) continue;
    bool removed = false;
    bool present[64] = {}, fighting[64] = {};
    // The index moves on only past units that stay, since a removal brings the next one to the
    // same place.
    for (i32 i = 0; i < b.m_nCount;) {
      cUnit* u = g_UnitPool.GetByHandle(b.m_ahParticipants[i]);
      if (!u) {
        // A dead handle has no unit to pass to RemoveUnit, so the gap is closed by hand.
        for (i32 k = i; k + 1 < b.m_nCount; ++k) b.m_ahParticipants[k] = b.m_ahParticipants[k + 1];
        --b.m_nCount;
        removed = true;
        continue;
      }
      // Planes that have flown more than 45 km from the battle drop out; other units are not
      // tested for distance.
      if (u->IsPlane() && Dist3(u->m_afPosition, b.m_afPosition) > 0.0070685837f) {
        b.RemoveUnit(slot, u);
        continue;
      }
      if (u->m_nOwner < 64) {
        present[u->m_nOwner] = true;
        if (IsCombatUnitType(u->m_nType)) fighting[u->m_nOwner] = true;
      }
      ++i;
    }
    if (removed) WithdrawComputerPlanes(b, nullptr, slot);
    i32 players[64], np = 0;
    for (i32 i = 0; i < 64; ++i)
      if (present[i]) players[np++] = i;
    bool goesOn = false;
    for (i32 a = 0; a < np && !goesOn; ++a)
      for (i32 c = 0; c < np; ++c) {
        i32 i = players[a], j = players[c];
        // Two sides short of an alliance keep the battle going if either of them has a combat
        // unit. Transports facing each other do not.
        if (g_aRelations[i][j] < RELATION_ALLIED && (fighting[i] || fighting[j])) {
          goesOn = true;
          break;
        }
      }
    if (goesOn && b.m_nCount > 0) {
      // Refreshed only while the fight goes on, so it stops at the moment of the end and the
      // effect period is counted from there.
      b.m_nLastActive = Now();
      continue;
    }
    // The players still standing when the fighting stops won it.
    for (i32 i = 0; i < 64; ++i)
      if (present[i]) ++g_nBattlesWonByPlayer[i];
    if (present[g_iLocalPlayer & 63]) OrderLocalCaptureAfterBattle(&b, slot);
    b.End(slot);
  }
}

static bool JoinNearbyBattles(i32 slot) {
  // The list is taken once for all units. A battle can empty meanwhile when planes withdraw, which
  // is why the count is tested again below.
  i32 running[BATTLE_COUNT], nRunning = 0;
  for (i32 bi = 0; bi < i32(BATTLE_COUNT); ++bi)
    if (g_aBattles[bi].m_nCount >= 1) running[nRunning++] = bi;
  const f32 r = 0.0062831854f;  // 40 km
  FOR_EACH_LIVE_UNIT(u) {
    g_abMayStart[u_i] = 1;
    if (u->m_iBattle >= 0) continue;
    for (i32 k = 0; k < nRunning && u->m_iBattle < 0; ++k) {
      i32 bi = running[k];
      cBattle& b = g_aBattles[bi];
      if (b.m_nCount < 1) continue;
      const f32* p = b.m_afPosition;
      const f32* q = u->m_afPosition;
      // A cheap reject on one axis before the exact test.
      if (std::fabs(p[0] - q[0]) > r || std::fabs(p[1] - q[1]) > r || std::fabs(p[2] - q[2]) > r) continue;
      if (!(Dist3(p, q) < r)) continue;
      // A plane joins by itself only when idle and only to help an ally already fighting.
      if (u->IsPlane() && !(u->IsIdle(slot) && b.HasAllyOfPlayer(u->m_nOwner))) continue;
      if (!b.CanUnitJoinByMedium(u) || !b.HasEnemyOfPlayer(u->m_nOwner)) continue;
      // An answer of 0 also bars the unit from starting a battle this tick, 1 lets it join, and
      // other answers change nothing.
      i32 r = QueryWorldUnitCanReachBattle(u, bi, slot);
      if (r == 0) {
        g_abMayStart[u_i] = 0;
      } else if (r == 1) {
        b.AddUnit(slot, u);
        WithdrawComputerPlanes(b, u, slot);
        // Has to follow AddUnit, which clears the mark.
        if (u->IsPlane()) u->m_nFlagsC |= UNIT_C_JOINED_ALONE;
      }
    }
  }
  return true;
}

// Takes the first free slot. With none free it returns without a word, and callers find out by the
// unit's m_iBattle still being negative.
void StartBattle(i32 slot, cUnit* a, cUnit* b) {
  i32 idx = -1;
  for (i32 i = 0; i < i32(BATTLE_COUNT); ++i) {
    const cBattle& c = g_aBattles[i];
    // A slot is taken only once its marker time is over.
    if (c.m_nCount < 1 && (c.m_nLastActive == 0 || c.m_nLastActive + c.m_nEffectPeriod <= Now())) {
      idx = i;
      break;
    }
  }
  if (idx < 0) return;
  // The previous battle in this slot may still be named by a row, which would then show the new
  // battle.
  FreeBattleMarkersOf(idx);
  cBattle& n = g_aBattles[idx];
  n.m_nFlags = 0;
  n.m_nEffectPeriod = 0;
  n.m_nCount = 0;
  n.m_nStartTime = n.m_nLastActive = Now();
  // No row yet; ResolveBattleDamage asks for one once the local player is involved.
  n.m_iMarkerSlot = -1;
  n.m_fBlinkPhase = 0;
  n.AddUnit(slot, a);
  n.AddUnit(slot, b);
  std::memset(n.m_afValueLost, 0, sizeof(n.m_afValueLost));
  std::memset(n.m_afValueDestroyed, 0, sizeof(n.m_afValueDestroyed));
  // The battle stands where the slower unit is, with b chosen at equal speed. Joining and the
  // distance test for planes measure from this point.
  const cUnit* slower = g_aUnitTypes[a->m_nType].m_fSpeed < g_aUnitTypes[b->m_nType].m_fSpeed ? a : b;
  Copy3(n.m_afPosition, slower->m_afPosition);
  if (i32(a->m_nOwner) == g_iLocalPlayer || i32(b->m_nOwner) == g_iLocalPlayer) PlayBattleStartSound();
}

static bool CanMeetByMedium(const cUnit* u, const cUnit* v) {
  i32 cu = MoveClass(u), cv = MoveClass(v);
  if (cu == cv) return true;
  if (cu == MOVE_LAND && cv == MOVE_SEA && InRegion(v)) return true;
  if (cv == MOVE_LAND && cu == MOVE_SEA && InRegion(u)) return true;
  return false;
}

// Starts at most one battle per call and returns true if it did. UpdateBattles then lets
// neighbours join it before the next start, so a cluster of armies gathers in one battle instead
// of splitting into pairs.
static bool StartBattles(i32 slot) {
  FOR_EACH_LIVE_UNIT(u) {
    if (!g_abMayStart[u_i] || u->m_iBattle >= 0 || u->IsCarried() || u->IsPlane() || u->m_fStrength <= 0) continue;
    i32 n = 0;
    cUnit** list = nullptr;
    FindUnitsWithinRadius(u->m_afPosition, &n, &list, BATTLE_START_DISTANCE);
    for (i32 k = 0; k < n; ++k) {
      cUnit* v = list[k];
      if (v == u || u->m_iBattle >= 0) continue;
      i32 vs = g_UnitPool.IndexOfMemory(v);
      if (v->IsCarried() || !g_abMayStart[vs] || v->m_iBattle >= 0 || v->IsPlane()) continue;
      if (Rel(u->m_nOwner, v->m_nOwner) != RELATION_WAR || !CanMeetByMedium(u, v)) continue;
      if (!IsCombatUnitType(u->m_nType) && !IsCombatUnitType(v->m_nType)) continue;
      if (!(Dist3(u->m_afPosition, v->m_afPosition) < BATTLE_START_DISTANCE)) continue;
      if (QueryWorldUnitsCanMeet(u, v, slot) != 1) continue;
      StartBattle(slot, u, v);
      if (u->m_iBattle >= 0) return true;
      return false;  // no free slot: nobody else starts this tick either
    }
  }
  // Planes come second and need an attack order. They start a battle with a free target, or enter
  // the one their target is already in without counting as volunteers.
  FOR_EACH_LIVE_UNIT(p) {
    if (!p->IsPlane() || p->m_iBattle >= 0 || p->GetTaskType() != TASK_ATTACK) continue;
    cUnit* t = p->GetAttackTarget();
    if (!t || !(Dist3(p->m_afPosition, t->m_afPosition) < BATTLE_START_DISTANCE)) continue;
    if (t->m_iBattle < 0) {
      StartBattle(slot, p, t);
      return p->m_iBattle >= 0;
    }
    g_aBattles[t->m_iBattle].AddUnit(slot, p);
  }
  return false;
}

// Planes that joined by themselves came to help a friend. Once a side has nobody left but such
// planes, they leave too.
static void LeaveVolunteerPlaneSides(i32 slot) {
  for (cBattle& b : g_aBattles) {
    if (b.m_nCount <= 0 || !HasPlaneParticipant(b, true)) continue;  // no volunteers: every side holds
    for (i32 p = 0; p < 64; ++p) {
      if (!IsPlayerInPlay(p)) continue;
      bool any = false, allVolunteers = true;
      for (i32 i = 0; i < b.m_nCount; ++i) {
        cUnit* u = g_UnitPool.GetByHandle(b.m_ahParticipants[i]);
        if (!u || Rel(u->m_nOwner, p) < RELATION_ALLIED) continue;
        any = true;
        if (!(u->IsPlane() && (u->m_nFlagsC & UNIT_C_JOINED_ALONE))) allVolunteers = false;
      }
      if (!any || !allVolunteers) continue;
      // Backwards, because RemoveUnit shifts the later entries down.
      for (i32 i = b.m_nCount - 1; i >= 0; --i) {
        cUnit* u = g_UnitPool.GetByHandle(b.m_ahParticipants[i]);
        if (u && u->m_nOwner == p) b.RemoveUnit(slot, u);
      }
    }
  }
}

// Deals one tick of damage among the units and returns true when the local side had surface units
// before it and has none with strength left after. Attack is summed before anyone is hurt, so the
// order of the players does not change what each one deals.
bool ResolveBattleDamage(cBattle* b, i32 slot, cUnit** units, i32 n, bool client, f32 days) {
  f32 attack[64] = {}, surfHp[64] = {}, airHp[64] = {};
  i32 surfCount[64] = {}, airCount[64] = {};
  bool present[64] = {};
  bool hadSurface = false;
  for (i32 i = 0; i < n; ++i) {
    cUnit* u = units[i];
    if (u->m_nOwner >= 64) continue;
    i32 o = u->m_nOwner;
    present[o] = true;
    // Cargo makes its owner present but neither deals nor takes damage.
    if (u->IsCarried()) continue;
    // Short supply lowers the attack only; staying power below uses the full strength.
    f32 s = u->m_fStrength < u->m_fSuppliedStrength ? u->m_fStrength : u->m_fSuppliedStrength;
    if (g_aUnitTypes[u->m_nType].m_nFlags & UNIT_TYPE_FLAG_DEALS_DAMAGE) attack[o] += u->m_fCombatFactor * s;
    if (IsAirGroup(u)) {
      ++airCount[o];
      airHp[o] += u->m_fCombatFactor * u->m_fStrength;
    } else {
      ++surfCount[o];
      surfHp[o] += u->m_fCombatFactor * u->m_fStrength;
      if (IsPlayerInPlay(o) && Rel(o, g_iLocalPlayer) >= RELATION_ALLIED) hadSurface = true;
    }
  }
  // One seventh of the attack is dealt per day. An attack of 14 deals 2 points in a day, so four
  // surface foes lose 0.5 each.
  f32 budget = days * 0.14285715f;
  f32 total = 0;
  for (f32 a : attack) total += a;
  // Small fights are sped up to the pace of a total attack of 3: with a total of 1 the budget is
  // tripled.
  if (total < 3.0f) budget = total > 0 ? budget * 3.0f / total : 0.0f;
  for (i32 p = 0; p < 64; ++p) {
    if (!present[p] || attack[p] <= 0) continue;
    f32 foeSurfHp = 0;
    i32 foeSurf = 0, foeAir = 0;
    for (i32 e = 0; e < 64; ++e) {
      if (!present[e] || g_aRelations[p][e] >= RELATION_ALLIED) continue;
      foeSurfHp += surfHp[e];
      foeSurf += surfCount[e];
      foeAir += airCount[e];
    }
    // Surface units shield air groups: air takes damage only when the foes have no surface
    // strength. Damage is split by number of units, not by their strength.
    f32 dS = 0, dA = 0;
    if (foeSurfHp > 0) dS = foeSurf > 0 ? attack[p] * budget / f32(foeSurf) : 0.0f;
    else dA = foeAir > 0 ? attack[p] * budget / f32(foeAir) : 0.0f;
    for (i32 i = 0; i < n; ++i) {
      cUnit* u = units[i];
      if (u->IsCarried() || u->m_nOwner >= 64 || g_aRelations[u->m_nOwner][p] >= RELATION_ALLIED) continue;
      f32 d = IsAirGroup(u) ? dA : dS;
      if (!(d > 0)) continue;
      f32 factor = u->m_fCombatFactor > 0 ? u->m_fCombatFactor : 1.0f;  // no 0/0
      // Damage is taken from the strength times the factor and then scaled back. With factor 2,
      // strength 10 and d = 1 this gives 20 - 1 = 19, so 9.5 remain, and the value lost is half
      // the unit's cost.
      f32 e = factor * u->m_fStrength;
      if (!client && !(u->m_nFlagsB & ENTITY_B_SKIP_UPDATE)) {
        e -= d;
        f32 v = f32(g_aUnitTypes[u->m_nType].m_nCost) / factor * d;
        b->m_afValueLost[u->m_nOwner] += v;
        b->m_afValueDestroyed[p] += v;
        AddBattleValues(u->m_nOwner, p, v);
      }
      SpawnArmyDamageParticles(u, d, slot);
      u->m_fStrength = e / factor;
    }
  }
  // Blink phase from the balance of the two sides after the damage.
  f32 F = 0, E = 0;
  for (i32 i = 0; i < n; ++i) {
    cUnit* u = units[i];
    if (u->m_nOwner >= 64 || !IsPlayerInPlay(u->m_nOwner)) continue;
    f32 s = u->m_fStrength < u->m_fSuppliedStrength ? u->m_fStrength : u->m_fSuppliedStrength;
    f32 v = u->m_fCombatFactor * u->m_fStrength +
            ((g_aUnitTypes[u->m_nType].m_nFlags & UNIT_TYPE_FLAG_DEALS_DAMAGE) ? u->m_fCombatFactor * s : 0.0f);
    if (Rel(u->m_nOwner, g_iLocalPlayer) >= RELATION_ALLIED) F += v;
    else E += v;
  }
  if (F > 0 && E > 0) {
    // The weaker the local side, the faster the blinking: at half the enemy's weight the phase
    // runs through 3 times a second, at four times the weight once in 4 seconds.
    static const f32 xs[6] = {0.1f, 0.5f, 1, 2, 4, 10}, ys[6] = {5, 3, 1, 0.5f, 0.25f, 0.15f};
    b->m_fBlinkPhase += g_GameClock.dtSeconds * InterpolatePiecewiseLinear(6, xs, ys, F / E);
  } else {
    // With one side gone the phase stands still just below the wrap.
    b->m_fBlinkPhase = 0.999f;
  }
  while (b->m_fBlinkPhase >= 1.0f) b->m_fBlinkPhase -= 1.0f;
  bool hasSurface = false;
  for (i32 i = 0; i < n; ++i) {
    cUnit* u = units[i];
    if (u->m_nOwner < 64 && IsPlayerInPlay(u->m_nOwner) && Rel(u->m_nOwner, g_iLocalPlayer) >= RELATION_ALLIED &&
        u->m_fStrength > 0 && !(g_aUnitTypes[u->m_nType].m_nFlags & UNIT_TYPE_FLAG_AIR_GROUP))
      hasSurface = true;
  }
  // Asked again each tick as long as the battle has no row.
  if ((present[g_iLocalPlayer & 63] || IsExampleBattleRunning()) && b->m_iMarkerSlot < 0)
    b->m_iMarkerSlot = AllocBattleMarker(b->Index());
  return hadSurface && !hasSurface;
}

// Takes the local player's units out after their surface units are lost, unless a surface unit
// outside the battle is still on its way to attack someone in it.
static void WithdrawLocalSideFromBattle(cBattle& b, i32 slot) {
  i32 l = g_iLocalPlayer;
  FOR_EACH_LIVE_UNIT(u) {
    if (i32(u->m_nOwner) != l || u->m_iBattle >= 0) continue;
    cUnit* t = u->GetAttackTarget();
    if (t && t->m_iBattle == b.Index() && !(g_aUnitTypes[u->m_nType].m_nFlags & UNIT_TYPE_FLAG_AIR_GROUP)) return;
  }
  bool removed = false;
  for (i32 i = b.m_nCount - 1; i >= 0; --i) {
    cUnit* u = g_UnitPool.GetByHandle(b.m_ahParticipants[i]);
    // Units without strength stay listed; UpdateBattles removes the dead afterwards.
    if (u && i32(u->m_nOwner) == l && u->m_fStrength > 0) {
      b.RemoveUnit(slot, u);
      removed = true;
    }
  }
  // Units still heading for this battle are told to wait, or they would run into it again.
  FOR_EACH_LIVE_UNIT(u) {
    if (i32(u->m_nOwner) != l || u->m_iBattle >= 0) continue;
    cUnit* t = u->GetAttackTarget();
    if (t && t->m_iBattle == b.Index()) GiveTaskWait(u);
  }
  // The last local army leaving has already sounded the end.
  if (!(removed && !b.HasPlayerUnit(slot, l))) PlayBattleEndSound();
}

static void ResolveAllBattles(i32 slot) {
  bool client = IsClient();
  f32 days = g_GameClock.dtSeconds * g_Calendar.m_fTimeScale * 0.0833333358f;
  for (cBattle& b : g_aBattles) {
    if (b.m_nCount <= 0) {
      // An ended battle keeps its row for the effect period: the damage summary.
      if (b.m_iMarkerSlot >= 0) DrawBattlePanel(b, nullptr, 0, slot);
      continue;
    }
    i32 n = 0;
    bool allLive = true;
    for (i32 i = 0; i < b.m_nCount; ++i) {
      cUnit* u = g_UnitPool.GetByHandle(b.m_ahParticipants[i]);
      if (!u || u->m_iBattle != b.Index()) {
        allLive = false;
        continue;
      }
      GiveTaskBattle(slot, u, u16(b.Index()), false);
      g_apGathered[n++] = u;
    }
    SortArmiesByOwnerAndType(g_apGathered, n);
    // The sorted order is written back only if every participant was gathered. Otherwise the
    // shorter list would overwrite the front and leave old handles behind it.
    if (allLive)
      for (i32 i = 0; i < n; ++i) b.m_ahParticipants[i] = g_UnitPool.GetHandle(g_apGathered[i]);
    if (ResolveBattleDamage(&b, slot, g_apGathered, n, client, days)) WithdrawLocalSideFromBattle(b, slot);
    // Numbers the sides that have ships, and the ships within each side. Ships of owners 5, 5 and
    // 9 give sides 0 and 1 and battle slots 0, 1 and 0. An owner without ships also reads side 0.
    u8 navalCount[64] = {};
    b.m_nNavalSides = 0;
    std::memset(b.m_abNavalSide, 0, sizeof(b.m_abNavalSide));
    for (i32 i = 0; i < n; ++i) {
      cUnit* u = g_apGathered[i];
      if (MoveClass(u) != MOVE_SEA || u->m_nOwner >= 64) continue;
      if (navalCount[u->m_nOwner] == 0) b.m_abNavalSide[u->m_nOwner] = b.m_nNavalSides++;
      u->m_nBattleSlot = navalCount[u->m_nOwner]++;
    }
    if (b.m_iMarkerSlot >= 0) DrawBattlePanel(b, g_apGathered, n, slot);
    if (b.HasPlayerUnit(slot, g_iLocalPlayer)) {
      g_nPlayerBattleTime = Now();
      // Zero means it has not happened yet, so the time of the first air battle is kept until the
      // reset.
      if (g_nPlayerFirstAirBattleTime == 0)
        for (i32 i = 0; i < n; ++i)
          if (i32(g_apGathered[i]->m_nOwner) == g_iLocalPlayer && MoveClass(g_apGathered[i]) == MOVE_AIR)
            g_nPlayerFirstAirBattleTime = Now();
    }
  }
}

// Sounds, flags and notices need both the old and the new owner, so m_nOwner changes only after
// them.
void cFacility::Capture(u8 newOwner) {
  u8 old = m_nOwner;
  if (i32(old) == g_iLocalPlayer) {
    PlayWorldSound(21, 1.0f, 1.0f);
    PlayWorldSound(21, 0.95f, 0.6f, 200);
    PlayWorldSound(21, 0.9f, 0.6f, 400);
    m_nFacilityFlags &= ~0x01;
    m_nFlashUntil = Now() + 10000;
  } else if (i32(newOwner) == g_iLocalPlayer) {
    PlayWorldSound(22, 1.0f, 1.0f);
    m_nFacilityFlags |= 0x01;
    m_nFlashUntil = Now() + 10000;
  }
  if (m_nType == FACILITY_NUCLEAR_BASE) {
    // The new owner does not take over the state of a missile or strike begun by the old one.
    static_cast<cNuclearBase*>(this)->m_nMissileState = 0;
    static_cast<cNuclearBase*>(this)->m_nStrikeMark = 0;
  }
  if (m_nType == FACILITY_CITY) {
    const char* newName = newOwner < 64 ? g_aPlayers[newOwner].m_acName : "";
    if (i32(newOwner) != g_iLocalPlayer)
      PostWorldNotice(199, 5000, 0, m_acName, i32(old), newName, i32(newOwner));
    else
      PostWorldNotice(200, 5000, 0, i32(newOwner), m_acName, i32(old));
  }
  m_nOwner = newOwner;
  // Facilities of every type count here, not just cities.
  if (newOwner < 64) ++g_nCapturesByPlayer[newOwner];
  if (m_nType == FACILITY_CITY) TransferDependentFacilities(this, false);
}

static void CaptureFacilities(i32 slot) {
  // Whether a facility is defended is asked only of those an infantry could take (0 not asked
  // yet, 1 defended, 2 open); nothing the loop changes alters the answer for the others.
  static u8 defended[FACILITY_POOL_COUNT];
  // The array is static and would otherwise carry last tick's answers over.
  std::memset(defended, 0, sizeof(defended));
  SetSkillCavalryCity(0);
  FOR_EACH_LIVE_UNIT(u) {
    bool infantry = u->m_nType == UNIT_INFANTRY;
    bool skillArmor = u->m_nType == UNIT_CAVALRY && i32(u->m_nOwner) == g_iLocalPlayer && DoesSkillWantCavalryCity();
    if (!(infantry || skillArmor) || u->m_iBattle >= 0 || !u->IsIdle(slot) || u->IsCarried() || u->m_fStrength <= 0) continue;
    i32 n = 0;
    cFacility** list = nullptr;
    FindFacilitiesWithinRadius(u->m_afPosition, &n, &list, 0.007853982f);
    for (i32 i = 0; i < n; ++i) {
      cFacility* f = list[i];
      i32 fi = g_FacilityPool.IndexOfMemory(f);
      // A facility with a parent cannot be taken by itself.
      if (f->m_hParent != 0 || Rel(u->m_nOwner, f->m_nOwner) >= RELATION_ALLIED) continue;
      if (defended[fi] == 0) defended[fi] = HasAlliedLandUnitNear(f) ? 1 : 2;
      if (defended[fi] == 1) continue;
      // Cavalry captures nothing; it only leaves the city's handle for the skill, and the last one
      // found stands.
      if (!infantry) {
        SetSkillCavalryCity(g_FacilityPool.GetHandle(f));
        continue;
      }
      f->Capture(u->m_nOwner);
      // Marked as defended so that a second infantry cannot take it again in the same tick.
      defended[fi] = 1;
      if (f->CanProduce()) {
        cConstructionFacility* c = static_cast<cConstructionFacility*>(f);
        c->CancelQueueWithRefund();
        c->m_iItem = -1;
      }
      RequestFacilitiesSend();
    }
  }
}

// A count of 0 and a last active time of 0 are what StartBattle takes for a free slot, so the old
// participant handles can stay.
void ResetBattles() {
  for (cBattle& b : g_aBattles) {
    b.m_nCount = 0;
    b.m_iMarkerSlot = -1;
    b.m_nLastActive = 0;
    b.m_nEffectPeriod = 0;
  }
  g_nPlayerBattleTime = 0;
  g_nPlayerFirstAirBattleTime = 0;
  std::memset(g_nBattlesFoughtByPlayer, 0, sizeof(g_nBattlesFoughtByPlayer));
  std::memset(g_nBattlesWonByPlayer, 0, sizeof(g_nBattlesWonByPlayer));
  std::memset(g_nCapturesByPlayer, 0, sizeof(g_nCapturesByPlayer));
  ResetBattleMarkers();
}

void UpdateBattles(i32 slot) {
  ComputeBattleStrengthFactors();
  bool client = IsClient();
  if (!client) CheckBattleEnds(slot);
  ExpireBattleMarkers();
  if (!client) {
    // Every pass binds at least one more unit into a battle or ends the loop; the guard caps the
    // work of a single tick.
    for (i32 guard = 0; guard < 4000; ++guard) {
      JoinNearbyBattles(slot);
      if (!StartBattles(slot)) break;
    }
    LeaveVolunteerPlaneSides(slot);
  }
  ResolveAllBattles(slot);
  if (!client) {
    // The dead go before the second check, which drops their handles and ends decided battles at
    // once. Captures come last because infantry still in a battle cannot take a facility.
    RemoveDeadUnits(slot);
    CheckBattleEnds(slot);
    CaptureFacilities(slot);
  }
  UpdateBattleMarkers();
  DrawBattleOutlines(slot);
  DrawBattleBadges(slot);
}
