#pragma once
// The computer players' benchmarks share their world: the real map with slots 1-63 computer
// nations, the facilities dealt round the slots, and armies spawned beside the cities.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "navigation/ai/ai_state.h"
#include "navigation/ai_mesh.h"
#include "navigation/distance_tables.h"
#include "navigation/map_graph.h"
#include "world/army_manager.h"
#include "world/facilities.h"
#include "world/placement.h"
#include "world/players.h"
#include "world/units.h"
#include "world/world_links.h"
#include "world/world_tick.h"

inline f64 Percentile(std::vector<f64> v, f64 q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[size_t(q * f64(v.size() - 1) + 0.5)];
}

// Spots around a centre, 7 x 7 of them about 2.5 km apart.
inline void Near(const f32 c[3], u32 k, f32 out[3]) {
  const f32 a = 0.0004f * f32(k % 7) - 0.0012f, b = 0.0004f * f32(k / 7 % 7) - 0.0012f;
  out[0] = c[0] + a;
  out[1] = c[1] + b;
  out[2] = c[2] - a;
  const f32 l = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
  for (i32 i = 0; i < 3; ++i) out[i] /= l;
}

// The run folder's map, mesh, facilities and distance tables; every slot 1-63 a computer nation with
// the funds, every facility of nobody dealt to one of them. False (said on standard output) when the
// real map was not generated.
inline bool LoadRealAIWorld(f32 funds) {
  const std::string real = std::string(TELVARO_RUN_DIR) + "/data";
  SetWorldSoundsOn(false);
  InitWorldOnce();
  InitUnitTypeMasks();
  if (!LoadWorldMapFrom(real.c_str())) {
    std::printf("real map: not generated (%s), skipped\n", real.c_str());
    return false;
  }
  LoadAIMesh((real + "/aimesh").c_str());
  StartWorldLevel();
  SetPlacementFolder((real + "/placement/").c_str());
  LoadLevelFacilities();
  ResetDistanceTableCache();
  LoadStaticDistanceDataFrom((real + "/staticdistancedata").c_str());
  for (i32 p = 1; p < 64; ++p) {
    g_aPlayers[p].SetNation(1 + (p - 1) % 61);
    g_aPlayers[p].m_nKind = PLAYER_COMPUTER;
    g_aPlayers[p].m_fFunds = funds;
  }
  FOR_EACH_FACILITY(f) {
    if (f->m_nOwner == 0 || f->m_nOwner >= 64) f->m_nOwner = u8(1 + g_FacilityPool.IndexOfMemory(f) % 63);
  }
  return true;
}

// The army pool filled beside the cities, mostly infantry and armor with fighters at every tenth;
// with neighbours, every other army belongs to the city owner's neighbouring slot.
inline void SpawnArmiesBesideCities(bool neighbours) {
  std::vector<cFacility*> cities;
  FOR_EACH_FACILITY(f) {
    if (f->m_nType == FACILITY_CITY) cities.push_back(f);
  }
  for (u32 k = 0; g_UnitPool.m_nLiveCount < UNIT_POOL_COUNT && !cities.empty(); ++k) {
    cFacility* c = cities[k % cities.size()];
    f32 p[3], h[3] = {0, 1, 0};
    Near(c->m_afPosition, k / u32(cities.size()), p);
    const i32 type = k % 10 == 9 ? UNIT_FIGHTER : k % 4 == 3 ? UNIT_CAVALRY : UNIT_INFANTRY;
    const u8 owner = neighbours && k % 2 ? u8(1 + c->m_nOwner % 63) : c->m_nOwner;
    if (!SpawnUnit(THREAD_SLOT_MAIN, type, owner, p, h)) break;
  }
}
