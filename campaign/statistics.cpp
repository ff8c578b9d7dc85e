#include "campaign/statistics.h"

f32 g_afValueLost[STATISTICS_PLAYER_COUNT] = {};
f32 g_afValueDestroyed[STATISTICS_PLAYER_COUNT] = {};

void ResetPlayerStats() {
  for (u32 i = 0; i < STATISTICS_PLAYER_COUNT; ++i) {
    g_afValueLost[i] = 0.0f;
    g_afValueDestroyed[i] = 0.0f;
  }
}

void SamplePowerHistory(i32) {}
