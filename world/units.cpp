/*
 * Builds, copies and destroys the armies that live in the slots of g_UnitPool, and keeps each
 * one's link to its current task. Armies hold their task by index and each other by handle, so
 * both are looked up on use. The task setters install a new task through ReplaceUnitTask. The
 * computer players read a second pair of pools, which CopyUnitsAndTasksToSnapshot fills slot for
 * slot so that the same indexes and handles work there. The prototypes, one army per type, lie
 * outside the pool in static memory.
 */
#include "world/units.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "core/clocks.h"
#include "core/math_random.h"
#include "navigation/auto_shipping.h"
#include "world/army_manager.h"
#include "world/battles.h"
#include "world/routes.h"
#include "world/spatial_grids.h"
#include "world/tasks.h"
#include "world/unit_types.h"
#include "world/vec3_local.h"
#include "world/world_links.h"

cUnitPool g_UnitPool;
cTaskPool g_TaskPool;
cFacilityPool g_FacilityPool;
cUnitPool g_SnapshotUnitPool;
cTaskPool g_SnapshotTaskPool;

// Slots have one size for all classes. cInfantry adds the most fields of its own, and fighters and
// bombers add none to cPlane.
static_assert(sizeof(cInfantry) <= UNIT_MEMORY_SLOT_BYTES, "army slot too small");
static_assert(sizeof(cPlane) <= UNIT_MEMORY_SLOT_BYTES, "army slot too small");

cEntity::cEntity() {
  // Positions lie on the unit globe, so the default is a surface point, not the centre. The
  // default headings of cUnit are at right angles to it.
  Set3(m_afPosition, 1, 0, 0);
  m_pMiniRender = nullptr;
  m_nSeed = u16(RandomDraw());
  m_iRoutePoint = -1;
  m_nLandMassId = 0;
  m_nReserved = 0;
  // Flag bytes start clear: their owners set the marks they need every tick.
  m_nOwner = 0;
  m_nFlagsA = 0;
  m_nFlagsB = 0;
  m_nHighlightKind = 0;
  m_nObjectiveKind = 0;
}

cEntity::~cEntity() {
  ReleaseEntityCloseUp(m_pMiniRender);
  m_pMiniRender = nullptr;
}

u16 cEntity::GetLandMassId(i32 iThreadSlot) {
  // 0 means not looked up yet, LAND_MASS_UNKNOWN means looked up without success. Both results are
  // kept, so a failed search is not repeated until the field is set back to 0.
  if (m_nLandMassId == 0) {
    u16 id = LAND_MASS_UNKNOWN;
    // With no coast known the id stays unknown rather than indexing a missing edge.
    if (!FindWorldLandMass(m_afPosition, &id, iThreadSlot) || id == 0) id = LAND_MASS_UNKNOWN;
    m_nLandMassId = id;
  }
  return m_nLandMassId;
}

bool cEntity::IsOnLandMassInList(const u16* ids, i32 count, i32 iThreadSlot) {
  // An unknown land mass is an ordinary id here: it matches just when the list itself holds
  // LAND_MASS_UNKNOWN.
  u16 id = GetLandMassId(iThreadSlot);
  for (i32 i = 0; i < count; ++i)
    if (ids[i] == id) return true;
  return false;
}

// The stack key is base plus slope times a fraction from 0 to 1, which gives the types bands: type
// 1 gets 0 to 0.4, type 2 gets 0.4 to 0.7. A slope of 0 pins type 5 at 0.82 and type 7 at 0.88.
static const f32 kStackBase[10] = {0, 0, 0.4f, 0.7f, 0.76f, 0.82f, 0.82f, 0.88f, 0.88f, 0.94f};
static const f32 kStackSlope[10] = {0, 0.4f, 0.3f, 0.06f, 0.06f, 0, 0.06f, 0, 0.06f, 0.06f};

cUnit::cUnit(u8 type) {
  Set3(m_afTargetHeading, 0, 1, 0);
  Set3(m_afShownHeading, 0, 1, 0);
  m_nType = type;
  m_nFlagsC = 0;
  m_nFlagsD = 0;
  m_nFlagsE = 0;
  m_iShippingSlot = -1;
  m_fStrength = 1.0f;
  m_fCombatFactor = 1.0f;
  m_fSuppliedStrength = 1.0f;
  m_iBattle = -1;
  m_nBattleSlot = 0;
  m_nStackPosition = 0;
  m_fStackOffset = 0;
  m_fTileAlpha = 1.0f;
  m_fIntensity = 0;
  m_nFlashUntil = 0;
  m_nLastBusyTime = 0;
  m_nNewUntil = 0;
  m_nStackId = 0;
  m_iAICityCount = 0;
  m_nStackSize = 1;
  for (u8& b : m_abAIAssignments) b = 0;
  m_iFleet = -1;
  m_pPanelMiniRender = nullptr;
  for (u8& b : m_abModelFrame) b = 0;
  m_nModelFrameFlags = 0;
  m_fAICounterDays = -1.0f;
  m_fAICounterSlowestDays = -1.0f;
  m_iAIRegion = -1;
  m_nAIActivity = 0;
  m_nAIActivityDetail = 0;
  m_iTask = TASK_NONE;
  m_pGridNext = nullptr;
  m_pAIOrderRecord = nullptr;
  SetDefaultStackKey();
}

cUnit::~cUnit() {
  DeleteTaskIndex(&m_iTask);
  ReleaseEntityCloseUp(m_pPanelMiniRender);
  m_pPanelMiniRender = nullptr;
  // The handle is worked out from this, so it is fetched while the army still holds its slot;
  // operator delete frees the slot only after the destructor.
  if (m_iShippingSlot >= 0) g_ShippingGroup.RemoveUnit(g_UnitPool.GetHandle(this));
  m_iShippingSlot = -1;
}

// Because these are noexcept, a null from the pool makes the new expression skip the constructor
// and yield null.
void* cUnit::operator new(std::size_t) noexcept { return g_UnitPool.Allocate(); }
void* cUnit::operator new(std::size_t, PoolHandle h) noexcept { return g_UnitPool.AllocateAtHandle(h); }
void cUnit::operator delete(void* p) noexcept { g_UnitPool.Free(p); }

void cUnit::SetDefaultStackKey() {
  // The fraction comes from the slot, not from a random draw, so an army rebuilt in the same slot
  // with the same type gets the same key. Memory outside the pool takes entry 0, and high slots
  // wrap: slot 1030 uses entry 6.
  i32 slot = g_UnitPool.IndexOfMemory(this);
  u32 idx = slot < 0 ? 0u : u32(slot) & 1023u;
  m_fStackFraction = f32(g_anRandomPermutation1024[idx]) / 1024.0f;
  u8 t = m_nType < 10 ? m_nType : 0;
  m_fStackKey = kStackSlope[t] * m_fStackFraction + kStackBase[t];
}

bool cUnit::IsCarried() const {
  return m_nType == UNIT_INFANTRY && static_cast<const cInfantry*>(this)->m_hCarrier != 0;
}

cUnit* cUnit::GetCargoUnit(i32) const {
  if (m_nType != UNIT_TRANSPORT) return nullptr;
  PoolHandle h = static_cast<const cTransport*>(this)->m_hCargo;
  return h ? g_UnitPool.GetByHandle(h) : nullptr;
}

cUnit* cUnit::GetCargoUnitInSnapshot(i32) const {
  if (m_nType != UNIT_TRANSPORT) return nullptr;
  // The copied transport still holds the live pool's handle, which is looked up among the copies
  // because they keep their slots.
  PoolHandle h = static_cast<const cTransport*>(this)->m_hCargo;
  return h ? g_SnapshotUnitPool.GetByHandle(h) : nullptr;
}

bool cUnit::IsAwaitingPickupInSnapshot(i32) const {
  const cTask* t = g_SnapshotTaskPool.GetByIndex(m_iTask);
  return t && t->m_nType == TASK_BE_PICKED_UP;
}

bool cUnit::IsUnderRepairInSnapshot(i32) const {
  const cTask* t = g_SnapshotTaskPool.GetByIndex(m_iTask);
  return t && t->m_nType == TASK_REPAIR && static_cast<const cTaskRepair*>(t)->m_nState == 2;
}

void cUnit::GetRaisedTilePosition(f32 position[3], f32 right[3], f32 up[3], u32 timeMs) {
  Copy3(position, m_afPosition);
  f32 scale = 1.0f;
  ComputeWorldTileAxes(timeMs, this, true, position, right, up, &scale);
  // Scaling all three coordinates moves the point along the line from the globe's centre, so a
  // scale of 1.02 lifts it by 2 percent of its distance from there.
  for (i32 i = 0; i < 3; ++i) position[i] *= scale;
}

cTask* cUnit::GetTask() const { return GetTaskByIndex(m_iTask); }
u32 cUnit::GetTaskType() const {
  cTask* t = GetTask();
  return t ? t->m_nType : 0;
}

cUnit* cUnit::GetAttackTarget() const {
  cTask* t = GetTask();
  if (!t || t->m_nType != TASK_ATTACK) return nullptr;
  return g_UnitPool.GetByHandle(static_cast<cTaskAttack*>(t)->m_hTarget);
}

bool cUnit::IsIdle(i32) const { return GetTaskType() == TASK_WAIT; }

bool cUnit::IsUnderRepair(i32) const {
  cTask* t = GetTask();
  return t && t->m_nType == TASK_REPAIR && static_cast<cTaskRepair*>(t)->m_nState == 2;
}

f32 cUnit::GetFlashedIntensity() const {
  // While the deadline lies ahead the intensity alternates in blocks of three frames: frames 0 to
  // 2 are full, 3 to 5 a fifth, 6 to 8 full again.
  if (m_nFlashUntil != 0 && m_nFlashUntil > g_GameClock.timeMs && ((g_GameClock.frameCount / 3) & 1))
    return m_fIntensity * 0.2f;
  return m_fIntensity;
}

void cUnit::NoteTaskStarted(u32 oldType, u32 newType) {
  if (oldType == TASK_WAIT && newType != TASK_WAIT) m_nFlagsC |= UNIT_C_TASK_STARTED;
}
void cUnit::NoteTaskChanged(u32 oldType, u32 newType) {
  // Only waiting followed by waiting counts as no change; one path after another sets the flag
  // although the types are equal.
  if (!(oldType == TASK_WAIT && newType == TASK_WAIT)) m_nFlagsE |= UNIT_E_TASK_CHANGED;
}

void cUnit::TurnTowardsHeading() {
  if (m_afShownHeading[0] == m_afTargetHeading[0] && m_afShownHeading[1] == m_afTargetHeading[1] &&
      m_afShownHeading[2] == m_afTargetHeading[2])
    return;
  m_nModelFrameFlags &= ~1;
  if (!(IsSeaUnitType(m_nType) || m_nType == UNIT_CAVALRY)) {
    Copy3(m_afShownHeading, m_afTargetHeading);
    return;
  }
  f32 side[3];
  // side is at right angles to both the target heading and the position, so the turn can be
  // described by one angle between the two axes. If heading and position are parallel there is no
  // such axis and the heading snaps.
  Cross3(m_afTargetHeading, m_afPosition, side);
  if (!Normalise3(side)) {
    Copy3(m_afShownHeading, m_afTargetHeading);
    return;
  }
  f32 a = std::atan2(Dot3(m_afShownHeading, side), Dot3(m_afShownHeading, m_afTargetHeading));
  f32 step = g_fSmoothedFrameTime * 5.0f;
  f32 absA = std::fabs(a);
  // An angle of 0.5 with a frame time of 0.02 gives a step of 0.1 and leaves 0.4. Angles below one
  // step snap, which keeps the heading from swinging past its target; angles beyond a quarter turn
  // snap as well.
  if (step <= absA && absA <= 1.5707964f) {
    a = a > 0 ? a - step : a + step;
    f32 c = std::cos(a), s = std::sin(a);
    for (i32 k = 0; k < 3; ++k) m_afShownHeading[k] = m_afTargetHeading[k] * c + side[k] * s;
  } else {
    Copy3(m_afShownHeading, m_afTargetHeading);
  }
}

void cUnit::LeaveBattle(i32 iThreadSlot) {
  if (m_iBattle >= 0 && m_iBattle < i32(BATTLE_COUNT)) g_aBattles[m_iBattle].RemoveUnit(iThreadSlot, this);
  m_iBattle = -1;
}

namespace {
// Installs a freshly made task as current; the old one (with its queue) goes only afterwards.
bool ReplaceUnitTask(cUnit* u, cTask* t) {
  if (!t) return false;
  u32 oldType = u->GetTaskType();
  // The deletion works on a local copy of the index, after the new one is installed, so the army
  // already points at its new task while the old one goes. The old type must be read before the
  // switch.
  i16 old = u->m_iTask;
  u->m_iTask = GetTaskIndex(t);
  DeleteTaskIndex(&old);
  u->NoteTaskStarted(oldType, t->m_nType);
  return true;
}
}  // namespace

bool cUnit::SetTaskWait(i32) { return ReplaceUnitTask(this, CreateTask(TASK_WAIT)); }

bool cUnit::SetTaskFollowPath(i32, const cRoute& route, f32 speed, u8 purpose) {
  cTaskFollowPath* t = static_cast<cTaskFollowPath*>(CreateTask(TASK_FOLLOW_PATH));
  if (!t) return false;
  // The cast limits the copy to the cRoute part, so whatever the class of m_Route adds keeps what
  // CreateTask gave it.
  static_cast<cRoute&>(t->m_Route) = route;
  t->m_fSpeed = speed;
  t->m_nPurpose = purpose;
  return ReplaceUnitTask(this, t);
}

bool cUnit::SetTaskFollowFlightPath(i32, const cFlightPath& path, f32 speed, u8 purpose) {
  cTaskFollowFlightPath* t = static_cast<cTaskFollowFlightPath*>(CreateTask(TASK_FOLLOW_FLIGHT_PATH));
  if (!t) return false;
  t->m_Path = path;
  t->m_fSpeed = speed;
  t->m_nPurpose = purpose;
  return ReplaceUnitTask(this, t);
}

void cInfantry::Update(i32) {
  if (m_hCarrier == 0) return;
  cUnit* t = g_UnitPool.GetByHandle(m_hCarrier);
  if (!t) {
    m_fStrength = -1.0f;  // its transport is gone; the removal pass takes it
    return;
  }
  Copy3(m_afPosition, t->m_afPosition);
  Copy3(m_afTargetHeading, t->m_afTargetHeading);
  // Copying the shown heading too makes the infantry turn in step with its transport instead of on
  // its own.
  Copy3(m_afShownHeading, t->m_afShownHeading);
}

cUnit* ConstructUnitOfType(void* memory, u8 type) {
  if (!memory) return nullptr;
  switch (type) {
    case UNIT_INFANTRY: return ::new (memory) cInfantry();
    case UNIT_CAVALRY: return ::new (memory) cCavalry();
    case UNIT_FRIGATE: return ::new (memory) cFrigate();
    case UNIT_CARRIER: return ::new (memory) cCarrier();
    case UNIT_BATTLESHIP: return ::new (memory) cBattleship();
    case UNIT_TRANSPORT: return ::new (memory) cTransport();
    case UNIT_NUKE_LAUNCHER: return ::new (memory) cNukeLauncher();
    case UNIT_FIGHTER: return ::new (memory) cFighter();
    case UNIT_BOMBER: return ::new (memory) cBomber();
    default: return nullptr;
  }
}

namespace {
alignas(16) unsigned char g_abPrototypeMemory[9][UNIT_MEMORY_SLOT_BYTES];
cUnit* g_apPrototypes[9] = {};

void BuildPrototypes() {
  // All nine are built together, so the first entry tells whether they exist. Building them also
  // draws nine random seeds through cEntity.
  if (g_apPrototypes[0]) return;
  for (i32 t = 1; t <= 9; ++t) g_apPrototypes[t - 1] = ConstructUnitOfType(g_abPrototypeMemory[t - 1], u8(t));
}
}  // namespace

cUnit* GetUnitPrototype(i32 type) {
  if (type < 1 || type > 9) return nullptr;
  BuildPrototypes();
  return g_apPrototypes[type - 1];
}

void GiveUnitPrototypesBackdrops(i32) {
  BuildPrototypes();
  // Each of these points has length 1, as a position on the unit globe needs.
  static const f32 kLand[3] = {0.952868f, -0.261224f, 0.15429f};
  static const f32 kSea[3] = {0.995957f, -0.037953f, 0.08146f};
  static const f32 kAir[3] = {0.966873f, 0.170542f, 0.189928f};
  for (i32 t = 1; t <= 9; ++t) {
    cUnit* p = g_apPrototypes[t - 1];
    if (t == 1 || t == 2 || t == 7) Copy3(p->m_afPosition, kLand);
    if (t == 4 || t == 5 || t == 6) Copy3(p->m_afPosition, kSea);
    if (t == 8 || t == 9) Copy3(p->m_afPosition, kAir);
    // The prototypes' tasks live in the task pool, which was just cleared: the old index is
    // simply overwritten, never deleted.
    p->m_iTask = GetTaskIndex(CreateTask(TASK_WAIT));
    p->m_nOwner = 0;
    p->m_nFlagsC |= UNIT_C_PROTOTYPE;
  }
}

void DestroyUnit(cUnit* u) {
  // The virtual destructor runs first, then cUnit's operator delete gives the slot back to
  // g_UnitPool. Prototypes have no slot there and must not come this way.
  if (u) delete u;
}

void cUnitPool::Clear() {
  for (i32 i = 0; i <= m_iHighestIndex && i < i32(UNIT_POOL_COUNT); ++i) {
    // The destructor is called without delete because ClearSlotWords releases the slots together.
    // That has to wait until the loop ends, as destructors may still ask the pool for handles.
    if (cUnit* u = GetByIndex(i)) u->~cUnit();
  }
  ClearSlotWords();
}

void CopyUnitsAndTasksToSnapshot() {
  // The old copies are dropped without their destructors. They share close-up pointers and task
  // indexes with the live armies, so destroying them would release things still in use.
  g_SnapshotUnitPool.ClearSlotWords();
  g_SnapshotTaskPool.ClearSlotWords();
  for (i32 i = 0; i <= g_UnitPool.m_iHighestIndex; ++i)
    if (const cUnit* u = g_UnitPool.GetByIndex(i)) u->CloneInto(g_SnapshotUnitPool.SlotMemory(u32(i)));
  for (i32 i = 0; i <= g_TaskPool.m_iHighestIndex; ++i)
    if (const cTask* t = g_TaskPool.GetByIndex(i)) t->CloneInto(g_SnapshotTaskPool.SlotMemory(u32(i)));
  // The words follow the contents and cover the whole pool, not just the part up to the highest
  // index, so free slots agree with the live pool too.
  for (u32 i = 0; i < UNIT_POOL_COUNT; ++i) g_SnapshotUnitPool.m_anSlotWords[i] = g_UnitPool.m_anSlotWords[i];
  for (u32 i = 0; i < TASK_POOL_COUNT; ++i) g_SnapshotTaskPool.m_anSlotWords[i] = g_TaskPool.m_anSlotWords[i];
  g_SnapshotUnitPool.m_nLiveCount = g_UnitPool.m_nLiveCount;
  g_SnapshotUnitPool.m_iHighestIndex = g_UnitPool.m_iHighestIndex;
  g_SnapshotTaskPool.m_nLiveCount = g_TaskPool.m_nLiveCount;
  g_SnapshotTaskPool.m_iHighestIndex = g_TaskPool.m_iHighestIndex;
}

void ClearUnitAndTaskSnapshot() {
  g_SnapshotUnitPool.ClearSlotWords();
  g_SnapshotTaskPool.ClearSlotWords();
}

void ClearTaskPool() { g_TaskPool.Clear(); }
void ClearUnitPoolAtLevelEnd() {
  g_UnitPool.Clear();
  // The grid links armies by pointer, so it is emptied along with the pool and before anything can
  // walk it again.
  ClearUnitGrid();
}
void ClearUnitPoolAtShutdown() {
  g_UnitPool.Clear();
  ClearUnitGrid();
}
