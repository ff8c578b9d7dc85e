// The world's tick with full pools: 2000 armies (most of them marching), 600 facilities with
// production, 32 running battles. Prints the median, p95 and worst tick without drawing.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "core/clocks.h"
#include "core/math_random.h"
#include "navigation/route_requests.h"
#include "world/army_manager.h"
#include "world/battles.h"
#include "world/calendar.h"
#include "world/diplomacy.h"
#include "world/facilities.h"
#include "world/players.h"
#include "world/routes.h"
#include "world/unit_types.h"
#include "world/units.h"
#include "world/world_links.h"
#include "world/world_tick.h"

namespace {
void RandomPoint(std::mt19937& rng, f32 out[3]) {
  std::normal_distribution<f32> n(0.0f, 1.0f);
  for (int k = 0; k < 3; ++k) out[k] = n(rng);
  f32 l = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
  for (int k = 0; k < 3; ++k) out[k] /= l;
}

void Offset(const f32 c[3], f32 km, f32 out[3]) {
  out[0] = c[0] + km * 0.00015707963f * 0.6f;
  out[1] = c[1] - km * 0.00015707963f * 0.8f;
  out[2] = c[2];
  f32 l = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
  for (int k = 0; k < 3; ++k) out[k] /= l;
}

void BuildFullWorld() {
  std::mt19937 rng(11);
  for (i32 p = 1; p < 64; ++p) g_aPlayers[p].m_nKind = PLAYER_COMPUTER;
  // Marching nations 1-8 are at peace with everybody; the battle pairs 20-51 are at war.
  for (i32 a = 1; a <= 8; ++a)
    for (i32 b = 0; b < 64; ++b)
      if (a != b) SetRelation(a, b, RELATION_PEACE);
  for (u32 i = 0; i < FACILITY_POOL_COUNT; ++i) {
    f32 p[3];
    RandomPoint(rng, p);
    u8 type = (i % 5 == 4) ? FACILITY_BARRACKS : FACILITY_CITY;
    cFacility* f = CreateFacilityAtHandle(type, MakeHandle(i, 1));
    f->m_nOwner = u8(1 + i % 8);
    f->SetPosition(p);
    if (type == FACILITY_CITY) static_cast<cCity*>(f)->m_nPopulation = 5000;
    else static_cast<cConstructionFacility*>(f)->EnqueueProduction(UNIT_INFANTRY, THREAD_SLOT_MAIN);
  }
  for (i32 b = 0; b < 32; ++b) {
    f32 c[3], q[3];
    RandomPoint(rng, c);
    Offset(c, 5.0f, q);
    f32 h[3] = {0, 1, 0};
    for (i32 k = 0; k < 4; ++k) {
      SpawnUnit(THREAD_SLOT_MAIN, UNIT_INFANTRY, u8(20 + b), c, h);
      SpawnUnit(THREAD_SLOT_MAIN, UNIT_CAVALRY, u8(21 + b), q, h);
    }
  }
  while (g_UnitPool.m_nLiveCount < UNIT_POOL_COUNT) {
    f32 p[3], d[3], h[3] = {0, 1, 0};
    RandomPoint(rng, p);
    Offset(p, 400.0f, d);
    cUnit* u = SpawnUnit(THREAD_SLOT_MAIN, g_UnitPool.m_nLiveCount % 3 ? UNIT_INFANTRY : UNIT_CAVALRY,
                         u8(1 + g_UnitPool.m_nLiveCount % 8), p, h);
    cWorldRoute r;
    for (int k = 0; k < 3; ++k) r.m_afDestination[k] = d[k];
    u->SetTaskFollowPath(THREAD_SLOT_MAIN, r, g_aUnitTypes[u->m_nType].m_fSpeed, 0);
  }
}
}  // namespace

int main() {
  SetWorldSoundsOn(false);
  SeedRandom(5);
  InitWorldOnce();
  StartWorldLevel();
  BuildFullWorld();
  g_GameClock = cClock{};
  for (int i = 0; i < 200; ++i) {  // long enough for every battle's reach answer
    g_GameClock.Advance(16);
    RunWorldTick(THREAD_SLOT_MAIN);
    AnswerRouteRequests();
  }
  i32 battles = 0;
  for (const cBattle& b : g_aBattles) battles += b.m_nCount > 0;
  std::vector<f64> us;
  const int kTicks = 3000;
  for (int i = 0; i < kTicks; ++i) {
    g_GameClock.Advance(16);
    auto a = std::chrono::steady_clock::now();
    RunWorldTick(THREAD_SLOT_MAIN);
    auto b = std::chrono::steady_clock::now();
    us.push_back(std::chrono::duration<f64, std::micro>(b - a).count());
    AnswerRouteRequests();  // the route thread's share, not counted in the tick
  }
  std::sort(us.begin(), us.end());
  i32 battlesEnd = 0;
  for (const cBattle& b : g_aBattles) battlesEnd += b.m_nCount > 0;
  std::printf("world tick: %u armies, %u facilities, %d battles (%d at the end), %d ticks of 16 ms\n",
              g_UnitPool.m_nLiveCount, g_FacilityPool.m_nLiveCount, battles, battlesEnd, kTicks);
  std::printf("median %.1f us, p95 %.1f us, max %.1f us per tick\n", us[us.size() / 2], us[us.size() * 95 / 100],
              us.back());
  return 0;
}
