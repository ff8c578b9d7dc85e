/*
 * Runs the orders of the armies. Tasks live in a pool and are linked by index: a unit's m_iTask
 * names the current one and m_iNext chains those queued behind it. StepUnitTask calls Process on
 * the current task; a result of true means it is finished, and the next task or a wait takes over.
 * Longer orders own a child path task through m_iChild and run it themselves. Deleting a task
 * deletes what is chained behind it, so a link has to be cleared before its task goes alone.
 */
#include "world/tasks.h"

#include <cmath>
#include <cstring>
#include <new>

#include "core/clocks.h"
#include "core/globe_geometry.h"
#include "navigation/auto_shipping.h"
#include "navigation/route_requests.h"
#include "navigation/map_graph.h"
#include "world/air_bases.h"
#include "world/battles.h"
#include "world/calendar.h"
#include "world/diplomacy.h"
#include "world/facilities.h"
#include "world/players.h"
#include "world/save_codecs.h"
#include "world/unit_types.h"
#include "world/units.h"
#include "world/vec3_local.h"
#include "world/world_links.h"

static_assert(sizeof(cTaskFollowFlightPath) <= TASK_MEMORY_SLOT_BYTES, "task slot too small");
static_assert(sizeof(cTaskFollowPath) <= TASK_MEMORY_SLOT_BYTES, "task slot too small");

// Being noexcept, these let a new-expression yield null instead of running a constructor when the
// pool has no slot.
void* cTask::operator new(std::size_t) noexcept { return g_TaskPool.Allocate(); }
void* cTask::operator new(std::size_t, PoolHandle h) noexcept { return g_TaskPool.AllocateAtHandle(h); }
void cTask::operator delete(void* p) noexcept { g_TaskPool.Free(p); }

// Deletes the successor, whose own destructor does the same, so the whole queue behind this task
// goes with it.
cTask::~cTask() { DeleteTaskIndex(&m_iNext); }

cTask* GetTaskByIndex(i32 index) { return g_TaskPool.GetByIndex(index); }

i16 GetTaskIndex(const cTask* t) { return i16(g_TaskPool.GetIndex(t)); }

void DeleteTaskIndex(i16* index) {
  // The field is cleared before the delete, so the dying task cannot be reached through it while
  // destructors run.
  i16 i = *index;
  *index = TASK_NONE;
  if (cTask* t = GetTaskByIndex(i)) delete t;
}

// Bytes a task uses in its save record, equal to the end offsets in VisitTask: 240 for a path, 412
// for a flight path. The two lists have to change together. Above 12 the answer is 0.
u32 GetTaskSize(u32 type) {
  static const u32 kSizes[13] = {16, 16, 240, 52, 40, 60, 412, 72, 24, 48, 32, 20, 20};
  return type <= 12 ? kSizes[type] : 0;
}

cTask* ConstructTaskOfType(u32 type, void* m) {
  if (!m) return nullptr;
  switch (type) {
    case TASK_WAIT: return ::new (m) cTaskWait();
    case TASK_FOLLOW_PATH: return ::new (m) cTaskFollowPath();
    case TASK_PICKUP_UNIT: return ::new (m) cTaskPickupUnit();
    case TASK_BE_PICKED_UP: return ::new (m) cTaskBePickedupByUnit();
    case TASK_DROP_OFF_UNIT: return ::new (m) cTaskDropOffUnit();
    case TASK_FOLLOW_FLIGHT_PATH: return ::new (m) cTaskFollowFlightPath();
    case TASK_ATTACK: return ::new (m) cTaskAttack();
    case TASK_BATTLE: return ::new (m) cTaskBattle();
    case TASK_FOLLOW: return ::new (m) cTaskFollow();
    case TASK_REPAIR: return ::new (m) cTaskRepair();
    case TASK_FOLLOW_CLOSELY: return ::new (m) cTaskFollowClosely();
    default: return nullptr;
  }
}

static bool IsTaskTypeWithClass(u32 type) { return type >= 1 && type <= 12 && type != 11; }

// Checks the type before allocating, so an unknown type cannot take a slot and leave it without an
// object. Null also means that the pool is full.
cTask* CreateTask(u32 type) {
  if (!IsTaskTypeWithClass(type)) return nullptr;
  void* m = g_TaskPool.Allocate();
  if (!m) return nullptr;
  return ConstructTaskOfType(type, m);
}

// Without a source the task keeps its constructed values. On failure the task is freed here, so
// the caller has nothing to clean up.
static cTask* FinishCopy(cTask* t, const cTaskImage* source, bool fromOutside) {
  if (!t || !source) return t;
  if (!DecodeTaskImage(t, source->m_abBytes, fromOutside)) {
    // Leaves the destructor no queue to delete.
    t->m_iNext = TASK_NONE;
    delete t;
    return nullptr;
  }
  return t;
}

// Builds a free-standing task: the link and child indices of the image are dropped. The image is
// checked before CreateTask so that a refused one takes no slot.
cTask* CreateTaskCopy(u32 type, const cTaskImage* source) {
  if (!IsTaskTypeWithClass(type)) return nullptr;
  if (source && !IsTaskImageAcceptable(type, source->m_abBytes)) return nullptr;
  return FinishCopy(CreateTask(type), source, true);
}

cTask* CreateTaskAtHandle(u32 type, PoolHandle h, const cTaskImage* source) {
  if (!IsTaskTypeWithClass(type)) return nullptr;
  if (source && !IsTaskImageAcceptable(type, source->m_abBytes)) return nullptr;
  void* m = g_TaskPool.AllocateAtHandle(h);
  if (!m) return nullptr;
  cTask* t = ConstructTaskOfType(type, m);
  // A save keeps its links: the whole pool image is rebuilt slot by slot.
  if (t && source && !DecodeTaskImage(t, source->m_abBytes, false)) {
    t->m_iNext = TASK_NONE;
    delete t;
    return nullptr;
  }
  return t;
}

void GiveTaskWait(cUnit* u) {
  if (u) u->SetTaskWait(THREAD_SLOT_MAIN);
}

// Hands the task over to the unit. Replacing deletes the old task and everything queued behind it;
// appending leaves the current order running and puts the task at the tail.
void SetOrAppendUnitTask(cUnit* u, cTask* task, bool append) {
  if (!append) {
    // Read before the old task is deleted, because NoteTaskStarted needs its type afterwards.
    u32 oldType = u->GetTaskType();
    // A copy is needed because DeleteTaskIndex clears the field it is given, and m_iTask already
    // names the new task by then.
    i16 old = u->m_iTask;
    u->m_iTask = GetTaskIndex(task);
    DeleteTaskIndex(&old);
    if (task) u->NoteTaskStarted(oldType, task->m_nType);
    return;
  }
  cTask* t = u->GetTask();
  if (!t) {
    u->m_iTask = GetTaskIndex(task);
    return;
  }
  while (cTask* n = GetTaskByIndex(t->m_iNext)) t = n;
  t->m_iNext = GetTaskIndex(task);
}

// Advances one unit by one tick and swaps in the next order when the current one ends. In each
// branch the unit points at its new task before the old one is deleted.
void StepUnitTask(i32 slot, cUnit* u) {
  cTask* t = u->GetTask();
  if (!t) {
    // An army left without a task (the pool was full) waits as soon as a slot frees.
    u->m_iTask = GetTaskIndex(CreateTask(TASK_WAIT));
    return;
  }
  if (t->m_nType != TASK_WAIT) u->m_nLastBusyTime = g_GameClock.timeMs;
  cTask* replacement = nullptr;
  // A task may hand back a replacement for itself; the Process methods below leave it null, so
  // their end leads to the queue or a wait.
  if (!t->Process(slot, u, &replacement)) return;
  u32 oldType = t->m_nType;
  if (replacement) {
    // The replacement inherits the queue. The old link is cleared next, or deleting the finished
    // task would delete the queue as well.
    replacement->m_iNext = t->m_iNext;
    t->m_iNext = TASK_NONE;
    u->m_iTask = GetTaskIndex(replacement);
    delete t;
  } else {
    cTask* next = GetTaskByIndex(t->m_iNext);
    if (next) {
      // Without this the delete below would take the next task along.
      t->m_iNext = TASK_NONE;
      u->m_iTask = GetTaskIndex(next);
      delete t;
    } else {
      // The wait is made before the finished task goes, so the army never holds no task when a
      // slot can be had; with the pool full it keeps the finished task, which finishes again.
      cTask* w = CreateTask(TASK_WAIT);
      if (!w) return;
      u->m_iTask = GetTaskIndex(w);
      delete t;
    }
  }
  cTask* now = u->GetTask();
  if (now) {
    u->NoteTaskStarted(oldType, now->m_nType);
    u->NoteTaskChanged(oldType, now->m_nType);
  }
}

// Distance for this tick in globe radii, the unit of the distances between positions. It scales
// with the frame time and the calendar's time scale, so a step of 0 is possible and callers have
// to avoid dividing by it.
f32 ComputeUnitStep(f32 speed) {
  return g_GameClock.dtSeconds * g_Calendar.m_fTimeScale * 2.0f * speed * KM_RAD;
}

// --- movement ---------------------------------------------------------------------------------

static void RemoveRadial(f32 d[3], const f32 p[3]) {
  // Takes away the part of d along p and leaves the part tangent to the globe; p must have length
  // 1. With p = (0, 0, 1) and d = (0.1, 0, -0.005), k is -0.005 and d becomes (0.1, 0, 0).
  f32 k = Dot3(p, d);
  for (i32 i = 0; i < 3; ++i) d[i] -= p[i] * k;
}

bool cTaskFollowPath::Process(i32, cUnit* u, cTask**) {
  // Bit 0 belongs to the cached model frame, which no longer fits once the unit moves.
  u->m_nModelFrameFlags &= ~1;
  f32 p0[3];
  Copy3(p0, u->m_afPosition);
  f32* p = u->m_afPosition;
  const f32 full = ComputeUnitStep(m_fSpeed);
  f32 s = full;
  bool sea = IsValidUnitType(u->m_nType) && g_aUnitTypes[u->m_nType].m_nMoveClass == MOVE_SEA;
  f32 w[3], d[3];
  m_Route.GetCurrentWaypoint(w, sea);
  Sub3(w, p, d);
  RemoveRadial(d, p);
  f32 l = Length3(d);
  bool stopped = false;
  if (s > 0) {
    // Spends the step over as many waypoints as it reaches. With a step of 0.010 and legs of 0.004
    // and 0.003, two waypoints are popped and 0.003 is left for the third leg.
    while (s >= l) {
      Copy3(p, w);
      s -= l;
      if (m_Route.PopWaypoint()) {  // true once the destination itself was reached
        Normalise3(p);
        return true;
      }
      m_Route.GetCurrentWaypoint(w, sea);
      Sub3(w, p, d);
      l = Length3(d);
      // The step ended exactly on a waypoint, so there is nothing left to move along the next leg.
      if (s <= 0) {
        stopped = true;
        break;
      }
    }
    if (!stopped && l > 0) {
      for (i32 i = 0; i < 3; ++i) p[i] += s * d[i] / l;
    }
  }
  // The budget falls by the full step, also when the unit has less way to go. Below 0 the task
  // counts as finished, even short of the destination.
  m_fBudget -= full;
  if (m_fBudget < 0) {
    Normalise3(p);
    return true;
  }
  // Straight steps leave the sphere slightly, so the position is brought back to length 1 before
  // it is used as the normal for the heading.
  Normalise3(p);
  f32 h[3];
  Sub3(w, p0, h);
  RemoveRadial(h, p);
  // A zero-length heading keeps the old one.
  if (Normalise3(h)) Copy3(u->m_afTargetHeading, h);
  return false;
}

void cTaskFollowFlightPath::SetLastWaypoint(const f32 p[3]) {
  // An empty path or a count outside the array is left alone; otherwise index count - 1 would fall
  // outside.
  if (m_Path.m_nWaypoints > 0 && m_Path.m_nWaypoints <= i32(FLIGHT_PATH_WAYPOINT_CAPACITY))
    Copy3(m_Path.m_aafWaypoints[m_Path.m_nWaypoints - 1], p);
}

bool cTaskFollowFlightPath::Process(i32, cUnit* u, cTask**) {
  u->m_nModelFrameFlags &= ~1;
  i32 n = m_Path.m_nWaypoints;
  // A path without waypoints is finished at once.
  if (n <= 0 || n > i32(FLIGHT_PATH_WAYPOINT_CAPACITY)) return true;
  f32 p0[3];
  Copy3(p0, u->m_afPosition);
  f32* p = u->m_afPosition;
  f32 s = ComputeUnitStep(m_fSpeed);
  f32 d[3];
  Sub3(m_Path.m_aafWaypoints[0], p, d);
  RemoveRadial(d, p);
  f32 l = Length3(d);
  if (s > 0) {
    bool stopped = false;
    while (l <= s) {
      Copy3(p, m_Path.m_aafWaypoints[0]);
      s -= l;
      // Reached waypoints are shifted out, so index 0 is the next goal and a save holds only the
      // way still ahead.
      for (i32 i = 0; i + 1 < m_Path.m_nWaypoints; ++i) Copy3(m_Path.m_aafWaypoints[i], m_Path.m_aafWaypoints[i + 1]);
      if (--m_Path.m_nWaypoints < 1) {
        Normalise3(p);
        return true;
      }
      Sub3(m_Path.m_aafWaypoints[0], p, d);
      l = Length3(d);
      if (s <= 0) {
        stopped = true;
        break;
      }
    }
    if (!stopped && l > 0) {
      for (i32 i = 0; i < 3; ++i) p[i] += s * d[i] / l;
    }
  }
  Normalise3(p);
  // The heading is aimed from where the aircraft stood at the start of the tick.
  f32 h[3];
  Sub3(m_Path.m_aafWaypoints[0], p0, h);
  RemoveRadial(h, p);
  // A zero-length heading keeps the old one.
  if (Normalise3(h)) Copy3(u->m_afTargetHeading, h);
  return false;
}

// Null when the pool is full. Everything but the route and the speed keeps its constructed value.
static cTask* NewPathTask(const cRoute& r, f32 speed) {
  cTaskFollowPath* t = static_cast<cTaskFollowPath*>(CreateTask(TASK_FOLLOW_PATH));
  if (!t) return nullptr;
  static_cast<cRoute&>(t->m_Route) = r;
  t->m_fSpeed = speed;
  return t;
}

static cTask* NewFlightTask(const cFlightPath& path, f32 speed) {
  cTaskFollowFlightPath* t = static_cast<cTaskFollowFlightPath*>(CreateTask(TASK_FOLLOW_FLIGHT_PATH));
  if (!t) return nullptr;
  t->m_Path = path;
  t->m_fSpeed = speed;
  return t;
}

// Null has two meanings, told apart by ready: false means the queued search has no answer yet and
// the caller should ask again; true means there is no way or no free task. Air units get a planned
// flight path in the same call, queued or not.
cTask* MakePathTaskToPoint(cUnit* u, const f32 dest[3], f32 limit, bool queued, bool* ready, i32 slot) {
  *ready = true;
  if (!IsValidUnitType(u->m_nType)) return nullptr;
  const cUnitType& ty = g_aUnitTypes[u->m_nType];
  // The lower of the two wins; cTaskFollow passes 9999.9 to get the type's own speed.
  f32 speed = limit < ty.m_fSpeed ? limit : ty.m_fSpeed;
  if (ty.m_nMoveClass == MOVE_AIR) {
    cFlightPath path;
    f32 aim[3];
    Copy3(aim, dest);
    if (!PlanFlightPath(u->m_nOwner, u->m_afPosition, aim, &path, u->m_nType == UNIT_BOMBER, false, slot))
      return nullptr;
    return NewFlightTask(path, speed);
  }
  cWorldRoute r;
  bool sea = ty.m_nMoveClass == MOVE_SEA;
  if (!queued) {
    if (!FindWorldRoute(u->m_afPosition, dest, &r, sea, -1.0f, THREAD_SLOT_MAIN)) return nullptr;
    return NewPathTask(r, speed);
  }
  // Repeated calls for the same unit pick up the answer of the earlier request.
  i32 answer = RequestWorldRoute(u, u->m_afPosition, dest, &r, sea, slot);
  if (answer == 0) {
    *ready = false;
    return nullptr;
  }
  if (answer != 1) return nullptr;
  return NewPathTask(r, speed);
}

// Searches no land or sea route: the route has no vertices, only a destination, so the unit heads
// straight for it. If a coast lies between, the destination becomes a point KM_RAD short of the
// crossing, on the unit's own side.
cTask* MakeDirectPathTask(cUnit* u, const f32 dest[3], i32 slot) {
  if (!IsValidUnitType(u->m_nType)) return nullptr;
  const cUnitType& ty = g_aUnitTypes[u->m_nType];
  if (ty.m_nMoveClass == MOVE_AIR) {
    cFlightPath path;
    f32 aim[3];
    Copy3(aim, dest);
    if (!PlanFlightPath(u->m_nOwner, u->m_afPosition, aim, &path, u->m_nType == UNIT_BOMBER, false, slot))
      return nullptr;
    return NewFlightTask(path, ty.m_fSpeed);
  }
  cWorldRoute r;
  Copy3(r.m_afDestination, dest);
  f32 cross[3];
  if (FindWorldCoastCrossing(u->m_afPosition, dest, cross, slot))
    StepTowardOnSphere(cross[0], cross[1], cross[2], u->m_afPosition[0], u->m_afPosition[1], u->m_afPosition[2],
                       KM_RAD, r.m_afDestination);
  return NewPathTask(r, ty.m_fSpeed);
}

void GiveUnitMoveTaskOrWait(i32 slot, cUnit* u, const f32 dest[3], bool append) {
  cTask* t = MakeDirectPathTask(u, dest, slot);
  // No path can be made, so the unit gets a wait. Without append this replaces its earlier orders.
  if (!t) t = CreateTask(TASK_WAIT);
  if (!t) return;  // nothing to give; the army keeps what it has
  SetOrAppendUnitTask(u, t, append);
}

bool cTaskFollow::Process(i32 slot, cUnit* u, cTask**) {
  cUnit* target = g_UnitPool.GetByHandle(m_hTarget);
  if (!target) return true;
  f32 d = Dist3(u->m_afPosition, target->m_afPosition);
  if (d < 0.0007853982f) {
    DeleteTaskIndex(&m_iChild);
    return false;
  }
  if (d > 0.0031415927f) {
    if (cTask* c = GetTaskByIndex(m_iChild)) {
      f32 a = Dist3(m_afPlannedTarget, m_afPlannedOwn);
      f32 b = Dist3(target->m_afPosition, m_afPlannedTarget);
      f32 cc = Dist3(u->m_afPosition, m_afPlannedOwn);
      cTask* unused = nullptr;
      // Replans when both units together have moved more than 15 percent of the planned distance.
      // For a plan over 0.10 that is 0.015, and the follower's own progress counts too.
      if (c->Process(slot, u, &unused) || b + cc > 0.15f * a) DeleteTaskIndex(&m_iChild);
    }
    if (m_iChild == TASK_NONE) {
      Copy3(m_afPlannedTarget, target->m_afPosition);
      Copy3(m_afPlannedOwn, u->m_afPosition);
      bool ready = true;
      // Without a path the index stays TASK_NONE, so the next tick tries again and the task does
      // not end.
      m_iChild = GetTaskIndex(MakePathTaskToPoint(u, target->m_afPosition, 9999.9f, false, &ready, slot));
    }
  }
  return false;
}

// Moves straight at the target without a path and ends only when the target is gone. A step longer
// than the distance puts the unit exactly on the target instead of past it.
bool cTaskFollowClosely::Process(i32, cUnit* u, cTask**) {
  cUnit* o = g_UnitPool.GetByHandle(m_hTarget);
  if (!o) return true;
  f32 d = Dist3(u->m_afPosition, o->m_afPosition);
  f32 s = IsValidUnitType(u->m_nType) ? ComputeUnitStep(g_aUnitTypes[u->m_nType].m_fSpeed) : 0.0f;
  f32 mv[3];
  Sub3(o->m_afPosition, u->m_afPosition, mv);
  if (s <= d) {
    // A zero step (paused clock) keeps position and heading.
    if (s > 0 && d > 0) {
      for (i32 i = 0; i < 3; ++i) u->m_afPosition[i] += mv[i] * s / d;
      Normalise3(u->m_afPosition);
      if (Normalise3(mv)) Copy3(u->m_afTargetHeading, mv);
      u->m_nModelFrameFlags &= ~1;
    }
  } else {
    // Below this distance the direction would be mostly rounding error, so the heading stays.
    if (d > 1e-6f && Normalise3(mv)) Copy3(u->m_afTargetHeading, mv);
    Copy3(u->m_afPosition, o->m_afPosition);
    u->m_nModelFrameFlags &= ~1;
  }
  return false;
}

// --- attack and battle ------------------------------------------------------------------------

void cTaskAttack::SetTargetFromPosition(const cUnit* a, const cUnit* target, PoolHandle h, f32 speed, f32 standOff,
                                        f32 extra) {
  // The approach is the direction from the attacker to the target; Process later pulls its aim
  // back along it. Without both units the earlier approach stays.
  m_hTarget = h;
  m_fSpeed = speed;
  m_fStandOff = standOff;
  m_fExtra = extra;
  if (a && target) {
    Sub3(target->m_afPosition, a->m_afPosition, m_afApproach);
    // A shorter difference is left unscaled, so that noise is not blown up into a full direction.
    if (Length3(m_afApproach) > 5e-5f) Normalise3(m_afApproach);
  }
}

void cTaskAttack::SetTargetWithDirection(const f32 dir[3], PoolHandle h, f32 speed, f32 standOff, f32 extra) {
  m_hTarget = h;
  m_fSpeed = speed;
  m_fStandOff = standOff;
  m_fExtra = extra;
  Copy3(m_afApproach, dir);
  Normalise3(m_afApproach);
}

// Chases the target and does not end on arrival: near it, the unit stands and the task stays. It
// ends when the target is gone or no path can be made. The order is choice of target, speed,
// distance bands, running the child path and, if none is left, planning a new one.
bool cTaskAttack::Process(i32 slot, cUnit* u, cTask**) {
  cUnit* target = g_UnitPool.GetByHandle(m_hTarget);
  if (!target) return true;
  // Switching to the strongest army of a nearly beaten target's side.
  if (u->m_iBattle < 0 && target->m_fStrength < 0.1f && target->m_iBattle >= 0 && target->m_iBattle < i32(BATTLE_COUNT)) {
    const cBattle& b = g_aBattles[target->m_iBattle];
    cUnit* choice = target;
    i32 cls = IsValidUnitType(target->m_nType) ? g_aUnitTypes[target->m_nType].m_nMoveClass : 0;
    // Looks for the strongest participant of the same owner and move class. A candidate must be
    // strictly stronger, so on a tie the present choice stays.
    for (i32 i = 0; i < b.m_nCount; ++i) {
      cUnit* p = g_UnitPool.GetByHandle(b.m_ahParticipants[i]);
      if (!p || p == target || p->m_nOwner != target->m_nOwner) continue;
      if (g_aUnitTypes[p->m_nType].m_nMoveClass != cls) continue;
      if (p->m_fStrength > choice->m_fStrength) choice = p;
    }
    if (choice != target) {
      // The handle is stored, so later ticks chase the new target. The old path is kept until the
      // drift test finds the new target too far from the planned point.
      m_hTarget = g_UnitPool.GetHandle(choice);
      target = choice;
    }
  }
  const cUnitType& ty = g_aUnitTypes[u->m_nType];
  // When the unit's own side already fights there, a march held to a slower speed goes up to the
  // type's full speed. The child is dropped because its speed was fixed when it was made.
  if (target->m_iBattle >= 0 && BattleHasPlayerUnit(slot, u->m_nOwner, target->m_iBattle) && ty.m_fSpeed > m_fSpeed) {
    m_fSpeed = ty.m_fSpeed;
    DeleteTaskIndex(&m_iChild);
  }
  f32 d = Dist3(u->m_afPosition, target->m_afPosition);
  if (d < 0.0009817478f) {
    DeleteTaskIndex(&m_iChild);
    return false;
  }
  // In this middle band the unit stands still and keeps its path for when the target moves off.
  if (d <= 0.0029452431f) return false;
  if (cTask* c = GetTaskByIndex(m_iChild)) {
    f32 a = Dist3(m_afPlannedTarget, m_afPlannedOwn);
    f32 b = Dist3(target->m_afPosition, m_afPlannedTarget);
    f32 cc = Dist3(u->m_afPosition, m_afPlannedOwn);
    cTask* unused = nullptr;
    // The same drift rule as in cTaskFollow. A path that survives it ends the tick here; otherwise
    // planning follows at once.
    if (c->Process(slot, u, &unused) || b + cc > 0.15f * a) DeleteTaskIndex(&m_iChild);
    if (m_iChild != TASK_NONE) return false;
  }
  // Planning.
  f32 aim[3];
  Copy3(aim, target->m_afPosition);
  // Records where the target really stands, before the aim is shifted, because the drift test
  // compares against the real position.
  Copy3(m_afPlannedTarget, target->m_afPosition);
  Copy3(m_afPlannedOwn, u->m_afPosition);
  if (ty.m_nMoveClass == MOVE_LAND && g_aUnitTypes[target->m_nType].m_nMoveClass == MOVE_SEA) {
    // A land army against a ship goes for the shore beyond when that is the shorter way.
    f32 alt[3];
    if (CheckCoastSideBeyondNearestShore(aim, alt, false) >= 2) {
      cWorldRoute ra, rb;
      if (FindWorldRoute(u->m_afPosition, aim, &ra, false, -1.0f, THREAD_SLOT_MAIN) &&
          FindWorldRoute(u->m_afPosition, alt, &rb, false, -1.0f, THREAD_SLOT_MAIN) &&
          ra.GetLength(u->m_afPosition) > rb.GetLength(u->m_afPosition))
        Copy3(aim, alt);
    }
  }
  bool attackerAir = ty.m_nMoveClass == MOVE_AIR;
  bool targetAir = g_aUnitTypes[target->m_nType].m_nMoveClass == MOVE_AIR;
  // A flier going for a surface target flies straight at it. The other pairings aim short of the
  // target, so that they come in along m_afApproach.
  if (!(attackerAir && !targetAir)) {
    f32 e = Dist3(aim, u->m_afPosition);
    if (e < m_fStandOff) return false;
    f32 aim2[3];
    // Pulls the aim back by half the remaining distance: from 0.02 away it lies 0.01 before the
    // target. As replanning repeats with a smaller distance, the point closes in.
    for (i32 i = 0; i < 3; ++i) aim2[i] = aim[i] - m_afApproach[i] * (e * 0.5f);
    f32 cross[3];
    // If a coast separates the target from the pulled-back point, that point may be out of reach.
    // The aim is then set just off the target, on the line to the attacker. Fliers ignore coasts.
    if (attackerAir || !FindWorldCoastCrossing(aim, aim2, cross, slot)) {
      Copy3(aim, aim2);
    } else {
      f32 t[3];
      StepTowardOnSphere(aim[0], aim[1], aim[2], u->m_afPosition[0], u->m_afPosition[1], u->m_afPosition[2],
                         0.0007853982f, t);
      Copy3(aim, t);
    }
  }
  bool ready = true;
  cTask* child = MakePathTaskToPoint(u, aim, m_fSpeed, true, &ready, slot);
  // The search is still running; the task stays and plans again next tick.
  if (!ready) return false;
  if (!child) return true;
  m_iChild = GetTaskIndex(child);
  return false;
}

bool cTaskBattle::Process(i32 slot, cUnit* u, cTask**) {
  // The flag is spent on each call, so GiveTaskBattle has to set it again before the next one.
  // When the battle stops doing so, the task ends by itself.
  if (!(m_nBattleFlags & BATTLE_TASK_RENEWED)) return true;
  if (u->m_iBattle < 0 || u->m_iBattle >= i32(BATTLE_COUNT)) return true;
  m_nBattleFlags &= ~BATTLE_TASK_RENEWED;
  const cBattle& b = g_aBattles[u->m_iBattle];
  // The unit walks to the battle once. After arrival the flag stops further walks, even if the
  // unit ends up away from the centre.
  if (m_iChild == TASK_NONE && !(m_nBattleFlags & BATTLE_TASK_ARRIVED) && Dist3(u->m_afPosition, b.m_afPosition) > KM_RAD)
    m_iChild = GetTaskIndex(MakeDirectPathTask(u, b.m_afPosition, slot));
  cTask* c = GetTaskByIndex(m_iChild);
  if (!c) return false;
  cTask* unused = nullptr;
  if (c->Process(slot, u, &unused)) {
    DeleteTaskIndex(&m_iChild);
    m_nBattleFlags |= BATTLE_TASK_ARRIVED;
  }
  return false;
}

void GiveTaskBattle(i32, cUnit* u, u16 battle, bool spareIdleFliers) {
  u32 type = u->GetTaskType();
  // Lets waiting air groups stay out of the battle when the caller asks for it.
  if (type == TASK_WAIT && (g_aUnitTypes[u->m_nType].m_nFlags & UNIT_TYPE_FLAG_AIR_GROUP) && spareIdleFliers) return;
  cTaskBattle* t = nullptr;
  if (type != TASK_BATTLE) {
    t = static_cast<cTaskBattle*>(CreateTask(TASK_BATTLE));
    if (!t) return;
    if (u->IsPlane()) t->m_nFlags |= TASK_FLAG_REPLACEABLE;
    SetOrAppendUnitTask(u, t, false);
  } else {
    // An existing battle task is renewed in place, which keeps its child path and arrival flag.
    t = static_cast<cTaskBattle*>(u->GetTask());
  }
  t->m_nBattleFlags |= BATTLE_TASK_RENEWED;
  t->m_nBattle = battle;
}

// --- transport and repair ---------------------------------------------------------------------

namespace {

// A sea route from the route thread, keyed by the requester and this task's handle: 0 not yet
// answered, 1 found, 2 none.
i32 RequestTaskSeaRoute(const cTask* task, u64 tag, const f32 from[3], const f32 to[3], cRoute* out, i32 slot) {
  cRouteRequest r;
  // Zeroes the request so that members not set below have a defined value.
  std::memset(&r, 0, sizeof(r));
  Copy3(r.m_afStart, from);
  Copy3(r.m_afDestination, to);
  r.m_Route.Clear();
  r.m_fLimit = -1.0f;
  // The tag must leave the low bits free for the slot number. With the task handle as second key,
  // the same task finds its own answer on the next tick.
  r.m_nKey1 = tag | u64(slot);
  r.m_nKey2 = g_TaskPool.GetHandle(task);
  r.m_nFrame = g_GameClock.frameCount;
  r.m_nOptions = 1;
  if (!RequestRoute(&r)) return 0;
  if (!r.m_bFound) return 2;
  *out = r.m_Route;
  return 1;
}

f32 TypeSpeed(const cUnit* u) { return IsValidUnitType(u->m_nType) ? g_aUnitTypes[u->m_nType].m_fSpeed : 0.0f; }

i16 NewChildPath(const cRoute& r, f32 speed) { return GetTaskIndex(NewPathTask(r, speed)); }

// Runs the child path; true once it has finished (and is deleted).
bool RunChild(i16* child, i32 slot, cUnit* u) {
  cTask* c = GetTaskByIndex(*child);
  // A child that no longer exists counts as arrived, so the parent moves on instead of waiting
  // forever.
  if (!c) return true;
  cTask* unused = nullptr;
  if (!c->Process(slot, u, &unused)) return false;
  DeleteTaskIndex(child);
  return true;
}

cShipyard* ResolveShipyard(PoolHandle h) {
  cFacility* f = ResolveFacility(h);
  return f && f->m_nType == FACILITY_SHIPYARD ? static_cast<cShipyard*>(f) : nullptr;
}

}  // namespace

// State 0 asks for a sea route, state 1 sails it, state 2 waits at the sea point. The infantry's
// own task walks to the land point meanwhile, and boarding happens once both have reached state 2.
bool cTaskPickupUnit::Process(i32 slot, cUnit* u, cTask**) {
  cUnit* p = ResolveUnit(m_hPassenger);
  // The passenger was lost or given other orders. This check also makes the cast to the waiting
  // task further down valid.
  if (!p || p->GetTaskType() != TASK_BE_PICKED_UP) return true;
  if (m_nState == 0) {
    cWorldRoute r;
    i32 answer = RequestTaskSeaRoute(this, ROUTE_TAG_PICKUP, u->m_afPosition, m_afSeaPoint, &r, slot);
    if (answer == 0) return false;
    if (answer == 2) return true;
    m_iChild = NewChildPath(r, TypeSpeed(u));
    if (m_iChild == TASK_NONE) return false;  // no task slot: asked again next tick
    m_nState = 1;
    return false;
  }
  if (m_nState == 1) {
    if (RunChild(&m_iChild, slot, u)) m_nState = 2;
    return false;
  }
  auto* wait = static_cast<cTaskBePickedupByUnit*>(p->GetTask());
  if (wait->m_nState != 2) return false;
  HandOverWorldSelection(slot, p, u);
  // Cargo and carrier name each other and have to be set together.
  static_cast<cTransport*>(u)->m_hCargo = m_hPassenger;
  static_cast<cInfantry*>(p)->m_hCarrier = GetUnitHandle(u);
  p->SetTaskWait(slot);
  MarkShippingGroupDirty(u);
  return true;
}

namespace {
// Whether the transport's current task or one queued behind it comes for this passenger: an
// appended pick-up starts once the transport's earlier orders are done.
bool TransportComesFor(const cUnit* transport, PoolHandle passenger) {
  // Searches the whole queue, not just the current task.
  for (cTask* t = transport->GetTask(); t; t = GetTaskByIndex(t->m_iNext))
    if (t->m_nType == TASK_PICKUP_UNIT && static_cast<cTaskPickupUnit*>(t)->m_hPassenger == passenger) return true;
  return false;
}
}  // namespace

bool cTaskBePickedupByUnit::Process(i32 slot, cUnit* u, cTask**) {
  // A transport that is gone leaves the infantry waiting where it stands.
  if (cUnit* t = ResolveUnit(m_hTransport); t && !TransportComesFor(t, GetUnitHandle(u))) return true;
  if (u->IsCarried()) return true;
  if (m_nState == 0) {
    cWorldRoute r;
    if (!FindWorldRoute(u->m_afPosition, m_afLandPoint, &r, false, -1.0f, slot)) return true;
    m_iChild = NewChildPath(r, TypeSpeed(u));
    if (m_iChild == TASK_NONE) return false;
    m_nState = 1;
    return false;
  }
  if (m_nState == 1) {
    if (RunChild(&m_iChild, slot, u)) m_nState = 2;
    return false;
  }
  // In state 2 the infantry stands ready; cTaskPickupUnit::Process sees that and takes it aboard.
  return false;
}

// Sails to the sea point, then sets the cargo ashore and sends it on by land to m_afFinal. The
// task is over for the transport as soon as the cargo is out.
bool cTaskDropOffUnit::Process(i32 slot, cUnit* u, cTask**) {
  if (m_nState == 0) {
    cWorldRoute r;
    if (!FindWorldRoute(u->m_afPosition, m_afSeaPoint, &r, true, -1.0f, slot)) return true;
    m_iChild = NewChildPath(r, TypeSpeed(u));
    if (m_iChild == TASK_NONE) return false;
    m_nState = 1;
    return false;
  }
  if (!RunChild(&m_iChild, slot, u)) return false;
  cTransport* tr = static_cast<cTransport*>(u);
  cUnit* cargo = u->GetCargoUnit(slot);
  // The cargo was lost on the way, so only the handle is cleared.
  if (!cargo) {
    tr->m_hCargo = 0;
    return true;
  }
  // The infantry is placed ashore first, since its land route starts at this point.
  Copy3(cargo->m_afPosition, m_afLandPoint);
  cargo->m_nModelFrameFlags &= ~1;
  cWorldRoute r;
  bool found = FindWorldRoute(m_afLandPoint, m_afFinal, &r, false, -1.0f, slot);
  cTask* next = found ? NewPathTask(r, TypeSpeed(cargo)) : nullptr;
  // Without a land route the infantry waits at the landing place. If no task slot is free either,
  // it keeps the task it has.
  if (!next) next = CreateTask(TASK_WAIT);
  if (next) {
    i16 old = cargo->m_iTask;
    u32 oldType = cargo->GetTaskType();
    cargo->m_iTask = GetTaskIndex(next);
    DeleteTaskIndex(&old);
    cargo->NoteTaskStarted(oldType, next->m_nType);
  }
  HandOverWorldSelection(slot, u, cargo);
  OnShippedInfantryDroppedOff(cargo);
  tr->m_hCargo = 0;
  static_cast<cInfantry*>(cargo)->m_hCarrier = 0;
  // The old label belongs to the land it left.
  cargo->m_nLandMassId = 0;
  return true;
}

cTaskRepair::~cTaskRepair() {
  // Only state 2 holds a dock place, so it is given back here however the task ends, by repair or
  // by a new order.
  if (m_nState == 2)
    if (cShipyard* y = ResolveShipyard(m_hShipyard)) y->RemoveDockedShip(m_hRepaired);
}

bool cTaskRepair::Process(i32 slot, cUnit* u, cTask**) {
  // Only a shipyard of a nation in play repairs: anything else the handle names ends the order.
  cShipyard* y = ResolveShipyard(m_hShipyard);
  if (!y || y->m_nOwner >= PLAYER_COUNT || u->m_nOwner >= PLAYER_COUNT) return true;
  if (m_nState == 0) {
    cWorldRoute r;
    i32 answer = RequestTaskSeaRoute(this, ROUTE_TAG_REPAIR, u->m_afPosition, y->m_afSpawnPoint, &r, slot);
    if (answer == 0) return false;
    if (answer == 2) return true;
    m_iChild = NewChildPath(r, TypeSpeed(u));
    if (m_iChild == TASK_NONE) return false;
    m_nState = 1;
    return false;
  }
  if (m_nState == 1) {
    if (g_aRelations[y->m_nOwner][u->m_nOwner] < RELATION_ALLIED) return true;  // the yard changed hands
    if (!RunChild(&m_iChild, slot, u)) return false;
    // The yard does not take the ship, so the order ends without docking.
    if (!y->AddDockedShip(m_hRepaired)) return true;
    m_nState = 2;
    return false;
  }
  // Stays docked until full strength; this method only watches the strength and does not raise it.
  return u->m_fStrength >= 1.0f;
}

void cTaskRepair::SetFacilityAndUnit(PoolHandle shipyard, PoolHandle ship) {
  m_hShipyard = shipyard;
  m_hRepaired = ship;
}

// Gives both units their half of a pick-up at one coast vertex: the transport its sea point, the
// infantry its land point. A negative vertex asks for a search for the meeting place.
bool GiveTasksPickupUnit(cUnit* transport, cUnit* passenger, i32 vertex, bool append, i32 slot) {
  // Only infantry has a carrier field, and only a transport carries.
  if (!transport || !passenger || transport->m_nType != UNIT_TRANSPORT || passenger->m_nType != UNIT_INFANTRY)
    return false;
  if (vertex < 0) {
    f32 cost = 0;
    vertex = FindMeetingVertex(transport->m_afPosition, passenger->m_afPosition, g_aUnitTypes[UNIT_TRANSPORT].m_fSpeed,
                               g_aUnitTypes[UNIT_INFANTRY].m_fSpeed, true, &cost, slot);
    if (vertex < 0) return false;
  }
  if (u32(vertex) >= GetRouteGraphVertexCount()) return false;
  auto* pick = static_cast<cTaskPickupUnit*>(CreateTask(TASK_PICKUP_UNIT));
  auto* wait = static_cast<cTaskBePickedupByUnit*>(CreateTask(TASK_BE_PICKED_UP));
  // Each task ends without its partner, so if only one slot was free it is returned and neither
  // unit's orders change.
  if (!pick || !wait) {
    if (pick) delete pick;
    if (wait) delete wait;
    return false;
  }
  pick->m_hPassenger = GetUnitHandle(passenger);
  GetCoastVertexSeaPoint(u32(vertex), pick->m_afSeaPoint);
  Copy3(pick->m_afOrderedFrom, transport->m_afPosition);
  wait->m_hTransport = GetUnitHandle(transport);
  GetCoastVertexLandPoint(u32(vertex), wait->m_afLandPoint);
  SetOrAppendUnitTask(transport, pick, append);
  // The passenger's orders are replaced even when the transport's are appended; it walks to the
  // shore at once and waits there while the transport finishes its earlier tasks.
  SetOrAppendUnitTask(passenger, wait, false);
  return true;
}

// Chooses a coast vertex between the transport and the destination and gives the transport one
// task for the whole trip. No orders change when it returns false.
bool GiveTaskDropOffUnit(cUnit* transport, const f32 dest[3], f32 landingPoint[3], bool append, i32 slot) {
  if (!transport || !dest || !IsFinite3(dest)) return false;
  f32 cost = 0;
  i32 v = FindMeetingVertex(transport->m_afPosition, dest, g_aUnitTypes[UNIT_TRANSPORT].m_fSpeed,
                            g_aUnitTypes[UNIT_INFANTRY].m_fSpeed, false, &cost, slot);
  if (v < 0 || u32(v) >= GetRouteGraphVertexCount()) return false;
  auto* t = static_cast<cTaskDropOffUnit*>(CreateTask(TASK_DROP_OFF_UNIT));
  if (!t) return false;
  GetCoastVertexSeaPoint(u32(v), t->m_afSeaPoint);
  GetCoastVertexLandPoint(u32(v), t->m_afLandPoint);
  Copy3(t->m_afFinal, dest);
  // The caller receives the sea point, where the transport will stop, and may pass null if it does
  // not need it.
  if (landingPoint) Copy3(landingPoint, t->m_afSeaPoint);
  SetOrAppendUnitTask(transport, t, append);
  return true;
}

void GiveTaskRepair(i32, cUnit* ship, cFacility* shipyard) {
  if (!ship) return;
  // With no source image this creates a plain new task.
  auto* t = static_cast<cTaskRepair*>(CreateTaskCopy(TASK_REPAIR, nullptr));
  if (!t) return;
  t->SetFacilityAndUnit(shipyard ? g_FacilityPool.GetHandle(shipyard) : 0, GetUnitHandle(ship));
  SetOrAppendUnitTask(ship, t, false);
}
