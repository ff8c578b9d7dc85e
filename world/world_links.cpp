/*
 * Connects the world code to interface, sound, network and campaign code, mostly by passing a call
 * or a global straight on. It also keeps two records of its own: a ring of recent notices, which
 * PostWorldNoticeArgs writes and FindWorldNotice searches, and a count of requests for each sound.
 * Both are filled even when nothing is shown or played, so callers can ask later what was
 * attempted. The layout helpers turn pixel sizes into fractions of the back buffer and assume 1024
 * by 768 while its size is not positive.
 */
#include "world/world_links.h"

#include <cstdio>
#include <cstring>

#include "audio/audio_engine.h"
#include "campaign/objectives.h"
#include "campaign/operations.h"
#include "campaign/settings.h"
#include "campaign/statistics.h"
#include "campaign/tutorial.h"
#include "core/debug.h"
#include "core/shell_state.h"
#include "interface/frontend.h"
#include "interface/hud.h"
#include "interface/intro.h"
#include "interface/message_line.h"
#include "interface/player_controls.h"
#include "interface/player_orders.h"
#include "interface/texts.h"
#include "multiplayer/net_game.h"
#include "multiplayer/net_messages.h"
#include "multiplayer/world_messages.h"
#include "render/colours.h"
#include "render/globe_arcs.h"
#include "view/damage_particles.h"
#include "view/markers.h"
#include "view/mini_renders.h"
#include "view/tiles.h"
#include "view/info_tags.h"
#include "world/nuclear_bases.h"
#include "world/units.h"

cWorldNotice g_aWorldNotices[WORLD_NOTICE_CAPACITY];
// Counts the notices since the last clear and is not wrapped itself; the slot is this count modulo
// the capacity, so a full ring overwrites its oldest entry.
u32 g_nWorldNoticeCount = 0;

namespace {
bool g_bWorldSounds = true;
}

void BroadcastWorldNukeResult(u16 attacker, u16 destroyed, u16 victim) {
  cMessage_NoticeNukeResult_HostToClient m;
  m.Build(attacker, destroyed, victim);
  BroadcastToClients(m.m_aBytes, cMessage_NoticeNukeResult_HostToClient::kSize);
}

void PostWorldNoticeArgs(i32 textId, u32 durationMs, u32 mode, const cTextArg* args, i32 count, u32 flags) {
  cWorldNotice& n = g_aWorldNotices[g_nWorldNoticeCount % WORLD_NOTICE_CAPACITY];
  n.m_nTextId = textId;
  // A notice whose arguments do not match its text still takes a slot and can be found by its id;
  // it is only kept off the message line.
  const bool formatted = FormatTextById(n.m_acText, sizeof(n.m_acText), textId, args, count);
  ++g_nWorldNoticeCount;
  DebugPrint("notice %d (%u ms): %s\n", textId, durationMs, formatted ? n.m_acText : "(arguments do not match)");
  n.m_nFlags = flags;
  if (formatted) PostMessageLine(n.m_acText, durationMs, flags, mode, -1, -1, -1);
}

// A network operation counts as running once g_NetGameState is above 2. Before that both the host
// and the client test are false, so not being host does not mean being client.
bool IsWorldNetRunning() { return IsCurrentOperationNetwork() && g_NetGameState > 2; }
bool IsWorldNetHost() { return g_bNetHost != 0 && IsWorldNetRunning(); }
bool IsWorldNetClient() { return g_bNetHost == 0 && IsWorldNetRunning(); }

const cWorldNotice* FindWorldNotice(i32 textId) {
  const u32 n = g_nWorldNoticeCount < WORLD_NOTICE_CAPACITY ? g_nWorldNoticeCount : WORLD_NOTICE_CAPACITY;
  for (u32 k = 0; k < n; ++k) {
    // Runs from the newest entry back, so the latest of several notices with one id is returned.
    // With a capacity of 8 and a count of 10, the first slot read is 1 and the last is 2. The
    // pointer leads into the ring, where later notices may overwrite the entry.
    const cWorldNotice& e = g_aWorldNotices[(g_nWorldNoticeCount - 1 - k) % WORLD_NOTICE_CAPACITY];
    if (e.m_nTextId == textId) return &e;
  }
  return nullptr;
}

bool WasNoticePosted(i32 textId) { return FindWorldNotice(textId) != nullptr; }

// Resetting the count is enough, because searches do not look past it and new notices overwrite
// the old entries.
void ClearWorldNotices() { g_nWorldNoticeCount = 0; }

u32 g_anWorldSoundRequests[WORLD_SOUND_ID_COUNT] = {};

void PlayWorldSound(i32 soundId, f32 ratio, f32 volumeFactor, u32 delayMs) {
  // Counted before the sound switch is tested, so requests are recorded with sounds off too. An id
  // outside the table is not counted but is still passed to the audio engine.
  if (soundId >= 0 && soundId < i32(WORLD_SOUND_ID_COUNT)) ++g_anWorldSoundRequests[soundId];
  if (!g_bWorldSounds) return;
  f32 v = GetWorldEffectsVolume() * volumeFactor;
  if (delayMs == 0)
    cAudioEngine::PlaySound(soundId, ratio, v);
  else
    cAudioEngine::ScheduleSound(soundId, delayMs, ratio, v);
}

f32 GetWorldEffectsVolume() { return g_fEffectsVolume; }
bool IsGameFrontendPausing() { return IsFrontendPausingGame(); }
bool AreWorldSoundsOn() { return g_bWorldSounds; }
void SetWorldSoundsOn(bool on) { g_bWorldSounds = on; }

const char* GetCurrentOperationFileStem() {
  const cOperation* op = GetCurrentOperation();
  // No operation, no stem and an empty stem all give null, so callers need a single test.
  return (op && op->fileStem && op->fileStem[0]) ? op->fileStem : nullptr;
}
i32 GetCurrentOperationCareerDay() {
  // An index outside the table gives day 0 instead of a read beyond g_aOperationProgress.
  if (g_nCurrentOperation < 0 || g_nCurrentOperation >= OPERATION_COUNT) return 0;
  return g_aOperationProgress[g_nCurrentOperation].careerDay;
}
u32 GetWorldOperationStartCount() { return g_nOperationStartCount; }
void NotifyArmyDestroyed(cUnit* army) { OnArmyDestroyed_IslandHopping(army); }
void NotifyArmyQueued(cFacility* facility, i32 armyType) { OnArmyQueued_TheNorth(facility, armyType); }
void AddBattleValues(i32 loser, i32 winner, f32 value) {
  // The two sides are checked separately, so a value can be booked for one alone: loser 2, winner
  // -1 and value 500 add 500 to the losses of player 2 and nothing else.
  if (loser >= 0 && u32(loser) < STATISTICS_PLAYER_COUNT) g_afValueLost[loser] += value;
  if (winner >= 0 && u32(winner) < STATISTICS_PLAYER_COUNT) g_afValueDestroyed[winner] += value;
}

// The language does not enforce the array size in the parameter, so the caller must really supply
// 64 entries.
void ComputeWorldTotalPower(f32 totalPower[64]) {
  ComputePlayerStats(nullptr, nullptr, nullptr, nullptr, totalPower, nullptr);
}

bool IsTutorialHoldingGameTime() { return g_bTutorialHoldsGameTime != 0; }
void NotifyTimeFastForward(i32 iThreadSlot) { NotifyTutorial_TimeFastForward(iThreadSlot); }
bool IsExampleBattleRunning() { return g_bExampleBattleRunning; }
bool DoesSkillWantCavalryCity() { return g_bSkillWantsCavalryCity; }
void SetSkillCavalryCity(PoolHandle city) { g_hSkillCavalryCity = city; }

void OrderLocalCaptureAfterBattle(cBattle* battle, i32 iThreadSlot) { OrderCaptureAfterBattle(battle, iThreadSlot); }
void SortArmiesByOwnerAndType(cUnit** armies, i32 n) { SortUnitsByOwnerAndType(armies, n); }
void SelectLocalProducedArmy(i32 iThreadSlot, cFacility* facility, cUnit* army) {
  SelectProducedUnit(iThreadSlot, facility, army);
}
bool IsFastForwardLocked() { return (g_nControlLocks & 0x10) != 0; }
const f32* GetGlobeCursorPosition() { return g_vGlobeCursor; }
bool IsHudDateHidden() { return g_bHideDate != 0; }
bool IsHudFundsHidden() { return g_bHideFunds != 0; }
// With belowHudBox set, y counts from the box's height: a height of 0.1 and a y of 0.02 put the
// text at 0.12.
void QueueHudText(const char* text, f32 y, const f32 colour[4], bool belowHudBox) {
  // Centred: the tutorial's funds spotlight stands at x 0.5, and at x 0 the text would lie under the icon list.
  QueueScreenText(text, g_nHudFont, 0.0f, belowHudBox ? g_fHudBoxHeight + y : y, 1.0f, colour, TEXT_FLAG_CENTRED, 1.0f);
}
void QueueDebugText(const char* text, f32 x, f32 y, const f32 colour[4]) {
  QueueScreenText(text, 0, x, y, 1000, colour, 0, 1.0f);
}
const char* FormatWorldMoney(f32 millions) { return FormatMoney(millions); }

void SpawnArmyDamageParticles(cUnit* army, f32 damage, i32 iThreadSlot) { SpawnDamageParticles(army, damage, iThreadSlot); }
void ReleaseEntityCloseUp(void* closeUp) {
  cMiniRender* view = static_cast<cMiniRender*>(closeUp);
  // ReleaseMiniRender gets the address of a local copy, so the caller's pointer keeps its value.
  // Owners have to clear it themselves, as the destructors of cEntity and cUnit do.
  ReleaseMiniRender(&view);
}
// Only raises a flag, so repeated requests before the flag is cleared count as one.
void RequestFacilitiesSend() { g_bSendFacilitiesNow = 1; }
void RequestDiplomacySend() { g_bSendDiplomacyNow = 1; }

void cAbbreviatedName::MeasureWidths() {
  // The widths are those of font 1, in the order full, shortened, brief. A change to a name or to
  // that font needs another call.
  width[0] = MeasureTextWidth(full, 0, 1, true);
  width[1] = MeasureTextWidth(shortened, 0, 1, true);
  width[2] = MeasureTextWidth(brief, 0, 1, true);
}

i32 GetWorldSelectedUnits(cUnit** out, i32 cap) {
  i32 n = 0;
  // The handles, not the frame's pointers: the selection may be older than this frame's armies.
  for (i32 i = 0; i < g_Selection.m_nCount && i < i32(SELECTION_CAPACITY) && n < cap; ++i)
    if (cUnit* u = ResolveUnit(g_Selection.m_ahUnits[i])) out[n++] = u;
  // Handles that no longer resolve are left out, so the result can be shorter than the selection
  // and its positions need not match those in m_ahUnits.
  return n;
}

void HandOverWorldSelection(i32 iThreadSlot, cUnit* leaving, cUnit* joining) {
  HandOverSelection(iThreadSlot, leaving, joining);
}

void ComputeWorldTileAxes(u32 timeMs, cUnit* army, bool raised, f32 position[3], f32 right[3], f32 up[3],
                          f32* scale) {
  ComputeTileAxes(timeMs, army, nullptr, raised, position, right, up, scale);
}

f32 GetWorldFlicker() { return g_fFlicker; }

void DrawWorldGlobeMarker(const f32 position[3], i32 kind, const f32 colour[4]) {
  // Draws with the main thread's slot, so it belongs on that thread.
  DrawGlobeMarker(position[0], position[1], position[2], kind, 0, colour, 0, 0.0f, THREAD_SLOT_MAIN);
}

void DrawWorldArc(const f32 a[3], const f32 b[3], const f32 colour[4], f32 width) {
  DrawGreatCircleArc(a[0], a[1], a[2], b[0], b[1], b[2], 0, false, colour, colour, width, false, false, 0);
}

void GetBattleRowMetrics(f32 out[6]) {
  // The nominal close-up size grows with the back buffer; its half-size is the tag's.
  const f32 w = f32(g_nBackBufferWidth > 0 ? g_nBackBufferWidth : 1024);
  const f32 h = f32(g_nBackBufferHeight > 0 ? g_nBackBufferHeight : 768);
  const f32 pixels = w * h;
  // The total pixel count picks the size, not the width alone: 1280 by 1024 is 1310720 pixels and
  // stays at 60 by 48, 1600 by 900 reaches 75 by 60, and 1920 by 1080 reaches 90 by 72. In the
  // last case the half width becomes 45 / 1920, about 0.023.
  const f32 vw = pixels >= 2073600 ? 90.0f : pixels >= 1440000 ? 75.0f : 60.0f;
  const f32 vh = pixels >= 2073600 ? 72.0f : pixels >= 1440000 ? 60.0f : 48.0f;
  out[0] = vw * 0.5f / w;
  out[1] = vh * 0.5f / h;
  out[2] = g_BattleRowLayout.m_fStackSpacing;
  out[3] = g_BattleRowLayout.m_fOwnerGap;
  out[4] = g_BattleRowLayout.m_fRowTop;
  out[5] = g_BattleRowLayout.m_fRowMargin;
}
bool IsWorldBlinkingUntil(u32& deadlineMs) { return IsBlinkingUntil(deadlineMs); }
bool IsSkillHighlightingBattles() { return g_bSkillHighlightBattles != 0; }
bool IsBattleDetailsShown() { return g_bShowBattleDetails != 0; }
bool IsExampleBattlePanelHighlighted() { return g_bExampleBattlePanelHighlight != 0; }
void ForceBattlesTutorialSkill(i32 iThreadSlot) { ForceTutorialSkill_Battles4(iThreadSlot); }
void AddWorldTutorialSpotlight(f32 x, f32 y, f32 radius, f32 alpha) { AddTutorialSpotlight(x, y, radius, alpha); }
void AddWorldTutorialSpotlightLine(f32 x0, f32 y0, f32 x1, f32 y1, f32 radius) {
  AddTutorialSpotlightLine(x0, y0, x1, y1, radius);
}
bool IsWorldOperationSelectionOpen() { return IsOperationSelectionOpen(); }
void AccumulateWorldOutlineBox(const f32 position[3], const f32 right[3], const f32 up[3]) {
  AccumulateGroupOutlineBox(position, right, up);
}
void DrawWorldOutlineBox(const f32 colour[4], f32 margin, f32 corner[3], bool onScreen, i32 iThreadSlot) {
  // The local copy leaves the caller's colour unchanged whatever the drawing call does with its
  // array.
  f32 c[4] = {colour[0], colour[1], colour[2], colour[3]};
  DrawGroupOutlineBox(c, margin, corner, onScreen, iThreadSlot);
}
void DrawWorldInfoTag(i32 iThreadSlot, cUnit* army, f32 x, f32 y, f32 halfW, f32 halfH, f32 strength, f32 cargo,
                      f32 supplied, u32 flags) {
  // The owner and the panel's close-up are read from the army, so without one there is nothing to
  // draw. The tag uses m_pPanelMiniRender, which is separate from the entity's own m_pMiniRender.
  if (!army) return;
  DrawEntityInfoTag(iThreadSlot, army, nullptr, static_cast<cMiniRender*>(army->m_pPanelMiniRender), army->m_nOwner, x, y,
                    halfW, halfH, nullptr, -1.0f, -1, strength, cargo, supplied, nullptr, 0, 1.0f, flags);
}
void DrawWorldHudIconBackground(f32 x, f32 y, f32 halfW, f32 halfH, f32 alpha) {
  DrawHudIconBackground(x, y, halfW, halfH, alpha, false);
}
f32 QueueWorldRowText(const char* text, f32 x, f32 y, const f32 colour[4], bool rightAligned) {
  // Turns the pixel width into a fraction of the back buffer: 96 pixels at a width of 1920 give
  // 0.05, so right-aligned text with x at 0.9 starts at 0.85. The width is returned in the same
  // unit as x, so callers can place text beside it.
  const f32 w = f32(MeasureTextWidth(text, 0, g_nHudFont, true)) / f32(g_nBackBufferWidth > 0 ? g_nBackBufferWidth : 1024);
  QueueScreenText(text, g_nHudFont, rightAligned ? x - w : x, y, 1000, colour, 0, 1.0f);
  return w;
}

bool AreAllianceFlagsHidden() {
  // The range tests stand before the table read, so an index outside g_aOperations counts as an
  // operation without the flag. The other two switches can still hide the flags then.
  const bool byOperation = g_nCurrentOperation >= 0 && g_nCurrentOperation < i32(OPERATION_COUNT) &&
                           (g_aOperations[g_nCurrentOperation].flags & OPERATION_NO_ALLIANCE_FLAGS) != 0;
  return byOperation || g_bHideAllianceFlags != 0 || g_bIntroActive != 0;
}
