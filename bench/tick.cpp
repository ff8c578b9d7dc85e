// The world's tick on the real map with full pools: the operations' 600 facilities turned partly
// into 300 airstrips, 200 carriers, hundreds of aircraft on multi-leg flight paths, a 64 x 64
// shipping group, missiles in flight, docked ships under repair, running battles and the rest of
// the 2000 armies marching. Prints the median, p95 and worst tick; the shipping group's re-plan
// ticks (8 x 8 and 64 x 64) and the computer players' snapshot are timed apart. The computer
// players' pass runs on its own thread in the game, so it is kept out of the tick here.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "core/clocks.h"
#include "core/math_random.h"
#include "navigation/ai/ai_pipeline.h"
#include "navigation/ai_mesh.h"
#include "navigation/auto_shipping.h"
#include "navigation/coast_bsp.h"
#include "navigation/distance_tables.h"
#include "navigation/map_graph.h"
#include "navigation/route_requests.h"
#include "world/air_bases.h"
#include "world/army_manager.h"
#include "world/battles.h"
#include "world/calendar.h"
#include "world/diplomacy.h"
#include "world/facilities.h"
#include "world/nuclear_bases.h"
#include "world/placement.h"
#include "world/players.h"
#include "world/routes.h"
#include "world/tasks.h"
#include "world/unit_types.h"
#include "world/units.h"
#include "world/vec3_local.h"
#include "world/world_links.h"
#include "world/world_tick.h"

namespace {

using Clock = std::chrono::steady_clock;
f64 Us(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<f64, std::micro>(b - a).count(); }

std::mt19937 g_Rng(11);

cUnit* Spawn(i32 type, u8 owner, const f32 p[3]) {
  f32 h[3] = {0, 1, 0}, at[3];
  Copy3(at, p);
  return SpawnUnit(THREAD_SLOT_MAIN, type, owner, at, h);
}

void Jitter(const f32 c[3], f32 spread, f32 out[3]) {
  std::normal_distribution<f32> n(0.0f, spread);
  for (int k = 0; k < 3; ++k) out[k] = c[k] + n(g_Rng);
  Normalise3(out);
}

bool SeaPointNear(const f32 p[3], f32 out[3]) {
  u16 edge = 0xFFFF, end = 0xFFFF;
  f32 c[3];
  FindNearestCoastPoint(p, &edge, c, &end);
  if (edge == 0xFFFF) return false;
  GetCoastVertexSeaPoint(edge, out);
  return true;
}

std::vector<cCity*> g_Cities, g_Coastal;

// Six air nations share 300 airstrips at the cities (barracks and factories make room).
void PlaceAirstrips() {
  std::vector<cFacility*> spare;
  FOR_EACH_FACILITY(f) {
    if (f->m_nType == FACILITY_BARRACKS || f->m_nType == FACILITY_AVIATION_FACTORY || f->m_nType == FACILITY_AIRBASE)
      spare.push_back(f);
  }
  for (cFacility* f : spare) delete f;
  // Inland cities go too until 300 airstrips fit in the pool.
  for (size_t i = g_Cities.size(); i-- > 0 && g_FacilityPool.m_nLiveCount + AIR_BASE_AIRSTRIP_CAPACITY > FACILITY_POOL_COUNT;) {
    if (g_Cities[i]->m_nHarbours > 0) continue;
    delete g_Cities[i];
    g_Cities.erase(g_Cities.begin() + long(i));
  }
  u32 slot = 0, placed = 0;
  for (u32 i = 0; placed < AIR_BASE_AIRSTRIP_CAPACITY && i < 4 * AIR_BASE_AIRSTRIP_CAPACITY; ++i) {
    while (slot < FACILITY_POOL_COUNT && g_FacilityPool.IsInUse(slot)) ++slot;
    if (slot >= FACILITY_POOL_COUNT) break;
    const cCity* c = g_Cities[i % g_Cities.size()];
    f32 p[3];
    Jitter(c->m_afPosition, i < g_Cities.size() ? 0.0f : 0.05f, p);
    cFacility* f = CreateFacilityAtHandle(FACILITY_AIRBASE, MakeHandle(slot, 1));
    f->m_nOwner = u8(1 + placed % 6);
    f->SetPosition(p);
    ++placed;
  }
}

void BuildWorld() {
  FOR_EACH_FACILITY(f) {
    if (f->m_nType == FACILITY_CITY) {
      g_Cities.push_back(static_cast<cCity*>(f));
      if (static_cast<cCity*>(f)->m_nHarbours > 0) g_Coastal.push_back(static_cast<cCity*>(f));
    }
  }
  for (i32 p = 1; p < 64; ++p) {
    g_aPlayers[p].m_nKind = PLAYER_COMPUTER;
    g_aPlayers[p].m_fFunds = 1e7f;
  }
  // The air nations 1-6 are allies; everybody else is at peace except the battle pairs.
  for (i32 a = 0; a < 64; ++a)
    for (i32 b = 0; b < 64; ++b)
      if (a != b) SetRelation(a, b, RELATION_PEACE);
  for (i32 a = 1; a <= 6; ++a)
    for (i32 b = 1; b <= 6; ++b)
      if (a != b) SetRelation(a, b, RELATION_ALLIED);
  PlaceAirstrips();
  for (i32 i = 0; i < i32(AIR_BASE_CARRIER_CAPACITY); ++i) {
    f32 p[3];
    Copy3(p, g_Coastal[size_t(i) % g_Coastal.size()]->m_aafHarbours[0]);
    Spawn(UNIT_CARRIER, u8(1 + i % 6), p);
  }
  BuildAirBaseLists();
  // Aircraft between far airstrips of their nation's alliance.
  std::vector<cFacility*> strips;
  FOR_EACH_FACILITY(f) {
    if (f->m_nType == FACILITY_AIRBASE) strips.push_back(f);
  }
  i32 aircraft = 0, legs = 0;
  for (i32 tries = 0; aircraft < 400 && tries < 4000; ++tries) {
    cFacility* from = strips[g_Rng() % strips.size()];
    cFacility* to = strips[g_Rng() % strips.size()];
    const bool bomber = tries % 2 == 0;
    f32 aim[3];
    Copy3(aim, to->m_afPosition);
    cFlightPath path;
    if (!PlanFlightPath(from->m_nOwner, from->m_afPosition, aim, &path, bomber, false, THREAD_SLOT_MAIN)) continue;
    if (path.m_nWaypoints < 4) continue;  // multi-leg only
    cUnit* u = Spawn(bomber ? UNIT_BOMBER : UNIT_FIGHTER, from->m_nOwner, from->m_afPosition);
    u->SetTaskFollowFlightPath(THREAD_SLOT_MAIN, path, g_aUnitTypes[u->m_nType].m_fSpeed, 0);
    ++aircraft;
    legs += path.m_nWaypoints;
  }
  std::printf("aircraft: %d on multi-leg paths (%.1f waypoints each), %u airstrips, %u carriers\n", aircraft,
              aircraft ? f64(legs) / aircraft : 0.0, g_AirBaseLists.m_nAirstrips, g_AirBaseLists.m_nCarriers);
  // Missiles in flight from every nuclear base.
  i32 missiles = 0;
  FOR_EACH_FACILITY(f) {
    if (f->m_nType != FACILITY_NUCLEAR_BASE) continue;
    auto* n = static_cast<cNuclearBase*>(f);
    n->m_nMissileState = MISSILE_READY;
    n->LaunchMissile(g_Cities[g_Rng() % g_Cities.size()]->m_afPosition);
    ++missiles;
  }
  // Docked ships under repair at every shipyard.
  i32 docked = 0;
  FOR_EACH_FACILITY(f) {
    if (f->m_nType != FACILITY_SHIPYARD) continue;
    auto* y = static_cast<cShipyard*>(f);
    for (i32 k = 0; k < 3; ++k) {
      cUnit* s = Spawn(UNIT_FRIGATE, y->m_nOwner < 64 ? y->m_nOwner : 7, y->m_afSpawnPoint);
      s->m_fStrength = 0.3f;
      auto* t = static_cast<cTaskRepair*>(CreateTask(TASK_REPAIR));
      t->SetFacilityAndUnit(g_FacilityPool.GetHandle(y), GetUnitHandle(s));
      t->m_nState = 2;
      SetOrAppendUnitTask(s, t, false);
      if (y->AddDockedShip(GetUnitHandle(s))) ++docked;
    }
  }
  // 32 battles of nations 20-51 on land at cities.
  for (i32 b = 0; b < 32; ++b) {
    const cCity* c = g_Cities[size_t(b * 7) % g_Cities.size()];
    const u8 pa = u8(20 + b), pb = u8(21 + b);
    SetRelation(pa, pb, RELATION_WAR);
    f32 q[3];
    Jitter(c->m_afPosition, 0.0005f, q);
    for (i32 k = 0; k < 4; ++k) {
      Spawn(UNIT_INFANTRY, pa, c->m_afPosition);
      Spawn(UNIT_CAVALRY, pb, q);
    }
  }
  std::printf("missiles in flight: %d, docked ships: %d\n", missiles, docked);
}

// A shipping group of n infantry and n transports of the local player around coastal cities.
void MakeShippingGroup(i32 n, u8 owner) {
  g_ShippingGroup.Clear();
  cShippingRequest r{};
  const cCity* home = g_Coastal[0];
  const cCity* dest = g_Coastal[g_Coastal.size() / 2];
  for (i32 i = 0; i < n; ++i) {
    f32 p[3], s[3];
    Jitter(home->m_afPosition, 0.01f, p);
    cUnit* inf = Spawn(UNIT_INFANTRY, owner, p);
    Jitter(home->m_aafHarbours[0], 0.004f, s);
    if (!SeaPointNear(s, s)) Copy3(s, home->m_aafHarbours[0]);
    cUnit* tr = Spawn(UNIT_TRANSPORT, owner, s);
    if (!inf || !tr) break;
    r.m_ahInfantry[i] = GetUnitHandle(inf);
    r.m_ahTransports[i] = GetUnitHandle(tr);
  }
  Copy3(r.m_afDestination, dest->m_afPosition);
  g_PendingShippingRequest = r;
  ApplyShippingRequest(dest->m_afPosition, owner);
}

f64 TimeReplan(i32 n, u8 owner) {
  MakeShippingGroup(n, owner);
  const auto a = Clock::now();
  UpdateAutoShipping(THREAD_SLOT_MAIN);
  return Us(a, Clock::now());
}

void FillWithMarchers() {
  while (g_UnitPool.m_nLiveCount < UNIT_POOL_COUNT) {
    const cCity* c = g_Cities[g_Rng() % g_Cities.size()];
    const cCity* d = g_Cities[g_Rng() % g_Cities.size()];
    cUnit* u = Spawn(g_UnitPool.m_nLiveCount % 3 ? UNIT_INFANTRY : UNIT_CAVALRY, u8(8 + g_UnitPool.m_nLiveCount % 8),
                     c->m_afPosition);
    if (!u) break;
    cWorldRoute r;
    if (!FindWorldRoute(u->m_afPosition, d->m_afPosition, &r, false, -1.0f, THREAD_SLOT_MAIN)) Copy3(r.m_afDestination, d->m_afPosition);
    u->SetTaskFollowPath(THREAD_SLOT_MAIN, r, g_aUnitTypes[u->m_nType].m_fSpeed, 0);
  }
}

}  // namespace

int main() {
  SetWorldSoundsOn(false);
  SeedRandom(5);
  InitWorldOnce();
  // The benchmark lives outside the run folder: every file is named from it.
  const std::string data = std::string(TELVARO_RUN_DIR) + "/data";
  if (!LoadWorldMapFrom(data.c_str())) {
    std::fprintf(stderr, "bench_tick: the map in %s is missing; build the data first\n", data.c_str());
    return 1;
  }
  LoadAIMesh((data + "/aimesh").c_str());
  SetPlacementFolder((data + "/placement/").c_str());
  StartWorldLevel();
  LoadLevelFacilities();
  LoadStaticDistanceDataFrom((data + "/staticdistancedata").c_str());
  if (g_FacilityPool.m_nLiveCount == 0) {
    std::fprintf(stderr, "bench_tick: data/placement/world.fac is missing or empty\n");
    return 1;
  }
  g_iLocalPlayer = 60;
  g_aPlayers[60].m_nKind = PLAYER_COMPUTER;
  BuildWorld();

  // Re-plan ticks of the shipping group, timed apart: the small group, then the full one kept.
  const f64 replan8 = TimeReplan(8, 60);
  for (i32 i = 0; i < 8; ++i) {
    DestroyUnit(ResolveUnit(g_ShippingGroup.m_ahInfantry[0]));
    DestroyUnit(ResolveUnit(g_ShippingGroup.m_ahTransports[0]));
  }
  g_ShippingGroup.Clear();
  const f64 replan64 = TimeReplan(64, 60);
  FillWithMarchers();

  g_bAIDisabled = 1;
  g_GameClock = cClock{};
  for (int i = 0; i < 200; ++i) {  // long enough for every battle's reach answer
    g_GameClock.Advance(16);
    RunWorldTick(THREAD_SLOT_MAIN);
    AnswerRouteRequests();
  }
  i32 battles = 0;
  for (const cBattle& b : g_aBattles) battles += b.m_nCount > 0;
  std::vector<f64> us, replans;
  const int kTicks = 3000;
  u32 lastReplans = g_nShippingReplans;
  bool afterReplan = false;
  for (int i = 0; i < kTicks; ++i) {
    g_GameClock.Advance(16);
    const auto a = Clock::now();
    RunWorldTick(THREAD_SLOT_MAIN);
    const auto b = Clock::now();
    // The group re-pairs whenever it changed (a boarding, a landing, an army leaving a battle); that
    // tick and the next, in which the re-paired infantry search their land routes, count apart.
    const bool replan = g_nShippingReplans != lastReplans;
    lastReplans = g_nShippingReplans;
    (replan || afterReplan ? replans : us).push_back(Us(a, b));
    afterReplan = replan;
    AnswerRouteRequests();  // the route thread's share, not counted in the tick
  }
  std::vector<f64> snap;
  for (int i = 0; i < 50; ++i) {
    const auto a = Clock::now();
    TakeAISnapshot();
    snap.push_back(Us(a, Clock::now()));
  }
  const auto pa = Clock::now();
  RunAIPass(true);
  const f64 pass = Us(pa, Clock::now());
  std::sort(us.begin(), us.end());
  std::sort(snap.begin(), snap.end());
  i32 battlesEnd = 0, inGroup = 0;
  for (const cBattle& b : g_aBattles) battlesEnd += b.m_nCount > 0;
  FOR_EACH_LIVE_UNIT(u) { inGroup += u->m_iShippingSlot >= 0; }
  std::printf("world tick on the real map: %u armies, %u facilities, %d battles (%d at the end), %zu ticks of 16 ms\n",
              g_UnitPool.m_nLiveCount, g_FacilityPool.m_nLiveCount, battles, battlesEnd, us.size());
  std::printf("tick: median %.1f us, p95 %.1f us, max %.1f us\n", us[us.size() / 2], us[us.size() * 95 / 100],
              us.back());
  std::sort(replans.begin(), replans.end());
  std::printf("shipping re-plan: 8 x 8 %.1f ms, 64 x 64 %.1f ms (%d armies still in the group)\n", replan8 / 1000.0,
              replan64 / 1000.0, inGroup);
  if (!replans.empty())
    std::printf("re-plan ticks and the ticks after them: %zu, median %.1f ms, max %.1f ms\n", replans.size(),
                replans[replans.size() / 2] / 1000.0, replans.back() / 1000.0);
  std::printf("snapshot: median %.1f us, max %.1f us; one pass in-line %.1f ms\n", snap[snap.size() / 2], snap.back(),
              pass / 1000.0);
  return 0;
}
