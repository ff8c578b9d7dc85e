#include "interface/intro.h"

#include "core/clocks.h"
#include "input/gamepad.h"
#include "interface/hud.h"
#include "render/camera_control.h"
#include "render/screen_passes.h"

u8 g_bIntroActive = 0;

// Until the intro is built it ends at once, so nothing waits on it.
void StartIntro() { g_bIntroActive = 0; }
void PrepareIntroAtLevelStart(i32) {}
void UpdateIntro(i32) {}

void EndIntro() {
  g_bIdleDriftAllowed = 1;
  g_fCameraZoomSpeed = 1.0f;
  g_aScreenFadeChannels[FADE_CHANNEL_INTRO].target = 1.0f;
  g_aScreenFadeChannels[FADE_CHANNEL_INTRO].speed = 3.0f;
  g_bIntroActive = 0;
  g_bHideFunds = 0;
  g_bHideDate = 0;
  g_bInputLocked = 0;
  g_nPadActivityTime = g_RealClock.timeMs;
}
