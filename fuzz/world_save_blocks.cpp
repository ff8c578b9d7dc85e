// The world's save-game blocks: pool images and the diplomacy block. A damaged block is refused
// whole; an accepted one leaves a pool whose counts follow its slot words.
#include <vector>

#include "world/diplomacy.h"
#include "world/save_codecs.h"
#include "world/units.h"
#include "world/world_links.h"
#include "world/world_tick.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  static bool once = (SetWorldSoundsOn(false), InitWorldOnce(), StartWorldLevel(), true);
  (void)once;
  if (size < 1) return 0;
  static std::vector<u8> block;
  u8 which = data[0] % 4;
  u32 need = which == 0 ? UNIT_POOL_IMAGE_BYTES
             : which == 1 ? TASK_POOL_IMAGE_BYTES
             : which == 2 ? FACILITY_POOL_IMAGE_BYTES
                          : DIPLOMACY_SAVE_BYTES;
  block.assign(need, 0);
  // The input fills the record area and the slot words (spread over the whole block).
  for (size_t i = 1; i < size; ++i) block[((i - 1) * 2654435761u) % need] = data[i];
  bool ok = false;
  switch (which) {
    case 0: ok = DecodeUnitPoolImage(block.data(), need); break;
    case 1: ok = DecodeTaskPoolImage(block.data(), need); break;
    case 2: ok = DecodeFacilityPoolImage(block.data(), need); break;
    default: ok = DecodeDiplomacy(block.data()); break;
  }
  if (ok && which == 0) {
    u32 live = 0;
    for (u32 i = 0; i < UNIT_POOL_COUNT; ++i) live += g_UnitPool.IsInUse(i);
    if (live != g_UnitPool.m_nLiveCount) __builtin_trap();
  }
  // Task links from a damaged image are not followed here: the army image that owns them is
  // checked by the save loader as a whole.
  g_UnitPool.Clear();
  g_TaskPool.Clear();
  return 0;
}
