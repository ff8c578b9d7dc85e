// The simulator's scenarios on the loaded map: each sets up a few armies and facilities, runs the
// world's tick and prints every event with its game time.
#include "tools/sim/sim_scenarios.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/clocks.h"
#include "core/globe_geometry.h"
#include "core/globe_mapping.h"
#include "core/math_random.h"
#include "interface/player_controls.h"
#include "navigation/auto_shipping.h"
#include "navigation/coast_bsp.h"
#include "navigation/map_graph.h"
#include "navigation/route_requests.h"
#include "world/air_bases.h"
#include "world/army_manager.h"
#include "world/battle_estimator.h"
#include "world/battles.h"
#include "world/calendar.h"
#include "world/diplomacy.h"
#include "world/facilities.h"
#include "world/nuclear_bases.h"
#include "world/players.h"
#include "world/routes.h"
#include "world/tasks.h"
#include "world/unit_types.h"
#include "world/units.h"
#include "world/vec3_local.h"
#include "world/world_links.h"
#include "world/world_tick.h"

namespace {

// Turns an angle in radians into kilometres; a full circle of 2 pi comes to 40,000 km.
constexpr f64 kKmPerRad = 6366.1978;
// Milliseconds the clock advances in a Tick() without argument. RunSimScenario sets it, and Nuke
// changes it between ticks.
u32 g_nTickMs = 100;

// Prefixes the game day and hour and ends the line itself, so formats passed in carry no newline.
void Event(const char* fmt, ...) {
  std::printf("[day %3d %5.2f h] ", g_Calendar.m_nDay, f64(g_Calendar.m_fHour));
  va_list ap;
  va_start(ap, fmt);
  std::vprintf(fmt, ap);
  va_end(ap);
  std::printf("\n");
}

// The clock moves first so the world tick sees the new time. Route requests are answered on this
// same thread afterwards, so those raised during a tick have had their turn before the next one
// starts.
void Tick(u32 ms = 0) {
  g_GameClock.Advance(ms ? ms : g_nTickMs);
  RunWorldTick(THREAD_SLOT_MAIN);
  AnswerRouteRequests();  // the route thread's share
}

// The condition is tested before each tick and once more after the last, so it can run maxTicks +
// 1 times, and a condition that already holds costs no game time. Callers rely on this steady
// polling: their lambdas also log events and change the world between ticks.
template <class F> bool TickUntil(F done, i32 maxTicks) {
  for (i32 i = 0; i < maxTicks; ++i) {
    if (done()) return true;
    Tick();
  }
  return done();
}

// Takes the first city whose name matches exactly, case included. A miss is reported here, so
// callers only test for null and give up.
cCity* CityNamed(const char* name) {
  FOR_EACH_FACILITY(f) {
    if (f->m_nType == FACILITY_CITY && std::strcmp(f->m_acName, name) == 0) return static_cast<cCity*>(f);
  }
  std::fprintf(stderr, "telvaro-sim: no city \"%s\" in the placement files\n", name);
  return nullptr;
}

// Hands over a copy of the point, so a facility's own position can be passed without the spawn
// being able to alter it. The result can be null, as it is whatever SpawnUnit gives back.
cUnit* Spawn(i32 type, u8 owner, const f32 p[3]) {
  f32 h[3] = {0, 1, 0};
  f32 at[3];
  Copy3(at, p);
  return SpawnUnit(THREAD_SLOT_MAIN, type, owner, at, h);
}

void LatLonOf(const f32 p[3], f64* lat, f64* lon) {
  const f64 v[3] = {p[0], p[1], p[2]};
  globe_mapping::VectorToLatLon(v, lat, lon);
  *lat *= 180.0 / globe_mapping::kPi;
  *lon *= 180.0 / globe_mapping::kPi;
}

// Four static buffers are used in turn, so up to four results can stand in one print call; a fifth
// call overwrites the first. Don't keep the pointer beyond the statement that prints it.
const char* Where(const f32 p[3]) {
  static char buf[4][48];
  static i32 k = 0;
  f64 lat, lon;
  LatLonOf(p, &lat, &lon);
  char* b = buf[k++ & 3];
  std::snprintf(b, 48, "%.2f,%.2f", lat, lon);
  return b;
}

// Both points must be unit vectors. An angle of 0.01 gives about 64 km.
f64 Km(const f32 a[3], const f32 b[3]) { return f64(AngleBetweenUnitVectors(a, b)) * kKmPerRad; }

// A point at sea near a land point: the sea side of the nearest coast vertex.
bool SeaPointNear(const f32 p[3], f32 out[3]) {
  // The index 0xFFFF means no coast was found. In that case the function returns false and leaves
  // out unwritten, so callers must supply their own point or stop.
  u16 edge = 0xFFFF, end = 0xFFFF;
  f32 c[3];
  FindNearestCoastPoint(p, &edge, c, &end);
  if (edge == 0xFFFF) return false;
  GetCoastVertexSeaPoint(edge, out);
  return true;
}

// A player slot that owns nothing in the loaded world.
i32 UnusedPlayerSlot(i32 except = -1) {
  // Counts both facilities and live units as ownership, and searches from 63 downwards, so high
  // slots go first. Slot 0 is never tried, and the local player and the excepted slot are passed
  // over. When nothing qualifies the answer is 62.
  bool used[64] = {};
  FOR_EACH_FACILITY(f) {
    if (f->m_nOwner < 64) used[f->m_nOwner] = true;
  }
  FOR_EACH_LIVE_UNIT(u) {
    if (u->m_nOwner < 64) used[u->m_nOwner] = true;
  }
  for (i32 p = 63; p > 0; --p)
    if (!used[p] && p != g_iLocalPlayer && p != except) return p;
  return 62;
}

void MakeLocal(u8 player) {
  g_iLocalPlayer = player;
  g_aPlayers[player].m_nKind = PLAYER_COMPUTER;  // no player interface runs in the simulator
}

// --- shipping ----------------------------------------------------------------------------------

i32 Shipping() {
  // Drives shipping the way a player would: select a unit, aim at a place until the pass gives its
  // verdict, then confirm. It first aims at a place that should need no ship and then at one
  // across the water, so both verdicts are exercised.
  cCity* miami = CityNamed("Miami");
  cCity* havana = CityNamed("Havana");
  if (!miami || !havana) return 1;
  const u8 us = miami->m_nOwner;
  MakeLocal(us);
  g_aPlayers[us].m_fFunds = 1e6f;
  cUnit* inf = Spawn(UNIT_INFANTRY, us, miami->m_afPosition);
  f32 harbour[3];
  // The transport needs water to start on: the city's first harbour if it has one, otherwise the
  // sea side of the nearest coast.
  if (miami->m_nHarbours > 0) Copy3(harbour, miami->m_aafHarbours[0]);
  else if (!SeaPointNear(miami->m_afPosition, harbour)) return 1;
  cUnit* tr = Spawn(UNIT_TRANSPORT, us, harbour);
  Event("infantry at Miami (%s), transport in its harbour (%s)", Where(inf->m_afPosition), Where(tr->m_afPosition));

  // Puts the infantry alone into the selection and repeats the request each tick. Only a ship
  // verdict ends the wait early: a missing ship flag can mean either walk or not answered yet, so
  // a walk verdict is accepted only after all 400 ticks. At 100 ms a tick that is 40 seconds of
  // game clock, or 80 passes.
  auto aim = [&](const f32 dest[3], const char* name) {
    g_Selection.m_nCount = 1;
    g_Selection.m_apUnits[0] = inf;
    g_Selection.m_ahUnits[0] = GetUnitHandle(inf);
    u8 hint = 0;
    for (i32 f = 0; f < 400; ++f) {  // frames until a pass has answered (one every 500 ms)
      i32 n = 0;
      RequestAutoShipping(dest, &n, false, &hint);
      Tick();
      if (hint & SHIPPING_HINT_SHIP) break;
    }
    // Asks once more after the loop, so the hint and transport count reported belong to the state
    // after the last tick.
    i32 n = 0;
    RequestAutoShipping(dest, &n, false, &hint);
    Event("aiming infantry at %s: %s (request state %u, %d transports on the way)", name,
          (hint & SHIPPING_HINT_SHIP) ? "ship" : "walk", g_ShippingRequest.m_nState, n);
    return (hint & SHIPPING_HINT_SHIP) != 0;
  };
  // Inland Florida, 200 km away by land: the infantry walks.
  f32 inland[3];
  {
    f64 v[3];
    globe_mapping::LatLonDegreesToVector(27.2, -81.4, v);
    for (i32 i = 0; i < 3; ++i) inland[i] = f32(v[i]);
  }
  const bool inlandShips = aim(inland, "inland Florida (27.2,-81.4)");
  RequestAutoShipping(nullptr, nullptr, true, nullptr);
  // Only reported: the scenario goes on, and its result depends on the crossing to Havana.
  if (inlandShips) Event("unexpected: an inland order would ship");
  // The verdict the pass gave for the inland aim still stands; let it answer the new one.
  for (i32 f = 0; f < 40; ++f) Tick();
  if (!aim(havana->m_afPosition, "Havana")) {
    Event("the pass said walk: no shipping");
    return 1;
  }
  // Must name the destination of the latest aim, and comes straight after it with no tick between.
  ApplyShippingRequest(havana->m_afPosition, us);
  g_Selection.m_nCount = 0;
  Event("confirmed: shipping group of %d infantry and %d transport", 1, 1);
  // Both flags latch. The infantry is not carried at the start either, so being on land counts as
  // a landing only once it has been aboard, and waiting counts as arrival only after that landing.
  bool boarded = false, landed = false;
  const bool ok = TickUntil([&] {
    if (!boarded && inf->IsCarried()) {
      boarded = true;
      Event("boarded at %s", Where(tr->m_afPosition));
    }
    if (boarded && !landed && !inf->IsCarried()) {
      landed = true;
      Event("landed at %s, %.0f km from Havana", Where(inf->m_afPosition), Km(inf->m_afPosition, havana->m_afPosition));
    }
    return landed && inf->GetTaskType() == TASK_WAIT;
  }, 200000);
  if (!ok) {
    Event("the infantry did not arrive");
    return 1;
  }
  Event("arrived %.1f km from Havana", Km(inf->m_afPosition, havana->m_afPosition));
  return 0;
}

// --- transport by hand ---------------------------------------------------------------------------

i32 Transport() {
  cCity* from = CityNamed("Miami");
  cCity* to = CityNamed("Havana");
  if (!from || !to) return 1;
  const u8 us = from->m_nOwner;
  MakeLocal(us);
  cUnit* inf = Spawn(UNIT_INFANTRY, us, from->m_afPosition);
  // The transport starts off Havana while the infantry is at Miami, so the ship has to cross once
  // for the pick-up and again for the drop-off.
  f32 sea[3];
  if (!SeaPointNear(to->m_afPosition, sea)) return 1;
  cUnit* tr = Spawn(UNIT_TRANSPORT, us, sea);
  if (!GiveTasksPickupUnit(tr, inf, -1, false, THREAD_SLOT_MAIN)) {
    Event("no meeting point for the pick-up");
    return 1;
  }
  Event("pick-up ordered: transport at %s, infantry at Miami", Where(tr->m_afPosition));
  // The drop-off is ordered only once the infantry is aboard. From here on a timeout ends the
  // scenario with 1 and no message of its own.
  if (!TickUntil([&] { return inf->IsCarried(); }, 200000)) return 1;
  Event("boarding at %s", Where(tr->m_afPosition));
  f32 landing[3];
  // The call fills in the landing place, which need not be the city itself; that is why it is
  // printed separately from the destination.
  if (!GiveTaskDropOffUnit(tr, to->m_afPosition, landing, false, THREAD_SLOT_MAIN)) return 1;
  Event("drop-off ordered at %s for Havana", Where(landing));
  if (!TickUntil([&] { return !inf->IsCarried(); }, 200000)) return 1;
  Event("unloaded at %s", Where(inf->m_afPosition));
  // Being unloaded is not the end: the infantry still has to get from the landing place to the
  // city, and it is done when its task is back to waiting.
  if (!TickUntil([&] { return inf->GetTaskType() == TASK_WAIT; }, 200000)) return 1;
  Event("arrived %.1f km from Havana", Km(inf->m_afPosition, to->m_afPosition));
  return 0;
}

// --- repair --------------------------------------------------------------------------------------

i32 Repair() {
  cShipyard* yard = nullptr;
  cCity* miami = CityNamed("Miami");
  if (!miami) return 1;
  // Any real distance beats this start value, since two points on the unit sphere are at most 2
  // apart. The loop leaves the nearest yard of the same owner, or null if there is none.
  f32 best = 1e9f;
  FOR_EACH_FACILITY(f) {
    if (f->m_nType != FACILITY_SHIPYARD || f->m_nOwner != miami->m_nOwner) continue;
    const f32 d = Dist3(f->m_afPosition, miami->m_afPosition);
    if (d < best) {
      best = d;
      yard = static_cast<cShipyard*>(f);
    }
  }
  if (!yard) {
    std::fprintf(stderr, "telvaro-sim: no shipyard of Miami's nation\n");
    return 1;
  }
  // The yard goes to a nation without cities, so no income blurs what the repair costs.
  const u8 us = u8(UnusedPlayerSlot());
  g_aPlayers[us].SetNation(miami->m_nOwner);
  yard->m_nOwner = us;
  MakeLocal(us);
  g_aPlayers[us].m_fFunds = 5000;
  g_aPlayers[us].m_fYearlyIncome = 0;
  // The frigate starts a few hundred km out: the sea side of a coast point away from the yard.
  f32 away[3] = {yard->m_afSpawnPoint[0] + 0.03f, yard->m_afSpawnPoint[1], yard->m_afSpawnPoint[2] - 0.02f}, start[3];
  Normalise3(away);
  if (!SeaPointNear(away, start)) Copy3(start, yard->m_afSpawnPoint);
  cUnit* ship = Spawn(UNIT_FRIGATE, us, start);
  // Leaves 0.6 of full strength to restore, the share from which the closing message works out its
  // expected price.
  ship->m_fStrength = 0.4f;
  GiveTaskRepair(THREAD_SLOT_MAIN, ship, yard);
  Event("frigate at 0.40 ordered to the shipyard of %s; funds %.0f", Where(yard->m_afPosition), f64(g_aPlayers[us].m_fFunds));
  if (!TickUntil([&] { return ship->IsUnderRepair(THREAD_SLOT_MAIN); }, 200000)) {
    Event("the frigate did not dock");
    return 1;
  }
  // The backlog comes back through a pointer, so a small lambda turns it into a value that can be
  // printed in place.
  Event("docked at strength %.2f; backlog %.2f days", f64(ship->m_fStrength), [&] { f32 d = 0; yard->GetRepairBacklog(&d); return f64(d); }());
  // Read after docking, so the cost measured below covers the repair and not the voyage.
  const f32 funds0 = g_aPlayers[us].m_fFunds;
  // The owner runs out of money half-way: the repair waits in the dock.
  bool broke = false;
  f32 pausedAt = 0, paidBefore = 0, funds1 = 0;
  i32 pausedTicks = 0;
  // The condition doubles as a script with three stages. At strength 0.7 it empties the purse,
  // then it counts 600 calls while the repair should stand still, then it refills the purse and
  // sets the counter to -1 so that this stage cannot run again. It ends when the ship drops its
  // repair task.
  TickUntil([&] {
    if (!broke && ship->m_fStrength >= 0.7f) {
      broke = true;
      pausedAt = ship->m_fStrength;
      Event("strength %.2f, paid %.1f so far; the owner is broke", f64(ship->m_fStrength),
            f64(funds0 - g_aPlayers[us].m_fFunds));
      // Must be read before the funds are zeroed in the next line, or the first part of the bill
      // is lost.
      paidBefore = funds0 - g_aPlayers[us].m_fFunds;
      g_aPlayers[us].m_fFunds = 0;
    }
    if (broke && pausedTicks >= 0) {
      if (++pausedTicks == 600) {
        Event("after %d ticks without money strength is still %.2f (docked: %s)", pausedTicks, f64(ship->m_fStrength),
              ship->IsUnderRepair(THREAD_SLOT_MAIN) ? "yes" : "no");
        g_aPlayers[us].m_fFunds = 5000;
        pausedTicks = -1;
        Event("funds back to 5000");
        funds1 = 5000;
      }
    }
    return ship->GetTaskType() != TASK_REPAIR;
  }, 400000);
  // The bill has two parts because the funds were reset in between. At the price in the message,
  // going from 0.4 to 0.7 costs 300 and the rest another 300, leaving 4700 of the second 5000: 300
  // + 5000 - 4700 = 600.
  Event("repaired to %.2f; the dock is free again (%s); paid %.1f in all (0.6 of a frigate's 2000 at half price: 600)",
        f64(ship->m_fStrength), yard->m_ahDocked[0] == 0 ? "yes" : "no",
        f64(paidBefore + funds1 - g_aPlayers[us].m_fFunds));
  (void)pausedAt;
  // Full strength alone decides the result; the price and the state of the dock are printed for
  // the reader to judge.
  return ship->m_fStrength >= 1.0f ? 0 : 1;
}

// --- flights -------------------------------------------------------------------------------------

void PrintPath(const char* what, const f32 start[3], const cFlightPath& path) {
  // The path holds only the points after the start, so the start is passed in for the total length
  // and for the first leg. After that each leg is measured from the waypoint before it.
  Event("%s: %d waypoints, %.0f km", what, path.m_nWaypoints, f64(path.GetLength(start)) * kKmPerRad);
  const f32* from = start;
  for (i32 i = 0; i < path.m_nWaypoints; ++i) {
    std::printf("    %2d  %s  leg %.0f km\n", i, Where(path.m_aafWaypoints[i]), Km(from, path.m_aafWaypoints[i]));
    from = path.m_aafWaypoints[i];
  }
}

i32 Flight() {
  cCity* miami = CityNamed("Miami");
  if (!miami) return 1;
  const u8 us = miami->m_nOwner;
  MakeLocal(us);
  // An airstrip beside every city of the nation (the generated world gives most nations one).
  std::vector<cFacility*> strips;
  u32 slot = 0;
  std::vector<cCity*> cities;
  FOR_EACH_FACILITY(f) {
    if (f->m_nType == FACILITY_AIRBASE && f->m_nOwner == us) strips.push_back(f);
    if (f->m_nType == FACILITY_CITY && f->m_nOwner == us) cities.push_back(static_cast<cCity*>(f));
  }
  // The generated world fills the facility pool: barracks of far nations make room.
  std::vector<cFacility*> spare;
  // At most one airstrip is added per city, so freeing as many slots as there are cities is
  // enough. They are gathered first and deleted after the walk, so the pool does not change while
  // it is being iterated.
  FOR_EACH_FACILITY(f) {
    if (f->m_nType == FACILITY_BARRACKS && f->m_nOwner != us && spare.size() < cities.size()) spare.push_back(f);
  }
  for (cFacility* f : spare) delete f;
  for (cCity* c : cities) {
    // A strip within 0.01, about 64 km, serves the city. New strips join the same list, so two
    // cities close together end up sharing one.
    bool near = false;
    for (cFacility* s2 : strips) near |= Dist3(s2->m_afPosition, c->m_afPosition) < 0.01f;
    if (near) continue;
    while (slot < FACILITY_POOL_COUNT && g_FacilityPool.IsInUse(slot)) ++slot;
    // The slot index only moves forward over slots in use, and a full pool ends the building early
    // with the strips made so far.
    if (slot >= FACILITY_POOL_COUNT) break;
    cFacility* f = CreateFacilityAtHandle(FACILITY_AIRBASE, MakeHandle(slot, 1));
    f->m_nOwner = us;
    f->SetPosition(c->m_afPosition);
    strips.push_back(f);
  }
  // The lists are rebuilt after every change to the usable bases before a path is planned: here
  // for the new strips, below for the alliance and for each carrier added or removed.
  BuildAirBaseLists();
  if (strips.size() < 2) {
    std::fprintf(stderr, "telvaro-sim: %zu cities and %zu airstrips for nation %d\n", cities.size(), strips.size(), us);
    return 1;
  }
  // An ally across the ocean: the bomber flies from the nation's farthest airstrip to London.
  cCity* london = CityNamed("London");
  if (!london || london->m_nOwner == us || london->m_nOwner >= 64) return 1;
  SetRelation(us, london->m_nOwner, RELATION_ALLIED);
  g_aPlayers[london->m_nOwner].m_nKind = PLAYER_COMPUTER;
  BuildAirBaseLists();
  // Begins with the first strip and keeps whichever lies farther from London, giving the longest
  // flight. The list holds at least two entries by now, so the first one exists.
  cFacility* a = strips[0];
  for (cFacility* x : strips)
    if (Dist3(x->m_afPosition, london->m_afPosition) > Dist3(a->m_afPosition, london->m_afPosition)) a = x;
  struct {
    f32 m_afPosition[3];
  } londonPoint;
  Copy3(londonPoint.m_afPosition, london->m_afPosition);
  auto* b = &londonPoint;
  Event("%zu airstrips of the nation, allied with London's; the bomber flies %s - London, %.0f km (range %.0f km)",
        strips.size(), Where(a->m_afPosition), Km(a->m_afPosition, london->m_afPosition),
        f64(g_aUnitTypes[UNIT_BOMBER].m_fAirRange) * kKmPerRad);
  // The planner gets its own copy of the goal, so the distances printed later are still measured
  // from London whatever it does with the argument.
  f32 target[3];
  Copy3(target, b->m_afPosition);
  cFlightPath path;
  if (!PlanFlightPath(us, a->m_afPosition, target, &path, true, false, THREAD_SLOT_MAIN)) {
    Event("no bomber path");
    return 1;
  }
  PrintPath("bomber", a->m_afPosition, path);
  cUnit* bomber = Spawn(UNIT_BOMBER, us, a->m_afPosition);
  bomber->SetTaskFollowFlightPath(THREAD_SLOT_MAIN, path, g_aUnitTypes[UNIT_BOMBER].m_fSpeed, 0);
  // Progress is read from the task's own path, which shrinks as waypoints are passed. With 4
  // planned and 3 left, one has been passed and index 0 is reported. Once the task is gone nothing
  // is left, so the last index is reported too.
  i32 seen = 0;
  TickUntil([&] {
    const bool flying = bomber->GetTaskType() == TASK_FOLLOW_FLIGHT_PATH;
    const i32 left = flying ? static_cast<cTaskFollowFlightPath*>(bomber->GetTask())->m_Path.m_nWaypoints : 0;
    if (path.m_nWaypoints - left > seen) {
      seen = path.m_nWaypoints - left;
      Event("bomber at waypoint %d, %s", seen - 1, Where(bomber->m_afPosition));
    }
    return !flying || bomber->m_fStrength <= 0;
  }, 400000);
  Event("bomber landed %.0f km from its target, strength %.2f", Km(bomber->m_afPosition, b->m_afPosition),
        f64(bomber->m_fStrength));

  // A fighter: two airstrips its hops cannot join, and a carrier at sea between them that can.
  const f32 R = g_aUnitTypes[UNIT_FIGHTER].m_fAirRange;
  for (cFacility* x : strips)
    for (cFacility* y : strips) {
      // Pairs closer than 1.2 times the range are left out because a direct hop might nearly do,
      // and those beyond 5 times because a single carrier between them would help little.
      const f32 d = Dist3(x->m_afPosition, y->m_afPosition);
      if (x == y || d < 1.2f * R || d > 5.0f * R) continue;
      f32 aim[3];
      Copy3(aim, y->m_afPosition);
      cFlightPath fp;
      // A pair that airstrips alone can join proves nothing about carriers, so it is skipped. Any
      // path found after the carrier is spawned must therefore owe its existence to it.
      if (PlanFlightPath(us, x->m_afPosition, aim, &fp, false, false, THREAD_SLOT_MAIN)) continue;
      f32 mid[3], sea[3];
      // The sum of two unit vectors points midway between them, and rescaling it puts the midpoint
      // back on the globe without dividing by two.
      for (i32 i = 0; i < 3; ++i) mid[i] = x->m_afPosition[i] + y->m_afPosition[i];
      Normalise3(mid);
      // The midpoint itself when it lies at sea, else the sea beside the nearest coast.
      f32 probe[3];
      Copy3(probe, mid);
      u16 vtx = 0xFFFF;
      // The midpoint counts as sea only if the check accepts it and has left the probe exactly
      // where it was, hence the comparison with zero.
      const bool atSea = CheckCoastSide(probe, true, &vtx, nullptr, THREAD_SLOT_MAIN) && Dist3(probe, mid) == 0.0f;
      // A substitute point must lie within 0.3 of the range from the midpoint, or the carrier
      // would no longer stand between the two strips.
      if (atSea) Copy3(sea, mid);
      else if (!SeaPointNear(mid, sea) || Dist3(sea, mid) > 0.3f * R) continue;
      cUnit* carrier = Spawn(UNIT_CARRIER, us, sea);
      BuildAirBaseLists();
      // The goal is copied afresh, since the failed attempt above had the array in its hands.
      Copy3(aim, y->m_afPosition);
      if (!PlanFlightPath(us, x->m_afPosition, aim, &fp, false, false, THREAD_SLOT_MAIN)) {
        // Takes the useless carrier away and rebuilds the lists, so the next pair is again tested
        // on airstrips alone.
        DestroyUnit(carrier);
        BuildAirBaseLists();
        continue;
      }
      Event("no fighter path from %s to %s over airstrips alone; a carrier at %s", Where(x->m_afPosition),
            Where(y->m_afPosition), Where(carrier->m_afPosition));
      PrintPath("fighter", x->m_afPosition, fp);
      cUnit* fighter = Spawn(UNIT_FIGHTER, us, x->m_afPosition);
      fighter->SetTaskFollowFlightPath(THREAD_SLOT_MAIN, fp, g_aUnitTypes[UNIT_FIGHTER].m_fSpeed, 0);
      bool overCarrier = false;
      TickUntil([&] {
        // Sampled once per tick and latched: coming within 0.001, about 6 km, at any sample counts
        // as passing over.
        overCarrier |= Dist3(fighter->m_afPosition, carrier->m_afPosition) < 0.001f;
        return fighter->GetTaskType() != TASK_FOLLOW_FLIGHT_PATH || fighter->m_fStrength <= 0;
      }, 400000);
      Event("fighter %s the carrier and landed %.0f km from its target, strength %.2f",
            overCarrier ? "passed over" : "did not pass", Km(fighter->m_afPosition, y->m_afPosition),
            f64(fighter->m_fStrength));
      return 0;
    }
  Event("no pair of airstrips needs a carrier");
  return 1;
}

// --- nuclear strike ------------------------------------------------------------------------------

i32 Nuke() {
  cNuclearBase* base = nullptr;
  FOR_EACH_FACILITY(f) {
    if (f->m_nType == FACILITY_NUCLEAR_BASE && f->m_nOwner < 64 && !base) base = static_cast<cNuclearBase*>(f);
  }
  cCity* target = CityNamed("Havana");
  if (!base || !target) return 1;
  const u8 attacker = base->m_nOwner;
  // An unowned Havana gets a stand-by victim: player 1, or player 2 when player 1 is the attacker.
  const u8 victim = target->m_nOwner ? target->m_nOwner : u8(attacker == 1 ? 2 : 1);
  MakeLocal(attacker);
  g_aPlayers[victim].m_nKind = PLAYER_COMPUTER;
  std::mt19937 rng(7);
  // Each axis moves by up to 0.006, roughly 38 km, and the fixed seed puts the units in the same
  // places on every run.
  std::uniform_real_distribution<f32> off(-0.006f, 0.006f);
  i32 inside = 0;
  for (i32 i = 0; i < 6; ++i) {
    f32 p[3] = {target->m_afPosition[0] + off(rng), target->m_afPosition[1] + off(rng), target->m_afPosition[2] + off(rng)};
    Normalise3(p);
    Spawn(i < 5 ? UNIT_INFANTRY : UNIT_CAVALRY, victim, p);
    inside += Dist3(p, target->m_afPosition) < NUCLEAR_STRIKE_RADIUS;
  }
  // Sets the missile ready by hand, so the scenario need not wait for one to be built before
  // launching.
  base->m_nMissileState = MISSILE_READY;
  base->LaunchMissile(target->m_afPosition);
  Event("missile launched from %s at Havana (%.0f km): %.1f game hours of flight", Where(base->m_afPosition),
        Km(base->m_afPosition, target->m_afPosition), f64(GetMissileFlightHours(base->m_afPosition, target->m_afPosition)));
  std::uniform_int_distribution<u32> step(1, 200);
  // Taken after the launch, so only later changes of state are printed.
  u8 last = base->m_nMissileState;
  const u32 notices0 = g_nWorldNoticeCount;
  TickUntil([&] {
    if (base->m_nMissileState != last) {
      last = base->m_nMissileState;
      Event("missile state %d", last);
    }
    // Drawn before each tick, because the condition runs first: the strike must come out the same
    // whether a step is 1 ms or 200 ms.
    g_nTickMs = step(rng);  // uneven ticks
    return base->m_nMissileState == MISSILE_NONE;
  }, 2000000);
  g_nTickMs = 100;
  i32 strikeNotices = 0;
  // The notice count keeps rising while the storage is a ring, so the index is wrapped. Starting
  // at the count saved before the flight leaves out older notices.
  for (u32 k = notices0; k < g_nWorldNoticeCount; ++k) {
    const cWorldNotice& n = g_aWorldNotices[k % WORLD_NOTICE_CAPACITY];
    if (n.m_nTextId == 121) {
      ++strikeNotices;
      Event("notice: %s", n.m_acText);
    }
  }
  i32 left = 0, tanks = 0;
  FOR_EACH_LIVE_UNIT(u) {
    if (u->m_nOwner == victim && u->m_nType == UNIT_INFANTRY) ++left;
    if (u->m_nOwner == victim && u->m_nType == UNIT_CAVALRY) ++tanks;
  }
  Event("%d strike notice(s); %d infantry left near Havana, %d armor survived", strikeNotices, left, tanks);
  // Exactly one notice is success: none means the strike never registered, and two mean it was
  // carried out twice.
  return strikeNotices == 1 ? 0 : 1;
}

// --- battles -------------------------------------------------------------------------------------

struct cBattleRun {
  // Holds a pointer into the kinds array in Battles, and the summary compares it as a pointer, so
  // it must come from that array.
  const char* kind;
  bool predictedA, actualA;
  f32 predictedDays, actualDays;
  f32 predictedStrength, actualStrength;
  bool captured;  // a city passed to one side before the fight ended
  bool cityBonus;  // a fighting infantry stood by a city of its own side
  bool halved;  // a fighting ship fought at half strength in a region of the sea
  // A wrong winner is always a miss. The days may differ by a tenth of the real length plus 0.1,
  // so a fight of 5 days allows 0.6, and the remaining strength may differ by 0.05.
  bool Missed() const {
    return predictedA != actualA || std::fabs(predictedDays - actualDays) > 0.1f * actualDays + 0.1f ||
           std::fabs(predictedStrength - actualStrength) > 0.05f;
  }
};

i32 Battles(i32 count, u32 seed) {
  std::mt19937 rng(seed);
  std::vector<cCity*> coastal, all;
  FOR_EACH_FACILITY(f) {
    if (f->m_nType != FACILITY_CITY) continue;
    all.push_back(static_cast<cCity*>(f));
    if (static_cast<cCity*>(f)->m_nHarbours > 0) coastal.push_back(static_cast<cCity*>(f));
  }
  if (all.empty() || coastal.empty()) return 1;
  const char* kinds[3] = {"land", "sea", "land and air"};
  std::vector<cBattleRun> runs;
  g_iLocalPlayer = 63;
  for (i32 n = 0; n < count; ++n) {
    // Units, tasks and battles are emptied before each run, so nothing left over can join the
    // fight and slots count as used only through facilities.
    ClearUnitPoolAtLevelEnd();
    ClearTaskPool();
    ResetBattles();
    const i32 k = n % 3;
    const u8 pa = u8(UnusedPlayerSlot());
    g_aPlayers[pa].m_nKind = PLAYER_COMPUTER;
    // The first side owns nothing yet, so its slot would be offered again without being excepted
    // here.
    const u8 pb = u8(UnusedPlayerSlot(pa));
    for (u8 p : {pa, pb}) {
      g_aPlayers[p].m_nKind = PLAYER_COMPUTER;
      g_aPlayers[p].m_fFunds = 0;
    }
    SetRelation(pa, pb, RELATION_WAR);
    f32 at[3];
    // Safe to read the first harbour, as the coastal list takes only cities that have one.
    if (k == 1) Copy3(at, coastal[rng() % coastal.size()]->m_aafHarbours[0]);
    else {
      // Away from cities, so no city's defence bonus enters the fight.
      const cCity* c = all[rng() % all.size()];
      Copy3(at, c->m_afPosition);
      at[0] += 0.02f;
      Normalise3(at);
      // If the shifted point fails the coast check the fight takes place at the city after all.
      // The city's bonus can then apply, which the run records.
      if (!CheckCoastSide(at, false, nullptr, nullptr, THREAD_SLOT_MAIN)) Copy3(at, c->m_afPosition);
    }
    std::vector<cUnit*> A, B;
    std::uniform_int_distribution<i32> cnt(1, 4);
    std::uniform_real_distribution<f32> str(0.3f, 1.0f);
    // A failed spawn adds nothing, so a side can be smaller than the number drawn. The sizes given
    // to the estimator come from the lists for that reason.
    auto add = [&](std::vector<cUnit*>& v, u8 owner, i32 type) {
      f32 p[3];
      Copy3(p, at);
      cUnit* u = Spawn(type, owner, p);
      if (!u) return;
      u->m_fStrength = str(rng);
      v.push_back(u);
    };
    const i32 na = cnt(rng), nb = cnt(rng);
    for (i32 i = 0; i < na; ++i) add(A, pa, k == 1 ? (i % 2 ? UNIT_BATTLESHIP : UNIT_FRIGATE) : (i % 2 ? UNIT_CAVALRY : UNIT_INFANTRY));
    // Outside sea fights the second side begins with cavalry and then has two infantry: four units
    // are cavalry, infantry, infantry, cavalry.
    for (i32 i = 0; i < nb; ++i) add(B, pb, k == 1 ? UNIT_FRIGATE : (i % 3 ? UNIT_INFANTRY : UNIT_CAVALRY));
    if (k == 2) {
      add(A, pa, UNIT_BOMBER);
      add(B, pb, UNIT_FIGHTER);
      for (std::vector<cUnit*>* v : {&A, &B})
        for (cUnit* u : *v)
          if (u->IsPlane()) static_cast<cPlane*>(u)->m_nPlaneFlags |= 1;  // no bases needed here
    }
    std::vector<f32> daysA(A.size(), 0.0f), daysB(B.size(), 0.0f);
    i32 ua = 0, ub = 0;
    cBattleOutcome o{};
    // Has to run before the first tick, while the units still have the strengths just drawn.
    SimulateBattleOutcome(A.data(), daysA.data(), 0.0f, i32(A.size()), &ua, B.data(), daysB.data(), i32(B.size()), &ub,
                          false, false, &o);
    // Filled by position, so the order must follow the struct's fields. Side A is predicted to win
    // if any of its surface strength is left: 0 against 0.8 gives B with 0.8.
    cBattleRun r{kinds[k], o.m_afSurface[0] > 0, false, o.m_fDay, 0, o.m_afSurface[0] > 0 ? o.m_afSurface[0] : o.m_afSurface[1], 0,
                 false, false, false};
    const i32 day0 = g_Calendar.m_nDay;
    const f32 hour0 = g_Calendar.m_fHour;
    bool started = false;
    // Owners are listed in pool order, so comparing two lists shows whether any city has changed
    // hands.
    auto CityOwners = [&] {
      std::vector<u8> owners;
      FOR_EACH_FACILITY(f) {
        if (f->m_nType == FACILITY_CITY) owners.push_back(f->m_nOwner);
      }
      return owners;
    };
    const std::vector<u8> owners0 = CityOwners();
    std::vector<u8> facilityOwners0;
    FOR_EACH_FACILITY(f) { facilityOwners0.push_back(f->m_nOwner); }
    TickUntil([&] {
      bool inBattle = false;
      FOR_EACH_LIVE_UNIT(u) {
        inBattle |= u->m_iBattle >= 0;
        r.cityBonus |= u->m_iBattle >= 0 && (u->m_nFlagsC & UNIT_C_NEAR_FRIENDLY_CITY);
        r.halved |= u->m_iBattle >= 0 && u->m_fCombatFactor == 0.5f;
      }
      // Captures count from the start up to the last moment of fighting; a city taken once the
      // battle is over could not have affected it.
      if (!started || inBattle) r.captured |= CityOwners() != owners0;
      // The armies may need some ticks to engage, so the absence of a battle means the end only
      // after one has been seen.
      started |= inBattle;
      return started && !inBattle;
    }, 400000);
    f32 sa = 0, sb = 0;
    FOR_EACH_LIVE_UNIT(u) {
      // Air groups are left out, so the sums cover surface forces, as the predicted figure does.
      if (!IsValidUnitType(u->m_nType) || (g_aUnitTypes[u->m_nType].m_nFlags & UNIT_TYPE_FLAG_AIR_GROUP)) continue;
      (u->m_nOwner == pa ? sa : sb) += u->m_fStrength > 0 ? u->m_fStrength : 0.0f;
    }
    r.actualA = sa > 0;
    // The hour difference may be negative: from day 3 at 18 h to day 5 at 6 h is 2 - 12 / 24 = 1.5
    // days.
    r.actualDays = f32(g_Calendar.m_nDay - day0) + (g_Calendar.m_fHour - hour0) / 24.0f;
    r.actualStrength = sa > 0 ? sa : sb;
    // Facilities taken during the run go back, so the next run finds the world as it was and its
    // two sides still find unused slots.
    {
      size_t i = 0;
      // Owners go back by position, in the same pool order in which they were saved. A facility
      // beyond the saved list keeps its current owner.
      FOR_EACH_FACILITY(f) { f->m_nOwner = i < facilityOwners0.size() ? facilityOwners0[i++] : f->m_nOwner; }
    }
    Event("battle %d (%s) at %s: %d against %d; predicted %s in %.1f days with %.2f left; fought: %s in %.1f days with %.2f left%s%s%s%s",
          n, r.kind, Where(at), na, nb, r.predictedA ? "A" : "B", f64(r.predictedDays), f64(r.predictedStrength),
          r.actualA ? "A" : "B", f64(r.actualDays), f64(r.actualStrength), r.captured ? "; a city was taken" : "",
          r.cityBonus ? "; city bonus" : "", r.halved ? "; ships at half strength" : "", r.Missed() ? "; MISSED" : "");
    runs.push_back(r);
  }
  std::printf("\n%-14s %7s %10s %16s %16s\n", "kind", "battles", "winner ok", "days pred/real", "strength pred/real");
  for (const char* kind : kinds) {
    i32 nRuns = 0, ok = 0;
    f64 pd = 0, ad = 0, ps = 0, as = 0;
    for (const cBattleRun& r : runs) {
      if (r.kind != kind) continue;
      ++nRuns;
      ok += r.predictedA == r.actualA;
      pd += r.predictedDays;
      ad += r.actualDays;
      ps += r.predictedStrength;
      as += r.actualStrength;
    }
    // With fewer than three battles some kinds have no runs, and their averages would divide by
    // zero.
    if (nRuns == 0) continue;
    std::printf("%-14s %7d %7d/%-3d %7.2f / %-6.2f %7.2f / %-6.2f\n", kind, nRuns, ok, nRuns, pd / nRuns, ad / nRuns,
                ps / nRuns, as / nRuns);
  }
  // The estimate is made before the first tick, from the factors the armies have then: a city
  // taken on the way (its bonus to the infantry by it) or ships in an engagement region (at half
  // strength) change them afterwards. The misses split by these causes.
  i32 missed[4] = {}, total[4] = {};
  for (const cBattleRun& r : runs) {
    // Each run falls under one cause, the first that applies: a run with both a captured city and
    // halved ships counts as a captured city.
    const i32 c = r.captured ? 0 : r.cityBonus ? 1 : r.halved ? 2 : 3;
    ++total[c];
    missed[c] += r.Missed();
  }
  std::printf("\nmissed (winner, days off by over a tenth, or strength off by over 0.05):\n"
              "  a city taken               %d of %d\n  the city bonus, none taken  %d of %d\n"
              "  ships at half strength     %d of %d\n  none of these              %d of %d\n",
              missed[0], total[0], missed[1], total[1], missed[2], total[2], missed[3], total[3]);
  // Misses do not fail the scenario; the tables are its result.
  return 0;
}

}  // namespace

// Returns 0 for success, 1 when a scenario could not be set up or did not end as expected, and 2
// for an unknown name. Only the battles use count and seed; a count of zero or less becomes 12,
// which gives four fights of each kind.
i32 RunSimScenario(const char* name, i32 count, u32 seed, u32 tickMs) {
  g_nTickMs = tickMs;
  SetWorldSoundsOn(false);
  if (!std::strcmp(name, "shipping")) return Shipping();
  if (!std::strcmp(name, "transport")) return Transport();
  if (!std::strcmp(name, "repair")) return Repair();
  if (!std::strcmp(name, "flight")) return Flight();
  if (!std::strcmp(name, "nuke")) return Nuke();
  if (!std::strcmp(name, "battles")) return Battles(count > 0 ? count : 12, seed);
  std::fprintf(stderr, "telvaro-sim: unknown scenario \"%s\" (shipping, transport, repair, flight, nuke, battles)\n", name);
  return 2;
}
