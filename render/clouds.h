#pragma once
// The clouds: 700 sprites moved, turned and faded by the wind field and painted into one of two cloud
// targets while the other is shown; half of them each frame.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/types.h"

struct sGpuImage;
struct cSpriteVertex;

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
// Writes the sprite quads of one pass of a cloud (1, 2 or 4 copies, each its four corners; its two
// triangles are corners 0 1 2 and 3 2 1); returns the number of quads.
i32 BuildCloudSpriteQuads(const cCloud& cloud, f32 size, f32 rotation, i32 atlasCell, cSpriteVertex* out);
// Moves every cloud by one frame's wind (k = zoom factor × step × 0.2).
void MoveClouds(f32 k);
// The wind-field point of a globe point.
void GlobePointToWindPoint(const f32 position[3], f32* x, f32* y);

// Where a cloud target's picture may reach the levels from which the cloud layers show anything, on a
// coarse grid over the picture's texture coordinates (u = (x + 1) / 2 and v = (1 - y) / 2 of cloud
// space; the picture wraps both ways). A sprite's texel is its atlas texel (at most 1) times its alpha,
// and the sprites blend by their maximum: a sprite marks the cells its quad touches, unless its alpha
// keeps it below the level.
// The low layer's alpha is smoothstep(0.22, 0.85, picture), exactly 0 below it (a picture byte of 56
// or less); the high layer's takes smoothstep(0.35, 0.95, ·) of that, exactly 0 to a byte of 120.
enum : u8 { CLOUD_LEVEL_LOW = 1, CLOUD_LEVEL_HIGH = 2, CLOUD_LEVELS = 3 };
// Kept for each target as it is painted; a picture the game did not paint (the one loaded with the
// target) may hold anything.
class cCloudOccupancy {
 public:
  static constexpr i32 kCells = 128;
  cCloudOccupancy() { Fill(); }
  void Fill();   // every cell may hold clouds
  void Clear();  // a picture cleared to zero
  // One sprite quad as BuildCloudSpriteQuads makes it (centre x, y in cloud space, half diagonal size):
  // the cells it touches within reach of its centre (in halves of its side; below 0 it marks nothing)
  // for the levels given (CLOUD_LEVEL_...).
  void MarkSprite(f32 x, f32 y, f32 size, f32 rotation, f32 reach, u8 levels = CLOUD_LEVELS);
  // The same for both levels at once, each within its own reach (below 0: that level not marked).
  void MarkSpriteLevels(f32 x, f32 y, f32 size, f32 rotation, f32 reachLow, f32 reachHigh);
  // Whether any cell the box of texture coordinates touches (any range: it wraps) is marked for a level.
  bool AnyInBox(f32 u0, f32 v0, f32 u1, f32 v1, u8 levels = CLOUD_LEVELS) const {
    if (!std::isfinite(u0) || !std::isfinite(v0) || !std::isfinite(u1) || !std::isfinite(v1)) return true;
    if (std::fabs(u0) > 1e6f || std::fabs(v0) > 1e6f || std::fabs(u1) > 1e6f || std::fabs(v1) > 1e6f) return true;
    constexpr f32 kN = f32(kCells);
    const i32 i0 = FloorOf(u0 * kN), i1 = std::min(FloorOf(u1 * kN), i0 + kCells - 1);
    const i32 j0 = FloorOf(v0 * kN), j1 = std::min(FloorOf(v1 * kN), j0 + kCells - 1);
    for (i32 j = j0; j <= j1; ++j)
      for (i32 i = i0; i <= i1; ++i)
        if ((m_aCells[Index(i, j)] & levels) != 0) return true;
    return false;
  }
  bool IsMarked(i32 cellX, i32 cellY, u8 levels = CLOUD_LEVELS) const {
    return (m_aCells[Index(cellX, cellY)] & levels) != 0;
  }

 private:
  // std::floor to an integer for |x| below 2^31 (the boxes' coordinates are kept far below).
  static i32 FloorOf(f32 x) {
    const i32 t = i32(x);
    return f32(t) > x ? t - 1 : t;
  }
  static i32 Index(i32 x, i32 y) {
    return (y & (kCells - 1)) * kCells + (x & (kCells - 1));
  }
  u8 m_aCells[kCells * kCells];
};
static_assert((cCloudOccupancy::kCells & (cCloudOccupancy::kCells - 1)) == 0, "the grid wraps by a mask");
// How far from its centre a cloud sprite's quad can paint the level the layers show, from the atlas as
// the sprites sample it: every mip level (the loader's box filter) with the bilinear lookups' texel of
// reach, by the red channel (the layers read it). A sprite paints its atlas texel times its alpha.
class cCloudSpriteReach {
 public:
  static constexpr i32 kAtlasCells = 16, kMaxLevels = 14;
  // The atlas' mips as the loader decodes them (RGBA8, rows top first); false (and no reach known)
  // when it is not a square-celled atlas of at least 4 x 4 texels.
  bool Build(const sGpuImage& atlas);
  bool Built() const { return m_bBuilt; }
  // In halves of the quad's side from its centre (the corners at 1.41); below 0 when the sprite cannot
  // reach the level anywhere; 2 (the whole quad) when nothing is known. size: the quad's half diagonal
  // in cloud space, targetTexels: the painted target's width.
  f32 Reach(i32 atlasCell, f32 size, f32 alpha, u32 targetTexels, u8 level = CLOUD_LEVEL_LOW) const;
  // Both levels' reach at once.
  void ReachLevels(i32 atlasCell, f32 size, f32 alpha, u32 targetTexels, f32* low, f32* high) const;
  // The least atlas byte from which a sprite of alpha may paint a layer's level (256: none).
  static i32 LeastShownTexel(f32 alpha, u8 level = CLOUD_LEVEL_LOW);

 private:
  bool m_bBuilt = false;
  i32 m_nLevels = 0;
  f32 m_fCellTexels = 0.0f;  // level 0 texels across a cell
  f32 m_aReach[kAtlasCells][kMaxLevels][256];  // by the least byte: the farthest reach of the bytes from it up
};
cCloudSpriteReach& GetCloudSpriteReach();
// Reads the sprites' atlas file (a device data path) for their reach; false if it cannot be read.
bool LoadCloudSpriteReach(const char* path);

// The occupancy of cloud target 0 or 1 (the texture-table entries from CLOUD_TEXTURE_FIRST).
cCloudOccupancy& GetCloudOccupancy(i32 target);
