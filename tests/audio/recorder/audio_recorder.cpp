// Runs the audio engine as the game does for a couple of seconds of real time: settings, clocks,
// the engine and the music are initialised, a level starts, effects play and, one second in, the
// music hold is released as the end of the intro releases it. The audio test runs this program with
// OpenAL Soft's wave-file backend and reads what it recorded.
//
// It prints, on one line, the milliseconds from the opening of the device to the first effect and to
// the release of the music. Exit codes: 0 played, 2 no audio device could be opened.
#include <cstdio>
#include <cstdlib>

#include "campaign/settings.h"
#include "game/game.h"
#include "audio/audio_engine.h"
#include "core/clocks.h"
#include "game/music.h"
#include "audio/sound_table.h"
#include "platform/sys/sys.h"

namespace {

constexpr u32 FRAME_MS = 16;
constexpr u32 FIRST_EFFECT_MS = 400;
constexpr u32 SECOND_EFFECT_MS = 600;
constexpr u32 MUSIC_RELEASE_MS = 1000;
constexpr u32 RUN_MS = 2600;  // leaves the recording room beyond the windows the test reads

}  // namespace

int main() {
  InitSettings();
  InitPerformanceFrequency();
  InitClocks();
  const u32 opened = SysMillisecondsSinceStart();
  cAudioEngine::Init();
  cAudioEngine::InitMusic();
  if (AudioDeviceIsSilent(g_pAudioDevice)) {
    std::fprintf(stderr, "audio recorder: no audio device could be opened\n");
    cAudioEngine::Shutdown();
    return 2;
  }
  cAudioEngine::OnLevelStart();

  const u32 start = SysMillisecondsSinceStart();
  bool bFirst = false, bSecond = false, bReleased = false;
  u32 firstAt = 0, releasedAt = 0;
  for (;;) {
    const u32 now = SysMillisecondsSinceStart() - start;
    if (now >= RUN_MS) break;
    TickClocks();
    if (!bFirst && now >= FIRST_EFFECT_MS) {
      cAudioEngine::PlaySound(SOUND_BEEP_SHORT, 1.0f, g_fEffectsVolume);
      firstAt = SysMillisecondsSinceStart() - opened;
      bFirst = true;
    }
    if (!bSecond && now >= SECOND_EFFECT_MS) {
      cAudioEngine::ScheduleSound(SOUND_BEEP_POSITIVE, 0, 1.0f, g_fEffectsVolume);
      bSecond = true;
    }
    if (!bReleased && now >= MUSIC_RELEASE_MS) {
      g_bMusicHeld = 0;  // what the intro does when it ends
      releasedAt = SysMillisecondsSinceStart() - opened;
      bReleased = true;
    }
    cAudioEngine::UpdateMusic();
    cAudioEngine::UpdateSounds(THREAD_SLOT_MAIN);
    SysSleepMs(FRAME_MS);
  }
  cAudioEngine::OnLevelEnd();
  cAudioEngine::Shutdown();
  std::printf("%u %u\n", firstAt, releasedAt);
  return 0;
}
