#pragma once
// The land shader's shore fix, baked into the day imagery: the imagery's shore and the coast polygons
// can differ by a texel, so at the coast each land texel takes its colour from a little inland, and
// on small islands, which have no inland, imagery that still looks like sea becomes plain land. The
// coast distance is read as the globe's sampler reads land.dds (its snorm8 texels, bilinear, wrapping)
// and the imagery bilinear, at each imagery texel's centre. A land pixel filters the four texels
// around it, so the water texels within one texel of the land take the same fix (else the sea's
// colour would come back at the coast through the filtering); the water pass sees them only as a
// faint tint by the coast. Water farther out is left as it is (the water pass reads the imagery). The steps of the fix are in texels of the two textures: two of
// the distance for its gradient, two and a half of the imagery inland (the land shader drew it with
// land.dds at 4096 x 2048 and world.bmp at 2048 x 1024).
#include <cstdint>
#include <vector>

namespace shorebake {

// A single-channel snorm8 texture (land.dds) and an RGB8 image (world.bmp), rows top first.
struct cSnormPlane {
  uint32_t width = 0, height = 0;
  const std::vector<uint8_t>* texels = nullptr;
};
struct cRgbImage {
  uint32_t width = 0, height = 0;
  const std::vector<uint8_t>* rgb = nullptr;
};

// Bilinear samples with wrapping in both directions, as the GPU filters them: snorm8 as
// max(s / 127, -1), unorm8 as s / 255.
float SampleSnorm(const cSnormPlane& plane, float u, float v);
void SampleRgb(const cRgbImage& image, float u, float v, float out[3]);

// The corrected colour (0..1) of the land at (u, v), the land pixel's old shore fix: true when (u, v)
// is land (a coast distance of 0 or more), false for water (out is then the plain imagery).
bool ShoreAlbedo(const cSnormPlane& coast, const cRgbImage& imagery, float u, float v, float out[3]);

// True for a water texel (x, y) of a width x height imagery that land pixels filter: a texel of the
// distance of 0 or more lies under the square of one imagery texel around its centre.
bool IsShoreWater(const cSnormPlane& coast, uint32_t width, uint32_t height, uint32_t x, uint32_t y);

// Replaces every land texel and shore water texel of the imagery by its corrected colour (read from
// the imagery as it was).
void BakeShore(const cSnormPlane& coast, uint32_t width, uint32_t height, std::vector<uint8_t>* rgb);

}  // namespace shorebake
