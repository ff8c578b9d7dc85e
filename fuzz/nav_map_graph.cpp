// The world map reader on arbitrary bytes: a graph is accepted only when every index, link range,
// position and cost checks out, and an accepted graph can be labelled and searched.
#include <cstdio>

#include "navigation/map_graph.h"
#include "navigation/route_finder.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  FILE* f = fmemopen(const_cast<unsigned char*>(data), size, "rb");
  if (f == nullptr) return 0;
  if (ReadMapGraph(f)) {
    LabelMapComponents();
    for (u32 i = 0; i < g_nMapNodes; ++i) {
      const cMapNode& m = g_aMapNodes[i];
      if (m.m_nNext >= g_nMapNodes || m.m_nComponent == 0) __builtin_trap();
      f32 p[3];
      GetCoastVertexSeaPoint(i, p);
    }
  } else if (g_nMapNodes != 0) {
    __builtin_trap();
  }
  std::fclose(f);
  return 0;
}
