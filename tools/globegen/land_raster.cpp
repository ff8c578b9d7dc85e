// The land raster and its signed distance to the coast.
#include "tools/globegen/land_raster.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

#include "tools/geodata/geodata.h"

namespace landraster {

// Works in two threaded passes with a distance transform between them: the first fills the mask,
// ComputeSignedDistance turns the finished mask into distances, and the second replaces the values
// near the coast. When loading fails or no rings remain, out is left as it was.
bool BuildLandRaster(const std::string& topoJsonPath, uint32_t width, uint32_t height, cLandRaster* out,
                     std::string* error) {
  std::vector<geodata::cGeoFeature> features;
  if (!geodata::LoadTopoJsonFeatures(topoJsonPath, "land", &features, error)) return false;
  std::vector<geodata::cGeoRing> rings = geodata::CollectRings(features);
  geodata::StitchRings(&rings);
  geodata::CleanRings(&rings);
  geodata::cPointInRings inside(rings);
  if (inside.IsEmpty()) {
    *error = topoJsonPath + ": no land rings";
    return false;
  }
  out->width = width;
  out->height = height;
  out->land.assign(size_t(width) * height, 0);
  // hardware_concurrency may return 0 when the count is unknown, so at least one thread is kept.
  const unsigned threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      // Thread t takes rows t, t + threads and so on; no two threads write the same element, so no
      // lock is needed.
      for (uint32_t y = t; y < height; y += threads) {
        // Sampled at the pixel centre: with a height of 180, row 0 lies at latitude 89.5 and row
        // 179 at -89.5.
        const double lat = 90.0 - (y + 0.5) * 180.0 / height;
        for (uint32_t x = 0; x < width; ++x) {
          const double lon = -180.0 + (x + 0.5) * 360.0 / width;
          out->land[size_t(y) * width + x] = inside.Contains(geodata::FromLatLonDegrees(lat, lon)) ? 1 : 0;
        }
      }
    });
  // The transform reads the whole mask, so all rows must be finished first.
  for (std::thread& t : pool) t.join();
  ComputeSignedDistance(out);
  // Near the coast the raster's distance follows its pixel steps; the exact distance to the coast
  // polygons there gives a smooth shore line between the pixels.
  geodata::cEdgeIndex edges(0.01);
  edges.Build(rings);
  const double pxPerRadian = width / (2.0 * 3.14159265358979323846);
  std::vector<std::thread> exact;
  for (unsigned t = 0; t < threads; ++t)
    exact.emplace_back([&, t] {
      for (uint32_t y = t; y < height; y += threads) {
        const double lat = 90.0 - (y + 0.5) * 180.0 / height;
        for (uint32_t x = 0; x < width; ++x) {
          float& d = out->distancePx[size_t(y) * width + x];
          if (std::fabs(d) > 4.0f) continue;
          const double lon = -180.0 + (x + 0.5) * 360.0 / width;
          const geodata::cGeoVector p = geodata::FromLatLonDegrees(lat, lon);
          uint32_t ring, index;
          geodata::cGeoVector nearest;
          // The search reaches 8 pixels, measured at the equator; a pixel with no edge in reach
          // keeps its raster distance.
          if (!edges.FindNearestEdge(p, 8.0 / pxPerRadian, &ring, &index, &nearest)) continue;
          const float exactPx = float(geodata::AngleBetween(p, nearest) * pxPerRadian);
          // The angle carries no sign, so the mask supplies it.
          d = out->land[size_t(y) * width + x] ? exactPx : -exactPx;
        }
      }
    });
  for (std::thread& t : exact) t.join();
  return true;
}

namespace {
// One-dimensional squared distance transform (Felzenszwalb and Huttenlocher).
void Transform1D(const std::vector<float>& f, std::vector<float>* d, std::vector<int>& v, std::vector<float>& z) {
  const int n = int(f.size());
  int k = 0;
  // v lists the roots of the parabolas on the lower envelope and z the borders between them. The
  // caller sizes them to n and n + 1, and n must be at least 1.
  v[0] = 0;
  z[0] = -std::numeric_limits<float>::infinity();
  z[1] = std::numeric_limits<float>::infinity();
  for (int q = 1; q < n; ++q) {
    float s;
    for (;;) {
      const int p = v[k];
      // Where the parabolas rooted at p and q cross: equal heights at p = 0 and q = 2 give 1. A
      // crossing at or before z[k] means p is nowhere lowest, so it is dropped and the one before
      // it is tried.
      s = ((f[q] + float(q) * q) - (f[p] + float(p) * p)) / (2.0f * (q - p));
      if (s <= z[k] && k > 0) {
        --k;
        continue;
      }
      break;
    }
    ++k;
    v[k] = q;
    z[k] = s;
    z[k + 1] = std::numeric_limits<float>::infinity();
  }
  k = 0;
  for (int q = 0; q < n; ++q) {
    while (z[k + 1] < q) ++k;
    const float dq = float(q - v[k]);
    (*d)[q] = dq * dq + f[v[k]];
  }
}

// Squared distance of every pixel to the nearest pixel of the class `target`, longitude wrapping by
// tiling the rows three times.
std::vector<float> SquaredDistanceTo(const cLandRaster& r, uint8_t target) {
  const uint32_t W = r.width, H = r.height;
  const float inf = 1e12f;
  std::vector<float> g(size_t(W) * H);
  {
    // The columns go first, without wrapping; the row pass then adds the squared horizontal offset
    // to these results.
    std::vector<float> f(H), d(H);
    std::vector<int> v(H);
    std::vector<float> z(H + 1);
    for (uint32_t x = 0; x < W; ++x) {
      for (uint32_t y = 0; y < H; ++y) f[y] = r.land[size_t(y) * W + x] == target ? 0.0f : inf;
      Transform1D(f, &d, v, z);
      for (uint32_t y = 0; y < H; ++y) g[size_t(y) * W + x] = d[y];
    }
  }
  std::vector<float> out(size_t(W) * H);
  const uint32_t n = 3 * W;
  std::vector<float> f(n), d(n);
  std::vector<int> v(n);
  std::vector<float> z(n + 1);
  for (uint32_t y = 0; y < H; ++y) {
    for (uint32_t i = 0; i < n; ++i) f[i] = g[size_t(y) * W + (i % W)];
    Transform1D(f, &d, v, z);
    // Only the middle copy is read, so both neighbours across the date line count: with W = 8,
    // column 0 is index 8, one step from column 7 at index 7.
    for (uint32_t x = 0; x < W; ++x) out[size_t(y) * W + x] = d[W + x];
  }
  return out;
}
}  // namespace

void ComputeSignedDistance(cLandRaster* r) {
  const std::vector<float> toWater = SquaredDistanceTo(*r, 0);
  const std::vector<float> toLand = SquaredDistanceTo(*r, 1);
  r->distancePx.assign(r->land.size(), 0.0f);
  // Neighbouring land and water pixels get 0.5 and -0.5. If the other class is absent, the large
  // start value leaves about a million pixels.
  for (size_t i = 0; i < r->land.size(); ++i) {
    // Half a pixel puts the coast between a land and a water pixel.
    if (r->land[i])
      r->distancePx[i] = std::sqrt(toWater[i]) - 0.5f;
    else
      r->distancePx[i] = -(std::sqrt(toLand[i]) - 0.5f);
  }
}

}  // namespace landraster
