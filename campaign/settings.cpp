#include "campaign/settings.h"

f32 g_fEffectsVolume = 0.7f;
f32 g_fMusicVolume = 0.4f;
f32 g_fBrightness = 0.7f;
i32 g_nFullScreenWidth = 1600;
i32 g_nFullScreenHeight = 900;
u8 g_bTutorialPaused = 0;
u8 g_bSettingsLoaded = 0;

void SetSettingsDefaults() {
  g_fEffectsVolume = 0.7f;
  g_fMusicVolume = 0.4f;
  g_fBrightness = 0.7f;
  g_nFullScreenWidth = 1600;
  g_nFullScreenHeight = 900;
  g_bTutorialPaused = 0;
}

// The settings file's layout belongs to the save system; until it is built the defaults stand.
void InitSettings() {
  SetSettingsDefaults();
  g_bSettingsLoaded = 0;
}
