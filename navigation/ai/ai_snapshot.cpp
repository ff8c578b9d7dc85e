/*
 * Copies the state of the world into one snapshot that the computer players read through the
 * accessors below. TakeAISnapshot fills it and, as its last step, packs the armies with strength
 * into a flat array indexed by owner and by a spatial grid, which AIMarkPackedArmiesNear uses to
 * narrow distance searches. It must run before any accessor gives meaningful data, and
 * ClearAISnapshot empties the units and packed lists again. During a pass the free unit capacity
 * and the nuclear alerts change in the snapshot only; CopyAINuclearAlertsToPlayers carries the
 * alerts back to the live players.
 */
#include "navigation/ai/ai_snapshot.h"

#include <cmath>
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

// The tables are filled with memcpy by the size of these members, so their dimensions must match
// those of the live tables. A facility copy with handle 0 stands for an empty slot.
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
// The packed places grouped by owner run: run r starts at g_anOwnerFirst[r] and ends where run
// r + 1 starts.
i32 g_aiPackedByOwner[UNIT_POOL_COUNT];
i32 g_anOwnerFirst[AI_OWNER_RUNS + 1] = {};

// The grid over the packed positions: 8 cells a side over the cube [-1, 1]^3 the globe fills, a
// run of packed places per army type 1-9 and cell (key type * cells + cell); armies of other types
// or outside the cube are listed apart.
constexpr i32 kGridSide = 8;
constexpr i32 kGridCells = kGridSide * kGridSide * kGridSide;
constexpr f32 kCellSize = 2.0f / f32(kGridSide);
constexpr i32 kGridTypes = 10;
constexpr i32 kGridKeys = kGridTypes * kGridCells;
i32 g_anKeyFirst[kGridKeys + 1] = {};
i32 g_aiByKey[UNIT_POOL_COUNT];
i32 g_aiApart[UNIT_POOL_COUNT];
i32 g_nApart = 0;
// Per type the cells that hold its armies.
i16 g_aiFullCells[kGridTypes][kGridCells];
i32 g_anFullCells[kGridTypes] = {};

// Cells are 0.25 wide: 0.3 gives 1.3 / 0.25 = 5.2, cell 5. The upper edge 1.0 gives 8 and is held
// to 7.
i32 GridCoord(f32 x) {
  const f32 c = (x + 1.0f) / kCellSize;
  return c < 1.0f ? 0 : c >= f32(kGridSide) ? kGridSide - 1 : i32(c);
}

// The army's key, -1 when it is listed apart.
i32 GridKey(const cAIPackedArmy& a) {
  if (a.m_nType < 1 || a.m_nType >= kGridTypes) return -1;
  // Written as a negated range test so that a NaN coordinate also lands in the list apart.
  for (f32 x : a.m_afPos)
    if (!(x >= -1.0f && x <= 1.0f)) return -1;
  // x is the highest digit and z the lowest, the order AIMarkPackedArmiesNear takes the cell apart
  // in. Cells 5, 0, 6 give (5 * 8 + 0) * 8 + 6 = 326, and for type 2 the key is 2 * 512 + 326 =
  // 1350.
  const i32 cell = (GridCoord(a.m_afPos[0]) * kGridSide + GridCoord(a.m_afPos[1])) * kGridSide + GridCoord(a.m_afPos[2]);
  return a.m_nType * kGridCells + cell;
}

// A counting sort of the packed places by key: count, sum up to run starts, then place. It must
// run again whenever the packed array changes, since the runs hold indices into it.
void BuildPackedGrid() {
  static i32 keyOf[UNIT_POOL_COUNT];
  static i32 at[kGridKeys];
  for (i32& f : g_anKeyFirst) f = 0;
  for (i32& f : g_anFullCells) f = 0;
  g_nApart = 0;
  for (i32 k = 0; k < g_nAIPackedArmies; ++k) {
    keyOf[k] = GridKey(g_aAIPackedArmies[k]);
    if (keyOf[k] < 0)
      g_aiApart[g_nApart++] = k;
    else
      ++g_anKeyFirst[keyOf[k] + 1];
  }
  // Counts were stored one place above their key, so the running sum turns them into starts:
  // counts 2, 0, 3 become 0, 2, 2, 5, and an empty run has equal start and end.
  for (i32 i = 1; i <= kGridKeys; ++i) g_anKeyFirst[i] += g_anKeyFirst[i - 1];
  // The placing below advances these cursors, so g_anKeyFirst keeps the run starts.
  for (i32 i = 0; i < kGridKeys; ++i) at[i] = g_anKeyFirst[i];
  for (i32 k = 0; k < g_nAIPackedArmies; ++k)
    if (keyOf[k] >= 0) g_aiByKey[at[keyOf[k]]++] = k;
  for (i32 t = 0; t < kGridTypes; ++t) {
    g_anFullCells[t] = 0;
    for (i32 c = 0; c < kGridCells; ++c)
      if (g_anKeyFirst[t * kGridCells + c + 1] > g_anKeyFirst[t * kGridCells + c]) g_aiFullCells[t][g_anFullCells[t]++] = i16(c);
  }
}

// Packs the snapshot units with strength above zero, then sorts their places into owner runs by
// the same counting method. Within a run the armies stay in order of their pool slots.
void PackSnapshotArmies() {
  g_nAIPackedArmies = 0;
  i32 perRun[AI_OWNER_RUNS] = {};
  for (i32 i = 0; i <= g_SnapshotUnitPool.m_iHighestIndex; ++i) {
    cUnit* u = g_SnapshotUnitPool.GetByIndex(i);
    if (!u || !(u->m_fStrength > 0.0f)) continue;
    cAIPackedArmy& p = g_aAIPackedArmies[g_nAIPackedArmies++];
    p.m_pUnit = u;
    p.m_afPos[0] = u->m_afPosition[0];
    p.m_afPos[1] = u->m_afPosition[1];
    p.m_afPos[2] = u->m_afPosition[2];
    p.m_iSlot = i;
    p.m_nType = u->m_nType;
    p.m_nOwner = u->m_nOwner;
    p.m_bCarried = u->IsCarried() ? 1 : 0;
    // AIOwnerRun has to return a value from 0 to AI_OWNER_RUNS - 1 here, as it indexes the
    // counters directly.
    ++perRun[AIOwnerRun(p.m_nOwner)];
  }
  g_anOwnerFirst[0] = 0;
  for (i32 r = 0; r < AI_OWNER_RUNS; ++r) g_anOwnerFirst[r + 1] = g_anOwnerFirst[r] + perRun[r];
  i32 at[AI_OWNER_RUNS];
  for (i32 r = 0; r < AI_OWNER_RUNS; ++r) at[r] = g_anOwnerFirst[r];
  for (i32 k = 0; k < g_nAIPackedArmies; ++k) g_aiPackedByOwner[at[AIOwnerRun(g_aAIPackedArmies[k].m_nOwner)]++] = k;
  BuildPackedGrid();
}
}  // namespace

// Sets one bit per packed army that may lie within the squared reach of its type. Whole cells are
// marked, so the result can hold armies out of reach and the caller must still test the distance.
// marks needs one word per 64 armies, rounded up: 130 armies take 3 words, and army 70 is bit 6 of
// word 1.
void AIMarkPackedArmiesNear(const f32 target[3], const f32 reach2[32], i32 typeMask, u64* marks) {
  const i32 words = (g_nAIPackedArmies + 63) / 64;
  for (i32 w = 0; w < words; ++w) marks[w] = 0;
  auto mark = [&](i32 k) { marks[k >> 6] |= u64(1) << (k & 63); };
  auto wanted = [&](i32 t) { return t < 32 && ((typeMask >> t) & 1) && reach2[t] > 0.0f; };
  // Armies outside the grid have no cell to rule them out, so they are marked by type alone,
  // whatever their distance.
  for (i32 i = 0; i < g_nApart; ++i)
    if (wanted(g_aAIPackedArmies[g_aiApart[i]].m_nType)) mark(g_aiApart[i]);
  const bool finite = std::isfinite(target[0]) && std::isfinite(target[1]) && std::isfinite(target[2]);
  // A cell is passed over when even its box, grown by far more than any rounding of a position or
  // of a distance, lies at the reach or beyond. Per axis the square of the gap to each layer.
  constexpr f32 kGrow = 1e-4f;
  f32 gap2[3][kGridSide];
  for (i32 a = 0; a < 3; ++a)
    for (i32 i = 0; i < kGridSide; ++i) {
      const f32 boxLo = -1.0f + f32(i) * kCellSize - kGrow, boxHi = -1.0f + f32(i + 1) * kCellSize + kGrow;
      // Zero when the target lies within the layer. For a target at 0.3 and layer 0, which ends at
      // -0.75, the gap is 1.05 less the growth.
      const f32 d = target[a] < boxLo ? boxLo - target[a] : target[a] > boxHi ? target[a] - boxHi : 0.0f;
      gap2[a][i] = d * d;
    }
  for (i32 t = 1; t < kGridTypes; ++t) {
    if (!wanted(t)) continue;
    const i32* first = g_anKeyFirst + t * kGridCells;
    // No two points of the globe lie farther apart than 2: a reach beyond takes every army.
    if (!finite || reach2[t] > 4.0f * 1.001f) {
      for (i32 k = first[0]; k < first[kGridCells]; ++k) mark(g_aiByKey[k]);
      continue;
    }
    for (i32 i = 0; i < g_anFullCells[t]; ++i) {
      const i32 c = g_aiFullCells[t][i];
      const i32 x = c / (kGridSide * kGridSide), y = (c / kGridSide) % kGridSide, z = c % kGridSide;
      // The three squared gaps add up to the squared distance from the target to the nearest point
      // of the box.
      if (gap2[0][x] + gap2[1][y] + gap2[2][z] >= reach2[t]) continue;
      for (i32 k = first[c]; k < first[c + 1]; ++k) mark(g_aiByKey[k]);
    }
  }
}

const cAIPackedArmy* AIPackedArmies(i32* count) {
  *count = g_nAIPackedArmies;
  return g_aAIPackedArmies;
}

// The view points into the static arrays, so it holds only until the next snapshot is taken or
// cleared.
cAIArmiesOfOwner AIArmiesOfOwner(i32 owner) {
  const i32 r = AIOwnerRun(owner);
  return {g_aAIPackedArmies, g_aiPackedByOwner + g_anOwnerFirst[r], g_anOwnerFirst[r + 1] - g_anOwnerFirst[r]};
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
  // Runs over the whole pool rather than to the highest index, so that slots emptied since the
  // last snapshot do not keep their old copy.
  for (u32 i = 0; i < FACILITY_POOL_COUNT; ++i) {
    cAIFacilityCopy& c = s.m_aFacilities[i];
    cFacility* f = g_FacilityPool.GetByIndex(i32(i));
    if (!f) {
      c = cAIFacilityCopy{};
      continue;
    }
    // This writes to the live facility, not to the copy.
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
  // The hour becomes a fraction of the day: day 10 at 18 hours is 10.75.
  s.m_fGameDay = f64(g_Calendar.m_nDay) + f64(g_Calendar.m_fHour) / 24.0;
  s.m_nGameTimeMs = g_GameClock.timeMs;
  s.m_nOperationStartCount = GetWorldOperationStartCount();
  s.m_nFreeUnitCapacity = GetFreeUnitCapacity(false);
  // Has to come after the units were copied, because it reads the snapshot pool.
  PackSnapshotArmies();
}

// Zeroed run starts make each owner run and grid run empty, so the list of full cells can stay as
// it is. The copies of players, relations and facilities are also left in place.
void ClearAISnapshot() {
  ClearUnitAndTaskSnapshot();
  g_nAIPackedArmies = 0;
  for (i32& f : g_anOwnerFirst) f = 0;
  for (i32& f : g_anKeyFirst) f = 0;
  g_nApart = 0;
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
// An index out of range counts as war, whereas the war target flags and relation factors fall back
// to zero.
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
// Whether the facility exists is judged by the snapshot, but the record returned is the live
// pool's slot. Owner, production and the other copied fields should be read from AIFacility to
// agree with the rest of the pass.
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
// Reserves one unit from the capacity noted at the snapshot, so several builds in a pass share one
// limit: with 1 left the first call succeeds and the second returns false.
bool AITakeUnitCapacity() {
  if (g_AISnapshot.m_nFreeUnitCapacity <= 0) return false;
  --g_AISnapshot.m_nFreeUnitCapacity;
  return true;
}
// Changes the snapshot's copy only; a player index out of range is ignored.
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
    // Only the alert bit is carried over; the other flags of the live player keep their present
    // values.
    g_aPlayers[p].m_nFlags = on ? u8(g_aPlayers[p].m_nFlags | PLAYER_FLAG_NUCLEAR_ALERT)
                                : u8(g_aPlayers[p].m_nFlags & ~PLAYER_FLAG_NUCLEAR_ALERT);
  }
}
