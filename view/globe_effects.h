#pragma once
// Effects drawn on the globe: the nation highlight sweep, bridges, city lights, nuclear explosions
// and the air-range rings.
#include "core/types.h"

class cBaseCam;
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
// standard error) and leaves none. Their glows are laid into their map over the globe when it is
// first needed.
void LoadCityGlow(const char* path = "data//cityglow");
u32 GetCityLightCount();
// How a frame's city lights show: not at all, as glow squares drawn straight into the scene where
// RenderCityGlow stands, or through the globe surface from their map.
enum eCityGlowWay : i32 { CITY_GLOW_NONE, CITY_GLOW_SPRITES, CITY_GLOW_BAKED };
// Culls this frame's city lights and chooses their way; for the map, hands it and the lights'
// strength to the globe surface (nothing is drawn). Called early in the frame's render, before the
// surface is drawn. RenderCityGlow uses what this chose while the camera, the sun, the flicker, the
// lights and the screen stay as they were, and culls again itself otherwise (then always squares).
void ChooseCityGlowForFrame();
// The city lights' squares into the scene, unless the surface showed them this frame.
void RenderCityGlow(i32 iThreadSlot);
// The way for lights whose squares would shade this many fragments.
eCityGlowWay ChooseCityGlowWay(f64 fragments);
// The way the last RenderCityGlow's lights took (none: no light showed); a way set here other than
// none is taken instead of the chosen one.
eCityGlowWay GetCityGlowWay();
void SetCityGlowWayOverride(eCityGlowWay way);
// The city lights that show to a camera (facing it, in the night and touching its view), in the file's
// order: their points and colour values, four floats each, in GetShownCityLights(); returns how many
// and the fragments their squares would shade. byGroups: skipping the groups of lights none of which
// can show (the frame's way); false: every light tested.
u32 CullCityLights(const cBaseCam* cam, f64* fragments, bool byGroups = true);
const f32* GetShownCityLights();
// Releases the lights' map on the device (made again when next needed).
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
