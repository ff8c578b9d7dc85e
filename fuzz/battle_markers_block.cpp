// The battle markers' save block on arbitrary bytes: every record kept names a battle of the table
// that names it back, and every battle's row names it.
#include <cmath>
#include <cstring>

#include "world/battle_markers.h"
#include "world/battles.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  if (size < 32) return 0;
  // The first 32 bytes choose which battles name which rows before the block is read.
  for (u32 i = 0; i < BATTLE_COUNT; ++i) g_aBattles[i].m_iMarkerSlot = i32(data[i] % 10) - 1;
  if (!DecodeBattleMarkers(data + 32, u32(size - 32))) return 0;
  for (u32 k = 0; k < BATTLE_MARKER_COUNT; ++k) {
    const cBattleMarker& m = g_aBattleMarkers[k];
    if (m.IsFree()) continue;
    if (m.m_iBattle < 0 || m.m_iBattle >= i32(BATTLE_COUNT)) __builtin_trap();
    if (g_aBattles[m.m_iBattle].m_iMarkerSlot != i32(k)) __builtin_trap();
    if (!std::isfinite(m.m_fSlide)) __builtin_trap();
  }
  for (u32 i = 0; i < BATTLE_COUNT; ++i) {
    const i32 s = g_aBattles[i].m_iMarkerSlot;
    if (s >= 0 && (s >= i32(BATTLE_MARKER_COUNT) || g_aBattleMarkers[s].m_iBattle != i32(i))) __builtin_trap();
  }
  return 0;
}
