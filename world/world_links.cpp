#include "world/world_links.h"

#include <cstdio>
#include <cstring>

#include "campaign/operations.h"
#include "campaign/settings.h"
#include "core/audio_engine.h"
#include "interface/message_line.h"
#include "multiplayer/net_game.h"
#include "core/debug.h"

cWorldNetState g_WorldNet;
cWorldNotice g_aWorldNotices[WORLD_NOTICE_CAPACITY];
u32 g_nWorldNoticeCount = 0;

namespace {
bool g_bWorldSounds = true;
}

void PostWorldNotice(i32 textId, u32 durationMs, const char* text) {
  cWorldNotice& n = g_aWorldNotices[g_nWorldNoticeCount % WORLD_NOTICE_CAPACITY];
  n.m_nTextId = textId;
  std::snprintf(n.m_acText, sizeof(n.m_acText), "%s", text ? text : "");
  ++g_nWorldNoticeCount;
  DebugPrint("notice %d (%u ms): %s\n", textId, durationMs, n.m_acText);
  PostMessageLine(n.m_acText, durationMs, 0, MESSAGE_LINE_APPEND, -1, -1, -1);
}

bool IsWorldNetRunning() {
  if (g_WorldNet.m_bNetworkOperation) return g_WorldNet.m_nGameState > 2;
  return IsCurrentOperationNetwork() && g_NetGameState > 2;
}
bool IsWorldNetHost() {
  bool host = g_WorldNet.m_bNetworkOperation ? g_WorldNet.m_bHost : g_bNetHost != 0;
  return host && IsWorldNetRunning();
}
bool IsWorldNetClient() {
  bool host = g_WorldNet.m_bNetworkOperation ? g_WorldNet.m_bHost : g_bNetHost != 0;
  return !host && IsWorldNetRunning();
}

bool WasNoticePosted(i32 textId) {
  u32 n = g_nWorldNoticeCount < WORLD_NOTICE_CAPACITY ? g_nWorldNoticeCount : WORLD_NOTICE_CAPACITY;
  for (u32 i = 0; i < n; ++i)
    if (g_aWorldNotices[i].m_nTextId == textId) return true;
  return false;
}

void ClearWorldNotices() { g_nWorldNoticeCount = 0; }

void PlayWorldSound(i32 soundId, f32 ratio, f32 volumeFactor, u32 delayMs) {
  if (!g_bWorldSounds) return;
  f32 v = GetWorldEffectsVolume() * volumeFactor;
  if (delayMs == 0)
    cAudioEngine::PlaySound(soundId, ratio, v);
  else
    cAudioEngine::ScheduleSound(soundId, delayMs, ratio, v);
}

f32 GetWorldEffectsVolume() { return g_fEffectsVolume; }
bool IsGameFrontendPausing() { return false; }
bool AreWorldSoundsOn() { return g_bWorldSounds; }
void SetWorldSoundsOn(bool on) { g_bWorldSounds = on; }
