#pragma once
// The network game's state as the rest of the game reads it, and its per-level and per-tick steps.
#include "core/types.h"

enum eNetGameState : i32 {
  NETGAME_NONE = 0,
  NETGAME_RUNNING = 3,
};

extern u8 g_bNetHost;
extern i32 g_NetGameState;
extern u8 g_bNetworkGameOver;
extern u8 g_bNetGameWon;
extern u8 g_bSendFacilitiesNow;
extern u8 g_bSendDiplomacyNow;  // an alliance started or ended: the host sends diplomacy this frame
extern i32 g_NetGameOperation;

void InitNetwork();
void ShutdownNetwork();
void ResetNetPeersForLevel();
void EnterNetGameState();
void ResetNetBuffers();
void LeaveNetGame();
void UpdateNetGame(i32 iThreadSlot);
