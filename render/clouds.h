#pragma once
// The clouds: 700 sprites moved, turned and faded by the wind field and painted into one of two cloud
// targets while the other is shown; half of them each frame.
#include <cstddef>

#include "core/types.h"

enum : i32 {
  CLOUD_COUNT = 700,
  CLOUDS_PER_FRAME = 350,
  CLOUD_PLACEMENT_FILE_BYTES = CLOUD_COUNT * 8,
  CLOUD_TEXTURE_FIRST = 28,  // texture-table entries 28 and 29
};

struct cCloud {
  f32 x, y;  // cloud space -1..1, a torus
  f32 rotation;
  f32 alpha;
  f32 targetAlpha;
  f32 fadeRate;
};

struct cCloudBlast {
  u8 pending;
  f32 position[3];
};

extern cCloud g_aClouds[CLOUD_COUNT];
extern cCloudBlast g_CloudBlast;

void PlaceClouds();
bool LoadCloudPlacement();
// Places the clouds from the file's bytes; false when it does not hold all 700. refused (when given)
// counts the places that are not finite.
bool ApplyCloudPlacement(const u8* bytes, size_t size, i32* refused = nullptr);
// The file's bytes for the given places, x and y of each cloud (the generator writes them).
void EncodeCloudPlacement(const f32 xy[2 * CLOUD_COUNT], u8 out[CLOUD_PLACEMENT_FILE_BYTES]);
void UpdateClouds();
void GetCloudTextureParity(i32* shown, i32* drawn, i32* first, i32* last);
void GetCloudTextureParityForFrame(u32 frame, i32* shown, i32* drawn, i32* first, i32* last);
i32 GetShownCloudTexture();
void ClearCloudsNear(f32 x, f32 y);
void CloudFieldTexture_OnD3D10CreateDevice();
void CloudFieldTexture_OnD3D10DestroyDevice();

// Per-cloud constants.
f32 GetCloudSize(i32 index);
i32 GetCloudPassCount(i32 index);
i32 GetCloudAtlasCell(i32 index, i32 pass);
// Writes the sprite quads of one pass of a cloud (1, 2 or 4 copies × 6 vertices of 10 floats);
// returns the number of quads.
i32 BuildCloudSpriteQuads(const cCloud& cloud, f32 size, f32 rotation, i32 atlasCell, f32* out);
// Moves every cloud by one frame's wind (k = zoom factor × step × 0.2).
void MoveClouds(f32 k);
// The wind-field point of a globe point.
void GlobePointToWindPoint(const f32 position[3], f32* x, f32* y);
