#pragma once
// Nuclear missiles: a nuclear base builds one at a time and keeps it ready; launched, it flies a
// raised arc for game hours that grow with the distance, explodes and destroys the infantry within
// 100 km once. The explosions drawn this frame are listed here.
#include "core/types.h"

constexpr u32 NUCLEAR_EXPLOSION_CAPACITY = 16;
constexpr f32 NUCLEAR_STRIKE_RADIUS = 0.015707964f;  // 100 km
constexpr f32 NUCLEAR_MIN_FLIGHT_CHORD = 0.15707964f;
constexpr f32 NUCLEAR_HOURS_PER_CHORD = 31.830988f;
constexpr u32 NUKE_RESULT_MESSAGE_BYTES = 16;

enum : u8 { MISSILE_NONE = 0, MISSILE_READY = 2, MISSILE_FLYING = 3, MISSILE_EXPLODING = 4 };

struct cNuclearExplosion {
  f32 m_fRadius;
  f32 m_afPosition[3];  // in drawing units (unit sphere x 400)
};

extern cNuclearExplosion g_NuclearExplosionList[NUCLEAR_EXPLOSION_CAPACITY];
extern i32 g_nNuclearExplosions;
// Game time of the last tick in which an explosion was still growing (the screen's flash).
extern u32 g_nNuclearFlashTime;

void ResetNuclearExplosions();
void NotifyNuclearMissileReady(i32 player);
void PlayNuclearExplosionSound();
// The area effect: every infantry within the radius is destroyed; the notice and an alliance's end.
void NuclearStrike(const f32 position[3], f32 radius, u8 attacker);
// The arc point after the given hours of a flight of the given hours, from base to target.
void GetMissileArcPoint(const f32 base[3], const f32 target[3], f32 hours, f32 flightHours, f32 out[3]);
f32 GetMissileFlightHours(const f32 base[3], const f32 target[3]);

// The strike result a host sends its clients (message 31): attacker, victim, armies destroyed.
struct cNukeResultNotice {
  u16 m_nAttacker;
  u16 m_nVictim;
  u16 m_nDestroyed;
};
void EncodeNukeResultBody(const cNukeResultNotice& n, u8 out[8]);
// False for a short body or nations outside the table.
bool DecodeNukeResultBody(const u8* body, u32 size, cNukeResultNotice* out);
// The notice as every machine shows it.
void PostNukeResultNotice(const cNukeResultNotice& n);
