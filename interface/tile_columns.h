#pragma once
// Where the tiles of the HUD's columns stand: armies one below the other, runs of one owner and type
// pushed together when the column would leave the screen, facilities one below the other; every
// placed entity is marked as shown in a HUD panel. Main thread only.
#include "core/types.h"

class cUnit;
class cFacility;

constexpr u8 ARMY_E_ON_ICON_LIST = 0x02;  // flags E: placed by the HUD icon lists

void LayoutArmyTileColumn(cUnit* const armies[], i32 n, f32 x, f32 y, f32 positions[][2], bool shiftAway);
void LayoutFacilityTileColumn(cFacility* const facilities[], i32 n, f32 x, f32 y, f32 positions[][2]);
// Moves every army without the icon-list bit from list to out, keeping both orders.
void SplitOffUnmarkedArmies(cUnit* list[], i32* n, cUnit* out[], i32* nOut);
