// City lights: one light per town of the GeoNames table, and for the large cities a scatter of
// lights around them, weighted by population. world_files.cpp writes them as "data//cityglow"
// (little-endian, no header): u32 count N; N positions, 3 f32 each (unit vectors); N brightness
// values, f32 each; 4 + 16 N bytes in all.
#include <cmath>
#include <fstream>
#include <sstream>

#include "tools/worldgen/worldgen.h"

namespace worldgen {

using namespace geodata;

namespace {
constexpr size_t kMaxLights = 40000;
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
  Progress("city lights: %zu", world->m_aLights.size());
}

}  // namespace worldgen
