/*
 * Checks what facilities and players earn and build over time. Step moves the clock on, then
 * UpdateFacilities pays city income and advances production, while UpdatePlayerFunds pays yearly
 * income. Finished items become armies in g_UnitPool, so that pool's live count shows when a build
 * is done. The last test covers counting, hiding, parent links and the handover to a new owner.
 */
#include "world_fixture.h"

TEST_F(WorldTest, CityIncomeRules) {
  struct cCase {
    u8 owner;
    i8 blocked;
    bool frozen;
    f32 scale;
    bool earns;
  };
  // Income is blocked only for the owner named in the field: 3 blocked for 3 earns nothing, while
  // 4 blocked leaves player 3 earning. A frozen city or a time scale of 0 earns nothing either.
  const cCase cases[] = {{3, -1, false, 1, true},  {OWNER_OUT_OF_PLAY, -1, false, 1, false}, {3, 3, false, 1, false},
                         {3, 4, false, 1, true},   {3, -1, true, 1, false},                   {3, -1, false, 0, false}};
  for (const cCase& c : cases) {
    // Emptied for each row so that the city of the row before does not pay as well.
    ClearFacilityPool();
    g_aPlayers[3].m_nKind = PLAYER_COMPUTER;
    g_aPlayers[3].m_fFunds = 0;
    cCity* city = static_cast<cCity*>(Facility(FACILITY_CITY, 0, c.owner, 0, 0));
    // A year has 8760 game hours and a one-second step covers 2, so 4380 a year pays 4380 * 2 /
    // 8760 = 1.
    city->m_nPopulation = 4380;
    city->m_iIncomeBlockedOwner = c.blocked;
    if (c.frozen) city->m_nFlagsB |= ENTITY_B_SKIP_UPDATE;
    g_Calendar.m_fTimeScale = c.scale;
    Step(1000);
    UpdateFacilities(0);
    EXPECT_NEAR(g_aPlayers[3].m_fFunds, c.earns ? 1.0f : 0.0f, 1e-4f) << int(c.owner) << " " << int(c.blocked);
  }
  // Owners of 64 and more earn nothing and touch no memory; eliminated owners earn nothing.
  ClearFacilityPool();
  Facility(FACILITY_CITY, 0, 64, 0, 0);
  static_cast<cCity*>(Facility(FACILITY_CITY, 1, 3, 0, 0))->m_nPopulation = 4380;
  EliminatePlayer(3);
  g_aPlayers[3].m_fFunds = 5;
  UpdateFacilities(0);
  EXPECT_EQ(g_aPlayers[3].m_fFunds, 5.0f);
}

TEST_F(WorldTest, PlayerIncomeAndListPositions) {
  g_aPlayers[4].m_nKind = PLAYER_COMPUTER;
  g_aPlayers[4].m_fYearlyIncome = 4380;
  g_aPlayers[5].m_nKind = PLAYER_OUT_OF_PLAY;
  g_aPlayers[5].m_fYearlyIncome = 4380;
  g_aPlayers[5].m_fFunds = 7;
  Step(1000);
  UpdatePlayerFunds();
  EXPECT_NEAR(g_aPlayers[4].m_fFunds, 1.0f, 1e-4f);
  EXPECT_EQ(g_aPlayers[5].m_fFunds, 7.0f);  // eliminated: keeps its money, earns nothing
  g_iLocalPlayer = 3;
  // The local player comes first and the others follow in number order without it.
  const i32 want[5] = {3, 0, 1, 2, 4};
  for (i32 p = 0; p < 5; ++p) EXPECT_EQ(GetPlayerAtListPosition(p), want[p]);
  g_aPlayers[7].SetNation(12);
  EXPECT_STREQ(g_aPlayers[7].m_acName, "Russia");
  // Only the low 16 bits are compared; the upper half of the value is left unchecked.
  EXPECT_EQ(g_aPlayers[7].m_nFlagPicture & 0xFFFF, 20u);
}

TEST_F(WorldTest, ProductionCycle) {
  g_aPlayers[2].m_nKind = PLAYER_COMPUTER;
  cConstructionFacility* b = static_cast<cConstructionFacility*>(Facility(FACILITY_BARRACKS, 4, 2, 0, 0));
  b->EnqueueProduction(UNIT_INFANTRY, 0);
  EXPECT_EQ(b->m_iItem, UNIT_INFANTRY);
  EXPECT_EQ(b->m_aiQueue[0], -1);  // an idle facility starts at once
  b->EnqueueProduction(UNIT_CAVALRY, 0);
  b->EnqueueProduction(UNIT_INFANTRY, 0);
  // The cost covers the two queued items only, while the count of 3 also includes the infantry
  // already in production.
  EXPECT_EQ(b->GetQueuedCost(), 2200u);
  EXPECT_EQ(b->CountProductionItems(), 3u);
  // Nine game days at time scale 1: 108 real seconds.
  for (int i = 0; i < 107; ++i) {
    Step(1000);
    UpdateFacilities(0);
  }
  EXPECT_EQ(g_UnitPool.m_nLiveCount, 0u);
  Step(1000);
  Step(1000);
  UpdateFacilities(0);
  EXPECT_EQ(g_UnitPool.m_nLiveCount, 1u);
  // Finishing one item starts the next from the queue without a further order.
  EXPECT_EQ(b->m_iItem, UNIT_CAVALRY);
  EXPECT_EQ(g_aPlayers[2].m_anBuilt[UNIT_INFANTRY], 1);
  cUnit* made = g_UnitPool.GetByHandle(g_hLastProducedUnit);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->m_nOwner, 2);
  EXPECT_EQ(made->m_nNewUntil, g_GameClock.timeMs + 10000);

  // Zeroed so that the funds afterwards are the refund itself: 1000 for the one infantry still
  // queued.
  g_aPlayers[2].m_fFunds = 0;
  EXPECT_TRUE(b->CancelQueueWithRefund());
  EXPECT_EQ(g_aPlayers[2].m_fFunds, 1000.0f);
  EXPECT_EQ(b->m_iItem, UNIT_CAVALRY);  // the item in production stays
  // The queue is empty now, so a second cancel returns false and pays nothing, which rules out a
  // double refund.
  EXPECT_FALSE(b->CancelQueueWithRefund());
  EXPECT_EQ(g_aPlayers[2].m_fFunds, 1000.0f);
}

TEST_F(WorldTest, ZeroBuildDaysFullPoolAndClient) {
  g_aPlayers[2].m_nKind = PLAYER_COMPUTER;
  cConstructionFacility* b = static_cast<cConstructionFacility*>(Facility(FACILITY_BARRACKS, 0, 2, 0, 0));
  i32 days = g_aUnitTypes[UNIT_INFANTRY].m_nBuildDays;
  g_aUnitTypes[UNIT_INFANTRY].m_nBuildDays = 0;
  b->EnqueueProduction(UNIT_INFANTRY, 0);
  Step(16);
  UpdateFacilities(0);
  EXPECT_EQ(g_UnitPool.m_nLiveCount, 1u);  // done on the next tick
  // The type table is global, so the real build time is put back for later code.
  g_aUnitTypes[UNIT_INFANTRY].m_nBuildDays = days;

  // A full army pool holds the finished item until a slot frees.
  while (CreateUnit(0, UNIT_CAVALRY)) {
  }
  b->StartProduction(UNIT_INFANTRY);
  b->m_fDaysLeft = 0;
  UpdateFacilities(0);
  EXPECT_EQ(b->m_iItem, UNIT_INFANTRY);
  // With one slot free the next update places the held infantry, and as nothing is queued the
  // facility goes idle.
  DestroyUnit(g_UnitPool.GetByIndex(7));
  UpdateFacilities(0);
  EXPECT_EQ(b->m_iItem, -1);

  // A network client builds and earns nothing itself.
  g_UnitPool.Clear();
  SetNetworkGame(false, NETGAME_RUNNING);
  cCity* city = static_cast<cCity*>(Facility(FACILITY_CITY, 1, 2, 0, 0));
  // A population this large would pay visibly if the client ran the income itself, and the item
  // with no days left would become an army.
  city->m_nPopulation = 100000;
  g_aPlayers[2].m_fFunds = 0;
  b->StartProduction(UNIT_INFANTRY);
  b->m_fDaysLeft = 0;
  Step(1000);
  UpdateFacilities(0);
  EXPECT_EQ(g_aPlayers[2].m_fFunds, 0.0f);
  EXPECT_EQ(g_UnitPool.m_nLiveCount, 0u);
}

TEST_F(WorldTest, FacilityQueriesAndDependents) {
  cFacility* city = Facility(FACILITY_CITY, 0, 1, 0, 0);
  cFacility* bar = Facility(FACILITY_BARRACKS, 1, 1, 1, 0);
  cFacility* lone = Facility(FACILITY_AIRBASE, 599, 1, 2, 0);
  // The barracks hang on the city by handle. That link lets the city get its barracks flag and
  // lets the barracks follow the city to a new owner.
  bar->m_hParent = g_FacilityPool.GetHandle(city);
  UpdateBarracksFlags();
  EXPECT_NE(city->m_nFacilityFlags & 0x02, 0);
  EXPECT_EQ(CountFacilities(1, FACILITY_AIRBASE), 1u);
  SetAllFacilitiesHidden(true);
  EXPECT_NE(lone->m_nFlagsB & ENTITY_B_HIDDEN, 0);  // the highest slot is reached too
  static_cast<cConstructionFacility*>(bar)->StartProduction(UNIT_INFANTRY);
  city->m_nOwner = 2;
  // The city's owner must be changed first, as its dependents take over the owner it has now. The
  // barracks also lose the infantry they were building.
  TransferDependentFacilities(city, false);
  EXPECT_EQ(bar->m_nOwner, 2);
  EXPECT_EQ(bar->GetProduction(), -1);
  // Facility types run from 0 to 6, so 7 creates nothing.
  EXPECT_EQ(CreateFacilityAtHandle(7, MakeHandle(3, 1)), nullptr);
}
