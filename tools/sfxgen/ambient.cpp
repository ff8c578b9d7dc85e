// The three ambient loops: a distant battle, armor on the move and marching infantry. Every layer is
// periodic in the loop's length (events wrap around the end, noise beds are filtered as loops), so
// the loops join without a seam.
#include <algorithm>

#include "audio/sound_table.h"
#include "tools/sfxgen/sfxgen.h"
#include "tools/sfxgen/voices.h"

namespace sfxgen {

namespace {

constexpr f64 R = MUSIC_RATE;
constexpr f64 LOOP_SECONDS = 24.0;

cBuffer Noise(size_t n, u64 seed) {
  cBuffer b(n);
  cRng rng(seed);
  for (f32& v : b) v = (f32)rng.Bipolar();
  return b;
}

// A slow level change that returns to its start at the loop point: a sum of whole cycles.
f64 LoopLfo(f64 t, f64 length, i32 cycles, f64 phase) { return std::sin(TWO_PI * (cycles * t / length + phase)); }

cBuffer Explosion(u64 seed, f64 size, f64 distance) {
  const f64 len = 1.5 + 2.0 * size;
  const size_t n = (size_t)(len * R);
  cBuffer b(n, 0.0f);
  cRng rng(seed);
  cSvf lp, lp2;
  cOsc thump;
  const f64 top = 900.0 * (1.0 - 0.6 * distance);
  for (size_t i = 0; i < n; ++i) {
    const f64 t = (f64)i / R;
    if ((i & 15) == 0) lp.Set(70.0 + top * std::exp(-t / (0.15 + 0.2 * size)), 0.8, R);
    f64 v = lp.Low(rng.Bipolar()) * Perc(t, 0.004, len * 0.8);
    // The crack of the blast followed by its rolling low end.
    v += 0.9 * thump.Sine((38.0 + 30.0 * std::exp(-t / 0.12)) / R) * Perc(t, 0.006, 0.9 + size);
    lp2.Set(1500.0 * (1.0 - 0.7 * distance), 0.7, R);
    b[i] = (f32)(std::tanh(1.5 * lp2.Low(v)) * (0.6 + 0.4 * size));
  }
  return b;
}

cBuffer Shot(u64 seed, f64 distance, f64 pitch) {
  const size_t n = (size_t)(0.35 * R);
  cBuffer b(n, 0.0f);
  cRng rng(seed);
  cSvf bp, lp, tail;
  bp.Set(1200.0 * pitch, 0.9, R);
  lp.Set(4000.0 * (1.0 - 0.75 * distance), 0.7, R);
  tail.Set(700.0 * pitch, 0.7, R);
  cOsc body;
  for (size_t i = 0; i < n; ++i) {
    const f64 t = (f64)i / R;
    f64 v = bp.Band(rng.Bipolar()) * Perc(t, 0.0005, 0.05) * 2.0;
    v += 0.25 * tail.Low(rng.Bipolar()) * Perc(t, 0.004, 0.3);  // the shot's echo off the land
    v += 0.5 * body.Sine(160.0 * pitch / R) * Perc(t, 0.0005, 0.04);
    b[i] = (f32)lp.Low(v);
  }
  return b;
}

void RenderBattle(cBuffer& out) {
  const size_t n = (size_t)(LOOP_SECONDS * R);
  out.assign(n, 0.0f);
  cRng rng(2801);
  // Rumble bed: low-passed noise that swells and ebbs.
  cBuffer bed = Noise(n, 2802);
  {
    cSvf lp;
    lp.Set(110.0, 0.7, R);
    cSvf lp2;
    lp2.Set(160.0, 0.6, R);
    ProcessPeriodic(bed, [&](f64 x) { return lp2.Low(lp.Low(x)); });
    for (size_t i = 0; i < n; ++i) {
      const f64 t = (f64)i / R;
      bed[i] = (f32)(bed[i] * 3.0 * (0.75 + 0.15 * LoopLfo(t, LOOP_SECONDS, 2, 0.1) + 0.1 * LoopLfo(t, LOOP_SECONDS, 5, 0.6)));
    }
  }
  cBuffer events(n, 0.0f);
  // Artillery and explosions at irregular times, some near, most far.
  f64 t = 0.3;
  u64 seed = 2900;
  while (t < LOOP_SECONDS) {
    const f64 size = rng.Range(0.2, 1.0);
    const f64 dist = rng.Range(0.2, 0.9);
    AddWrapped(events, (i64)(t * R), Explosion(++seed, size, dist), 0.9 * (1.0 - 0.5 * dist));
    t += rng.Range(1.2, 4.5);
  }
  // Machine-gun bursts and single rifle shots.
  t = 0.8;
  while (t < LOOP_SECONDS) {
    const f64 dist = rng.Range(0.3, 0.85);
    const f64 pitch = rng.Range(0.8, 1.3);
    if (rng.Chance(0.5)) {
      const i32 shots = 4 + rng.Int(10);
      const f64 rate = rng.Range(9.0, 13.0);
      for (i32 k = 0; k < shots; ++k)
        AddWrapped(events, (i64)((t + k / rate + 0.004 * rng.Bipolar()) * R), Shot(++seed, dist, pitch),
                   0.35 * (1.0 - 0.6 * dist) * rng.Range(0.8, 1.0));
      t += shots / rate;
    } else {
      const i32 shots = 1 + rng.Int(3);
      for (i32 k = 0; k < shots; ++k) {
        AddWrapped(events, (i64)(t * R), Shot(++seed, dist, pitch), 0.4 * (1.0 - 0.6 * dist));
        t += rng.Range(0.15, 0.6);
      }
    }
    t += rng.Range(0.3, 2.2);
  }
  // Far away, the air takes the top off the echoes.
  cReverb rev(R, 0.75, 1.0);
  cSvf dark;
  dark.Set(1800.0, 0.7, R);
  cBuffer wet = events;
  ProcessPeriodic(wet, [&](f64 x) { return dark.Low(rev.Process(x)); });
  for (size_t i = 0; i < n; ++i) out[i] = (f32)(bed[i] + 0.8 * events[i] + 0.9 * wet[i]);
}

void RenderArmor(cBuffer& out) {
  const size_t n = (size_t)(LOOP_SECONDS * R);
  out.assign(n, 0.0f);
  cRng rng(2901);
  // Two diesel engines: firing pulses whose rate wanders with the load. The rate is scaled so each
  // engine fires a whole number of times per loop, and each firing's strength is fixed per cycle.
  static const f64 kFiring[2] = {31.0, 23.5};
  static const f64 kLevel[2] = {1.0, 0.55};
  for (i32 e = 0; e < 2; ++e) {
    std::vector<f64> inc(n);
    f64 total = 0.0;
    for (size_t i = 0; i < n; ++i) {
      const f64 t = (f64)i / R;
      inc[i] = kFiring[e] * (1.0 + 0.07 * LoopLfo(t, LOOP_SECONDS, 2 + e, 0.3 * e) + 0.03 * LoopLfo(t, LOOP_SECONDS, 7, 0.2)) / R;
      total += inc[i];
    }
    const f64 cycles = std::round(total);
    const i64 cycleCount = (i64)cycles;
    std::vector<f32> strength((size_t)cycleCount);
    for (f32& s : strength) s = (f32)rng.Range(0.6, 1.0);
    cBuffer engine(n, 0.0f);
    f64 phase = 0.0;
    for (size_t i = 0; i < n; ++i) {
      const f64 frac = phase - std::floor(phase);
      const i64 cycle = ((i64)std::floor(phase)) % cycleCount;
      // Each firing is a short decaying pressure pulse.
      engine[i] = (f32)(strength[(size_t)cycle] * std::exp(-frac * 6.0) * (1.0 - frac));
      phase += inc[i] * cycles / total;
    }
    cSvf lp, body;
    lp.Set(380.0, 0.8, R);
    body.Set(95.0 + 40.0 * e, 2.5, R);
    cOnePole dc;
    dc.Set(20.0, R);
    ProcessPeriodic(engine, [&](f64 x) {
      const f64 d = dc.High(x);
      return lp.Low(d) + 0.8 * body.Band(d);
    });
    AddScaled(out, engine, 0.9 * kLevel[e]);
  }
  // Track clatter: link impacts at a steady rate, each a bright metallic knock.
  cBuffer clank(n, 0.0f);
  static const f64 kClankRate[2] = {9.0, 6.5};
  for (i32 e = 0; e < 2; ++e) {
    const i32 count = (i32)std::round(kClankRate[e] * LOOP_SECONDS);
    for (i32 k = 0; k < count; ++k) {
      const f64 at = (k + 0.15 * rng.Bipolar()) * LOOP_SECONDS / count;
      cBuffer hit;
      cNoiseHit h;
      h.m_fDecay = rng.Range(0.025, 0.06);
      h.m_fCutoff = rng.Range(1400.0, 2600.0) * (e == 0 ? 1.0 : 0.8);
      h.m_fQ = 4.0;
      h.m_fGain = 1.2;
      h.m_nSeed = 3000 + (u64)(k + 1000 * e);
      AddNoiseHit(hit, R, h);
      cTone ring;
      ring.m_fFreq = rng.Range(850.0, 1300.0);
      ring.m_bPerc = true;
      ring.m_fRelease = 0.05;
      ring.m_fHarm2 = 0.3;
      ring.m_fGain = 0.25;
      AddTone(hit, R, ring);
      AddWrapped(clank, (i64)(at * R), hit, (e == 0 ? 0.5 : 0.3) * rng.Range(0.6, 1.0));
    }
  }
  // Sprocket squeal and ground rumble, both periodic beds.
  cBuffer squeal = Noise(n, 2903);
  {
    cSvf bp;
    bp.Set(3200.0, 12.0, R);
    ProcessPeriodic(squeal, [&](f64 x) { return bp.Band(x); });
    for (size_t i = 0; i < n; ++i) {
      const f64 t = (f64)i / R;
      const f64 swell = std::max(0.0, LoopLfo(t, LOOP_SECONDS, 3, 0.0)) * std::max(0.0, LoopLfo(t, LOOP_SECONDS, 8, 0.4));
      squeal[i] = (f32)(squeal[i] * swell * 0.6);
    }
  }
  cBuffer rumble = Noise(n, 2904);
  {
    cSvf lp;
    lp.Set(90.0, 0.7, R);
    ProcessPeriodic(rumble, [&](f64 x) { return lp.Low(x); });
  }
  cReverb rev(R, 0.5, 0.6);
  cBuffer mech = clank;
  ProcessPeriodic(mech, [&](f64 x) { return rev.Process(x); });
  for (size_t i = 0; i < n; ++i) out[i] += (f32)(clank[i] + 0.8 * mech[i] + squeal[i] + 1.2 * rumble[i]);
}

cBuffer Footstep(u64 seed, f64 weight) {
  cBuffer b;
  cRng rng(seed);
  // Boot on gravel: a soft thud and a cluster of small crunches.
  cTone thud;
  thud.m_fFreq = rng.Range(70.0, 95.0);
  thud.m_bPerc = true;
  thud.m_fAttack = 0.003;
  thud.m_fRelease = 0.07;
  thud.m_fGain = 0.7 * weight;
  AddTone(b, R, thud);
  const i32 grains = 5 + rng.Int(6);
  for (i32 g = 0; g < grains; ++g) {
    cNoiseHit h;
    h.m_fStart = rng.Range(0.0, 0.07);
    h.m_fDecay = rng.Range(0.008, 0.025);
    h.m_fCutoff = rng.Range(1200.0, 4200.0);
    h.m_fQ = 2.0;
    h.m_fGain = rng.Range(0.3, 0.8) * weight;
    h.m_nSeed = seed * 31 + (u64)g;
    AddNoiseHit(b, R, h);
  }
  return b;
}

cBuffer GearClink(u64 seed) {
  cBuffer b;
  cRng rng(seed);
  const i32 parts = 1 + rng.Int(3);
  for (i32 p = 0; p < parts; ++p) {
    cTone t;
    t.m_fStart = rng.Range(0.0, 0.04);
    t.m_fFreq = rng.Range(2200.0, 5200.0);
    t.m_bPerc = true;
    t.m_fAttack = 0.0005;
    t.m_fRelease = rng.Range(0.03, 0.09);
    t.m_fHarm2 = 0.2;
    t.m_fGain = rng.Range(0.1, 0.25);
    AddTone(b, R, t);
  }
  return b;
}

void RenderInfantry(cBuffer& out) {
  const size_t n = (size_t)(LOOP_SECONDS * R);
  out.assign(n, 0.0f);
  cRng rng(3001);
  // A column of sixteen men: each keeps the common step, a little early or late, and left and
  // right feet differ a touch. The step length is chosen so the loop holds whole steps.
  const i32 steps = (i32)std::round(LOOP_SECONDS / 0.56);
  const f64 stepS = LOOP_SECONDS / steps;
  cBuffer feet(n, 0.0f);
  cBuffer gear(n, 0.0f);
  u64 seed = 3100;
  for (i32 m = 0; m < 16; ++m) {
    const f64 offset = rng.Range(-0.035, 0.035);
    const f64 level = rng.Range(0.35, 1.0);
    for (i32 s = 0; s < steps; ++s) {
      const f64 at = s * stepS + offset + 0.008 * rng.Bipolar();
      AddWrapped(feet, (i64)(at * R), Footstep(++seed, (s & 1) ? 0.85 : 1.0), level * 0.35);
      if (rng.Chance(0.12)) AddWrapped(gear, (i64)((at + rng.Range(0.0, 0.1)) * R), GearClink(++seed), level);
    }
  }
  // Cloth and webbing rustle on every step.
  cBuffer rustle = Noise(n, 3002);
  {
    cSvf bp;
    bp.Set(1800.0, 1.2, R);
    ProcessPeriodic(rustle, [&](f64 x) { return bp.Band(x); });
    for (size_t i = 0; i < n; ++i) {
      const f64 t = (f64)i / R;
      const f64 ph = t / stepS - std::floor(t / stepS);
      rustle[i] = (f32)(rustle[i] * (0.02 + 0.07 * std::exp(-ph * 5.0)));
    }
  }
  // Wind over open ground.
  cBuffer wind = Noise(n, 3003);
  {
    cSvf lp;
    lp.Set(400.0, 0.7, R);
    ProcessPeriodic(wind, [&](f64 x) { return lp.Low(x); });
    for (size_t i = 0; i < n; ++i) {
      const f64 t = (f64)i / R;
      wind[i] = (f32)(wind[i] * 0.35 * (0.7 + 0.3 * LoopLfo(t, LOOP_SECONDS, 3, 0.25)));
    }
  }
  cReverb rev(R, 0.4, 0.5);
  cBuffer wet = feet;
  ProcessPeriodic(wet, [&](f64 x) { return rev.Process(x); });
  for (size_t i = 0; i < n; ++i) out[i] = (f32)(feet[i] + 0.6 * wet[i] + gear[i] + rustle[i] + wind[i]);
}

}  // namespace

void RenderAmbientLoop(i32 id, cRenderedSound* out) {
  out->m_nRate = MUSIC_RATE;
  out->m_bLoop = true;
  switch (id) {
    case SOUND_AMBIENT_BATTLE: RenderBattle(out->m_aSamples); break;
    case SOUND_AMBIENT_ARMOR: RenderArmor(out->m_aSamples); break;
    default: RenderInfantry(out->m_aSamples); break;
  }
  // No DC may build up in a loop that plays for the whole game.
  cOnePole dc;
  dc.Set(18.0, R);
  ProcessPeriodic(out->m_aSamples, [&](f64 x) { return dc.High(x); });
}

}  // namespace sfxgen
