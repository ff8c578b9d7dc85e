// The clocks' save-game block: a damaged block is refused and a valid one reads back as written.
#include <cstdio>
#include <cstring>

#include "core/clocks.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  FILE* f = fmemopen(const_cast<unsigned char*>(data), size, "rb");
  if (f == nullptr) return 0;
  if (LoadClocks(f)) {
    u8 again[CLOCKS_SAVE_BLOCK_BYTES];
    EncodeClocksBlock(again);
    if (std::memcmp(again, data, CLOCKS_SAVE_BLOCK_BYTES) != 0) __builtin_trap();
  }
  std::fclose(f);
  return 0;
}
