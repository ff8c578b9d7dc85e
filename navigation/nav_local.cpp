/*
 * Writes a whole buffer to a file and prices straight legs in route units.
 */
#include "navigation/nav_local.h"

#include <cstdlib>

#include "core/files.h"
#include "core/globe_geometry.h"
#include "navigation/map_graph.h"

namespace nav {

bool WriteWholeFile(const char* path, const u8* data, u32 size) {
  FILE* f = OpenFileWrite(path);
  if (!f) return false;
  WriteFileBytes(f, data, size);
  const bool ok = std::ferror(f) == 0;
  // The file is closed even after a failed write, and a failure while closing counts too, since
  // buffered bytes may only reach the disk then.
  return std::fclose(f) == 0 && ok;
}

u32 StraightCost(const f32 a[3], const f32 b[3]) {
  const u32 c = u32(AngleBetweenUnitVectors(a, b) * ROUTE_UNITS_PER_RADIAN);
  return c < 1 ? 1 : c;
}

}  // namespace nav
