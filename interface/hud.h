#pragma once
// The HUD: its overlay switches, fonts and metrics, the HUD line stack and the air-range display.
#include "core/types.h"
#include "interface/fonts.h"

extern u8 g_bHideFunds;
extern u8 g_bHideDate;
extern u8 g_bHideAllianceFlags;
extern u8 g_bShowBattleDetails;
extern u32 g_nHudLineCount;

void ResetHudOverlay();
void ResetHudLineStack();
void DrawHudIconBackground(f32 x, f32 y, f32 halfWidth, f32 halfHeight, f32 alpha, bool enemy);
void UpdateAirRangeDisplay(i32 iThreadSlot);
