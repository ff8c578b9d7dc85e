// The HUD icon lists over a small world: both sides' columns, the fixed lists, the lists standing
// aside while the selection fights, the drawing passes of a stack and the tutorial's spotlights.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "campaign/tutorial.h"
#include "core/clocks.h"
#include "core/shell_state.h"
#include "interface/hud.h"
#include "interface/texts.h"
#include "interface/tile_columns.h"
#include "render/screen_passes.h"
#include "tests/interface/controls_fixture.h"
#include "view/mini_renders.h"

namespace {
struct HudColumnsTest : ControlsTest {
  void SetUp() override {
    ControlsTest::SetUp();
    g_nBackBufferWidth = 1024;
    g_nBackBufferHeight = 768;
    ComputeMiniRenderViewSizes();
    ResetHudOverlay();
    ResetTutorialForLevel();
    ResetScreenTextQueues();
    g_fScreenDim = 0.0f;
  }
  static const cHudIcon* Icon(i32 list, PoolHandle h) {
    const cHudIconList& l = g_aHudIcons[list];
    for (u32 i = 0; i < l.m_nCount; ++i)
      if (l.m_aIcons[i].m_hEntity == h) return &l.m_aIcons[i];
    return nullptr;
  }
  static const cHudIcon* Icon(i32 list, cUnit* u) { return Icon(list, GetUnitHandle(u)); }
  static const cHudIcon* Icon(i32 list, cFacility* f) { return Icon(list, g_FacilityPool.GetHandle(f)); }
  // One frame of the overlay alone, with the lists the player controls would give it.
  void Overlay(std::vector<cUnit*> near, std::vector<cUnit*> selection, cFacility* hovered = nullptr,
               std::vector<cFacility*> facilities = {}) {
    g_GameClock.Advance(16);
    UpdateHudOverlay(hovered, u32(near.size()), near.data(), u32(facilities.size()), facilities.data(),
                     u32(selection.size()), selection.data(), m_afHoveredIcon, g_GameClock.timeMs);
  }
  const cCloseupPanelMetrics& m = g_CloseupPanelMetrics;
  f32 m_afHoveredIcon[2] = {0, 0};
};
}  // namespace

TEST_F(HudColumnsTest, TheOtherSideStandsAtTheRightEdgeAndFadesWhenTheCursorLeaves) {
  cUnit* own = Own(UNIT_INFANTRY, 0, 0);
  cUnit* enemy = Army(UNIT_CAVALRY, 2, 2, 0);
  cFacility* base = Facility(FACILITY_BARRACKS, 5, 2, 1, 1);
  ASSERT_TRUE(own && enemy && base);
  Frames(30);  // through the player controls, which gather the local side
  const cHudIcon* e = Icon(HUD_LIST_OTHER_ARMIES, enemy);
  const cHudIcon* b = Icon(HUD_LIST_OTHER_FACILITIES, base);
  const cHudIcon* o = Icon(HUD_LIST_OWN_ARMIES, own);
  ASSERT_TRUE(e && b && o);
  EXPECT_FLOAT_EQ(e->m_fX, 1.0f - m.fHalfW14);
  EXPECT_FLOAT_EQ(e->m_fY, m.fHalfH14);
  EXPECT_FLOAT_EQ(b->m_fX, 1.0f - m.fHalfW14 - 2.8f * m.fHalfW);
  EXPECT_FLOAT_EQ(o->m_fX, m.fHalfW14);  // near the cursor: not shifted away
  EXPECT_NEAR(e->m_fAlpha, 29 * 0.032f, 1e-4);  // in at 2 a second from the second frame on
  EXPECT_EQ(g_aHudIcons[HUD_LIST_OWN_FACILITIES].m_nCount, 0u);
  // The other side's summary stands right aligned under its column: the armor glyph and 100.
  bool found = false;
  for (u32 i = 0; i < g_nScreenTextCount; ++i) {
    const cScreenText& t = g_aScreenTexts[i];
    if (u8(t.m_acText[0]) != 129) continue;
    found = true;
    EXPECT_STREQ(t.m_acText + 1, "100 ");
    EXPECT_NEAR(t.m_fX + f32(MeasureTextWidth(t.m_acText, 0, 1, true)) / 1024.0f, 1.0f - m.fHalfW14 + m.fHalfW, 1e-5);
  }
  EXPECT_TRUE(found);
  // The enemy hides: its icons fade out over half a second and are gone.
  enemy->m_nFlagsB |= ENTITY_B_HIDDEN;
  base->m_nFlagsB |= ENTITY_B_HIDDEN;
  Frames(10);
  ASSERT_NE(Icon(HUD_LIST_OTHER_ARMIES, enemy), nullptr);
  EXPECT_NEAR(Icon(HUD_LIST_OTHER_ARMIES, enemy)->m_fAlpha, 29 * 0.032f - 10 * 0.032f, 1e-4);
  Frames(20);
  EXPECT_EQ(g_aHudIcons[HUD_LIST_OTHER_ARMIES].m_nCount, 0u);
  EXPECT_EQ(g_aHudIcons[HUD_LIST_OTHER_FACILITIES].m_nCount, 0u);
}

TEST_F(HudColumnsTest, FixedListsAndASelectionAtWar) {
  cUnit* own = Own(UNIT_INFANTRY, 0, 0);
  cUnit* near = Own(UNIT_CAVALRY, 1, 0);
  cUnit* enemy = Army(UNIT_CAVALRY, 2, 2, 0);
  cUnit* farEnemy = Army(UNIT_INFANTRY, 3, 2000, 0);
  cFacility* hovered = Facility(FACILITY_BARRACKS, 5, 1, 0, 1);
  ASSERT_TRUE(own && near && enemy && farEnemy && hovered);
  Frames(1);  // sets the pick radius
  // Fixed lists show exactly their armies, wherever the cursor is, and no local facility.
  const PoolHandle ownFixed = GetUnitHandle(own), otherFixed = GetUnitHandle(farEnemy);
  ResetHudOverlay();
  SetFixedHudIconLists(&ownFixed, 1, &otherFixed, 1);
  Overlay({near}, {}, hovered);
  EXPECT_EQ(g_aHudIcons[HUD_LIST_OWN_ARMIES].m_nCount, 1u);
  EXPECT_NE(Icon(HUD_LIST_OWN_ARMIES, own), nullptr);
  EXPECT_EQ(g_aHudIcons[HUD_LIST_OTHER_ARMIES].m_nCount, 1u);
  EXPECT_NE(Icon(HUD_LIST_OTHER_ARMIES, farEnemy), nullptr);
  EXPECT_EQ(g_aHudIcons[HUD_LIST_OWN_FACILITIES].m_nCount, 0u);
  // Without fixed lists an empty selection does not count as one at war.
  ResetHudOverlay();
  Overlay({near}, {}, hovered);
  EXPECT_NE(Icon(HUD_LIST_OWN_ARMIES, near), nullptr);
  EXPECT_NE(Icon(HUD_LIST_OTHER_ARMIES, enemy), nullptr);
  EXPECT_NE(Icon(HUD_LIST_OWN_FACILITIES, hovered), nullptr);
  EXPECT_FLOAT_EQ(m_afHoveredIcon[0], m.fHalfW14 + 2.8f * m.fHalfW);
  EXPECT_FLOAT_EQ(m_afHoveredIcon[1], m.fHalfH14);
  // The whole selection fights: the other side and the armies near the cursor fade out; the
  // selection and the hovered facility stay.
  own->m_iBattle = 0;
  for (int i = 0; i < 40; ++i) Overlay({near}, {own}, hovered);
  EXPECT_EQ(g_aHudIcons[HUD_LIST_OTHER_ARMIES].m_nCount, 0u);
  EXPECT_EQ(Icon(HUD_LIST_OWN_ARMIES, near), nullptr);
  EXPECT_NE(Icon(HUD_LIST_OWN_ARMIES, own), nullptr);
  EXPECT_NE(Icon(HUD_LIST_OWN_FACILITIES, hovered), nullptr);
  // The listed armies carry the placement bit and a displayed strength of at least 0.35.
  EXPECT_NE(own->m_nFlagsE & ARMY_E_ON_ICON_LIST, 0);
  EXPECT_EQ(near->m_nFlagsE & ARMY_E_ON_ICON_LIST, 0);
  EXPECT_GE(own->m_fIntensity, 0.35f);
  own->m_iBattle = -1;
}

TEST_F(HudColumnsTest, StacksDrawInPassesAndTheTutorialLightsItsArmies) {
  std::vector<cUnit*> near;
  for (int i = 0; i < 20; ++i) near.push_back(Own(UNIT_INFANTRY, f32(i), 0));
  for (int i = 0; i < 20; ++i) near.push_back(Own(UNIT_CAVALRY, f32(i), 5));
  cFacility* city = Facility(FACILITY_CITY, 6, 1, 0, 2);
  for (cUnit* u : near) ASSERT_NE(u, nullptr);
  // The column of 40 overflows: each type's run is pushed together until its icons overlap, and
  // pass k draws the k-th icon of both runs, so every icon comes after the one above it.
  g_bSkillHighlightAllUnits = 1;
  Overlay(near, {}, nullptr, {city});
  const cHudIconList& l = g_aHudIcons[HUD_LIST_OWN_ARMIES];
  ASSERT_EQ(l.m_nCount, 40u);
  ASSERT_EQ(g_TutorialSpotlights.m_nCount, 40);
  for (int k = 0; k < 20; ++k) {
    const cTutorialSpotlight& first = g_TutorialSpotlights.m_aItems[2 * k];
    const cTutorialSpotlight& second = g_TutorialSpotlights.m_aItems[2 * k + 1];
    EXPECT_FLOAT_EQ(first.y, l.m_aIcons[k].m_fY) << k;
    EXPECT_FLOAT_EQ(second.y, l.m_aIcons[20 + k].m_fY) << k;
    EXPECT_FLOAT_EQ(first.radius, 0.35f);
  }
  EXPECT_LT(l.m_aIcons[1].m_fY - l.m_aIcons[0].m_fY, 2.0f * m.fHalfH);
  EXPECT_EQ(g_bHudListShowedHighlightedArmy, 1);
  EXPECT_EQ(g_bHudListShowedPlainArmy, 0);
  // The type request lights only that type; the city request the local city, at 0.3.
  ResetTutorialForLevel();
  g_bSkillHighlightUnitType = 1;
  g_nSkillHighlightUnitType = UNIT_CAVALRY;
  g_bSkillHighlightCities = 1;
  Overlay(near, {}, nullptr, {city});
  ASSERT_EQ(g_TutorialSpotlights.m_nCount, 21);
  const cHudIcon* c = Icon(HUD_LIST_OWN_FACILITIES, city);
  ASSERT_NE(c, nullptr);
  EXPECT_FLOAT_EQ(g_TutorialSpotlights.m_aItems[0].x, c->m_fX);
  EXPECT_FLOAT_EQ(g_TutorialSpotlights.m_aItems[0].radius, 0.3f);
  for (int i = 1; i < 21; ++i) {
    bool cavalry = false;
    for (u32 k = 0; k < l.m_nCount; ++k)
      if (l.m_aIcons[k].m_fY == g_TutorialSpotlights.m_aItems[i].y)
        cavalry = ResolveUnit(l.m_aIcons[k].m_hEntity)->m_nType == UNIT_CAVALRY;
    EXPECT_TRUE(cavalry) << i;
  }
  EXPECT_EQ(g_bHudListShowedHighlightedArmy + g_bHudListShowedPlainArmy, 2);
  // Without requests no spotlight is queued.
  ResetTutorialForLevel();
  Overlay(near, {}, nullptr, {city});
  EXPECT_EQ(g_TutorialSpotlights.m_nCount, 0);
}
