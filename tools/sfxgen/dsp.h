#pragma once
// Small synthesis kit of the sound generator: a seeded random source, band-limited oscillators,
// filters, envelopes, a reverb and the buffer helpers that make loops seamless.
#include <cmath>
#include <vector>

#include "core/types.h"

namespace sfxgen {

constexpr f64 PI = 3.14159265358979323846;
constexpr f64 TWO_PI = 2.0 * PI;

typedef std::vector<f32> cBuffer;

// xorshift64*: the same seed gives the same sound on every machine.
class cRng {
 public:
  explicit cRng(u64 seed) : m_nState(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {
    if (m_nState == 0) m_nState = 1;
  }
  u64 NextU64() {
    m_nState ^= m_nState >> 12;
    m_nState ^= m_nState << 25;
    m_nState ^= m_nState >> 27;
    return m_nState * 0x2545F4914F6CDD1Dull;
  }
  f64 Uniform() { return (f64)(NextU64() >> 11) * (1.0 / 9007199254740992.0); }  // [0, 1)
  f64 Range(f64 lo, f64 hi) { return lo + (hi - lo) * Uniform(); }
  f64 Bipolar() { return 2.0 * Uniform() - 1.0; }
  i32 Int(i32 n) { return (i32)(Uniform() * n); }  // [0, n)
  bool Chance(f64 p) { return Uniform() < p; }

 private:
  u64 m_nState;
};

inline f64 MidiToHz(f64 midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }
inline f64 DbToGain(f64 db) { return std::pow(10.0, db / 20.0); }
inline f64 Clamp(f64 x, f64 lo, f64 hi) { return x < lo ? lo : (x > hi ? hi : x); }
inline f64 Lerp(f64 a, f64 b, f64 t) { return a + (b - a) * t; }

// Residual that removes the step of a naive saw or square at a phase wrap.
inline f64 PolyBlep(f64 t, f64 dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

// One oscillator; phase in cycles [0, 1). inc = frequency / sample rate, kept below 0.5.
struct cOsc {
  f64 m_fPhase = 0.0;
  void Advance(f64 inc) {
    m_fPhase += inc;
    m_fPhase -= std::floor(m_fPhase);
  }
  f64 Sine(f64 inc) {
    const f64 v = std::sin(TWO_PI * m_fPhase);
    Advance(inc);
    return v;
  }
  f64 Saw(f64 inc) {
    const f64 v = 2.0 * m_fPhase - 1.0 - PolyBlep(m_fPhase, inc);
    Advance(inc);
    return v;
  }
  f64 Pulse(f64 inc, f64 width) {
    f64 v = m_fPhase < width ? 1.0 : -1.0;
    v += PolyBlep(m_fPhase, inc);
    f64 t2 = m_fPhase - width;
    t2 -= std::floor(t2);
    v -= PolyBlep(t2, inc);
    Advance(inc);
    return v;
  }
  f64 Triangle(f64 inc) {
    const f64 v = m_fPhase < 0.5 ? 4.0 * m_fPhase - 1.0 : 3.0 - 4.0 * m_fPhase;
    Advance(inc);
    return v;
  }
};

// State-variable filter (trapezoidal form): stable under fast cutoff sweeps.
struct cSvf {
  f64 m_fIc1 = 0.0, m_fIc2 = 0.0;
  f64 m_fG = 0.0, m_fK = 1.0, m_fA1 = 0.0, m_fA2 = 0.0, m_fA3 = 0.0;
  f64 m_fLow = 0.0, m_fBand = 0.0, m_fHigh = 0.0;
  void Set(f64 cutoffHz, f64 q, f64 rate) {
    cutoffHz = Clamp(cutoffHz, 10.0, rate * 0.45);
    m_fG = std::tan(PI * cutoffHz / rate);
    m_fK = 1.0 / q;
    m_fA1 = 1.0 / (1.0 + m_fG * (m_fG + m_fK));
    m_fA2 = m_fG * m_fA1;
    m_fA3 = m_fG * m_fA2;
  }
  void Process(f64 x) {
    const f64 v3 = x - m_fIc2;
    const f64 v1 = m_fA1 * m_fIc1 + m_fA2 * v3;
    const f64 v2 = m_fIc2 + m_fA2 * m_fIc1 + m_fA3 * v3;
    m_fIc1 = 2.0 * v1 - m_fIc1;
    m_fIc2 = 2.0 * v2 - m_fIc2;
    m_fLow = v2;
    m_fBand = v1;
    m_fHigh = x - m_fK * v1 - v2;
  }
  f64 Low(f64 x) { Process(x); return m_fLow; }
  f64 Band(f64 x) { Process(x); return m_fBand; }
  f64 High(f64 x) { Process(x); return m_fHigh; }
};

struct cOnePole {
  f64 m_fZ = 0.0, m_fA = 0.0;
  void Set(f64 cutoffHz, f64 rate) { m_fA = std::exp(-TWO_PI * cutoffHz / rate); }
  f64 Low(f64 x) { m_fZ = x + (m_fZ - x) * m_fA; return m_fZ; }
  f64 High(f64 x) { return x - Low(x); }
};

// Attack, decay to sustain, release after the note's length; curves shaped for a natural swell.
inline f64 Adsr(f64 t, f64 length, f64 a, f64 d, f64 s, f64 r) {
  if (t < 0.0) return 0.0;
  auto held = [&](f64 u) {
    if (u < a) {
      const f64 x = u / a;
      return x * x * (3.0 - 2.0 * x);
    }
    const f64 x = (u - a) / (d > 0.0 ? d : 1e-9);
    return s + (1.0 - s) * std::exp(-4.0 * x);
  };
  if (t < length) return held(t);
  const f64 atRelease = held(length);
  const f64 x = (t - length) / r;
  if (x >= 1.0) return 0.0;
  return atRelease * (1.0 - x) * std::exp(-3.0 * x);
}

// Exponential decay reaching -60 dB after `seconds`.
inline f64 Decay(f64 t, f64 seconds) { return t < 0.0 ? 0.0 : std::exp(-6.9 * t / seconds); }

// Attack-then-decay envelope for percussive sounds, with a tiny linear attack against clicks.
inline f64 Perc(f64 t, f64 attack, f64 decaySeconds) {
  if (t < 0.0) return 0.0;
  if (t < attack) return t / attack;
  return Decay(t - attack, decaySeconds);
}

// A mono room reverb: eight damped combs in parallel and four allpasses in series.
class cReverb {
 public:
  cReverb(f64 rate, f64 roomSize, f64 damping);
  f64 Process(f64 x);

 private:
  struct cComb {
    std::vector<f32> m_aBuf;
    size_t m_nPos = 0;
    f64 m_fStore = 0.0;
  };
  struct cAllpass {
    std::vector<f32> m_aBuf;
    size_t m_nPos = 0;
  };
  cComb m_aCombs[8];
  cAllpass m_aAllpasses[4];
  f64 m_fFeedback, m_fDamp;
};

// Tempo-free feedback delay (echo).
class cDelay {
 public:
  cDelay(f64 rate, f64 seconds, f64 feedback, f64 toneHz);
  f64 Process(f64 x);  // returns the wet echo only

 private:
  std::vector<f32> m_aBuf;
  size_t m_nPos = 0;
  f64 m_fFeedback;
  cOnePole m_cTone;
};

// Buffer helpers.
void AddScaled(cBuffer& dst, const cBuffer& src, f64 gain);
// Adds src into dst starting at offset, wrapping around the end of dst (for loops).
void AddWrapped(cBuffer& dst, i64 offset, const cBuffer& src, f64 gain);
// Runs a stateful process over a periodic signal twice and keeps the second pass, so the result is
// periodic too: whatever rings over the end of the loop sounds again at its start.
template <class FN>
void ProcessPeriodic(cBuffer& buf, FN&& process) {
  const size_t n = buf.size();
  for (size_t i = 0; i < n; ++i) (void)process((f64)buf[i]);
  for (size_t i = 0; i < n; ++i) buf[i] = (f32)process((f64)buf[i]);
}
f64 Rms(const cBuffer& buf);
f64 Peak(const cBuffer& buf);
// Highest RMS over windows of `window` samples (hop of a quarter window).
f64 WindowedRmsMax(const cBuffer& buf, size_t window);
void Scale(cBuffer& buf, f64 gain);
// A smooth peak limiter: instant gain reduction above the ceiling, recovering over `releaseS`.
// A periodic buffer is limited as a loop (the gain carries over the loop point).
void Limit(cBuffer& buf, f64 ceiling, f64 rate, f64 releaseS, bool periodic);
// Short fades at both ends so a file never starts or stops on a step.
void FadeEdges(cBuffer& buf, size_t fadeIn, size_t fadeOut);

}  // namespace sfxgen
