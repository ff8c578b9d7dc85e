#pragma once
// The sound generator's renderers: every sound of the game's table, by id.
#include "tools/sfxgen/dsp.h"

namespace sfxgen {

constexpr u32 EFFECT_RATE = 44100;  // clicks and beeps keep their top end
constexpr u32 MUSIC_RATE = 32000;   // music and ambient loops: full enough, half the size

struct cRenderedSound {
  u32 m_nRate = EFFECT_RATE;
  cBuffer m_aSamples;
  bool m_bLoop = false;  // plays seamlessly from its end into its start
};

// Renders one sound of the table, levelled and ready to encode. Deterministic for a given id.
void RenderSound(i32 soundId, cRenderedSound* out);

// The families; each leaves its samples unlevelled at roughly unit peak.
void RenderEffect(i32 soundId, cRenderedSound* out);
void RenderAmbientLoop(i32 soundId, cRenderedSound* out);
void RenderMusicTrack(i32 soundId, cRenderedSound* out);

}  // namespace sfxgen
