#include "navigation/nav_local.h"

#include <cstdlib>

#include "core/files.h"
#include "core/globe_geometry.h"
#include "navigation/map_graph.h"

namespace nav {

bool ReadWholeFile(const char* path, u8** data, u32* size, u32 maxBytes) {
  *data = nullptr;
  *size = 0;
  FILE* f = OpenFileRead(path);
  if (!f) return false;
  u32 cap = 65536;
  u8* buf = static_cast<u8*>(std::malloc(cap));
  u32 n = 0;
  bool ok = buf != nullptr;
  while (ok) {
    if (n == cap) {
      if (cap > maxBytes) {
        ok = false;
        break;
      }
      const u32 next = cap * 2;
      u8* grown = static_cast<u8*>(std::realloc(buf, next));
      if (!grown) {
        ok = false;
        break;
      }
      buf = grown;
      cap = next;
    }
    const u32 got = ReadFileBytes(f, buf + n, cap - n);
    if (got == 0) break;
    n += got;
    if (n > maxBytes) ok = false;
  }
  std::fclose(f);
  if (!ok) {
    std::free(buf);
    return false;
  }
  *data = buf;
  *size = n;
  return true;
}

bool WriteWholeFile(const char* path, const u8* data, u32 size) {
  FILE* f = OpenFileWrite(path);
  if (!f) return false;
  WriteFileBytes(f, data, size);
  const bool ok = std::ferror(f) == 0;
  return std::fclose(f) == 0 && ok;
}

u32 StraightCost(const f32 a[3], const f32 b[3]) {
  const u32 c = u32(AngleBetweenUnitVectors(a, b) * ROUTE_UNITS_PER_RADIAN);
  return c < 1 ? 1 : c;
}

}  // namespace nav
