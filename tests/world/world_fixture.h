#pragma once
// A fresh world for every test: tables built once, pools and players reset, sounds off, a
// game clock that the test advances by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "campaign/operations.h"
#include "campaign/statistics.h"
#include "campaign/tutorial.h"
#include "core/clocks.h"
#include "multiplayer/net_game.h"
#include "navigation/ai/ai_pipeline.h"
#include "navigation/group_orders.h"
#include "navigation/route_requests.h"
#include "world/army_manager.h"
#include "world/battles.h"
#include "world/calendar.h"
#include "world/diplomacy.h"
#include "world/facilities.h"
#include "world/players.h"
#include "world/spatial_grids.h"
#include "world/tasks.h"
#include "world/unit_types.h"
#include "world/units.h"
#include "world/vec3_local.h"
#include "world/world_links.h"
#include "world/world_tick.h"

constexpr f32 kKm = 0.00015707963f;

// A network game as its owners report it: the network layer's host flag and state, and the running
// operation's record flagged as a network operation (a spare record of the table).
constexpr i32 kNetworkTestOperation = OPERATION_COUNT - 1;
inline void SetNetworkGame(bool host, i32 state) {
  g_nCurrentOperation = kNetworkTestOperation;
  g_aOperations[kNetworkTestOperation].flags |= OPERATION_NETWORK;
  g_bNetHost = host ? 1 : 0;
  g_NetGameState = state;
}
inline void ClearNetworkGame() {
  g_aOperations[kNetworkTestOperation].flags &= ~u32(OPERATION_NETWORK);
  g_nCurrentOperation = -1;
  g_bNetHost = 0;
  g_NetGameState = NETGAME_NONE;
}

// A point on the globe x km east and y km north of (1, 0, 0) (small offsets: chord ≈ km).
inline void PointAtKm(f32 xKm, f32 yKm, f32 out[3]) {
  f32 a = xKm * kKm, b = yKm * kKm;
  out[0] = std::cos(a) * std::cos(b);
  out[1] = std::sin(a) * std::cos(b);
  out[2] = std::sin(b);
}

class WorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool once = (InitWorldOnce(), true);
    (void)once;
    SetWorldSoundsOn(false);
    ClearNetworkGame();
    g_bTutorialHoldsGameTime = 0;
    g_acCurrentOperationStem[0] = 0;
    StartWorldLevel();
    // The world's tick runs the computer players' scheduler: the world's tests play without them
    // (their own tests and the shipping verdicts switch them back on).
    g_bAIDisabled = 1;
    ClearRouteRequests();
    ClearReachabilityCaches();
    ClearWorldNotices();
    g_GameClock = cClock{};
    g_GameClock.timeMs = 100000;
  }
  void TearDown() override {
    ClearNetworkGame();
    ClearFacilityPool();
    ClearUnitPoolAtLevelEnd();
  }

  // An army of a player in play at x, y km.
  cUnit* Army(i32 type, u8 owner, f32 xKm, f32 yKm) {
    f32 p[3], h[3] = {0, 1, 0};
    PointAtKm(xKm, yKm, p);
    if (owner < 64 && g_aPlayers[owner].m_nKind == PLAYER_NONE) g_aPlayers[owner].m_nKind = PLAYER_COMPUTER;
    return SpawnUnit(THREAD_SLOT_MAIN, type, owner, p, h);
  }

  cFacility* Facility(u8 type, u32 slot, u8 owner, f32 xKm, f32 yKm) {
    cFacility* f = CreateFacilityAtHandle(type, MakeHandle(slot, 1));
    f32 p[3];
    PointAtKm(xKm, yKm, p);
    f->m_nOwner = owner;
    f->SetPosition(p);
    return f;
  }

  // Advances the game clock and runs the world's part of one tick; the route thread's work is
  // done right after it, as if that thread had answered between two ticks.
  void Tick(u32 ms) {
    g_GameClock.Advance(ms);
    RunWorldTick(THREAD_SLOT_MAIN);
    AnswerRouteRequests();
  }
  void Step(u32 ms) { g_GameClock.Advance(ms); }
};
