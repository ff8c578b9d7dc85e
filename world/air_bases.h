#pragma once
// Per player, where its aircraft can land: airstrips and carriers, rebuilt every tick.
#include "core/types.h"

constexpr u32 AIR_BASE_AIRSTRIP_CAPACITY = 300;
constexpr u32 AIR_BASE_CARRIER_CAPACITY = 200;

struct cAirBaseList {
  i32 m_nAirstrips;
  i32 m_nCarriers;
  f32 m_aafAirstrips[AIR_BASE_AIRSTRIP_CAPACITY][3];
  f32 m_aafCarriers[AIR_BASE_CARRIER_CAPACITY][3];
};

extern cAirBaseList g_AirBaseLists[64];

void BuildAirBaseLists();

class cUnit;
// The player's squadrons that can fly to a point: idle ones and those in battles. Until the air
// rules plan flights around bases, every squadron of the player qualifies.
void FindPlanesAbleToReach(cUnit** idle, i32* idleCount, cUnit** inBattle, i32* inBattleCount, const f32 target[3],
                           i32 player, i32 iThreadSlot);
