// Thousands of world ticks of armies parting and meeting: abandoned route requests never fill the
// queue, and battles still start at the end.
#include <algorithm>

#include "navigation/route_requests.h"
#include "navigation/group_orders.h"
#include "tests/world/nav_world.h"

TEST_F(NavWorldTest, LongRunsKeepRouteSlotsAndBattlesGoing) {
  for (u8 p : {1, 2}) g_aPlayers[p].m_nKind = PLAYER_COMPUTER;
  std::vector<cUnit*> red, blue;
  for (i32 i = 0; i < 12; ++i) {
    red.push_back(ArmyAt(UNIT_CAVALRY, 1, -5.5 + 0.2 * (i % 4), -2.5 + 0.2 * (i / 4)));
    blue.push_back(ArmyAt(UNIT_CAVALRY, 2, -5.5 + 0.2 * (i % 4), 2.0 + 0.2 * (i / 4)));
  }
  auto attack = [](cUnit* u, cUnit* target) {
    auto* t = static_cast<cTaskAttack*>(CreateTask(TASK_ATTACK));
    ASSERT_NE(t, nullptr);
    t->SetTargetFromPosition(u, target, GetUnitHandle(target), g_aUnitTypes[u->m_nType].m_fSpeed, 0, 0);
    SetOrAppendUnitTask(u, t, false);
  };
  u32 most = 0;
  std::vector<cUnit*> doomed;
  for (i32 tick = 0; tick < 4000; ++tick) {
    // Orders change faster than the route thread answers: every request of a cancelled order is
    // abandoned in the queue.
    if (tick % 40 == 0)
      for (size_t i = 0; i < red.size(); ++i) {
        if (red[i]->m_fStrength > 0 && blue[i]->m_fStrength > 0) attack(red[i], blue[i]);
      }
    if (tick % 40 == 2)
      for (cUnit* u : red)
        if (u->m_fStrength > 0 && u->m_iBattle < 0) u->SetTaskWait(THREAD_SLOT_MAIN);
    // Reinforcements that order an attack and are lost before their route arrives.
    if (tick % 20 == 5)
      for (i32 k = 0; k < 3; ++k) {
        cUnit* r = ArmyAt(UNIT_CAVALRY, 1, -4.5 + 0.1 * k, -1.0);
        attack(r, blue[size_t(k) % blue.size()]);
        doomed.push_back(r);
      }
    if (tick % 20 == 7) {
      for (cUnit* r : doomed) DestroyUnit(r);
      doomed.clear();
    }
    g_GameClock.Advance(100);
    RunWorldTick(THREAD_SLOT_MAIN);
    if (tick % 7 == 0) AnswerRouteRequests();
    if (GetRouteRequestCount() > most) most = GetRouteRequestCount();
    for (cUnit*& u : red) if (u && u->m_fStrength <= 0) u = nullptr;
    red.erase(std::remove(red.begin(), red.end(), nullptr), red.end());
    blue.resize(std::max(blue.size(), red.size()));
  }
  EXPECT_LT(most, ROUTE_QUEUE_CAPACITY);
  // Two enemies 10 km apart fight within 500 ticks.
  cUnit* a = ArmyAt(UNIT_INFANTRY, 1, -3, 1.5);
  cUnit* b = ArmyAt(UNIT_INFANTRY, 2, -3.09, 1.5);
  bool fought = false;
  for (i32 tick = 0; tick < 500 && !fought; ++tick) {
    g_GameClock.Advance(100);
    RunWorldTick(THREAD_SLOT_MAIN);
    AnswerRouteRequests();
    fought = a->m_iBattle >= 0 && a->m_iBattle == b->m_iBattle;
  }
  EXPECT_TRUE(fought);
}

TEST_F(NavWorldTest, GroupOrdersShareCachedRoutes) {
  std::vector<cUnit*> group;
  for (i32 i = 0; i < 6; ++i) group.push_back(ArmyAt(UNIT_CAVALRY, 1, -5.5, -2.5 + 0.001 * i));
  f32 dest[3];
  LatLon(-3, 2.2, dest);
  ClearRouteCache();
  const cRouteCounters before = GetRouteCounters(THREAD_SLOT_MAIN);
  OrderGroupMove(group.data(), i32(group.size()), dest, 1, false, 9999.0f, false, 0, THREAD_SLOT_MAIN, false);
  const cRouteCounters& after = GetRouteCounters(THREAD_SLOT_MAIN);
  EXPECT_EQ(after.m_nMisses - before.m_nMisses, 1u);
  EXPECT_EQ(after.m_nHits - before.m_nHits, 5u);
  for (cUnit* u : group) EXPECT_EQ(u->GetTaskType(), u32(TASK_FOLLOW_PATH));
}
