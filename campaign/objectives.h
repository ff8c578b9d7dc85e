#pragma once
// Location objectives and the operations' special achievements.
#include "core/types.h"

class cUnit;
class cFacility;

void ResetLocationObjectives();
void UpdateLocationObjectives();
void OnArmyDestroyed_IslandHopping(cUnit* army);
void OnArmyQueued_TheNorth(cFacility* facility, i32 armyType);
void SetCityHomeNation(u32 nameHash, i32 player);
