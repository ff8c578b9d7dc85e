#pragma once
// The HUD: its overlay switches, fonts and metrics, the HUD line stack and the air-range display.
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
void UpdateAirRangeDisplay(i32 iThreadSlot);

// The side panel's battle rows, in screen fractions: stack spacing, gap between owners, the first
// row's line (rows rise above it) and the margin between rows.
struct cBattleRowLayout {
  f32 m_fStackSpacing;
  f32 m_fOwnerGap;
  f32 m_fRowTop;
  f32 m_fRowMargin;
};
extern const cBattleRowLayout g_BattleRowLayout;
