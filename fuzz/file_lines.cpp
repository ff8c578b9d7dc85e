// The text-line reader over any bytes: lines stay within the buffer and reading always ends.
#include <cstdio>
#include <cstring>

#include "core/files.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  FILE* f = fmemopen(const_cast<unsigned char*>(data), size, "rb");
  if (f == nullptr) return 0;
  char* line = nullptr;
  for (size_t guard = 0; guard <= size; ++guard) {
    const u32 r = ReadFileLine(f, &line);
    if (r == 0) break;
    if (r > FILE_LINE_CAPACITY || std::strlen(line) + 1 != r) __builtin_trap();
  }
  std::fclose(f);
  return 0;
}
