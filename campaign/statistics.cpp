/*
 * Works out each player's standing afresh from the live units and facilities, keeping no running
 * totals between calls. Sums build up in local arrays and are copied out at the end, so a null
 * output is simply skipped. The lost and destroyed values are separate globals that are only
 * zeroed here.
 */
#include "campaign/statistics.h"

#include "world/facilities.h"
#include "world/nuclear_bases.h"
#include "world/players.h"
#include "world/unit_types.h"
#include "world/units.h"

f32 g_afValueLost[STATISTICS_PLAYER_COUNT] = {};
f32 g_afValueDestroyed[STATISTICS_PLAYER_COUNT] = {};

void ResetPlayerStats() {
  for (u32 i = 0; i < STATISTICS_PLAYER_COUNT; ++i) {
    g_afValueLost[i] = 0.0f;
    g_afValueDestroyed[i] = 0.0f;
  }
}

void SamplePowerHistory(i32) {}

void ComputePlayerStats(f32 unitValue[64], i32 income[64], i32 facilities[64], i32 cities[64], f32 totalPower[64],
                        f32 cash[64]) {
  f32 value[64], power[64];
  i32 inc[64], fac[64], cit[64];
  for (i32 p = 0; p < 64; ++p) {
    value[p] = 0;
    inc[p] = i32(g_aPlayers[p].m_fYearlyIncome);
    fac[p] = cit[p] = 0;
    power[p] = 0;
  }
  FOR_EACH_LIVE_UNIT(u) {
    // The owner indexes 64-entry arrays and the type indexes the cost table, so both are checked
    // first.
    if (u->m_nOwner >= 64 || !IsValidUnitType(u->m_nType)) continue;
    // Value scales with strength: a unit costing 200 at strength 0.5 adds 100.
    const f32 v = f32(g_aUnitTypes[u->m_nType].m_nCost) * u->m_fStrength;
    value[u->m_nOwner] += v;
    power[u->m_nOwner] += v;
  }
  FOR_EACH_FACILITY(f) {
    if (f->m_nOwner == OWNER_OUT_OF_PLAY || f->m_nOwner >= 64) continue;
    const u8 o = f->m_nOwner;
    ++fac[o];
    if (f->m_nType == FACILITY_CITY) {
      const cCity* c = static_cast<const cCity*>(f);
      ++cit[o];
      // A city blocked for its present owner yields no income and only a quarter of its population
      // as power, in whole numbers: 1003 adds 250.
      if (c->m_iIncomeBlockedOwner == i32(o)) {
        power[o] += f32(c->m_nPopulation / 4);
      } else {
        inc[o] += c->m_nPopulation;
        power[o] += f32(c->m_nPopulation);
      }
    }
    if (f->CanProduce()) {
      const cConstructionFacility* cf = static_cast<const cConstructionFacility*>(f);
      // Only items 1 to 9 are looked up as unit types; the one being built counts at full cost,
      // whatever its progress.
      if (cf->m_iItem >= 1 && cf->m_iItem <= 9) power[o] += f32(g_aUnitTypes[cf->m_iItem].m_nCost);
      power[o] += f32(cf->GetQueuedCost());
    }
    if (f->m_nType == FACILITY_NUCLEAR_BASE && static_cast<const cNuclearBase*>(f)->m_nMissileState > 0) power[o] += 6000;
  }
  for (i32 p = 0; p < 64; ++p) {
    power[p] += g_aPlayers[p].m_fFunds;
    if (unitValue) unitValue[p] = value[p];
    if (income) income[p] = inc[p];
    if (facilities) facilities[p] = fac[p];
    if (cities) cities[p] = cit[p];
    if (totalPower) totalPower[p] = power[p];
    if (cash) cash[p] = g_aPlayers[p].m_fFunds;
  }
}
