#include "view/entity_drawing.h"

void DrawFacilities(i32, cGlobeCam*) {}
void DrawUnits(i32, cGlobeCam*) {}
void UpdateUnitsOnScreenState(i32, cGlobeCam*) {}
void UpdateFacilitiesOnScreenState(i32, cGlobeCam*) {}
void UpdateBattlesOnScreenState(i32, cGlobeCam*) {}
