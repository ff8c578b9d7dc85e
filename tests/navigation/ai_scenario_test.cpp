// Computer nations playing on the south island in sync mode: they hold their cities against a weaker
// neighbour and take an open city a few days' march away; the same start gives the same days.
#include <string>
#include <vector>

#include "tests/navigation/ai_fixture.h"

namespace {
constexpr i32 MAIN = THREAD_SLOT_MAIN;

class AIScenarioTest : public AICityWorldTest {
 protected:
  // Nation 1 (computer) in the south of the south island, nation 2 (played by the test) in its north.
  void Setup(bool attackerArmies) {
    Computer(1, 0);
    g_aPlayers[2].m_nKind = PLAYER_LOCAL_HUMAN;
    g_iLocalPlayer = 2;
    // The cities stand on land on their strategic points, as the placement file puts them.
    m_aCities[0] = CityOn(1, 1, 17, 300000);
    m_aCities[1] = CityOn(2, 1, 18, 300000);
    m_aCities[2] = CityOn(3, 2, 19, 300000);  // open: nobody guards it
    for (i32 i = 0; i < 3; ++i) ArmyAt(UNIT_INFANTRY, 1, -5.4, -2 + 0.02 * i);
    ArmyAt(UNIT_INFANTRY, 1, -5.4, 2);
    if (attackerArmies) {
      // The weaker neighbour marches on nation 1's first city.
      cUnit* a = ArmyAt(UNIT_INFANTRY, 2, -2.3, -1.5);
      cUnit* b = ArmyAt(UNIT_INFANTRY, 2, -2.3, -1.3);
      b->m_fStrength = 0.5f;
      for (cUnit* u : {a, b}) GiveUnitMoveTaskOrWait(MAIN, u, m_aCities[0]->m_afPosition, false);
    }
  }
  // One line per game day: owners of the cities, each nation's armies and strength, battles.
  std::vector<std::string> RunDays(i32 days, i32* fellOnDay) {
    std::vector<std::string> history;
    *fellOnDay = -1;
    i32 lastDay = g_Calendar.m_nDay;
    const i32 endDay = g_Calendar.m_nDay + days;
    for (i32 frames = 0; g_Calendar.m_nDay < endDay && frames < 100000; ++frames) {
      Frame(200);
      if (*fellOnDay < 0 && m_aCities[2]->m_nOwner == 1) *fellOnDay = g_Calendar.m_nDay - (endDay - days);
      if (g_Calendar.m_nDay == lastDay) continue;
      lastDay = g_Calendar.m_nDay;
      char line[256];
      i32 n[3] = {};
      f32 s[3] = {};
      FOR_EACH_LIVE_UNIT(u) {
        if (u->m_nOwner < 3 && u->m_fStrength > 0) {
          ++n[u->m_nOwner];
          s[u->m_nOwner] += u->m_fStrength;
        }
      }
      std::snprintf(line, sizeof(line), "day %d owners %d %d %d armies %d %.4f %d %.4f battles %d", g_Calendar.m_nDay,
                    m_aCities[0]->m_nOwner, m_aCities[1]->m_nOwner, m_aCities[2]->m_nOwner, n[1], s[1], n[2], s[2],
                    g_nBattlesFoughtByPlayer[1]);
      history.push_back(line);
    }
    return history;
  }
  cFacility* m_aCities[3] = {};
};
}  // namespace

TEST_F(AIScenarioTest, KeepsItsCitiesAgainstAWeakerNeighbourAndTakesAnOpenCity) {
  Setup(true);
  i32 fell = -1;
  const std::vector<std::string> history = RunDays(10, &fell);
  EXPECT_EQ(history.size(), 10u);
  EXPECT_EQ(m_aCities[0]->m_nOwner, 1);
  EXPECT_EQ(m_aCities[1]->m_nOwner, 1);
  EXPECT_GE(fell, 0) << "the open city did not fall";
  EXPECT_LE(fell, 10);
}

TEST_F(AIScenarioTest, OneStartGivesOneHistory) {
  std::vector<std::string> runs[2];
  for (auto& h : runs) {
    TearDown();
    SetUp();
    Setup(true);
    i32 fell = -1;
    h = RunDays(6, &fell);
  }
  EXPECT_EQ(runs[0], runs[1]);
  EXPECT_FALSE(runs[0].empty());
}
