#pragma once
// The HUD: its overlay switches, fonts and metrics, the HUD line stack.
#include "core/types.h"

extern u8 g_bHideFunds;
extern u8 g_bHideDate;
extern u8 g_bHideAllianceFlags;
extern u8 g_bShowBattleDetails;
extern i32 g_nHudFont;
extern f32 g_fHudBoxHeight;
extern u32 g_nHudLineCount;

void ChooseHudFont();
void ResetHudOverlay();
void ResetHudLineStack();
void DrawHudIconBackground(f32 x, f32 y, f32 halfWidth, f32 halfHeight, f32 alpha, bool enemy);
