/*
 * Objective hooks with empty bodies, so calling them changes no state.
 */
#include "campaign/objectives.h"

void ResetLocationObjectives() {}
void UpdateLocationObjectives() {}
void OnArmyDestroyed_IslandHopping(cUnit*) {}
void OnArmyQueued_TheNorth(cFacility*, i32) {}
void SetCityHomeNation(u32, i32) {}
