// telvaro-route: whether a land route and a sea route exist between two places, with their lengths
// and waypoints, found by the game's own route finder on the generated data files.
// Usage: telvaro-route [--data <folder>] <place> <place>
//   a place is a city name of world.fac ("New York") or latitude,longitude in degrees ("40.7,-74").
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/globe_mapping.h"
#include "navigation/map_graph.h"
#include "navigation/route_finder.h"
#include "world/placement.h"

namespace {

constexpr double kKmPerRadian = 6366.1978;

bool ParseLatLon(const char* s, f32 out[3]) {
  char* end = nullptr;
  const double lat = std::strtod(s, &end);
  if (end == s || *end != ',') return false;
  const char* t = end + 1;
  const double lon = std::strtod(t, &end);
  if (end == t || *end != '\0' || !std::isfinite(lat) || !std::isfinite(lon) || std::fabs(lat) > 90.0) return false;
  double v[3];
  globe_mapping::LatLonDegreesToVector(lat, lon, v);
  for (int i = 0; i < 3; ++i) out[i] = (f32)v[i];
  return true;
}

bool FindCity(const std::string& facFile, const char* name, f32 out[3]) {
  std::ifstream in(facFile, std::ios::binary);
  std::vector<u8> bytes((std::istreambuf_iterator<char>(in)), {});
  for (size_t off = 0; off + FACILITY_PLACEMENT_RECORD_BYTES <= bytes.size(); off += FACILITY_PLACEMENT_RECORD_BYTES) {
    cFacilityPlacementRecord r;
    DecodeFacilityPlacementRecord(bytes.data() + off, &r);
    if ((r.m_nSlotWord & 1) && r.m_nType == 1 && std::strncmp(r.m_acName, name, 32) == 0) {
      std::memcpy(out, r.m_afPosition, sizeof(f32) * 3);
      return true;
    }
  }
  return false;
}

double Angle(const f32 a[3], const f32 b[3]) {
  const double cx = a[1] * b[2] - a[2] * b[1], cy = a[2] * b[0] - a[0] * b[2], cz = a[0] * b[1] - a[1] * b[0];
  return std::atan2(std::sqrt(cx * cx + cy * cy + cz * cz), a[0] * b[0] + a[1] * b[1] + a[2] * b[2]);
}

void Report(const char* what, const f32 start[3], const f32 dest[3], bool sea) {
  cRoute route;
  if (!FindRoute(start, dest, &route, sea, -1.0f, THREAD_SLOT_MAIN)) {
    std::printf("%s route: none\n", what);
    return;
  }
  double km = 0.0;
  const f32* from = start;
  const i32 last = route.CountWaypoints();
  std::printf("%s route:", what);
  for (i32 i = 0; i <= last; ++i) {
    const f32* p = g_aMapNodes[route.m_anVertices[i]].m_afPos;
    km += Angle(from, p) * kKmPerRadian;
    from = p;
  }
  km += Angle(from, dest) * kKmPerRadian;
  std::printf(" %.0f km, %d waypoints\n", km, last + 1);
  for (i32 i = 0; i <= last; ++i) {
    const f32* p = g_aMapNodes[route.m_anVertices[i]].m_afPos;
    const double v[3] = {p[0], p[1], p[2]};
    double lat, lon;
    globe_mapping::VectorToLatLon(v, &lat, &lon);
    std::printf("  %5u  %7.2f %8.2f\n", route.m_anVertices[i], lat * 180.0 / globe_mapping::kPi,
                lon * 180.0 / globe_mapping::kPi);
  }
}

// Which side of the game's coastline a point lies on: 1 land, 2 sea, 0 unknown (no coast).
int CoastSide(const f32 p[3]) {
  f32 copy[3] = {p[0], p[1], p[2]};
  u16 vertex = MAP_NO_VERTEX;
  // The test moves a point of the wrong side near the coast onto the sea side: a moved point was on land.
  const bool sea = CheckCoastSide(copy, true, &vertex, nullptr, THREAD_SLOT_MAIN);
  if (vertex == MAP_NO_VERTEX) return 0;
  const bool moved = copy[0] != p[0] || copy[1] != p[1] || copy[2] != p[2];
  return sea && !moved ? 2 : 1;
}

const char* SideName(int side) { return side == 1 ? "on land" : side == 2 ? "at sea" : "of unknown side (no coast)"; }

}  // namespace

int main(int argc, char** argv) {
  std::string data = "data";
  int a = 1;
  if (argc > 2 && std::strcmp(argv[1], "--data") == 0) {
    data = argv[2];
    a = 3;
  }
  if (argc - a != 2) {
    std::fprintf(stderr, "usage: telvaro-route [--data <folder>] <city name | lat,lon> <city name | lat,lon>\n");
    return 2;
  }
  // A relative folder is taken from the current folder, else from beside the program.
  std::error_code ec;
  if (std::filesystem::path(data).is_relative() && !std::filesystem::exists(data, ec)) {
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) data = (exe.parent_path() / data).string();
  }
  data = std::filesystem::absolute(data, ec).lexically_normal().string();
  if (!LoadWorldMapFrom(data.c_str())) {
    std::fprintf(stderr, "telvaro-route: the world map in %s could not be loaded (run the data generation)\n",
                 data.c_str());
    return 1;
  }
  f32 p[2][3];
  for (int i = 0; i < 2; ++i) {
    if (!ParseLatLon(argv[a + i], p[i]) && !FindCity(data + "/placement/world.fac", argv[a + i], p[i])) {
      std::fprintf(stderr, "telvaro-route: \"%s\" is neither a city of world.fac nor lat,lon\n", argv[a + i]);
      return 1;
    }
  }
  std::printf("straight: %.0f km\n", Angle(p[0], p[1]) * kKmPerRadian);
  // The route finder answers routes from or to the wrong side on purpose (a land army aims at a ship,
  // armies join coastal battles); the tool says where each end lies and refuses such routes itself.
  const int side[2] = {CoastSide(p[0]), CoastSide(p[1])};
  const char* names[2] = {"start", "end"};
  for (int i = 0; i < 2; ++i) std::printf("%s \"%s\": %s\n", names[i], argv[a + i], SideName(side[i]));
  auto refuse = [&](const char* what, int wrong, const char* where) {
    for (int i = 0; i < 2; ++i)
      if (side[i] == wrong) {
        std::printf("%s route: refused, the %s lies %s\n", what, names[i], where);
        return true;
      }
    return false;
  };
  if (!refuse("land", 2, "at sea")) Report("land", p[0], p[1], false);
  if (!refuse("sea", 1, "on land")) Report("sea", p[0], p[1], true);
  return 0;
}
