#include "world/nuclear_bases.h"

cNuclearExplosion g_NuclearExplosionList[NUCLEAR_EXPLOSION_CAPACITY];
i32 g_nNuclearExplosions = 0;

#include "world/facilities.h"
#include "world/vec3_local.h"
#include "world/world_links.h"

// Missiles fly with the nuclear bases' rules; until then the list stays empty after each level start.
void ResetNuclearExplosions() { g_nNuclearExplosions = 0; }

void cNuclearBase::LaunchMissile(const f32 target[3]) {
  Copy3(m_afMissileTarget, target);
  m_fFlightProgress = 0;
  m_nMissileState = 3;
  PostWorldNotice(120, 5000, 2);  // the launch warning takes the head at once
}

void NotifyNuclearMissileReady(i32) {}
void PlayNuclearExplosionSound() {}
