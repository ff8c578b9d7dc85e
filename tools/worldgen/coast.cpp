// Coastlines: Natural Earth land at 1:50m, stitched, cleaned, small islands without towns dropped,
// simplified on the sphere to what the map graph holds with room to spare, oriented sea-left.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tools/worldgen/worldgen.h"

namespace worldgen {

using namespace geodata;

void Progress(const char* fmt, ...) {
  std::va_list ap;
  va_start(ap, fmt);
  std::fputs("worldgen: ", stdout);
  std::vfprintf(stdout, fmt, ap);
  std::fputc('\n', stdout);
  // Flushed per message, so that long steps show their progress even when stdout is a pipe or
  // file.
  std::fflush(stdout);
  va_end(ap);
}

u32 RouteUnits(cGeoVector a, cGeoVector b) {
  const double u = std::floor(AngleBetween(a, b) * 20000.0);
  return u < 1.0 ? 1u : (u32)u;
}

namespace {

constexpr size_t kTargetVertices = 20000;
constexpr double kKeepIslandKm2 = 2500.0;  // smaller islands stay only when a town lies on them
constexpr double kKeepLakeKm2 = 100000.0;  // only the Caspian Sea is big enough to be sailed

// Positions of the towns that can save a small island: 150000 people or more, or a capital (PPLC).
// Lines with too few columns are skipped; an unreadable file gives no pins, and then area alone
// decides.
std::vector<cGeoVector> ReadTownPins(const std::string& tsv) {
  std::vector<cGeoVector> pins;
  std::ifstream in(tsv);
  std::string line;
  while (std::getline(in, line)) {
    std::stringstream ss(line);
    std::string id, name, cc, fc, adm, pop, lat, lon;
    std::getline(ss, id, '\t');
    std::getline(ss, name, '\t');
    std::getline(ss, cc, '\t');
    std::getline(ss, fc, '\t');
    std::getline(ss, adm, '\t');
    std::getline(ss, pop, '\t');
    std::getline(ss, lat, '\t');
    std::getline(ss, lon, '\t');
    if (lon.empty()) continue;
    if (std::atol(pop.c_str()) >= 150000 || fc == "PPLC")
      pins.push_back(FromLatLonDegrees(std::atof(lat.c_str()), std::atof(lon.c_str())));
  }
  return pins;
}

}  // namespace

// Fills m_aCountries early but m_aRings only at the very end, so a failed load leaves the old
// rings in place.
bool BuildCoastlines(const std::string& modules, const std::string& citiesTsv, cWorld* world, std::string* error) {
  std::vector<cGeoFeature> land;
  if (!LoadTopoJsonFeatures(modules + "/world-atlas/land-50m.json", "land", &land, error)) return false;
  if (!LoadTopoJsonFeatures(modules + "/world-atlas/countries-50m.json", "countries", &world->m_aCountries,
                            error))
    return false;
  std::vector<cGeoRing> rings = CollectRings(land);
  Progress("coastlines: %zu rings, %zu points from Natural Earth 1:50m", rings.size(), CountRingPoints(rings));
  StitchRings(&rings);
  CleanRings(&rings);
  OrientRings(&rings);
  Progress("coastlines: %zu rings, %zu points after stitching and cleaning", rings.size(),
           CountRingPoints(rings));

  const std::vector<cGeoVector> pins = ReadTownPins(citiesTsv);
  std::vector<cGeoRing> kept;
  for (auto& r : rings) {
    const double area = RingAreaKm2(r);
    // Holes are judged by area alone; the town test is for islands.
    if (r.m_bHole) {
      if (area >= kKeepLakeKm2) kept.push_back(std::move(r));
      continue;
    }
    bool keep = area >= kKeepIslandKm2;
    if (!keep) {
      // Tests a copy of the ring, as r itself may still be moved into kept below.
      cPointInRings inside(std::vector<cGeoRing>{r});
      // The cheap distance check, 0.05 rad or about 320 km from the ring's first point, spares
      // most pins the costlier polygon test.
      for (const auto& p : pins)
        if (AngleBetween(p, r.m_aPoints[0]) < 0.05 && inside.Contains(p)) {
          keep = true;
          break;
        }
    }
    if (keep) kept.push_back(std::move(r));
  }
  rings = std::move(kept);
  Progress("coastlines: %zu rings, %zu points after dropping small islands and lakes", rings.size(),
           CountRingPoints(rings));
  // Runs after the dropping, so that the vertex target is spent on rings that stay.
  SimplifyRings(&rings, kTargetVertices, 4);
  // Float-round the points now, so that every later test sees what the file holds.
  for (auto& r : rings)
    for (auto& p : r.m_aPoints) {
      const float x = (float)p.x, y = (float)p.y, z = (float)p.z;
      // Rounding to float leaves the length slightly off 1, so the point is normalised in double
      // and rounded once more; the result converts to float without further change.
      p = Normalise({x, y, z});
      p = {(double)(float)p.x, (double)(float)p.y, (double)(float)p.z};
    }
  // Simplifying and rounding change the outlines and can make neighbouring points coincide, so
  // cleaning and orientation are repeated on the final points.
  CleanRings(&rings);
  OrientRings(&rings);
  Progress("coastlines: %zu rings, %zu points after simplification", rings.size(), CountRingPoints(rings));
  world->m_aRings = std::move(rings);
  return true;
}

}  // namespace worldgen
