/*
 * Keeps the relation between each pair of 64 players and turns alliance requests into delayed
 * changes. Requests wait in per-player lists until UpdateDiplomacy accepts them and puts the pair
 * on a list of pending starts; a break request puts an allied pair on a list of pending ends. When
 * a pending entry's days run out, the relation matrix changes and a send is requested. A client in
 * a network game neither accepts requests nor runs these timers; it only drops its own requests
 * once they are fulfilled. Ally masks and alliance counts are derived from the matrix and the
 * pending lists, and are rebuilt every update.
 */
#include "world/diplomacy.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "core/clocks.h"
#include "core/shell_state.h"
#include "render/glow_sprites.h"
#include "render/quad_queue.h"
#include "render/render_states.h"
#include "render/screen_passes.h"
#include "world/calendar.h"
#include "world/players.h"
#include "world/save_codecs.h"
#include "world/world_links.h"

u8 g_aRelations[64][64];
u8 g_aAllianceAllowed[64][64];
u8 g_aAllianceRequests[64][10];
i32 g_anAllianceRequestCounts[64];
u8 g_aAllianceBreakRequests[64];
cPendingAllianceChange g_aPendingAllianceStarts[32];
i32 g_nPendingAllianceStarts = 0;
cPendingAllianceChange g_aPendingAllianceEnds[32];
i32 g_nPendingAllianceEnds = 0;
// The column is the relation value, so column 3 belongs to a player paired with itself. Row 1
// grows with friendship, row 2 shrinks, and row 0 is flat apart from that column.
f32 g_aRelationFactors[3][4] = {{1, 1, 1, 0}, {1, 1.3f, 1.7f, 0}, {1, 0.8f, 0.6f, 0}};
u32 g_aWarTargetFlags[64][64];
// Bit b of entry a is set when b is an ally of a, or a itself.
u64 g_aAllyMasks[64];
i32 g_aAllianceCounts[64];
u8 g_bOwnAlliancesOnly = 0;
i32 g_nAlliancesNotEnding = 0;
i32 g_nAllianceLimit = 64;

namespace {
bool IsPlayerIndex(i32 p) { return p >= 0 && p < 64; }

// A pair has no direction: (2, 5) matches an entry stored as (5, 2).
bool PairMatches(const cPendingAllianceChange& c, i32 a, i32 b) {
  return (c.m_nA == a && c.m_nB == b) || (c.m_nA == b && c.m_nB == a);
}

i32 FindPending(const cPendingAllianceChange* list, i32 n, i32 a, i32 b) {
  for (i32 i = 0; i < n; ++i)
    if (PairMatches(list[i], a, b)) return i;
  return -1;
}

// Later entries move down one slot and keep their order. A forward loop must therefore stay on
// index i after a removal, or it skips the next entry.
void RemovePendingAt(cPendingAllianceChange* list, i32* n, i32 i) {
  for (i32 k = i; k + 1 < *n; ++k) list[k] = list[k + 1];
  --*n;
}

// Walking backwards means a removal only shifts entries that have already been checked.
void RemovePendingPair(cPendingAllianceChange* list, i32* n, i32 a, i32 b) {
  for (i32 i = *n - 1; i >= 0; --i)
    if (PairMatches(list[i], a, b)) RemovePendingAt(list, n, i);
}

bool IsClientOfRunningNetGame() { return IsWorldNetClient(); }

// A negative days value posts the notice without a number. Both players must be valid indices,
// since they index g_aPlayers unchecked.
void PostPairNotice(i32 textId, u32 ms, i32 a, i32 b, i32 days, bool localOnly) {
  if (localOnly && a != g_iLocalPlayer && b != g_iLocalPlayer) return;
  if (days >= 0)
    PostWorldNotice(textId, ms, 0, a, g_aPlayers[a].m_acName, b, g_aPlayers[b].m_acName, days);
  else
    PostWorldNotice(textId, ms, 0, a, g_aPlayers[a].m_acName, b, g_aPlayers[b].m_acName);
}
}  // namespace

// Writes both directions so the matrix stays symmetric. The ally masks are not updated here; they
// stay stale until RebuildAllyMasks runs.
void SetRelation(i32 a, i32 b, u8 value) {
  if (!IsPlayerIndex(a) || !IsPlayerIndex(b)) return;
  g_aRelations[a][b] = value;
  g_aRelations[b][a] = value;
}

void SymmetrizeRelations() {
  for (i32 a = 0; a < 64; ++a)
    for (i32 b = a + 1; b < 64; ++b) {
      // The less friendly value wins: allied (2) one way and war (0) the other becomes war both
      // ways.
      u8 v = g_aRelations[a][b] < g_aRelations[b][a] ? g_aRelations[a][b] : g_aRelations[b][a];
      g_aRelations[a][b] = g_aRelations[b][a] = v;
    }
}

f32 GetRelationFactor(i32 a, i32 b, i32 row) {
  if (!IsPlayerIndex(a) || !IsPlayerIndex(b) || row < 0 || row > 2) return 1.0f;
  // The mask keeps the column within 0 to 3 whatever byte the matrix holds.
  return g_aRelationFactors[row][g_aRelations[a][b] & 3];
}

i32 FindPendingAllianceStart(i32 a, i32 b) { return FindPending(g_aPendingAllianceStarts, g_nPendingAllianceStarts, a, b); }
i32 FindPendingAllianceEnd(i32 a, i32 b) { return FindPending(g_aPendingAllianceEnds, g_nPendingAllianceEnds, a, b); }
bool IsAllianceStartPending(i32 a, i32 b) { return FindPendingAllianceStart(a, b) >= 0; }
bool IsAllianceEndPending(i32 a, i32 b) { return FindPendingAllianceEnd(a, b) >= 0; }

bool IsAlliedOrAlliancePending(i32 a, i32 b) {
  if (!IsPlayerIndex(a) || !IsPlayerIndex(b)) return false;
  return g_aRelations[a][b] == RELATION_ALLIED || IsAllianceStartPending(a, b);
}

bool HasAllianceRequest(i32 player, i32 target) {
  if (!IsPlayerIndex(player)) return false;
  for (i32 i = 0; i < g_anAllianceRequestCounts[player]; ++i)
    if (g_aAllianceRequests[player][i] == target) return true;
  return false;
}

i32 CountAllies(i32 player) {
  if (!IsPlayerIndex(player)) return 0;
  i32 n = 0;
  for (i32 b = 0; b < 64; ++b) n += g_aRelations[player][b] == RELATION_ALLIED;
  return n;
}

bool IsNetworkGameRunning() { return IsWorldNetRunning(); }
bool IsNetworkHost() { return IsWorldNetHost(); }

// One pending change per pair: asking again while one is pending adds nothing.
bool AddPendingAllianceStart(i32 a, i32 b) {
  // The result tells whether the pair is pending now, not whether an entry was added. It is false
  // only when the list is full.
  if (IsAllianceStartPending(a, b)) return true;
  if (g_nPendingAllianceStarts >= i32(PENDING_ALLIANCE_CAPACITY)) return false;
  // Seven game days until the alliance takes effect; an ending takes four.
  g_aPendingAllianceStarts[g_nPendingAllianceStarts++] = {7.0f, u8(a), u8(b), {0, 0}};
  return true;
}

bool AddPendingAllianceEnd(i32 a, i32 b) {
  if (IsAllianceEndPending(a, b)) return true;
  if (g_nPendingAllianceEnds >= i32(PENDING_ALLIANCE_CAPACITY)) return false;
  g_aPendingAllianceEnds[g_nPendingAllianceEnds++] = {4.0f, u8(a), u8(b), {0, 0}};
  return true;
}

void RemovePendingAllianceStart(i32 a, i32 b) { RemovePendingPair(g_aPendingAllianceStarts, &g_nPendingAllianceStarts, a, b); }

void RemovePendingAllianceChanges(i32 a, i32 b) {
  RemovePendingPair(g_aPendingAllianceStarts, &g_nPendingAllianceStarts, a, b);
  RemovePendingPair(g_aPendingAllianceEnds, &g_nPendingAllianceEnds, a, b);
}

void AddAllianceRequest(i32 player, i32 target) {
  if (!IsPlayerIndex(player) || !IsPlayerIndex(target)) return;
  i32& n = g_anAllianceRequestCounts[player];
  // A full list or a repeated target is ignored without telling the caller.
  if (n >= i32(ALLIANCE_REQUEST_CAPACITY) || HasAllianceRequest(player, target)) return;
  g_aAllianceRequests[player][n++] = u8(target);
}

// Removes every entry for the target, walking backwards so that shifting the tail does not skip
// one. Returns whether anything was removed.
bool RemoveAllianceRequest(i32 player, i32 target) {
  if (!IsPlayerIndex(player)) return false;
  i32& n = g_anAllianceRequestCounts[player];
  bool found = false;
  for (i32 i = n - 1; i >= 0; --i) {
    if (g_aAllianceRequests[player][i] != target) continue;
    for (i32 k = i; k + 1 < n; ++k) g_aAllianceRequests[player][k] = g_aAllianceRequests[player][k + 1];
    --n;
    found = true;
  }
  return found;
}

// The test is "at least allied", so RELATION_SELF passes too and each player's own bit is set
// after a reset.
void RebuildAllyMasks() {
  for (i32 a = 0; a < 64; ++a) {
    u64 m = 0;
    for (i32 b = 0; b < 64; ++b)
      if (g_aRelations[a][b] >= RELATION_ALLIED) m |= u64(1) << b;
    g_aAllyMasks[a] = m;
  }
}

// The argument is ignored: the whole matrix is reset, with RELATION_SELF on the diagonal.
void ResetRelationsToWar(i32) {
  for (i32 a = 0; a < 64; ++a)
    for (i32 b = 0; b < 64; ++b) g_aRelations[a][b] = a == b ? RELATION_SELF : RELATION_WAR;
  RebuildAllyMasks();
}

void ResetDiplomacy() {
  ResetRelationsToWar(0);
  std::memset(g_aAllianceAllowed, 1, sizeof(g_aAllianceAllowed));
  std::memset(g_anAllianceRequestCounts, 0, sizeof(g_anAllianceRequestCounts));
  std::memset(g_aAllianceRequests, 0, sizeof(g_aAllianceRequests));
  // 255 means no break request, because 0 is a valid player.
  std::memset(g_aAllianceBreakRequests, 255, sizeof(g_aAllianceBreakRequests));
  // Zeroing the counts is enough to empty the pending lists; old entries beyond a count are not
  // read as pending.
  g_nPendingAllianceStarts = 0;
  g_nPendingAllianceEnds = 0;
  for (i32 a = 0; a < 64; ++a)
    for (i32 b = 0; b < 64; ++b) g_aWarTargetFlags[a][b] = 3;
  std::memset(g_aAllianceCounts, 0, sizeof(g_aAllianceCounts));
  g_bOwnAlliancesOnly = 0;
  g_nAlliancesNotEnding = 0;
  RebuildAllyMasks();
}

// The list of players ends at the first negative number. Pending changes within the group are
// dropped, because a timer running out later would overwrite the value set here.
void SetRelationsWithinGroup(const i32* players, u8 value) {
  for (i32 i = 0; players[i] >= 0; ++i)
    for (i32 j = i + 1; players[j] >= 0; ++j) {
      SetRelation(players[i], players[j], value);
      RemovePendingAllianceChanges(players[i], players[j]);
    }
}

// Puts the player at war with everyone else and cancels pending changes. The caller must rebuild
// the masks if they are needed before the next update.
void BreakAllTies(i32 player) {
  if (!IsPlayerIndex(player)) return;
  for (i32 b = 0; b < 64; ++b) {
    if (b == player) continue;
    SetRelation(player, b, RELATION_WAR);
    RemovePendingAllianceChanges(player, b);
  }
}

void UniteOthersAgainstPlayer() {
  // Room for all 64 players plus the -1 that ends the list.
  i32 group[65];
  i32 n = 0;
  i32 l = g_iLocalPlayer;
  for (i32 p = 0; p < 64; ++p) {
    if (p == l) continue;
    // Allies of the local player, and those about to become allies, stay out of the group.
    if (IsPlayerIndex(l) && (g_aRelations[p][l] == RELATION_ALLIED || IsAllianceStartPending(p, l))) continue;
    BreakAllTies(p);
    group[n++] = p;
  }
  group[n] = -1;
  // This has to wait until the loop is done, since a later BreakAllTies would undo alliances
  // already made inside the group.
  SetRelationsWithinGroup(group, RELATION_ALLIED);
  RebuildAllyMasks();
}

// Counts allied pairs and pending starts, so an alliance still waiting to begin already takes up
// room under the limit. One that is ending counts until its timer runs out, because the relation
// stays allied until then.
void RecountAlliances() {
  std::memset(g_aAllianceCounts, 0, sizeof(g_aAllianceCounts));
  for (i32 a = 0; a < 64; ++a)
    for (i32 b = a + 1; b < 64; ++b)
      if (g_aRelations[a][b] == RELATION_ALLIED) {
        ++g_aAllianceCounts[a];
        ++g_aAllianceCounts[b];
      }
  for (i32 i = 0; i < g_nPendingAllianceStarts; ++i) {
    ++g_aAllianceCounts[g_aPendingAllianceStarts[i].m_nA & 63];
    ++g_aAllianceCounts[g_aPendingAllianceStarts[i].m_nB & 63];
  }
}

void NotifyAllianceStarting(i32 a, i32 b) {
  PostPairNotice(232, 3000, a, b, 7, false);
}
static void NotifyAllianceEnding(i32 a, i32 b) {
  PostPairNotice(233, 3000, a, b, 4, false);
}
static void NotifyAllianceStartsSoon(i32 a, i32 b, i32 days) {
  PostPairNotice(234, 2500, a, b, days, true);
}
static void NotifyAllianceEndsSoon(i32 a, i32 b, i32 days) {
  PostPairNotice(235, 2500, a, b, days, true);
}
static void NotifyAllianceInEffect(i32 a, i32 b) {
  PostPairNotice(236, 3000, a, b, -1, false);
}
static void NotifyAllianceEnded(i32 a, i32 b) {
  PostPairNotice(237, 3000, a, b, -1, false);
}

void NotifyAllianceProposal(i32 from, i32 to) {
  if (!IsPlayerIndex(from) || to != g_iLocalPlayer) return;  // a remote target hears it from its peer
  PostWorldNotice(238, 3000, 0, from, g_aPlayers[from].m_acName);
}

// Clears the request in both directions, as both players may have asked. The counts go up at once
// so that the limit check later in the same update sees the new alliance.
static void AcceptRequest(i32 a, i32 b) {
  RemoveAllianceRequest(a, b);
  RemoveAllianceRequest(b, a);
  NotifyAllianceStarting(a, b);
  ++g_aAllianceCounts[a];
  ++g_aAllianceCounts[b];
}

static void ProcessAllianceRequests() {
  if (!IsClientOfRunningNetGame()) {
    for (i32 a = 0; a < 64; ++a) {
      for (i32 i = 0; i < g_anAllianceRequestCounts[a];) {
        i32 b = g_aAllianceRequests[a][i];
        // A computer player always agrees; a human agrees by having a request of their own towards
        // the asker.
        bool accept = IsComputerPlayer(b) || HasAllianceRequest(b, a);
        if (accept && !IsAllianceStartPending(a, b) && !AddPendingAllianceStart(a, b)) accept = false;  // full: later
        if (accept) {
          AcceptRequest(a, b);
          continue;  // the list moved up
        }
        ++i;
      }
    }
    for (i32 a = 0; a < 64; ++a) {
      u8 b = g_aAllianceBreakRequests[a];
      if (b == 255) continue;
      if (b < 64) {
        // Breaking also cancels an alliance that has not started yet, and that needs no waiting
        // time.
        RemovePendingAllianceStart(a, b);
        // The ending notice goes out only when an end is really pending.
        if (g_aRelations[a][b] == RELATION_ALLIED && AddPendingAllianceEnd(a, b)) NotifyAllianceEnding(a, b);
      }
      g_aAllianceBreakRequests[a] = 255;
    }
  }
  i32 l = g_iLocalPlayer;
  // At the limit, the local player's remaining requests are dropped. This also runs on a network
  // client.
  if (IsPlayerIndex(l) && g_aAllianceCounts[l] >= g_nAllianceLimit) g_anAllianceRequestCounts[l] = 0;
}

static void DropFulfilledAllianceRequests() {
  if (!IsClientOfRunningNetGame()) return;
  i32 l = g_iLocalPlayer;
  if (!IsPlayerIndex(l)) return;
  // Goes backwards because RemoveAllianceRequest closes the gap in the same list.
  for (i32 i = g_anAllianceRequestCounts[l] - 1; i >= 0; --i) {
    i32 b = g_aAllianceRequests[l][i];
    if (IsAlliedOrAlliancePending(l, b)) RemoveAllianceRequest(l, b);
  }
}

static void UpdateAllianceTimers() {
  if (IsClientOfRunningNetGame()) return;
  // Game days in this tick: the calendar moves dt * scale * 2 hours, and dividing by 24 leaves dt
  // * scale / 12. At scale 1 a start of 7 days takes 84 real seconds.
  f32 g = g_GameClock.dtSeconds * g_Calendar.m_fTimeScale / 12.0f;
  for (i32 i = 0; i < g_nPendingAllianceStarts;) {
    cPendingAllianceChange& c = g_aPendingAllianceStarts[i];
    f32 before = c.m_fDaysLeft;
    c.m_fDaysLeft -= g;
    // Copied out before the removal below, which shifts another entry into the slot that c refers
    // to.
    i32 a = c.m_nA & 63, b = c.m_nB & 63;
    if (c.m_fDaysLeft <= 0) {
      // The counts are left alone here, since RecountAlliances has already included the pending
      // start.
      SetRelation(a, b, RELATION_ALLIED);
      NotifyAllianceInEffect(a, b);
      RemovePendingAt(g_aPendingAllianceStarts, &g_nPendingAllianceStarts, i);
      RequestDiplomacySend();
      continue;
    }
    // Fires only in the tick that crosses two days, such as 2.01 to 1.99. A tick that jumps from
    // above 2 to 0 or less gives only the final notice.
    if (before >= 2.0f && c.m_fDaysLeft < 2.0f) NotifyAllianceStartsSoon(a, b, 2);
    ++i;
  }
  for (i32 i = 0; i < g_nPendingAllianceEnds;) {
    cPendingAllianceChange& c = g_aPendingAllianceEnds[i];
    f32 before = c.m_fDaysLeft;
    c.m_fDaysLeft -= g;
    i32 a = c.m_nA & 63, b = c.m_nB & 63;
    if (c.m_fDaysLeft <= 0) {
      // An ended alliance falls straight to war, not to peace.
      SetRelation(a, b, RELATION_WAR);
      NotifyAllianceEnded(a, b);
      if (g_aAllianceCounts[a] > 0) --g_aAllianceCounts[a];
      if (g_aAllianceCounts[b] > 0) --g_aAllianceCounts[b];
      RemovePendingAt(g_aPendingAllianceEnds, &g_nPendingAllianceEnds, i);
      RequestDiplomacySend();
      continue;
    }
    if (before >= 2.0f && c.m_fDaysLeft < 2.0f) NotifyAllianceEndsSoon(a, b, 2);
    ++i;
  }
}

// The row of the local player's allies' flags at the top of the screen: rising while an alliance is about
// to start, fading while one is about to end; also counts the alliances not ending.
void DrawAllianceFlags() {
  const i32 l = g_iLocalPlayer;
  g_nAlliancesNotEnding = 0;
  if (!IsPlayerIndex(l)) return;
  i32 shownPlayers[64], n = 0;
  for (i32 p = 0; p < 64; ++p) {
    if (p == l || !IsPlayerInPlay(p)) continue;
    const bool shown = g_aRelations[l][p] == RELATION_ALLIED || IsAllianceStartPending(l, p) || IsAllianceEndPending(l, p);
    if (!shown) continue;
    shownPlayers[n++] = p;
    // Counted before the hidden check below, so the number stays current without the flags being
    // drawn.
    if (!IsAllianceEndPending(l, p)) ++g_nAlliancesNotEnding;
  }
  // The counter holds whether or not the row is shown.
  if (AreAllianceFlagsHidden()) return;
  // The fallback size avoids dividing by zero while the back buffer has no size.
  const f32 W = f32(g_nBackBufferWidth > 0 ? g_nBackBufferWidth : 1024), H = f32(g_nBackBufferHeight > 0 ? g_nBackBufferHeight : 768);
  const f32 alpha = 1.0f - g_fScreenDim;
  // Climbs from 0 to just under 1 every 4 seconds, then starts again.
  const f32 rising = f32(g_GameClock.timeMs % 4000u) * 0.00025f;
  for (i32 i = 0; i < n; ++i) {
    const i32 p = shownPlayers[i];
    f32 b = 1.0f;
    if (IsAllianceStartPending(l, p)) b = rising;
    if (IsAllianceEndPending(l, p)) b = 1.0f - rising;
    // The row is centred on x = 0.3 with 30 pixels between flags: three flags sit at -30, 0 and 30
    // pixels from it.
    const f32 cx = (f32(i) - f32(n - 1) * 0.5f) * 30.0f / W + 0.3f, cy = 14.0f / H;
    f32 u0, v0, u1, v1;
    GetFlagSheetUV(i32(g_aPlayers[p].m_nFlagPicture & 0xFFFFu), &u0, &v0, &u1, &v1);
    const f32 uv0[2] = {u0, v0}, uv1[2] = {u1, v0}, uv2[2] = {u1, v1}, uv3[2] = {u0, v1};
    // The first pass queues a copy 2 pixels larger on each side at 40% brightness, 24 by 18
    // pixels, which frames the 20 by 14 flag of the second.
    for (int pass = 0; pass < 2; ++pass) {
      const f32 grow = pass == 0 ? 2.0f : 0.0f, k = pass == 0 ? b * 0.4f : b;
      const f32 hx = (10.0f + grow) / W, hy = (7.0f + grow) / H;
      const f32 c[4] = {k, k, k, alpha};
      const f32 p0[3] = {cx - hx, cy - hy, 0.5f}, p1[3] = {cx + hx, cy - hy, 0.5f}, p2[3] = {cx + hx, cy + hy, 0.5f},
                p3[3] = {cx - hx, cy + hy, 0.5f};
      // The queue takes top-left, top-right, bottom-left, bottom-right.
      QueueQuad(p0, p1, p3, p2, c, c, c, c, uv0, uv1, uv3, uv2, cRenderStates::m_apSRViews[35], 0, 25);
    }
  }
}

// The order matters: the request limit needs fresh counts, and the masks must follow the timers so
// that an alliance starting or ending now shows in them in the same tick.
void UpdateDiplomacy() {
  RecountAlliances();
  ProcessAllianceRequests();
  DropFulfilledAllianceRequests();
  UpdateAllianceTimers();
  RebuildAllyMasks();
  DrawAllianceFlags();
}

// Writes exactly DIPLOMACY_SAVE_BYTES in a fixed order that DecodeDiplomacy must match. Masks and
// alliance counts are left out because they can be derived.
void EncodeDiplomacy(u8* out) {
  u8* p = out;
  std::memcpy(p, g_aRelations, 4096); p += 4096;
  std::memcpy(p, g_aAllianceAllowed, 4096); p += 4096;
  std::memcpy(p, g_aAllianceRequests, 640); p += 640;
  for (i32 i = 0; i < 64; ++i, p += 4) PutU32(p, u32(g_anAllianceRequestCounts[i]));
  std::memcpy(p, g_aAllianceBreakRequests, 64); p += 64;
  // All 32 slots of both lists are written, used or not, so the offsets after them stay fixed.
  for (const cPendingAllianceChange* list : {g_aPendingAllianceStarts, g_aPendingAllianceEnds})
    for (i32 i = 0; i < 32; ++i, p += 8) {
      PutF32(p, list[i].m_fDaysLeft);
      p[4] = list[i].m_nA;
      p[5] = list[i].m_nB;
      p[6] = list[i].m_abPad[0];
      p[7] = list[i].m_abPad[1];
    }
  PutU32(p, u32(g_nPendingAllianceStarts)); p += 4;
  PutU32(p, u32(g_nPendingAllianceEnds)); p += 4;
  for (i32 r = 0; r < 3; ++r)
    for (i32 c = 0; c < 4; ++c, p += 4) PutF32(p, g_aRelationFactors[r][c]);
  for (i32 a = 0; a < 64; ++a)
    for (i32 b = 0; b < 64; ++b, p += 4) PutU32(p, g_aWarTargetFlags[a][b]);
  *p++ = g_bOwnAlliancesOnly;
}

// A block with counts or player numbers out of range is refused whole.
bool DecodeDiplomacy(const u8* in) {
  // These checks come before the first write to a global, so a refused block leaves the current
  // state untouched. Counts are compared unsigned, which also rejects negative ones.
  const u8* p = in + 4096 + 4096 + 640;
  for (i32 i = 0; i < 64; ++i)
    if (GetU32(p + i * 4) > ALLIANCE_REQUEST_CAPACITY) return false;
  const u8* pend = in + 4096 + 4096 + 640 + 256 + 64;
  u32 ns = GetU32(pend + 512), ne = GetU32(pend + 516);
  if (ns > PENDING_ALLIANCE_CAPACITY || ne > PENDING_ALLIANCE_CAPACITY) return false;
  // Slots 0 to 31 are starts and 32 to 63 are ends. A bad player number matters only below the
  // list's count; unused slots may hold anything.
  for (i32 i = 0; i < 64; ++i)
    if (pend[i * 8 + 4] >= 64 || pend[i * 8 + 5] >= 64) {
      if ((i < 32 && u32(i) < ns) || (i >= 32 && u32(i - 32) < ne)) return false;
    }
  p = in;
  std::memcpy(g_aRelations, p, 4096); p += 4096;
  std::memcpy(g_aAllianceAllowed, p, 4096); p += 4096;
  std::memcpy(g_aAllianceRequests, p, 640); p += 640;
  for (i32 i = 0; i < 64; ++i, p += 4) g_anAllianceRequestCounts[i] = i32(GetU32(p));
  std::memcpy(g_aAllianceBreakRequests, p, 64); p += 64;
  for (cPendingAllianceChange* list : {g_aPendingAllianceStarts, g_aPendingAllianceEnds})
    for (i32 i = 0; i < 32; ++i, p += 8) {
      list[i].m_fDaysLeft = GetF32(p);
      list[i].m_nA = p[4];
      list[i].m_nB = p[5];
      list[i].m_abPad[0] = p[6];
      list[i].m_abPad[1] = p[7];
    }
  g_nPendingAllianceStarts = i32(GetU32(p)); p += 4;
  g_nPendingAllianceEnds = i32(GetU32(p)); p += 4;
  for (i32 r = 0; r < 3; ++r)
    for (i32 c = 0; c < 4; ++c, p += 4) g_aRelationFactors[r][c] = GetF32(p);
  for (i32 a = 0; a < 64; ++a)
    for (i32 b = 0; b < 64; ++b, p += 4) g_aWarTargetFlags[a][b] = GetU32(p);
  g_bOwnAlliancesOnly = *p;
  // The masks are not in the block, so they have to follow the loaded relations.
  RebuildAllyMasks();
  return true;
}

void SaveDiplomacy(FILE* file) {
  // Static to keep about 26 KB off the stack, so two saves must not run at the same time.
  static u8 block[DIPLOMACY_SAVE_BYTES];
  EncodeDiplomacy(block);
  if (file) std::fwrite(block, 1, DIPLOMACY_SAVE_BYTES, file);
}

bool LoadDiplomacy(FILE* file) {
  static u8 block[DIPLOMACY_SAVE_BYTES];
  if (!file || std::fread(block, 1, DIPLOMACY_SAVE_BYTES, file) != DIPLOMACY_SAVE_BYTES) return false;
  return DecodeDiplomacy(block);
}
