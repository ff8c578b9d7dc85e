#pragma once
// Smoke and fire particles in the close-up views of damaged armies.
#include "core/types.h"

class cUnit;

void ResetDamageParticles();
// Returns every particle of a view's chain to the pool and sets the head to -1.
void FreeDamageParticleChain(i16* chainHead);
// Visual only: changes no game state.
void SpawnDamageParticles(cUnit* army, f32 damage, i32 iThreadSlot);
