#pragma once
// Formation drawing: the random angle and slot-order tables, and the track paths of moving groups.
#include "core/types.h"

void InitFormationTables();
void InitTrackPaths();
