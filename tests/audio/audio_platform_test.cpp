// The audio stand-in's voice behaviour that the music and the ambient loops rely on, on the silent
// device with a fake clock.
#include <gtest/gtest.h>

#include "platform/audio/audio.h"
#include "tests/audio/sound_fixtures.h"

using namespace sound_fixtures;

namespace {

// Queues one 100 ms buffer on a single source voice and checks the queue count, the running state
// and the end notices as time is moved by hand. SetUp installs the fake clock before it creates
// the device, then opens the voice with OnEnd and the fixture itself as the callback's argument.
// Wait moves the clock and then polls the device, and the polls are where the tests expect m_nEnds
// to rise. So a test submits, starts, waits and then reads the counters.
class AudioPlatformVoice : public ::testing::Test {
 protected:
  void SetUp() override {
    g_nFakeAudioMs = 1000;
    AudioForceSilentDevice(true, FakeAudioClock);
    m_pDevice = AudioCreateDevice();
    m_aSamples = PcmSamples(800);  // 100 ms at 8 kHz
    m_Buffer.m_nFlags = AUDIO_END_OF_STREAM;
    m_Buffer.m_nAudioBytes = u32(m_aSamples.size());
    m_Buffer.m_pAudioData = m_aSamples.data();
    m_pVoice = AudioCreateSourceVoice(m_pDevice, {AUDIO_FORMAT_PCM, 1, 8000, 16000, 2, 16}, 2.0f, OnEnd, this);
    ASSERT_NE(m_pVoice, nullptr);
  }
  void TearDown() override {
    AudioDestroyDevice(m_pDevice);
    AudioForceSilentDevice(false, nullptr);
  }
  static void OnEnd(void* p) { static_cast<AudioPlatformVoice*>(p)->m_nEnds++; }
  void Wait(u32 ms) {
    g_nFakeAudioMs += ms;
    AudioPollStreamEnds(m_pDevice);
  }

  cAudioDevice* m_pDevice = nullptr;
  cAudioVoice* m_pVoice = nullptr;
  // m_Buffer keeps a bare pointer into this vector, so it must not be resized or freed while a
  // voice may still play from it.
  std::vector<u8> m_aSamples;
  cAudioBuffer m_Buffer = {};
  i32 m_nEnds = 0;
};

TEST_F(AudioPlatformVoice, StopPausesInPlaceAndStartResumes) {
  ASSERT_TRUE(AudioSubmitBuffer(m_pVoice, m_Buffer, nullptr));
  AudioStartVoice(m_pVoice);
  Wait(60);
  AudioStopVoice(m_pVoice);
  EXPECT_FALSE(AudioIsVoiceRunning(m_pVoice));
  Wait(1000);
  EXPECT_EQ(AudioGetBuffersQueued(m_pVoice), 1u);
  AudioStartVoice(m_pVoice);
  // 60 ms played before the stop and 39 now make 99 of 100 ms. The 1000 ms spent stopped must not
  // count, or the end would come too early.
  Wait(39);
  EXPECT_EQ(m_nEnds, 0);
  Wait(1);
  EXPECT_EQ(m_nEnds, 1);
  EXPECT_EQ(AudioGetBuffersQueued(m_pVoice), 0u);
}

TEST_F(AudioPlatformVoice, FlushDropsTheBufferWithoutAnEndNotice) {
  AudioSubmitBuffer(m_pVoice, m_Buffer, nullptr);
  AudioStartVoice(m_pVoice);
  Wait(10);
  AudioStopVoice(m_pVoice);
  AudioFlushVoice(m_pVoice);
  EXPECT_EQ(AudioGetBuffersQueued(m_pVoice), 0u);
  // Far longer than the 90 ms that were left, so a late end notice would show here.
  Wait(500);
  EXPECT_EQ(m_nEnds, 0);
  // The voice takes a new buffer from its start.
  AudioSubmitBuffer(m_pVoice, m_Buffer, nullptr);
  AudioStartVoice(m_pVoice);
  Wait(99);
  EXPECT_EQ(AudioGetBuffersQueued(m_pVoice), 1u);
  Wait(1);
  EXPECT_EQ(m_nEnds, 1);
}

TEST_F(AudioPlatformVoice, LoopForeverNeverPlaysOut) {
  cAudioBuffer loop = m_Buffer;
  loop.m_nLoopCount = AUDIO_LOOP_INFINITE;
  AudioSubmitBuffer(m_pVoice, loop, nullptr);
  AudioStartVoice(m_pVoice);
  Wait(100000);
  EXPECT_EQ(AudioGetBuffersQueued(m_pVoice), 1u);
  EXPECT_EQ(m_nEnds, 0);
}

TEST_F(AudioPlatformVoice, RefusesBuffersAndFormatsItCannotPlay) {
  cAudioBuffer empty = m_Buffer;
  empty.m_nAudioBytes = 1;  // less than one frame
  EXPECT_FALSE(AudioSubmitBuffer(m_pVoice, empty, nullptr));
  cAudioBuffer beyond = m_Buffer;
  // The buffer holds only 800 samples, so a start at 10000 lies past its end.
  beyond.m_nPlayBegin = 10000;
  EXPECT_FALSE(AudioSubmitBuffer(m_pVoice, beyond, nullptr));
  const cWaveFormat bad[] = {
      {2, 1, 8000, 16000, 2, 16},     // not PCM
      {AUDIO_FORMAT_PCM, 6, 8000, 96000, 12, 16},  // six channels
      {AUDIO_FORMAT_PCM, 1, 8000, 24000, 3, 24},   // 24-bit
      {AUDIO_FORMAT_PCM, 1, 8000, 16000, 4, 16},   // block size that does not fit the samples
      {AUDIO_FORMAT_PCM, 1, 0, 0, 2, 16},          // no rate
  };
  for (const cWaveFormat& f : bad) EXPECT_EQ(AudioCreateSourceVoice(m_pDevice, f, 2.0f, nullptr, nullptr), nullptr);
}

}  // namespace
