/*
 * Builds a repeatable test world from a seed: nations get a random capital on the unit sphere with
 * cities, barracks and armies scattered round it, and some armies are sent to the next nation's
 * capital. Owners are written onto facilities and units first and the players are derived from
 * them, so that pass has to run last. A separate step tops up an existing world with funds for
 * computer players and armies beside owned cities.
 */
#include "tools/sim/sim_scenario.h"

#include <cmath>
#include <cstdio>
#include <random>

#include "navigation/group_orders.h"
#include "world/army_manager.h"
#include "world/facilities.h"
#include "world/players.h"
#include "world/units.h"

namespace {
// Shifts each axis by its own normal noise, then rescales to length 1 so the point stays on the
// globe.
void PointNear(std::mt19937& rng, const f32 c[3], f32 spread, f32 out[3]) {
  std::normal_distribution<f32> n(0.0f, spread);
  for (int k = 0; k < 3; ++k) out[k] = c[k] + n(rng);
  f32 l = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
  for (int k = 0; k < 3; ++k) out[k] /= l;
}
}  // namespace

void AssignNationsToOwners() {
  bool owns[64] = {};
  FOR_EACH_FACILITY(f) {
    if (f->m_nOwner < 64) owns[f->m_nOwner] = true;
  }
  FOR_EACH_LIVE_UNIT(u) {
    if (u->m_nOwner < 64) owns[u->m_nOwner] = true;
  }
  g_aPlayers[0].SetNation(0);
  for (i32 p = 1; p < 64; ++p) {
    if (!owns[p]) continue;
    g_aPlayers[p].SetNation(1 + (p - 1) % 61);
    g_aPlayers[p].m_nKind = PLAYER_COMPUTER;
  }
  g_iLocalPlayer = 63;  // an observer: nobody at this machine
}

void BuildSimScenario(const cSimScenario& s) {
  std::mt19937 rng(s.m_nSeed);
  std::uniform_real_distribution<f32> u(-1.0f, 1.0f);
  f32 capitals[64][3];
  u32 slot = 0;
  for (i32 n = 1; n <= s.m_nNations && n < 64; ++n) {
    f32* c = capitals[n];
    const f32 seed[3] = {u(rng), u(rng), u(rng)};
    PointNear(rng, seed, 0.0f, c);
    // One pass can take two slots, a city and its barracks, so both must still fit.
    for (i32 k = 0; k < s.m_nCitiesPerNation && slot + 1 < FACILITY_POOL_COUNT; ++k) {
      f32 p[3];
      PointNear(rng, c, 0.05f, p);
      cCity* city = static_cast<cCity*>(CreateFacilityAtHandle(FACILITY_CITY, MakeHandle(slot++, 1)));
      city->m_nOwner = u8(n);
      city->SetPosition(p);
      city->m_nPopulation = 2000 + i32(rng() % 20000);
      std::snprintf(city->m_acName, sizeof(city->m_acName), "City %d-%d", n, k);
      if (k % 4 == 0) {
        cBarracks* b = static_cast<cBarracks*>(CreateFacilityAtHandle(FACILITY_BARRACKS, MakeHandle(slot++, 1)));
        b->m_nOwner = u8(n);
        b->SetPosition(p);
        b->m_hParent = g_FacilityPool.GetHandle(city);
        b->EnqueueProduction(UNIT_INFANTRY, THREAD_SLOT_MAIN);
        b->EnqueueProduction(UNIT_CAVALRY, THREAD_SLOT_MAIN);
      }
    }
  }
  // Orders wait for a second loop because nation 1 already needs nation 2's capital. The last
  // nation wraps to the first: with 6 nations, 6 % 6 + 1 = 1.
  for (i32 n = 1; n <= s.m_nNations && n < 64; ++n) {
    cUnit* marchers[64];
    i32 m = 0;
    for (i32 k = 0; k < s.m_nArmiesPerNation; ++k) {
      f32 p[3], h[3] = {0, 1, 0};
      PointNear(rng, capitals[n], 0.05f, p);
      cUnit* a = SpawnUnit(THREAD_SLOT_MAIN, k % 3 == 0 ? UNIT_CAVALRY : UNIT_INFANTRY, u8(n), p, h);
      if (a && k % 2 == 0 && m < 64) marchers[m++] = a;
    }
    i32 target = n % s.m_nNations + 1;
    if (m > 0) OrderGroupMove(marchers, m, capitals[target], 1, false, 9999.0f, false, 0, THREAD_SLOT_MAIN, false);
  }
  AssignNationsToOwners();
}

// Funds reach only computer players, so kinds must be assigned before this runs. A failed spawn
// ends the whole fill.
void SpawnSimStartArmies(i32 perCity, f32 funds) {
  for (i32 p = 1; p < 64; ++p)
    if (g_aPlayers[p].m_nKind == PLAYER_COMPUTER) g_aPlayers[p].m_fFunds += funds;
  if (perCity <= 0) return;
  std::mt19937 rng(7);
  FOR_EACH_FACILITY(f) {
    if (f->m_nType != FACILITY_CITY || f->m_nOwner == 0 || f->m_nOwner >= 64) continue;
    for (i32 k = 0; k < perCity; ++k) {
      f32 p[3], h[3] = {0, 1, 0};
      PointNear(rng, f->m_afPosition, 0.001f, p);
      if (!SpawnUnit(THREAD_SLOT_MAIN, k % 4 == 3 ? UNIT_CAVALRY : UNIT_INFANTRY, f->m_nOwner, p, h)) return;
    }
  }
}
