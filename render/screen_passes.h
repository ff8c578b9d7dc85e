#pragma once
// The full-screen effects of the frame: three fade channels, the menu dimming, the sun's glare, the
// interference and the gamma pass into the back buffer.
#include "core/types.h"

struct cFadeChannel {
  f32 previous;  // the current value of the frame before
  f32 current;   // 1 no fade, 0 black
  f32 target;
  f32 speed;     // per second of real time
};

enum : i32 {
  FADE_CHANNEL_OPERATION = 0,
  FADE_CHANNEL_LOAD = 1,
  FADE_CHANNEL_INTRO = 2,
  FADE_CHANNEL_COUNT = 3,
};

extern cFadeChannel g_aScreenFadeChannels[FADE_CHANNEL_COUNT];
extern f32 g_fScreenFadeLevel;
extern f32 g_fSceneFadeLevel;
extern f32 g_fScreenDim;
extern const f32 g_afFlickerBySecond[16];

void InitScreenFades();
void ResetScreenDim();
void UpdateScreenFades();
// One fade step of dt real seconds with the frontend open or closed (UpdateScreenFades passes the
// frame's).
void StepScreenFades(f32 dt, bool frontendOpen);
void RenderSceneFade();
void RenderScreenDim();
void RenderSunGlareDim();
void RenderInterference();
void RenderScreenFade();
void RenderGammaCorrection();
void RenderFadeQuad(f32 level);
void RenderScanlineSweep();
void RenderWhiteNoise(f32 alpha);

// The interference's static alpha at a game time (0: none), and the gamma value for a brightness.
f32 GetInterferenceAlpha(u32 nowMs, u32 nuclearFlashTime);
bool IsInterferenceWindow(u32 nowMs, u32 nuclearFlashTime);
f32 GetGammaValue(f32 brightness);
