#include "navigation/ai/ai_passes.h"

void AIPlanAttacksOnArmies(i32, i32) {}
void AIIssuePlannedAttacks(i32, i32) {}
