#pragma once
// The start-up intro.
#include "core/types.h"

extern u8 g_bIntroActive;

void StartIntro();
void PrepareIntroAtLevelStart(i32 iThreadSlot);
void UpdateIntro(i32 iThreadSlot);
// Ends the intro (skipped or at its natural end): the cursor, the idle swing, the HUD and the input
// come back and the globe fades in.
void EndIntro();
