#include <cmath>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "world_fixture.h"

namespace {
cTaskFollowPath* GivePath(cUnit* u, const f32 dest[3], f32 speed) {
  cTaskFollowPath* t = static_cast<cTaskFollowPath*>(CreateTask(TASK_FOLLOW_PATH));
  std::memcpy(t->m_Route.m_afDestination, dest, 12);
  t->m_fSpeed = speed;
  SetOrAppendUnitTask(u, t, false);
  return t;
}
}  // namespace

TEST_F(WorldTest, PathStepMovesExactlyAndFinishesOnArrival) {
  cUnit* u = Army(UNIT_CAVALRY, 1, 0, 0);
  f32 dest[3];
  PointAtKm(30, 0, dest);
  GivePath(u, dest, 20);
  f32 start[3];
  std::memcpy(start, u->m_afPosition, 12);
  Step(1000);  // 20 km/h x 2 game hours = 40 km per real second
  Step(250);   // a quarter second: 10 km
  StepUnitTask(0, u);
  EXPECT_NEAR(Dist3(start, u->m_afPosition) / kKm, 10.0f, 0.05f);
  EXPECT_NEAR(Length3(u->m_afPosition), 1.0f, 1e-5f);
  EXPECT_GT(u->m_afTargetHeading[1], 0.99f);  // heading east, along the surface
  Step(1000);  // 40 km more: arrives and finishes this tick
  StepUnitTask(0, u);
  EXPECT_TRUE(u->IsIdle(0));
  EXPECT_LT(Dist3(dest, u->m_afPosition), 1e-5f);
}

TEST_F(WorldTest, FlightStepTurnsAtWaypointsAimingFromTheTickStart) {
  cUnit* u = Army(UNIT_FIGHTER, 1, 0, 0);
  auto fly = [&](std::initializer_list<std::pair<f32, f32>> kms, f32 speed) {
    auto* t = static_cast<cTaskFollowFlightPath*>(CreateTask(TASK_FOLLOW_FLIGHT_PATH));
    for (auto [x, y] : kms) {
      f32 w[3];
      PointAtKm(x, y, w);
      t->m_Path.AppendWaypointIfNew(w);
    }
    t->m_fSpeed = speed;
    SetOrAppendUnitTask(u, t, false);
    return t;
  };
  // With the clock standing it stays put and faces its first waypoint, north.
  f32 start[3];
  std::memcpy(start, u->m_afPosition, 12);
  g_GameClock.dtSeconds = 0;
  fly({{0, 40}}, 75);
  StepUnitTask(0, u);
  EXPECT_EQ(Dist3(start, u->m_afPosition), 0.0f);
  EXPECT_GT(u->m_afTargetHeading[2], 0.99f);
  // 150 km in one tick: 100 east to the turn, then 50 of the 100 north. The heading is aimed at the
  // next waypoint from where the tick began, half east and half north.
  cTaskFollowFlightPath* t = fly({{100, 0}, {100, 100}}, 75);
  Step(1000);
  StepUnitTask(0, u);
  f32 mid[3];
  PointAtKm(100, 50, mid);
  EXPECT_LT(Dist3(u->m_afPosition, mid) / kKm, 0.5f);
  EXPECT_EQ(t->m_Path.m_nWaypoints, 1);
  EXPECT_NEAR(u->m_afTargetHeading[1], std::sqrt(0.5f), 0.02f);
  EXPECT_NEAR(u->m_afTargetHeading[2], std::sqrt(0.5f), 0.02f);
  EXPECT_NEAR(Length3(u->m_afTargetHeading), 1.0f, 1e-5f);
  // The rest arrives and finishes the flight on the last waypoint.
  StepUnitTask(0, u);
  f32 end[3];
  PointAtKm(100, 100, end);
  EXPECT_LT(Dist3(u->m_afPosition, end), 1e-5f);
  EXPECT_NE(u->GetTaskType(), u32(TASK_FOLLOW_FLIGHT_PATH));
}

TEST_F(WorldTest, PathBudgetEndsTheMoveEarly) {
  cUnit* u = Army(UNIT_CAVALRY, 1, 0, 0);
  f32 dest[3], start[3];
  PointAtKm(100, 0, dest);
  std::memcpy(start, u->m_afPosition, 12);
  cTaskFollowPath* t = GivePath(u, dest, 20);
  t->m_fBudget = 15 * kKm;
  Step(250);
  StepUnitTask(0, u);
  EXPECT_FALSE(u->IsIdle(0));
  Step(250);
  StepUnitTask(0, u);
  EXPECT_TRUE(u->IsIdle(0));
  EXPECT_NEAR(Dist3(start, u->m_afPosition) / kKm, 20.0f, 0.05f);
}

TEST_F(WorldTest, StoppedClockKeepsPositionButReaims) {
  cUnit* u = Army(UNIT_CAVALRY, 1, 0, 0);
  f32 dest[3], start[3];
  PointAtKm(0, 40, dest);
  std::memcpy(start, u->m_afPosition, 12);
  GivePath(u, dest, 20);
  g_GameClock.dtSeconds = 0;
  StepUnitTask(0, u);
  EXPECT_EQ(Dist3(start, u->m_afPosition), 0.0f);
  EXPECT_GT(u->m_afTargetHeading[2], 0.99f);  // now faces north

  // Staying with another army while the clock stands: no move, no 0/0.
  cUnit* lead = Army(UNIT_CAVALRY, 1, 5, 0);
  cTaskFollowClosely* c = static_cast<cTaskFollowClosely*>(CreateTask(TASK_FOLLOW_CLOSELY));
  c->SetTarget(g_UnitPool.GetHandle(lead));
  SetOrAppendUnitTask(u, c, false);
  f32 heading[3];
  std::memcpy(heading, u->m_afTargetHeading, 12);
  StepUnitTask(0, u);
  EXPECT_EQ(Dist3(start, u->m_afPosition), 0.0f);
  EXPECT_TRUE(IsFinite3(u->m_afTargetHeading));
  EXPECT_EQ(std::memcmp(heading, u->m_afTargetHeading, 12), 0);
  // Once it has caught up it sits exactly on the other army.
  Step(1000);
  StepUnitTask(0, u);
  EXPECT_EQ(std::memcmp(u->m_afPosition, lead->m_afPosition, 12), 0);
  DestroyUnit(lead);
  StepUnitTask(0, u);
  EXPECT_TRUE(u->IsIdle(0));
}

TEST_F(WorldTest, FlightAtScaleZeroKeepsPositionAndHeading) {
  cUnit* plane = Army(UNIT_BOMBER, 1, 0, 0);
  f32 dest[3], start[3], heading[3];
  PointAtKm(500, 0, dest);
  cFlightPath path;
  path.m_nWaypoints = 1;
  std::memcpy(path.m_aafWaypoints[0], dest, 12);
  ASSERT_TRUE(plane->SetTaskFollowFlightPath(0, path, 150, 0));
  std::memcpy(start, plane->m_afPosition, 12);
  std::memcpy(heading, plane->m_afTargetHeading, 12);
  g_Calendar.m_fTimeScale = 0;
  Step(1000);
  StepUnitTask(0, plane);
  EXPECT_EQ(std::memcmp(start, plane->m_afPosition, 12), 0);
  EXPECT_EQ(std::memcmp(heading, plane->m_afTargetHeading, 12), 0);
  g_Calendar.m_fTimeScale = 1;
  StepUnitTask(0, plane);
  EXPECT_NEAR(Dist3(start, plane->m_afPosition) / kKm, 300.0f, 0.5f);
  EXPECT_GT(plane->m_afTargetHeading[1], 0.99f);
}

TEST_F(WorldTest, FollowPlansOnlyBeyondTwentyKm) {
  cUnit* u = Army(UNIT_CAVALRY, 1, 0, 0);
  cUnit* target = Army(UNIT_CAVALRY, 2, 10, 0);
  cTaskFollow* f = static_cast<cTaskFollow*>(CreateTask(TASK_FOLLOW));
  f->SetTarget(g_UnitPool.GetHandle(target));
  SetOrAppendUnitTask(u, f, false);
  Step(100);
  StepUnitTask(0, u);
  EXPECT_EQ(f->m_iChild, TASK_NONE);
  f32 p[3];
  PointAtKm(25, 0, p);
  std::memcpy(target->m_afPosition, p, 12);
  StepUnitTask(0, u);
  EXPECT_NE(f->m_iChild, TASK_NONE);
  EXPECT_FALSE(u->IsIdle(0));
}
