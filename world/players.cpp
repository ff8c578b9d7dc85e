/*
 * Holds the player slots and the nation table that dresses them. ResetPlayers blanks each slot,
 * SetNation copies a nation's name, colour and flag into one, and the kind byte then decides who
 * counts as a computer player and who earns. The nation table is filled from the constant rows on
 * first use. UpdatePlayerFunds shows the local player's money, then adds one clock step of income.
 * Functions that take a slot number check it first, so a bad slot is ignored or answered with
 * false.
 */
#include "world/players.h"

#include <cstdio>
#include <cstring>

#include "core/clocks.h"
#include "render/screen_passes.h"
#include "world/calendar.h"
#include "world/diplomacy.h"
#include "world/world_links.h"

cPlayer g_aPlayers[PLAYER_COUNT];
cNationInfo g_aNationTable[NATION_COUNT];
i32 g_iLocalPlayer = 1;
i32 g_iChosenNation = 1;
u8 g_bObserverMode = 0;
i32 g_nSavesLeft = 3;
f32 g_fFacilityRangeFade = 0;
char g_acFundsText[32] = {};

namespace {
struct cNationRow {
  const char* name;
  const char* adjective;
  u32 flag;
  f32 r, g, b;
};
// A row's place is the nation number SetNation takes, so reordering rows changes what existing
// numbers mean; the default choice 1 is the USA. Keep one row per nation: a shorter list still
// compiles, but its missing rows hand CopyText32 a null name. Flag numbers repeat (24 for Italy
// and Mexico), so a flag does not identify a nation.
const cNationRow kNations[NATION_COUNT] = {
    {"Neutral", "Neutral", 23, 1, 1, 1}, {"USA", "American", 0, 0.6f, 0.6f, 1},
    {"The South", "Southern", 1, 1, 0.7f, 0.7f}, {"Britain", "British", 2, 1, 1, 1},
    {"China", "Chinese", 3, 1, 0.6f, 0.6f}, {"Canada", "Canadian", 4, 1, 0.6f, 0.6f},
    {"Australia", "Australian", 5, 1, 1, 0.5f}, {"Brazil", "Brazilian", 6, 1, 1, 0.5f},
    {"Holland", "Dutch", 16, 1, 0.75f, 0.5f}, {"France", "French", 17, 1, 0.6f, 0.6f},
    {"Germany", "German", 18, 1, 1, 0.6f}, {"United Arab Nations", "Arabic", 19, 0.7f, 1, 0.7f},
    {"Russia", "Russian", 20, 0.5f, 0.7f, 1}, {"Japan", "Japanese", 21, 1, 1, 1},
    {"Italy", "Italian", 24, 0.8f, 1, 0.6f}, {"Spain", "Spanish", 25, 1, 1, 0.6f},
    {"Cuba", "Cuban", 26, 1, 0.6f, 0.6f}, {"Columbia", "Columbian", 27, 1, 1, 0.5f},
    {"Argentina", "Argentinian", 28, 0.45f, 0.45f, 1}, {"Chile", "Chilean", 29, 1, 0.6f, 0.6f},
    {"India", "Indian", 30, 1, 0.6f, 0.4f}, {"Bangladesh", "Bangladeshi", 31, 0.7f, 1, 0.6f},
    {"North Korea", "North Korean", 32, 1, 0.6f, 0.5f}, {"Thailand", "Thai", 33, 1, 0.7f, 0.7f},
    {"Singapore", "Singapore's", 34, 0.8f, 1, 0.6f}, {"Indonesia", "Indonesian", 35, 1, 0.5f, 0.5f},
    {"Philippines", "Filipino", 36, 0.6f, 0.6f, 1}, {"Norway", "Norwegian", 37, 1, 0.6f, 0.6f},
    {"Sweden", "Swedish", 38, 1, 1, 0.5f}, {"Finland", "Finnish", 39, 0.45f, 0.45f, 1},
    {"Taiwan", "Taiwanese", 40, 0.7f, 0.7f, 1}, {"Mexico", "Mexican", 24, 0.6f, 1, 0.6f},
    {"Panama", "Panamese", 41, 1, 0.6f, 0.6f}, {"Dominican Republic", "Dominican", 42, 0.45f, 0.45f, 1},
    {"Denmark", "Danish", 43, 1, 0.6f, 0.6f}, {"Poland", "Polish", 44, 1, 0.6f, 0.6f},
    {"Turkey", "Turkish", 45, 1, 1, 1}, {"Serbia", "Serbian", 46, 0.45f, 0.45f, 1},
    {"Morocco", "Moroccan", 47, 1, 0.6f, 0.6f}, {"Algeria", "Algerian", 48, 0.45f, 1, 0.45f},
    {"Libya", "Libyan", 49, 0.45f, 1, 0.45f}, {"Egypt", "Egyptian", 50, 1, 1, 0.5f},
    {"Israel", "Israeli", 51, 0.45f, 0.45f, 1}, {"Ireland", "Irish", 52, 1, 0.75f, 0.5f},
    {"Portugal", "Portuguese", 53, 0.45f, 1, 0.45f}, {"Saudi Arabia", "Saudi", 54, 0.45f, 1, 0.45f},
    {"South Africa", "South African", 55, 0.45f, 1, 0.45f}, {"Iceland", "Icelandic", 56, 0.45f, 1, 0.45f},
    {"Greece", "Greek", 57, 0.45f, 0.45f, 1}, {"Iran", "Iranian", 58, 0.75f, 0.75f, 0.75f},
    {"Iraq", "Iraqi", 59, 1, 1, 0.5f}, {"Dubai", "Dubai", 19, 1, 1, 0.5f},
    {"Sudan", "Sudanese", 60, 0.45f, 0.45f, 1}, {"Cote d'Ivoire", "Cote d'Ivoire", 61, 1, 1, 0.5f},
    {"Nigeria", "Nigerian", 62, 0.45f, 1, 0.45f}, {"Pakistan", "Pakistani", 63, 0.45f, 0.45f, 1},
    {"Vietnam", "Vietnamese", 64, 1, 0.5f, 0}, {"South Korea", "South Korean", 65, 1, 0.6f, 0.6f},
    {"Congo", "Congolese", 66, 0.75f, 0.75f, 0.75f}, {"Kenya", "Kenyan", 67, 0.45f, 1, 0.45f},
    {"Scotland", "Scottish", 68, 0.8f, 0.4f, 0.8f}, {"Rogue commander", "Rogue", 7, 0.5f, 0.5f, 0.5f},
};

// The destination needs 32 bytes. strncpy adds no end mark when the text has 31 characters or
// more, hence the explicit last byte; longer text is cut.
void CopyText32(char* d, const char* s) {
  std::strncpy(d, s, 31);
  d[31] = 0;
}
}  // namespace

void InitNationTable() {
  for (u32 i = 0; i < NATION_COUNT; ++i) {
    cNationInfo& n = g_aNationTable[i];
    CopyText32(n.m_acName, kNations[i].name);
    CopyText32(n.m_acAdjective, kNations[i].adjective);
    n.m_nFlagPicture = kNations[i].flag;
    n.m_afColour[0] = kNations[i].r;
    n.m_afColour[1] = kNations[i].g;
    n.m_afColour[2] = kNations[i].b;
    n.m_afColour[3] = 1.0f;
  }
}

void cPlayer::SetNation(i32 nation) {
  if (nation < 0 || nation >= i32(NATION_COUNT)) return;
  // An empty name in row 0 marks a table not yet filled, so row 0 must keep a name.
  if (g_aNationTable[0].m_acName[0] == 0) InitNationTable();
  const cNationInfo& n = g_aNationTable[nation];
  for (i32 k = 0; k < 4; ++k) m_afColour[k] = n.m_afColour[k];
  // Only the low half takes the flag number; the high half survives a change of nation: 0x00050016
  // given flag 4 becomes 0x00050004.
  m_nFlagPicture = (m_nFlagPicture & 0xFFFF0000u) | (n.m_nFlagPicture & 0xFFFFu);
  CopyText32(m_acName, n.m_acName);
  CopyText32(m_acAdjective, n.m_acAdjective);
}

void ResetChosenNation() { g_iChosenNation = 1; }

void ResetPlayers() {
  if (g_aNationTable[0].m_acName[0] == 0) InitNationTable();
  for (u32 i = 0; i < PLAYER_COUNT; ++i) {
    cPlayer& p = g_aPlayers[i];
    p.m_fFunds = 0;
    p.m_fIncomeFactor = 1.0f;
    p.m_fArmyLimitRelative = -1.0f;
    p.m_fArmyLimitAbsolute = -1.0f;
    p.m_fYearlyIncome = 0;
    p.m_fFighterRangeFade = 0;
    p.m_fBomberRangeFade = 0;
    p.m_fSpare = 0;
    p.m_fDonated = 0;
    p.m_fReceived = 0;
    p.m_iPeer = -1;
    p.m_nKind = PLAYER_NONE;
    // Bit 0x80 outlives the reset, the four listed bits are set and the rest drop, among them
    // EliminatePlayer's 0x10: 0x90 becomes 0xAD.
    p.m_nFlags = u8((p.m_nFlags & 0x80) | 0x01 | 0x04 | 0x08 | 0x20);
    p.m_nFlagPicture = 22;
    CopyText32(p.m_acName, "no name");
    for (i32& b : p.m_anBuilt) b = 0;
  }
  g_aPlayers[0].m_nFlagPicture = 23;
  g_iLocalPlayer = 1;
  g_bObserverMode = 0;
  g_fFacilityRangeFade = 0;
  g_nSavesLeft = 3;
  ResetRelationsToWar(1);
}

// Leaves the flag bits alone, so an eliminated slot keeps its 0x10 until ResetPlayers runs.
void ClearPlayerKinds() {
  for (cPlayer& p : g_aPlayers) p.m_nKind = PLAYER_NONE;
}

void EliminatePlayer(i32 slot) {
  if (slot < 0 || slot >= i32(PLAYER_COUNT)) return;
  g_aPlayers[slot].m_nKind = PLAYER_OUT_OF_PLAY;
  g_aPlayers[slot].m_nFlags |= 0x10;
}

bool IsComputerPlayer(i32 slot) {
  if (slot < 0 || slot >= i32(PLAYER_COUNT)) return false;
  u8 k = g_aPlayers[slot].m_nKind;
  return k == PLAYER_COMPUTER || k == PLAYER_HOST_COMPUTER || k == PLAYER_NET_COMPUTER;
}

bool IsPlayerInPlay(i32 slot) {
  if (slot < 0 || slot >= i32(PLAYER_COUNT)) return false;
  u8 k = g_aPlayers[slot].m_nKind;
  // The upper bound turns away byte values past the last kind, such as 7, which the two
  // inequalities alone would let through.
  return k != PLAYER_NONE && k != PLAYER_OUT_OF_PLAY && k <= PLAYER_REMOTE_HUMAN;
}

// Puts the local player first and the others after in slot order. With local slot 3, positions 0
// to 4 give slots 3, 0, 1, 2, 4: places up to 3 shift down by one, later ones match their slot.
i32 GetPlayerAtListPosition(i32 position) {
  if (position == 0) return g_iLocalPlayer;
  if (position > g_iLocalPlayer) return position;
  return position - 1;
}

void UpdatePlayerFunds() {
  if (g_iLocalPlayer >= 0 && g_iLocalPlayer < i32(PLAYER_COUNT) && !IsHudFundsHidden()) {
    std::snprintf(g_acFundsText, sizeof(g_acFundsText), "%s", FormatWorldMoney(g_aPlayers[g_iLocalPlayer].m_fFunds));
    f32 alpha = 1.0f - g_fScreenDim;
    const f32 colour[4] = {0.6f, 1.0f, 0.55f, alpha};
    if (alpha > 0) QueueHudText(g_acFundsText, 0.007f, colour, false);
  }
  f32 k = g_GameClock.dtSeconds * g_Calendar.m_fTimeScale * 0.0002283105f;
  // Eliminated players keep their funds but earn nothing more.
  for (u32 i = 0; i < PLAYER_COUNT; ++i)
    if (IsPlayerInPlay(i32(i))) g_aPlayers[i].m_fFunds += g_aPlayers[i].m_fYearlyIncome * k;
}
