#include "world/nuclear_bases.h"

cNuclearExplosion g_NuclearExplosionList[NUCLEAR_EXPLOSION_CAPACITY];
i32 g_nNuclearExplosions = 0;

// Missiles are not launched yet; the list stays empty after each level start.
void ResetNuclearExplosions() { g_nNuclearExplosions = 0; }
