#pragma once
// Which players' air ranges are faded in: the local player's own while one of their airbases is
// hovered or squadrons are selected, and on request the ranges of the players near the cursor,
// cycled by nearness with X, mouse button 4 or R. The largest base-range fade of the frame is
// g_fFacilityRangeFade (the world view keeps airbase tiles visible by it).
#include <cstdio>

#include "core/types.h"

extern u8 g_bShowOwnAirRanges;
extern i32 g_aAirRangeOrder[64];
extern i32 g_anAirRangeGroupSize[64];
extern i32 g_aAirRangeGroups[64][64];
extern i32 g_nAirRangeCycleIndex;  // -1 before the first request
extern u32 g_nAirRangeShowTime;
extern u8 g_bAirRangeOrderValid;

void ResetAirRangeDisplay();
void UpdateAirRangeDisplay(i32 iThreadSlot);
void ShowOwnAirRange(bool bombers);
void BuildAirRangePlayerOrder(i32 iThreadSlot);
bool WriteAirRangeSetting(std::FILE* file);
// Refuses a byte other than 0 or 1 and keeps the setting.
bool ReadAirRangeSetting(std::FILE* file);
