#include "interface/hud.h"

u8 g_bHideFunds = 0;
u8 g_bHideDate = 0;
u8 g_bHideAllianceFlags = 0;
u8 g_bShowBattleDetails = 0;
i32 g_nHudFont = 1;
f32 g_fHudBoxHeight = 0.05f;
u32 g_nHudLineCount = 0;

void ChooseHudFont() {}

void ResetHudOverlay() {
  g_bHideFunds = 0;
  g_bHideDate = 0;
  g_bHideAllianceFlags = 0;
  g_bShowBattleDetails = 0;
}

void ResetHudLineStack() { g_nHudLineCount = 0; }
void DrawHudIconBackground(f32, f32, f32, f32, f32, bool) {}
void UpdateAirRangeDisplay(i32) {}

const cBattleRowLayout g_BattleRowLayout = {0.006f, 0.02f, 0.86f, 0.012f};
