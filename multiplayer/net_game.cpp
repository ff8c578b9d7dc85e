#include "multiplayer/net_game.h"

#include "campaign/operations.h"

u8 g_bNetHost = 0;
i32 g_NetGameState = NETGAME_NONE;
u8 g_bNetworkGameOver = 0;
u8 g_bNetGameWon = 0;
u8 g_bSendFacilitiesNow = 0;
u8 g_bSendDiplomacyNow = 0;
i32 g_NetGameOperation = -1;

void InitNetwork() {}
void ShutdownNetwork() {}
void ResetNetPeersForLevel() {}
// Network games are not built yet: no operation enters the running state.
void EnterNetGameState() {}
void ResetNetBuffers() {}

void LeaveNetGame() {
  g_NetGameState = NETGAME_NONE;
  g_bNetHost = 0;
}

void UpdateNetGame(i32) {}
