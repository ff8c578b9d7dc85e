#pragma once
// The audio stand-in: an engine (one output device) and source voices that play PCM buffers, with
// submit, start, stop (pause in place), flush, frequency ratio, volume, loop forever, the number of
// buffers still queued and a stream-end notice. Notices are delivered by AudioPollStreamEnds on the
// calling (main) thread. When no output device can be opened the engine is silent: every call still
// works and voices play out in real time without sound.
#include "platform/types.h"

enum : u16 { AUDIO_FORMAT_PCM = 1 };

enum : u32 {
  AUDIO_END_OF_STREAM = 0x0040,  // buffer flag: the last buffer of the stream
  AUDIO_LOOP_INFINITE = 255,
};

// The fields of a wave format, already decoded from its little-endian chunk.
struct cWaveFormat {
  u16 m_nFormatTag;
  u16 m_nChannels;
  u32 m_nSamplesPerSec;
  u32 m_nAvgBytesPerSec;
  u16 m_nBlockAlign;
  u16 m_nBitsPerSample;
};

struct cAudioBuffer {
  u32 m_nFlags;
  u32 m_nAudioBytes;
  const u8* m_pAudioData;
  u32 m_nPlayBegin;   // samples; 0 = from the start
  u32 m_nPlayLength;  // samples; 0 = to the end
  u32 m_nLoopBegin;   // samples
  u32 m_nLoopLength;  // samples; 0 = to the end of the played region
  u32 m_nLoopCount;   // 0 = no loop, AUDIO_LOOP_INFINITE = forever
};

// Cumulative decoded byte counts of the packets of a compressed stream; voices play PCM and only
// keep the table with the buffer.
struct cAudioPacketTable {
  const u32* m_pDecodedPacketCumulativeBytes;
  u32 m_nPacketCount;
};

typedef void (*tAudioStreamEndFn)(void* pContext);

struct cAudioDevice;
class cAudioVoice;

constexpr f32 AUDIO_MIN_FREQUENCY_RATIO = 1.0f / 1024.0f;
constexpr f32 AUDIO_MAX_FREQUENCY_RATIO = 2.0f;

// Opens the default output device; never null (a missing device gives a silent engine).
cAudioDevice* AudioCreateDevice();
void AudioDestroyDevice(cAudioDevice* pDevice);
bool AudioDeviceIsSilent(const cAudioDevice* pDevice);
// Makes the next AudioCreateDevice calls silent (tests); clock: the silent voices' time source in
// ms, null for the monotonic clock.
void AudioForceSilentDevice(bool bSilent, u64 (*pClockMs)());

// Null for a format the voices cannot play (only PCM, 8 or 16 bits, mono or stereo).
cAudioVoice* AudioCreateSourceVoice(cAudioDevice* pDevice, const cWaveFormat& format, f32 maxFrequencyRatio,
                                    tAudioStreamEndFn pOnStreamEnd, void* pContext);
void AudioDestroyVoice(cAudioVoice* pVoice);
// Delivers the stream-end notices of voices that played out since the last poll.
void AudioPollStreamEnds(cAudioDevice* pDevice);

// Voice operations; false for a refused call (null voice, bad buffer).
bool AudioSubmitBuffer(cAudioVoice* pVoice, const cAudioBuffer& buffer, const cAudioPacketTable* pPackets);
bool AudioStartVoice(cAudioVoice* pVoice);
bool AudioStopVoice(cAudioVoice* pVoice);  // pauses in place; Start resumes
bool AudioFlushVoice(cAudioVoice* pVoice);  // drops every queued buffer
bool AudioSetVoiceVolume(cAudioVoice* pVoice, f32 volume);
f32 AudioGetVoiceVolume(const cAudioVoice* pVoice);
bool AudioSetVoiceFrequencyRatio(cAudioVoice* pVoice, f32 ratio);  // clamped to 1/1024..max
f32 AudioGetVoiceFrequencyRatio(const cAudioVoice* pVoice);
u32 AudioGetBuffersQueued(cAudioVoice* pVoice);  // buffers not yet played to their end
bool AudioIsVoiceRunning(const cAudioVoice* pVoice);  // started and not stopped
