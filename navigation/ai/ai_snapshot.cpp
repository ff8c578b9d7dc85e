#include "navigation/ai/ai_snapshot.h"

#include <cstring>

#include "core/clocks.h"
#include "world/army_manager.h"
#include "world/battles.h"
#include "world/calendar.h"
#include "world/diplomacy.h"
#include "world/facilities.h"
#include "world/players.h"
#include "world/tasks.h"
#include "world/units.h"
#include "world/world_links.h"

namespace {
constexpr u8 PLAYER_FLAG_NUCLEAR_ALERT = 0x40;

struct cAISnapshot {
  cPlayer m_aPlayers[PLAYER_COUNT];
  u8 m_aRelations[64][64];
  u32 m_aWarTargetFlags[64][64];
  f32 m_aRelationFactors[3][4];
  cAIFacilityCopy m_aFacilities[FACILITY_POOL_COUNT];
  i32 m_iHighestFacility;
  i32 m_iLocalPlayer;
  f64 m_fGameDay;
  u32 m_nGameTimeMs;
  u32 m_nOperationStartCount;
  i32 m_nFreeUnitCapacity;
};
cAISnapshot g_AISnapshot;
}  // namespace

namespace {
cAIPackedArmy g_aAIPackedArmies[UNIT_POOL_COUNT];
i32 g_nAIPackedArmies = 0;

void PackSnapshotArmies() {
  g_nAIPackedArmies = 0;
  for (i32 i = 0; i <= g_SnapshotUnitPool.m_iHighestIndex; ++i) {
    cUnit* u = g_SnapshotUnitPool.GetByIndex(i);
    if (!u || !(u->m_fStrength > 0.0f)) continue;
    cAIPackedArmy& p = g_aAIPackedArmies[g_nAIPackedArmies++];
    p.m_pUnit = u;
    p.m_afPos[0] = u->m_afPosition[0];
    p.m_afPos[1] = u->m_afPosition[1];
    p.m_afPos[2] = u->m_afPosition[2];
    p.m_nType = u->m_nType;
    p.m_nOwner = u->m_nOwner;
    p.m_bCarried = u->IsCarried() ? 1 : 0;
  }
}
}  // namespace

const cAIPackedArmy* AIPackedArmies(i32* count) {
  *count = g_nAIPackedArmies;
  return g_aAIPackedArmies;
}

void TakeAISnapshot() {
  cAISnapshot& s = g_AISnapshot;
  CopyUnitsAndTasksToSnapshot();
  // The copies' pointers name live objects of the main thread: the pass must never follow them.
  for (i32 i = 0; i <= g_SnapshotUnitPool.m_iHighestIndex; ++i) {
    if (cUnit* u = g_SnapshotUnitPool.GetByIndex(i)) {
      u->m_pGridNext = nullptr;
      u->m_pMiniRender = nullptr;
      u->m_pPanelMiniRender = nullptr;
      u->m_pAIOrderRecord = nullptr;
    }
  }
  // The battle estimator fills the estimates of these copies during the pass.
  for (u32 b = 0; b < BATTLE_COUNT; ++b) g_aSnapshotBattles[b] = g_aBattles[b];
  for (u32 p = 0; p < PLAYER_COUNT; ++p) s.m_aPlayers[p] = g_aPlayers[p];
  std::memcpy(s.m_aRelations, g_aRelations, sizeof(s.m_aRelations));
  std::memcpy(s.m_aWarTargetFlags, g_aWarTargetFlags, sizeof(s.m_aWarTargetFlags));
  std::memcpy(s.m_aRelationFactors, g_aRelationFactors, sizeof(s.m_aRelationFactors));
  s.m_iHighestFacility = g_FacilityPool.m_iHighestIndex;
  for (u32 i = 0; i < FACILITY_POOL_COUNT; ++i) {
    cAIFacilityCopy& c = s.m_aFacilities[i];
    cFacility* f = g_FacilityPool.GetByIndex(i32(i));
    if (!f) {
      c = cAIFacilityCopy{};
      continue;
    }
    f->m_nAIOwner = f->m_nOwner;
    c.m_hHandle = g_FacilityPool.GetHandle(f);
    c.m_hParent = f->m_hParent;
    c.m_iItem = f->GetProduction();
    c.m_nPopulation = f->m_nType == FACILITY_CITY ? static_cast<cCity*>(f)->m_nPopulation : 0;
    c.m_nType = f->m_nType;
    c.m_nOwner = f->m_nOwner;
    c.m_nFlags = f->m_nFacilityFlags;
    c.m_nMissileState = f->m_nType == FACILITY_NUCLEAR_BASE ? static_cast<cNuclearBase*>(f)->m_nMissileState : 0;
  }
  s.m_iLocalPlayer = g_iLocalPlayer;
  s.m_fGameDay = f64(g_Calendar.m_nDay) + f64(g_Calendar.m_fHour) / 24.0;
  s.m_nGameTimeMs = g_GameClock.timeMs;
  s.m_nOperationStartCount = GetWorldOperationStartCount();
  s.m_nFreeUnitCapacity = GetFreeUnitCapacity(false);
  PackSnapshotArmies();
}

void ClearAISnapshot() {
  ClearUnitAndTaskSnapshot();
  g_nAIPackedArmies = 0;
}

cUnit* AIUnitByIndex(i32 slot) { return g_SnapshotUnitPool.GetByIndex(slot); }
cUnit* AIUnitByHandle(PoolHandle h) { return g_SnapshotUnitPool.GetByHandle(h); }
PoolHandle AIUnitHandle(const cUnit* u) { return g_SnapshotUnitPool.GetHandle(u); }
i32 AIUnitSlot(const cUnit* u) { return g_SnapshotUnitPool.IndexOfMemory(u); }
i32 AIUnitHighestIndex() { return g_SnapshotUnitPool.m_iHighestIndex; }
cTask* AITaskByIndex(i32 index) { return g_SnapshotTaskPool.GetByIndex(index); }

const cBattle* AIBattle(i32 b) { return b >= 0 && b < i32(BATTLE_COUNT) ? &g_aSnapshotBattles[b] : nullptr; }
const cPlayer* AIPlayer(i32 p) { return p >= 0 && p < 64 ? &g_AISnapshot.m_aPlayers[p] : nullptr; }
u8 AIPlayerKind(i32 p) { return p >= 0 && p < 64 ? g_AISnapshot.m_aPlayers[p].m_nKind : u8(PLAYER_NONE); }
u8 AIRelation(i32 a, i32 b) {
  return a >= 0 && a < 64 && b >= 0 && b < 64 ? g_AISnapshot.m_aRelations[a][b] : u8(RELATION_WAR);
}
u32 AIWarTargetFlags(i32 a, i32 b) {
  return a >= 0 && a < 64 && b >= 0 && b < 64 ? g_AISnapshot.m_aWarTargetFlags[a][b] : 0u;
}
f32 AIRelationFactor(i32 row, i32 rel) {
  return row >= 0 && row < 3 && rel >= 0 && rel < 4 ? g_AISnapshot.m_aRelationFactors[row][rel] : 0.0f;
}
const cAIFacilityCopy* AIFacility(i32 slot) {
  if (slot < 0 || slot >= i32(FACILITY_POOL_COUNT) || g_AISnapshot.m_aFacilities[slot].m_hHandle == 0) return nullptr;
  return &g_AISnapshot.m_aFacilities[slot];
}
const cFacility* AIFacilityRecord(i32 slot) {
  if (!AIFacility(slot)) return nullptr;
  return static_cast<const cFacility*>(g_FacilityPool.SlotMemory(u32(slot)));
}
i32 AIFacilityHighestIndex() { return g_AISnapshot.m_iHighestFacility; }
i32 AILocalPlayer() { return g_AISnapshot.m_iLocalPlayer; }
f64 AIGameDay() { return g_AISnapshot.m_fGameDay; }
u32 AIGameTimeMs() { return g_AISnapshot.m_nGameTimeMs; }
u32 AIOperationStartCount() { return g_AISnapshot.m_nOperationStartCount; }
i32 AIFreeUnitCapacity() { return g_AISnapshot.m_nFreeUnitCapacity; }
bool AITakeUnitCapacity() {
  if (g_AISnapshot.m_nFreeUnitCapacity <= 0) return false;
  --g_AISnapshot.m_nFreeUnitCapacity;
  return true;
}
void AISetNuclearAlert(i32 p, bool on) {
  if (p < 0 || p >= 64) return;
  u8& f = g_AISnapshot.m_aPlayers[p].m_nFlags;
  f = on ? u8(f | PLAYER_FLAG_NUCLEAR_ALERT) : u8(f & ~PLAYER_FLAG_NUCLEAR_ALERT);
}
bool AINuclearAlert(i32 p) {
  return p >= 0 && p < 64 && (g_AISnapshot.m_aPlayers[p].m_nFlags & PLAYER_FLAG_NUCLEAR_ALERT) != 0;
}
bool AIIsCityInPlay(i32 slot) {
  const cAIFacilityCopy* c = AIFacility(slot);
  return c && c->m_nType == FACILITY_CITY && c->m_nOwner != OWNER_OUT_OF_PLAY;
}

// The replay copies the snapshot's nuclear alarms into the live players.
void CopyAINuclearAlertsToPlayers() {
  for (u32 p = 0; p < PLAYER_COUNT; ++p) {
    const bool on = (g_AISnapshot.m_aPlayers[p].m_nFlags & PLAYER_FLAG_NUCLEAR_ALERT) != 0;
    g_aPlayers[p].m_nFlags = on ? u8(g_aPlayers[p].m_nFlags | PLAYER_FLAG_NUCLEAR_ALERT)
                                : u8(g_aPlayers[p].m_nFlags & ~PLAYER_FLAG_NUCLEAR_ALERT);
  }
}
