#include "multiplayer/net_messages.h"

#include <cstring>

#include "core/byte_order.h"
#include "world/nuclear_bases.h"

u32 g_NetMatchId = 0;
u8 g_NetLocalSlot = 0;

namespace {

void PutHeader(u8* out, u8 type) {
  PutU32(out, g_NetMatchId);
  out[4] = type;
  out[5] = g_NetLocalSlot;
  out[6] = out[7] = 0;
}

bool HeaderFits(const u8* m, u32 size, u8 type, u32 bytes) {
  return m && size >= bytes && GetU32(m) == g_NetMatchId && m[4] == type;
}

}  // namespace

void InitNetMessages() {}
void BroadcastToClients(const void*, u32) {}
void CommitMessageToPeer(u32, i32) {}

u32 BuildNukeResultMessage(u8* out, u16 attacker, u16 destroyed, u16 victim) {
  PutHeader(out, NET_MESSAGE_NOTICE_NUKE_RESULT);
  EncodeNukeResultBody({attacker, victim, destroyed}, out + NET_MESSAGE_HEADER_BYTES);
  return NUKE_RESULT_MESSAGE_BYTES;
}

u32 ProcessNukeResultMessage(const u8* m, u32 size) {
  if (!HeaderFits(m, size, NET_MESSAGE_NOTICE_NUKE_RESULT, NUKE_RESULT_MESSAGE_BYTES)) return 0;
  cNukeResultNotice n;
  if (!DecodeNukeResultBody(m + NET_MESSAGE_HEADER_BYTES, size - NET_MESSAGE_HEADER_BYTES, &n)) return 0;
  PostNukeResultNotice(n);
  return NUKE_RESULT_MESSAGE_BYTES;
}
