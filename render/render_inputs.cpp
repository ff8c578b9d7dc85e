// The renderer's view of the rest of the game. Inputs whose owner is not built yet keep a neutral
// value (a closed intro, no tutorial skill on the camera).
#include "render/render_inputs_local.h"

#include <cmath>
#include <string>

#include "campaign/settings.h"
#include "campaign/tutorial.h"
#include "audio/audio_engine.h"
#include "core/clocks.h"
#include "core/debug.h"
#include "core/files.h"
#include "platform/sys/sys.h"
#include "input/gamepad.h"
#include "input/keyboard_mouse.h"
#include "core/math_random.h"
#include "core/shell_state.h"
#include "interface/frontend.h"
#include "interface/hud.h"
#include "interface/intro.h"
#include "interface/player_controls.h"
#include "interface/texts.h"
#include "multiplayer/net_game.h"
#include "render/render_states.h"
#include "view/globe_effects.h"
#include "view/meshes.h"
#include "view/mini_renders.h"
#include "world/calendar.h"
#include "world/nuclear_bases.h"

namespace render_inputs {

namespace {
// Answers the renderer's questions about the game from one of two sources: the live globals and
// functions, or this single set of fixed values. The choice is made anew at each call from the
// active flag, so switching it takes effect at once. Paired setters write to the same source their
// getters read, which keeps a test from disturbing the live cursor or mouse. Some calls go to the
// game in both modes, among them the random numbers, the moon sphere, the saved full-screen size
// and the HUD font.
cFixedInputs s_Fixed;
bool Fixed() { return s_Fixed.active; }
}  // namespace

// Hands out the set itself, not a copy: tests fill it in, turn it on, and later read the recorded
// sounds and label flushes from it.
cFixedInputs& FixedInputs() { return s_Fixed; }

std::string GameFilePath(const char* path) {
  // The folder counts only while the fixed inputs are active; without one, even a test resolves
  // the path as the game does.
  if (Fixed() && s_Fixed.dataFolder != nullptr) return SysNormalisePath((std::string(s_Fixed.dataFolder) + "/" + path).c_str());
  return SysResolveDataPath(path);
}

std::FILE* OpenGameFile(const char* path) {
  // Returns what a missing file would give, before the disk is touched, so callers run their
  // missing-file branch. Otherwise the caller owns the open file and closes it.
  if (Fixed() && !s_Fixed.useGameFiles) return nullptr;
  return std::fopen(GameFilePath(path).c_str(), "rb");
}
// The text goes in as an argument, so a percent sign in it is printed and not read as a format.
void DebugLine(const char* text) { DebugPrint("%s", text); }

// Until the live size is above zero, 1024 by 768 stands in, so the size never comes out as zero or
// negative. Fixed sizes are returned unchecked.
i32 BackBufferWidth() { return Fixed() ? s_Fixed.backBufferWidth : (g_nBackBufferWidth > 0 ? g_nBackBufferWidth : 1024); }
i32 BackBufferHeight() { return Fixed() ? s_Fixed.backBufferHeight : (g_nBackBufferHeight > 0 ? g_nBackBufferHeight : 768); }
f32 GameDeltaSeconds() { return Fixed() ? s_Fixed.gameDeltaSeconds : g_GameClock.dtSeconds; }
u32 GameTimeMs() { return Fixed() ? s_Fixed.gameTimeMs : g_GameClock.timeMs; }
u32 GamePreviousTimeMs() { return Fixed() ? s_Fixed.gamePreviousTimeMs : g_GameClock.prevTimeMs; }
f32 RealDeltaSeconds() { return Fixed() ? s_Fixed.realDeltaSeconds : g_RealClock.dtSeconds; }
u32 RealTimeMs() { return Fixed() ? s_Fixed.realTimeMs : g_RealClock.timeMs; }
u32 RealFrameCount() { return Fixed() ? s_Fixed.realFrameCount : g_RealClock.frameCount; }
f32 SmoothedFrameSeconds() { return Fixed() ? s_Fixed.smoothedFrameSeconds : g_fSmoothedFrameTime; }
f32 CalendarTimeScale() { return Fixed() ? s_Fixed.timeScale : g_Calendar.m_fTimeScale; }
f32 CalendarHourOfDay() { return Fixed() ? s_Fixed.hourOfDay : g_Calendar.m_fHour; }
f32 CalendarPreviousHour() { return Fixed() ? s_Fixed.previousHour : g_Calendar.m_fPrevHour; }
f32 TutorialMaskLevel() { return Fixed() ? s_Fixed.tutorialMaskLevel : g_fTutorialMaskLevel; }
f32 TutorialMaskFade() { return Fixed() ? s_Fixed.tutorialMaskFade : g_fTutorialMaskFade; }
bool TutorialShowsZoomSkill() { return Fixed() ? s_Fixed.tutorialZoomSkill : g_nCurrentSkill == SKILL_ZOOM_IN_AND_OUT; }
// The leading :: reaches the game's function of the same name. Without it the call would find this
// one and recurse without end; the other wrappers that share a name need it too.
bool IsFrontendOpen() { return Fixed() ? s_Fixed.frontendOpen : ::IsFrontendOpen(); }
bool IsFrontendPausingGame() { return Fixed() ? s_Fixed.frontendPausing : ::IsFrontendPausingGame(); }
bool IsIntroRunning() { return Fixed() ? s_Fixed.introRunning : g_bIntroActive != 0; }
bool IsOperationSelectionShowing() {
  return Fixed() ? s_Fixed.operationSelection : ::IsOperationSelectionShowing();
}
// Operation 0 counts as picked; only negative values mean none.
bool IsNetworkOperationPicked() { return Fixed() ? s_Fixed.networkOperationPicked : g_NetGameOperation >= 0; }
// Only bit 1 of the lock mask matters here: a mask of 5 leaves the zoom free, while 6 locks it.
bool IsZoomLocked() { return Fixed() ? s_Fixed.zoomLocked : (g_nControlLocks & 0x2u) != 0; }
bool HoveredFacilityOffersProductChoice() {
  return Fixed() ? s_Fixed.productChoice : ::HoveredFacilityOffersProductChoice(0);
}
void GetGlobeCursor(f32 out[3]) {
  const f32* c = Fixed() ? s_Fixed.globeCursor : g_vGlobeCursor;
  for (int i = 0; i < 3; ++i) out[i] = c[i];
}
void SetGlobeCursor(const f32 in[3]) {
  // Picks the same array that GetGlobeCursor reads, so a value set here is read back in either
  // mode.
  f32* c = Fixed() ? s_Fixed.globeCursor : g_vGlobeCursor;
  for (int i = 0; i < 3; ++i) c[i] = in[i];
}
f32 Brightness() { return Fixed() ? s_Fixed.brightness : g_fBrightness; }
f32 EffectsVolume() { return Fixed() ? s_Fixed.effectsVolume : g_fEffectsVolume; }
u32 NuclearFlashTime() { return Fixed() ? s_Fixed.nuclearFlashTime : g_nNuclearFlashTime; }
f32 PadLeftTrigger() { return Fixed() ? s_Fixed.leftTrigger : GetLeftTrigger(false); }
f32 PadLeftTriggerPrevious() { return Fixed() ? s_Fixed.leftTriggerPrevious : GetLeftTrigger(true); }
f32 PadRightTrigger() { return Fixed() ? s_Fixed.rightTrigger : GetRightTrigger(false); }
f32 PadRightTriggerPrevious() { return Fixed() ? s_Fixed.rightTriggerPrevious : GetRightTrigger(true); }
i32 MouseWheel() { return Fixed() ? s_Fixed.mouseWheel : g_nMouseWheel; }
// Both branches are variables of one type, so the conditional yields the variable itself and the
// assignment lands in the chosen one.
void SetMouseWheel(i32 value) { (Fixed() ? s_Fixed.mouseWheel : g_nMouseWheel) = value; }
f32 MouseZoomDrag() { return Fixed() ? s_Fixed.mouseZoomDrag : g_fMouseZoomDrag; }
void SetMouseZoomDrag(f32 value) { (Fixed() ? s_Fixed.mouseZoomDrag : g_fMouseZoomDrag) = value; }
// With fixed inputs the window is ignored: the flag answers alike for 1 ms and for a minute.
bool WasPadUsedWithin(u32 ms) { return Fixed() ? s_Fixed.padUsedRecently : ::WasPadUsedWithin(ms); }
bool WasMouseUsedWithin(u32 ms) { return Fixed() ? s_Fixed.mouseUsedRecently : ::WasMouseUsedWithin(ms); }
void MarkPadActivityNow() {
  if (Fixed())
    s_Fixed.padUsedRecently = true;
  else
    g_nPadActivityTime = g_RealClock.timeMs;
}
void PlaySoundEffect(i32 sound) {
  if (Fixed()) {
    // Guards the 64 counters. Sound 70 is not counted but still becomes lastSound.
    if (sound >= 0 && sound < 64) s_Fixed.soundsPlayed[sound]++;
    s_Fixed.lastSound = sound;
    return;
  }
  cAudioEngine::PlaySound(sound, 1.0f, g_fEffectsVolume);
}

f32 RandomFloat(f32 lo, f32 hi) { return ::RandomFloat(lo, hi); }
i32 RandomInt(i32 lo, i32 hi) { return ::RandomInt(lo, hi); }

void NuclearBlinkColour(f32 out[4]) {
  if (Fixed()) {
    for (int i = 0; i < 4; ++i) out[i] = s_Fixed.nuclearBlink[i];
    return;
  }
  GetNuclearBlinkColour(out);
}

void CreateMoonSphere() { MoonSphere_OnD3D10CreateDevice(cRenderStates::m_pDevice); }
void ReleaseMoonSphere() { MoonSphere_OnD3D10DestroyDevice(); }
void DrawMoonSphere(const f32 world[16], const cBaseCam* camera) { DrawMesh(world, camera, &g_MoonMesh, 1.0f); }
void UpdateWorldLabelScale() {
  // The live label scale is left as it was while the fixed inputs are active.
  if (!Fixed()) ::UpdateWorldLabelScale();
}
void RenderSmallLabels(i32 labelArgument) {
  // Counts the call in place of drawing, so a test can check how often the labels were flushed;
  // the live queue is not emptied.
  if (Fixed()) {
    s_Fixed.smallLabelFlushes++;
    return;
  }
  ::RenderSmallLabels(labelArgument);
  g_nSmallLabelCount = 0;  // the flush empties the label queue
}

bool SavedFullScreenSize(i32* width, i32* height) {
  // The outputs are left untouched here, so the caller reads them only after a true result.
  if (!g_bSettingsLoaded) return false;
  *width = g_nFullScreenWidth;
  *height = g_nFullScreenHeight;
  return true;
}
void SetSavedFullScreenSize(i32 width, i32 height) {
  // Stores the size without marking the settings as loaded, so SavedFullScreenSize can still
  // return false afterwards.
  g_nFullScreenWidth = width;
  g_nFullScreenHeight = height;
}
void ComputeCloseUpViewSizes() { ComputeMiniRenderViewSizes(); }
void ChooseHudFont() { ::ChooseHudFont(); }

}  // namespace render_inputs
