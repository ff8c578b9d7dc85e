#include "game/music.h"

#include <cmath>

#include "core/clocks.h"
#include "core/files.h"
#include "audio/sound_table.h"
#include "render/camera_control.h"
#include "render/screen_passes.h"
#include "campaign/operations.h"
#include "campaign/settings.h"
#include "campaign/tutorial.h"
#include "interface/frontend.h"
#include "interface/player_controls.h"
#include "multiplayer/net_game.h"
#include "world/players.h"
#include "world/units.h"

i32 g_nCurrentTrack = -1;
cAudioVoice* g_pMusicVoice = nullptr;
f32 g_fMusicFade = 1.0f;
cAudioVoice* g_pFrontendMusicVoice = nullptr;
f32 g_fFrontendMusicFade = 0.0f;
u8 g_bMusicHeld = 1;
// g_bLevelStartMusic is kept with the operation runner (campaign/operations.cpp), which clears it when
// the briefing is over, and g_fTutorialMusicScale with the tutorial (campaign/tutorial.cpp), which
// writes it; the music only reads them and sets them at level start and initialisation.
const i32 g_anTrackWeights[ROTATION_TRACK_COUNT] = {86, 89, 104, 39, 101, 85, 98};
i32 g_anTrackCredit[ROTATION_TRACK_COUNT] = {};
cAmbientLoop g_aAmbientLoops[AMBIENT_LOOP_COUNT];

namespace {

constexpr i32 TRACK_WEIGHT_TOTAL = 602;
constexpr i32 FIRST_ROTATION_INDEX = 2;  // the very first track is 33
constexpr f32 FADE_OUT_FOR_FRONTEND = 3.0f;  // per second
constexpr f32 FADE_OUT_FRONTEND_TRACK = 2.0f;
constexpr f32 FADE_OUT_FOR_CHANGE = 4.0f;
constexpr f32 FADE_IN = 2.0f;
constexpr f32 FRONTEND_TRACK_START_FADE = 0.3f;
constexpr f32 AMBIENT_STEP = 0.2f;         // the level's ramp per game second, and the jump distance
constexpr f32 AMBIENT_SELECTED_LEVEL = 0.4f;
constexpr f32 AMBIENT_ZOOM_BASE = 0.6f;
constexpr i32 AMBIENT_SOUNDS[AMBIENT_LOOP_COUNT] = {SOUND_AMBIENT_BATTLE, SOUND_AMBIENT_ARMOR, SOUND_AMBIENT_INFANTRY};

static_assert(86 + 89 + 104 + 39 + 101 + 85 + 98 == TRACK_WEIGHT_TOTAL, "track weights");

// Music voices belong to one of the music sounds; this finds it to give the voice back.
void FreeMusicVoice(cAudioVoice* pVoice) {
  for (i32 id = SOUND_MUSIC_ROTATION_FIRST; id <= SOUND_MUSIC_FRONTEND; ++id) g_aSounds[id].FreeVoice(pVoice);
}

// Stopped, flushed, freed and dropped.
void DropMusicVoice(cAudioVoice*& pVoice) {
  if (!pVoice) return;
  AudioStopVoice(pVoice);
  AudioFlushVoice(pVoice);
  FreeMusicVoice(pVoice);
  pVoice = nullptr;
}

i32 WantedSpecialTrack() {
  if (g_bLevelStartMusic) return SOUND_MUSIC_LEVEL_START;
  if ((g_bOperationWon && !g_bPlayingOnForFun) || (g_bNetworkGameOver && g_bNetGameWon)) return SOUND_MUSIC_VICTORY;
  return -1;
}

// The favourite-nation win has no say here: counting it as a wanted change would restart the track
// every half second while it lasts.
bool IsTrackChangeWanted(i32 wanted) {
  if (wanted >= 0 && wanted != g_nCurrentTrack) return true;
  if (g_bMusicHeld) return true;
  if (wanted < 0 && g_nCurrentTrack == SOUND_MUSIC_LEVEL_START) return true;
  if (wanted < 0 && g_nCurrentTrack == SOUND_MUSIC_VICTORY && !g_bPlayingOnForFun) return true;
  return false;
}

void UpdateMusicWithFrontendOpen(f32 dt, bool bChange) {
  if (g_fMusicFade > 0.0f) {
    g_fMusicFade -= FADE_OUT_FOR_FRONTEND * dt;
    if (g_fMusicFade <= 0.0f) {
      g_fMusicFade = 0.0f;
      AudioStopVoice(g_pMusicVoice);  // paused in place, resumed when the frontend closes
      if (bChange && g_pMusicVoice) {
        DropMusicVoice(g_pMusicVoice);
        g_nCurrentTrack = -1;
      }
    }
  }
  if (!g_pFrontendMusicVoice) {
    if (g_fMusicFade <= FRONTEND_TRACK_START_FADE && !g_bMusicHeld) {
      g_pFrontendMusicVoice = cAudioEngine::PlaySound(SOUND_MUSIC_FRONTEND, 1.0f, g_fMusicVolume);
      g_fFrontendMusicFade = 1.0f;
    }
  } else if (AudioGetBuffersQueued(g_pFrontendMusicVoice) == 0) {
    // The frontend track repeats for as long as the frontend stays open.
    g_pFrontendMusicVoice = cAudioEngine::PlaySound(SOUND_MUSIC_FRONTEND, 1.0f, g_fMusicVolume);
  }
}

void UpdateMusicWithFrontendClosed(f32 dt, i32 wanted, bool bChange) {
  if (g_fFrontendMusicFade > 0.0f) {
    g_fFrontendMusicFade -= FADE_OUT_FRONTEND_TRACK * dt;
    if (g_fFrontendMusicFade <= 0.0f) {
      DropMusicVoice(g_pFrontendMusicVoice);
      if (g_pMusicVoice && !AudioIsVoiceRunning(g_pMusicVoice)) AudioStartVoice(g_pMusicVoice);
      g_fFrontendMusicFade = 0.0f;
    }
    return;
  }
  if (g_pMusicVoice && AudioGetBuffersQueued(g_pMusicVoice) == 0) {
    g_nCurrentTrack = -1;
    g_pMusicVoice = nullptr;
  } else if (g_pMusicVoice && bChange) {
    g_fMusicFade -= FADE_OUT_FOR_CHANGE * dt;
    if (g_fMusicFade <= 0.0f) {
      DropMusicVoice(g_pMusicVoice);
      g_fMusicFade = 1.0f;
    }
  }
  if (!g_pMusicVoice && !g_bMusicHeld) {
    const i32 track = wanted >= 0 ? wanted : cAudioEngine::ChooseNextTrack();
    g_pMusicVoice = cAudioEngine::PlaySound(track, 1.0f, g_fMusicVolume);
    g_nCurrentTrack = track;
  }
  if (g_fMusicFade < 1.0f) g_fMusicFade = std::fmin(g_fMusicFade + FADE_IN * dt, 1.0f);
}

constexpr f32 BATTLE_HEARING_RANGE = 0.06283186f;  // unit-sphere distance: about 400 km
constexpr f32 BATTLE_HEARING_SCALE = 15.915494f;   // 1 / range
constexpr f32 MOVING_HEARING_RANGE = 0.04712389f;  // about 300 km
constexpr f32 MOVING_HEARING_SCALE = 21.22066f;

void RaiseLevel(f32& level, f32 distance, f32 range, f32 scale, bool bSelected) {
  if (distance < range) level = std::fmax(level, 1.0f - distance * scale);
  if (bSelected) level = std::fmax(level, AMBIENT_SELECTED_LEVEL);
}

// The armies near the globe cursor set the loops' target levels: battles for loop 0, armor and
// infantry on the move for loops 1 and 2; the local player's selected armies are heard anywhere.
void GatherAmbientLevels(i32 iThreadSlot, f32 afLevels[AMBIENT_LOOP_COUNT]) {
  for (i32 i = 0; i < AMBIENT_LOOP_COUNT; ++i) afLevels[i] = 0.0f;
  FOR_EACH_LIVE_UNIT(u) {
    const f32 dx = u->m_afPosition[0] - g_vGlobeCursor[0];
    const f32 dy = u->m_afPosition[1] - g_vGlobeCursor[1];
    const f32 dz = u->m_afPosition[2] - g_vGlobeCursor[2];
    const f32 d = std::sqrt(dx * dx + dy * dy + dz * dz);
    const bool bSelected = u->m_nOwner == g_iLocalPlayer && (u->m_nFlagsA & ENTITY_A_HIGHLIGHT) != 0;
    if (u->m_iBattle >= 0) {
      RaiseLevel(afLevels[0], d, BATTLE_HEARING_RANGE, BATTLE_HEARING_SCALE, bSelected);
    } else if ((u->m_nType == UNIT_CAVALRY || u->m_nType == UNIT_INFANTRY) && !u->IsIdle(iThreadSlot)) {
      RaiseLevel(afLevels[u->m_nType == UNIT_CAVALRY ? 1 : 2], d, MOVING_HEARING_RANGE, MOVING_HEARING_SCALE,
                 bSelected);
    }
  }
}

}  // namespace

void cAmbientLoop::Start(i32 soundId) {
  m_nSoundId = soundId;
  m_fLevel = 0.0f;
  m_pVoice = cAudioEngine::StartLoopVoice(i32(this - g_aAmbientLoops), soundId);
}

void cAudioEngine::InitMusic() {
  // The music voices belong to their sounds; a new engine has none playing.
  g_pMusicVoice = nullptr;
  g_pFrontendMusicVoice = nullptr;
  StartAmbientLoops();
  g_bMusicHeld = 1;
  for (i32& credit : g_anTrackCredit) credit = 0;
  g_fTutorialMusicScale = 1.0f;
}

void cAudioEngine::StartAmbientLoops() {
  for (i32 i = 0; i < AMBIENT_LOOP_COUNT; ++i) g_aAmbientLoops[i].Start(AMBIENT_SOUNDS[i]);
}

void cAudioEngine::OnLevelStart() {
  g_bLevelStartMusic = 1;
  DropMusicVoice(g_pMusicVoice);
}

void cAudioEngine::OnLevelEnd() { SilenceBattleLoop(); }

void cAudioEngine::SilenceBattleLoop() {
  g_aAmbientLoops[0].m_fLevel = 0.0f;
  AudioSetVoiceVolume(g_aAmbientLoops[0].m_pVoice, 0.0f);
}

i32 cAudioEngine::ChooseNextTrack() {
  bool bAllZero = true;
  for (i32 i = 0; i < ROTATION_TRACK_COUNT; ++i) {
    if (g_anTrackCredit[i] != 0) bAllZero = false;
    g_anTrackCredit[i] += g_anTrackWeights[i];
  }
  i32 best = FIRST_ROTATION_INDEX;
  if (!bAllZero) {
    best = 0;
    for (i32 i = 1; i < ROTATION_TRACK_COUNT; ++i) {
      if (g_anTrackCredit[i] > g_anTrackCredit[best]) best = i;
    }
  }
  g_anTrackCredit[best] -= TRACK_WEIGHT_TOTAL;
  return SOUND_MUSIC_ROTATION_FIRST + best;
}

void cAudioEngine::UpdateMusic() {
  const f32 dt = g_RealClock.dtSeconds;
  const i32 wanted = WantedSpecialTrack();
  const bool bChange = IsTrackChangeWanted(wanted);
  if (IsFrontendOpen())
    UpdateMusicWithFrontendOpen(dt, bChange);
  else
    UpdateMusicWithFrontendClosed(dt, wanted, bChange);
  AudioSetVoiceVolume(g_pMusicVoice, g_fTutorialMusicScale * g_fMusicVolume * g_fMusicFade);
  AudioSetVoiceVolume(g_pFrontendMusicVoice, g_fFrontendMusicFade * g_fMusicVolume);
}

void cAudioEngine::UpdateSounds(i32 iThreadSlot) {
  UpdateScheduledSounds();
  UpdateAmbientLoops(iThreadSlot);
  AudioPollStreamEnds(g_pAudioDevice);
}

void StepAmbientLoops(const f32 afLevels[AMBIENT_LOOP_COUNT]) {
  const f32 m = (1.0f - g_fScreenDim) * (g_fCameraZoom > 0.0f ? std::pow(AMBIENT_ZOOM_BASE, g_fCameraZoom) : 1.0f);
  for (i32 i = 0; i < AMBIENT_LOOP_COUNT; ++i) {
    cAmbientLoop& loop = g_aAmbientLoops[i];
    const f32 target = m * afLevels[i];
    if (std::fabs(target - loop.m_fLevel) >= AMBIENT_STEP) {
      const f32 step = AMBIENT_STEP * g_GameClock.dtSeconds;
      loop.m_fLevel += target > loop.m_fLevel ? step : -step;
    } else {
      loop.m_fLevel = target;
    }
    AudioSetVoiceVolume(loop.m_pVoice, loop.m_fLevel * g_fEffectsVolume);
  }
}

void cAudioEngine::UpdateAmbientLoops(i32 iThreadSlot) {
  f32 levels[AMBIENT_LOOP_COUNT] = {};
  GatherAmbientLevels(iThreadSlot, levels);
  StepAmbientLoops(levels);
}

bool cAudioEngine::SaveMusicState(FILE* pFile) {
  if (!pFile) return false;
  const u8 b = g_bLevelStartMusic;
  WriteFileBytes(pFile, &b, 1);
  return std::ferror(pFile) == 0;
}

bool cAudioEngine::LoadMusicState(FILE* pFile) {
  if (!pFile) return false;
  u8 b = 0;
  if (ReadFileBytes(pFile, &b, 1) != 1) return false;
  g_bLevelStartMusic = b;
  return true;
}
