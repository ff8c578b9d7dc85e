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
