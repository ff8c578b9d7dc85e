// The sound files in the run folder, as the build generated them, read through the game's loader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "audio/audio_engine.h"
#include "audio/sound_table.h"

namespace {

// LoadPlain fills this: the rate in samples per second and one value per sample in [-1, 1). The
// rate starts at 0, so callers must not divide by it unless LoadPlain returned true.
struct cLoaded {
  u32 m_nRate = 0;
  std::vector<f64> m_aSamples;
};

// Table paths carry a doubled slash, and this drops a slash that follows another:
// "Sfx//beep_click.wav" becomes "Sfx/beep_click.wav" under the run folder.
std::string RunFile(const char* tablePath) {
  std::string rel;
  for (const char* p = tablePath; *p; ++p)
    if (!(*p == '/' && !rel.empty() && rel.back() == '/')) rel += *p;
  return std::string(TELVARO_RUN_DIR) + "/" + rel;
}

// Returns false, leaving out untouched, when the file is missing, the loader refuses it or it
// yields no format. A wrong format only records a test failure and still returns true, so the
// caller goes on to its own checks.
bool LoadPlain(i32 id, cLoaded* out) {
  FILE* f = std::fopen(RunFile(g_aSoundTable[id].m_pszFile).c_str(), "rb");
  if (f == nullptr) return false;
  cSound sound;
  const bool ok = sound.LoadFromFile(f, false);
  std::fclose(f);
  cWaveFormat format = {};
  if (!ok || !sound.GetWaveFormat(&format)) return false;
  EXPECT_EQ(format.m_nFormatTag, 1);
  EXPECT_EQ(format.m_nChannels, 1);
  EXPECT_EQ(format.m_nBitsPerSample, 16);
  EXPECT_EQ(format.m_nBlockAlign, 2);
  EXPECT_EQ(sound.m_pWma != nullptr, g_aSoundTable[id].m_eContainer == SOUND_CONTAINER_XWMA);
  out->m_nRate = format.m_nSamplesPerSec;
  // Two bytes make one mono sample.
  const u32 n = sound.m_Buffer.m_nAudioBytes / 2;
  out->m_aSamples.resize(n);
  // Each sample is stored low byte first, and the cast to i16 restores its sign: bytes 00 C0 give
  // 0xC000, which is -16384, or -0.5 after the division.
  for (u32 i = 0; i < n; ++i)
    out->m_aSamples[i] = (i16)(sound.m_pData[2 * i] | (sound.m_pData[2 * i + 1] << 8)) / 32768.0;
  sound.Release();
  return true;
}

// Returns the largest mean square over windows of the given length, in decibels against full
// scale: a steady 0.1 has a mean square of 0.01 and gives -20. A window as long as the sound
// measures the whole of it at once.
f64 LoudestWindowDb(const std::vector<f64>& s, size_t window) {
  window = std::min(window, s.size());
  f64 best = 0.0;
  // Windows overlap by three quarters, so a short burst is not split between two of them. The step
  // is at least 1, or a window under four samples would never advance.
  for (size_t start = 0; start + window <= s.size(); start += std::max<size_t>(1, window / 4)) {
    f64 sum = 0.0;
    for (size_t i = start; i < start + window; ++i) sum += s[i] * s[i];
    best = std::max(best, sum / (f64)window);
  }
  // The tiny addend keeps the logarithm finite: pure silence gives -200.
  return 10.0 * std::log10(best + 1e-20);
}

class GeneratedSounds : public testing::Test {
 protected:
  // Skipped only when the build generated no sounds at all; one missing file is a failure.
  void SetUp() override {
    for (i32 id = 0; id < SOUND_COUNT; ++id) {
      if (std::FILE* f = std::fopen(RunFile(g_aSoundTable[id].m_pszFile).c_str(), "rb")) {
        std::fclose(f);
        return;
      }
    }
    GTEST_SKIP() << "the run folder holds no generated sounds";
  }
};

}  // namespace

TEST_F(GeneratedSounds, EveryFileLoadsWithALengthFitForItsUse) {
  for (i32 id = 0; id < SOUND_COUNT; ++id) {
    SCOPED_TRACE(g_aSoundTable[id].m_pszFile);
    cLoaded s;
    // Stops the test here on failure, because the next line divides by the loaded rate.
    ASSERT_TRUE(LoadPlain(id, &s));
    const f64 seconds = (f64)s.m_aSamples.size() / s.m_nRate;
    switch (g_aSoundTable[id].m_eKind) {
      case SOUND_KIND_EFFECT: EXPECT_LT(seconds, 1.5); break;
      case SOUND_KIND_LOGO: EXPECT_GE(seconds, 2.0); EXPECT_LE(seconds, 6.0); break;
      case SOUND_KIND_AMBIENT: EXPECT_GE(seconds, 10.0); break;
      case SOUND_KIND_MUSIC: EXPECT_GE(seconds, 60.0); EXPECT_LE(seconds, 120.0); break;
    }
  }
}

// No sound may stand out: effects are matched on their loudest moment, loops and music on their
// whole length, and nothing clips.
TEST_F(GeneratedSounds, LevelsAreMatched) {
  // Kept by id so that two sounds can be compared once the loop has measured them all.
  f64 levels[SOUND_COUNT] = {};
  for (i32 id = 0; id < SOUND_COUNT; ++id) {
    SCOPED_TRACE(g_aSoundTable[id].m_pszFile);
    cLoaded s;
    ASSERT_TRUE(LoadPlain(id, &s));
    const eSoundKind kind = g_aSoundTable[id].m_eKind;
    const bool whole = kind == SOUND_KIND_AMBIENT || kind == SOUND_KIND_MUSIC;
    // Effects and the logo use a 50 ms window, for example 1600 samples at 32000 per second.
    const f64 db = LoudestWindowDb(s.m_aSamples, whole ? s.m_aSamples.size() : s.m_nRate / 20);
    f64 peak = 0.0;
    for (f64 v : s.m_aSamples) peak = std::max(peak, std::fabs(v));
    levels[id] = db;
    EXPECT_LE(peak, 0.9) << "clipping";
    // The quiet click has a lower band of its own, and the last check also holds it more than 4 dB
    // below the normal click.
    if (id == SOUND_BEEP_TYPEWRITERCLICK_QUIET) {
      EXPECT_GT(db, -34.0);
      EXPECT_LT(db, -20.0);
    } else {
      EXPECT_GT(db, -26.0);
      EXPECT_LT(db, -13.0);
    }
  }
  EXPECT_LT(levels[SOUND_BEEP_TYPEWRITERCLICK_QUIET], levels[SOUND_BEEP_TYPEWRITERCLICK] - 4.0);
}

// A loop must not click where it starts over, and must not fade at its ends.
TEST_F(GeneratedSounds, LoopsJoinWithoutASeam) {
  const i32 loops[] = {SOUND_AMBIENT_BATTLE, SOUND_AMBIENT_ARMOR, SOUND_AMBIENT_INFANTRY, SOUND_MUSIC_FRONTEND};
  for (i32 id : loops) {
    SCOPED_TRACE(g_aSoundTable[id].m_pszFile);
    cLoaded s;
    ASSERT_TRUE(LoadPlain(id, &s));
    const std::vector<f64>& x = s.m_aSamples;
    std::vector<f64> deltas;
    for (size_t i = 1; i < x.size(); ++i) deltas.push_back(std::fabs(x[i] - x[i - 1]));
    // Puts the step at the 99.9 % rank in its sorted place without sorting the rest, so only that
    // index may be read afterwards. With 1000000 steps it is index 999000, and about one step in a
    // thousand is larger.
    std::nth_element(deltas.begin(), deltas.begin() + (long)(deltas.size() * 999 / 1000), deltas.end());
    const f64 typicalLargeStep = deltas[deltas.size() * 999 / 1000];
    // On repeat the last sample is followed by the first, so that jump may be no larger than steps
    // the sound already makes.
    EXPECT_LE(std::fabs(x.front() - x.back()), typicalLargeStep);
    // A fifth of a second at each end. Being 12 dB below the whole means about a quarter of its
    // amplitude, which a fade would fall under.
    const size_t edge = s.m_nRate / 5;
    const std::vector<f64> head(x.begin(), x.begin() + (long)edge), tail(x.end() - (long)edge, x.end());
    EXPECT_GT(LoudestWindowDb(head, edge), LoudestWindowDb(x, x.size()) - 12.0);
    EXPECT_GT(LoudestWindowDb(tail, edge), LoudestWindowDb(x, x.size()) - 12.0);
  }
}

// Tracks that end die away instead of stopping on a step.
TEST_F(GeneratedSounds, TracksThatEndFadeOut) {
  // Relies on the order of the ids: the front-end music comes after these tracks and is left out
  // because it loops.
  for (i32 id = SOUND_MUSIC_ROTATION_FIRST; id < SOUND_MUSIC_FRONTEND; ++id) {
    SCOPED_TRACE(g_aSoundTable[id].m_pszFile);
    cLoaded s;
    ASSERT_TRUE(LoadPlain(id, &s));
    const std::vector<f64> last(s.m_aSamples.end() - (long)(s.m_nRate / 20), s.m_aSamples.end());
    // The last 50 ms must average under about 0.003 of full scale, roughly 100 steps of a 16-bit
    // sample.
    EXPECT_LT(LoudestWindowDb(last, last.size()), -50.0);
  }
}
