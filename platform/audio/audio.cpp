/*
 * Plays PCM sound through OpenAL source voices, or simulates the timing of playback on a silent
 * device when OpenAL is forced off or can't be opened. Each voice mirrors its pending buffers in a
 * queue that both kinds of device share. Advance brings that queue up to now, from the clock on a
 * silent device and from the source's processed count otherwise, and sends end-of-stream notices
 * on the calling thread. The calls that submit, start, stop, flush, change the ratio or count
 * buffers run Advance first, so elapsed time is settled under the old state. A device owns its
 * voices and destroys them before its context.
 */
#include "platform/audio/audio.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <vector>

struct cAudioDevice {
  // Stays true until both the OpenAL device and its context are ready, so a failed setup leaves a
  // usable silent device.
  bool m_bSilent = true;
  ALCdevice* m_pAlDevice = nullptr;
  ALCcontext* m_pAlContext = nullptr;
  // Null means the steady clock. Silent voices measure their progress with it.
  u64 (*m_pClockMs)() = nullptr;
  std::vector<cAudioVoice*> m_apVoices;
};

namespace {

struct cQueuedBuffer {
  // Borrowed from the voice's uploaded regions. Several queue entries may hold the same name, so
  // finishing an entry deletes nothing.
  ALuint m_nAlBuffer;  // 0 on a silent device
  f64 m_fDurationMs;   // at frequency ratio 1
  bool m_bEndOfStream;
};

// One region of sample data uploaded to OpenAL; a voice keeps the regions it has played so that
// replaying a sound uploads nothing.
struct cUploadedRegion {
  // Serves with the byte count as the lookup key for an upload. The samples themselves are not
  // compared.
  const u8* m_pData;
  u32 m_nBytes;
  ALuint m_nAlBuffer;
};

bool s_bForceSilent = false;
u64 (*s_pForcedClockMs)() = nullptr;

u64 MonotonicMs() {
  using namespace std::chrono;
  return u64(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

class cAudioVoice {
 public:
  cAudioDevice* m_pDevice = nullptr;
  cWaveFormat m_Format = {};
  f32 m_fMaxRatio = AUDIO_MAX_FREQUENCY_RATIO;
  tAudioStreamEndFn m_pOnStreamEnd = nullptr;
  void* m_pContext = nullptr;
  ALuint m_nAlSource = 0;
  std::vector<cUploadedRegion> m_aRegions;
  std::deque<cQueuedBuffer> m_aQueue;
  // Records that the voice was started and not stopped since. It stays true when the queue runs
  // dry, which is how a later submit knows to restart the source.
  bool m_bRunning = false;
  bool m_bLooping = false;
  f32 m_fVolume = 1.0f;
  f32 m_fRatio = 1.0f;
  // Silent device: how far into the head buffer the voice has played, and when that was measured.
  f64 m_fHeadPlayedMs = 0.0;
  u64 m_nMeasuredAtMs = 0;

  u64 NowMs() const { return m_pDevice->m_pClockMs ? m_pDevice->m_pClockMs() : MonotonicMs(); }
  void Advance();
  void DeliverFinished(u32 count);
};

// Moves the voice's state forward to now: finished buffers leave the queue and an end-of-stream
// buffer sends its notice.
void cAudioVoice::Advance() {
  if (m_pDevice->m_bSilent) {
    const u64 now = NowMs();
    // Real time is scaled by the ratio into buffer time: 100 ms at ratio 1.5 uses up 150 ms of
    // sound. A stopped voice gains nothing.
    f64 elapsed = m_bRunning ? f64(now - m_nMeasuredAtMs) * f64(m_fRatio) : 0.0;
    // Updated even when the function returns just below, so time spent looping or with an empty
    // queue is never charged to a later buffer.
    m_nMeasuredAtMs = now;
    if (m_bLooping || m_aQueue.empty()) return;
    m_fHeadPlayedMs += elapsed;
    u32 finished = 0;
    for (const cQueuedBuffer& b : m_aQueue) {
      // With two 100 ms buffers and 150 ms played, the first finishes, 50 ms carries over to the
      // second and the loop stops there.
      if (m_fHeadPlayedMs < b.m_fDurationMs) break;
      m_fHeadPlayedMs -= b.m_fDurationMs;
      ++finished;
    }
    // Time left over once the queue has run out is dropped, so the next submitted buffer starts
    // from its beginning.
    if (finished == m_aQueue.size()) m_fHeadPlayedMs = 0.0;
    DeliverFinished(finished);
    return;
  }
  ALint processed = 0;
  alGetSourcei(m_nAlSource, AL_BUFFERS_PROCESSED, &processed);
  if (processed <= 0) return;
  std::vector<ALuint> names(static_cast<size_t>(processed));
  alSourceUnqueueBuffers(m_nAlSource, processed, names.data());
  // The cap keeps DeliverFinished from popping more entries than the mirror queue holds.
  DeliverFinished(u32(std::min<size_t>(size_t(processed), m_aQueue.size())));
}

void cAudioVoice::DeliverFinished(u32 count) {
  for (u32 i = 0; i < count; ++i) {
    const bool bEnd = m_aQueue.front().m_bEndOfStream;
    // The entry is removed before the notice goes out, so a receiver that submits another buffer
    // or asks for the count sees the queue without it.
    m_aQueue.pop_front();
    if (bEnd && m_pOnStreamEnd) m_pOnStreamEnd(m_pContext);
  }
}

// Takes effect for devices created afterwards, since AudioCreateDevice copies the clock and tests
// the flag once.
void AudioForceSilentDevice(bool bSilent, u64 (*pClockMs)()) {
  s_bForceSilent = bSilent;
  s_pForcedClockMs = pClockMs;
}

// Never returns null: each failure releases what was opened and hands back a silent device.
cAudioDevice* AudioCreateDevice() {
  cAudioDevice* pDevice = new cAudioDevice;
  pDevice->m_pClockMs = s_pForcedClockMs;
  if (s_bForceSilent) return pDevice;
  pDevice->m_pAlDevice = alcOpenDevice(nullptr);
  if (!pDevice->m_pAlDevice) return pDevice;
  pDevice->m_pAlContext = alcCreateContext(pDevice->m_pAlDevice, nullptr);
  if (!pDevice->m_pAlContext || !alcMakeContextCurrent(pDevice->m_pAlContext)) {
    if (pDevice->m_pAlContext) alcDestroyContext(pDevice->m_pAlContext);
    alcCloseDevice(pDevice->m_pAlDevice);
    pDevice->m_pAlContext = nullptr;
    pDevice->m_pAlDevice = nullptr;
    return pDevice;
  }
  pDevice->m_bSilent = false;
  return pDevice;
}

void AudioDestroyDevice(cAudioDevice* pDevice) {
  if (!pDevice) return;
  while (!pDevice->m_apVoices.empty()) AudioDestroyVoice(pDevice->m_apVoices.back());
  // The voices are already gone here, as deleting their sources and buffers needs the context
  // current. The context is then released as current before it is destroyed.
  if (pDevice->m_pAlContext) {
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(pDevice->m_pAlContext);
  }
  if (pDevice->m_pAlDevice) alcCloseDevice(pDevice->m_pAlDevice);
  delete pDevice;
}

bool AudioDeviceIsSilent(const cAudioDevice* pDevice) { return !pDevice || pDevice->m_bSilent; }

cAudioVoice* AudioCreateSourceVoice(cAudioDevice* pDevice, const cWaveFormat& format, f32 maxFrequencyRatio,
                                    tAudioStreamEndFn pOnStreamEnd, void* pContext) {
  if (!pDevice) return nullptr;
  if (format.m_nFormatTag != AUDIO_FORMAT_PCM) return nullptr;
  if (format.m_nChannels != 1 && format.m_nChannels != 2) return nullptr;
  if (format.m_nBitsPerSample != 8 && format.m_nBitsPerSample != 16) return nullptr;
  if (format.m_nSamplesPerSec < 1000 || format.m_nSamplesPerSec > 192000) return nullptr;
  // Stereo 16-bit gives 2 * 16 / 8 = 4 bytes a frame. The check also guarantees a nonzero divisor
  // when AudioSubmitBuffer counts frames.
  if (format.m_nBlockAlign != format.m_nChannels * format.m_nBitsPerSample / 8) return nullptr;
  cAudioVoice* pVoice = new cAudioVoice;
  pVoice->m_pDevice = pDevice;
  pVoice->m_Format = format;
  pVoice->m_fMaxRatio = std::clamp(maxFrequencyRatio, AUDIO_MIN_FREQUENCY_RATIO, AUDIO_MAX_FREQUENCY_RATIO);
  pVoice->m_pOnStreamEnd = pOnStreamEnd;
  pVoice->m_pContext = pContext;
  pVoice->m_nMeasuredAtMs = pVoice->NowMs();
  if (!pDevice->m_bSilent) {
    // Clears any earlier error, so the check below speaks only for alGenSources.
    alGetError();
    alGenSources(1, &pVoice->m_nAlSource);
    if (alGetError() != AL_NO_ERROR) {
      delete pVoice;
      return nullptr;
    }
    // Every sound of the game is heard at the listener, unpositioned.
    alSourcei(pVoice->m_nAlSource, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(pVoice->m_nAlSource, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcef(pVoice->m_nAlSource, AL_ROLLOFF_FACTOR, 0.0f);
    alSourcef(pVoice->m_nAlSource, AL_GAIN, 1.0f);
  }
  pDevice->m_apVoices.push_back(pVoice);
  return pVoice;
}

void AudioDestroyVoice(cAudioVoice* pVoice) {
  if (!pVoice) return;
  cAudioDevice* pDevice = pVoice->m_pDevice;
  auto& voices = pDevice->m_apVoices;
  voices.erase(std::remove(voices.begin(), voices.end(), pVoice), voices.end());
  // The source goes before the region buffers, because OpenAL refuses to delete a buffer still
  // attached to a source. On a silent device the source is 0 and there are no regions.
  if (pVoice->m_nAlSource) {
    alSourceStop(pVoice->m_nAlSource);
    alSourcei(pVoice->m_nAlSource, AL_BUFFER, 0);
    alDeleteSources(1, &pVoice->m_nAlSource);
  }
  for (const cUploadedRegion& r : pVoice->m_aRegions) alDeleteBuffers(1, &r.m_nAlBuffer);
  delete pVoice;
}

void AudioPollStreamEnds(cAudioDevice* pDevice) {
  if (!pDevice) return;
  // A notice may lead its receiver to act on voices, so walk a copy.
  std::vector<cAudioVoice*> voices = pDevice->m_apVoices;
  for (cAudioVoice* pVoice : voices) pVoice->Advance();
}

bool AudioSubmitBuffer(cAudioVoice* pVoice, const cAudioBuffer& buffer, const cAudioPacketTable*) {
  if (!pVoice || !buffer.m_pAudioData) return false;
  const u32 frameBytes = pVoice->m_Format.m_nBlockAlign;
  const u32 totalFrames = buffer.m_nAudioBytes / frameBytes;
  u32 begin = buffer.m_nPlayBegin;
  // A play length of 0 means the rest of the data: begin 100 of 1000 frames gives 900. The next
  // test compares by subtraction, so begin plus length can't overflow.
  u32 length = buffer.m_nPlayLength ? buffer.m_nPlayLength : (totalFrames > begin ? totalFrames - begin : 0);
  if (begin >= totalFrames || length == 0 || length > totalFrames - begin) return false;
  const u8* pData = buffer.m_pAudioData + size_t(begin) * frameBytes;
  const u32 bytes = length * frameBytes;

  // Settles elapsed time before the new entry is queued, otherwise a silent voice would count time
  // from before the submit against it.
  pVoice->Advance();
  const bool bLoopForever = buffer.m_nLoopCount == AUDIO_LOOP_INFINITE;
  // The loop count is the number of repeats after the first play, so 2 queues three copies. An
  // endless loop queues one and relies on AL_LOOPING.
  const u32 copies = bLoopForever ? 1 : buffer.m_nLoopCount + 1;
  const f64 durationMs = f64(length) * 1000.0 / f64(pVoice->m_Format.m_nSamplesPerSec);

  ALuint alBuffer = 0;
  if (!pVoice->m_pDevice->m_bSilent) {
    for (const cUploadedRegion& r : pVoice->m_aRegions) {
      if (r.m_pData == pData && r.m_nBytes == bytes) alBuffer = r.m_nAlBuffer;
    }
    if (!alBuffer) {
      const cWaveFormat& f = pVoice->m_Format;
      const ALenum alFormat = f.m_nChannels == 1 ? (f.m_nBitsPerSample == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16)
                                                 : (f.m_nBitsPerSample == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16);
      alGetError();
      alGenBuffers(1, &alBuffer);
      alBufferData(alBuffer, alFormat, pData, ALsizei(bytes), ALsizei(f.m_nSamplesPerSec));
      if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &alBuffer);
        return false;
      }
      pVoice->m_aRegions.push_back({pData, bytes, alBuffer});
    }
    ALint state = AL_INITIAL;
    alGetSourcei(pVoice->m_nAlSource, AL_SOURCE_STATE, &state);
    // AL_BUFFER may be changed only on a source that isn't playing or paused, hence the state
    // test. The empty queue shows that nothing pending is lost.
    if (state == AL_STOPPED && pVoice->m_aQueue.empty()) alSourcei(pVoice->m_nAlSource, AL_BUFFER, 0);
    for (u32 i = 0; i < copies; ++i) alSourceQueueBuffers(pVoice->m_nAlSource, 1, &alBuffer);
    alSourcei(pVoice->m_nAlSource, AL_LOOPING, bLoopForever ? AL_TRUE : AL_FALSE);
  }
  for (u32 i = 0; i < copies; ++i) {
    // Only the last copy carries the end-of-stream mark, so a repeated sound sends one notice.
    const bool bLast = i + 1 == copies;
    pVoice->m_aQueue.push_back({alBuffer, durationMs, bLast && (buffer.m_nFlags & AUDIO_END_OF_STREAM) != 0});
  }
  pVoice->m_bLooping = bLoopForever;
  // A running voice that had played everything starts on the new buffer at once.
  if (pVoice->m_bRunning && !pVoice->m_pDevice->m_bSilent) {
    ALint state = AL_INITIAL;
    alGetSourcei(pVoice->m_nAlSource, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING) alSourcePlay(pVoice->m_nAlSource);
  }
  return true;
}

bool AudioStartVoice(cAudioVoice* pVoice) {
  if (!pVoice) return false;
  // Credits time to a voice already running. For a stopped one it only moves the measuring point,
  // so the pause isn't counted as play.
  pVoice->Advance();
  pVoice->m_bRunning = true;
  pVoice->m_nMeasuredAtMs = pVoice->NowMs();
  if (!pVoice->m_pDevice->m_bSilent && !pVoice->m_aQueue.empty()) {
    ALint state = AL_INITIAL;
    alGetSourcei(pVoice->m_nAlSource, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING) alSourcePlay(pVoice->m_nAlSource);
  }
  return true;
}

bool AudioStopVoice(cAudioVoice* pVoice) {
  if (!pVoice) return false;
  // Must run while the voice still counts as running, or the time since the last measurement would
  // be lost.
  pVoice->Advance();
  pVoice->m_bRunning = false;
  if (!pVoice->m_pDevice->m_bSilent) {
    ALint state = AL_INITIAL;
    alGetSourcei(pVoice->m_nAlSource, AL_SOURCE_STATE, &state);
    // Pausing rather than stopping keeps the position, so AudioStartVoice resumes where the sound
    // left off.
    if (state == AL_PLAYING) alSourcePause(pVoice->m_nAlSource);
  }
  return true;
}

bool AudioFlushVoice(cAudioVoice* pVoice) {
  if (!pVoice) return false;
  // Buffers that finished before the flush still send their notices. The running mark is left
  // alone, so a started voice plays the next buffer submitted.
  pVoice->Advance();
  // Flushed buffers never reach their end, so they send no notice.
  pVoice->m_aQueue.clear();
  pVoice->m_fHeadPlayedMs = 0.0;
  pVoice->m_bLooping = false;
  if (!pVoice->m_pDevice->m_bSilent) {
    // The source has to be stopped before its buffers can be detached below.
    alSourceStop(pVoice->m_nAlSource);
    alSourcei(pVoice->m_nAlSource, AL_LOOPING, AL_FALSE);
    alSourcei(pVoice->m_nAlSource, AL_BUFFER, 0);
  }
  return true;
}

bool AudioSetVoiceVolume(cAudioVoice* pVoice, f32 volume) {
  if (!pVoice) return false;
  if (!(volume >= 0.0f)) volume = 0.0f;  // also refuses NaN
  pVoice->m_fVolume = volume;
  if (!pVoice->m_pDevice->m_bSilent) alSourcef(pVoice->m_nAlSource, AL_GAIN, volume);
  return true;
}

f32 AudioGetVoiceVolume(const cAudioVoice* pVoice) { return pVoice ? pVoice->m_fVolume : 0.0f; }

bool AudioSetVoiceFrequencyRatio(cAudioVoice* pVoice, f32 ratio) {
  if (!pVoice) return false;
  // NaN is the one value unequal to itself. It becomes 1, the normal speed.
  if (!(ratio == ratio)) ratio = 1.0f;
  // Time already played is charged at the old ratio before the new one is stored.
  pVoice->Advance();
  pVoice->m_fRatio = std::clamp(ratio, AUDIO_MIN_FREQUENCY_RATIO, pVoice->m_fMaxRatio);
  if (!pVoice->m_pDevice->m_bSilent) alSourcef(pVoice->m_nAlSource, AL_PITCH, pVoice->m_fRatio);
  return true;
}

f32 AudioGetVoiceFrequencyRatio(const cAudioVoice* pVoice) { return pVoice ? pVoice->m_fRatio : 1.0f; }

// Not a plain read: Advance may send end-of-stream notices during this call. Repeats of a looped
// buffer count separately, while an endless loop counts as one.
u32 AudioGetBuffersQueued(cAudioVoice* pVoice) {
  if (!pVoice) return 0;
  pVoice->Advance();
  return u32(pVoice->m_aQueue.size());
}

bool AudioIsVoiceRunning(const cAudioVoice* pVoice) { return pVoice && pVoice->m_bRunning; }
