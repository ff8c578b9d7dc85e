/*
 * The message-layer calls have empty bodies: nothing is copied or counted.
 */
#include "multiplayer/net_messages.h"

void InitNetMessages() {}
void BroadcastToClients(const void*, u32) {}
void CommitMessageToPeer(u32, i32) {}
