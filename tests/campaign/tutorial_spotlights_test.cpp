#include <gtest/gtest.h>

#include <cmath>

#include "campaign/tutorial.h"

// Spotlights are taken while their disc touches the screen and the list has room; a line of them
// runs from end to end a quarter radius apart.
TEST(TutorialSpotlights, LimitsLinesAndTheFramesRequests) {
  ResetTutorialForLevel();
  struct {
    f32 x, y, radius;
    bool taken;
  } cases[] = {
      {0.5f, 0.5f, 0.1f, true},   {-0.09f, 0.5f, 0.1f, true}, {-0.1f, 0.5f, 0.1f, false},
      {1.09f, 1.09f, 0.1f, true}, {0.5f, 1.1f, 0.1f, false},  {NAN, 0.5f, 0.1f, false},
  };
  for (const auto& c : cases) {
    const i32 before = g_TutorialSpotlights.m_nCount;
    AddTutorialSpotlight(c.x, c.y, c.radius, 0.5f);
    EXPECT_EQ(g_TutorialSpotlights.m_nCount, before + (c.taken ? 1 : 0)) << c.x << " " << c.y;
  }
  ResetTutorialForLevel();
  // 0.1 long at radius 0.17: step 0.0425, n = 3, so four points from (x1, y1) to (x0, y0).
  AddTutorialSpotlightLine(0.2f, 0.5f, 0.3f, 0.5f, 0.17f);
  ASSERT_EQ(g_TutorialSpotlights.m_nCount, 4);
  EXPECT_FLOAT_EQ(g_TutorialSpotlights.m_aItems[0].x, 0.3f);
  EXPECT_FLOAT_EQ(g_TutorialSpotlights.m_aItems[3].x, 0.2f);
  EXPECT_FLOAT_EQ(g_TutorialSpotlights.m_aItems[1].alpha, 1.0f);
  // A long line fills the list and stops; an endless one adds nothing.
  AddTutorialSpotlightLine(0.0f, 0.0f, 1.0f, 1.0f, 0.001f);  // 143 points
  EXPECT_EQ(g_TutorialSpotlights.m_nCount, TUTORIAL_SPOTLIGHT_CAPACITY);
  ResetTutorialForLevel();
  AddTutorialSpotlightLine(0.0f, 0.5f, INFINITY, 0.5f, 0.1f);
  EXPECT_EQ(g_TutorialSpotlights.m_nCount, 0);
  // A tutorial frame clears the requests; with the mask faded out it also empties the list.
  AddTutorialSpotlight(0.5f, 0.5f, 0.1f, 1.0f);
  g_bSkillHighlightAllUnits = g_bSkillHighlightCities = 1;
  g_nSkillHighlightUnitType = 3;
  g_fTutorialMaskFade = 0.5f;
  UpdateTutorial(0);
  EXPECT_EQ(g_bSkillHighlightAllUnits + g_bSkillHighlightCities, 0);
  EXPECT_EQ(g_nSkillHighlightUnitType, -1);
  EXPECT_EQ(g_TutorialSpotlights.m_nCount, 1);  // the mask still fades out: the last spotlights stay
  g_fTutorialMaskFade = 0.0f;
  UpdateTutorial(0);
  EXPECT_EQ(g_TutorialSpotlights.m_nCount, 0);
}
