#pragma once
// What the renderer reads of the rest of the game (clocks, calendar, shell, frontend, tutorial,
// settings, input, random numbers), gathered in one place so that the drawing code names each input
// once.
#include <cstdio>
#include <string>

#include "core/types.h"

class cBaseCam;

namespace render_inputs {

// Opens a data file of the game for reading ("data//cloudfield"); null when it is missing.
std::FILE* OpenGameFile(const char* path);
// The file OpenGameFile opens for a path (absolute; the fixed inputs' data folder in tests).
std::string GameFilePath(const char* path);
void DebugLine(const char* text);

i32 BackBufferWidth();
i32 BackBufferHeight();

f32 GameDeltaSeconds();      // the game clock's frame delta (0 while the frontend holds the clock)
u32 GameTimeMs();
u32 GamePreviousTimeMs();
f32 RealDeltaSeconds();
u32 RealTimeMs();
u32 RealFrameCount();
f32 SmoothedFrameSeconds();

f32 CalendarTimeScale();
f32 CalendarHourOfDay();
f32 CalendarPreviousHour();

f32 TutorialMaskLevel();
f32 TutorialMaskFade();
bool TutorialShowsZoomSkill();
bool IsFrontendOpen();
bool IsFrontendPausingGame();
bool IsIntroRunning();
bool IsOperationSelectionShowing();   // the frontend's current and shown tab are Operation Selection
bool IsNetworkOperationPicked();
bool IsZoomLocked();
bool HoveredFacilityOffersProductChoice();
void GetGlobeCursor(f32 out[3]);
void SetGlobeCursor(const f32 in[3]);
f32 Brightness();
f32 EffectsVolume();
u32 NuclearFlashTime();

f32 PadLeftTrigger();
f32 PadLeftTriggerPrevious();
f32 PadRightTrigger();
f32 PadRightTriggerPrevious();
i32 MouseWheel();
void SetMouseWheel(i32 value);
f32 MouseZoomDrag();
void SetMouseZoomDrag(f32 value);
bool WasPadUsedWithin(u32 ms);
bool WasMouseUsedWithin(u32 ms);
void MarkPadActivityNow();
void PlaySoundEffect(i32 sound);

f32 RandomFloat(f32 lo, f32 hi);
i32 RandomInt(i32 lo, i32 hi);

void NuclearBlinkColour(f32 out[4]);
// The moon's sphere, a world-view mesh: built and released with the device, drawn with DrawMesh.
void CreateMoonSphere();
void ReleaseMoonSphere();
void DrawMoonSphere(const f32 world[16], const cBaseCam* camera);
// The settings' full-screen size: false when no settings were loaded.
bool SavedFullScreenSize(i32* width, i32* height);
void SetSavedFullScreenSize(i32 width, i32 height);
// What a new projection changes above the renderer: the close-ups' view sizes and the HUD font.
void ComputeCloseUpViewSizes();
void ChooseHudFont();
void UpdateWorldLabelScale();
void RenderSmallLabels(i32 labelArgument);

// Fixed inputs for tests: while active, every input above (but the random numbers) comes from here.
struct cFixedInputs {
  bool active = false;
  bool useGameFiles = true;  // false: every data file counts as missing
  const char* dataFolder = nullptr;  // set: data files are taken from this folder
  i32 backBufferWidth = 1024, backBufferHeight = 768;
  f32 gameDeltaSeconds = 0.0f;
  u32 gameTimeMs = 0, gamePreviousTimeMs = 0;
  f32 realDeltaSeconds = 0.0f;
  u32 realTimeMs = 0, realFrameCount = 0;
  f32 smoothedFrameSeconds = 1.0f / 60.0f;
  f32 timeScale = 1.0f, hourOfDay = 0.0f, previousHour = 0.0f;
  f32 tutorialMaskLevel = 0.0f, tutorialMaskFade = 0.0f;
  bool tutorialZoomSkill = false;
  bool frontendOpen = false, frontendPausing = false, introRunning = false;
  bool operationSelection = false, networkOperationPicked = false, zoomLocked = false;
  bool productChoice = false;
  f32 globeCursor[3] = {0.6957847f, -0.0944609f, 0.7120118f};
  f32 brightness = 0.7f, effectsVolume = 1.0f;
  u32 nuclearFlashTime = 0;
  f32 leftTrigger = 0, leftTriggerPrevious = 0, rightTrigger = 0, rightTriggerPrevious = 0;
  i32 mouseWheel = 0;
  f32 mouseZoomDrag = 0.0f;
  bool padUsedRecently = true, mouseUsedRecently = true;
  i32 soundsPlayed[64] = {};
  i32 lastSound = -1;
  i32 smallLabelFlushes = 0;
  f32 nuclearBlink[4] = {1.0f, 0.2f, 0.1f, 1.0f};
};
cFixedInputs& FixedInputs();

}  // namespace render_inputs
