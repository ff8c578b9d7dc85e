#pragma once
// The message layer of network games: the out buffers of the peers and the messages they carry.
#include "core/types.h"

constexpr u32 NET_MESSAGE_HEADER_BYTES = 8;
enum : u8 { NET_MESSAGE_NOTICE_NUKE_RESULT = 31 };

// The match the matchmaker handed out and this machine's peer slot (0 on the host).
extern u32 g_NetMatchId;
extern u8 g_NetLocalSlot;

void InitNetMessages();
// Copies the message into the out buffer of every client slot in use.
void BroadcastToClients(const void* message, u32 bytes);
// Counts bytes just written at the end of one peer's out buffer.
void CommitMessageToPeer(u32 bytes, i32 peerSlot);

// Message 31, host to clients: the result of a nuclear strike. Build returns its 16 bytes; Process
// shows the notice and returns the size, 0 for a message of another match, type or a bad body.
u32 BuildNukeResultMessage(u8* out, u16 attacker, u16 destroyed, u16 victim);
u32 ProcessNukeResultMessage(const u8* message, u32 size);
