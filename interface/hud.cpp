#include "interface/hud.h"

u8 g_bHideFunds = 0;
u8 g_bHideDate = 0;
u8 g_bHideAllianceFlags = 0;
u8 g_bShowBattleDetails = 0;
u32 g_nHudLineCount = 0;

void ResetHudOverlay() {
  g_bHideFunds = 0;
  g_bHideDate = 0;
  g_bHideAllianceFlags = 0;
  g_bShowBattleDetails = 0;
}

void ResetHudLineStack() { g_nHudLineCount = 0; }
void DrawHudIconBackground(f32, f32, f32, f32, f32, bool) {}
void UpdateAirRangeDisplay(i32) {}
