// Entity info tags: the strength texts and a tag without a picture, which still shows its texts.
#include <cstring>

#include "interface/texts.h"
#include "render/quad_queue.h"
#include "view/info_tags.h"
#include "view_fixture.h"

namespace {

TEST(InfoTags, StrengthTexts) {
  char t[80];
  FormatArmyStrengthText(t, 50, 1.0f);
  EXPECT_STREQ(t, " 50");
  FormatArmyStrengthText(t, 50, 1.5f);
  EXPECT_STREQ(t, " 50x1.5");
  FormatArmyStrengthText(t, 50, 1.05f);
  EXPECT_STREQ(t, " 50");
  FormatArmyStrengthText(t, 50, 0.5f);
  EXPECT_STREQ(t, " 50x0.5");
}

TEST_F(ViewTest, TagWithoutPictureShowsOnlyTexts) {
  cUnit* tank = m_World.Army(UNIT_CAVALRY, 1, 0, 0);
  ResetQuadQueue();
  ResetScreenTextQueues();
  const u32 labels = g_nSmallLabelCount;
  DrawEntityInfoTag(0, tank, nullptr, nullptr, 1, 0.5f, 0.5f, 0.05f, 0.04f, nullptr, -1.0f, -1, -1.0f, -1.0f, -1.0f,
                    nullptr, 1, 1.0f, 0);
  EXPECT_EQ(GetQueuedQuadCount(), 0u);       // no picture: no tile, no glow
  EXPECT_EQ(g_nSmallLabelCount, labels + 2);  // the name and the strength
}

}  // namespace
