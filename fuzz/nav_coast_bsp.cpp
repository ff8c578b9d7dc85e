// The coast BSP reader on arbitrary bytes (over a small fixed coastline): a tree is accepted only
// with sound children and item ranges, and an accepted tree answers every query.
#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>
#include <vector>

#include "navigation/coast_bsp.h"
#include "navigation/map_graph.h"
#include "navigation/route_finder.h"

namespace {
void MakeSquareCoast() {
  const f32 pts[4][3] = {{1, 0.02f, 0.02f}, {1, 0.02f, -0.02f}, {1, -0.02f, -0.02f}, {1, -0.02f, 0.02f}};
  for (u32 i = 0; i < 4; ++i) {
    cMapNode& m = g_aMapNodes[i];
    std::memset(&m, 0, sizeof(m));
    std::memcpy(m.m_afPos, pts[i], sizeof(pts[i]));
    m.m_nNext = u16((i + 1) % 4);
    m.m_nPrev = u16((i + 3) % 4);
    m.m_nNextCost = m.m_nPrevCost = 800;
  }
  g_nMapNodes = 4;
  g_nMapLinks = 0;
  AllocRouteSearchState();
}

// A sound tree file over the square, which each input patches: the first four bytes give an
// offset, the rest are written there; a set top bit of the first byte also cuts the file short.
std::vector<unsigned char> MakeBaseFile() {
  MakeSquareCoast();
  BuildCoastBspFromGraph();
  const std::string path = "/tmp/telvaro-fuzz-bsp-" + std::to_string(getpid());
  WriteCoastBsp(path.c_str());
  std::vector<unsigned char> base;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    base.resize(BSP_FILE_BYTES);
    base.resize(std::fread(base.data(), 1, base.size(), f));
    std::fclose(f);
  }
  std::remove(path.c_str());
  return base;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  static const std::vector<unsigned char> base = MakeBaseFile();
  if (size < 4 || base.empty()) return 0;
  std::vector<unsigned char> buf = base;
  const u32 at = (u32(data[0] & 0x7F) << 24 | u32(data[1]) << 16 | u32(data[2]) << 8 | data[3]) % u32(buf.size());
  for (size_t i = 4; i < size && at + i - 4 < buf.size(); ++i) buf[at + i - 4] = data[i];
  if (data[0] & 0x80) buf.resize(at);
  FILE* f = fmemopen(buf.empty() ? nullptr : buf.data(), buf.size(), "rb");
  if (f == nullptr) return 0;
  if (ReadCoastBsp(f)) {
    const f32 a[3] = {1, 0, 0.05f}, b[3] = {1, 0, -0.05f};
    IsSegmentBlockedByCoast(a, b, 0);
    f32 x[3];
    FindNearestCoastCrossing(a, b, x, 1);
    u16 e, end;
    FindNearestCoastPoint(a, &e, x, &end);
    std::vector<u16> list(BSP_LEAF_ITEM_CAPACITY);
    u32 n;
    CollectCoastVerticesInCap(a, 0.5f, list.data(), &n, u32(list.size()), 2);
  } else if (g_nBspNodes != 0) {
    __builtin_trap();
  }
  std::fclose(f);
  return 0;
}
