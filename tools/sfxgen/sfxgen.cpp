#include "tools/sfxgen/sfxgen.h"

#include "audio/sound_table.h"

namespace sfxgen {

namespace {

constexpr f64 PEAK_CEILING_DB = -1.0;

struct cLevel {
  f64 m_fTargetDb;  // RMS target
  f64 m_fWindowS;   // 0 = whole file; else the loudest window of this length
};

// Levels so nothing jumps out: short effects are matched on their loudest 50 ms, the logo on its
// swell, loops and music on their whole length.
cLevel LevelFor(i32 id) {
  const eSoundKind kind = g_aSoundTable[id].m_eKind;
  if (id == SOUND_BEEP_TYPEWRITERCLICK_QUIET) return {-27.0, 0.05};
  if (kind == SOUND_KIND_EFFECT) return {-15.0, 0.05};
  if (kind == SOUND_KIND_LOGO) return {-16.0, 0.4};
  if (kind == SOUND_KIND_AMBIENT) return {-20.0, 0.0};
  return {-18.0, 0.0};
}

f64 Loudness(const cRenderedSound& s, const cLevel& level) {
  if (level.m_fWindowS <= 0.0) return Rms(s.m_aSamples);
  return WindowedRmsMax(s.m_aSamples, (size_t)(level.m_fWindowS * s.m_nRate));
}

}  // namespace

void RenderSound(i32 id, cRenderedSound* out) {
  const eSoundKind kind = g_aSoundTable[id].m_eKind;
  if (kind == SOUND_KIND_AMBIENT) {
    RenderAmbientLoop(id, out);
  } else if (kind == SOUND_KIND_MUSIC) {
    RenderMusicTrack(id, out);
  } else {
    RenderEffect(id, out);
  }
  const cLevel level = LevelFor(id);
  const f64 ceiling = DbToGain(PEAK_CEILING_DB);
  // Scale to the target, limit the peaks, and once more to make up what the limiter took.
  for (i32 pass = 0; pass < 2; ++pass) {
    const f64 loud = Loudness(*out, level);
    if (loud <= 0.0) break;
    Scale(out->m_aSamples, DbToGain(level.m_fTargetDb) / loud);
    Limit(out->m_aSamples, ceiling, out->m_nRate, 0.08, out->m_bLoop);
  }
}

}  // namespace sfxgen
