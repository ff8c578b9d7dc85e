#pragma once
// The info tag of an army, a facility or a unit type on offer: its close-up (or a given texture) as a
// screen tile with flag, flicker and marks, highlight glows, a production ring, and up to four lines
// of small text. Everything is queued for the frame. Main thread only.
#include "core/types.h"

class cUnit;
class cFacility;
class cGpuShaderResourceView;
struct cMiniRender;

enum : u32 {
  INFO_TAG_TEXT_UNDIMMED = 0x1,
  INFO_TAG_FADE_IN_WITH_DIM = 0x2,
  INFO_TAG_NO_NAME = 0x4,
  INFO_TAG_GREYED = 0x8,
  INFO_TAG_NO_STRENGTH = 0x10,
  INFO_TAG_EDGE_BANDS = 0x20,
  INFO_TAG_NO_MARKS = 0x80,
  INFO_TAG_NO_PRICE = 0x100,
};

// x, y: the centre, w, h: half sizes (screen fractions); colour null: the player's; flag -9..-1: the
// player's flag picture, -10 or less: none; strengths below 0: the army's own.
void DrawEntityInfoTag(i32 slot, cUnit* army, cFacility* facility, cMiniRender* view, u8 player, f32 x, f32 y, f32 w,
                       f32 h, const f32* colour, f32 productionDays, i32 flag, f32 strength, f32 cargoStrength,
                       f32 supportedStrength, cGpuShaderResourceView* texture, u8 highlight, f32 alpha, u32 flags);
// The strength text of an army tag: "%3d", or "%3dx%s" with the battle factor when it is 1.1 or more
// or below 1.
void FormatArmyStrengthText(char out[80], i32 strengthPercent, f32 battleFactor);
