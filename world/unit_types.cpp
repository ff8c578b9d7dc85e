/*
 * Fills the g_aUnitTypes table from one constant row per army type. InitUnitTypes copies each row
 * one index up, so entry 0 stays zeroed as the entry for no type, and measures the name widths
 * last. Until it has run, IsSeaUnitType answers false; GetUnitTypeModel reads the constant rows
 * directly and needs no such call.
 */
#include "world/unit_types.h"

#include <cstring>


cUnitType g_aUnitTypes[10];

namespace {
struct cUnitTypeRow {
  const char* full;
  const char* shortName;
  const char* abbrev;
  f32 speed;
  i32 moveClass;
  i32 cost;
  i32 days;
  f32 airRange;
  u32 flags;
  u8 iconA, iconB;
  i32 model;
  f32 closeUp[7];
};

const cUnitTypeRow kUnitTypeRows[9] = {
    {"Infantry", "Inftry", "Inf", 5, 1, 1000, 9, 0, 1, 1, 0, 8, {5, 10, 5, 10, 5, 1, 1}},
    {"Armor", "Armr", "Arm", 20, 1, 1200, 13, 0, 1, 2, 1, 5, {50, 100, 50, 100, 300, 0, 0}},
    {"Frigate", "Frgte", "Fri", 30, 2, 2000, 20, 0, 1, 3, 2, 1, {260, 260, 300, 300, 300, 30, 30}},
    {"Carrier", "Carr", "Car", 22, 2, 2000, 25, 0, 0, 4, 3, 0, {300, 300, 500, 500, 500, 0, 25}},
    {"Battleship", "Bttlshp", "Bat", 18, 2, 3000, 25, 0, 1, 0, 0, 1, {200, 200, 300, 300, 300, 0, 0}},
    {"Transport", "Trnsprt", "Tra", 22, 2, 1000, 12, 0, 0, 5, 4, 4, {140, 140, 230, 230, 240, 0, 0}},
    {"Nuclear missile", "Nucl missle", "Nuke", 26, 1, 6000, 60, 0, 3, 13, 12, 7, {40, 50, 20, 25, 40, 0, 0}},
    {"Fighter", "Fghtr", "Fgt", 180, 4, 2500, 17, 0.23561947f, 3, 6, 5, 2, {40, 170, 40, 170, 140, 0, 0}},
    {"Bomber", "Bmbr", "Bmb", 150, 4, 3500, 22, 0.62831855f, 3, 7, 6, 3, {60, 250, 60, 250, 200, 0, 0}},
};

void CopyName(char* d, const char* s) {
  // strncpy adds no terminator when the source fills all 31 bytes, so the last byte is set by
  // hand.
  std::strncpy(d, s, 31);
  d[31] = 0;
}

}  // namespace

void InitUnitTypes() {
  std::memset(g_aUnitTypes, 0, sizeof(g_aUnitTypes));
  for (i32 t = 1; t <= 9; ++t) {
    const cUnitTypeRow& r = kUnitTypeRows[t - 1];
    cUnitType& u = g_aUnitTypes[t];
    u.m_fSpeed = r.speed;
    u.m_nMoveClass = r.moveClass;
    u.m_nCost = r.cost;
    u.m_nBuildDays = r.days;
    u.m_fAirRange = r.airRange;
    CopyName(u.m_Names.full, r.full);
    CopyName(u.m_Names.shortened, r.shortName);
    CopyName(u.m_Names.brief, r.abbrev);
    u.m_nFlags = r.flags;
    u.m_nIconA = r.iconA;
    u.m_nIconB = r.iconB;
    for (i32 k = 0; k < 7; ++k) u.m_afCloseUp[k] = r.closeUp[k];
  }
  for (i32 t = 0; t < 10; ++t) g_aUnitTypes[t].m_Names.MeasureWidths();
}

// Type 7 reads row 6 and gives 7. A result of 0 does not prove the type invalid, since type 4 has
// model 0 as well.
i32 GetUnitTypeModel(i32 type) { return IsValidUnitType(type) ? kUnitTypeRows[type - 1].model : 0; }
