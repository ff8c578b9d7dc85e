#include "navigation/ai/ai_passes.h"

void AIReinforceThreatenedCities(i32, i32) {}
void AIDispatchAssignedUnits(i32, i32) {}
