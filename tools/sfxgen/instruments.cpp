/*
 * Renders a single pitched note into its own buffer. A table supplies each instrument's envelope;
 * then a per-sample loop runs the instrument's oscillators and filters and passes the result
 * through a shared high-pass, envelope, velocity and loudness trim. Random start phases and breath
 * noise come from the caller's seed, so the same arguments give the same note. The instrument
 * number indexes both tables directly and must be below INSTR_COUNT.
 */
#include "tools/sfxgen/instruments.h"

#include <algorithm>

namespace sfxgen {

namespace {

// Times are in seconds and sustain is a level. A sustain of exactly 0.0 also selects the shortened
// buffer in RenderInstrumentNote.
struct cShape {
  f64 m_fAttack, m_fDecay, m_fSustain, m_fRelease;
};

// The rows follow the order of eInstrument. A row left out would not fail to compile; the later
// instruments would shift and the last would be all zero.
const cShape kShapes[INSTR_COUNT] = {
    {0.7, 0.8, 0.8, 1.4},     // pad
    {0.28, 0.5, 0.85, 0.6},   // strings
    {0.5, 0.6, 0.85, 1.0},    // choir
    {0.045, 0.3, 0.75, 0.25}, // brass
    {0.07, 0.4, 0.8, 0.3},    // horn
    {0.003, 2.5, 0.0, 0.35},  // epiano (decays while held)
    {0.002, 1.8, 0.0, 0.6},   // bell
    {0.002, 0.45, 0.0, 0.12}, // pluck
    {0.006, 0.12, 0.5, 0.08}, // staccato
    {0.005, 0.3, 0.8, 0.07},  // bass
    {0.02, 0.3, 0.85, 0.18},  // lead
    {0.06, 0.3, 0.85, 0.14},  // flute
    {1.5, 1.0, 1.0, 2.0},     // drone
};

// Evens out the instruments' natural loudness so the arranger's bus gains alone set the balance.
const f64 kTrim[INSTR_COUNT] = {1.0, 0.9, 0.37, 1.1, 1.1, 1.5, 1.1, 1.5, 2.0, 0.7, 0.85, 0.85, 0.85};

// Returns a factor for the frequency. The sine counts from the end of the delay, so it starts at
// zero and the pitch does not jump, and the depth grows over 0.4 s.
f64 Vibrato(f64 t, f64 rate, f64 depthSemis, f64 delay) {
  if (t < delay) return 1.0;
  const f64 ramp = std::min(1.0, (t - delay) / 0.4);
  return std::pow(2.0, depthSemis * ramp * std::sin(TWO_PI * rate * (t - delay)) / 12.0);
}

}  // namespace

cBuffer RenderInstrumentNote(eInstrument instr, f64 rate, f64 midi, f64 length, f64 vel, f64 bright, u64 seed) {
  const cShape& s = kShapes[instr];
  const f64 tail = s.m_fRelease;
  // An instrument with no sustain is silent long before a long hold ends, so its buffer stops
  // earlier: a pluck held for 2 s gets 0.45 * 1.2 + 0.12 = 0.66 s instead of 2.12 s.
  const f64 total = (s.m_fSustain == 0.0 ? std::min(length + tail, s.m_fDecay * 1.2 + tail) : length + tail);
  const size_t n = (size_t)(std::max(total, 0.01) * rate);
  cBuffer out(n, 0.0f);
  cRng rng(seed);
  const f64 f0 = MidiToHz(midi);
  cOsc osc[6];
  // Scattered phases keep the notes of a chord from starting aligned. The order of draws matters:
  // an extra one here would change lfoPhase and the flute's noise.
  for (cOsc& o : osc) o.m_fPhase = rng.Uniform();
  cSvf f1, f2, f3;
  cOnePole hp;
  // Low instruments get the lower cutoff because their fundamentals can lie under 90 Hz; MIDI note
  // 36 is about 65 Hz.
  hp.Set(instr == INSTR_BASS || instr == INSTR_DRONE ? 25.0 : 90.0, rate);
  const f64 lfoPhase = rng.Uniform();

  for (size_t i = 0; i < n; ++i) {
    const f64 t = (f64)i / rate;
    const f64 env = Adsr(t, length, s.m_fAttack, s.m_fDecay, s.m_fSustain, s.m_fRelease);
    // Filters are retuned on every sixteenth sample to save work. Sample 0 counts, so a filter is
    // set before it first runs.
    const bool update = (i & 15) == 0;
    f64 v = 0.0;
    switch (instr) {
      case INSTR_PAD: {
        static const f64 kCents[4] = {-11.0, -3.0, 4.0, 12.0};
        for (i32 k = 0; k < 4; ++k) v += osc[k].Saw(f0 * std::pow(2.0, kCents[k] / 1200.0) / rate);
        v += 0.25 * osc[4].Saw(f0 * 0.5 / rate);
        if (update) {
          const f64 breath = 0.5 + 0.5 * std::sin(TWO_PI * (0.17 * t + lfoPhase));
          f1.Set(f0 * 1.5 + (500.0 + 900.0 * breath) * bright, 0.8, rate);
        }
        v = f1.Low(v) * 0.22;
        break;
      }
      case INSTR_STRINGS: {
        static const f64 kCents[4] = {-7.0, -2.5, 2.0, 6.5};
        const f64 vib = Vibrato(t, 5.3, 0.12, 0.25);
        for (i32 k = 0; k < 4; ++k) v += osc[k].Saw(f0 * vib * std::pow(2.0, kCents[k] / 1200.0) / rate);
        if (update) f1.Set(std::min(2200.0 + 1800.0 * bright, f0 * 8.0), 0.7, rate);
        if (update) f2.Set(f0 * 3.0, 1.5, rate);
        const f64 lo = f1.Low(v);
        v = (lo + 0.3 * f2.Band(lo)) * 0.22;
        break;
      }
      case INSTR_CHOIR: {
        static const f64 kCents[3] = {-8.0, 0.0, 7.0};
        const f64 vib = Vibrato(t, 4.8, 0.1, 0.2);
        for (i32 k = 0; k < 3; ++k) v += osc[k].Saw(f0 * vib * std::pow(2.0, kCents[k] / 1200.0) / rate);
        // The vowel's resonances stay put whatever the note, so setting them once is enough.
        if (i == 0) {
          f1.Set(730.0, 6.0, rate);
          f2.Set(1090.0, 8.0, rate);
          f3.Set(2440.0, 10.0, rate);
        }
        v = (f1.Band(v) + 0.55 * f2.Band(v) + 0.3 * f3.Band(v)) * 0.5 + 0.04 * v;
        break;
      }
      case INSTR_BRASS:
      case INSTR_HORN: {
        const bool horn = instr == INSTR_HORN;
        const f64 scoop = std::pow(2.0, -0.25 * std::exp(-t / 0.04) / 12.0);
        const f64 vib = Vibrato(t, 5.0, horn ? 0.08 : 0.05, 0.35);
        const f64 fq = f0 * scoop * vib;
        v = osc[0].Saw(fq / rate) + osc[1].Saw(fq * 1.0035 / rate);
        if (horn) v = 0.6 * v + 0.8 * osc[2].Triangle(fq / rate);
        if (update) {
          // Opens over 80 ms to 1, then settles towards 0.55; both halves give 1 at the join, so
          // the brightness does not jump.
          const f64 swell = t < 0.08 ? t / 0.08 : 0.55 + 0.45 * std::exp(-(t - 0.08) / 0.25);
          const f64 top = horn ? 900.0 + 900.0 * bright : 1200.0 + 3000.0 * bright;
          f1.Set(f0 * 1.2 + top * swell * (0.5 + 0.5 * vel), 0.9, rate);
        }
        v = f1.Low(v) * (horn ? 0.35 : 0.3);
        break;
      }
      case INSTR_EPIANO: {
        // Harder notes start brighter: velocity 0.8 gives an index of 1.42 that sinks towards 0.3.
        const f64 index = 0.3 + 1.4 * vel * std::exp(-t / 0.6);
        const f64 tine = 0.25 * std::exp(-t / 0.03);
        const f64 m = std::sin(TWO_PI * osc[1].m_fPhase);
        osc[1].Advance(f0 / rate);
        const f64 mt = std::sin(TWO_PI * osc[2].m_fPhase);
        osc[2].Advance(f0 * 14.0 / rate);
        v = std::sin(TWO_PI * osc[0].m_fPhase + index * m + tine * mt);
        osc[0].Advance(f0 * 1.0015 / rate);
        v = 0.6 * v + 0.4 * osc[3].Sine(f0 * 0.9985 / rate);
        v *= 0.55;
        break;
      }
      case INSTR_BELL: {
        v = osc[0].Sine(f0 / rate) + 0.45 * osc[1].Sine(f0 * 2.76 / rate) * std::exp(-t / 0.5) +
            0.25 * osc[2].Sine(f0 * 5.40 / rate) * std::exp(-t / 0.2) +
            0.15 * osc[3].Sine(f0 * 8.93 / rate) * std::exp(-t / 0.08);
        v *= 0.4;
        break;
      }
      case INSTR_PLUCK: {
        v = 0.6 * osc[0].Saw(f0 / rate) + 0.5 * osc[1].Pulse(f0 * 1.003 / rate, 0.3);
        if (update) f1.Set(f0 * 1.5 + (1500.0 + 4000.0 * bright * vel) * std::exp(-t / 0.09), 1.3, rate);
        v = f1.Low(v) * 0.35;
        break;
      }
      case INSTR_STACCATO: {
        v = osc[0].Saw(f0 / rate) + osc[1].Saw(f0 * 1.004 / rate) + osc[2].Saw(f0 * 0.9965 / rate);
        if (update) f1.Set(f0 * 2.0 + (900.0 + 2200.0 * bright) * (0.4 + 0.6 * std::exp(-t / 0.06)), 0.8, rate);
        v = f1.Low(v) * 0.2;
        break;
      }
      case INSTR_BASS: {
        v = 0.55 * osc[0].Saw(f0 / rate) + 0.9 * osc[1].Sine(f0 / rate);
        if (update) f1.Set(f0 * 2.0 + (250.0 + 500.0 * bright) * (0.5 + 0.5 * std::exp(-t / 0.12)), 0.9, rate);
        v = std::tanh(1.3 * f1.Low(v)) * 0.6;
        break;
      }
      case INSTR_LEAD: {
        const f64 vib = Vibrato(t, 5.6, 0.15, 0.3);
        v = osc[0].Pulse(f0 * vib / rate, 0.4) + 0.8 * osc[1].Pulse(f0 * vib * 1.004 / rate, 0.45);
        if (update) f1.Set(f0 * 2.0 + 1500.0 + 1500.0 * bright, 1.1, rate);
        v = f1.Low(v) * 0.22;
        break;
      }
      case INSTR_FLUTE: {
        const f64 vib = Vibrato(t, 5.0, 0.12, 0.2);
        const f64 fq = f0 * vib;
        if (i == 0) f2.Set(f0 * 2.0, 3.0, rate);
        const f64 breath = f2.Band(rng.Bipolar()) * (0.25 + 0.5 * std::exp(-t / 0.06));
        v = osc[0].Sine(fq / rate) + 0.18 * osc[1].Triangle(2.0 * fq / rate) + 0.35 * breath;
        v *= 0.5;
        break;
      }
      case INSTR_DRONE: {
        v = osc[0].Sine(f0 / rate) + 0.3 * osc[1].Triangle(f0 * 2.002 / rate) + 0.2 * osc[2].Saw(f0 * 0.999 / rate);
        if (update) f1.Set(500.0 + 400.0 * bright, 0.7, rate);
        v = f1.Low(v) * 0.4;
        break;
      }
      case INSTR_COUNT: break;
    }
    // The envelope comes after the filters, so whatever still rings in them is faded out with the
    // note.
    out[i] = (f32)(hp.High(v) * env * vel * kTrim[instr]);
  }
  return out;
}

}  // namespace sfxgen
