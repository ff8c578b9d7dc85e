#pragma once
// Per-type masks the computer players use to pick armies by class.
#include "core/types.h"

// One-time initialisation.
void InitUnitTypeMasks();
