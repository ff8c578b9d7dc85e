#pragma once
// The list of nuclear explosions drawn this tick.
#include "core/types.h"

constexpr u32 NUCLEAR_EXPLOSION_CAPACITY = 16;

struct cNuclearExplosion {
  f32 m_afPosition[3];
  f32 m_fSize;
};

extern cNuclearExplosion g_NuclearExplosionList[NUCLEAR_EXPLOSION_CAPACITY];
extern i32 g_nNuclearExplosions;

void ResetNuclearExplosions();
// The missile rules come with the nuclear bases; these keep their callers' contracts meanwhile.
void NotifyNuclearMissileReady(i32 player);
void PlayNuclearExplosionSound();
