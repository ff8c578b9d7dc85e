#pragma once
// The player statistics and the power history.
#include "core/types.h"

constexpr u32 STATISTICS_PLAYER_COUNT = 64;

extern f32 g_afValueLost[STATISTICS_PLAYER_COUNT];
extern f32 g_afValueDestroyed[STATISTICS_PLAYER_COUNT];

void ResetPlayerStats();
void SamplePowerHistory(i32 iThreadSlot);

// Every player's statistics from the live world: armies' value, income, facilities, cities, total
// power and cash. Any output may be null.
void ComputePlayerStats(f32 unitValue[64], i32 income[64], i32 facilities[64], i32 cities[64], f32 totalPower[64],
                        f32 cash[64]);
