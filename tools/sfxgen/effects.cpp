// The interface beeps and clicks and the maker's logo sound.
#include <algorithm>

#include "audio/sound_table.h"
#include "tools/sfxgen/sfxgen.h"
#include "tools/sfxgen/voices.h"

namespace sfxgen {

namespace {

constexpr f64 R = EFFECT_RATE;

// Starts a held tone with a 3 ms attack and a 25 ms release, which soften its edges. Callers
// change fields on the returned copy before AddTone; fields set in neither place keep cTone's
// defaults.
cTone Beep(f64 start, f64 length, f64 freq, eWave wave, f64 gain = 1.0) {
  cTone t;
  t.m_fStart = start;
  t.m_fLength = length;
  t.m_fFreq = freq;
  t.m_eWave = wave;
  t.m_fGain = gain;
  t.m_fAttack = 0.003;
  t.m_fRelease = 0.025;
  return t;
}

// A struck tone: the length is zero and the release carries the whole decay. The FM part gets a
// quarter of that time, so a 0.4 s bell has an FM decay of 0.1 s and rings on purer than it began.
cTone Bell(f64 start, f64 freq, f64 decay, f64 gain = 1.0) {
  cTone t;
  t.m_fStart = start;
  t.m_fLength = 0.0;
  t.m_fFreq = freq;
  t.m_bPerc = true;
  t.m_fAttack = 0.002;
  t.m_fRelease = decay;
  t.m_fFmRatio = 1.0;
  t.m_fFmIndex = 1.2;
  t.m_fFmDecay = decay * 0.25;
  t.m_fHarm2 = 0.15;
  t.m_fGain = gain;
  return t;
}

// A light room around a dry effect, so beeps sit in a space instead of sounding like test tones.
void AddRoom(cBuffer& buf, f64 wet, f64 size, f64 tailS) {
  // The silent tail is appended first because the reverb runs in place and can only ring on inside
  // the buffer. Call this after the last AddTone or AddNoiseHit, since sounds mixed in later stay
  // dry.
  buf.resize(buf.size() + (size_t)(tailS * R), 0.0f);
  cReverb rev(R, size, 0.5);
  for (f32& v : buf) v = (f32)(v + wet * rev.Process(v));
}

// Works like AddRoom with a delay line. The tail has to be long enough for the repeats: 0.06 s of
// delay with a 0.2 s tail leaves room for three of them after the dry sound ends.
void AddEcho(cBuffer& buf, f64 delayS, f64 feedback, f64 wet, f64 tailS) {
  buf.resize(buf.size() + (size_t)(tailS * R), 0.0f);
  cDelay d(R, delayS, feedback, 4000.0);
  for (f32& v : buf) v = (f32)(v + wet * d.Process(v));
}

cNoiseHit Hit(f64 start, f64 decay, eFilter filter, f64 cutoff, f64 q, f64 gain, u64 seed) {
  cNoiseHit h;
  h.m_fStart = start;
  h.m_fDecay = decay;
  h.m_eFilter = filter;
  h.m_fCutoff = cutoff;
  h.m_fQ = q;
  h.m_fGain = gain;
  h.m_nSeed = seed;
  return h;
}

cTone Ping(f64 start, f64 freq, f64 decay, f64 gain) {
  cTone t;
  t.m_fStart = start;
  t.m_fFreq = freq;
  t.m_bPerc = true;
  t.m_fAttack = 0.0004;
  t.m_fRelease = decay;
  t.m_fGain = gain;
  return t;
}

// Blips of a computer readout: pitches from a fixed pentatonic set, order from the seed.
void AddBlipRun(cBuffer& b, u64 seed, i32 count, f64 step, f64 baseHz, eWave wave, f64 lowpass) {
  static const i32 kSteps[6] = {0, 2, 4, 7, 9, 12};
  cRng rng(seed);
  i32 prev = -1;
  for (i32 i = 0; i < count; ++i) {
    i32 k;
    // Draws again until the pitch differs from the one before, so two neighbouring blips never
    // share a pitch. With prev at -1 the first draw is always taken.
    do k = rng.Int(6); while (k == prev);
    prev = k;
    // Index 3 means 7 semitones: 1046.5 Hz becomes about 1568 Hz. The 0.6 step held here and the
    // 0.3 step release below end a blip within 0.9 of its step, so a 32 ms step leaves about 3 ms
    // of silence.
    cTone t = Beep(i * step, step * 0.6, baseHz * std::pow(2.0, kSteps[k] / 12.0), wave, 0.8);
    t.m_fRelease = step * 0.3;
    t.m_fAttack = 0.0015;
    t.m_fLowpass = lowpass;
    AddTone(b, R, t);
  }
}

// Sums eighteen saws, three slightly detuned ones for each of six notes, each through its own
// filter, then adds the other tones and the reverb. It sets its own length and end fade, which is
// why RenderEffect leaves the logo out of its closing FadeEdges.
void RenderLogo(cBuffer& b) {
  // A major-ninth chord swells in as its filter opens, a sub note underneath and a bright
  // sparkle at the crest, then rings out in a hall.
  const f64 length = 3.6;
  const size_t n = (size_t)(length * R);
  b.assign(n, 0.0f);
  static const f64 kNotes[6] = {50, 57, 62, 66, 69, 76};  // D3 A3 D4 F#4 A4 E5
  static const f64 kDetune[3] = {-0.09, 0.0, 0.08};     // semitones
  for (i32 v = 0; v < 6; ++v) {
    for (i32 d = 0; d < 3; ++d) {
      cOsc osc;
      osc.m_fPhase = 0.13 * (v * 3 + d);
      cSvf lp;
      const f64 f = MidiToHz(kNotes[v] + kDetune[d]);
      for (size_t i = 0; i < n; ++i) {
        const f64 t = (f64)i / R;
        if ((i & 15) == 0) {
          // Climbs to 1 at 1.3 s and falls back to 0 at 2.9 s. Without the max, the value would go
          // negative after that and its square would open the filter again.
          const f64 open = t < 1.3 ? t / 1.3 : std::max(0.0, 1.0 - (t - 1.3) / 1.6);
          lp.Set(250.0 + 3800.0 * open * open, 0.9, R);
        }
        // Held for 1.5 s and released over 1.9 s, the chord is silent by 3.4 s, inside the 3.6 s
        // buffer.
        const f64 env = Adsr(t, 1.5, 1.2, 0.4, 0.75, 1.9);
        b[i] += (f32)(lp.Low(osc.Saw(f / R)) * env * 0.08);
      }
    }
  }
  cTone sub = Beep(0.0, 1.6, MidiToHz(38), WAVE_SINE, 0.35);
  sub.m_fAttack = 1.0;
  sub.m_fRelease = 1.6;
  AddTone(b, R, sub);
  static const f64 kSparkle[4] = {81, 86, 88, 93};
  for (i32 i = 0; i < 4; ++i) {
    cTone s = Bell(1.15 + 0.09 * i, MidiToHz(kSparkle[i]), 1.4, 0.2);
    s.m_fFmRatio = 3.0;
    s.m_fFmIndex = 0.6;
    AddTone(b, R, s);
  }
  // AddTone can lengthen the buffer for a late tone, so it is cut back to 3.6 s before the reverb
  // and the fade.
  b.resize(n);
  cReverb rev(R, 0.85, 0.4);
  for (f32& v : b) v = (f32)(0.8 * v + 0.9 * rev.Process(v));
  FadeEdges(b, 64, (size_t)(0.4 * R));
}

}  // namespace

// Empties the buffer, lets the chosen case build its dry layers, and ends with a fade shared by
// the cases other than the logo. Within a case the room or echo has to come last, as it works on
// whatever the buffer holds at that point.
void RenderEffect(i32 id, cRenderedSound* out) {
  out->m_nRate = EFFECT_RATE;
  out->m_bLoop = false;
  cBuffer& b = out->m_aSamples;
  b.clear();
  switch (id) {
    case SOUND_BEEP_CHIRP_DOUBLE:
      for (i32 k = 0; k < 2; ++k) {
        // Each chirp takes 45 ms plus a 20 ms release, so the 85 ms spacing leaves a 20 ms gap
        // between the two.
        cTone t = Beep(k * 0.085, 0.045, 1400.0, WAVE_SINE);
        t.m_fFreqEnd = 2900.0;
        t.m_fHarm2 = 0.12;
        t.m_fRelease = 0.02;
        AddTone(b, R, t);
      }
      AddRoom(b, 0.25, 0.3, 0.15);
      break;
    case SOUND_BEEP_CLICK:
      AddNoiseHit(b, R, Hit(0.0, 0.006, FILTER_BAND, 4200.0, 1.5, 0.9, 11));
      AddTone(b, R, Ping(0.0, 2600.0, 0.025, 0.7));
      AddRoom(b, 0.15, 0.2, 0.06);
      break;
    case SOUND_BEEP_CLICK_LOW:
      AddNoiseHit(b, R, Hit(0.0, 0.009, FILTER_BAND, 1500.0, 1.5, 0.9, 12));
      AddTone(b, R, Ping(0.0, 880.0, 0.04, 0.7));
      AddTone(b, R, Ping(0.0, 160.0, 0.03, 0.35));
      AddRoom(b, 0.15, 0.2, 0.06);
      break;
    case SOUND_BEEP_LOUDCLICK:
      AddNoiseHit(b, R, Hit(0.0, 0.012, FILTER_HIGH, 1200.0, 0.7, 1.0, 13));
      AddNoiseHit(b, R, Hit(0.0, 0.03, FILTER_BAND, 1900.0, 6.0, 1.6, 14));
      AddTone(b, R, Ping(0.0, 120.0, 0.05, 0.6));
      AddTone(b, R, Ping(0.0, 2450.0, 0.025, 0.3));
      AddRoom(b, 0.2, 0.3, 0.08);
      break;
    case SOUND_BEEP_MUFFLED: {
      cTone t = Beep(0.0, 0.12, 520.0, WAVE_TRIANGLE);
      t.m_fHarm2 = 0.3;
      // The cutoff sits above the 520 Hz fundamental but below its second harmonic at 1040 Hz,
      // which dulls the tone without losing its pitch.
      t.m_fLowpass = 800.0;
      t.m_fAttack = 0.012;
      t.m_fRelease = 0.06;
      AddTone(b, R, t);
      AddNoiseHit(b, R, Hit(0.0, 0.03, FILTER_LOW, 400.0, 0.7, 0.5, 15));
      AddRoom(b, 0.2, 0.3, 0.1);
      break;
    }
    case SOUND_BEEP_MULTITONE: {
      static const f64 kNotes[3] = {88, 92, 95};  // E6 G#6 B6
      for (i32 i = 0; i < 3; ++i) {
        cTone t = Beep(i * 0.065, 0.045, MidiToHz(kNotes[i]), WAVE_SQUARE, 0.6);
        t.m_fLowpass = 4500.0;
        AddTone(b, R, t);
      }
      AddRoom(b, 0.2, 0.3, 0.12);
      break;
    }
    case SOUND_BEEP_MULTITONE2: {
      static const f64 kNotes[4] = {95, 93, 90, 86};  // B6 A6 F#6 D6
      for (i32 i = 0; i < 4; ++i) {
        cTone t = Beep(i * 0.055, 0.04, MidiToHz(kNotes[i]), WAVE_TRIANGLE);
        t.m_fHarm2 = 0.1;
        AddTone(b, R, t);
      }
      AddRoom(b, 0.2, 0.3, 0.12);
      break;
    }
    case SOUND_BEEP_MULTITONE3:
      for (i32 i = 0; i < 5; ++i) {
        cTone t = Beep(i * 0.045, 0.03, MidiToHz((i & 1) ? 86 : 93), WAVE_PULSE25, 0.55);
        t.m_fLowpass = 5000.0;
        AddTone(b, R, t);
      }
      AddRoom(b, 0.2, 0.3, 0.12);
      break;
    case SOUND_BEEP_NEG:
      for (i32 i = 0; i < 2; ++i) {
        cTone t = Beep(i * 0.14, 0.1, i == 0 ? 330.0 : 247.0, WAVE_SQUARE, 0.7);
        t.m_fDetuneCents = 22.0;  // the beating makes it sound wrong on purpose
        t.m_fLowpass = 1600.0;
        t.m_fRelease = 0.03;
        AddTone(b, R, t);
      }
      AddRoom(b, 0.15, 0.3, 0.1);
      break;
    case SOUND_BEEP_SHORT: {
      cTone t = Beep(0.0, 0.06, 1046.5, WAVE_SINE);
      t.m_fHarm2 = 0.2;
      t.m_fHarm3 = 0.05;
      AddTone(b, R, t);
      AddRoom(b, 0.2, 0.3, 0.1);
      break;
    }
    case SOUND_BEEP_SHORT_2: {
      cTone t = Beep(0.0, 0.045, 1568.0, WAVE_TRIANGLE);
      t.m_fRelease = 0.02;
      AddTone(b, R, t);
      AddRoom(b, 0.2, 0.3, 0.1);
      break;
    }
    case SOUND_BEEP_SHORT_DOUBLE:
      for (i32 i = 0; i < 2; ++i) {
        cTone t = Beep(i * 0.09, 0.045, 1318.5, WAVE_SINE);
        t.m_fHarm2 = 0.15;
        AddTone(b, R, t);
      }
      AddRoom(b, 0.2, 0.3, 0.1);
      break;
    case SOUND_BEEP_TECHY: {
      cTone t = Beep(0.0, 0.08, 2400.0, WAVE_SINE);
      t.m_fFreqEnd = 1100.0;
      t.m_fFmRatio = 1.5;
      t.m_fFmIndex = 3.0;
      t.m_fFmDecay = 0.05;
      t.m_fRelease = 0.03;
      AddTone(b, R, t);
      AddEcho(b, 0.06, 0.35, 0.4, 0.2);
      break;
    }
    case SOUND_BEEP_TECHY2: {
      cTone t = Beep(0.0, 0.11, 600.0, WAVE_SAW, 0.7);
      t.m_fFreqEnd = 3000.0;
      t.m_fRingHz = 95.0;
      t.m_fLowpass = 5000.0;
      AddTone(b, R, t);
      AddEcho(b, 0.045, 0.3, 0.35, 0.15);
      break;
    }
    case SOUND_BEEP_TECHYMULTITONE:
      AddBlipRun(b, 1401, 8, 0.032, 1046.5, WAVE_SQUARE, 5000.0);
      AddRoom(b, 0.15, 0.3, 0.1);
      break;
    case SOUND_BEEP_TECHYMULTITONE2:
      AddBlipRun(b, 1501, 6, 0.045, 587.3, WAVE_TRIANGLE, 0.0);
      AddEcho(b, 0.09, 0.3, 0.3, 0.2);
      break;
    case SOUND_BEEP_TECHYMULTITONEHIGH:
      AddBlipRun(b, 1601, 10, 0.024, 2093.0, WAVE_SINE, 0.0);
      AddRoom(b, 0.15, 0.3, 0.1);
      break;
    case SOUND_BEEP_TYPEWRITERCLICK:
    case SOUND_BEEP_TYPEWRITERCLICK_QUIET: {
      const bool quiet = id == SOUND_BEEP_TYPEWRITERCLICK_QUIET;
      AddNoiseHit(b, R, Hit(0.0, 0.004, FILTER_HIGH, 2000.0, 0.7, 1.2, 17));
      AddNoiseHit(b, R, Hit(0.0, 0.02, FILTER_BAND, 3300.0, 8.0, 1.8, 18));
      AddNoiseHit(b, R, Hit(0.001, 0.028, FILTER_BAND, 5200.0, 10.0, 1.2, 19));
      AddTone(b, R, Ping(0.0, 190.0, 0.025, 0.5));
      if (quiet) {
        // The quiet key is a softer, duller stroke; the levelling keeps it below the loud one.
        cSvf lp;
        // Filtering before AddRoom dulls the room's response too. The layers and seeds are those
        // of the loud key, so the two sound like the same machine.
        lp.Set(2600.0, 0.7, R);
        for (f32& v : b) v = (f32)lp.Low(v);
      }
      AddRoom(b, 0.12, 0.2, 0.05);
      break;
    }
    case SOUND_BEEP_POSITIVE:
      AddTone(b, R, Bell(0.0, 1046.5, 0.25, 0.8));
      AddTone(b, R, Bell(0.09, 1568.0, 0.45, 0.9));
      AddRoom(b, 0.25, 0.4, 0.15);
      break;
    case SOUND_BEEP_DOUBLE_PLEASANT:
      AddTone(b, R, Bell(0.0, 880.0, 0.5, 0.8));
      AddTone(b, R, Bell(0.12, 1480.0, 0.6, 0.7));
      AddEcho(b, 0.15, 0.3, 0.25, 0.35);
      break;
    case SOUND_BEEP_ELECTRIC: {
      const size_t n = (size_t)(0.28 * R);
      b.assign(n, 0.0f);
      cRng rng(2101);
      cOsc osc;
      cSvf bp;
      f64 jitter = 0.0;
      for (size_t i = 0; i < n; ++i) {
        const f64 t = (f64)i / R;
        // A new random offset every 64 samples, held in between, makes the 110 Hz saw jump about
        // by up to 8 percent instead of turning it into plain noise.
        if ((i & 63) == 0) jitter = rng.Bipolar();
        if ((i & 15) == 0) bp.Set(900.0 + 2500.0 * (0.5 + 0.5 * std::sin(TWO_PI * 14.0 * t)), 2.0, R);
        f64 v = osc.Saw(110.0 * (1.0 + 0.08 * jitter) / R);
        if (rng.Chance(0.004)) v += 3.0 * rng.Bipolar();  // crackle
        const f64 env = Adsr(t, 0.2, 0.005, 0.05, 0.7, 0.07);
        b[i] = (f32)(std::tanh(2.0 * bp.Band(v)) * env);
      }
      AddRoom(b, 0.2, 0.3, 0.1);
      break;
    }
    case SOUND_BEEP_TRITONE: {
      cTone a = Beep(0.0, 0.2, 1046.5, WAVE_SQUARE, 0.45);
      a.m_fLowpass = 3000.0;
      // 1480 over 1046.5 is about 1.414, half an octave. Entering at 0.07 s and held for 0.13 s,
      // this tone lets go together with the first one at 0.2 s.
      cTone c = Beep(0.07, 0.13, 1480.0, WAVE_SQUARE, 0.45);
      c.m_fLowpass = 3000.0;
      AddTone(b, R, a);
      AddTone(b, R, c);
      AddRoom(b, 0.2, 0.3, 0.12);
      break;
    }
    case SOUND_BEEP_PLEASANT: {
      AddTone(b, R, Bell(0.0, 784.0, 0.4, 0.9));
      cTone o = Bell(0.0, 1568.0, 0.25, 0.2);
      o.m_fFmIndex = 0.4;
      AddTone(b, R, o);
      AddRoom(b, 0.2, 0.4, 0.15);
      break;
    }
    case SOUND_BEEP_ESOTERIC:
      for (i32 k = 0; k < 3; ++k) {
        // The three bells sit at 617.52, 620 and 622.48 Hz, so neighbours beat about two and a
        // half times a second.
        cTone t = Bell(0.02 * k, 620.0 * (1.0 + 0.004 * (k - 1)), 0.7, 0.45);
        t.m_fFmRatio = 1.41;
        t.m_fFmIndex = 2.2;
        t.m_fFmDecay = 0.4;
        t.m_fVibRate = 5.0;
        t.m_fVibDepth = 0.08;
        AddTone(b, R, t);
      }
      AddRoom(b, 0.5, 0.7, 0.4);
      break;
    case SOUND_BEEP_GLOW: {
      static const f64 kFreqs[3] = {1320.0, 1980.0, 2640.0};
      for (i32 k = 0; k < 3; ++k) {
        cTone t = Beep(0.0, 0.22, kFreqs[k], WAVE_SINE, 0.5 / (1 + k));
        t.m_fAttack = 0.15;
        t.m_fRelease = 0.3;
        t.m_fDetuneCents = 9.0;
        t.m_fVibRate = 7.0;
        t.m_fVibDepth = 0.05;
        AddTone(b, R, t);
      }
      AddRoom(b, 0.35, 0.6, 0.3);
      break;
    }
    case SOUND_BEEP_WARNING:
      for (i32 i = 0; i < 4; ++i) {
        cTone t = Beep(i * 0.12, 0.1, (i & 1) ? 830.0 : 1100.0, WAVE_SQUARE, 0.6);
        t.m_fLowpass = 2800.0;
        t.m_fRelease = 0.015;
        AddTone(b, R, t);
      }
      AddRoom(b, 0.15, 0.3, 0.12);
      break;
    case SOUND_MAKER_LOGO:
      RenderLogo(b);
      break;
    default:
      // An id without a case gets 64 silent samples, so the caller still receives a sound that is
      // not empty.
      b.assign(64, 0.0f);
      break;
  }
  // Eight samples at the front keep the attack sharp; the last 10 ms are eased out because the
  // room's tail is cut off where the buffer ends.
  if (id != SOUND_MAKER_LOGO) FadeEdges(b, 8, (size_t)(0.01 * R));
}

}  // namespace sfxgen
