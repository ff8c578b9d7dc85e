#pragma once
// Music and the ambient loops: the weighted rotation of the game tracks, the level-start, victory and
// frontend tracks with their fades, and three looping ambient sounds that follow the armies near the
// globe cursor. The functions are members of cAudioEngine (audio/audio_engine.h).
#include "audio/audio_engine.h"
#include "core/types.h"

enum : i32 {
  ROTATION_TRACK_COUNT = 7,
  AMBIENT_LOOP_COUNT = 3,
};

struct cAmbientLoop {
  i32 m_nSoundId = -1;
  f32 m_fLevel = 0.0f;
  cAudioVoice* m_pVoice = nullptr;
  void Start(i32 soundId);
};

extern i32 g_nCurrentTrack;
extern cAudioVoice* g_pMusicVoice;
extern f32 g_fMusicFade;
extern cAudioVoice* g_pFrontendMusicVoice;
extern f32 g_fFrontendMusicFade;
extern u8 g_bLevelStartMusic;
extern u8 g_bMusicHeld;
extern f32 g_fTutorialMusicScale;
extern const i32 g_anTrackWeights[ROTATION_TRACK_COUNT];
extern i32 g_anTrackCredit[ROTATION_TRACK_COUNT];
extern cAmbientLoop g_aAmbientLoops[AMBIENT_LOOP_COUNT];

// The ramp of the three loops toward the given target levels (one per loop, before the zoom and the
// menu dimming); UpdateAmbientLoops gathers the levels from the armies near the globe cursor.
void StepAmbientLoops(const f32 afLevels[AMBIENT_LOOP_COUNT]);
