/*
 * Checks the production menu of a hovered facility and the display of air ranges. For production,
 * a facility is made and its handle written as the hovered one; frames then build the menu, the
 * wheel moves the choice, a short order press buys and a long one empties the queue, with the
 * results read from funds, queue and sounds. For air ranges, the R key steps through players
 * ordered by distance after the own side, and per-player fades rise while shown and fall with
 * time.
 */
#include <cstdio>
#include <cstring>

#include "interface/text_formats.h"
#include "interface/texts.h"
#include "tests/interface/controls_fixture.h"

class ProductionMenuTest : public ControlsTest {
 protected:
  cConstructionFacility* Hover(u8 type) {
    cFacility* f = Facility(type, 12, 1, 0, 0);
    // The hover is set by hand, so no click is needed; the cast is valid only for facility types
    // that produce units, such as the barracks and shipyard used here.
    g_hHoveredFacility = g_FacilityPool.GetHandle(f);
    return static_cast<cConstructionFacility*>(f);
  }
  void TapOrder() {
    OnMouseRightDown();
    Frame();
    OnMouseRightUp();
    Frame();
  }
};

TEST_F(ProductionMenuTest, BuyingTakesTheCostAndStartsProductionAndTooLittleMoneyDoesNothing) {
  cConstructionFacility* barracks = Hover(FACILITY_BARRACKS);
  const f32 cost = f32(g_aUnitTypes[UNIT_INFANTRY].m_nCost);
  // One more than the price pays for exactly one infantry: the first tap leaves 1.0 and the second
  // cannot afford another.
  g_aPlayers[1].m_fFunds = cost + 1.0f;
  Frame();
  EXPECT_TRUE(Prompted(159));
  TapOrder();
  EXPECT_FLOAT_EQ(g_aPlayers[1].m_fFunds, 1.0f);
  EXPECT_EQ(barracks->m_iItem, UNIT_INFANTRY);
  EXPECT_EQ(Sounds(25), 1u);
  EXPECT_NEAR(g_aRequestedSounds[g_nRequestedSounds - 1].m_fFrequencyRatio, 2.0f, 1e-6f);

  ClearRequestedSounds();
  TapOrder();
  EXPECT_FALSE(Prompted(159)) << "no prompt without the money";
  EXPECT_FLOAT_EQ(g_aPlayers[1].m_fFunds, 1.0f);
  EXPECT_EQ(barracks->m_aiQueue[0], -1);
  EXPECT_EQ(Sounds(25), 0u);
}

TEST_F(ProductionMenuTest, TheWheelStepsTheMenuWithinItsEntriesAndLeavingStartsAtTheTopAgain) {
  cConstructionFacility* shipyard = Hover(FACILITY_SHIPYARD);
  g_aPlayers[1].m_fFunds = 100000.0f;
  Frame();
  EXPECT_EQ(g_nPreviewFacilityType, FACILITY_SHIPYARD);
  for (i32 t : {UNIT_TRANSPORT, UNIT_CARRIER, UNIT_FRIGATE}) EXPECT_NE(g_apProductionPreviews[t], nullptr);
  const i32 zoom = g_iCameraZoomTarget;
  for (i32 i = 0; i < 3; ++i) {
    // Each notch moves one entry down, from 0 to 1 to 2; the third has nowhere to go and gives the
    // refusal sound.
    OnRawInputMouseWheel(-120);
    Frame();
  }
  EXPECT_EQ(g_nProductionChoice, 2);
  EXPECT_EQ(Sounds(8), 1u) << "down past the frigate is refused";
  EXPECT_EQ(g_iCameraZoomTarget, zoom);
  EXPECT_TRUE(HoveredFacilityOffersProductChoice(THREAD_SLOT_MAIN));

  g_hHoveredFacility = 0;
  Frame();
  EXPECT_EQ(g_nPreviewFacilityType, 0);
  for (i32 t = 1; t <= 9; ++t) EXPECT_EQ(GetUnitPrototype(t)->m_pPanelMiniRender, nullptr) << t;
  g_hHoveredFacility = g_FacilityPool.GetHandle(shipyard);
  Frame();
  EXPECT_EQ(g_nProductionChoice, 0);
}

TEST_F(ProductionMenuTest, AFullQueueRefusesAndTheLongPressRefundsIt) {
  cConstructionFacility* barracks = Hover(FACILITY_BARRACKS);
  barracks->m_iItem = UNIT_INFANTRY;
  // A free place holds -1, so each one has to be filled for the queue to count as full.
  for (i8& q : barracks->m_aiQueue) q = UNIT_INFANTRY;
  g_aPlayers[1].m_fFunds = 1000.0f;
  TapOrder();
  EXPECT_EQ(Sounds(8), 1u);
  EXPECT_FLOAT_EQ(g_aPlayers[1].m_fFunds, 1000.0f);
  OnMouseRightDown();
  for (u32 t = 0; t < 520; t += 16) Frame(16);
  OnMouseRightUp();
  Frame();
  // The eight queued armies are refunded at full price; the ninth, already in production, is not.
  EXPECT_FLOAT_EQ(g_aPlayers[1].m_fFunds, 1000.0f + 8.0f * f32(g_aUnitTypes[UNIT_INFANTRY].m_nCost));
  EXPECT_EQ(barracks->m_iItem, UNIT_INFANTRY) << "the army in production stays";
  EXPECT_EQ(Sounds(10), 1u);
}

TEST_F(ProductionMenuTest, AClientsPurchaseChangesNothingHere) {
  SetNetworkGame(false, 3);
  cConstructionFacility* barracks = Hover(FACILITY_BARRACKS);
  g_aPlayers[1].m_fFunds = 1000.0f;
  TapOrder();
  EXPECT_FLOAT_EQ(g_aPlayers[1].m_fFunds, 1000.0f);
  // Minus 1 means nothing is in production: the client only sends the request, and the unit type
  // travels as the command's value.
  EXPECT_EQ(barracks->m_iItem, -1);
  ASSERT_EQ(g_nClientCommands, 1);
  EXPECT_EQ(g_aClientCommands[0].m_nKind, CLIENT_COMMAND_START_PRODUCTION);
  EXPECT_EQ(g_aClientCommands[0].m_nValue, UNIT_INFANTRY);
}

using AirRangeTest = ControlsTest;

TEST_F(AirRangeTest, RCyclesFromTheOwnAllianceToTheNextNearestAndHoldingShowsIt) {
  Own(UNIT_INFANTRY, 0, 0);
  Army(UNIT_INFANTRY, 2, 50, 0);
  Army(UNIT_INFANTRY, 3, 100, 0);
  RebuildAllyMasks();
  g_nContinueTime = 0;
  Key(VK_CODE_R, true);
  Frame();
  Frame();
  EXPECT_EQ(g_aAirRangeOrder[g_nAirRangeCycleIndex], 1);
  EXPECT_EQ(g_aPlayers[1].m_fFighterRangeFade, 1.0f);
  EXPECT_EQ(g_aPlayers[2].m_fFighterRangeFade, 0.0f);
  Key(VK_CODE_R, false);
  Frame();
  Key(VK_CODE_R, true);
  Frame();
  Frame();
  EXPECT_EQ(g_aAirRangeOrder[g_nAirRangeCycleIndex], 2);
  EXPECT_EQ(g_aPlayers[2].m_fSpare, 1.0f);
  EXPECT_EQ(g_aPlayers[1].m_fSpare, 0.0f);
  Key(VK_CODE_R, false);
  // The fades fall by two a second once nothing holds them (the key lets go a frame late).
  Frames(12, 50);
  // Twelve frames of 50 ms make 600 ms, and a full fade at two a second takes 500, which leaves
  // room for the late release.
  EXPECT_EQ(g_aPlayers[2].m_fFighterRangeFade, 0.0f);
}

TEST_F(AirRangeTest, NobodyOnScreenShowsNobody) {
  Army(UNIT_INFANTRY, 2, 0, 10000);  // far beyond the view
  g_nContinueTime = 0;
  Key(VK_CODE_R, true);
  Frame();
  Frame();
  for (const cPlayer& p : g_aPlayers) EXPECT_EQ(p.m_fFighterRangeFade, 0.0f);
}

TEST_F(AirRangeTest, OwnRangesForAnAirbaseUnlessAnotherPlayerWasJustShown) {
  cFacility* base = Facility(FACILITY_AIRBASE, 14, 1, 0, 0);
  g_hHoveredFacility = g_FacilityPool.GetHandle(base);
  RefreshHoverAndSelection(THREAD_SLOT_MAIN);
  EXPECT_EQ(g_aPlayers[1].m_fFighterRangeFade, 1.0f);
  EXPECT_EQ(g_aPlayers[1].m_fBomberRangeFade, 1.0f);
  // Half a second at two a second takes off the whole 1.0.
  Frames(2, 250);
  EXPECT_EQ(g_aPlayers[1].m_fFighterRangeFade, 0.0f);

  g_nAirRangeCycleIndex = 0;
  g_aAirRangeOrder[0] = 2;
  // Marks player 2, entry 0 of the order, as shown at this very moment, which keeps the own ranges
  // from coming up.
  g_nAirRangeShowTime = g_GameClock.timeMs;
  RefreshHoverAndSelection(THREAD_SLOT_MAIN);
  EXPECT_EQ(g_aPlayers[1].m_fFighterRangeFade, 0.0f);
}

TEST_F(AirRangeTest, TheLockStopsCyclingButNotTheFall) {
  Own(UNIT_INFANTRY, 0, 0);
  g_nControlLocks = CONTROL_LOCK_AIR_RANGES;
  g_aPlayers[1].m_fSpare = 1.0f;
  Key(VK_CODE_R, true);
  Frames(3, 100);
  EXPECT_EQ(g_nAirRangeCycleIndex, -1);
  // Three frames of 100 ms at two a second take 0.6 off the starting 1.0.
  EXPECT_NEAR(g_aPlayers[1].m_fSpare, 0.4f, 1e-4f);
  EXPECT_NEAR(g_fFacilityRangeFade, 0.4f, 1e-4f);
}

// The panel's tags: the army in production shows its training, the queued ones neither price nor
// build time (tag flags 0x108), the menu entries their prices.
TEST_F(ProductionMenuTest, QueuedTagsShowNoPriceAndTheMenuShowsEachPriceOnce) {
  cConstructionFacility* barracks = Hover(FACILITY_BARRACKS);
  g_aPlayers[1].m_fFunds = 100000.0f;
  barracks->m_iItem = UNIT_INFANTRY;
  barracks->m_fDaysLeft = 3.5f;
  const u32* list = GetProductionList(FACILITY_BARRACKS);
  barracks->m_aiQueue[0] = i32(list[1]);
  barracks->m_aiQueue[1] = i32(list[1]);
  Frame();
  // Throws away the labels of the first frame, so the counts cover one frame only.
  ResetScreenTextQueues();
  Frame();
  auto count = [](const char* text) {
    u32 n = 0;
    for (u32 i = 0; i < g_nSmallLabelCount; ++i) n += std::strcmp(g_aSmallLabels[i].m_acText, text) == 0;
    return n;
  };
  auto startsWith = [](const char* prefix) {
    u32 n = 0;
    for (u32 i = 0; i < g_nSmallLabelCount; ++i) n += std::strncmp(g_aSmallLabels[i].m_acText, prefix, std::strlen(prefix)) == 0;
    return n;
  };
  EXPECT_EQ(startsWith("Training"), 1u) << "the army in production";
  i32 entries = 0;
  for (; list[entries] != 0; ++entries) {}
  ASSERT_GE(entries, 2);
  for (i32 i = 0; i < entries; ++i) {
    char price[64];
    std::snprintf(price, sizeof(price), "%s", FormatMoney(f32(g_aUnitTypes[list[i]].m_nCost)));
    i32 same = 0;
    // Entries with equal cost print the same text, so the expected count is the number of entries
    // sharing that cost, the entry itself included. A price on the two queued tags would push the
    // count for list[1] above it.
    for (i32 k = 0; k < entries; ++k) same += g_aUnitTypes[list[k]].m_nCost == g_aUnitTypes[list[i]].m_nCost;
    EXPECT_EQ(count(price), u32(same)) << "only the menu shows the price of " << list[i];
  }
}
