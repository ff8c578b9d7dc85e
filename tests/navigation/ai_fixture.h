#pragma once
// Computer players on the world builder's two islands: a fresh level per test, passes in sync mode,
// facilities and armies placed by the test.
#include <cstring>

#include "campaign/operations.h"
#include "core/byte_order.h"
#include "navigation/ai/ai_orders.h"
#include "navigation/ai/ai_passes.h"
#include "navigation/ai/ai_pipeline.h"
#include "navigation/ai/ai_snapshot.h"
#include "navigation/ai/ai_state.h"
#include "navigation/route_requests.h"
#include "tests/world/nav_world.h"

class AIWorldTest : public NavWorldTest {
 protected:
  void SetUp() override {
    NavWorldTest::SetUp();
    InitUnitTypeMasks();
    ResetAIThreadState();
    ResetAIForLevel();
    ResetAIOrderQueues();
    SetAISyncMode(true);
    ClearWorldNotices();
  }
  void TearDown() override {
    StopAIPass(THREAD_SLOT_MAIN);
    SetAISyncMode(false);
    NavWorldTest::TearDown();
  }
  cFacility* FacilityAt(u8 type, u32 slot, u8 owner, f64 lat, f64 lon, i32 population = 0) {
    cFacility* f = CreateFacilityAtHandle(type, MakeHandle(slot, 1));
    f32 p[3];
    LatLon(lat, lon, p);
    f->m_nOwner = owner;
    f->SetPosition(p);
    if (type == FACILITY_CITY) static_cast<cCity*>(f)->m_nPopulation = population;
    return f;
  }
  void Computer(i32 p, f32 funds = 0) {
    g_aPlayers[p].m_nKind = PLAYER_COMPUTER;
    g_aPlayers[p].m_fFunds = funds;
  }
  // The snapshot copy of a live army.
  static cUnit* Snap(cUnit* live) { return AIUnitByHandle(GetUnitHandle(live)); }
  // A pass's worth of orders written by hand: the snapshot is taken, the buffer emptied.
  void BeginHandPass() {
    TakeAISnapshot();
    ResetAIOrderQueues();
    AIClearPassMarks(THREAD_SLOT_AI);
  }
  // Replays until finished, answering route requests between frames as the route thread would.
  bool Replay(i32 frames = 50) {
    for (i32 i = 0; i < frames; ++i) {
      if (ApplyAIOrders(THREAD_SLOT_MAIN)) return true;
      AnswerRouteRequests();
    }
    return false;
  }
  // One frame of the game: the world's tick (which runs the scheduler), then the route thread's
  // answers.
  void Frame(u32 ms) { Tick(ms); }
  f32 GameDays() const { return f32(g_Calendar.m_nDay) + g_Calendar.m_fHour / 24.0f; }
};
