// Boarding, landing and repair orders on a world of two islands apart by sea.
#include "navigation/auto_shipping.h"
#include "navigation/route_finder.h"
#include "tests/world/nav_world.h"

namespace {

bool Carried(cUnit* inf, cUnit* tr) {
  return static_cast<cTransport*>(tr)->m_hCargo == GetUnitHandle(inf) &&
         static_cast<cInfantry*>(inf)->m_hCarrier == GetUnitHandle(tr);
}

}  // namespace

TEST_F(NavWorldTest, PickupRefusesWrongClasses) {
  cUnit* inf = ArmyAt(UNIT_INFANTRY, 1, -4, 0);
  cUnit* tr = ArmyAt(UNIT_TRANSPORT, 1, 0, -5);
  cUnit* cav = ArmyAt(UNIT_CAVALRY, 1, -4, 1);
  cUnit* frig = ArmyAt(UNIT_FRIGATE, 1, 0, -6);
  struct {
    cUnit* transport;
    cUnit* passenger;
    bool ok;
  } cases[] = {{tr, cav, false}, {frig, inf, false}, {tr, tr, false}, {nullptr, inf, false}, {tr, inf, true}};
  for (const auto& c : cases) {
    u32 before = c.passenger ? c.passenger->GetTaskType() : 0;
    EXPECT_EQ(GiveTasksPickupUnit(c.transport, c.passenger, -1, false, THREAD_SLOT_MAIN), c.ok);
    if (!c.ok && c.passenger) { EXPECT_EQ(c.passenger->GetTaskType(), before); }
  }
  EXPECT_EQ(tr->GetTaskType(), u32(TASK_PICKUP_UNIT));
  EXPECT_EQ(inf->GetTaskType(), u32(TASK_BE_PICKED_UP));
}

TEST_F(NavWorldTest, BoardsSailsAndLandsAcrossTheSea) {
  cUnit* inf = ArmyAt(UNIT_INFANTRY, 1, -4, 0);
  cUnit* tr = ArmyAt(UNIT_TRANSPORT, 1, 0, -5);
  ASSERT_TRUE(GiveTasksPickupUnit(tr, inf, -1, false, THREAD_SLOT_MAIN));
  g_ShippingGroup.m_nFlags = 0;
  ASSERT_TRUE(TickUntil([&] { return Carried(inf, tr); }, 3000));
  EXPECT_TRUE(inf->IsCarried());
  EXPECT_EQ(inf->GetTaskType(), u32(TASK_WAIT));
  EXPECT_TRUE(g_ShippingGroup.m_nFlags & SHIPPING_GROUP_CHANGED);  // the group hears of a boarding
  // It rides with the transport.
  Tick(200);
  EXPECT_FLOAT_EQ(inf->m_afPosition[0], tr->m_afPosition[0]);

  f32 dest[3], landing[3];
  LatLon(4, 0, dest);
  ASSERT_TRUE(GiveTaskDropOffUnit(tr, dest, landing, false, THREAD_SLOT_MAIN));
  ASSERT_TRUE(TickUntil([&] { return static_cast<cTransport*>(tr)->m_hCargo == 0; }, 4000));
  EXPECT_FALSE(inf->IsCarried());
  EXPECT_EQ(inf->m_nLandMassId, 0);  // recomputed on its next use
  EXPECT_EQ(inf->GetTaskType(), u32(TASK_FOLLOW_PATH));
  ASSERT_TRUE(TickUntil([&] { return inf->GetTaskType() == TASK_WAIT; }, 4000));
  EXPECT_LT(Dist3(inf->m_afPosition, dest), 0.001f);
}

TEST_F(NavWorldTest, LostTransportAndLandingWithoutRoute) {
  // A pick-up whose transport is sunk leaves the infantry waiting at the meeting point.
  cUnit* inf = ArmyAt(UNIT_INFANTRY, 1, -4, 0);
  cUnit* tr = ArmyAt(UNIT_TRANSPORT, 1, 0, -5);
  ASSERT_TRUE(GiveTasksPickupUnit(tr, inf, -1, false, THREAD_SLOT_MAIN));
  Tick(200);
  DestroyUnit(tr);
  ASSERT_TRUE(TickUntil([&] {
    auto* t = static_cast<cTaskBePickedupByUnit*>(inf->GetTask());
    return t && t->m_nType == TASK_BE_PICKED_UP && t->m_nState == 2;
  }, 3000));
  for (i32 i = 0; i < 20; ++i) Tick(200);
  ASSERT_EQ(inf->GetTaskType(), u32(TASK_BE_PICKED_UP));
  EXPECT_EQ(static_cast<cTaskBePickedupByUnit*>(inf->GetTask())->m_nState, 2u);

  // A carried infantry whose transport is gone is lost.
  cUnit* tr2 = ArmyAt(UNIT_TRANSPORT, 1, 0, -5);
  ASSERT_TRUE(GiveTasksPickupUnit(tr2, inf, -1, false, THREAD_SLOT_MAIN));
  ASSERT_TRUE(TickUntil([&] { return Carried(inf, tr2); }, 3000));
  // Put ashore on the north island with a destination the land search cannot reach (open sea on
  // the far side of the globe): it waits at the landing point.
  f32 dest[3], landing[3];
  LatLon(0, 180, dest);
  f32 north[3];
  LatLon(4, 0, north);
  ASSERT_TRUE(GiveTaskDropOffUnit(tr2, north, landing, false, THREAD_SLOT_MAIN));
  Copy3(static_cast<cTaskDropOffUnit*>(tr2->GetTask())->m_afFinal, dest);
  ASSERT_TRUE(TickUntil([&] { return static_cast<cTransport*>(tr2)->m_hCargo == 0; }, 4000));
  EXPECT_EQ(inf->GetTaskType(), u32(TASK_WAIT));
  f32 landed[3];
  Copy3(landed, inf->m_afPosition);
  for (i32 i = 0; i < 10; ++i) Tick(200);
  EXPECT_FLOAT_EQ(inf->m_afPosition[1], landed[1]);

  cUnit* inf2 = ArmyAt(UNIT_INFANTRY, 1, -4, 0);
  cUnit* tr3 = ArmyAt(UNIT_TRANSPORT, 1, 0, -5);
  ASSERT_TRUE(GiveTasksPickupUnit(tr3, inf2, -1, false, THREAD_SLOT_MAIN));
  ASSERT_TRUE(TickUntil([&] { return Carried(inf2, tr3); }, 3000));
  DestroyUnit(tr3);
  Tick(200);
  EXPECT_EQ(inf2->m_fStrength, -1.0f);
}

TEST_F(NavWorldTest, AppendedPickupQueuesBehindTheTransportsTask) {
  cUnit* inf = ArmyAt(UNIT_INFANTRY, 1, -4, 0);
  cUnit* tr = ArmyAt(UNIT_TRANSPORT, 1, 0, -5);
  f32 away[3];
  LatLon(0, -7, away);
  GiveUnitMoveTaskOrWait(THREAD_SLOT_MAIN, tr, away, false);
  ASSERT_EQ(tr->GetTaskType(), u32(TASK_FOLLOW_PATH));
  ASSERT_TRUE(GiveTasksPickupUnit(tr, inf, -1, true, THREAD_SLOT_MAIN));
  EXPECT_EQ(tr->GetTaskType(), u32(TASK_FOLLOW_PATH));
  EXPECT_EQ(GetTaskByIndex(tr->GetTask()->m_iNext)->m_nType, u32(TASK_PICKUP_UNIT));
  f32 start[3];
  Copy3(start, inf->m_afPosition);
  Tick(200);
  Tick(200);
  EXPECT_GT(Dist3(start, inf->m_afPosition), 0.0f);  // the infantry walks at once
  EXPECT_EQ(inf->GetTaskType(), u32(TASK_BE_PICKED_UP));
  // Once the transport has sailed its first leg it comes for the infantry.
  ASSERT_TRUE(TickUntil([&] { return Carried(inf, tr); }, 6000));
}

// --- shipyard repair ---------------------------------------------------------------------------

class RepairTest : public NavWorldTest {
 protected:
  cShipyard* Yard(u8 owner) {
    cFacility* f = CreateFacilityAtHandle(FACILITY_SHIPYARD, MakeHandle(3, 1));
    f32 p[3];
    LatLon(-2.3, -1, p);
    f->m_nOwner = owner;
    f->SetPosition(p);
    auto* y = static_cast<cShipyard*>(f);
    LatLon(-1.5, -1, y->m_afSpawnPoint);
    return y;
  }
  // One tick of the yard alone, at time scale 1.
  void YardTick(cShipyard* y, u32 ms) {
    g_GameClock.Advance(ms);
    g_Calendar.m_fTimeScale = 1.0f;
    y->Update(THREAD_SLOT_MAIN);
  }
};

TEST_F(RepairTest, DockedRatesPricesAndFunds) {
  cShipyard* y = Yard(1);
  cUnit* a = ArmyAt(UNIT_FRIGATE, 1, -1.5, -1);
  a->m_fStrength = 0.5f;
  g_aPlayers[1].m_fFunds = 10000;
  ASSERT_TRUE(y->AddDockedShip(GetUnitHandle(a)));
  f32 days = 0;
  ASSERT_TRUE(y->GetRepairBacklog(&days));
  EXPECT_FLOAT_EQ(days, 20 * 0.5f * 0.5f);
  // 5 game days (60 s at time scale 1) bring it to full for 500, the last step charged only up to 1.0.
  for (i32 i = 0; i < 70; ++i) YardTick(y, 1000);
  EXPECT_EQ(a->m_fStrength, 1.0f);
  EXPECT_NEAR(g_aPlayers[1].m_fFunds, 9500.0f, 0.05f);
  EXPECT_FALSE(y->GetRepairBacklog(&days));

  // Two ships share the rate; a full one takes no share.
  cUnit* b = ArmyAt(UNIT_FRIGATE, 1, -1.5, -1);
  a->m_fStrength = 0.2f;
  b->m_fStrength = 0.2f;
  cUnit* full = ArmyAt(UNIT_FRIGATE, 1, -1.5, -1);
  ASSERT_TRUE(y->AddDockedShip(GetUnitHandle(b)));
  ASSERT_TRUE(y->AddDockedShip(GetUnitHandle(full)));
  YardTick(y, 1200);  // 0.1 day: alone 0.01, shared 0.005
  EXPECT_NEAR(a->m_fStrength, 0.205f, 1e-5f);
  EXPECT_NEAR(b->m_fStrength, 0.205f, 1e-5f);
  EXPECT_EQ(full->m_fStrength, 1.0f);

  // Funds equal to the price do not pay; the ship keeps its dock.
  y->RemoveDockedShip(GetUnitHandle(b));
  const f32 price = 2000 * (1.2f / 12 * 2 / 20) * 0.5f;
  g_aPlayers[1].m_fFunds = price;
  YardTick(y, 1200);
  EXPECT_NEAR(a->m_fStrength, 0.205f, 1e-5f);
  EXPECT_EQ(g_aPlayers[1].m_fFunds, price);
  EXPECT_TRUE(y->GetRepairBacklog(&days));
}

TEST_F(RepairTest, DocksFreeAndStaleEntries) {
  cShipyard* y = Yard(1);
  cUnit* ships[9];
  for (cUnit*& s : ships) s = ArmyAt(UNIT_FRIGATE, 1, -1.5, -1);
  for (i32 i = 0; i < 8; ++i) EXPECT_TRUE(y->AddDockedShip(GetUnitHandle(ships[i])));
  EXPECT_FALSE(y->AddDockedShip(GetUnitHandle(ships[8])));  // a ninth ship finds no dock
  y->RemoveDockedShip(GetUnitHandle(ships[8]));               // not docked: nothing
  DestroyUnit(ships[3]);
  YardTick(y, 100);
  EXPECT_EQ(y->m_ahDocked[3], 0u);
  EXPECT_TRUE(y->AddDockedShip(GetUnitHandle(ships[8])));
  EXPECT_EQ(y->m_ahDocked[3], GetUnitHandle(ships[8]));
}

TEST_F(RepairTest, RepairOrderDocksMendsAndFreesItsDock) {
  cShipyard* y = Yard(1);
  g_aPlayers[1].m_fFunds = 1e6f;
  cUnit* s = ArmyAt(UNIT_FRIGATE, 1, 0, -5);
  s->m_fStrength = 0.4f;
  GiveTaskRepair(THREAD_SLOT_MAIN, s, y);
  ASSERT_EQ(s->GetTaskType(), u32(TASK_REPAIR));
  ASSERT_TRUE(TickUntil([&] { return s->IsUnderRepair(THREAD_SLOT_MAIN); }, 3000));
  EXPECT_EQ(y->m_ahDocked[0], GetUnitHandle(s));
  // Once docked it stays until full strength, even when the yard changes hands.
  g_aPlayers[2].m_nKind = PLAYER_COMPUTER;
  y->m_nOwner = 2;
  ASSERT_TRUE(TickUntil([&] { return s->GetTaskType() == TASK_WAIT; }, 20000));
  EXPECT_EQ(s->m_fStrength, 1.0f);
  EXPECT_EQ(y->m_ahDocked[0], 0u);  // the finished order freed the dock
  EXPECT_LT(g_aPlayers[1].m_fFunds, 1e6f);
}

TEST_F(RepairTest, OrdersThatEndBeforeDocking) {
  struct {
    const char* what;
    i32 yardOwner;  // -1: the handle names a barracks
    bool capturedOnTheWay;
  } cases[] = {{"yard owned out of play", 64, false}, {"not a shipyard", -1, false}, {"captured on the way", 1, true}};
  for (const auto& c : cases) {
    cFacility* f;
    if (c.yardOwner < 0) {
      f = CreateFacilityAtHandle(FACILITY_BARRACKS, MakeHandle(4, 1));
      f->m_nOwner = 1;
    } else {
      f = Yard(u8(c.yardOwner));
    }
    cUnit* s = ArmyAt(UNIT_FRIGATE, 1, 0, -5);
    s->m_fStrength = 0.4f;
    GiveTaskRepair(THREAD_SLOT_MAIN, s, f);
    Tick(200);
    if (c.capturedOnTheWay) {
      ASSERT_TRUE(TickUntil([&] { return static_cast<cTaskRepair*>(s->GetTask())->m_nState == 1; }, 100)) << c.what;
      f->m_nOwner = 2;
      g_aPlayers[2].m_nKind = PLAYER_COMPUTER;
      Tick(200);
    }
    EXPECT_EQ(s->GetTaskType(), u32(TASK_WAIT)) << c.what;
    DestroyUnit(s);
    ClearFacilityPool();
  }
}

TEST_F(NavWorldTest, SnapshotQueriesReadTheCopies) {
  cUnit* inf = ArmyAt(UNIT_INFANTRY, 1, -4, 0);
  cUnit* tr = ArmyAt(UNIT_TRANSPORT, 1, 0, -5);
  cUnit* ship = ArmyAt(UNIT_FRIGATE, 1, 0, -6);
  ASSERT_TRUE(GiveTasksPickupUnit(tr, inf, -1, false, THREAD_SLOT_MAIN));
  auto* rep = static_cast<cTaskRepair*>(CreateTask(TASK_REPAIR));
  rep->m_nState = 2;
  SetOrAppendUnitTask(ship, rep, false);
  static_cast<cTransport*>(tr)->m_hCargo = GetUnitHandle(inf);
  CopyUnitsAndTasksToSnapshot();
  // The live world changes after the snapshot; the snapshot forms still see the copy.
  static_cast<cTransport*>(tr)->m_hCargo = 0;
  rep->m_nState = 1;
  inf->SetTaskWait(THREAD_SLOT_MAIN);
  cUnit* sInf = g_SnapshotUnitPool.GetByHandle(GetUnitHandle(inf));
  cUnit* sTr = g_SnapshotUnitPool.GetByHandle(GetUnitHandle(tr));
  cUnit* sShip = g_SnapshotUnitPool.GetByHandle(GetUnitHandle(ship));
  ASSERT_TRUE(sInf && sTr && sShip);
  EXPECT_EQ(sInf->m_nType, UNIT_INFANTRY);  // a copy of its own class
  EXPECT_EQ(sTr->GetCargoUnitInSnapshot(THREAD_SLOT_AI), sInf);
  EXPECT_EQ(tr->GetCargoUnit(THREAD_SLOT_MAIN), nullptr);
  EXPECT_TRUE(sInf->IsAwaitingPickupInSnapshot(THREAD_SLOT_AI));
  EXPECT_FALSE(inf->IsAwaitingPickupInSnapshot(THREAD_SLOT_AI) && inf->GetTaskType() == TASK_BE_PICKED_UP);
  EXPECT_TRUE(sShip->IsUnderRepairInSnapshot(THREAD_SLOT_AI));
  EXPECT_FALSE(ship->IsUnderRepair(THREAD_SLOT_MAIN));
  static_cast<cTaskRepair*>(ship->GetTask())->m_nState = 0;  // no dock to free

  // A member of the shipping group leaves it when it is destroyed.
  ResetAutoShipping();
  g_ShippingGroup.m_ahInfantry[0] = GetUnitHandle(inf);
  inf->m_iShippingSlot = 0;
  g_ShippingGroup.m_nFlags = SHIPPING_GROUP_ACTIVE;
  DestroyUnit(inf);
  EXPECT_EQ(g_ShippingGroup.m_ahInfantry[0], 0u);
  EXPECT_TRUE(g_ShippingGroup.m_nFlags & SHIPPING_GROUP_CHANGED);
}
