#pragma once
// Building blocks shared by the effects, the ambient loops and the music: tones, noise hits and drums.
#include "tools/sfxgen/dsp.h"

namespace sfxgen {

enum eWave : i32 { WAVE_SINE, WAVE_TRIANGLE, WAVE_SQUARE, WAVE_SAW, WAVE_PULSE25 };

struct cTone {
  f64 m_fStart = 0.0;   // seconds
  f64 m_fLength = 0.1;  // held time, seconds
  f64 m_fFreq = 1000.0;
  f64 m_fFreqEnd = 0.0;  // exponential glide over the held time; 0 = none
  eWave m_eWave = WAVE_SINE;
  f64 m_fAttack = 0.003;
  f64 m_fRelease = 0.03;
  bool m_bPerc = false;  // decays from the start (release = time to -60 dB) instead of holding
  f64 m_fGain = 1.0;
  f64 m_fHarm2 = 0.0, m_fHarm3 = 0.0;  // extra sine partials
  f64 m_fLowpass = 0.0;                // 0 = open
  f64 m_fFmRatio = 0.0, m_fFmIndex = 0.0, m_fFmDecay = 0.0;  // FM modulator; index decays over fmDecay s
  f64 m_fVibRate = 0.0, m_fVibDepth = 0.0;                   // vibrato, depth in semitones
  f64 m_fDetuneCents = 0.0;                                  // a second oscillator this far sharp
  f64 m_fRingHz = 0.0;                                       // ring modulation
};
void AddTone(cBuffer& buf, f64 rate, const cTone& tone);

enum eFilter : i32 { FILTER_LOW, FILTER_BAND, FILTER_HIGH };

struct cNoiseHit {
  f64 m_fStart = 0.0;
  f64 m_fDecay = 0.05;  // to -60 dB
  f64 m_fAttack = 0.0005;
  eFilter m_eFilter = FILTER_BAND;
  f64 m_fCutoff = 2000.0, m_fCutoffEnd = 0.0;  // the cutoff may sweep over the decay
  f64 m_fQ = 1.0;
  f64 m_fGain = 1.0;
  u64 m_nSeed = 1;
};
void AddNoiseHit(cBuffer& buf, f64 rate, const cNoiseHit& hit);

// Drums, each rendered into its own short buffer and placed by the caller (possibly wrapped).
cBuffer MakeKick(f64 rate, f64 velocity, f64 pitchHz, f64 decayS);
cBuffer MakeSnare(f64 rate, f64 velocity, f64 snappy, u64 seed);
cBuffer MakeHat(f64 rate, f64 velocity, bool open, u64 seed);
cBuffer MakeTom(f64 rate, f64 velocity, f64 pitchHz, u64 seed);
cBuffer MakeTimpani(f64 rate, f64 velocity, f64 pitchHz, u64 seed);
cBuffer MakeCrash(f64 rate, f64 velocity, u64 seed);
cBuffer MakeShaker(f64 rate, f64 velocity, u64 seed);

}  // namespace sfxgen
