#pragma once
// Armies, facilities and battles on the globe: the per-tick on-screen states and the frame's tile
// drawing (army tiles, facility tiles, cities with their flag globes and labels).
#include "core/types.h"

class cBaseCam;
class cCity;

void UpdateUnitsOnScreenState(i32 slot, const cBaseCam* camera);
void UpdateFacilitiesOnScreenState(i32 slot, const cBaseCam* camera);
void UpdateBattlesOnScreenState(i32 slot, const cBaseCam* camera);
void DrawFacilities(i32 slot);
void DrawUnits(i32 slot);
void DrawCityOnGlobe(const cCity* city);

// Whether an army or a facility at a unit-sphere position is on the camera's screen side of the
// globe, with the slack a raised stack gets beyond the horizon.
bool IsArmyOnScreen(const f32 position[3], f32 stackHeight, const cBaseCam* camera);
