#pragma once
// Entities on the globe and the nine army classes.
#include <cstddef>

#include "core/types.h"
#include "world/pools.h"

constexpr u32 ENTITY_RECORD_BYTES = 40;
constexpr u32 UNIT_RECORD_BYTES = 248;
constexpr u32 UNIT_TYPE_COUNT = 10;  // 0 is no type

enum : u8 {
  UNIT_INFANTRY = 1, UNIT_CAVALRY = 2, UNIT_FRIGATE = 3, UNIT_CARRIER = 4, UNIT_BATTLESHIP = 5,
  UNIT_TRANSPORT = 6, UNIT_NUKE_LAUNCHER = 7, UNIT_FIGHTER = 8, UNIT_BOMBER = 9,
};

constexpr u8 OWNER_OUT_OF_PLAY = 127;
constexpr u16 LAND_MASS_UNKNOWN = 0xFFFF;

// Flag bits named where the rules use them.
constexpr u8 ENTITY_A_HIGHLIGHT = 0x04, ENTITY_A_NEAR_CURSOR = 0x08, ENTITY_A_ON_SCREEN = 0x40;
constexpr u8 ENTITY_B_SKIP_UPDATE = 0x01, ENTITY_B_HIDDEN = 0x02;
constexpr u8 UNIT_C_AI_ORDERED = 0x01, UNIT_C_NEAR_FRIENDLY_CITY = 0x02, UNIT_C_PROTOTYPE = 0x04,
             UNIT_C_TASK_STARTED = 0x08, UNIT_C_IN_REGION = 0x10, UNIT_C_JOINED_ALONE = 0x20,
             UNIT_C_WITHDRAWN = 0x40, UNIT_C_STACKED = 0x80;
constexpr u8 UNIT_D_STACKED_NOT_LAST = 0x40, UNIT_D_REMOVE_OFF_SCREEN = 0x80;
constexpr u8 UNIT_E_REFUSES_GROUP_MOVE = 0x04, UNIT_E_SPEED_SCALED = 0x08, UNIT_E_TASK_CHANGED = 0x10,
             UNIT_E_LEFT_BATTLE = 0x20;

class cTask;

#define TELVARO_UNIT_CLONE(C) \
  cUnit* CloneInto(void* m) const override { return ::new (m) C(*this); }

class cEntity {
 public:
  cEntity();
  virtual ~cEntity();
  virtual bool IsUnit() const { return false; }
  virtual bool IsFacility() const { return false; }

  u16 GetLandMassId(i32 iThreadSlot);
  bool IsOnLandMassInList(const u16* ids, i32 count, i32 iThreadSlot);

  f32 m_afPosition[3];
  void* m_pMiniRender;  // the close-up view; never saved
  u16 m_nSeed;
  i16 m_iRoutePoint;
  u16 m_nPoolIndex;
  u16 m_nLandMassId;
  u32 m_nReserved;
  u8 m_nOwner;
  u8 m_nFlagsA;
  u8 m_nFlagsB;
  u8 m_nHighlightKind;
  u8 m_nObjectiveKind;
};

class cUnit : public cEntity {
 public:
  explicit cUnit(u8 type);
  ~cUnit() override;
  bool IsUnit() const override { return true; }
  virtual void Update(i32 iThreadSlot) { (void)iThreadSlot; }
  // A copy of this army, of its own class, built into slot memory of another pool (the snapshot).
  virtual cUnit* CloneInto(void* memory) const = 0;

  static void* operator new(std::size_t) noexcept;
  static void* operator new(std::size_t, PoolHandle h) noexcept;
  static void* operator new(std::size_t, void* place) noexcept { return place; }  // prototypes
  static void operator delete(void* p) noexcept;
  static void operator delete(void*, PoolHandle) noexcept {}
  static void operator delete(void*, void*) noexcept {}

  bool IsPlane() const { return m_nType == UNIT_FIGHTER || m_nType == UNIT_BOMBER; }
  bool IsCarried() const;
  cUnit* GetCargoUnit(i32 iThreadSlot) const;
  // The snapshot forms read an army of the computer players' copy.
  cUnit* GetCargoUnitInSnapshot(i32 iThreadSlot) const;
  bool IsAwaitingPickupInSnapshot(i32 iThreadSlot) const;
  bool IsUnderRepairInSnapshot(i32 iThreadSlot) const;
  void GetRaisedTilePosition(f32 position[3], f32 right[3], f32 up[3], u32 timeMs);
  cUnit* GetAttackTarget() const;
  bool IsIdle(i32 iThreadSlot) const;
  bool IsUnderRepair(i32 iThreadSlot) const;
  i32 GetStrengthPercent() const { return i32(m_fStrength * 100.0f); }
  f32 GetFlashedIntensity() const;
  void NoteTaskStarted(u32 oldType, u32 newType);
  void NoteTaskChanged(u32 oldType, u32 newType);
  cTask* GetTask() const;
  u32 GetTaskType() const;  // 0 when the army has no task
  void TurnTowardsHeading();
  void SetDefaultStackKey();
  void LeaveBattle(i32 iThreadSlot);
  void ChooseStackKeyAmong(cUnit** list, i32 n);

  // Replacing the current task; the new task is made before the old one goes, so a full task
  // pool leaves the army with the task it had.
  bool SetTaskWait(i32 iThreadSlot);
  bool SetTaskFollowPath(i32 iThreadSlot, const struct cRoute& route, f32 speed, u8 purpose);
  bool SetTaskFollowFlightPath(i32 iThreadSlot, const struct cFlightPath& path, f32 speed, u8 purpose);

  f32 m_afTargetHeading[3];
  f32 m_afShownHeading[3];
  u8 m_nType;
  u8 m_nFlagsC;
  u8 m_nFlagsD;
  u8 m_nFlagsE;
  i8 m_iShippingSlot;
  f32 m_fStrength;
  f32 m_fCombatFactor;
  f32 m_fSuppliedStrength;
  i16 m_iBattle;
  u8 m_nBattleSlot;
  u8 m_nStackPosition;
  f32 m_fStackOffset;
  f32 m_fTileAlpha;
  f32 m_fStackFraction;
  f32 m_fStackKey;
  f32 m_fIntensity;
  u32 m_nFlashUntil;
  u32 m_nLastBusyTime;
  u32 m_nNewUntil;
  u16 m_nStackId;
  i8 m_iAICityCount;
  u8 m_nStackSize;
  u8 m_abAIAssignments[42];
  i16 m_iFleet;
  void* m_pPanelMiniRender;  // never saved
  u8 m_abModelFrame[48];
  u8 m_nModelFrameFlags;
  f32 m_fAICounterDays;
  f32 m_fAICounterSlowestDays;
  i16 m_iAIRegion;
  u8 m_nAIActivity;
  u8 m_nAIActivityDetail;
  i16 m_iTask;
  cUnit* m_pGridNext;     // rebuilt every tick
  void* m_pAIOrderRecord;  // valid during a computer-player pass only
};

class cInfantry : public cUnit {
 public:
  cInfantry() : cUnit(UNIT_INFANTRY) {}
  void Update(i32 iThreadSlot) override;
  TELVARO_UNIT_CLONE(cInfantry)
  PoolHandle m_hCarrier = 0;
  f32 m_afShippingDestination[3] = {0, 0, 0};
};
class cCavalry : public cUnit { public: cCavalry() : cUnit(UNIT_CAVALRY) {} TELVARO_UNIT_CLONE(cCavalry) };
class cFrigate : public cUnit { public: cFrigate() : cUnit(UNIT_FRIGATE) {} TELVARO_UNIT_CLONE(cFrigate) u32 m_nSpare = 0; };
class cCarrier : public cUnit { public: cCarrier() : cUnit(UNIT_CARRIER) {} TELVARO_UNIT_CLONE(cCarrier) u32 m_nSpare = 0; };
class cBattleship : public cUnit { public: cBattleship() : cUnit(UNIT_BATTLESHIP) {} TELVARO_UNIT_CLONE(cBattleship) };
class cTransport : public cUnit {
 public:
  cTransport() : cUnit(UNIT_TRANSPORT) {}
  TELVARO_UNIT_CLONE(cTransport)
  PoolHandle m_hCargo = 0;
};
class cNukeLauncher : public cUnit { public: cNukeLauncher() : cUnit(UNIT_NUKE_LAUNCHER) {} TELVARO_UNIT_CLONE(cNukeLauncher) };
class cPlane : public cUnit {
 public:
  explicit cPlane(u8 type) : cUnit(type) {}
  u8 m_nAirComponent = 0;
  u8 m_nPlaneFlags = 0;  // bit 0 unlimited range
  u16 m_nSpare = 0;
};
class cFighter : public cPlane {
 public:
  cFighter() : cPlane(UNIT_FIGHTER) {}
  void Update(i32 iThreadSlot) override;
  TELVARO_UNIT_CLONE(cFighter)
};
class cBomber : public cPlane {
 public:
  cBomber() : cPlane(UNIT_BOMBER) {}
  void Update(i32 iThreadSlot) override;
  TELVARO_UNIT_CLONE(cBomber)
};

// Builds the class of an army type into memory; null for a type outside 1-9.
cUnit* ConstructUnitOfType(void* memory, u8 type);
cUnit* GetUnitPrototype(i32 type);
void GiveUnitPrototypesBackdrops(i32 iThreadSlot);
void DestroyUnit(cUnit* u);

// The computer players' copies of the army and task pools, refreshed before every pass; their
// elements are never destroyed (a refresh overwrites them).
extern cUnitPool g_SnapshotUnitPool;
extern cTaskPool g_SnapshotTaskPool;
void CopyUnitsAndTasksToSnapshot();
void ClearUnitAndTaskSnapshot();

inline PoolHandle GetUnitHandle(const cUnit* u) { return g_UnitPool.GetHandle(u); }
inline cUnit* ResolveUnit(PoolHandle h) { return g_UnitPool.GetByHandle(h); }

// Loops over the live armies in slot order.
#define FOR_EACH_LIVE_UNIT(u)                                                   \
  for (i32 u##_i = 0; u##_i <= g_UnitPool.m_iHighestIndex; ++u##_i)            \
    if (cUnit* u = g_UnitPool.GetByIndex(u##_i); u != nullptr)
