#pragma once
// The city lights' glow laid over the globe once (GPU-free): a map in the globe surface's own texture
// coordinates, u = azimuth / 2 pi and v = polar angle / pi (v = 0 at +z, rows top first), that the
// land and water shaders read in place of drawing every light's glow square.
#include <vector>

#include "core/types.h"
#include "render/globe_patches.h"

// A light's glow is round on the globe: exp(-3 r^2) - exp(-3) within its half-size (world units, at
// the globe's radius of 400), r its distance in the light's tangent plane over the half-size; 0 beyond.
constexpr f32 CITY_LIGHT_HALF_SIZE = 5.6f;
f32 CityLightGlow(f32 distance);

// The map's size: a light spans about 18 texels across at the equator, so that its soft round shape
// holds when the camera is closest.
constexpr u32 CITY_GLOW_MAP_WIDTH = 4096, CITY_GLOW_MAP_HEIGHT = 2048;

// At each texel centre of a width x height map, the sum over the lights of brightness x glow there:
// the texel's point on the globe projected into each light's tangent plane, so that the map's stretch
// toward the poles leaves the glows round on the globe. The map wraps at its seam (u = 0 and 1 meet);
// a light over a pole reaches every texel of the rows round it. positions need not be unit vectors.
void BakeCityGlowMap(const f32* positions, const f32* brightness, u32 count, u32 width, u32 height,
                     std::vector<f32>* out);

// A map's mip chain as half floats: level 0 the map itself, each next level the mean of 2 x 2 texels of
// the one before (a side of 1 stays 1), down to 1 x 1; offsets[i] is where level i starts.
void MakeHalfFloatMipChain(const std::vector<f32>& map, u32 width, u32 height, std::vector<u16>* chain,
                           std::vector<size_t>* offsets);

// Which of the globe surface's patches (12 degrees of azimuth x 12 of polar angle, as their meshes'
// texture coordinates cover the map) hold any glow within margin texels of them (what the filter and
// the first mip levels read from beside a patch), across the map's seam.
void FindCityGlowPatches(const std::vector<f32>& map, u32 width, u32 height, u32 margin,
                         u8 out[GLOBE_PATCHES_X][GLOBE_PATCHES_Y]);
