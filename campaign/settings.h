#pragma once
// The player's settings (settings.sav in the save folder) and the command-line settings.
#include <string>

#include "core/types.h"

extern f32 g_fEffectsVolume;
extern f32 g_fMusicVolume;
extern f32 g_fBrightness;
extern i32 g_nFullScreenWidth;
extern i32 g_nFullScreenHeight;
extern u8 g_bTutorialPaused;
extern u8 g_bSettingsLoaded;

// Defaults, then settings.sav when present.
void InitSettings();
void SetSettingsDefaults();
