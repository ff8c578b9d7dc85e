// Long presses that load, unload, ship and repair, on a world of two islands apart by a strait (the
// west one spans longitudes -6 to -2, the east one 2 to 6, both latitudes -3 to 3): the
// controls' choice reaches the world's transport and repair tasks and the automatic shipping, and
// the world then carries the order out.
#include <initializer_list>

#include "navigation/ai/ai_pipeline.h"
#include "navigation/auto_shipping.h"
#include "navigation/distance_tables.h"
#include "navigation/route_finder.h"
#include "tests/interface/controls_fixture.h"
#include "tests/world/nav_world.h"

namespace {

class TransportOrdersTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    ASSERT_TRUE(UseNavWorld("islands", MakeTwoIslandWorld));
    ClearRouteCache();
    ResetAutoShipping();
    ResetAIThreadState();
    ResetAIForLevel();
    ResetDistanceTableCache();
    g_aPlayers[1].m_fFunds = 1e6f;
  }
  void TearDown() override {
    ClearSelection();
    ControlsTest::TearDown();
  }
  cUnit* ArmyAt(i32 type, f64 lat, f64 lon) {
    f32 p[3], h[3] = {0, 1, 0};
    LatLon(lat, lon, p);
    return SpawnUnit(THREAD_SLOT_MAIN, type, 1, p, h);
  }
  void Select(std::initializer_list<cUnit*> armies) {
    ClearSelection();
    for (cUnit* u : armies) g_Selection.m_apUnits[g_Selection.m_nCount++] = u;
    StoreSelectionHandles();
  }
  // The camera over the point and the cursor on it, for two frames: a hold is timed from the
  // frame before the last one the button was seen up, and the world's ticks ran no frames.
  void Aim(const f32 p[3]) {
    JumpCameraTo(p[0], p[1], p[2], 0);
    PublishCameraFrameValues();
    for (int j = 0; j < 3; ++j) g_vGlobeCursor[j] = p[j];
    Frames(2);
  }
  // Holds the right button past 500 ms; with `planning` the shipping pass runs between the frames,
  // as the tick runs it after the controls.
  void LongPress(bool planning = false) {
    OnMouseRightDown();
    for (u32 t = 0; t < 520; t += 16) {
      Frame(16);
      if (planning) UpdateAIScheduler(THREAD_SLOT_MAIN);
    }
    OnMouseRightUp();
    Frame();
  }
  template <class F> bool TickUntil(F done, i32 ticks) {
    for (i32 i = 0; i < ticks; ++i) {
      if (done()) return true;
      Tick(200);
    }
    return done();
  }
  static bool Carries(cUnit* tr, cUnit* inf) {
    return static_cast<cTransport*>(tr)->m_hCargo == GetUnitHandle(inf) && inf->IsCarried();
  }
};

TEST_F(TransportOrdersTest, LongPressesLoadOntoATransportAndUnloadAcrossTheSea) {
  cUnit* inf = ArmyAt(UNIT_INFANTRY, 0, -4);
  cUnit* tr = ArmyAt(UNIT_TRANSPORT, 0, 0);
  Select({inf});
  Aim(tr->m_afPosition);
  EXPECT_EQ(g_nCursorActionShown, CURSOR_ACTION_LOAD);
  EXPECT_TRUE(Prompted(174));
  const u32 loads = g_nManualInfantryLoads;
  ClearRequestedSounds();
  LongPress();
  EXPECT_EQ(tr->GetTaskType(), u32(TASK_PICKUP_UNIT));
  EXPECT_EQ(inf->GetTaskType(), u32(TASK_BE_PICKED_UP));
  EXPECT_EQ(g_nManualInfantryLoads, loads + 1);
  EXPECT_GE(Sounds(13), 1u);
  ASSERT_TRUE(TickUntil([&] { return Carries(tr, inf); }, 3000)) << "the infantry boards";

  // The loaded transport, aimed at the other island, puts the infantry ashore there.
  f32 ashore[3];
  LatLon(0, 4, ashore);
  Select({tr});
  Aim(ashore);
  EXPECT_EQ(g_nCursorActionShown, CURSOR_ACTION_UNLOAD);
  EXPECT_TRUE(Prompted(175));
  ClearRequestedSounds();
  LongPress();
  EXPECT_EQ(tr->GetTaskType(), u32(TASK_DROP_OFF_UNIT));
  EXPECT_GE(Sounds(15), 1u);
  ASSERT_TRUE(TickUntil([&] { return static_cast<cTransport*>(tr)->m_hCargo == 0 && !inf->IsCarried(); }, 4000));
  ASSERT_TRUE(TickUntil([&] { return inf->GetTaskType() == TASK_WAIT; }, 4000));
  EXPECT_LT(Dist3(inf->m_afPosition, ashore), 0.001f);
}

TEST_F(TransportOrdersTest, ALongPressAcrossTheSeaShipsTheInfantryThere) {
  cUnit* inf = ArmyAt(UNIT_INFANTRY, 0, -4);
  cUnit* tr = ArmyAt(UNIT_TRANSPORT, 0, 0);
  Select({inf});
  f32 across[3];
  LatLon(0, 4, across);
  // The shipping pass answers between frames.
  for (i32 i = 0; i < 6 && g_nCursorActionShown != CURSOR_ACTION_SHIP; ++i) {
    Aim(across);
    g_GameClock.Advance(600);
    UpdateAIScheduler(THREAD_SLOT_MAIN);
    UpdateAIScheduler(THREAD_SLOT_MAIN);
  }
  Aim(across);
  ASSERT_EQ(g_nCursorActionShown, CURSOR_ACTION_SHIP);
  EXPECT_TRUE(Prompted(172));
  ClearRequestedSounds();
  LongPress(true);
  EXPECT_GE(Sounds(13), 1u);
  ASSERT_TRUE(g_ShippingGroup.m_nFlags & SHIPPING_GROUP_ACTIVE);
  EXPECT_EQ(inf->m_iShippingSlot, 0);
  EXPECT_EQ(tr->m_iShippingSlot, 0);
  bool boarded = false;
  ASSERT_TRUE(TickUntil([&] {
    boarded |= inf->IsCarried();
    return boarded && !inf->IsCarried() && inf->GetTaskType() == TASK_WAIT;
  }, 20000));
  EXPECT_LT(Dist3(inf->m_afPosition, across), 0.001f);
}

TEST_F(TransportOrdersTest, ALongPressOnAnOwnShipyardDocksTheDamagedFrigateAndMendsIt) {
  cFacility* f = CreateFacilityAtHandle(FACILITY_SHIPYARD, MakeHandle(3, 1));
  f32 p[3];
  LatLon(1, -2.05, p);  // on the west island's strait coast
  f->m_nOwner = 1;
  f->SetPosition(p);
  auto* yard = static_cast<cShipyard*>(f);
  LatLon(1, -1.5, yard->m_afSpawnPoint);
  cUnit* frigate = ArmyAt(UNIT_FRIGATE, -4, 0);
  frigate->m_fStrength = 0.4f;
  Select({frigate});
  Aim(yard->m_afPosition);
  EXPECT_EQ(g_nCursorActionShown, CURSOR_ACTION_REPAIR);
  EXPECT_TRUE(Prompted(176));
  ClearRequestedSounds();
  LongPress();
  EXPECT_EQ(frigate->GetTaskType(), u32(TASK_REPAIR));
  EXPECT_GE(Sounds(14), 1u);
  ASSERT_TRUE(TickUntil([&] { return frigate->IsUnderRepair(THREAD_SLOT_MAIN); }, 3000));
  ASSERT_TRUE(TickUntil([&] { return frigate->GetTaskType() == TASK_WAIT; }, 20000));
  EXPECT_EQ(frigate->m_fStrength, 1.0f);
  EXPECT_LT(g_aPlayers[1].m_fFunds, 1e6f);
}

}  // namespace
