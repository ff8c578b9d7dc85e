#pragma once
// What the world needs of the later layers (texts, message line, sounds, network state, operation
// scripts). Those layers set or replace these; the world only calls them.
#include "core/types.h"

class cUnit;
class cFacility;

// The network state as the world reads it: the network layer's own, or a stand-in that the
// simulator and the tests set (a headless run has no operation record).
struct cWorldNetState {
  bool m_bHost = false;
  bool m_bNetworkOperation = false;
  i32 m_nGameState = 0;  // above 2: the network game is running
};
extern cWorldNetState g_WorldNet;
bool IsWorldNetRunning();
bool IsWorldNetHost();
bool IsWorldNetClient();

// The recent notices of the world, newest last, so tests and the simulator can read them.
constexpr u32 WORLD_NOTICE_CAPACITY = 64;
struct cWorldNotice {
  i32 m_nTextId;
  char m_acText[128];
};
extern cWorldNotice g_aWorldNotices[WORLD_NOTICE_CAPACITY];
extern u32 g_nWorldNoticeCount;  // total posted; the ring holds the last 64

void PostWorldNotice(i32 textId, u32 durationMs, const char* text);
bool WasNoticePosted(i32 textId);
void ClearWorldNotices();
void PlayWorldSound(i32 soundId, f32 ratio, f32 volumeFactor, u32 delayMs = 0);
f32 GetWorldEffectsVolume();
bool IsGameFrontendPausing();
bool AreWorldSoundsOn();
void SetWorldSoundsOn(bool on);

// Services of the view, the player interface and the renderer that the simulation calls.
// The local player's selected armies (at most cap); 0 without a player interface.
i32 GetWorldSelectedUnits(cUnit** out, i32 cap);
// A selection moves with an army that takes another's place (a transport boarding or landing).
void HandOverWorldSelection(i32 iThreadSlot, cUnit* leaving, cUnit* joining);
// The tile axes of an army's raised icon and its scale.
void ComputeWorldTileAxes(u32 timeMs, cUnit* army, bool raised, f32 position[3], f32 right[3], f32 up[3],
                          f32* scale);
f32 GetWorldFlicker();
void DrawWorldGlobeMarker(const f32 position[3], i32 kind, const f32 colour[4]);
void DrawWorldArc(const f32 a[3], const f32 b[3], const f32 colour[4], f32 width);
