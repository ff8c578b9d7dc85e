#include "view/damage_particles.h"

void ResetDamageParticles() {}

void FreeDamageParticleChain(i16* chainHead) {
  if (chainHead != nullptr) *chainHead = -1;
}

void SpawnDamageParticles(cUnit*, f32, i32) {}
