/*
 * Builds a three-point mesh by hand, edits its shared link array, then saves, clears and reloads
 * it, each step relying on the state the previous one left in g_AIMesh.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "navigation/ai_mesh.h"

namespace {

std::vector<u16> LinksOf(u32 p) {
  std::vector<u16> out;
  for (u32 k = 0; k < g_AIMesh.m_anLinkCount[p]; ++k) out.push_back(g_AIMesh.m_anLinkTargets[g_AIMesh.m_anFirstLink[p] + k]);
  return out;
}

}  // namespace

TEST(AIMesh, LinkEditingKeepsRunsContiguous) {
  ClearAIMesh();
  g_AIMesh.m_nPoints = 3;
  const f32 pos[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (u32 i = 0; i < 3; ++i)
    for (u32 k = 0; k < 3; ++k) g_AIMesh.m_aafPos[i][k] = pos[i][k];
  ASSERT_TRUE(AddAIMeshLink(0, 1));
  ASSERT_TRUE(AddAIMeshLink(2, 0));
  ASSERT_TRUE(AddAIMeshLink(0, 2));  // inserted inside: point 2's run moves up
  EXPECT_EQ(LinksOf(0), (std::vector<u16>{1, 2}));
  EXPECT_EQ(LinksOf(2), (std::vector<u16>{0}));
  // The array now reads 1, 2, 0: point 0 owns the first two entries, so point 2's run starts at 2.
  EXPECT_EQ(g_AIMesh.m_anFirstLink[2], 2);
  RemoveAIMeshLink(0);  // the caller lowers the owner's count
  // With the count still at 2, point 0's run would also take in point 2's link.
  --g_AIMesh.m_anLinkCount[0];
  EXPECT_EQ(LinksOf(0), (std::vector<u16>{2}));
  EXPECT_EQ(LinksOf(2), (std::vector<u16>{0}));
  const f32 nearY[3] = {0.1f, 0.9f, 0.0f};
  EXPECT_EQ(FindNearestAIMeshPoint(nearY), 1);
  // Saved and read back unchanged.
  const std::string path = std::string(std::getenv("HOME")) + "/aimesh";
  ASSERT_TRUE(SaveAIMesh(path.c_str()));
  // Emptied first, so the values checked below can only come from the file.
  ClearAIMesh();
  ASSERT_TRUE(LoadAIMesh(path.c_str()));
  EXPECT_EQ(g_AIMesh.m_nPoints, 3u);
  EXPECT_EQ(g_AIMesh.m_nLinks, 2u);
  EXPECT_EQ(LinksOf(0), (std::vector<u16>{2}));
  EXPECT_EQ(g_AIMesh.m_aafPos[2][2], 1.0f);
  ClearAIMesh();
  // Without points there is no index to return, hence -1.
  EXPECT_EQ(FindNearestAIMeshPoint(nearY), -1);
}
