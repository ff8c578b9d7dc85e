#pragma once
// The fixed data of each army type.
#include "core/types.h"
#include "world/names.h"

constexpr f32 UNIT_SPEED_TO_RAD_PER_HOUR = 0.00015707963f;
enum : i32 { MOVE_LAND = 1, MOVE_SEA = 2, MOVE_AIR = 4 };
constexpr u32 UNIT_TYPE_FLAG_DEALS_DAMAGE = 0x1, UNIT_TYPE_FLAG_AIR_GROUP = 0x2;


struct cUnitType {
  i32 m_nModelIndex;
  f32 m_fSpeed;  // km per game hour
  i32 m_nMoveClass;
  i32 m_nCost;
  i32 m_nBuildDays;
  f32 m_fAirRange;
  cAbbreviatedName m_Names;  // full, short and abbreviated, with their widths in font-1 pixels
  u32 m_nFlags;
  u8 m_nIconA;
  u8 m_nIconB;
  f32 m_afCloseUp[7];
};

extern cUnitType g_aUnitTypes[10];

void InitUnitTypes();
inline bool IsValidUnitType(i32 t) { return t >= 1 && t <= 9; }
inline bool IsSeaUnitType(i32 t) { return IsValidUnitType(t) && g_aUnitTypes[t].m_nMoveClass == MOVE_SEA; }
inline bool IsCombatUnitType(i32 t) { return t != 4 && t != 6; }
// The model row of an army type (0 outside 1..9).
i32 GetUnitTypeModel(i32 type);
