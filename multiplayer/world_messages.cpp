#include "multiplayer/world_messages.h"

#include "core/byte_order.h"
#include "world/nuclear_bases.h"

u32 g_NetMatchId = 0;
u8 g_NetLocalSlot = 0;

void WriteNetMessageHeader(u8* message, u8 type) {
  PutU32(message, g_NetMatchId);
  message[4] = type;
  message[5] = g_NetLocalSlot;
  message[6] = 0;
  message[7] = 0;
}

// Network games are not built yet: no battle or facility state travels, the messages are headers
// with empty bodies and their appliers change nothing.
u32 cMessage_Battles_HostToClient::Build() {
  WriteNetMessageHeader(m_aBytes, kType);
  for (u32 i = NET_MESSAGE_HEADER_BYTES; i < kBlocksOffset; ++i) m_aBytes[i] = 0;
  return kBlocksOffset;
}
u32 cMessage_Battles_HostToClient::Process() { return kBlocksOffset; }
void cMessage_Battles_HostToClient::WriteBattle(const cBattle*) {}
void cMessage_Battles_HostToClient::ReadBattle(cBattle*, bool, i32) {}

u32 cMessage_Facilities_HostToClient::Build() {
  WriteNetMessageHeader(m_aBytes, kType);
  PutU32(m_aBytes + 8, 0);
  return sizeof(m_aBytes);
}
// The size of the received message; 0 refuses a stream longer than any facility table.
u32 cMessage_Facilities_HostToClient::Process() {
  const u32 stream = GetU32(m_aBytes + 8);
  if (stream > kMaxStreamBytes) return 0;
  return sizeof(m_aBytes) + ((stream + 3) & ~3u);
}

void cMessage_NoticeTwoNations_HostToClient::Build(i32 textId, u32 durationMs, i32 mode, i32 nationA, i32 nationB,
                                                    i32 number) {
  WriteNetMessageHeader(m_aBytes, kType);
  PutU16(m_aBytes + 8, u16(textId));
  PutU16(m_aBytes + 10, u16(durationMs));
  m_aBytes[12] = u8(mode);
  m_aBytes[13] = u8(nationA);
  m_aBytes[14] = u8(nationB);
  m_aBytes[15] = u8(number);
}
u32 cMessage_NoticeTwoNations_HostToClient::Process() { return kSize; }

void cMessage_NoticeNukeResult_HostToClient::Build(i32 attacker, i32 armiesDestroyed, i32 victim) {
  WriteNetMessageHeader(m_aBytes, kType);
  PutU16(m_aBytes + 8, u16(attacker));
  PutU16(m_aBytes + 10, u16(victim));
  PutU16(m_aBytes + 12, u16(armiesDestroyed));
  m_aBytes[14] = 0;
  m_aBytes[15] = 0;
}
// Shows the host's notice; 0 refuses a message of another match or type, or nations outside the table.
u32 cMessage_NoticeNukeResult_HostToClient::Process() {
  if (GetU32(m_aBytes) != g_NetMatchId || m_aBytes[4] != kType) return 0;
  cNukeResultNotice n;
  if (!DecodeNukeResultBody(m_aBytes + NET_MESSAGE_HEADER_BYTES, kSize - NET_MESSAGE_HEADER_BYTES, &n)) return 0;
  PostNukeResultNotice(n);
  return kSize;
}
