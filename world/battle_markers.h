#pragma once
// How battles show: a badge on the globe for every running battle (a ring in the colour of its
// kind around a pie of the fighting players' flags), an outline box around its armies, and up to
// 8 rows at the side of the screen for the battles of the local player: the armies while it runs,
// who inflicted how much damage after it ended.
#include "core/types.h"
#include "world/pools.h"

constexpr u32 BATTLE_MARKER_COUNT = 8;
constexpr u32 BATTLE_MARKERS_BYTES = 128;

enum : i32 { BATTLE_KIND_LAND = 0, BATTLE_KIND_SEA = 1, BATTLE_KIND_AIR = 2, BATTLE_KIND_LAND_AND_SEA = 3,
             BATTLE_KIND_NONE = 4 };

struct cBattleMarker {
  PoolHandle m_hFacility;  // always 0: markers are taken for battles only
  i32 m_iBattle;           // -1 free
  f32 m_fSlide;            // rows below its place it is still drawn while moving up
  u32 m_nBlinkUntil;
  bool IsFree() const { return m_hFacility == 0 && m_iBattle < 0; }
};

extern cBattleMarker g_aBattleMarkers[BATTLE_MARKER_COUNT];

struct cBattleSummary {
  f32 m_afAttack[64];
  f32 m_afSurface[64];
  f32 m_afAir[64];
  i32 m_aiPresent[64];
  i32 m_anPlayers[64];  // the present players in index order
  i32 m_nPlayers;
  i32 m_iMarker;
};

class cUnit;
struct cBattle;

i32 AllocBattleMarker(i32 battle);
// Ended battles whose effect period has run out free their rows (at the moment their slot frees).
void ExpireBattleMarkers();
void ResetBattleMarkers();
// Frees every row naming the battle (a battle slot taken again starts without a row).
void FreeBattleMarkersOf(i32 battle);
// The slide of the rows: a row below a free one moves up.
void UpdateBattleMarkers();

void SummariseBattle(const cBattle& b, i32 iThreadSlot, cBattleSummary* out);
i32 GetBattleKind(const cBattle& b, i32 iThreadSlot);
void GetBattleKindColour(i32 kind, f32 out[4]);
// The drawing order of the present players: the local player first, allies of the one placed last
// following it in one group, each group a side.
void OrderBattleSides(i32 order[64], i32* n, i32* groupCount, i32 group[64], bool* allied, const i32 present[64]);
// Unit-square texture coordinates into a cell of the flags sheet.
void MapUVsToFlagCell(i32 cell, const f32* uv, f32* out, i32 n);
void ComputeDamageFlagSizes(const f32 valueLost[64], const f32 valueDestroyed[64], f32 size[64]);

void DrawBattleOutlines(i32 iThreadSlot);
void DrawBattleBadges(i32 iThreadSlot);
void DrawBattleBadge(cBattle& b, const f32 centre[3], f32 radius, bool inList, f32 shade, f32 alpha, i32 iThreadSlot);
void DrawFlagSector(f32 from, f32 to, i32 player, bool inList, const f32 colour[4], const f32 centre[3], f32 radius,
                    bool edge, f32 dx, f32 dy);
// A marker row: the army list while the battle runs (n > 0), else the damage summary.
void DrawBattlePanel(cBattle& b, cUnit** armies, i32 n, i32 iThreadSlot);
void DrawBattleArmyList(cUnit** armies, i32 n, i32 marker, f32 rowPosition, cBattle& b, i32 iThreadSlot);

// The 128-byte save block. Load refuses a short block; a record whose battle lies outside -1..31 or
// whose battle does not name it back is freed.
void EncodeBattleMarkers(u8 out[BATTLE_MARKERS_BYTES]);
bool DecodeBattleMarkers(const u8* bytes, u32 size);
