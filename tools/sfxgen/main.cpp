// Makes every sound file of the game's table into <run folder>/Sfx and /Music.
//   telvaro_sfxgen <run folder> [sound id ...]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio_engine.h"
#include "audio/sound_table.h"
#include "tools/sfxgen/riff_file.h"
#include "tools/sfxgen/sfxgen.h"

namespace {

// The game's path spelling ("Sfx//x.wav") as a file-system path.
std::string RunPath(const std::string& runDir, const char* file) {
  std::string rel;
  for (const char* p = file; *p; ++p) {
    const char c = *p == '\\' ? '/' : *p;
    // Doubled separators collapse, so "Sfx//x.wav" becomes "Sfx/x.wav". The test looks at what was
    // already written, so mixed slashes and backslashes collapse too.
    if (c == '/' && !rel.empty() && rel.back() == '/') continue;
    rel += c;
  }
  return runDir + "/" + rel;
}

// The game keeps scrambled twins beside the files; a twin of an older file must not outlive it.
void RemoveTwin(const std::string& path) {
  char twin[1024];
  if (!MakeTwinSoundPath(path.c_str(), twin, sizeof(twin))) return;
  std::error_code ec;
  std::filesystem::remove(twin, ec);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <run folder> [sound id ...]\n", argv[0]);
    return 2;
  }
  const std::string runDir = argv[1];
  std::vector<i32> ids;
  for (i32 a = 2; a < argc; ++a) {
    const i32 id = std::atoi(argv[a]);
    // Ids are checked before the folders are made or a sound is rendered, so a bad argument ends
    // the run without touching the output.
    if (id < 0 || id >= SOUND_COUNT) {
      std::fprintf(stderr, "sfxgen: no sound %s in the table\n", argv[a]);
      return 2;
    }
    ids.push_back(id);
  }
  if (ids.empty())
    for (i32 id = 0; id < SOUND_COUNT; ++id) ids.push_back(id);

  std::error_code ec;
  std::filesystem::create_directories(runDir + "/Sfx", ec);
  std::filesystem::create_directories(runDir + "/Music", ec);

  const auto started = std::chrono::steady_clock::now();
  // Longest first, so the music does not end up alone at the tail of the run.
  std::vector<i32> order;
  // Two passes keep the requested order within each group while moving the music to the front.
  for (i32 id : ids)
    if (g_aSoundTable[id].m_eKind == SOUND_KIND_MUSIC) order.push_back(id);
  for (i32 id : ids)
    if (g_aSoundTable[id].m_eKind != SOUND_KIND_MUSIC) order.push_back(id);

  std::atomic<size_t> next{0};
  std::atomic<i32> done{0};
  std::atomic<bool> failed{false};
  std::mutex printMutex;
  auto worker = [&]() {
    for (;;) {
      // Each index goes to exactly one worker, so a sound is rendered once and no lock is needed
      // around the list, which stays unchanged while the pool runs.
      const size_t k = next.fetch_add(1);
      if (k >= order.size()) return;
      const i32 id = order[k];
      const cSoundTableEntry& e = g_aSoundTable[id];
      const auto t0 = std::chrono::steady_clock::now();
      sfxgen::cRenderedSound sound;
      sfxgen::RenderSound(id, &sound);
      const std::vector<u8> bytes = sfxgen::EncodeSoundFile(sound.m_aSamples, sound.m_nRate, e.m_eContainer);
      std::string error;
      const std::string path = RunPath(runDir, e.m_pszFile);
      // The encoded bytes are checked in memory first, so a bad encoding never replaces a file
      // already on disk. The twin goes only after the new file is written; after a failure the old
      // pair stays together.
      bool ok = sfxgen::CheckSoundFile(bytes, e.m_eContainer, sound.m_nRate, sound.m_aSamples.size(), &error);
      if (ok) ok = sfxgen::WriteFileAtomically(path, bytes, &error);
      if (ok) RemoveTwin(path);
      const f64 secs = std::chrono::duration<f64>(std::chrono::steady_clock::now() - t0).count();
      // The floor turns pure silence into -180 dB instead of the logarithm of zero.
      const f64 rmsDb = 20.0 * std::log10(std::max(1e-9, sfxgen::Rms(sound.m_aSamples)));
      const f64 peakDb = 20.0 * std::log10(std::max(1e-9, sfxgen::Peak(sound.m_aSamples)));
      // Counting and printing under one lock keeps the progress numbers in order and the lines
      // whole.
      std::lock_guard<std::mutex> lock(printMutex);
      const i32 count = ++done;
      if (!ok) {
        // One failed sound does not stop the others; the exit code becomes 1 once the pool has
        // finished.
        failed = true;
        std::fprintf(stderr, "sfxgen: %s: %s\n", e.m_pszFile, error.c_str());
        continue;
      }
      std::printf("sfxgen [%2d/%2zu] %-36s %6.2f s at %5u Hz, rms %6.1f dB, peak %5.1f dB (%.2f s)\n", count,
                  order.size(), e.m_pszFile, (f64)sound.m_aSamples.size() / sound.m_nRate, sound.m_nRate, rmsDb, peakDb,
                  secs);
      std::fflush(stdout);
    }
  };
  // hardware_concurrency may return 0 when the count is unknown, so at least one worker is
  // started; the upper limit is sixteen.
  const u32 threads = std::max(1u, std::min<u32>(std::thread::hardware_concurrency(), 16u));
  std::vector<std::thread> pool;
  for (u32 i = 0; i < threads; ++i) pool.emplace_back(worker);
  // The workers hold references to locals of main, so they must be joined before the results are
  // read and the function returns.
  for (std::thread& t : pool) t.join();
  const f64 total = std::chrono::duration<f64>(std::chrono::steady_clock::now() - started).count();
  if (failed) {
    std::fprintf(stderr, "sfxgen: failed\n");
    return 1;
  }
  std::printf("sfxgen: %zu sounds in %.1f s\n", order.size(), total);
  return 0;
}
