#pragma once
// Services that the player controls use from the world view (tiles, close-ups, the nuclear blink)
// and from automatic shipping, in the least form that keeps the controls playable until those
// modules bring their own.
#include "core/types.h"

class cUnit;
class cFacility;

// Whether the screen point (x, y), -1..1, lies strictly inside the entity's drawn tile.
bool IsPointInTile(u32 timeMs, const cUnit* army, const cFacility* facility, f32 x, f32 y);
bool GetFacilityTileAlpha(const cFacility* facility, f32* alpha, f32* secondAlpha);
// The pick radius in radians for an eye height in world units.
f32 ComputeTilePickRadius(f32 eyeHeight);
void FadeOverlappingTiles(i32 count, cUnit* const armies[]);

// The nuclear blink's size phase, 0 to 1.
f32 GetNuclearBlinkPhase();


struct cMiniRender;
// A close-up from the pool, null when it is exhausted; set-up and priority of a prototype's view.
cMiniRender* AllocMiniRender();
void SetupPrototypeView(cMiniRender* view, cUnit* prototype);
void GrowPrototypeViewPriority(cMiniRender* view);

// The close-up panel sizes the HUD panels lay their tiles out with, in screen fractions.
struct cCloseupPanelMetrics {
  f32 fHalfW, fHalfH, fHalfH14, fHalfH24, fHalfW04, fHalfH04, fHalfH18, fWideW, fWideH, fWideW235, fWideH235;
};
cCloseupPanelMetrics GetCloseupPanelMetrics();

// Fills the text's one placeholder (%s or %d) with the argument, bounded; the text is never used
// as a format.
void FormatTextWithString(char* out, u32 capacity, const char* text, const char* arg);
void FormatTextWithInt(char* out, u32 capacity, const char* text, i32 arg);

// Automatic shipping's confirmation and group membership (no shipping group exists yet).
void ApplyShippingRequest(const f32 point[3], i32 iThreadSlot);
void RemoveUnitsFromShippingGroup(cUnit* const units[], i32 n);
void LeaveShippingGroup(cUnit* unit);
