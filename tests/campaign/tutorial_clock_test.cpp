#include <gtest/gtest.h>

#include "campaign/tutorial.h"
#include "core/clocks.h"
#include "interface/player_controls.h"
#include "platform/sys/sys.h"
#include "world/battles.h"

// A skill holds the game clock from its start; when it ends, the clock and every timestamp taken
// during the skill go back together.
TEST(TutorialClock, EndingASkillMovesTimestampsBackWithTheClock) {
  InitPerformanceFrequency();
  InitClocks();
  const u32 countsPerMs = g_nPerfFrequency / 1000;
  u32 counter = u32(SysReadCounter());
  auto tick = [&](u32 ms) {
    counter += ms * countsPerMs;
    TickClocksAt(counter, false);
  };
  tick(100);
  const u32 skillStart = g_GameClock.timeMs;
  StartTutorialSkill(SKILL_ZOOM_IN_AND_OUT);
  for (int i = 0; i < 15; ++i) tick(200);
  g_nHoverChangeTime = g_GameClock.timeMs - 400;
  EndTutorialSkill();
  EXPECT_EQ(g_GameClock.timeMs, skillStart);
  EXPECT_EQ(g_nHoverChangeTime, skillStart - 400);
}
