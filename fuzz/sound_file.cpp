// The sound-file reader (RIFF "WAVE" and "XWMA", plain or scrambled) on arbitrary bytes.
#include <cstdio>
#include <vector>

#include "audio/audio_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  if (size == 0) return 0;
  std::vector<u8> bytes(data, data + size);
  for (bool bScrambled : {false, true}) {
    FILE* f = fmemopen(bytes.data(), bytes.size(), "rb");
    if (!f) return 0;
    cSound sound;
    if (sound.LoadFromFile(f, bScrambled)) {
      cWaveFormat format;
      sound.GetWaveFormat(&format);
    }
    u32 chunkSize = 0, chunkAt = 0;
    FindRiffChunk(f, 0x61746164u, &chunkSize, &chunkAt);  // "data"
    std::fclose(f);
  }
  return 0;
}
