// City lights: one light per town of the GeoNames table, and for the large cities a scatter of
// lights around them, weighted by population; lights a few kilometres apart are then added up into
// one. world_files.cpp writes them as "data//cityglow"
// (little-endian, no header): u32 count N; N positions, 3 f32 each (unit vectors); N brightness
// values, f32 each; 4 + 16 N bytes in all.
#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <numeric>
#include <sstream>
#include <unordered_map>

#include "tools/worldgen/worldgen.h"

namespace worldgen {

using namespace geodata;

namespace {
constexpr size_t kMaxLights = 40000;
}

// A light's glow spans some 180 km of the globe and the glows add up, so lights a few kilometres
// apart show the same picture as one light of their summed brightness at their brightness-weighted
// centre, for a fraction of the drawing. Brightest first, each light not yet taken gathers those
// within the distance of it that are not taken either.
void MergeNearbyLights(std::vector<cLight>* lights, double withinKm) {
  std::vector<cLight>& in = *lights;
  const double r = withinKm * kKm;  // as a chord of the unit sphere (the angle is tiny)
  if (in.size() < 2 || !(r > 0.0)) return;
  auto cellOf = [r](const cGeoVector& p) {
    return std::array<i64, 3>{i64(std::floor(p.x / r)), i64(std::floor(p.y / r)), i64(std::floor(p.z / r))};
  };
  auto keyOf = [](i64 x, i64 y, i64 z) { return u64(x + (1 << 20)) << 42 | u64(y + (1 << 20)) << 21 | u64(z + (1 << 20)); };
  std::unordered_map<u64, std::vector<u32>> grid;
  for (u32 i = 0; i < in.size(); ++i) {
    const auto c = cellOf(in[i].m_vPos);
    grid[keyOf(c[0], c[1], c[2])].push_back(i);
  }
  std::vector<u32> order(in.size());
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(), [&](u32 a, u32 b) { return in[a].m_fBrightness > in[b].m_fBrightness; });
  std::vector<bool> taken(in.size(), false);
  std::vector<cLight> out;
  for (const u32 seed : order) {
    if (taken[seed]) continue;
    const cGeoVector p = in[seed].m_vPos;
    const auto c = cellOf(p);
    cGeoVector sum{0, 0, 0};
    double brightness = 0.0;
    for (i64 dx = -1; dx <= 1; ++dx)
      for (i64 dy = -1; dy <= 1; ++dy)
        for (i64 dz = -1; dz <= 1; ++dz) {
          const auto it = grid.find(keyOf(c[0] + dx, c[1] + dy, c[2] + dz));
          if (it == grid.end()) continue;
          for (const u32 j : it->second) {
            if (taken[j] || Length(in[j].m_vPos - p) > r) continue;
            taken[j] = true;
            sum = sum + in[j].m_vPos * in[j].m_fBrightness;
            brightness += in[j].m_fBrightness;
          }
        }
    // Lights of no brightness add nothing: one of them keeps its place.
    out.push_back({brightness > 0.0 ? Normalise(sum) : p, float(brightness)});
  }
  in.swap(out);
}

void BuildCityLights(const std::string& citiesTsv, cWorld* world) {
  world->m_aLights.clear();
  std::ifstream in(citiesTsv);
  std::string line;
  u32 seed = 12345;
  auto rnd = [&]() {  // deterministic, independent of the platform's generators
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) / 16777216.0;
  };
  while (std::getline(in, line) && world->m_aLights.size() < kMaxLights) {
    std::stringstream ss(line);
    std::string f[8];
    for (auto& s : f) std::getline(ss, s, '\t');
    if (f[7].empty()) continue;
    const double pop = std::atof(f[5].c_str());
    if (pop < 20000) continue;
    const cGeoVector p = FromLatLonDegrees(std::atof(f[6].c_str()), std::atof(f[7].c_str()));
    const float b = (float)std::min(1.0, 0.25 + 0.2 * std::log10(pop / 20000.0));
    world->m_aLights.push_back({p, b});
    // Large cities spread: one extra light per 250 000 people within a radius growing with size.
    const int extra = (int)std::min(40.0, pop / 250000.0);
    const double radiusKm = 8.0 * std::sqrt(pop / 1e6) + 4.0;
    for (int k = 0; k < extra && world->m_aLights.size() < kMaxLights; ++k) {
      const cGeoVector t1 = Normalise(Cross(std::fabs(p.z) < 0.9 ? cGeoVector{0, 0, 1} : cGeoVector{1, 0, 0}, p));
      const cGeoVector t2 = Cross(p, t1);
      const double a = rnd() * 2 * M_PI, r = std::sqrt(rnd()) * radiusKm * kKm;
      world->m_aLights.push_back({Normalise(p + t1 * (std::cos(a) * r) + t2 * (std::sin(a) * r)), b * 0.6f});
    }
  }
  const size_t made = world->m_aLights.size();
  MergeNearbyLights(&world->m_aLights, kLightMergeKm);
  Progress("city lights: %zu, %zu after adding up those within %.0f km", made, world->m_aLights.size(), kLightMergeKm);
}

}  // namespace worldgen
