/*
 * Keeps the facilities of the map: pays city income, builds and repairs armies, and sets up a
 * level's places. Facilities live in g_FacilityPool at slots named by their handles, and refer to
 * their parent by handle. Each tick UpdateFacilities runs Update, except on network clients, and
 * then UpdateAlways on all machines. Barracks, aviation factories and shipyards produce through
 * StepProduction, which counts down m_iItem and draws the next order from m_aiQueue.
 * LoadLevelFacilities must place the facilities before it changes owners, and settle the owners
 * before it derives the barracks flags.
 */
#include "world/facilities.h"

#include <cstring>
#include <new>

#include "core/clocks.h"
#include "navigation/distance_tables.h"
#include "world/army_manager.h"
#include "world/calendar.h"
#include "world/diplomacy.h"
#include "world/placement.h"
#include "world/players.h"
#include "world/spatial_grids.h"
#include "world/unit_types.h"
#include "world/vec3_local.h"
#include "world/world_links.h"

// Objects are constructed in place in pool slots, so a class that outgrows its slot must stop the
// build here rather than overwrite its neighbour.
static_assert(sizeof(cCity) <= FACILITY_MEMORY_SLOT_BYTES, "facility slot too small");
static_assert(sizeof(cShipyard) <= FACILITY_MEMORY_SLOT_BYTES, "facility slot too small");
static_assert(sizeof(cNuclearBase) <= FACILITY_MEMORY_SLOT_BYTES, "facility slot too small");

cFacilityType g_aFacilityTypes[FACILITY_TYPE_COUNT];
PoolHandle g_hLastProducedUnit = 0;

cFacility* ConstructFacilityForPool(u8 type, void* m);  // save_codecs.cpp

cFacility::cFacility(u8 type) : m_nType(type), m_nFacilityFlags(0) {}

void* cFacility::operator new(std::size_t, PoolHandle h) noexcept { return g_FacilityPool.AllocateAtHandle(h); }
void cFacility::operator delete(void* p) noexcept { g_FacilityPool.Free(p); }

void cFacility::SetPosition(const f32 p[3]) {
  Copy3(m_afPosition, p);
  Normalise3(m_afPosition);
}

cCity::cCity(u8 type) : cFacility(type) {
  for (i16& n : m_aiNeighbours) n = -1;
}

void cCity::Update(i32) {
  // Players out of play (never placed, or eliminated) earn nothing, from cities or otherwise.
  if (m_nOwner >= PLAYER_COUNT || i32(m_nOwner) == m_iIncomeBlockedOwner || !IsPlayerInPlay(m_nOwner)) return;
  cPlayer& p = g_aPlayers[m_nOwner];
  // With time scale and income factor both 1, a population of 100000 adds about 22.8 funds per
  // clock second.
  p.m_fFunds += f32(m_nPopulation) * g_GameClock.dtSeconds * g_Calendar.m_fTimeScale * 0.0002283105f * p.m_fIncomeFactor;
}

cConstructionFacility::cConstructionFacility(u8 type) : cFacility(type) {
  for (i8& q : m_aiQueue) q = -1;
}

void cConstructionFacility::SetPosition(const f32 p[3]) {
  cFacility::SetPosition(p);
  // The default spawn point is offset from the position the base call has just normalised, so that
  // call comes first; a placement record may replace the point afterwards.
  Set3(m_afSpawnPoint, m_afPosition[0] + 0.005f, m_afPosition[1] - 0.005f, m_afPosition[2] + 0.005f);
  Normalise3(m_afSpawnPoint);
}

void cConstructionFacility::StartProduction(i32 t) {
  m_iItem = t;
  m_fDaysLeft = IsValidUnitType(t) ? f32(g_aUnitTypes[t].m_nBuildDays) : 0.0f;
}

void cConstructionFacility::EnqueueProduction(i32 t, i32) {
  NotifyArmyQueued(this, t);
  if (!IsValidUnitType(t)) return;
  if (m_iItem == -1) {
    StartProduction(t);
    return;
  }
  for (i8& q : m_aiQueue)
    if (q < 0) {
      q = i8(t);
      return;
    }
}

void cConstructionFacility::PopProductionQueue() {
  if (m_aiQueue[0] <= 0) return;
  StartProduction(m_aiQueue[0]);
  // The front item was started above, so the rest move up one: 3, 5, -1 becomes 5, -1, -1. The
  // shift leaves the last entry as it was, hence the -1 written after it.
  for (i32 i = 0; i + 1 < PRODUCTION_QUEUE_LENGTH; ++i) m_aiQueue[i] = m_aiQueue[i + 1];
  m_aiQueue[PRODUCTION_QUEUE_LENGTH - 1] = -1;
}

// Sums the waiting orders only. The item under construction is left out, so CancelQueueWithRefund
// neither stops it nor pays it back.
u32 cConstructionFacility::GetQueuedCost() const {
  u32 sum = 0;
  for (i8 q : m_aiQueue)
    if (q > 0 && q <= 9) sum += u32(g_aUnitTypes[q].m_nCost);
  return sum;
}

u32 cConstructionFacility::CountProductionItems() const {
  u32 n = m_iItem >= 0 ? 1 : 0;
  for (i8 q : m_aiQueue) n += q >= 1;
  return n;
}

bool cConstructionFacility::CancelQueueWithRefund() {
  u32 sum = GetQueuedCost();
  for (i8& q : m_aiQueue) q = -1;
  if (m_nOwner < PLAYER_COUNT) g_aPlayers[m_nOwner].m_fFunds += f32(sum);
  return sum > 0;
}

cUnit* cConstructionFacility::SpawnProducedUnit(i32 slot, i32 t) {
  cUnit* u = CreateUnit(slot, t);
  if (!u) return nullptr;
  Copy3(u->m_afPosition, m_afSpawnPoint);
  Normalise3(u->m_afPosition);
  u->m_nOwner = m_nOwner;
  u->m_nNewUntil = g_GameClock.timeMs + 10000;
  if (i32(m_nOwner) == g_iLocalPlayer) PlayWorldSound(24, 1.0f, 1.0f);
  return u;
}

void cConstructionFacility::StepProduction(i32 slot, bool popQueue) {
  if (m_iItem >= 1 && m_iItem <= 9) {
    // At time scale 1 a clock second takes off a twelfth of a day, so a unit of 5 build days needs
    // 60 seconds.
    m_fDaysLeft -= g_GameClock.dtSeconds * g_Calendar.m_fTimeScale * 0.083333336f;
    if (m_fDaysLeft <= 0) {
      i32 t = m_iItem;
      // If no unit can be created, m_iItem stays set with no days left, and the spawn is tried
      // again on the next tick.
      if (cUnit* u = SpawnProducedUnit(slot, t)) {
        SelectLocalProducedArmy(slot, this, u);
        if (m_nOwner < PLAYER_COUNT) ++g_aPlayers[m_nOwner].m_anBuilt[t];
        m_iItem = -1;
        g_hLastProducedUnit = g_UnitPool.GetHandle(u);
      }
    }
  }
  // cShipyard::Update passes false and takes the next order itself once its repairs are done.
  if (popQueue && m_iItem < 1) PopProductionQueue();
}

bool cShipyard::AddDockedShip(PoolHandle h) {
  for (PoolHandle& d : m_ahDocked)
    if (d == 0) {
      d = h;
      return true;
    }
  return false;
}

void cShipyard::RemoveDockedShip(PoolHandle h) {
  for (PoolHandle& d : m_ahDocked)
    if (d == h && h != 0) {
      d = 0;
      return;
    }
}

bool cShipyard::GetRepairBacklog(f32* days) const {
  f32 sum = 0;
  bool any = false;
  for (PoolHandle h : m_ahDocked) {
    const cUnit* u = h ? g_UnitPool.GetByHandle(h) : nullptr;
    if (!u || !(u->m_fStrength < 1.0f) || !IsValidUnitType(u->m_nType)) continue;
    // Half the build days buy a full repair: 10 build days at strength 0.6 give 10 * 0.4 * 0.5 = 2
    // days. This matches Update, where strength returns at twice the build rate, and the sum holds
    // for several ships because they share that rate.
    sum += f32(g_aUnitTypes[u->m_nType].m_nBuildDays) * (1.0f - u->m_fStrength) * 0.5f;
    any = true;
  }
  if (days) *days = sum;
  return any;
}

void cShipyard::Update(i32 slot) {
  StepProduction(slot, false);
  cUnit* listed[8];
  i32 n = 0;
  for (PoolHandle& h : m_ahDocked) {
    if (h == 0) continue;
    cUnit* u = g_UnitPool.GetByHandle(h);
    if (!u) {
      h = 0;
      continue;
    }
    if (u->m_fStrength < 1.0f && IsValidUnitType(u->m_nType)) listed[n++] = u;
  }
  if (n > 0) {
    // Ships are counted before their owners' funds are checked, so an unpaid share is not passed
    // on to the others. Two listed ships of 10 build days each gain about 0.0083 strength per
    // second at time scale 1.
    const f32 share = g_GameClock.dtSeconds * g_Calendar.m_fTimeScale * 0.16666667f / f32(n);
    for (i32 i = 0; i < n; ++i) {
      cUnit* u = listed[i];
      const cUnitType& ty = g_aUnitTypes[u->m_nType];
      if (ty.m_nBuildDays <= 0 || u->m_nOwner >= PLAYER_COUNT) continue;
      f32 gain = share / f32(ty.m_nBuildDays);
      // The last step pays only for the strength it brings up to full.
      if (gain > 1.0f - u->m_fStrength) gain = 1.0f - u->m_fStrength;
      // A repair from 0 to full strength would cost half the unit's price; 0.1 of strength on a
      // cost of 200 takes 10.
      const f32 price = f32(ty.m_nCost) * gain * 0.5f;
      cPlayer& owner = g_aPlayers[u->m_nOwner];
      if (!(owner.m_fFunds > price)) continue;  // an owner short of money waits in the dock
      owner.m_fFunds -= price;
      u->m_fStrength = u->m_fStrength + gain >= 1.0f ? 1.0f : u->m_fStrength + gain;
    }
  }
  if (m_iItem < 1) PopProductionQueue();
}

namespace {
struct cFacilityTypeRow {
  const char* names[3];
  f32 closeD, farD;
  u8 flags, icon, smallIcon;
};
// Rows are indexed by facility type, so their order must follow the FACILITY_ values.
const cFacilityTypeRow kFacilityTypes[FACILITY_TYPE_COUNT] = {
    {{"Facility type None", "type none", "none"}, 200, 0, 0, 8, 8},
    {{"City", "Cty", "Ci"}, 150, 600, 0, 8, 8},
    {{"Airbase", "Airbs", "Arb"}, 400, 0, 1, 9, 8},
    {{"Barracks", "Barcks", "Bar"}, 100, 0, 1, 10, 9},
    {{"Shipyard", "Shpyrd", "Shp"}, 200, 0, 1, 12, 11},
    {{"Aviation factory", "Aviatn fct", "Avi"}, 150, 0, 1, 11, 10},
    {{"Nuclear base", "Nuclr bse", "Nuke"}, 230, 0, 1, 13, 12},
};
}  // namespace

void InitFacilityTypes() {
  for (u32 t = 0; t < FACILITY_TYPE_COUNT; ++t) {
    cFacilityType& f = g_aFacilityTypes[t];
    char* names[3] = {f.m_Names.full, f.m_Names.shortened, f.m_Names.brief};
    for (i32 k = 0; k < 3; ++k) {
      // strncpy writes no terminator when the text fills all 31 bytes, so the last byte is set by
      // hand.
      std::strncpy(names[k], kFacilityTypes[t].names[k], 31);
      names[k][31] = 0;
    }
    f.m_fCloseDistance = kFacilityTypes[t].closeD;
    f.m_fFarDistance = kFacilityTypes[t].farD;
    f.m_nFlags = kFacilityTypes[t].flags;
    f.m_nIcon = kFacilityTypes[t].icon;
    f.m_nSmallIcon = kFacilityTypes[t].smallIcon;
    f.m_Names.MeasureWidths();
  }
}

cFacility* CreateFacilityAtHandle(u8 type, PoolHandle h) {
  if (type > FACILITY_NUCLEAR_BASE) return nullptr;
  void* m = g_FacilityPool.AllocateAtHandle(h);
  if (!m) return nullptr;
  cFacility* f = ConstructFacilityForPool(type, m);
  f->m_nPoolIndex = u16(HandleIndex(h));
  return f;
}

void cFacilityPool::Clear() {
  for (i32 i = 0; i <= m_iHighestIndex && i < i32(FACILITY_POOL_COUNT); ++i)
    if (cFacility* f = GetByIndex(i)) f->~cFacility();
  ClearSlotWords();
}

void ClearFacilityPool() {
  g_FacilityPool.Clear();
  ClearFacilityGrid();
}

void LoadLevelFacilities() {
  g_FacilityPool.ClearSlotWords();
  ClearFacilityGrid();
  LoadFacilityPlacementFile("world");
  if (const char* stem = GetCurrentPlacementStem()) LoadFacilityOwnerFile(stem);
  UpdateBarracksFlags();
  // The distance tables belong to the map and its points; a failed load keeps what they held.
  ResetDistanceTableCache();
  LoadStaticDistanceData();
}

static bool IsNetworkClientHere() { return IsWorldNetClient(); }

void UpdateFacilities(i32 slot) {
  if (!IsNetworkClientHere()) {
    FOR_EACH_FACILITY(f) {
      if (f->m_nOwner != OWNER_OUT_OF_PLAY && !(f->m_nFlagsB & ENTITY_B_SKIP_UPDATE)) f->Update(slot);
    }
  }
  // UpdateAlways ignores ENTITY_B_SKIP_UPDATE and comes second, so it sees the state Update has
  // just left, such as a missile that began to explode.
  FOR_EACH_FACILITY(f) {
    if (f->m_nOwner != OWNER_OUT_OF_PLAY) f->UpdateAlways(slot);
  }
}

void ReassignFacilitiesOwner(u8 from, u8 to) {
  FOR_EACH_FACILITY(f) {
    if (f->m_nOwner != OWNER_OUT_OF_PLAY && f->m_nOwner == from) f->m_nOwner = to;
  }
}

u32 CountFacilities(u8 player, u8 type) {
  u32 n = 0;
  FOR_EACH_FACILITY(f) { n += f->m_nOwner != OWNER_OUT_OF_PLAY && f->m_nOwner == player && f->m_nType == type; }
  return n;
}

// Two passes are needed: with one, clearing a parent could wipe the flag that a barracks earlier
// in the pool had just set on it. Barracks out of play set nothing.
void UpdateBarracksFlags() {
  FOR_EACH_FACILITY(f) {
    if (f->m_nOwner != OWNER_OUT_OF_PLAY) f->m_nFacilityFlags &= ~0x02;
  }
  FOR_EACH_FACILITY(f) {
    if (f->m_nOwner == OWNER_OUT_OF_PLAY || f->m_nType != FACILITY_BARRACKS) continue;
    if (cFacility* p = ResolveFacility(f->m_hParent)) p->m_nFacilityFlags |= 0x02;
  }
}

cFacility* FindFacilityByNameHash(u32 hash) {
  FOR_EACH_FACILITY(f) {
    if (f->m_nNameHash == hash) return f;
  }
  return nullptr;
}

void ClearFacilityObjectiveMarkers() {
  FOR_EACH_FACILITY(f) {
    if (f->m_nOwner != OWNER_OUT_OF_PLAY) f->m_nObjectiveKind = 0;
  }
}

void SetAllFacilitiesHidden(bool hidden) {
  FOR_EACH_FACILITY(f) {
    if (hidden) f->m_nFlagsB |= ENTITY_B_HIDDEN;
    else f->m_nFlagsB &= ~ENTITY_B_HIDDEN;
  }
}

void ClearFacilityRenderSheetPointers(i32) {
  FOR_EACH_FACILITY(f) { f->m_pMiniRender = nullptr; }
}

void TransferDependentFacilities(cFacility* city, bool includeOutOfPlay) {
  if (!city) return;
  PoolHandle h = g_FacilityPool.GetHandle(city);
  FOR_EACH_FACILITY(f) {
    if (f->m_hParent != h || (!includeOutOfPlay && f->m_nOwner == OWNER_OUT_OF_PLAY)) continue;
    f->m_nOwner = city->m_nOwner;
    // The new owner does not inherit the item under construction, but the waiting orders stay in
    // the queue.
    if (f->CanProduce()) static_cast<cConstructionFacility*>(f)->m_iItem = -1;
  }
}
