/*
 * Checks how one order to several armies becomes separate tasks whose speeds let them finish
 * together. The tests place armies at known kilometre offsets, issue a group order and read the
 * resulting tasks at once. No clock tick runs in between, so the expected speeds follow from the
 * starting distances alone. An idle army or an unchanged speed shows who was passed over.
 */
#include "navigation/group_orders.h"
#include "world/air_bases.h"
#include "world_fixture.h"

namespace {
// Gives -1 for an army with no task or another kind of task, so a missing order fails the speed
// comparison, and the cast happens only once the type matches.
f32 PathSpeed(cUnit* u) {
  cTask* t = u->GetTask();
  return (t && t->m_nType == TASK_FOLLOW_PATH) ? static_cast<cTaskFollowPath*>(t)->m_fSpeed : -1.0f;
}
}  // namespace

TEST_F(WorldTest, GroupMoveArrivesTogether) {
  cUnit* slow = Army(UNIT_INFANTRY, 1, -100, 0);
  cUnit* fast = Army(UNIT_CAVALRY, 1, -300, 0);
  cUnit* there = Army(UNIT_CAVALRY, 1, 0, 0);
  cUnit* refuses = Army(UNIT_CAVALRY, 1, -50, 0);
  refuses->m_nFlagsE |= UNIT_E_REFUSES_GROUP_MOVE;
  f32 dest[3];
  PointAtKm(0, 0, dest);
  cUnit* group[4] = {slow, fast, there, refuses};
  OrderGroupMove(group, 4, dest, 1, false, 9999.0f, false, 0, 0, false);
  // Infantry needs 20 game hours for 100 km; armor covers its 300 km in the same time.
  EXPECT_NEAR(PathSpeed(slow), 5.0f, 0.01f);
  EXPECT_NEAR(PathSpeed(fast), 15.0f, 0.05f);
  EXPECT_TRUE(there->IsIdle(0));  // already there: no order
  EXPECT_TRUE(refuses->IsIdle(0));
}

TEST_F(WorldTest, GroupOfOneAndSpeedLimit) {
  cUnit* u = Army(UNIT_CAVALRY, 1, -100, 0);
  f32 dest[3];
  PointAtKm(0, 0, dest);
  OrderGroupMove(&u, 1, dest, 1, false, 9999.0f, false, 0, 0, false);
  EXPECT_NEAR(PathSpeed(u), 20.0f, 0.01f);
  // A limit below the type speed of 20 takes over, while 9999 above leaves that speed in force.
  OrderGroupMove(&u, 1, dest, 1, false, 8.0f, false, 0, 0, false);
  EXPECT_NEAR(PathSpeed(u), 8.0f, 0.01f);
  OrderGroupMove(&u, 1, dest, 1, true, 9999.0f, false, 0, 0, false);  // air only: left alone
  EXPECT_NEAR(PathSpeed(u), 8.0f, 0.01f);
}

TEST_F(WorldTest, HoldAheadWaitsOnlyWellAhead) {
  cUnit* far = Army(UNIT_CAVALRY, 1, -1000, 0);
  cUnit* near300 = Army(UNIT_CAVALRY, 1, -700, 0);
  cUnit* near150 = Army(UNIT_CAVALRY, 1, -850, 0);
  f32 dest[3];
  PointAtKm(0, 0, dest);
  cUnit* group[3] = {far, near300, near150};
  // All three start on a path at speed 1, so idleness afterwards proves the order stopped the
  // army, and a new speed proves it was ordered again.
  for (cUnit* u : group) u->SetTaskFollowPath(0, cWorldRoute(), 1.0f, 0);
  OrderGroupMove(group, 3, dest, 1, false, 9999.0f, true, 0, 0, false);
  EXPECT_NEAR(PathSpeed(far), 20.0f, 0.01f);
  EXPECT_TRUE(near300->IsIdle(0));
  // The farthest army needs 1000 / 20 = 50 h, so this one slows to 850 / 50 = 17. A lead of 150 km
  // is evened out by speed; a lead of 300 km means waiting.
  EXPECT_NEAR(PathSpeed(near150), 20.0f * 850.0f / 1000.0f, 0.1f);
}

TEST_F(WorldTest, GroupAttackSharesStraightLineTime) {
  cUnit* target = Army(UNIT_INFANTRY, 2, 0, 0);
  cUnit* inf = Army(UNIT_INFANTRY, 1, -100, 0);
  cUnit* armor = Army(UNIT_CAVALRY, 1, -100, 0);
  cUnit* group[2] = {inf, armor};
  OrderGroupAttack(group, 2, target, 0);
  ASSERT_EQ(inf->GetTaskType(), u32(TASK_ATTACK));
  ASSERT_EQ(armor->GetTaskType(), u32(TASK_ATTACK));
  EXPECT_NEAR(static_cast<cTaskAttack*>(inf->GetTask())->m_fSpeed, 5.0f, 0.01f);
  // Both are 100 km away and the infantry needs 20 h, so the faster army drops from 20 to 5.
  EXPECT_NEAR(static_cast<cTaskAttack*>(armor->GetTask())->m_fSpeed, 5.0f, 0.05f);
  EXPECT_EQ(static_cast<cTaskAttack*>(armor->GetTask())->m_hTarget, g_UnitPool.GetHandle(target));
  // The player's selection mark restores the type speed and drops the planned child.
  armor->m_nFlagsE |= UNIT_E_SPEED_SCALED;
  RestoreGroupMoveSpeeds();
  EXPECT_EQ(static_cast<cTaskAttack*>(armor->GetTask())->m_fSpeed, 20.0f);
  EXPECT_NE(armor->m_nFlagsE & UNIT_E_TASK_CHANGED, 0);
}

TEST_F(WorldTest, PlanesLeaveBattlesForGroupOrders) {
  cUnit* plane = Army(UNIT_FIGHTER, 1, 0, 0);
  cUnit* tank = Army(UNIT_CAVALRY, 1, 0, 0);
  Facility(FACILITY_AIRBASE, 5, 1, 100, 0);  // the fighter's home within range of the destination
  BuildAirBaseLists();
  g_aBattles[1].m_nCount = 0;
  g_aBattles[1].AddUnit(0, plane);
  g_aBattles[1].AddUnit(0, tank);
  f32 dest[3];
  PointAtKm(500, 0, dest);
  cUnit* group[2] = {plane, tank};
  OrderGroupMove(group, 2, dest, 1, false, 9999.0f, false, 0, 0, false);
  // The order itself takes the plane out of battle 1, which brings the count from two to one.
  EXPECT_EQ(plane->m_iBattle, -1);
  EXPECT_EQ(plane->GetTaskType(), u32(TASK_FOLLOW_FLIGHT_PATH));
  EXPECT_EQ(tank->m_iBattle, 1);  // surface armies in battle are not ordered
  EXPECT_EQ(g_aBattles[1].m_nCount, 1);
}
