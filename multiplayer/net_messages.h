#pragma once
// The message layer of network games: the out buffers of the peers.
#include "core/types.h"

void InitNetMessages();
// Copies the message into the out buffer of every client slot in use.
void BroadcastToClients(const void* message, u32 bytes);
// Counts bytes just written at the end of one peer's out buffer.
void CommitMessageToPeer(u32 bytes, i32 peerSlot);
