#pragma once
// Effects drawn on the globe: the nation highlight sweep, bridges, city lights, nuclear explosions
// and the air-range rings.
#include "core/types.h"

void ResetNationHighlightQueue();
void RenderNationHighlightSweep(i32 iThreadSlot);
void RenderBridges(i32 iThreadSlot);
// Reads "data//cityglow"; a missing file leaves no lights, a malformed one is refused (named on
// standard error) and leaves none.
void LoadCityGlow(const char* path = "data//cityglow");
u32 GetCityLightCount();
void RenderCityGlow(i32 iThreadSlot);
// Draws this frame's explosion list and empties it.
void DrawNuclearExplosions(i32 iThreadSlot);
// Swings between white and red every 2048 ms of game time.
void GetNuclearBlinkColour(f32 out[4]);
void UpdateAirRangeRings(i32 iThreadSlot);
