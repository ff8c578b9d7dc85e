/*
 * Keeps the tables and small helpers that the planning passes share. The type masks are filled
 * once, while the nation mask and the alliance blocs are rebuilt on request from the snapshot's
 * relations. AIFindAllianceBlocs has to run for a nation before AIBlocOf and AIIsBlocOutOfPlay are
 * asked, since both just read the table it leaves in g_AIBlocs. The production history and an
 * army's city assignments pass through fixed little-endian byte layouts, so changing an offset
 * changes the saved format.
 */
#include "navigation/ai/ai_state.h"

#include <cstring>

#include "core/byte_order.h"
#include "core/files.h"
#include "navigation/ai/ai_passes.h"
#include "navigation/ai/ai_snapshot.h"
#include "world/diplomacy.h"
#include "world/players.h"
#include "world/unit_types.h"
#include "world/units.h"

i32 g_UnitTypeMask_Land = 0;
i32 g_UnitTypeMask_LandSea = 0;
i32 g_UnitTypeMask_Sea = 0;
i32 g_UnitTypeMask_Air = 0;
i32 g_UnitTypeMask_LandAir = 0;
i32 g_UnitTypeMask_SeaAir = 0;
i32 g_UnitTypeMask_Combat = 0;

u8 g_abAINationMask[64];
cAIBlocs g_AIBlocs;
u8 g_anAIDefenceState[600];
u8 g_anAICityRegion[600];
i32 g_aAIProductionHistory[64][10];

void InitUnitTypeMasks() {
  // Bits 1-2 are land (2 + 4), bits 3-6 sea (8 to 64) and bits 8-9 air (256 + 512). The others are
  // sums of these, so 894 = 6 + 120 + 768, and types 0 and 7 are in no mask.
  g_UnitTypeMask_Land = 6;
  g_UnitTypeMask_LandSea = 126;
  g_UnitTypeMask_Sea = 120;
  g_UnitTypeMask_Air = 768;
  g_UnitTypeMask_LandAir = 774;
  g_UnitTypeMask_SeaAir = 888;
  g_UnitTypeMask_Combat = 894;
}

i32 AIStrengthClass(i32 type) {
  if (!IsValidUnitType(type)) return AI_CLASS_LINE;
  if (g_aUnitTypes[type].m_nFlags & UNIT_TYPE_FLAG_AIR_GROUP) return AI_CLASS_STRIKE;
  if (type == 4 || type == 6) return AI_CLASS_SUPPORT;
  return AI_CLASS_LINE;
}

static void MarkAlliesInNationMask(i32 nation) {
  if (nation < 0 || nation >= 64) return;
  for (i32 j = 0; j < 64; ++j)
    if (AIRelation(nation, j) >= RELATION_ALLIED) g_abAINationMask[j] = 1;
}

// Starts from a cleared mask, so nothing carries over from an earlier call. Nations a and b are
// marked alone, c and d mark those they count as allied, and an index outside 0-63 marks nobody.
void SetAINationMask(bool all, i32 a, i32 b, i32 c, i32 d) {
  std::memset(g_abAINationMask, all ? 1 : 0, sizeof(g_abAINationMask));
  if (all) return;
  if (a >= 0 && a < 64) g_abAINationMask[a] = 1;
  if (b >= 0 && b < 64) g_abAINationMask[b] = 1;
  MarkAlliesInNationMask(c);
  MarkAlliesInNationMask(d);
}

void AIFindAllianceBlocs(i32 nation) {
  cAIBlocs& t = g_AIBlocs;
  for (i32 i = 0; i < 64; ++i) {
    t.m_aiBloc[i] = -1;
    t.m_abOutOfPlay[i] = 1;
  }
  t.m_nCount = 0;
  // Players as bit sets: who takes part, who is out of play, and whom each member counts as allied.
  // A bloc holds every player its members reach through relations 2 and 3 (the sweeps until nobody
  // is added find exactly that set), so it grows a frontier at a time.
  // The kinds and relations of the snapshot are the same for every nation of a pass.
  static u32 stamp = 0;
  static u64 present = 0, outOfPlay = 0;
  static u64 allies[64];
  // The bit sets are read from the snapshot once per pass stamp and reused for later nations, so
  // the stamp has to change whenever the snapshot does.
  if (const u32 now = AINationPassStamp(); now != stamp) {
    stamp = now;
    present = outOfPlay = 0;
    for (i32 i = 0; i < 64; ++i) {
      const u8 kind = AIPlayerKind(i);
      if (kind != PLAYER_NONE) present |= u64(1) << i;
      if (kind == PLAYER_OUT_OF_PLAY) outOfPlay |= u64(1) << i;
    }
    for (i32 m = 0; m < 64; ++m) {
      allies[m] = 0;
      if (!((present >> m) & 1)) continue;
      for (i32 j = 0; j < 64; ++j)
        if (AIRelation(m, j) >= RELATION_ALLIED) allies[m] |= u64(1) << j;
      allies[m] &= present;
    }
  }
  u64 free = present;
  auto grow = [&](i32 first) {
    const i32 bloc = t.m_nCount++;
    u64 members = u64(1) << first, frontier = members;
    free &= ~members;
    while (frontier) {
      u64 reached = 0;
      // Each round follows the allies of the newest members alone. If 0 is allied with 3 and 3
      // with 7, the frontier runs {0}, {3}, {7}, empty, and all three share a bloc even when 0 and
      // 7 are not allied.
      for (u64 f = frontier; f; f &= f - 1) reached |= allies[__builtin_ctzll(f)];
      // Masking with the free players keeps anyone from joining twice and makes the loop end.
      frontier = reached & free;
      free &= ~frontier;
      members |= frontier;
    }
    for (u64 m = members; m; m &= m - 1) t.m_aiBloc[__builtin_ctzll(m)] = bloc;
    t.m_abOutOfPlay[bloc] = (members & ~outOfPlay) == 0 ? 1 : 0;
  };
  // The nation must grow first to get bloc 0. If it is not present, the first present player takes
  // that number.
  if (nation >= 0 && nation < 64 && ((present >> nation) & 1)) grow(nation);
  for (i32 i = 0; i < 64; ++i)
    if ((free >> i) & 1) grow(i);
}

i32 AIBlocOf(i32 owner) {
  if (owner < 0 || owner >= 64 || g_AIBlocs.m_aiBloc[owner] < 0) return g_AIBlocs.m_nCount;
  return g_AIBlocs.m_aiBloc[owner];
}

bool AIIsBlocOutOfPlay(i32 bloc) {
  return bloc >= 0 && bloc < g_AIBlocs.m_nCount && bloc < 64 && g_AIBlocs.m_abOutOfPlay[bloc] != 0;
}

void ResetAIProductionHistory() {
  for (auto& row : g_aAIProductionHistory)
    for (i32& v : row) v = -1;
}

void EncodeAIProductionHistory(u8 out[AI_PRODUCTION_HISTORY_BYTES]) {
  // Entry 3 of nation 2 lands at byte 4 * (2 * 10 + 3) = 92. The cast to u32 and back preserves
  // -1.
  for (u32 n = 0; n < 64; ++n)
    for (u32 e = 0; e < 10; ++e) PutU32(out + 4 * (n * 10 + e), u32(g_aAIProductionHistory[n][e]));
}

void DecodeAIProductionHistory(const u8 in[AI_PRODUCTION_HISTORY_BYTES]) {
  for (u32 n = 0; n < 64; ++n)
    for (u32 e = 0; e < 10; ++e) g_aAIProductionHistory[n][e] = i32(GetU32(in + 4 * (n * 10 + e)));
}

void SaveAIProductionHistory(FILE* file) {
  u8 bytes[AI_PRODUCTION_HISTORY_BYTES];
  EncodeAIProductionHistory(bytes);
  WriteFileBytes(file, bytes, AI_PRODUCTION_HISTORY_BYTES);
}

bool LoadAIProductionHistory(FILE* file) {
  u8 bytes[AI_PRODUCTION_HISTORY_BYTES];
  if (ReadFileBytes(file, bytes, AI_PRODUCTION_HISTORY_BYTES) != AI_PRODUCTION_HISTORY_BYTES) return false;
  DecodeAIProductionHistory(bytes);
  return true;
}

namespace {
// The generator of a freshly started thread (seed 1), advanced only by the passes.
u32 g_nAIRandomState = 1;
}  // namespace

void ResetAIRandom() { g_nAIRandomState = 1; }

i32 AIRandomDraw() {
  // The state wraps at 32 bits and the draw is its bits 16-30. From seed 1 the state becomes
  // 2745024 and the first draw is 41.
  g_nAIRandomState = g_nAIRandomState * 214013u + 2531011u;
  return i32((g_nAIRandomState >> 16) & 0x7FFF);
}

f32 AIRandomFloat(f32 a, f32 b) { return a + (b - a) * f32(AIRandomDraw()) * (1.0f / 32768.0f); }

// --- City assignments ------------------------------------------------------------------------------
// The 42 bytes the army record keeps for them (saved as they stand): cities as little-endian i16 at
// 0-9, harbours at 10-14, deadlines as little-endian f32 at 16-35, stay marks at 36-40.
namespace {
// Assignment 2 has its city at bytes 4-5, harbour at 12, deadline at 24-27 and stay mark at 38.
// Bytes 15 and 41 belong to no field.
constexpr i32 kCityAt = 0, kHarbourAt = 10, kDeadlineAt = 16, kStayAt = 36;
}

cAIAssignment GetAIAssignment(const cUnit* u, i32 i) {
  cAIAssignment a{-1, -1, 0.0f, 0};
  if (!u || i < 0 || i >= AI_ASSIGNMENT_CAPACITY) return a;
  const u8* b = u->m_abAIAssignments;
  a.m_iCity = i16(GetU16(b + kCityAt + 2 * i));
  a.m_iHarbour = i8(b[kHarbourAt + i]);
  a.m_fDeadline = GetF32(b + kDeadlineAt + 4 * i);
  a.m_bStay = b[kStayAt + i];
  return a;
}

void SetAIAssignment(cUnit* u, i32 i, const cAIAssignment& a) {
  if (!u || i < 0 || i >= AI_ASSIGNMENT_CAPACITY) return;
  u8* b = u->m_abAIAssignments;
  PutU16(b + kCityAt + 2 * i, u16(a.m_iCity));
  b[kHarbourAt + i] = u8(a.m_iHarbour);
  PutF32(b + kDeadlineAt + 4 * i, a.m_fDeadline);
  b[kStayAt + i] = a.m_bStay;
}

bool AppendAIAssignment(cUnit* u, const cAIAssignment& a) {
  if (!u || u->m_iAICityCount < 0 || u->m_iAICityCount >= AI_ASSIGNMENT_CAPACITY) return false;
  SetAIAssignment(u, u->m_iAICityCount, a);
  ++u->m_iAICityCount;
  return true;
}

bool HoldsAIAssignmentTo(const cUnit* u, i32 city) {
  if (!u) return false;
  // The count is capped so that a larger one cannot read past the five places, and a negative one
  // finds nothing.
  const i32 n = u->m_iAICityCount < AI_ASSIGNMENT_CAPACITY ? u->m_iAICityCount : AI_ASSIGNMENT_CAPACITY;
  for (i32 i = 0; i < n; ++i)
    if (GetAIAssignment(u, i).m_iCity == city) return true;
  return false;
}
