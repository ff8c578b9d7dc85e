#pragma once
// The world's door to the floors above it: what the world and navigation need of the view, the
// interface, the campaign and multiplayer (texts, the message line, sounds, network state, operation
// scripts, statistics, close-ups). world_links.cpp is the one file of world/ and navigation/ that
// includes those floors; everything else of the simulation calls them through here.
#include "core/text_args.h"
#include "core/types.h"
#include "world/pools.h"

class cUnit;
class cFacility;
struct cBattle;

// The network state as the world reads it, from the network game and the running operation's record
// (the simulator and the tests set those owners' own values).
bool IsWorldNetRunning();
bool IsWorldNetHost();
bool IsWorldNetClient();
// Asks the host to send the diplomacy message this frame.
void RequestDiplomacySend();

// The recent notices of the world, newest last, so tests and the simulator can read them.
constexpr u32 WORLD_NOTICE_CAPACITY = 64;
struct cWorldNotice {
  i32 m_nTextId;
  u32 m_nFlags;
  char m_acText[128];
};
extern cWorldNotice g_aWorldNotices[WORLD_NOTICE_CAPACITY];
extern u32 g_nWorldNoticeCount;  // total posted; the ring holds the last 64

// Posts a table text to the message line with its arguments, checked against the text's
// conversions (a mismatch posts nothing); mode 0 appends, 1 goes behind the head, 2 replaces it.
// The flags are the message box's (how the line shows the notice).
void PostWorldNoticeArgs(i32 textId, u32 durationMs, u32 mode, const cTextArg* args, i32 count, u32 flags = 0);
template <typename... A>
void PostWorldNoticeWithFlags(i32 textId, u32 durationMs, u32 flags, u32 mode, A... args) {
  const cTextArg list[sizeof...(A) + 1] = {cTextArg(args)..., cTextArg(0)};
  PostWorldNoticeArgs(textId, durationMs, mode, list, i32(sizeof...(A)), flags);
}
template <typename... A>
void PostWorldNotice(i32 textId, u32 durationMs, u32 mode, A... args) {
  PostWorldNoticeWithFlags(textId, durationMs, 0, mode, args...);
}
// A host tells its clients the result of a nuclear strike.
void BroadcastWorldNukeResult(u16 attacker, u16 destroyed, u16 victim);
bool WasNoticePosted(i32 textId);
// The newest notice of the text, null when none is in the ring.
const cWorldNotice* FindWorldNotice(i32 textId);
void ClearWorldNotices();
void PlayWorldSound(i32 soundId, f32 ratio, f32 volumeFactor, u32 delayMs = 0);
// How often each sound was asked for, also while sounds are off (tests and the simulator read it).
constexpr u32 WORLD_SOUND_ID_COUNT = 64;
extern u32 g_anWorldSoundRequests[WORLD_SOUND_ID_COUNT];
f32 GetWorldEffectsVolume();
bool IsGameFrontendPausing();
bool AreWorldSoundsOn();
void SetWorldSoundsOn(bool on);

// --- Operations and their scripts ------------------------------------------------------------------
// The placement-file stem of the running operation, or null.
const char* GetCurrentOperationFileStem();
// The career day of the running operation (0 outside one).
i32 GetCurrentOperationCareerDay();
// Raised at every operation start and game load: the computer players drop orders planned before.
u32 GetWorldOperationStartCount();
void NotifyArmyDestroyed(cUnit* army);
void NotifyArmyQueued(cFacility* facility, i32 armyType);
void AddBattleValues(i32 loser, i32 winner, f32 value);
// Every player's total power from the player statistics.
void ComputeWorldTotalPower(f32 totalPower[64]);

// --- The tutorial ----------------------------------------------------------------------------------
bool IsTutorialHoldingGameTime();
void NotifyTimeFastForward(i32 iThreadSlot);
bool IsExampleBattleRunning();
bool DoesSkillWantCavalryCity();
void SetSkillCavalryCity(PoolHandle city);

// --- The player's controls, HUD and texts ---------------------------------------------------------
void OrderLocalCaptureAfterBattle(cBattle* battle, i32 iThreadSlot);
void SortArmiesByOwnerAndType(cUnit** armies, i32 n);
void SelectLocalProducedArmy(i32 iThreadSlot, cFacility* facility, cUnit* army);
bool IsFastForwardLocked();
const f32* GetGlobeCursorPosition();
// The alliance flag row is hidden by the operation, the HUD or the intro.
bool AreAllianceFlagsHidden();
bool IsHudDateHidden();
bool IsHudFundsHidden();
// Queues a HUD text in the HUD's font: y below the top of the screen, x 0 centred.
void QueueHudText(const char* text, f32 y, const f32 colour[4], bool belowHudBox);
void QueueDebugText(const char* text, f32 x, f32 y, const f32 colour[4]);
const char* FormatWorldMoney(f32 millions);

// --- The view and multiplayer -----------------------------------------------------------------------
void SpawnArmyDamageParticles(cUnit* army, f32 damage, i32 iThreadSlot);
// Gives an army's or a facility's close-up back through the view's one release: camera, particles and
// slot (null does nothing).
void ReleaseEntityCloseUp(void* closeUp);
void RequestFacilitiesSend();

// --- Services of the view, the player interface and the renderer ------------------------------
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

// --- The battle markers' services -----------------------------------------------------------------
// W, T (the close-up tag's half-size), S, G, Y, M of the side panel's battle rows.
void GetBattleRowMetrics(f32 out[6]);
bool IsWorldBlinkingUntil(u32& deadlineMs);
bool IsSkillHighlightingBattles();
bool IsBattleDetailsShown();
bool IsExampleBattlePanelHighlighted();
void ForceBattlesTutorialSkill(i32 iThreadSlot);
void AddWorldTutorialSpotlight(f32 x, f32 y, f32 radius, f32 alpha);
void AddWorldTutorialSpotlightLine(f32 x0, f32 y0, f32 x1, f32 y1, f32 radius);
bool IsWorldOperationSelectionOpen();
void AccumulateWorldOutlineBox(const f32 position[3], const f32 right[3], const f32 up[3]);
// Draws the accumulated box; corner receives its top corner (an empty box writes none).
void DrawWorldOutlineBox(const f32 colour[4], f32 margin, f32 corner[3], bool onScreen, i32 iThreadSlot);
// An army's info tag in a battle row: the pile's strength, the owner's cargo and the fighters' supported
// strength (-1: the army's own).
void DrawWorldInfoTag(i32 iThreadSlot, cUnit* army, f32 x, f32 y, f32 halfW, f32 halfH, f32 strength, f32 cargo,
                      f32 supplied, u32 flags);
void DrawWorldHudIconBackground(f32 x, f32 y, f32 halfW, f32 halfH, f32 alpha);
// A HUD-font text on a battle row ending at x (right-aligned); returns its width.
f32 QueueWorldRowText(const char* text, f32 x, f32 y, const f32 colour[4], bool rightAligned);
