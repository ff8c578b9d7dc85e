#pragma once
// Cities, airbases and the construction facilities that build armies.
#include "core/types.h"
#include "world/names.h"
#include "world/pools.h"
#include "world/units.h"

constexpr u32 FACILITY_RECORD_BYTES = 180;
constexpr u32 FACILITY_TYPE_COUNT = 7;
constexpr i32 PRODUCTION_QUEUE_LENGTH = 8;

enum : u8 {
  FACILITY_NONE = 0, FACILITY_CITY = 1, FACILITY_AIRBASE = 2, FACILITY_BARRACKS = 3, FACILITY_SHIPYARD = 4,
  FACILITY_AVIATION_FACTORY = 5, FACILITY_NUCLEAR_BASE = 6,
};

class cFacility : public cEntity {
 public:
  explicit cFacility(u8 type);
  bool IsFacility() const override { return true; }
  virtual void SetPosition(const f32 p[3]);
  virtual void Update(i32 iThreadSlot) { (void)iThreadSlot; }
  virtual void UpdateAlways(i32 iThreadSlot) { (void)iThreadSlot; }
  virtual i32 GetProduction() const { return -1; }
  virtual bool CanProduce() const { return false; }
  void Capture(u8 newOwner);

  static void* operator new(std::size_t, PoolHandle h) noexcept;
  static void operator delete(void* p) noexcept;
  static void operator delete(void*, PoolHandle) noexcept {}

  u8 m_nType;
  u8 m_nFacilityFlags;
  PoolHandle m_hParent = 0;
  i32 m_iMarkerSlot = -1;
  u8 m_nAIOwner = 0;
  u8 m_nDefenceState = 0;
  u32 m_nAIWord = 0;
  f32 m_fAIValue = 0;
  u32 m_nFlashUntil = 0;
  cFacility* m_pGridNext = nullptr;
  char m_acName[32] = {};
  u32 m_nNameHash = 0;
};

class cCity : public cFacility {
 public:
  explicit cCity(u8 type = FACILITY_CITY);
  void Update(i32 iThreadSlot) override;
  i32 m_nPopulation = 0;
  u32 m_nHarbours = 0;
  f32 m_aafHarbours[2][3] = {};
  u16 m_anHarbourPoints[2] = {0, 0};
  u32 m_anAux[4] = {};
  i16 m_aiNeighbours[8];
  i8 m_iAIRegion = 0;
  i8 m_iIncomeBlockedOwner = -1;
};

class cAirstrip : public cFacility {
 public:
  cAirstrip() : cFacility(FACILITY_AIRBASE) {}
};

class cConstructionFacility : public cFacility {
 public:
  explicit cConstructionFacility(u8 type);
  void SetPosition(const f32 p[3]) override;
  i32 GetProduction() const override { return m_iItem; }
  bool CanProduce() const override { return true; }
  void StartProduction(i32 type);
  void EnqueueProduction(i32 type, i32 iThreadSlot);
  void PopProductionQueue();
  u32 GetQueuedCost() const;
  u32 CountProductionItems() const;
  bool CancelQueueWithRefund();
  cUnit* SpawnProducedUnit(i32 iThreadSlot, i32 type);
  // Build days, spawn and the built counter; then, unless told otherwise, the next queued item.
  void StepProduction(i32 iThreadSlot, bool popQueue = true);

  i32 m_iItem = -1;
  f32 m_fDaysLeft = 9999.9f;
  f32 m_afSpawnPoint[3] = {1, 0, 0};
  i8 m_aiQueue[PRODUCTION_QUEUE_LENGTH];
};

class cBarracks : public cConstructionFacility {
 public:
  explicit cBarracks(u8 type = FACILITY_BARRACKS) : cConstructionFacility(type) {}
  void Update(i32 iThreadSlot) override { StepProduction(iThreadSlot); }
};
class cAviationFactory : public cBarracks {
 public:
  cAviationFactory() : cBarracks(FACILITY_AVIATION_FACTORY) {}
};
class cShipyard : public cConstructionFacility {
 public:
  cShipyard() : cConstructionFacility(FACILITY_SHIPYARD) {}
  // Builds and repairs in the same tick: the docked ships below full strength share the yard's rate.
  void Update(i32 iThreadSlot) override;
  bool AddDockedShip(PoolHandle h);  // false when all 8 docks are taken
  void RemoveDockedShip(PoolHandle h);
  // Whether ships below full strength are docked, and their remaining days of repair.
  bool GetRepairBacklog(f32* days) const;
  PoolHandle m_ahDocked[8] = {};
  u16 m_nSeaPoint = 0xFFFF;
  u32 m_anAux[2] = {};
};
class cNuclearBase : public cConstructionFacility {
 public:
  cNuclearBase() : cConstructionFacility(FACILITY_NUCLEAR_BASE) {}
  // Production, arrival and the strike (not on network clients).
  void Update(i32 iThreadSlot) override;
  // The flight and the explosion's growth (every machine).
  void UpdateAlways(i32 iThreadSlot) override;
  void LaunchMissile(const f32 target[3]);
  f32 m_afMissileTarget[3] = {0, 0, 0};
  f32 m_fFlightProgress = 0;  // flying: game hours; exploding: half seconds of the game clock
  u8 m_nMissileState = 0;
  u8 m_nStrikeMark = 0;  // the blast reached full size and the strike has not landed yet
};

struct cFacilityType {
  cAbbreviatedName m_Names;
  f32 m_fCloseDistance;
  f32 m_fFarDistance;
  u8 m_nFlags;
  u8 m_nIcon;
  u8 m_nSmallIcon;
};

extern cFacilityType g_aFacilityTypes[FACILITY_TYPE_COUNT];
extern PoolHandle g_hLastProducedUnit;

void InitFacilityTypes();
cFacility* CreateFacilityAtHandle(u8 type, PoolHandle h);
void LoadLevelFacilities();
void UpdateFacilities(i32 iThreadSlot);
void ClearFacilityPool();

void ReassignFacilitiesOwner(u8 from, u8 to);
u32 CountFacilities(u8 player, u8 type);
void UpdateBarracksFlags();
cFacility* FindFacilityByNameHash(u32 hash);
void ClearFacilityObjectiveMarkers();
void SetAllFacilitiesHidden(bool hidden);
void ClearFacilityRenderSheetPointers(i32 iThreadSlot = 0);
void TransferDependentFacilities(cFacility* city, bool includeOutOfPlay);

inline cFacility* ResolveFacility(PoolHandle h) { return g_FacilityPool.GetByHandle(h); }

#define FOR_EACH_FACILITY(f)                                                     \
  for (i32 f##_i = 0; f##_i <= g_FacilityPool.m_iHighestIndex; ++f##_i)         \
    if (cFacility* f = g_FacilityPool.GetByIndex(f##_i); f != nullptr)
