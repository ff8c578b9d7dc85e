// The regions, AI mesh, bridges and distance-table readers on arbitrary bytes (the first byte picks
// the reader): a refused file leaves its table empty, an accepted one stays within its tables.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "navigation/ai_mesh.h"
#include "navigation/bridges.h"
#include "navigation/distance_tables.h"
#include "navigation/map_graph.h"
#include "navigation/regions.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  if (size < 1) return 0;
  static const std::string path = "/tmp/telvaro-fuzz-nav-" + std::to_string(getpid());
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data + 1, 1, size - 1, f);
  std::fclose(f);
  switch (data[0] % 4) {
    case 0:
      if (LoadMapRegions(path.c_str())) {
        const f32 p[3] = {1, 0, 0};
        for (u32 i = 0; i < MAP_REGION_CAPACITY; ++i) g_aMapRegions[i].ContainsPoint(p);
      }
      break;
    case 1:
      if (LoadAIMesh(path.c_str())) {
        const f32 p[3] = {0, 1, 0};
        FindNearestAIMeshPoint(p);
        if (g_AIMesh.m_nPoints) AddAIMeshLink(0, 0);
        if (g_AIMesh.m_nLinks) RemoveAIMeshLink(0);
      } else if (g_AIMesh.m_nPoints != 0) {
        __builtin_trap();
      }
      break;
    case 2:
      if (!LoadBridges(path.c_str()) && g_nBridges != 0) __builtin_trap();
      if (g_nBridges > BRIDGE_CAPACITY) __builtin_trap();
      break;
    case 3:
      if (!LoadStaticDistanceDataFrom(path.c_str()) && g_nStaticLandPoints != 0) __builtin_trap();
      for (u32 i = 0; i < 4; ++i) GetStrategicPointDistance(i, i + 1, 0);
      break;
  }
  std::remove(path.c_str());
  return 0;
}
