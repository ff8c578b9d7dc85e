#pragma once
// The network messages the world and navigation build and apply: battle blocks, facility states and
// the host's notices. Each message is built in place at an address of an out buffer (the 8-byte
// header, then its body) and applied on arrival by its Process, which returns its size.
#include "core/types.h"

struct cBattle;

// The match id handed out by the matchmaker and this machine's peer slot (0 on the host).
extern u32 g_NetMatchId;
extern u8 g_NetLocalSlot;

constexpr u32 NET_MESSAGE_HEADER_BYTES = 8;
// Match id, type, sender slot and two reserved bytes.
void WriteNetMessageHeader(u8* message, u8 type);

// Message 18: which battle slots hold a battle, then one block per such battle in slot order.
class cMessage_Battles_HostToClient {
 public:
  static constexpr u8 kType = 18;
  static constexpr u32 kBlocksOffset = 40;
  // Builds the message from the battle table; returns its size.
  u32 Build();
  u32 Process();
  // The block of one battle, written at and read from the message's block position, which each
  // call advances. ReadBattle applies the block to the battle only when apply is set; slot is the
  // reading thread slot.
  void WriteBattle(const cBattle* battle);
  void ReadBattle(cBattle* battle, bool apply, i32 slot);

  u8 m_aBytes[kBlocksOffset];
};

// Message 20: the owner, production and missile state of every facility in use.
class cMessage_Facilities_HostToClient {
 public:
  static constexpr u8 kType = 20;
  static constexpr u32 kMaxStreamBytes = 65536;
  u32 Build();
  // On a network client applies the host's facility states; returns the message's size, 0 when
  // its stream length is refused.
  u32 Process();

  u8 m_aBytes[12];
};

// Message 27: a message-line notice naming two nations and a number.
class cMessage_NoticeTwoNations_HostToClient {
 public:
  static constexpr u8 kType = 27;
  static constexpr u32 kSize = 16;
  void Build(i32 textId, u32 durationMs, i32 mode, i32 nationA, i32 nationB, i32 number);
  u32 Process();

  u8 m_aBytes[kSize];
};

// Message 31: the result of a nuclear strike.
class cMessage_NoticeNukeResult_HostToClient {
 public:
  static constexpr u8 kType = 31;
  static constexpr u32 kSize = 16;
  void Build(i32 attacker, i32 armiesDestroyed, i32 victim);
  u32 Process();

  u8 m_aBytes[kSize];
};
