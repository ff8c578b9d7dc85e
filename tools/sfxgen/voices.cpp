/*
 * Renders tones and noise hits by adding them into a caller's buffer, and drums into buffers of
 * their own. Each sound is computed sample by sample: oscillators step by frequency over rate, in
 * cycles per sample, and an envelope shapes the result. Oscillators and filters keep their state
 * between samples, so they live outside the loops and are new for every call. Noise comes from a
 * generator seeded per call, so the same arguments give the same samples.
 */
#include "tools/sfxgen/voices.h"

#include <algorithm>

namespace sfxgen {

namespace {

f64 WaveSample(cOsc& osc, eWave wave, f64 inc) {
  switch (wave) {
    case WAVE_SINE: return osc.Sine(inc);
    case WAVE_TRIANGLE: return osc.Triangle(inc);
    case WAVE_SQUARE: return osc.Pulse(inc, 0.5);
    case WAVE_SAW: return osc.Saw(inc);
    case WAVE_PULSE25: return osc.Pulse(inc, 0.25);
  }
  return 0.0;
}

// Only ever grows the buffer, filling with silence, so sounds already mixed in are kept and later
// ones can overlap them. Growing may move the samples, so no pointer into the buffer may be held
// across a call.
void Place(cBuffer& buf, size_t at, size_t count) {
  if (buf.size() < at + count) buf.resize(at + count, 0.0f);
}

}  // namespace

void AddTone(cBuffer& buf, f64 rate, const cTone& t) {
  const f64 total = t.m_fLength + (t.m_bPerc ? 0.0 : t.m_fRelease);
  // A held tone lasts its length plus its release; a percussive one decays from the start, so it
  // needs only the longer of the two. With 0.5 s each at 32000 Hz that is 32001 samples held and
  // 16001 percussive.
  const f64 span = t.m_bPerc ? std::max(t.m_fLength, t.m_fRelease) : total;
  const size_t start = (size_t)(t.m_fStart * rate);
  const size_t count = (size_t)(span * rate) + 1;
  Place(buf, start, count);
  cOsc osc, osc2, mod, h2, h3, vib, ring;
  osc2.m_fPhase = 0.37;
  cSvf lp;
  const f64 glide = t.m_fFreqEnd > 0.0 ? std::log(t.m_fFreqEnd / t.m_fFreq) : 0.0;
  const f64 detune = std::pow(2.0, t.m_fDetuneCents / 1200.0);
  for (size_t i = 0; i < count; ++i) {
    const f64 time = (f64)i / rate;
    f64 env;
    if (t.m_bPerc) {
      env = Perc(time, t.m_fAttack, t.m_fRelease);
    } else {
      env = Adsr(time, t.m_fLength, t.m_fAttack, 0.05, 1.0, t.m_fRelease);
    }
    f64 f = t.m_fFreq;
    // The glide is even in pitch: from 1000 to 4000 Hz it passes 2000 Hz halfway. Past the held
    // time the fraction stays at 1, so the release keeps the end frequency.
    if (glide != 0.0) f *= std::exp(glide * std::min(1.0, time / std::max(t.m_fLength, 1e-6)));
    if (t.m_fVibDepth > 0.0) f *= std::pow(2.0, t.m_fVibDepth / 12.0 * vib.Sine(t.m_fVibRate / rate));
    f64 fm = 0.0;
    if (t.m_fFmRatio > 0.0) {
      const f64 index = t.m_fFmIndex * (t.m_fFmDecay > 0.0 ? std::exp(-time / t.m_fFmDecay) : 1.0);
      fm = index * mod.Sine(f * t.m_fFmRatio / rate);
    }
    f64 v;
    if (t.m_fFmRatio > 0.0) {
      // The modulator shifts the phase of a sine carrier, so the tone's wave is ignored here. The
      // modulator follows the glide and vibrato through f, which keeps its ratio to the carrier.
      v = std::sin(TWO_PI * osc.m_fPhase + fm);
      osc.Advance(f / rate);
    } else {
      v = WaveSample(osc, t.m_eWave, f / rate);
    }
    if (t.m_fDetuneCents != 0.0) v = 0.5 * (v + WaveSample(osc2, t.m_eWave, f * detune / rate));
    if (t.m_fHarm2 > 0.0) v += t.m_fHarm2 * h2.Sine(2.0 * f / rate);
    if (t.m_fHarm3 > 0.0) v += t.m_fHarm3 * h3.Sine(3.0 * f / rate);
    if (t.m_fRingHz > 0.0) v *= ring.Sine(t.m_fRingHz / rate);
    if (t.m_fLowpass > 0.0) {
      lp.Set(t.m_fLowpass, 0.707, rate);
      v = lp.Low(v);
    }
    buf[start + i] += (f32)(v * env * t.m_fGain);
  }
}

void AddNoiseHit(cBuffer& buf, f64 rate, const cNoiseHit& h) {
  const size_t start = (size_t)(h.m_fStart * rate);
  const size_t count = (size_t)((h.m_fDecay + h.m_fAttack) * rate) + 1;
  Place(buf, start, count);
  cRng rng(h.m_nSeed);
  cSvf f;
  const bool sweep = h.m_fCutoffEnd > 0.0;
  const f64 glide = sweep ? std::log(h.m_fCutoffEnd / h.m_fCutoff) : 0.0;
  if (!sweep) f.Set(h.m_fCutoff, h.m_fQ, rate);
  for (size_t i = 0; i < count; ++i) {
    const f64 time = (f64)i / rate;
    // The sweep sets the filter at samples 0, 8, 16 and so on; sample 0 must be among them,
    // because a sweeping filter is not set before the loop.
    if (sweep && (i & 7) == 0) f.Set(h.m_fCutoff * std::exp(glide * std::min(1.0, time / h.m_fDecay)), h.m_fQ, rate);
    f.Process(rng.Bipolar());
    const f64 v = h.m_eFilter == FILTER_LOW ? f.m_fLow : (h.m_eFilter == FILTER_BAND ? f.m_fBand : f.m_fHigh);
    buf[start + i] += (f32)(v * Perc(time, h.m_fAttack, h.m_fDecay) * h.m_fGain);
  }
}

cBuffer MakeKick(f64 rate, f64 velocity, f64 pitchHz, f64 decayS) {
  const size_t n = (size_t)(decayS * rate);
  cBuffer out(n, 0.0f);
  cOsc osc;
  cRng rng(77);
  cSvf click;
  click.Set(3000.0, 0.8, rate);
  for (size_t i = 0; i < n; ++i) {
    const f64 t = (f64)i / rate;
    // The pitch starts at 3.5 times pitchHz and falls with a time constant of 25 ms: a 50 Hz kick
    // starts at 175 Hz and is near 96 Hz after 25 ms.
    const f64 f = pitchHz * (1.0 + 2.5 * std::exp(-t / 0.025));
    f64 v = osc.Sine(f / rate) * Perc(t, 0.001, decayS);
    v += 0.25 * click.Band(rng.Bipolar()) * Decay(t, 0.01);
    // tanh keeps the output within velocity, however body and click add up.
    out[i] = (f32)(std::tanh(1.4 * v) * velocity);
  }
  return out;
}

cBuffer MakeSnare(f64 rate, f64 velocity, f64 snappy, u64 seed) {
  const f64 len = 0.25 + 0.1 * snappy;
  const size_t n = (size_t)(len * rate);
  cBuffer out(n, 0.0f);
  cOsc a, b;
  cRng rng(seed);
  cSvf hp, bp;
  hp.Set(1800.0, 0.7, rate);
  bp.Set(5000.0, 0.9, rate);
  for (size_t i = 0; i < n; ++i) {
    const f64 t = (f64)i / rate;
    const f64 bodyF = 185.0 * (1.0 + 0.3 * std::exp(-t / 0.01));
    const f64 body = (0.6 * a.Sine(bodyF / rate) + 0.35 * b.Sine(bodyF * 1.6 / rate)) * Perc(t, 0.0008, 0.09);
    const f64 nz = rng.Bipolar();
    // Both filters take the same noise value, so one draw per sample feeds them. snappy moves
    // level from body to wires: their gains are 1.0 and 0.6 at 0, and 0.6 and 1.1 at 1.
    const f64 wires = (0.7 * hp.High(nz) + 0.5 * bp.Band(nz)) * Perc(t, 0.0008, 0.12 + 0.12 * snappy);
    out[i] = (f32)((body * (1.0 - 0.4 * snappy) + wires * (0.6 + 0.5 * snappy)) * velocity);
  }
  return out;
}

cBuffer MakeHat(f64 rate, f64 velocity, bool open, u64 seed) {
  const f64 len = open ? 0.35 : 0.06;
  const size_t n = (size_t)(len * rate);
  cBuffer out(n, 0.0f);
  // Six detuned square partials give the metallic ring; noise gives the sizzle.
  static const f64 kRatios[6] = {2.0, 3.0, 4.16, 5.43, 6.79, 8.21};
  cOsc osc[6];
  cRng rng(seed);
  cSvf hp, bp;
  hp.Set(7000.0, 0.7, rate);
  bp.Set(9500.0, 1.2, rate);
  for (size_t i = 0; i < n; ++i) {
    const f64 t = (f64)i / rate;
    f64 metal = 0.0;
    // The 0.45 limit keeps a partial below half a cycle per sample at low rates; 310 * 8.21 Hz at
    // 32000 Hz is only about 0.08.
    for (i32 k = 0; k < 6; ++k) metal += osc[k].Pulse(std::min(0.45, 310.0 * kRatios[k] / rate), 0.5);
    const f64 v = hp.High(0.5 * metal / 6.0 + 0.6 * rng.Bipolar());
    out[i] = (f32)(bp.Band(v) * 1.6 * Perc(t, 0.0005, open ? 0.3 : 0.045) * velocity);
  }
  return out;
}

cBuffer MakeTom(f64 rate, f64 velocity, f64 pitchHz, u64 seed) {
  const size_t n = (size_t)(0.5 * rate);
  cBuffer out(n, 0.0f);
  cOsc osc;
  cRng rng(seed);
  cSvf lp;
  lp.Set(1200.0, 0.7, rate);
  for (size_t i = 0; i < n; ++i) {
    const f64 t = (f64)i / rate;
    const f64 f = pitchHz * (1.0 + 0.5 * std::exp(-t / 0.05));
    const f64 v = osc.Sine(f / rate) * Perc(t, 0.001, 0.45) + 0.15 * lp.Low(rng.Bipolar()) * Decay(t, 0.05);
    out[i] = (f32)(std::tanh(1.2 * v) * velocity);
  }
  return out;
}

cBuffer MakeTimpani(f64 rate, f64 velocity, f64 pitchHz, u64 seed) {
  const size_t n = (size_t)(2.2 * rate);
  cBuffer out(n, 0.0f);
  // A kettle drum's partials sit near 1, 1.5, 2 and 2.5 times its note.
  static const f64 kRatios[4] = {1.0, 1.504, 1.742, 2.0};
  static const f64 kLevels[4] = {1.0, 0.5, 0.25, 0.18};
  static const f64 kDecays[4] = {2.0, 1.2, 0.8, 0.6};
  cOsc osc[4];
  cRng rng(seed);
  cSvf lp;
  lp.Set(600.0, 0.8, rate);
  for (size_t i = 0; i < n; ++i) {
    const f64 t = (f64)i / rate;
    // The drift scales all partials alike, so their ratios hold while the pitch settles from 4%
    // sharp.
    const f64 drift = 1.0 + 0.04 * std::exp(-t / 0.08);
    f64 v = 0.0;
    for (i32 k = 0; k < 4; ++k) v += kLevels[k] * osc[k].Sine(pitchHz * kRatios[k] * drift / rate) * Perc(t, 0.003, kDecays[k]);
    v += 0.35 * lp.Low(rng.Bipolar()) * Decay(t, 0.06);
    out[i] = (f32)(v * 0.6 * velocity);
  }
  return out;
}

cBuffer MakeCrash(f64 rate, f64 velocity, u64 seed) {
  const size_t n = (size_t)(2.5 * rate);
  cBuffer out(n, 0.0f);
  cRng rng(seed);
  cSvf hp, bp;
  hp.Set(4000.0, 0.6, rate);
  bp.Set(7000.0, 0.5, rate);
  static const f64 kRatios[5] = {1.0, 1.37, 1.93, 2.71, 3.29};
  cOsc osc[5];
  for (size_t i = 0; i < n; ++i) {
    const f64 t = (f64)i / rate;
    f64 metal = 0.0;
    for (i32 k = 0; k < 5; ++k) metal += osc[k].Pulse(std::min(0.45, 1250.0 * kRatios[k] / rate), 0.5);
    const f64 v = hp.High(0.8 * rng.Bipolar() + 0.1 * metal);
    out[i] = (f32)((0.6 * v + 0.4 * bp.Band(v)) * Perc(t, 0.002, 2.2) * velocity);
  }
  return out;
}

cBuffer MakeShaker(f64 rate, f64 velocity, u64 seed) {
  const size_t n = (size_t)(0.09 * rate);
  cBuffer out(n, 0.0f);
  cRng rng(seed);
  cSvf bp;
  bp.Set(6500.0, 1.5, rate);
  for (size_t i = 0; i < n; ++i) {
    const f64 t = (f64)i / rate;
    // A straight 20 ms rise, then a 60 ms decay counted from its end, together shorter than the 90
    // ms buffer.
    const f64 env = t < 0.02 ? t / 0.02 : Decay(t - 0.02, 0.06);
    out[i] = (f32)(bp.Band(rng.Bipolar()) * env * velocity);
  }
  return out;
}

}  // namespace sfxgen
