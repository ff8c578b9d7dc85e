#include "navigation/ai/ai_passes.h"

void AILaunchRegionOffensives(i32, i32) {}
