/*
 * Each request press steps through the players in order of nearness to the globe cursor, skipping
 * those with nothing on screen, and while the request holds, the chosen player's range fades are
 * set to full. Every update first lowers all fades and then raises the shown ones, so a display
 * lasts only while it is renewed. Players with equal ally masks share one entry in the order and
 * take turns in it. ShowOwnAirRange raises the local player's fades in the same fields.
 */
#include "interface/air_range_display.h"

#include <cmath>

#include "core/clocks.h"
#include "input/gamepad.h"
#include "input/keyboard_mouse.h"
#include "interface/player_controls.h"
#include "platform/input/input.h"
#include "render/camera_control.h"
#include "render/cameras.h"
#include "world/diplomacy.h"
#include "world/facilities.h"
#include "world/players.h"
#include "world/units.h"

u8 g_bShowOwnAirRanges = 1;
// Player slots, nearest first; -1 marks a slot out of play or merged into an ally's group.
i32 g_aAirRangeOrder[64];
// Indexed by player slot, as are the groups; 0 means the player was merged into another's group.
i32 g_anAirRangeGroupSize[64];
i32 g_aAirRangeGroups[64][64];
i32 g_nAirRangeCycleIndex = -1;
u32 g_nAirRangeShowTime = 0;
u8 g_bAirRangeOrderValid = 0;

namespace {

bool s_bFoundNobody = false;

bool IsSlotInUse(i32 p) { return p >= 0 && p < 64 && g_aPlayers[p].m_nKind != PLAYER_NONE; }

bool IsOnScreen(const f32 p[3], f32 radius) {
  const f32 c[3] = {400.0f * p[0], 400.0f * p[1], 400.0f * p[2]};
  f32 facing = 0;
  // A positive sum means the surface at p faces away from the camera, beyond the horizon. For p =
  // (0, 0, 1), a camera at z = 1000 gives 400 - 1000 = -600 and passes; one at z = -1000 gives
  // 1400 and is rejected.
  for (i32 k = 0; k < 3; ++k) facing += p[k] * (c[k] - g_vCameraPosition[k]);
  if (facing > 0.05f) return false;
  return g_pGlobeCam == nullptr || g_pGlobeCam->IsSphereInFrustum(c, radius);
}

// A player qualifies for the cycle when it is in use, not neutral, and has something on screen.
bool QualifiesForCycle(i32 p) {
  if (!IsSlotInUse(p) || p == 0) return false;
  FOR_EACH_LIVE_UNIT(u) {
    if (u->m_nOwner == p && IsOnScreen(u->m_afPosition, 15.0f)) return true;
  }
  FOR_EACH_FACILITY(f) {
    if (f->m_nOwner == p && IsOnScreen(f->m_afPosition, 10.0f)) return true;
  }
  return false;
}

f32 Chord(const f32 a[3], const f32 b[3]) {
  const f32 dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

// The order and group tables may stay stale: a zero show time makes the next press rebuild them,
// and the cleared valid flag stops any display before that.
void ResetAirRangeDisplay() {
  s_bFoundNobody = false;
  g_nAirRangeCycleIndex = -1;
  g_nAirRangeShowTime = 0;
  g_bAirRangeOrderValid = 0;
}

void BuildAirRangePlayerOrder(i32) {
  f32 dist[64];
  for (i32 s = 0; s < 64; ++s) {
    const u8 kind = g_aPlayers[s].m_nKind;
    // Every kind in play takes part, remote humans and network computers too.
    g_aAirRangeOrder[s] = IsPlayerInPlay(s) && kind != PLAYER_NONE ? s : -1;
    // Players who own nothing sort behind all others and keep their slot order among themselves.
    dist[s] = 99999.0f + f32(s);
  }
  FOR_EACH_LIVE_UNIT(u) {
    if (u->m_nOwner < 64) dist[u->m_nOwner] = std::fmin(dist[u->m_nOwner], Chord(u->m_afPosition, g_vGlobeCursor));
  }
  FOR_EACH_FACILITY(f) {
    if (f->m_nOwner < 64) dist[f->m_nOwner] = std::fmin(dist[f->m_nOwner], Chord(f->m_afPosition, g_vGlobeCursor));
  }
  const i32 local = g_iLocalPlayer & 63;
  // The local player comes first when something of theirs is almost under the cursor, else behind
  // every other player who owns something: 0.04 becomes 0, while 0.3 becomes 9999.9.
  dist[local] = dist[local] < 0.1f ? 0.0f : 9999.9f;
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (i32 i = 0; i + 1 < 64; ++i) {
      if (!(dist[i] > dist[i + 1])) continue;
      std::swap(dist[i], dist[i + 1]);
      std::swap(g_aAirRangeOrder[i], g_aAirRangeOrder[i + 1]);
      swapped = true;
    }
  }
  for (i32 s = 0; s < 64; ++s) {
    g_anAirRangeGroupSize[s] = 1;
    g_aAirRangeGroups[s][0] = s;
  }
  // The nearest player of an alliance leads its group. With the order 5, 2, 9 and equal masks for
  // 5 and 9, group 5 becomes {5, 9} and the order 5, 2, -1.
  for (i32 i = 0; i < 64; ++i) {
    const i32 lead = g_aAirRangeOrder[i];
    if (lead < 0) continue;
    for (i32 j = i + 1; j < 64; ++j) {
      const i32 p = g_aAirRangeOrder[j];
      if (p < 0 || g_aAllyMasks[p] != g_aAllyMasks[lead]) continue;
      g_aAirRangeGroups[lead][g_anAirRangeGroupSize[lead]++] = p;
      g_anAirRangeGroupSize[p] = 0;
      g_aAirRangeOrder[j] = -1;
    }
  }
}

void UpdateAirRangeDisplay(i32 slot) {
  const f32 fall = 2.0f * g_GameClock.dtSeconds;
  f32 maxBase = 0.0f;
  for (cPlayer& p : g_aPlayers) {
    p.m_fFighterRangeFade = std::fmax(p.m_fFighterRangeFade - fall, 0.0f);
    p.m_fBomberRangeFade = std::fmax(p.m_fBomberRangeFade - fall, 0.0f);
    p.m_fSpare = std::fmax(p.m_fSpare - fall, 0.0f);
    maxBase = std::fmax(maxBase, p.m_fSpare);
  }
  // Taken after the fall but before this frame's display, so ranges raised below count from the
  // next update.
  g_fFacilityRangeFade = maxBase;
  // The fades above still run out while the controls are locked.
  if (g_nControlLocks & CONTROL_LOCK_AIR_RANGES) return;

  const u32 now = g_GameClock.timeMs;
  const bool x4Down = WasMouseButtonPressed(MOUSE_BUTTON_X1);
  if (WasPadButtonPressed(PAD_X) || x4Down || WasKeyPressed(VK_CODE_R)) {
    // More than 1500 ms after the last display, the order is rebuilt around the present cursor and
    // starts at the nearest player; a quicker press moves on through the old order.
    if (g_nAirRangeShowTime == 0 || now - g_nAirRangeShowTime > 1500) {
      BuildAirRangePlayerOrder(slot);
      g_bAirRangeOrderValid = 1;
      g_nAirRangeCycleIndex = -1;
    }
    bool found = false;
    i32 index = g_nAirRangeCycleIndex;
    // The search starts after the current entry and wraps round, so step 64 returns to that entry
    // and a lone qualifying player is found again.
    for (i32 step = 0; step < 65 && !found; ++step) {
      index = (index + 1) & 63;
      found = QualifiesForCycle(g_aAirRangeOrder[index]);
    }
    g_nAirRangeCycleIndex = found ? index : 63;
    // A cycle that finds nobody shows nobody, even when entry 63 holds a player.
    s_bFoundNobody = !found;
  }

  // The mouse button counts only in the frame it is pressed, so its display starts to fade at
  // once, while X and R renew theirs as long as they are held.
  const bool show = IsPadButtonHeld(PAD_X) || IsKeyHeld(VK_CODE_R) || x4Down;
  if (!show || now - g_nContinueTime <= 300 || !g_bAirRangeOrderValid || g_nAirRangeCycleIndex < 0) return;
  if (s_bFoundNobody) return;
  g_nAirRangeShowTime = now;
  const i32 lead = g_aAirRangeOrder[g_nAirRangeCycleIndex];
  if (!IsSlotInUse(lead)) return;
  const i32 size = g_anAirRangeGroupSize[lead] > 0 ? g_anAirRangeGroupSize[lead] : 1;
  // Group members take turns of two seconds: with three members, 5000 ms gives index 2 and 6000 ms
  // wraps to 0.
  const i32 shown = g_aAirRangeGroups[lead][(now / 2000) % u32(size)];
  for (i32 p = 0; p < 64; ++p) {
    cPlayer& pl = g_aPlayers[p];
    // Cleared at once instead of fading, so the ranges of the player shown before do not overlap
    // the new ones.
    pl.m_fFighterRangeFade = pl.m_fBomberRangeFade = pl.m_fSpare = 0.0f;
    const u8 rel = g_aRelations[p][shown];
    if (IsSlotInUse(p) && (rel == RELATION_ALLIED || rel == RELATION_SELF)) pl.m_fSpare = 1.0f;
  }
  cPlayer& s = g_aPlayers[shown];
  s.m_fFighterRangeFade = s.m_fBomberRangeFade = s.m_fSpare = 1.0f;
}

void ShowOwnAirRange(bool bombers) {
  if (!g_bShowOwnAirRanges) return;
  // While another player's ranges are being cycled the own ones stay out of the way; before the
  // first request there is no cycle.
  if (g_nAirRangeCycleIndex >= 0 && g_nAirRangeShowTime != 0 &&
      g_GameClock.timeMs - g_nAirRangeShowTime <= 800 &&
      g_aAirRangeOrder[g_nAirRangeCycleIndex] != g_iLocalPlayer)
    return;
  cPlayer& p = g_aPlayers[g_iLocalPlayer & 63];
  if (bombers) p.m_fBomberRangeFade = 1.0f;
  else p.m_fFighterRangeFade = 1.0f;
}

bool WriteAirRangeSetting(std::FILE* file) {
  if (file == nullptr) return false;
  // Stored as exactly 0 or 1, the only values ReadAirRangeSetting accepts.
  const u8 b = g_bShowOwnAirRanges ? 1 : 0;
  return std::fwrite(&b, 1, 1, file) == 1;
}

bool ReadAirRangeSetting(std::FILE* file) {
  if (file == nullptr) return false;
  u8 b = 0;
  if (std::fread(&b, 1, 1, file) != 1 || b > 1) return false;
  g_bShowOwnAirRanges = b;
  return true;
}
