#pragma once
// The game's sounds: the 41 sounds of the sound table, each loaded whole at initialisation from its
// scrambled twin file, each with up to ten voices sounding at once; fire-and-forget playback by id,
// eight slots of sounds delayed on the game clock; music and the ambient loops (the game's) use the
// same records. Main thread only; a missing device or sound makes every call a quiet no-op.
#include <atomic>
#include <cstdio>

#include "audio/sound_table.h"
#include "core/types.h"
#include "platform/audio/audio.h"

enum : i32 {
  SOUND_VOICE_COUNT = 10,
  SCHEDULED_SOUND_COUNT = 8,
  LOOP_VOICE_COUNT = 4,
  WAVE_FORMAT_BYTES = 40,
};

// Clears the busy byte of its voice when the voice's buffer has played to its end.
struct cVoiceCallback {
  std::atomic<u8>* m_pBusy;
  static void OnStreamEnd(void* pContext);
};

class cSound {
 public:
  u8* m_pData = nullptr;         // body of "data", unscrambled
  u32* m_pPacketTable = nullptr;  // body of "dpds" for xWMA files
  u8 m_abWaveFormat[WAVE_FORMAT_BYTES] = {};
  u32 m_nWaveFormatBytes = 0;
  cAudioBuffer m_Buffer = {};
  cAudioPacketTable m_Wma = {};
  cAudioPacketTable* m_pWma = nullptr;
  cAudioVoice* m_apVoices[SOUND_VOICE_COUNT] = {};
  cVoiceCallback m_aCallbacks[SOUND_VOICE_COUNT] = {};
  std::atomic<u8> m_abBusy[SOUND_VOICE_COUNT] = {};

  cSound() = default;
  cSound(const cSound&) = delete;
  cSound& operator=(const cSound&) = delete;
  ~cSound() { Release(); }

  bool Load(const char* pPath);
  // Reads an open RIFF "WAVE" or "XWMA" file; bScrambled for a twin. False leaves the sound empty.
  bool LoadFromFile(FILE* pFile, bool bScrambled);
  cAudioVoice* Play(f32 frequencyRatio, f32 volume);
  void FreeVoice(cAudioVoice* pVoice);
  void Release();
  bool IsLoaded() const { return m_pData != nullptr; }
  bool GetWaveFormat(cWaveFormat* pOut) const;
};

struct cScheduledSound {
  i32 m_nSoundId;  // -1 = free slot
  f32 m_fFrequencyRatio;
  f32 m_fVolume;
  u32 m_nDueTime;  // game clock
};

// The last sounds requested of the engine, played or not (tests read it without a device).
struct cRequestedSound {
  i32 m_nSoundId;
  f32 m_fFrequencyRatio;
  f32 m_fVolume;
};
constexpr u32 REQUESTED_SOUND_RECORD = 32;
extern cRequestedSound g_aRequestedSounds[REQUESTED_SOUND_RECORD];
extern u32 g_nRequestedSounds;  // requests since the last clear; the record keeps the last 32
void ClearRequestedSounds();
// How many of the recorded requests asked for the sound.
u32 CountRequestedSound(i32 soundId);

class cAudioEngine {
 public:
  static void Init();
  static void Shutdown();
  static cAudioVoice* PlaySound(i32 soundId, f32 frequencyRatio, f32 volume);
  static i32 ScheduleSound(i32 soundId, u32 delayMs, f32 frequencyRatio, f32 volume);
  static void UpdateScheduledSounds();
  static void StopEngine();
  // A voice of its own that loops a sound forever, started silent, in one of the engine's loop
  // slots (the slot's previous voice is destroyed); the engine stops and destroys it at shutdown.
  static cAudioVoice* StartLoopVoice(i32 slot, i32 soundId);

  // Music and ambient loops: the game's (game/music.cpp), which chooses from the game's state.
  static void InitMusic();
  static void StartAmbientLoops();
  static void OnLevelStart();
  static void OnLevelEnd();
  static void SilenceBattleLoop();
  static void UpdateMusic();
  static void UpdateSounds(i32 iThreadSlot);
  static void UpdateAmbientLoops(i32 iThreadSlot);
  static i32 ChooseNextTrack();
  static bool SaveMusicState(FILE* pFile);
  static bool LoadMusicState(FILE* pFile);
};

extern cAudioDevice* g_pAudioDevice;
extern cSound g_aSounds[SOUND_COUNT];  // one per id of the sound table
extern cScheduledSound g_aScheduledSounds[SCHEDULED_SOUND_COUNT];
extern cAudioVoice* g_apLoopVoices[LOOP_VOICE_COUNT];

// Twin files: the chunk bodies of "data" and "dpds" combined with this byte.
constexpr u8 SOUND_SCRAMBLE_BYTE = 0x5A;

bool FindRiffChunk(FILE* pFile, u32 fourcc, u32* pSize, u32* pDataOffset);
bool ScrambleSoundFile(const char* pPlainPath, const char* pTwinPath);
// The twin's name: the extension of the last path component replaced ("wav" -> "vaw", else "amwx").
bool MakeTwinSoundPath(const char* pPath, char* pOut, u32 outBytes);
