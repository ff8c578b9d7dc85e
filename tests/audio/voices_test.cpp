// Voices, playback by id and the scheduled sounds, on the silent device with a fake clock.
#include <gtest/gtest.h>

#include <cstdio>

#include "audio/audio_engine.h"
#include "core/clocks.h"
#include "tests/audio/sound_fixtures.h"

using namespace sound_fixtures;

namespace {

// The index has to differ from 3, which a test below relies on as a slot that was never loaded.
constexpr i32 TEST_SOUND = 9;

// The tests share the engine's globals: the device, the sound table, the schedule slots and the
// game clock. SetUp therefore puts each of them into a known state, and time moves only when a
// test changes the fake audio clock or the game clock.
class AudioVoices : public ::testing::Test {
 protected:
  void SetUp() override {
    g_nFakeAudioMs = 1000;
    // The silent device and its clock are chosen before the device is created, so that the device
    // made on the next line is the silent one.
    AudioForceSilentDevice(true, FakeAudioClock);
    g_pAudioDevice = AudioCreateDevice();
    std::vector<u8> bytes = ShortWave();  // 10 ms
    FILE* f = fmemopen(bytes.data(), bytes.size(), "rb");
    ASSERT_TRUE(g_aSounds[TEST_SOUND].LoadFromFile(f, false));
    std::fclose(f);
    // An id of -1 marks a free schedule slot.
    for (cScheduledSound& s : g_aScheduledSounds) s.m_nSoundId = -1;
    g_GameClock = {};
    g_GameClock.timeMs = 5000;
    g_GameClock.prevTimeMs = 5000;
  }
  void TearDown() override {
    // Sounds are released while the device still exists, because their voices were made on it. The
    // pointer is then cleared so that no later call reaches a destroyed device.
    for (cSound& s : g_aSounds) s.Release();
    AudioDestroyDevice(g_pAudioDevice);
    g_pAudioDevice = nullptr;
    AudioForceSilentDevice(false, nullptr);
  }
  static u32 BusyVoices() {
    u32 n = 0;
    for (auto& b : g_aSounds[TEST_SOUND].m_abBusy) n += b.load() ? 1 : 0;
    return n;
  }
};

TEST_F(AudioVoices, TenVoicesPerSoundAndTheEleventhPlayIsRefused) {
  cAudioVoice* apVoices[SOUND_VOICE_COUNT] = {};
  for (i32 i = 0; i < SOUND_VOICE_COUNT; ++i) {
    apVoices[i] = cAudioEngine::PlaySound(TEST_SOUND, 1.0f, 0.5f);
    ASSERT_NE(apVoices[i], nullptr);
    // All ten voices must be different objects; a voice handed out twice would cut off a sound
    // still playing.
    for (i32 j = 0; j < i; ++j) EXPECT_NE(apVoices[i], apVoices[j]);
  }
  EXPECT_EQ(cAudioEngine::PlaySound(TEST_SOUND, 1.0f, 0.5f), nullptr);
  EXPECT_EQ(BusyVoices(), u32(SOUND_VOICE_COUNT));

  // Once the effect has played to its end its first voice is used again; no voice is made.
  g_nFakeAudioMs += 11;
  // Eleven milliseconds have passed for a 10 ms sound, so all ten buffers are over. No
  // AudioPollStreamEnds call comes first, which means PlaySound has to notice the ends itself.
  // Only the restarted voice is busy afterwards.
  EXPECT_EQ(cAudioEngine::PlaySound(TEST_SOUND, 1.0f, 0.5f), apVoices[0]);
  EXPECT_EQ(BusyVoices(), 1u);
}

TEST_F(AudioVoices, VoiceIsBusyUntilItsBufferPlaysOut) {
  cAudioVoice* pVoice = cAudioEngine::PlaySound(TEST_SOUND, 1.0f, 0.5f);
  ASSERT_NE(pVoice, nullptr);
  // The end is inclusive: at 9 ms the voice is still busy with one buffer queued, and at exactly
  // 10 ms it is free.
  g_nFakeAudioMs += 9;
  AudioPollStreamEnds(g_pAudioDevice);
  EXPECT_EQ(BusyVoices(), 1u);
  EXPECT_EQ(AudioGetBuffersQueued(pVoice), 1u);
  g_nFakeAudioMs += 1;
  AudioPollStreamEnds(g_pAudioDevice);
  EXPECT_EQ(BusyVoices(), 0u);
  EXPECT_EQ(AudioGetBuffersQueued(pVoice), 0u);
}

TEST_F(AudioVoices, FrequencyRatioIsClampedToTheVoiceRange) {
  const struct {
    // Requests above 2 come back as 2, and 0 is raised to 1/1024, so the ratio stays above zero.
    f32 m_fAsked, m_fGot;
  } cases[] = {{4.0f, 2.0f}, {2.0f, 2.0f}, {0.5f, 0.5f}, {0.0f, 1.0f / 1024.0f}};
  for (const auto& c : cases) {
    cAudioVoice* pVoice = cAudioEngine::PlaySound(TEST_SOUND, c.m_fAsked, 0.1f);
    ASSERT_NE(pVoice, nullptr);
    EXPECT_FLOAT_EQ(AudioGetVoiceFrequencyRatio(pVoice), c.m_fGot) << c.m_fAsked;
  }
  // At twice the speed the 10 ms sound ends after 5 ms.
  cSound& s = g_aSounds[TEST_SOUND];
  // The fake clock has not moved, so the four voices from the loop are still playing. Releasing
  // and reloading the sound gives the timing check a fresh start.
  s.Release();
  std::vector<u8> bytes = ShortWave();
  FILE* f = fmemopen(bytes.data(), bytes.size(), "rb");
  ASSERT_TRUE(s.LoadFromFile(f, false));
  std::fclose(f);
  cAudioVoice* pFast = cAudioEngine::PlaySound(TEST_SOUND, 4.0f, 0.1f);
  g_nFakeAudioMs += 5;
  EXPECT_EQ(AudioGetBuffersQueued(pFast), 0u);
}

TEST_F(AudioVoices, EightScheduleSlotsOnTheGameClock) {
  // Slots are filled from the lowest index up, and the return value is the slot taken. With all of
  // them taken the result is SCHEDULED_SOUND_COUNT, one past the last valid index.
  for (i32 i = 0; i < SCHEDULED_SOUND_COUNT; ++i)
    EXPECT_EQ(cAudioEngine::ScheduleSound(TEST_SOUND, u32(100 * i), 1.0f, 0.3f), i);
  EXPECT_EQ(cAudioEngine::ScheduleSound(TEST_SOUND, 0, 1.0f, 0.3f), SCHEDULED_SOUND_COUNT);

  // Delay 0 plays in this tick's update; the others wait for their time.
  cAudioEngine::UpdateScheduledSounds();
  // The game clock stands at 5000, so slot 0 is due at once while slot 1 waits for 5100.
  EXPECT_EQ(BusyVoices(), 1u);
  EXPECT_EQ(g_aScheduledSounds[0].m_nSoundId, -1);
  EXPECT_EQ(g_aScheduledSounds[1].m_nSoundId, TEST_SOUND);
  // A freed slot takes the next request.
  EXPECT_EQ(cAudioEngine::ScheduleSound(TEST_SOUND, 50, 1.0f, 0.3f), 0);
}

TEST_F(AudioVoices, ScheduledSoundWaitsWhileTheGameClockStandsStill) {
  ASSERT_EQ(cAudioEngine::ScheduleSound(TEST_SOUND, 300, 1.0f, 0.3f), 0);
  // The single-player frontend holds the game clock while real time goes on.
  for (int frame = 0; frame < 50; ++frame) {
    g_GameClock.dtMs = 0;
    // Fifty frames of 16 ms make 800 ms of audio time, well over the 300 ms delay, yet the game
    // clock stays at 5000.
    g_nFakeAudioMs += 16;
    cAudioEngine::UpdateScheduledSounds();
  }
  EXPECT_EQ(BusyVoices(), 0u);
  // The sound is due at 5300: at 5299 it must still wait, and the single millisecond added below
  // starts it.
  g_GameClock.Advance(299);
  cAudioEngine::UpdateScheduledSounds();
  EXPECT_EQ(BusyVoices(), 0u);
  g_GameClock.Advance(1);
  cAudioEngine::UpdateScheduledSounds();
  EXPECT_EQ(BusyVoices(), 1u);
}

TEST_F(AudioVoices, EveryCallIsAcceptedWithoutAnEngineOrASound) {
  cAudioVoice* none = nullptr;
  EXPECT_EQ(cAudioEngine::PlaySound(-1, 1.0f, 1.0f), none);
  EXPECT_EQ(cAudioEngine::PlaySound(41, 1.0f, 1.0f), none);
  EXPECT_EQ(cAudioEngine::PlaySound(3, 1.0f, 1.0f), none);  // never loaded
  // A bad id gets the same answer as a full schedule, so callers have one failure value to check.
  EXPECT_EQ(cAudioEngine::ScheduleSound(99, 0, 1.0f, 1.0f), SCHEDULED_SOUND_COUNT);

  AudioDestroyDevice(g_pAudioDevice);
  g_pAudioDevice = nullptr;
  EXPECT_EQ(cAudioEngine::PlaySound(TEST_SOUND, 1.0f, 1.0f), none);
  // Scheduling needs no device: the valid id still takes slot 0. The update that follows finds it
  // due and has to cope with having nothing to play it on.
  EXPECT_EQ(cAudioEngine::ScheduleSound(TEST_SOUND, 0, 1.0f, 1.0f), 0);
  cAudioEngine::UpdateScheduledSounds();
  EXPECT_TRUE(AudioSetVoiceVolume(nullptr, 1.0f) == false);
  EXPECT_EQ(AudioGetBuffersQueued(nullptr), 0u);
  AudioPollStreamEnds(nullptr);
}

}  // namespace
