#pragma once
// The simulator's scenarios on the loaded map: shipping, transport, repair, flight, nuke, battles.
#include "core/types.h"

// Runs one scenario after the level is loaded; 0 when it ran as expected.
i32 RunSimScenario(const char* name, i32 count, u32 seed, u32 tickMs);
