#include "interface/hud.h"

#include "interface/least_forms.h"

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

void ResetHudLineStack() {
  g_nHudLineCount = 0;
  ResetHudLineRecord();
}
void DrawHudIconBackground(f32, f32, f32, f32, f32, bool) {}
