#pragma once
// Formations of models in a close-up: the reveal orders, the slot layouts and spacings of infantry,
// armour and aircraft, and the flight tracks.
#include "core/types.h"
#include "view/flight_tracks.h"

struct cMiniRender;
class cUnit;

void InitFormationTables();
extern i32 g_aFormationOrder9[9], g_aFormationOrder25[25], g_aFormationOrder81[81];
// The world matrices of the army's models in the close-up frame; returns the count (at most max, at
// least 1 for the single-model types).
i32 ComputeFormationInstances(cMiniRender* view, u32 time, const cUnit* army, const f32 position[3],
                              const f32 forward[3], const f32 up[3], f32 (*matrices)[16], i32 max, bool bob);
// The bob of one aircraft (the result, time / period, is not used).
u32 ComputeFormationBob(f32 out[3], i32 index, u16 seed, bool fast, u32 time);
bool IsBomberSlotShown(i32 slot, f32 strength);
bool IsFighterSlotShown(i32 slot, f32 strength);
