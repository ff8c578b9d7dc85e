// The globe model file's record reader on arbitrary bytes, both as the level-0 and the detailed file.
#include <cstdio>

#include "render/globe_mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  for (bool detailed : {false, true}) {
    std::FILE* f = fmemopen(const_cast<unsigned char*>(data), size, "rb");
    if (f == nullptr) return 0;
    cGlobeMeshRecord record;
    for (int i = 0; i < 1000; ++i) {
      const eGlobeRecordRead r = ReadGlobeMeshRecord(f, &record, detailed);
      if (r == GLOBE_RECORD_END || r == GLOBE_RECORD_BAD) break;
      if (r == GLOBE_RECORD_OK) {
        for (u32 index : record.indices)
          if (index >= record.vertices.size()) __builtin_trap();
        if (record.segmentX >= 30 || record.segmentY >= 15 || record.kind > 2) __builtin_trap();
      }
    }
    std::fclose(f);
  }
  return 0;
}
