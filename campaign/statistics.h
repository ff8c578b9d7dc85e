#pragma once
// The player statistics and the power history.
#include "core/types.h"

constexpr u32 STATISTICS_PLAYER_COUNT = 64;

extern f32 g_afValueLost[STATISTICS_PLAYER_COUNT];
extern f32 g_afValueDestroyed[STATISTICS_PLAYER_COUNT];

void ResetPlayerStats();
void SamplePowerHistory(i32 iThreadSlot);
