#pragma once
// The tiles of armies and facilities on the globe: their geometry and shared helpers, the three tile
// batches that draw up to 16 tiles a call, and the glows, shadows and flag globes the batches and the
// city drawer queue. Main thread only.
#include "core/types.h"
#include "view/meshes.h"

class cUnit;
class cFacility;
class cCity;
class cBaseCam;

// ---- geometry and helpers ----
constexpr f32 TILE_SIZE_ARMY = 0.005f, TILE_SIZE_CITY = 0.0048f, TILE_SIZE_CHILD = 0.0024f, TILE_SIZE_FACILITY = 0.004f;

// z13 = 1.3^zoom: the tile size factor.
f32 GetTileZoomFactor(f32 zoom);
// The lifted position, the north and side half-extent axes on the unit sphere and the world scale. At
// a pole the side axis falls back to a fixed direction.
void ComputeTileAxes(u32 timeMs, const cUnit* army, const cFacility* facility, bool raised, f32 position[3],
                     f32 north[3], f32 side[3], f32* scale);
// The same frame for the batches: normal, side and third axes scaled by the tile's size.
void ComputeTileFrame(i32 slot, const cUnit* army, const cFacility* facility, bool raised, f32 position[3],
                      f32 normal[3], f32 side[3], f32 third[3], f32* scale);
// Whether (x, y) in projected space lies strictly inside the tile's projected quadrilateral.
bool IsPointInTile(u32 timeMs, const cUnit* army, const cFacility* facility, f32 x, f32 y);
bool GetFacilityTileAlpha(const cFacility* facility, f32* alpha, f32* secondAlpha);
f32 ComputeTilePickRadius(f32 eyeHeight);
void FadeOverlappingTiles(i32 count, cUnit* const* armies);
void GetTileDamageFlicker(u16 seed, f32 strength, i16 battle, f32* phase, f32* random, f32* flicker);
// A four-character window of a text, moving one character every 256 ms; texts under four characters
// show whole.
void GetTickerWindow(const char* text, u32 timeMs, bool held, char out[5]);
void DrawTickerText(const char* text, f32 x, f32 y, const f32 colour[4]);
void DrawTickerTextHeld(const char* text, f32 x, f32 y, const f32 colour[4]);
const char* FormatStrengthFactor(f32 factor);
// Formats into a buffer of 50 characters, truncating.
void FormatInfoTagText(char* buffer, const char* format, ...);
void BuildScaledFrameMatrix(f32 m[16], f32 scale, const f32 axisA[3], const f32 position[3], const f32 origin[3],
                            const f32 axisB[3], f32 positionScale);
struct cSpriteVertex;
// One eighth of the square frame between the outer points (x0, y0) and (x1, y1), split at the progress:
// nine vertices (three triangles) per part, filled up to the progress and remaining after it.
void AddRingSegmentQuads(f32 x0, f32 y0, f32 x1, f32 y1, cSpriteVertex* buffer, i32* count, f32 innerAlpha,
                         f32 alphaSlope, bool filled, bool pulse, u32 time);
void DrawRingSegment(f32 x0, f32 y0, f32 x1, f32 y1, cSpriteVertex* buffer, i32* count, f32 innerAlpha, f32 alphaSlope,
                     f32 progress, f32 segmentStart, bool pulse, bool onlyRemaining, u32 time);
// The square progress ring (eight segments clockwise from the top centre) as quad-queue polygons.
void DrawProgressRing(const f32 centre[3], const f32 yAxis[3], const f32 xAxis[3], f32 progress, f32 alpha, u8 nation,
                      bool remainingOnly, i32 layer);
// The flag cell of a flag picture for the tiles: fu, fv, width (add 0.5 to fv for the lower half).
void GetTileFlagCell(i32 picture, f32* fu, f32* fv, f32* fw);
// The player's flag picture (0 when the slot is out of range).
i32 GetPlayerFlagPicture(u8 owner);
// The largest air-range fade of any player this frame (airstrips stay visible while it is shown).
f32 GetMaxAirRangeFade();

// ---- batches (1 to 16 entities each) ----
// An army batch whose close-ups all show one cell (none cross-fading) draws with the one-lookup shader,
// each tile's cell origin moved to the cell it shows; a batch with a tile mid cross-fade draws every
// tile with the two-lookup shader.
void RenderTilesBatch(i32 slot, i32 count, cUnit* const* units, const f32* alphas);
// Whether a close-up's cross-fade (0: the first cell, 1: the second, 0.1 to its right) reads both cells.
bool IsTileCellCrossFading(f32 fade);
// The u of the one cell a close-up shows at a fade of 0 or 1, from its first cell's u.
f32 ShownTileCellU(f32 u, f32 fade);
void RenderTilesFlagOnlyBatch(i32 slot, i32 count, cUnit* const* units, const f32* alphas);
void RenderTilesFacilityBatch(i32 slot, i32 count, cFacility* const* facilities, const f32* alphas);
// The strength colour of an army tile for a battle strength factor at a game time.
void GetTileStrengthColour(f32 factor, u32 timeMs, f32 out[4]);

// ---- glows, shadows and flag globes ----
constexpr u32 TILE_GLOW_CAPACITY = 50, TILE_SHADOW_CAPACITY = 200, FLAG_GLOBE_CAPACITY = 128;
struct cTileGlow {
  f32 colour[4];
  f32 world[16];
  bool facility;
};
struct cTileShadow {
  f32 world[16];
  f32 stackHeight;
};
struct cFlagGlobe {
  f32 position[3];
  u8 owner;
  u8 blink;
  f32 size;
};
extern cTileGlow g_aTileGlowQueue[TILE_GLOW_CAPACITY];
extern cTileShadow g_aTileShadowQueue[TILE_SHADOW_CAPACITY];
extern cFlagGlobe g_aFlagGlobeQueue[FLAG_GLOBE_CAPACITY];
extern u32 g_nTileGlowQueueCount, g_nTileShadowQueueCount, g_nFlagGlobeQueueCount;
extern u32 g_nTileQueueDrops;  // additions refused by a full queue, all three

void QueueTileGlow(const f32 colour[4], const f32 world[16], bool facility);
void QueueTileShadow(const cUnit* army, const f32 world[16]);
void QueueFacilityFlagGlobe(const f32 position[3], const cCity* city, u8 blink);
f32 GetFlagGlobeSize(i32 population);
void ResetTileQueues();
void RenderTileGlows(i32 slot);
void RenderTilesShadowBatch(i32 slot);
void RenderFacilityFlagGlobes(i32 slot);
// A queued flag globe's two spheres, the globe [0] then its shell [1]: world matrix and flag picture
// (the large-cell sphere for pictures under 16, the small-cell one above), the unit-sphere point under
// it and whether it blinks.
struct sFlagGlobeSpheres {
  f32 world[2][16];
  i32 picture[2];
  f32 unit[3];
  bool blink;
};
void GetFlagGlobeSpheres(const cFlagGlobe& globe, const cBaseCam* camera, f32 zoom, sFlagGlobeSpheres* out);
