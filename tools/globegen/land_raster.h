#pragma once
// The land of the globe as an equirectangular raster (column 0 at longitude -180°, row 0 at the north
// pole, pixel centres) from the Natural Earth land polygons, and its signed distance to the coast.
#include <cstdint>
#include <string>
#include <vector>

namespace landraster {

struct cLandRaster {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> land;       // 1 land, 0 water
  std::vector<float> distancePx;  // signed distance to the coast in pixels, positive on land
};

// Reads the TopoJSON land object, stitches the rings and rasterises them.
bool BuildLandRaster(const std::string& topoJsonPath, uint32_t width, uint32_t height, cLandRaster* out,
                     std::string* error);
// Signed distance transform of the mask (exact Euclidean in pixels, wrapping in longitude).
void ComputeSignedDistance(cLandRaster* raster);

}  // namespace landraster
