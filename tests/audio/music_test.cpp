// The music's track choice and fades and the ambient loops' ramp, on the silent device with fake
// clocks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "campaign/operations.h"
#include "campaign/settings.h"
#include "core/clocks.h"
#include "game/music.h"
#include "interface/frontend.h"
#include "multiplayer/net_game.h"
#include "render/camera_control.h"
#include "render/screen_passes.h"
#include "interface/player_controls.h"
#include "tests/audio/sound_fixtures.h"
#include "world/players.h"
#include "world/units.h"

using namespace sound_fixtures;

namespace {

// Checks the weighted track rotation on its own, then drives the whole music state machine and the
// ambient loops in steps of mostly 100 ms. The engine's state is global, so the Music fixture
// resets it before each test and leaves the music held with the level-start track due. Tests
// change flags such as g_bMusicHeld or g_nFrontendMode, call Tick to move the clocks and run
// UpdateMusic, then read the fades, voices and track numbers. Tick does not step the ambient
// loops, so those tests call StepAmbientLoops or UpdateSounds after it.
TEST(MusicRotation, StartsWithTheDesignedOrderAndKeepsTheWeights) {
  cAudioEngine::InitMusic();
  const i32 first[] = {33, 35, 37, 32, 31, 36, 34};
  for (i32 track : first) EXPECT_EQ(cAudioEngine::ChooseNextTrack(), track);
  // Starts the rotation afresh, so that the seven picks above do not shift the counts. The 602
  // draws below are one full cycle: each track must come up exactly as often as its weight, which
  // means the weights add up to 602.
  cAudioEngine::InitMusic();
  i32 counts[ROTATION_TRACK_COUNT] = {};
  for (i32 i = 0; i < 602; ++i) {
    const i32 track = cAudioEngine::ChooseNextTrack();
    ASSERT_GE(track, 31);
    ASSERT_LE(track, 37);
    counts[track - 31]++;
    i32 sum = 0;
    for (i32 c : g_anTrackCredit) sum += c;
    // The credits must balance after every single pick, not just at the end of the cycle;
    // otherwise a track would slowly gain or lose turns.
    ASSERT_EQ(sum, 0);
  }
  for (i32 i = 0; i < ROTATION_TRACK_COUNT; ++i) EXPECT_EQ(counts[i], g_anTrackWeights[i]) << 31 + i;
}

class Music : public ::testing::Test {
 protected:
  void SetUp() override {
    g_nFakeAudioMs = 1000;
    AudioForceSilentDevice(true, FakeAudioClock);
    g_pAudioDevice = AudioCreateDevice();
    for (i32 id = SOUND_AMBIENT_BATTLE; id <= SOUND_MUSIC_FRONTEND; ++id) {
      // Ten seconds of music each, one second for the ambient loops.
      std::vector<u8> bytes =
          Riff("XWMA", {{"fmt ", PcmFormat(1, 8000, 16)}, {"dpds", PacketTable(1, 16)},
                        {"data", PcmSamples(id >= SOUND_MUSIC_ROTATION_FIRST ? 80000 : 8000)}});
      // The stream reads from the memory of bytes, so it is closed before the vector goes out of
      // scope at the end of the pass.
      FILE* f = fmemopen(bytes.data(), bytes.size(), "rb");
      ASSERT_TRUE(g_aSounds[id].LoadFromFile(f, false));
      std::fclose(f);
    }
    g_GameClock = {};
    g_RealClock = {};
    g_nFrontendMode = FRONTEND_CLOSED;
    g_fMusicVolume = 1.0f;
    g_fEffectsVolume = 1.0f;
    g_fScreenDim = 0.0f;
    g_fCameraZoom = 0.0f;
    g_bOperationWon = g_bPlayingOnForFun = g_bFavouriteNationWon = 0;
    g_bNetworkGameOver = g_bNetGameWon = 0;
    g_nCurrentTrack = -1;
    g_pMusicVoice = g_pFrontendMusicVoice = nullptr;
    g_fMusicFade = 1.0f;
    g_fFrontendMusicFade = 0.0f;
    cAudioEngine::InitMusic();
    // Comes after the loading above, since the loops need both the device and their sounds.
    cAudioEngine::StartAmbientLoops();
    cAudioEngine::OnLevelStart();
  }
  void TearDown() override {
    // Voices go first, then the sounds, then the device, so that each is taken down before what it
    // was made from. The pointers are cleared because they are globals that the next test would
    // otherwise find stale.
    for (cAmbientLoop& loop : g_aAmbientLoops) {
      AudioDestroyVoice(loop.m_pVoice);
      loop.m_pVoice = nullptr;
    }
    for (cSound& s : g_aSounds) s.Release();
    AudioDestroyDevice(g_pAudioDevice);
    g_pAudioDevice = nullptr;
    g_pMusicVoice = g_pFrontendMusicVoice = nullptr;
    AudioForceSilentDevice(false, nullptr);
    g_nFrontendMode = FRONTEND_CLOSED;
  }
  // One tick of 100 ms of real time (and of game time unless the frontend pauses the game).
  static void Tick(u32 ms = 100) {
    g_nFakeAudioMs += ms;
    g_RealClock.Advance(ms);
    // Reads the frontend mode, so a test sets g_nFrontendMode before the tick it should affect.
    // While paused the deltas are zeroed by hand, as the last tick's values would otherwise stay
    // and the game would seem to move on.
    if (IsFrontendPausingGame()) {
      g_GameClock.dtMs = 0;
      g_GameClock.dtSeconds = 0.0f;
    } else {
      g_GameClock.Advance(ms);
    }
    cAudioEngine::UpdateMusic();
  }
  static f32 MusicVolume() { return AudioGetVoiceVolume(g_pMusicVoice); }
  // Starts a rotation track at full fade: the intro has ended and the briefing is over.
  static void PlayRotationTrack() {
    // Both flags are cleared before the first tick, so no level-start track has to fade out first
    // and the rotation's first pick, 33, starts at once.
    g_bMusicHeld = 0;
    g_bLevelStartMusic = 0;
    Tick();
    ASSERT_EQ(g_nCurrentTrack, 33);
    ASSERT_NE(g_pMusicVoice, nullptr);
  }
};

TEST_F(Music, NothingPlaysWhileHeld) {
  for (int i = 0; i < 50; ++i) Tick();
  EXPECT_EQ(g_pMusicVoice, nullptr);
  EXPECT_EQ(g_pFrontendMusicVoice, nullptr);
  g_nFrontendMode = FRONTEND_OPEN_PAUSING;
  for (int i = 0; i < 50; ++i) Tick();
  EXPECT_EQ(g_pFrontendMusicVoice, nullptr);
}

TEST_F(Music, LevelStartTrackThenTheRotation) {
  g_bMusicHeld = 0;  // the end of the intro
  Tick();
  EXPECT_EQ(g_nCurrentTrack, SOUND_MUSIC_LEVEL_START);
  EXPECT_FLOAT_EQ(MusicVolume(), 1.0f);
  g_bLevelStartMusic = 0;  // the briefing is over: the level-start track fades out in 0.5 s
  // The fade falls by 2 per second, which is 0.2 a tick. The fifth tick reaches 0 and, in that
  // same update, starts the rotation track at full fade.
  const f32 fades[] = {0.8f, 0.6f, 0.4f, 0.2f};
  for (f32 fade : fades) {
    Tick();
    EXPECT_EQ(g_nCurrentTrack, SOUND_MUSIC_LEVEL_START);
    EXPECT_NEAR(g_fMusicFade, fade, 1e-5f);
  }
  Tick();
  EXPECT_EQ(g_nCurrentTrack, 33);
  EXPECT_FLOAT_EQ(g_fMusicFade, 1.0f);
}

TEST_F(Music, HoldFadesTheTrackOutAndStartsNone) {
  PlayRotationTrack();
  g_bMusicHeld = 1;
  // Four ticks leave the fade at about 0.2, so the voice still exists; the fifth brings it to 0
  // and the voice is dropped.
  for (int i = 0; i < 4; ++i) Tick();
  EXPECT_NE(g_pMusicVoice, nullptr);
  Tick();
  EXPECT_EQ(g_pMusicVoice, nullptr);
  for (int i = 0; i < 20; ++i) Tick();
  EXPECT_EQ(g_pMusicVoice, nullptr);
}

TEST_F(Music, TrackThatEndsIsFollowedByTheNextOfTheRotation) {
  PlayRotationTrack();
  // A fade left half way with no reason to fade out must climb back to 1 while the track plays.
  g_fMusicFade = 0.5f;
  for (int i = 0; i < 98; ++i) Tick();  // 10 s of music, less the frames already played
  EXPECT_EQ(g_nCurrentTrack, 33);
  // Moves from 9.8 s to 10.1 s of play, past the end of the track, so the second track of the
  // designed order follows.
  Tick(300);
  EXPECT_EQ(g_nCurrentTrack, 35);
  EXPECT_NE(g_pMusicVoice, nullptr);
  EXPECT_FLOAT_EQ(g_fMusicFade, 1.0f);  // it had faded back in
}

TEST_F(Music, VictoryTrackWhileWonAndNotPlayingOn) {
  PlayRotationTrack();
  g_bOperationWon = 1;
  // Five ticks fade the rotation track out; the sixth leaves room for rounding.
  for (int i = 0; i < 6; ++i) Tick();
  EXPECT_EQ(g_nCurrentTrack, SOUND_MUSIC_VICTORY);
  g_bPlayingOnForFun = 1;  // the victory track may play on to its end
  for (int i = 0; i < 10; ++i) Tick();
  EXPECT_EQ(g_nCurrentTrack, SOUND_MUSIC_VICTORY);
  EXPECT_FLOAT_EQ(g_fMusicFade, 1.0f);
}

TEST_F(Music, FavouriteNationWinDoesNotRestartTheTrack) {
  PlayRotationTrack();
  cAudioVoice* pVoice = g_pMusicVoice;
  g_bFavouriteNationWon = 1;
  for (int i = 0; i < 30; ++i) {
    Tick();
    // A restart would show as a new voice or as a dip in the fade, so both are checked on every
    // tick for three seconds.
    ASSERT_EQ(g_pMusicVoice, pVoice);
    ASSERT_FLOAT_EQ(g_fMusicFade, 1.0f);
  }
}

TEST_F(Music, FrontendFadesTheGameTrackOutThenPlaysItsOwn) {
  PlayRotationTrack();
  cAudioVoice* pGame = g_pMusicVoice;
  g_nFrontendMode = FRONTEND_OPEN_PAUSING;
  Tick();
  Tick();
  // The frontend fades the game track by 3 per second, faster than a track change: 0.7, 0.4, 0.1,
  // then 0. It falls although the game clock stands still, so the fade cannot depend on game time.
  EXPECT_NEAR(g_fMusicFade, 0.4f, 1e-5f);
  EXPECT_EQ(g_pFrontendMusicVoice, nullptr);  // the game track is still above 0.3
  Tick();
  EXPECT_NE(g_pFrontendMusicVoice, nullptr);
  EXPECT_FLOAT_EQ(AudioGetVoiceVolume(g_pFrontendMusicVoice), 1.0f);
  // At 0.1 the game track is still audible, so the two tracks overlap for a moment.
  EXPECT_TRUE(AudioIsVoiceRunning(pGame));
  Tick();
  EXPECT_EQ(g_fMusicFade, 0.0f);
  EXPECT_FALSE(AudioIsVoiceRunning(pGame));  // paused in place
  EXPECT_EQ(g_pMusicVoice, pGame);

  // Closed: the frontend track fades out at 2 per second, then the game track resumes and fades in.
  g_nFrontendMode = FRONTEND_CLOSED;
  for (int i = 0; i < 4; ++i) {
    Tick();
    EXPECT_NE(g_pFrontendMusicVoice, nullptr);
    // The game track waits at 0 until the frontend voice is gone, so this way round they do not
    // overlap.
    EXPECT_EQ(g_fMusicFade, 0.0f);
  }
  // 0.5 s, give or take the rounding of five steps of 0.2.
  for (int i = 0; i < 2 && g_pFrontendMusicVoice; ++i) Tick();
  EXPECT_EQ(g_pFrontendMusicVoice, nullptr);
  // The voice resumes in the update that drops the frontend track, and its fade starts to rise
  // only on the next tick.
  EXPECT_TRUE(AudioIsVoiceRunning(pGame));
  Tick();
  EXPECT_NEAR(g_fMusicFade, 0.2f, 1e-5f);
  EXPECT_EQ(g_pMusicVoice, pGame);
  // The same voice and track came back, so opening the frontend did not use up a turn of the
  // rotation.
  EXPECT_EQ(g_nCurrentTrack, 33);
}

TEST_F(Music, FrontendTrackRepeatsWhileTheFrontendIsOpen) {
  g_bMusicHeld = 0;
  g_nFrontendMode = FRONTEND_OPEN_PAUSING;
  for (int i = 0; i < 4; ++i) Tick();
  ASSERT_NE(g_pFrontendMusicVoice, nullptr);
  for (int i = 0; i < 250; ++i) {  // 25 s: the 10 s track plays three times
    Tick();
    ASSERT_NE(g_pFrontendMusicVoice, nullptr);
    // The track must be queued again in the same update that finds it finished, so no tick sees an
    // empty queue.
    ASSERT_EQ(AudioGetBuffersQueued(g_pFrontendMusicVoice), 1u);
  }
}

TEST_F(Music, SaveBlockIsTheLevelStartByte) {
  FILE* f = std::tmpfile();
  g_bLevelStartMusic = 1;
  ASSERT_TRUE(cAudioEngine::SaveMusicState(f));
  EXPECT_EQ(std::ftell(f), 1);
  // Set to the opposite value, so that only the load can bring the 1 back.
  g_bLevelStartMusic = 0;
  std::rewind(f);
  ASSERT_TRUE(cAudioEngine::LoadMusicState(f));
  EXPECT_EQ(g_bLevelStartMusic, 1);
  // The single byte has been read, so a second load meets the end of the file and must report
  // failure.
  EXPECT_FALSE(cAudioEngine::LoadMusicState(f));
  std::fclose(f);
}

TEST_F(Music, AmbientLoopRampsByTheGameClock) {
  const f32 battle[AMBIENT_LOOP_COUNT] = {1.0f, 0.0f, 0.0f};
  cAmbientLoop& loop = g_aAmbientLoops[0];
  ASSERT_NE(loop.m_pVoice, nullptr);
  EXPECT_EQ(AudioGetBuffersQueued(loop.m_pVoice), 1u);
  for (int i = 1; i <= 40; ++i) {
    Tick();
    StepAmbientLoops(battle);
    // The level climbs 0.2 per second of game time, or 0.02 a tick, and reaches 0.8 after 40
    // ticks.
    ASSERT_NEAR(loop.m_fLevel, 0.02f * f32(i), 1e-4f);
  }
  Tick();
  StepAmbientLoops(battle);
  // From 0.8 the gap is not yet under 0.2, so this is an ordinary step; from 0.82 the gap is 0.18
  // and the next step jumps.
  EXPECT_NEAR(loop.m_fLevel, 0.82f, 1e-4f);
  Tick();
  StepAmbientLoops(battle);
  EXPECT_FLOAT_EQ(loop.m_fLevel, 1.0f);  // within 0.2 of the target: it jumps
  EXPECT_FLOAT_EQ(AudioGetVoiceVolume(loop.m_pVoice), 1.0f);
  // The loop never ends; the level end silences it at once.
  for (int i = 0; i < 100; ++i) Tick();
  EXPECT_EQ(AudioGetBuffersQueued(loop.m_pVoice), 1u);
  cAudioEngine::OnLevelEnd();
  EXPECT_EQ(loop.m_fLevel, 0.0f);
  EXPECT_EQ(AudioGetVoiceVolume(loop.m_pVoice), 0.0f);
}

TEST_F(Music, AmbientLoopHoldsWithTheGameClockAndFollowsZoomAndDim) {
  const f32 battle[AMBIENT_LOOP_COUNT] = {1.0f, 1.0f, 1.0f};
  g_nFrontendMode = FRONTEND_OPEN_PAUSING;
  for (int i = 0; i < 20; ++i) {
    Tick();
    StepAmbientLoops(battle);
  }
  // Two seconds of real time passed with no game time, so the ramp has not moved.
  EXPECT_EQ(g_aAmbientLoops[0].m_fLevel, 0.0f);
  g_nFrontendMode = FRONTEND_CLOSED;
  g_fCameraZoom = 5.0f;
  for (int i = 0; i < 10; ++i) {
    Tick();
    StepAmbientLoops(battle);
  }
  // Zoom 5 scales the target to 0.6^5, about 0.078. That is within 0.2 of the starting level, so
  // it is reached in one jump.
  EXPECT_NEAR(g_aAmbientLoops[1].m_fLevel, std::pow(0.6f, 5.0f), 1e-6f);
  g_fCameraZoom = -2.0f;  // closer than 0 does not raise it
  g_fScreenDim = 0.5f;
  for (int i = 0; i < 200; ++i) {
    Tick();
    StepAmbientLoops(battle);
  }
  // The negative zoom counts as 0 and leaves the target at 1, which the dim of 0.5 then halves.
  EXPECT_NEAR(g_aAmbientLoops[2].m_fLevel, 0.5f, 1e-6f);
}

TEST_F(Music, AmbientTargetsFollowTheArmiesNearTheCursor) {
  g_vGlobeCursor[0] = 0.0f;
  g_vGlobeCursor[1] = 0.0f;
  g_vGlobeCursor[2] = 1.0f;
  // The army is handed to no one below, so creating it is what lets UpdateSounds find it.
  // DestroyUnit takes it away again at the end.
  cUnit* pArmy = new cCavalry;
  ASSERT_NE(pArmy, nullptr);
  const struct {
    const char* m_pszName;
    f32 m_fDistance;  // straight-line distance from the cursor
    u8 m_nOwner;
    bool m_bHighlighted;
    f32 m_fTarget;
  } cases[] = {
      {"at the cursor", 0.0f, 2, false, 1.0f},
      {"half the hearing range away", 0.0314159f, 2, false, 0.5f},
      {"beyond the hearing range", 0.07f, 2, false, 0.0f},
      {"the local player's selected army anywhere", 0.5f, u8(g_iLocalPlayer), true, 0.4f},
      {"another player's highlighted army", 0.5f, 2, true, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.m_pszName);
    // Turns the straight-line distance d into the angle 2·asin(d/2), so the army sits on the unit
    // sphere exactly d from the cursor at (0, 0, 1).
    const f32 angle = 2.0f * std::asin(c.m_fDistance / 2.0f);
    pArmy->m_afPosition[0] = std::sin(angle);
    pArmy->m_afPosition[1] = 0.0f;
    pArmy->m_afPosition[2] = std::cos(angle);
    pArmy->m_iBattle = 3;
    pArmy->m_nOwner = c.m_nOwner;
    pArmy->m_nFlagsA = c.m_bHighlighted ? ENTITY_A_HIGHLIGHT : 0;
    // Start within 0.2 of the target, so that one update lands on it.
    g_aAmbientLoops[0].m_fLevel = c.m_fTarget > 0.1f ? c.m_fTarget - 0.1f : 0.1f;
    Tick();
    // Works out the targets from the armies itself and steps the loops towards them. Tick has to
    // come first, because without game time the levels would hold.
    cAudioEngine::UpdateSounds(THREAD_SLOT_MAIN);
    EXPECT_NEAR(g_aAmbientLoops[0].m_fLevel, c.m_fTarget, 1e-4f);
  }
  DestroyUnit(pArmy);
}

}  // namespace
