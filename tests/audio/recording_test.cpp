// The engine run as the game runs it, through OpenAL Soft's wave-file backend: the recording holds
// the effects, and music only once the hold is released.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "audio/audio_engine.h"
#include "tests/audio/sound_fixtures.h"

extern char** environ;

using namespace sound_fixtures;
namespace fs = std::filesystem;

namespace {

// A tone with a soft start and end, mono 16-bit at 22050 Hz.
std::vector<u8> ToneSamples(f64 hz, f64 seconds, f64 amplitude) {
  std::vector<u8> d;
  const u32 n = u32(seconds * 22050.0);
  for (u32 i = 0; i < n; ++i) {
    const f64 t = f64(i) / 22050.0;
    const f64 edge = std::fmin(1.0, std::fmin(t, seconds - t) / 0.01);
    AppendU16(d, u16(i16(std::lround(std::sin(2.0 * M_PI * hz * t) * amplitude * edge * 32767.0))));
  }
  return d;
}

// The game's own sounds when the run folder has them, else three tones in their places.
void PrepareSoundFolders(const fs::path& dir) {
  const fs::path run = TELVARO_RUN_DIR;
  fs::create_directories(dir / "Sfx");
  fs::create_directories(dir / "Music");
  if (fs::exists(run / "Music" / "amblevstart.xwma") && fs::exists(run / "Sfx" / "beep_short.wav")) {
    for (const char* folder : {"Sfx", "Music"}) {
      for (const auto& e : fs::directory_iterator(run / folder)) {
        const std::string ext = e.path().extension().string();
        if (ext == ".wav" || ext == ".xwma") fs::copy_file(e.path(), dir / folder / e.path().filename());
      }
    }
    return;
  }
  const std::vector<u8> fmt = PcmFormat(1, 22050, 16);
  WriteFile((dir / "Sfx" / "beep_short.wav").string(), Riff("WAVE", {{"fmt ", fmt}, {"data", ToneSamples(880, 0.15, 0.5)}}));
  WriteFile((dir / "Sfx" / "beep_positive.wav").string(), Riff("WAVE", {{"fmt ", fmt}, {"data", ToneSamples(660, 0.15, 0.5)}}));
  const std::vector<u8> music = ToneSamples(220, 3.0, 0.5);
  WriteFile((dir / "Music" / "amblevstart.xwma").string(),
            Riff("XWMA", {{"fmt ", fmt}, {"dpds", PacketTable(u32(music.size() / 4096), 4096)}, {"data", music}}));
}

struct cRecording {
  u32 m_nRate = 0, m_nChannels = 0;
  std::vector<i16> m_anSamples;  // interleaved
  // The largest magnitude of any channel between two times in ms.
  i32 PeakBetween(u32 fromMs, u32 toMs) const {
    i32 peak = 0;
    const size_t from = size_t(u64(fromMs) * m_nRate / 1000) * m_nChannels;
    const size_t to = std::min(m_anSamples.size(), size_t(u64(toMs) * m_nRate / 1000) * m_nChannels);
    for (size_t i = from; i < to; ++i) peak = std::max(peak, std::abs(i32(m_anSamples[i])));
    return peak;
  }
};

bool ReadRecording(const fs::path& path, cRecording* pOut) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  u32 fmtSize = 0, fmtAt = 0, dataSize = 0, dataAt = 0;
  bool bOk = FindRiffChunk(f, 0x20746D66u, &fmtSize, &fmtAt) && FindRiffChunk(f, 0x61746164u, &dataSize, &dataAt);
  u8 fmt[16] = {};
  bOk = bOk && fmtSize >= 16 && std::fseek(f, long(fmtAt), SEEK_SET) == 0 && std::fread(fmt, 1, 16, f) == 16;
  if (bOk) {
    pOut->m_nChannels = u32(fmt[2] | fmt[3] << 8);
    pOut->m_nRate = u32(fmt[4] | fmt[5] << 8 | fmt[6] << 16 | fmt[7] << 24);
    const u32 bits = u32(fmt[14] | fmt[15] << 8);
    bOk = bits == 16 && pOut->m_nChannels > 0 && pOut->m_nRate > 0;
  }
  if (bOk) {
    pOut->m_anSamples.resize(dataSize / 2);
    std::fseek(f, long(dataAt), SEEK_SET);
    pOut->m_anSamples.resize(std::fread(pOut->m_anSamples.data(), 2, pOut->m_anSamples.size(), f));
  }
  std::fclose(f);
  return bOk;
}

TEST(AudioRecording, WaveBackendRecordsEffectsAndTheReleasedMusic) {
  const fs::path dir = MakeTempFolder("recording");
  PrepareSoundFolders(dir);
  const fs::path program = dir / "telvaro_audio_recorder";
  fs::copy_file(TELVARO_AUDIO_RECORDER, program);
  const fs::path wave = dir / "recording.wav";
  const fs::path conf = dir / "alsoft.conf";
  {
    std::ofstream c(conf);
    c << "[general]\nchannels = stereo\nsample-type = int16\nfrequency = 44100\ndither = false\n";
    c << "[wave]\nfile = " << wave.string() << "\n";
  }
  const fs::path out = dir / "times.txt";
  // The child's environment: ours, with OpenAL Soft sent to the wave file.
  std::vector<std::string> env = {"ALSOFT_DRIVERS=wave", "ALSOFT_CONF=" + conf.string()};
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "ALSOFT_", 7) != 0) env.push_back(*e);
  }
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ASSERT_EQ(spawned, 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "the wave backend could not be opened";

  u32 firstAt = 0, releasedAt = 0;
  {
    std::ifstream t(out);
    t >> firstAt >> releasedAt;
  }
  ASSERT_GT(firstAt, 300u);
  ASSERT_GT(releasedAt, firstAt);
  cRecording rec;
  ASSERT_TRUE(ReadRecording(wave, &rec));
  ASSERT_GE(rec.m_anSamples.size() / rec.m_nChannels, size_t(rec.m_nRate) * (releasedAt + 1100) / 1000);

  // Held music and silent ambient loops: nothing before the first effect. The windows after it are
  // wide, since a busy machine may mix a little late.
  EXPECT_LE(rec.PeakBetween(0, firstAt - 100), 4);
  EXPECT_GT(rec.PeakBetween(firstAt, releasedAt), 300);
  // Released: the level-start track plays, long after the short effects have ended.
  EXPECT_GT(rec.PeakBetween(releasedAt + 500, releasedAt + 1100), 300);
}

}  // namespace
