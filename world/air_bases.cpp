#include "world/air_bases.h"

#include "world/facilities.h"
#include "world/units.h"
#include "world/vec3_local.h"

cAirBaseList g_AirBaseLists[64];

// Airstrips and carriers by owner; the air rules that use them come with the air operations.
void BuildAirBaseLists() {
  for (cAirBaseList& l : g_AirBaseLists) l.m_nAirstrips = l.m_nCarriers = 0;
  FOR_EACH_FACILITY(f) {
    if (f->m_nType != FACILITY_AIRBASE || f->m_nOwner >= 64) continue;
    cAirBaseList& l = g_AirBaseLists[f->m_nOwner];
    if (l.m_nAirstrips < i32(AIR_BASE_AIRSTRIP_CAPACITY)) Copy3(l.m_aafAirstrips[l.m_nAirstrips++], f->m_afPosition);
  }
  FOR_EACH_LIVE_UNIT(u) {
    if (u->m_nType != UNIT_CARRIER || u->m_nOwner >= 64) continue;
    cAirBaseList& l = g_AirBaseLists[u->m_nOwner];
    if (l.m_nCarriers < i32(AIR_BASE_CARRIER_CAPACITY)) Copy3(l.m_aafCarriers[l.m_nCarriers++], u->m_afPosition);
  }
}

void FindPlanesAbleToReach(cUnit** idle, i32* idleCount, cUnit** inBattle, i32* inBattleCount, const f32[3],
                           i32 player, i32 slot) {
  *idleCount = 0;
  *inBattleCount = 0;
  FOR_EACH_LIVE_UNIT(u) {
    if (!u->IsPlane() || i32(u->m_nOwner) != player) continue;
    if (u->m_iBattle >= 0) inBattle[(*inBattleCount)++] = u;
    else if (u->IsIdle(slot)) idle[(*idleCount)++] = u;
  }
}

void cFighter::Update(i32) {}
void cBomber::Update(i32) {}
