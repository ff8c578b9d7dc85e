#pragma once
// The start-up intro.
#include "core/types.h"

extern u8 g_bIntroActive;

void StartIntro();
void PrepareIntroAtLevelStart(i32 iThreadSlot);
void UpdateIntro(i32 iThreadSlot);
