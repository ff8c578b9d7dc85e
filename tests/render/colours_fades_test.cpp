// Colours, fades, dimming, interference and the gamma value.
#include <gtest/gtest.h>

#include "render/colours.h"
#include "render/screen_passes.h"
#include "render_test_util.h"

namespace {

// Checks colour helpers and screen fades by calling them directly and reading the globals they
// leave behind, with no device. The fade tests start from InitScreenFades, because the levels
// persist between steps, and then drive StepScreenFades with fixed time steps. Channels compare
// through this helper within 1e-5, since most expected values are decimal fractions.
void ExpectColour(const f32* c, f32 r, f32 g, f32 b, f32 a) {
  EXPECT_NEAR(c[0], r, 1e-5f);
  EXPECT_NEAR(c[1], g, 1e-5f);
  EXPECT_NEAR(c[2], b, 1e-5f);
  EXPECT_NEAR(c[3], a, 1e-5f);
}

// The index is masked to 0 to 15, so 17 gives entry 1 and -1, with all its bits set, gives entry
// 15.
TEST(Colours, PaletteWrapsByLowFourBits) {
  struct Case { i32 index; f32 r, g, b; } cases[] = {
      {0, 1, 0, 0}, {17, 0, 1, 0}, {-1, 0.5f, 0.5f, 0.5f}, {11, 0.5f, 0.5f, 0.25f}, {4, 1, 0.2f, 1}, {14, 0.5f, 0.4f, 0}};
  for (const Case& c : cases) {
    f32 out[4];
    GetPaletteColour(out, c.index);
    SCOPED_TRACE(c.index);
    ExpectColour(out, c.r, c.g, c.b, 1);
  }
}

TEST(Colours, FlickerColoursAtTheEndsOfTheFlicker) {
  SetFlickerColours(0.0f);
  ExpectColour(g_vFlickerGreen, 0.475f, 1, 0.4f, 1);
  ExpectColour(g_vFlickerGreenDim, 0.475f * 0.4f, 0.4f, 0.16f, 0.4f);
  ExpectColour(g_vFlickerOrange, 1, 0.625f, 0.175f, 1);
  SetFlickerColours(0.99999f);
  ExpectColour(g_vFlickerGreen, 1, 1, 1, 1);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(g_vFlickerGreenDim[k], 0.6f, 1e-4f);
}

TEST(Colours, TintsGreyAndLerp) {
  f32 c[4];
  GetTintColourByIndex(c, 3);
  ExpectColour(c, 0.5f, 0.5f, 1, 1);
  GetTintColourByIndex(c, 5);
  ExpectColour(c, 0, 0, 0, 1);
  f32 red[4] = {1, 0, 0, 0.5f};
  // Grey is the mean of the three channels, (1 + 0 + 0) / 3, and alpha keeps its 0.5.
  MakeColourGrey(red);
  ExpectColour(red, 1.0f / 3, 1.0f / 3, 1.0f / 3, 0.5f);
  const f32 black[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1};
  // The factor weighs the first colour: 0.25 of black and 0.75 of white give 0.75.
  LerpColour(c, black, white, 0.25f);
  ExpectColour(c, 0.75f, 0.75f, 0.75f, 1);
}

TEST(ScreenFades, ChannelReachesBlackAndPreviousFollows) {
  InitScreenFades();
  g_aScreenFadeChannels[0].target = 0.0f;
  int frames = 0;
  while (g_aScreenFadeChannels[0].current > 0.0f && frames < 1000) {
    StepScreenFades(0.01f, false);
    ++frames;
  }
  EXPECT_NEAR(frames * 0.01f, 1.0f / 0.7f, 0.011f);
  // The previous level lags one step behind the current one, so it needs one more step to reach 0.
  EXPECT_GT(g_aScreenFadeChannels[0].previous, 0.0f);
  StepScreenFades(0.01f, false);
  EXPECT_EQ(g_aScreenFadeChannels[0].previous, 0.0f);
  EXPECT_EQ(g_fScreenFadeLevel, 0.0f);
  EXPECT_EQ(g_fSceneFadeLevel, 1.0f);
}

TEST(ScreenFades, DimmingTakesOneSecondEachWay) {
  InitScreenFades();
  for (int i = 0; i < 10; ++i) StepScreenFades(0.1f, true);
  EXPECT_NEAR(g_fScreenDim, 1.0f, 1e-5f);
  StepScreenFades(0.5f, true);
  EXPECT_EQ(g_fScreenDim, 1.0f);
  for (int i = 0; i < 10; ++i) StepScreenFades(0.1f, false);
  EXPECT_NEAR(g_fScreenDim, 0.0f, 1e-5f);
  StepScreenFades(0.1f, false);
  EXPECT_EQ(g_fScreenDim, 0.0f);
}

TEST(ScreenFades, InterferenceWindowsAndNuclearStatic) {
  // Windows include their start and exclude their end. After a flash at 50000 alpha falls linearly
  // from 0.2 over 5000, so 52500 gives 0.1.
  struct Case { u32 now, flash; bool window; f32 alpha; } cases[] = {
      {187999, 0, false, 0},    {188000, 0, true, 0},      {199999, 0, true, 0},      {200000, 0, false, 0},
      {388000, 0, true, 0},     {50000, 50000, true, 0.2f}, {52500, 50000, true, 0.1f}, {55000, 50000, false, 0},
      {49999, 50000, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.now);
    EXPECT_EQ(IsInterferenceWindow(c.now, c.flash), c.window);
    EXPECT_NEAR(GetInterferenceAlpha(c.now, c.flash), c.alpha, 1e-5f);
  }
}

// The three points lie on 3.5 - 2.5 * brightness.
TEST(ScreenFades, GammaValueFromBrightness) {
  EXPECT_FLOAT_EQ(GetGammaValue(0.0f), 3.5f);
  EXPECT_FLOAT_EQ(GetGammaValue(0.7f), 1.75f);
  EXPECT_FLOAT_EQ(GetGammaValue(1.0f), 1.0f);
}

}  // namespace
