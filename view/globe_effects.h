#pragma once
// Effects drawn on the globe: the nation highlight sweep, bridges, city lights, nuclear explosions
// and the air-range rings.
#include "core/types.h"

class cEntity;

// The nation sweep: eight queued players (-1 empty) with a sound and a colour each, and the running one.
struct cNationSweepQueue {
  i32 players[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  i32 sounds[8] = {};
  f32 colours[8][4] = {};
  i32 player = -1;
  i32 sound = 0;
  f32 colour[4] = {};
  i32 countdownMs = 0;
};
extern cNationSweepQueue g_NationSweepQueue;
void ResetNationHighlightQueue();
void DrawNationSweepMarker(const cEntity* entity, bool army, i32 type, f32 lowestZ, f32 range, f32 frontier,
                           f32 previousFrontier, i32 slot);
void RenderNationHighlightSweep(i32 iThreadSlot);
void RenderBridges(i32 iThreadSlot);
// Reads "data//cityglow"; a missing file leaves no lights, a malformed one is refused (named on
// standard error) and leaves none.
void LoadCityGlow(const char* path = "data//cityglow");
u32 GetCityLightCount();
// Culls and sizes this frame's city lights and, when they are to be drawn smaller, draws them into their
// picture: an off-screen picture only (nothing in the scene changes), leaving the scene's targets bound
// and the default states. Called early in the frame's render, so that the picture has long been drawn
// when RenderCityGlow adds it. RenderCityGlow uses what this made while the camera, the sun, the
// flicker, the lights and the screen stay as they were, and does it all itself otherwise.
void DrawCityGlowPicture();
// The city lights into the scene: straight, or their picture added over the screen cells they touch.
void RenderCityGlow(i32 iThreadSlot);
// The grid (pixels) whose cells the lights touch the pass adding their picture covers; 0: one
// rectangle over all the lights. 32 unless set.
void SetCityGlowCellSize(u32 pixels);
// The size the city lights are drawn at, as a divisor of the screen's: 1 straight into the scene, 2, 4
// or 8 into a picture that size which is then added onto the scene. From the fragments the lights would
// shade at full size and the median half-size (pixels) of one light on the screen.
i32 ChooseCityGlowScale(f64 fragments, f32 medianHalfSize);
// The divisor the last RenderCityGlow used (0: it drew no light); a divisor of 1, 2, 4 or 8 set here is
// used instead of the chosen one (0 or any other value: chosen again).
i32 GetCityGlowScale();
void SetCityGlowScaleOverride(i32 scale);
// Releases the lights' pictures (made again when next needed).
void CityGlow_OnD3D10DestroyDevice();
// Draws this frame's explosion list and empties it.
void DrawNuclearExplosions(i32 iThreadSlot);
void DrawNuclearExplosion(f32 x, f32 y, f32 z, f32 size, i32 iThreadSlot);
// 0 to 1 and back every 2048 ms of game time.
f32 GetNuclearBlinkPhase();
// White x phase + red x (1 - phase): red at 1536 ms (mod 2048), white at 512.
void GetNuclearBlinkColour(f32 out[4]);
void UpdateAirRangeRings(i32 iThreadSlot);
void DrawAirRangeOutline(u8 player, bool bombers, const f32 colour[4], f32 radiusScale, f32 width, i32 iThreadSlot);
void DrawRangeArc(f32 from, f32 to, const f32 a[3], const f32 b[3], const f32 centre[3], f32 radius, bool bombers,
                  const f32 colour[4], f32 radiusScale, f32 width, i32 iThreadSlot, i32 segmentsPerTurn);
void DrawCarrierBaseRings(i32 iThreadSlot);
void DrawAirstripBaseRings(i32 iThreadSlot);
// Bases and arcs beyond the outline's 128 each, dropped and counted.
extern u32 g_nAirRangeDrops;
