#pragma once
// What an army is doing: a task in the task pool, with a queue of further tasks behind it.
#include <cstddef>

#include "core/types.h"
#include "world/pools.h"
#include "world/routes.h"

enum : u32 {
  TASK_WAIT = 1, TASK_FOLLOW_PATH = 2, TASK_PICKUP_UNIT = 3, TASK_BE_PICKED_UP = 4, TASK_DROP_OFF_UNIT = 5,
  TASK_FOLLOW_FLIGHT_PATH = 6, TASK_ATTACK = 7, TASK_BATTLE = 8, TASK_FOLLOW = 9, TASK_REPAIR = 10,
  TASK_FOLLOW_CLOSELY = 12,
};
constexpr u32 TASK_FLAG_REPLACEABLE = 0x1;
constexpr i16 TASK_NONE = -1;
constexpr u32 TASK_IMAGE_BYTES = 412;

class cUnit;
class cFacility;

#define TELVARO_TASK_CLONE(C) \
  cTask* CloneInto(void* m) const override { return ::new (m) C(*this); }

class cTask {
 public:
  explicit cTask(u32 type) : m_nType(type), m_nFlags(TASK_FLAG_REPLACEABLE), m_iNext(TASK_NONE) {}
  virtual ~cTask();  // deletes the whole queue behind this task
  virtual bool Process(i32 iThreadSlot, cUnit* unit, cTask** replacement) = 0;
  virtual const char* GetName() const { return "cTask"; }
  virtual cTask* GetPathTask() { return nullptr; }
  // A copy of this task, of its own class, built into slot memory of another pool (the snapshot).
  virtual cTask* CloneInto(void* memory) const = 0;

  static void* operator new(std::size_t) noexcept;
  static void* operator new(std::size_t, PoolHandle h) noexcept;
  static void operator delete(void* p) noexcept;
  static void operator delete(void*, PoolHandle) noexcept {}

  u32 m_nType;
  u32 m_nFlags;
  i16 m_iNext;
};

cTask* GetTaskByIndex(i32 index);  // null for -1 or a free slot
i16 GetTaskIndex(const cTask* t);
void DeleteTaskIndex(i16* index);  // deletes the task (and what it owns) and sets the index to -1

class cTaskWait : public cTask {
 public:
  cTaskWait() : cTask(TASK_WAIT) {}
  bool Process(i32, cUnit*, cTask**) override { return false; }
  const char* GetName() const override { return "cTaskWait"; }
  TELVARO_TASK_CLONE(cTaskWait)
};

class cTaskFollowPath : public cTask {
 public:
  cTaskFollowPath() : cTask(TASK_FOLLOW_PATH) {}
  bool Process(i32 iThreadSlot, cUnit* unit, cTask** replacement) override;
  const char* GetName() const override { return "cTaskFollowPath"; }
  TELVARO_TASK_CLONE(cTaskFollowPath)
  cTask* GetPathTask() override { return this; }
  cWorldRoute m_Route;
  f32 m_fSpeed = 1000.0f;
  f32 m_fBudget = 1e7f;
  u8 m_nPurpose = 0;
};

class cTaskFollowFlightPath : public cTask {
 public:
  cTaskFollowFlightPath() : cTask(TASK_FOLLOW_FLIGHT_PATH) {}
  bool Process(i32 iThreadSlot, cUnit* unit, cTask** replacement) override;
  const char* GetName() const override { return "cTaskFollowFlightPath"; }
  TELVARO_TASK_CLONE(cTaskFollowFlightPath)
  cTask* GetPathTask() override { return this; }
  void SetLastWaypoint(const f32 p[3]);
  cFlightPath m_Path;
  f32 m_fSpeed = 1000.0f;
  u16 m_nPathFlags = 0;
  u8 m_nPurpose = 0;
};

// A task that moves through a child path task it owns.
class cTaskCompound : public cTask {
 public:
  explicit cTaskCompound(u32 type) : cTask(type) {}
  ~cTaskCompound() override { DeleteTaskIndex(&m_iChild); }
  cTask* GetPathTask() override { return GetTaskByIndex(m_iChild); }
  i16 m_iChild = TASK_NONE;
};

class cTaskPickupUnit : public cTaskCompound {
 public:
  cTaskPickupUnit() : cTaskCompound(TASK_PICKUP_UNIT) {}
  bool Process(i32 iThreadSlot, cUnit* unit, cTask** replacement) override;
  const char* GetName() const override { return "cTaskPickupUnit"; }
  TELVARO_TASK_CLONE(cTaskPickupUnit)
  PoolHandle m_hPassenger = 0;
  f32 m_afSeaPoint[3] = {0, 0, 0};
  f32 m_afOrderedFrom[3] = {0, 0, 0};
  u32 m_nState = 0;
};

class cTaskBePickedupByUnit : public cTaskCompound {
 public:
  cTaskBePickedupByUnit() : cTaskCompound(TASK_BE_PICKED_UP) {}
  bool Process(i32 iThreadSlot, cUnit* unit, cTask** replacement) override;
  const char* GetName() const override { return "cTaskBePickedupByUnit"; }
  TELVARO_TASK_CLONE(cTaskBePickedupByUnit)
  PoolHandle m_hTransport = 0;
  f32 m_afLandPoint[3] = {0, 0, 0};
  u32 m_nState = 0;
};

class cTaskDropOffUnit : public cTaskCompound {
 public:
  cTaskDropOffUnit() : cTaskCompound(TASK_DROP_OFF_UNIT) {}
  bool Process(i32 iThreadSlot, cUnit* unit, cTask** replacement) override;
  const char* GetName() const override { return "cTaskDropOffUnit"; }
  TELVARO_TASK_CLONE(cTaskDropOffUnit)
  f32 m_afSeaPoint[3] = {0, 0, 0};
  f32 m_afLandPoint[3] = {0, 0, 0};
  f32 m_afFinal[3] = {0, 0, 0};
  u32 m_nState = 0;
};

class cTaskAttack : public cTaskCompound {
 public:
  cTaskAttack() : cTaskCompound(TASK_ATTACK) {}
  bool Process(i32 iThreadSlot, cUnit* unit, cTask** replacement) override;
  const char* GetName() const override { return "cTaskAttack"; }
  TELVARO_TASK_CLONE(cTaskAttack)
  void SetTargetFromPosition(const cUnit* attacker, const cUnit* target, PoolHandle h, f32 speed, f32 standOff,
                             f32 extra);
  void SetTargetWithDirection(const f32 dir[3], PoolHandle h, f32 speed, f32 standOff, f32 extra);
  PoolHandle m_hTarget = 0;
  f32 m_afPlannedTarget[3] = {0, 0, 0};
  f32 m_afPlannedOwn[3] = {0, 0, 0};
  f32 m_afApproach[3] = {0, 0, 0};
  f32 m_fStandOff = 0;
  f32 m_fExtra = 0;
  f32 m_fSpeed = 0;
};

constexpr u8 BATTLE_TASK_RENEWED = 0x1, BATTLE_TASK_ARRIVED = 0x2;
class cTaskBattle : public cTask {
 public:
  cTaskBattle() : cTask(TASK_BATTLE) { m_nFlags = 0; }
  ~cTaskBattle() override { DeleteTaskIndex(&m_iChild); }
  bool Process(i32 iThreadSlot, cUnit* unit, cTask** replacement) override;
  const char* GetName() const override { return "cTaskBattle"; }
  TELVARO_TASK_CLONE(cTaskBattle)
  cTask* GetPathTask() override { return GetTaskByIndex(m_iChild); }
  u16 m_nBattle = 0;
  u8 m_nBattleFlags = 0;
  i16 m_iChild = TASK_NONE;
};

// Keeps its child as a task index, so it survives a save like every other link.
class cTaskFollow : public cTask {
 public:
  cTaskFollow() : cTask(TASK_FOLLOW) {}
  ~cTaskFollow() override { DeleteTaskIndex(&m_iChild); }
  bool Process(i32 iThreadSlot, cUnit* unit, cTask** replacement) override;
  const char* GetName() const override { return "cTaskFollow"; }
  TELVARO_TASK_CLONE(cTaskFollow)
  void SetTarget(PoolHandle h) { m_hTarget = h; }
  i16 m_iChild = TASK_NONE;
  PoolHandle m_hTarget = 0;
  f32 m_afPlannedTarget[3] = {0, 0, 0};
  f32 m_afPlannedOwn[3] = {0, 0, 0};
};

class cTaskRepair : public cTaskCompound {
 public:
  cTaskRepair() : cTaskCompound(TASK_REPAIR) {}
  ~cTaskRepair() override;  // a docked ship leaves its dock
  void SetFacilityAndUnit(PoolHandle shipyard, PoolHandle ship);
  bool Process(i32 iThreadSlot, cUnit* unit, cTask** replacement) override;
  const char* GetName() const override { return "cTaskRepair"; }
  TELVARO_TASK_CLONE(cTaskRepair)
  PoolHandle m_hShipyard = 0;
  PoolHandle m_hRepaired = 0;
  u32 m_nState = 0;
};

class cTaskFollowClosely : public cTask {
 public:
  cTaskFollowClosely() : cTask(TASK_FOLLOW_CLOSELY) {}
  bool Process(i32 iThreadSlot, cUnit* unit, cTask** replacement) override;
  const char* GetName() const override { return "cTaskFollowClosely"; }
  TELVARO_TASK_CLONE(cTaskFollowClosely)
  void SetTarget(PoolHandle h) { m_hTarget = h; }
  PoolHandle m_hTarget = 0;
};

// A task image: the documented record bytes of a task (from the computer players, a peer or a file).
struct cTaskImage {
  u8 m_abBytes[TASK_IMAGE_BYTES];
};

u32 GetTaskSize(u32 type);
cTask* ConstructTaskOfType(u32 type, void* memory);  // null for a type without a class
cTask* CreateTask(u32 type);
// Builds a live task from an image; links and children start empty; an image naming a battle
// beyond the table or a route vertex beyond the map is refused.
cTask* CreateTaskCopy(u32 type, const cTaskImage* source);
cTask* CreateTaskAtHandle(u32 type, PoolHandle h, const cTaskImage* source);

void GiveTaskWait(cUnit* unit);
void SetOrAppendUnitTask(cUnit* unit, cTask* task, bool append);
// One tick of an army's task: runs it, then replaces it or starts the queue.
void StepUnitTask(i32 iThreadSlot, cUnit* unit);

cTask* MakePathTaskToPoint(cUnit* unit, const f32 dest[3], f32 speedLimit, bool queued, bool* ready, i32 iThreadSlot);
cTask* MakeDirectPathTask(cUnit* unit, const f32 dest[3], i32 iThreadSlot);
void GiveUnitMoveTaskOrWait(i32 iThreadSlot, cUnit* unit, const f32 dest[3], bool append);
void GiveTaskBattle(i32 iThreadSlot, cUnit* unit, u16 battle, bool spareIdleFliers);

// Loading, landing and repair orders. A pick-up pairs a transport (type 6) with an infantry at a
// coast vertex (-1: the best meeting vertex); a drop-off lands the cargo nearest the destination.
bool GiveTasksPickupUnit(cUnit* transport, cUnit* passenger, i32 meetingVertex, bool append, i32 iThreadSlot);
bool GiveTaskDropOffUnit(cUnit* transport, const f32 dest[3], f32 landingPoint[3], bool append, i32 iThreadSlot);
void GiveTaskRepair(i32 iThreadSlot, cUnit* ship, cFacility* shipyard);

// Game hours of the tick times the type's speed, in radians.
f32 ComputeUnitStep(f32 speed);
