#pragma once
// Bridges across straits where land armies may cross, from "data//bridges" (drawn by the world view).
#include "core/types.h"

constexpr u32 BRIDGE_CAPACITY = 16;
constexpr u32 BRIDGE_RECORD_BYTES = 48;

struct cBridge {
  f32 m_afEndA[3];
  f32 m_afEndB[3];
  u8 m_aUnused[24];
};

extern cBridge g_aBridges[BRIDGE_CAPACITY];
extern u32 g_nBridges;

// A missing file leaves no bridges (true: bridges are optional); a count above 16 or records cut
// short refuse the file (false, no bridges).
bool LoadBridges(const char* path = "data//bridges");
bool WriteBridges(const char* path, const cBridge* bridges, u32 count);
