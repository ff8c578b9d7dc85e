#pragma once
// What the interface and the world ask of the world view beyond the frame's passes: the info tag of
// one entity and the fading of tiles that overlap within a stack.
#include "core/types.h"

class cUnit;
class cFacility;
class cGpuShaderResourceView;
struct cMiniRender;

// Info tag flags.
enum : u32 {
  INFO_TAG_TEXT_IGNORES_DIMMING = 0x1,  // texts ignore the menu dimming
  INFO_TAG_FADE_IN_WITH_DIMMING = 0x2,  // the tile fades in with the menu dimming instead of out
  INFO_TAG_NO_NAME = 0x4,               // armies
  INFO_TAG_GREYED = 0x8,
  INFO_TAG_NO_STRENGTH = 0x10,
  INFO_TAG_EDGE_BANDS_ONLY = 0x20,
  INFO_TAG_NO_BONUS_MARKS = 0x80,
  INFO_TAG_NO_PRICE = 0x100,            // unit types on offer: no price and build time
};

// Queues the screen tile of an army or a facility (exactly one of them) at (x, y) with half extents
// (halfWidth, halfHeight), all in screen fractions. colour null: the player's colour. productionDays
// below -0.5: not in production. flag: a flag picture, -9 to -1 the player's own, -10 or less none.
// The three strengths below 0 are the entity's own. texture, when given, is shown instead of the
// close-up. highlight bit 0 outline glow, bit 1 pulsing outline.
void DrawEntityInfoTag(i32 iThreadSlot, cUnit* army, cFacility* facility, cMiniRender* view, u8 player, f32 x, f32 y,
                       f32 halfWidth, f32 halfHeight, const f32* colour, f32 productionDays, i32 flag, f32 strength,
                       f32 cargoStrength, f32 supportedStrength, cGpuShaderResourceView* texture, u8 highlight,
                       f32 alpha, u32 flags);

// Sets each listed army's tile alpha: armies lower in a stack fade where a higher one stands close.
void FadeOverlappingTiles(i32 count, cUnit* const* armies);
