#pragma once
// Nuclear strikes: a ready missile goes to the cluster of non-allied infantry worth most, weighed by
// its closeness to the local player's cities.
#include "core/types.h"

class cUnit;

constexpr f32 AI_NO_NUCLEAR_TARGET = -1.0f;

// Acts on the passes where (pass counter + nation) is a multiple of 32.
void AIPlanNuclearStrike(i32 nation, i32 iThreadSlot);
// The best cluster within about 3000 km of the base: its centre and value (-1.0 and false without).
bool ChooseNuclearTarget(const f32 basePosition[3], i32 nation, f32 outTarget[3], f32* outValue, i32 iThreadSlot);
// In (0, 1]: 1 within about 400 km of a local player's city (by route or straight line).
f32 ProximityToLocalPlayer(const cUnit* army, i32 iThreadSlot);
