// The save-game blocks of the input and the music (input mode, input lock, level-start music) on
// arbitrary bytes: a block is applied whole or not at all.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "audio/audio_engine.h"
#include "input/gamepad.h"
#include "input/input_mode.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  if (size == 0) return 0;
  std::vector<u8> bytes(data, data + size);
  FILE* f = fmemopen(bytes.data(), bytes.size(), "rb");
  if (!f) return 0;
  InitInputMode();
  if (LoadInputMode(f)) {
    if (g_bMouseMode > 1 || !std::isfinite(g_fMouseModeBlend) || !std::isfinite(g_fMouseMotionSum)) std::abort();
  } else if (g_nLastPadUseTime != 0 || g_nLastMouseUseTime != 1) {
    std::abort();  // a refused block must leave the state as it was
  }
  LoadInputLock(f);
  cAudioEngine::LoadMusicState(f);
  std::fclose(f);
  return 0;
}
