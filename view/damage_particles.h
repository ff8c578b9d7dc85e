#pragma once
// Smoke, fire sparks, flashes and splashes in the close-ups of damaged armies: one pool of 1000, a
// chain per close-up. Visual only: changes no game state. Main thread only.
#include "core/types.h"

class cUnit;

constexpr u32 DAMAGE_PARTICLE_CAPACITY = 1000;
enum : u8 { PARTICLE_FREE = 0, PARTICLE_FLASH = 1, PARTICLE_SPARK = 2, PARTICLE_SMOKE = 3, PARTICLE_SPLASH = 4 };

struct cDamageParticle {
  f32 position[3];  // unit sphere
  f32 velocity[3];  // unit-sphere units per second of game-scaled time
  f32 age;
  f32 life;
  f32 size;  // close-up frame units
  i16 next;
  u8 kind;
};
extern cDamageParticle g_aDamageParticles[DAMAGE_PARTICLE_CAPACITY];

void ResetDamageParticles();
// The first free particle of the 50 after the cursor, or -1.
i32 AllocDamageParticle();
// Returns every particle of a chain to the pool and sets each link it passes, the head first, to -1.
void FreeDamageParticleChain(i16* chainHead);
void SpawnDamageParticles(cUnit* army, f32 damage, i32 iThreadSlot);
u32 CountChain(i16 head);
