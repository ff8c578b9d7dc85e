// The shipping group's save block on arbitrary bytes: a block that is accepted has a finite
// destination, lists that end at their first 0, and encodes back to bytes it accepts again.
#include <cmath>
#include <initializer_list>
#include <cstring>

#include "navigation/auto_shipping.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  cShippingGroup g;
  if (!DecodeShippingGroup(data, u32(size), &g)) return 0;
  for (f32 c : g.m_afDestination)
    if (!std::isfinite(c)) __builtin_trap();
  for (const PoolHandle* list : {g.m_ahInfantry, g.m_ahTransports}) {
    bool ended = false;
    for (u32 i = 0; i < SHIPPING_LIST_CAPACITY; ++i) {
      if (ended && list[i] != 0) __builtin_trap();
      if (list[i] == 0) ended = true;
    }
  }
  u8 again[SHIPPING_GROUP_BYTES];
  EncodeShippingGroup(g, again);
  cShippingGroup h;
  if (!DecodeShippingGroup(again, sizeof(again), &h)) __builtin_trap();
  if (std::memcmp(h.m_ahInfantry, g.m_ahInfantry, sizeof(g.m_ahInfantry)) != 0) __builtin_trap();
  return 0;
}
