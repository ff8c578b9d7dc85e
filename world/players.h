#pragma once
// The 64 player slots and the static table of nations.
#include "core/types.h"

constexpr u32 PLAYER_COUNT = 64;
constexpr u32 PLAYER_RECORD_BYTES = 172;
constexpr u32 NATION_COUNT = 62;

enum : u8 {
  PLAYER_NONE = 0, PLAYER_LOCAL_HUMAN = 1, PLAYER_COMPUTER = 2, PLAYER_OUT_OF_PLAY = 3,
  PLAYER_HOST_COMPUTER = 4, PLAYER_NET_COMPUTER = 5, PLAYER_REMOTE_HUMAN = 6,
};

struct cPlayer {
  f32 m_fFunds;
  f32 m_fIncomeFactor;
  f32 m_fArmyLimitRelative;
  f32 m_fArmyLimitAbsolute;
  f32 m_fYearlyIncome;
  f32 m_afColour[4];
  f32 m_fFighterRangeFade;
  f32 m_fBomberRangeFade;
  f32 m_fSpare;
  f32 m_fDonated;
  f32 m_fReceived;
  i32 m_iPeer;
  u8 m_nKind;
  u8 m_nFlags;
  u32 m_nFlagPicture;
  char m_acName[32];
  char m_acAdjective[32];
  i32 m_anBuilt[10];

  void SetNation(i32 nation);
};

struct cNationInfo {
  char m_acName[32];
  char m_acAdjective[32];
  u32 m_nFlagPicture;
  f32 m_afColour[4];
};

extern cPlayer g_aPlayers[PLAYER_COUNT];
extern cNationInfo g_aNationTable[NATION_COUNT];
extern i32 g_iLocalPlayer;
extern i32 g_iChosenNation;
extern u8 g_bObserverMode;
extern i32 g_nSavesLeft;
extern f32 g_fFacilityRangeFade;
extern char g_acFundsText[32];  // what the HUD shows of the local player's funds

void InitNationTable();
void ResetChosenNation();
void ResetPlayers();
void ClearPlayerKinds();
void EliminatePlayer(i32 slot);
bool IsComputerPlayer(i32 slot);
// Kinds that take part in the operation (earn, fight, ally): 1, 2, 4, 5 and 6.
bool IsPlayerInPlay(i32 slot);
i32 GetPlayerAtListPosition(i32 position);
void UpdatePlayerFunds();
