#include "interface/intro.h"

u8 g_bIntroActive = 0;

// Until the intro is built it ends at once, so nothing waits on it.
void StartIntro() { g_bIntroActive = 0; }
void PrepareIntroAtLevelStart(i32) {}
void UpdateIntro(i32) {}
