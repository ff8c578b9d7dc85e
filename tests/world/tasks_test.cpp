/*
 * Checks how an army's tasks are created, queued, replaced and copied. The tests make tasks in one
 * shared pool, hand them to an army through SetOrAppendUnitTask, whose last argument chooses
 * between replacing and queuing, and step the army by hand to see which task is current
 * afterwards. Tasks refer to each other by pool index, so the checks compare indices and the
 * pool's live count to find lost or leaked ones. Copies are built from an encoded image, and a bad
 * type or field must yield null.
 */
#include <cstring>

#include "navigation/map_graph.h"
#include "world/save_codecs.h"
#include "world_fixture.h"

namespace {
// The task comes back attached to no army, so the caller has to hand it over. Only the destination
// (three f32, 12 bytes) and the speed are filled in.
cTaskFollowPath* PathTo(const f32 dest[3], f32 speed) {
  cTaskFollowPath* t = static_cast<cTaskFollowPath*>(CreateTask(TASK_FOLLOW_PATH));
  std::memcpy(t->m_Route.m_afDestination, dest, 12);
  t->m_fSpeed = speed;
  return t;
}
}  // namespace

TEST_F(WorldTest, FinishedTaskHandsOverToItsQueue) {
  cUnit* u = Army(UNIT_CAVALRY, 1, 0, 0);
  f32 here[3], there[3];
  PointAtKm(0, 0, here);
  PointAtKm(50, 0, there);
  cTask* first = PathTo(here, 20);  // already there: finishes on its first step
  SetOrAppendUnitTask(u, first, false);
  cTask* queued = PathTo(there, 20);
  SetOrAppendUnitTask(u, queued, true);
  Step(100);
  StepUnitTask(0, u);
  EXPECT_EQ(u->GetTask(), queued);
  EXPECT_EQ(queued->m_iNext, TASK_NONE);
  // Taken after the handover, so the distance measured below belongs to the second step alone.
  f32 before[3];
  std::memcpy(before, u->m_afPosition, 12);
  Step(100);
  StepUnitTask(0, u);
  EXPECT_GT(Dist3(before, u->m_afPosition), 0.0f);  // runs from the next tick
}

TEST_F(WorldTest, ReplacementInheritsQueueAndDeleteCascades) {
  // Counted before the army exists, so the 4 extra tasks below are the attack, its child path and
  // the two queued ones. A task the army held earlier must have been freed by the replacement.
  u32 baseline = g_TaskPool.m_nLiveCount;
  cUnit* u = Army(UNIT_INFANTRY, 1, 0, 0);
  f32 far[3];
  PointAtKm(300, 0, far);
  cTaskAttack* attack = static_cast<cTaskAttack*>(CreateTask(TASK_ATTACK));
  attack->m_iChild = GetTaskIndex(PathTo(far, 5));
  SetOrAppendUnitTask(u, attack, false);
  SetOrAppendUnitTask(u, PathTo(far, 5), true);
  SetOrAppendUnitTask(u, CreateTask(TASK_WAIT), true);
  EXPECT_EQ(g_TaskPool.m_nLiveCount, baseline + 4);
  // Has to free the child as well as the whole queue; one forgotten link would leave the count
  // above the baseline.
  DestroyUnit(u);
  EXPECT_EQ(g_TaskPool.m_nLiveCount, baseline);

  // A task that finishes with a replacement passes its queue on.
  struct cReplacing : cTask {
    cReplacing() : cTask(TASK_WAIT) {}
    TELVARO_TASK_CLONE(cReplacing)
    bool Process(i32, cUnit*, cTask** r) override {
      *r = CreateTask(TASK_WAIT);
      // True means finished, and the task left in r is the one to take over.
      return true;
    }
  };
  cUnit* v = Army(UNIT_INFANTRY, 1, 0, 0);
  // CreateTask works from a type number and cannot build this local class, so the object is
  // constructed directly in a pool slot. The class adds no fields to cTask.
  void* m = g_TaskPool.Allocate();
  cTask* rep = ::new (m) cReplacing();
  SetOrAppendUnitTask(v, rep, false);
  cTask* tail = PathTo(far, 5);
  SetOrAppendUnitTask(v, tail, true);
  StepUnitTask(0, v);
  ASSERT_NE(v->GetTask(), nullptr);
  // The replacement is created while rep still occupies its slot, so the two addresses must
  // differ.
  EXPECT_NE(v->GetTask(), rep);
  EXPECT_EQ(v->GetTask()->m_iNext, GetTaskIndex(tail));
}

TEST_F(WorldTest, FullTaskPoolKeepsTheArmysTask) {
  cUnit* u = Army(UNIT_INFANTRY, 1, 0, 0);
  cTask* own = u->GetTask();
  // Uses up every free slot; the loop ends when CreateTask returns null.
  while (CreateTask(TASK_WAIT)) {
  }
  // The old task may be released only once a new one exists, otherwise a failed allocation would
  // strand the army.
  EXPECT_FALSE(u->SetTaskWait(0));
  EXPECT_EQ(u->GetTask(), own);  // never left with no task
  f32 p[3];
  PointAtKm(10, 0, p);
  GiveUnitMoveTaskOrWait(0, u, p, false);
  EXPECT_EQ(u->GetTask(), own);
}

TEST_F(WorldTest, TaskCopyFromOutsideIsChecked) {
  cTaskImage img{};
  // Type 11 is a gap inside the range, while 0 and 13 lie just outside it; the table in
  // TaskNamesAndPathTasks has 1 to 10 and 12.
  EXPECT_EQ(CreateTaskCopy(11, &img), nullptr);
  EXPECT_EQ(CreateTaskCopy(0, &img), nullptr);
  EXPECT_EQ(CreateTaskCopy(13, &img), nullptr);

  cTaskAttack* src = static_cast<cTaskAttack*>(CreateTask(TASK_ATTACK));
  // Links are indices into the pool the image came from and would name unrelated tasks here, so
  // the copy must clear both. The target handle and the speed carry over unchanged.
  src->m_iNext = 17;
  src->m_iChild = 23;
  src->m_hTarget = 0x5005;
  src->m_fSpeed = 12.5f;
  EncodeTaskImage(src, img.m_abBytes);
  cTaskAttack* copy = static_cast<cTaskAttack*>(CreateTaskCopy(TASK_ATTACK, &img));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->m_iNext, TASK_NONE);
  EXPECT_EQ(copy->m_iChild, TASK_NONE);
  EXPECT_EQ(copy->m_hTarget, 0x5005u);
  EXPECT_EQ(copy->m_fSpeed, 12.5f);

  cTaskBattle* battle = static_cast<cTaskBattle*>(CreateTask(TASK_BATTLE));
  battle->m_nBattle = 32;
  EncodeTaskImage(battle, img.m_abBytes);
  // Read after the source battle task was made, so an equal count shows that the refused copy left
  // no slot occupied.
  u32 live = g_TaskPool.m_nLiveCount;
  EXPECT_EQ(CreateTaskCopy(TASK_BATTLE, &img), nullptr);
  EXPECT_EQ(g_TaskPool.m_nLiveCount, live);

  cTaskFollowPath* path = static_cast<cTaskFollowPath*>(CreateTask(TASK_FOLLOW_PATH));
  // The vertex count is global and must be put back for later tests. Only EXPECT checks follow, so
  // the restore is reached even when one of them fails.
  u32 nodes = g_nMapNodes;
  g_nMapNodes = 100;  // a route graph of 100 vertices
  // Vertices are numbered from 0, so with 100 of them 99 is the last valid one and 100 the first
  // refused.
  path->m_Route.m_anVertices[0] = 99;
  EncodeTaskImage(path, img.m_abBytes);
  EXPECT_NE(CreateTaskCopy(TASK_FOLLOW_PATH, &img), nullptr);
  path->m_Route.m_anVertices[1] = 100;
  EncodeTaskImage(path, img.m_abBytes);
  EXPECT_EQ(CreateTaskCopy(TASK_FOLLOW_PATH, &img), nullptr);
  g_nMapNodes = nodes;
}

TEST_F(WorldTest, TaskNamesAndPathTasks) {
  struct cCase {
    u32 type;
    const char* name;
    bool selfPath;
  };
  const cCase cases[] = {{1, "cTaskWait", false},        {2, "cTaskFollowPath", true},
                         {3, "cTaskPickupUnit", false},  {4, "cTaskBePickedupByUnit", false},
                         {5, "cTaskDropOffUnit", false}, {6, "cTaskFollowFlightPath", true},
                         {7, "cTaskAttack", false},      {8, "cTaskBattle", false},
                         {9, "cTaskFollow", false},      {10, "cTaskRepair", false},
                         {12, "cTaskFollowClosely", false}};
  for (const cCase& c : cases) {
    cTask* t = CreateTask(c.type);
    ASSERT_NE(t, nullptr) << c.type;
    EXPECT_STREQ(t->GetName(), c.name);
    // Only the two path types return themselves here.
    EXPECT_EQ(t->GetPathTask() == t, c.selfPath) << c.name;
    EXPECT_EQ((t->m_nFlags & TASK_FLAG_REPLACEABLE) != 0, c.type != TASK_BATTLE) << c.name;
    // The task was never given to an army, so nothing else would free it.
    delete t;
  }
}

TEST_F(WorldTest, TransportAndRepairLeastBehaviour) {
  cUnit* ship = Army(UNIT_FRIGATE, 1, 0, 0);
  cTaskRepair* r = static_cast<cTaskRepair*>(CreateTask(TASK_REPAIR));
  r->m_hShipyard = MakeHandle(5, 3);  // no such shipyard
  SetOrAppendUnitTask(ship, r, false);
  StepUnitTask(0, ship);
  EXPECT_TRUE(ship->IsIdle(0));

  cUnit* inf = Army(UNIT_INFANTRY, 1, 0, 0);
  cUnit* other = Army(UNIT_INFANTRY, 1, 0, 0);
  cTransport* tr = static_cast<cTransport*>(Army(UNIT_TRANSPORT, 1, 0, 0));
  // All three armies stand at the same point, so distance cannot be what stops the boarding: the
  // hold is already taken, and the order ends on its first step.
  tr->m_hCargo = g_UnitPool.GetHandle(other);
  cTaskBePickedupByUnit* b = static_cast<cTaskBePickedupByUnit*>(CreateTask(TASK_BE_PICKED_UP));
  b->m_hTransport = g_UnitPool.GetHandle(tr);
  SetOrAppendUnitTask(inf, b, false);
  StepUnitTask(0, inf);
  EXPECT_TRUE(inf->IsIdle(0));
  EXPECT_FALSE(inf->IsCarried());
}
