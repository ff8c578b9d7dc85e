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
#include "interface/frontend.h"
#include "interface/hud.h"
#include "interface/intro.h"
#include "interface/message_line.h"
#include "interface/player_controls.h"
#include "interface/player_orders.h"
#include "interface/texts.h"
#include "multiplayer/net_game.h"
#include "view/damage_particles.h"
#include "view/mini_renders.h"

cWorldNotice g_aWorldNotices[WORLD_NOTICE_CAPACITY];
u32 g_nWorldNoticeCount = 0;

namespace {
bool g_bWorldSounds = true;
}

void PostWorldNoticeArgs(i32 textId, u32 durationMs, u32 mode, const cTextArg* args, i32 count) {
  cWorldNotice& n = g_aWorldNotices[g_nWorldNoticeCount % WORLD_NOTICE_CAPACITY];
  n.m_nTextId = textId;
  const bool formatted = FormatTextById(n.m_acText, sizeof(n.m_acText), textId, args, count);
  ++g_nWorldNoticeCount;
  DebugPrint("notice %d (%u ms): %s\n", textId, durationMs, formatted ? n.m_acText : "(arguments do not match)");
  if (formatted) PostMessageLine(n.m_acText, durationMs, 0, mode, -1, -1, -1);
}

bool IsWorldNetRunning() { return IsCurrentOperationNetwork() && g_NetGameState > 2; }
bool IsWorldNetHost() { return g_bNetHost != 0 && IsWorldNetRunning(); }
bool IsWorldNetClient() { return g_bNetHost == 0 && IsWorldNetRunning(); }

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
bool IsGameFrontendPausing() { return IsFrontendPausingGame(); }
bool AreWorldSoundsOn() { return g_bWorldSounds; }
void SetWorldSoundsOn(bool on) { g_bWorldSounds = on; }

const char* GetCurrentOperationFileStem() {
  const cOperation* op = GetCurrentOperation();
  return (op && op->fileStem && op->fileStem[0]) ? op->fileStem : nullptr;
}
i32 GetCurrentOperationCareerDay() {
  if (g_nCurrentOperation < 0 || g_nCurrentOperation >= OPERATION_COUNT) return 0;
  return g_aOperationProgress[g_nCurrentOperation].careerDay;
}
void NotifyArmyDestroyed(cUnit* army) { OnArmyDestroyed_IslandHopping(army); }
void NotifyArmyQueued(cFacility* facility, i32 armyType) { OnArmyQueued_TheNorth(facility, armyType); }
void AddBattleValues(i32 loser, i32 winner, f32 value) {
  if (loser >= 0 && u32(loser) < STATISTICS_PLAYER_COUNT) g_afValueLost[loser] += value;
  if (winner >= 0 && u32(winner) < STATISTICS_PLAYER_COUNT) g_afValueDestroyed[winner] += value;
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
void QueueHudText(const char* text, f32 y, const f32 colour[4], bool belowHudBox) {
  // Centred: the tutorial's funds spotlight stands at x 0.5, and at x 0 the text would lie under the icon list.
  QueueScreenText(text, g_nHudFont, 0.0f, belowHudBox ? g_fHudBoxHeight + y : y, 1.0f, colour, TEXT_FLAG_CENTRED, 1.0f);
}
void QueueDebugText(const char* text, f32 x, f32 y, const f32 colour[4]) {
  QueueScreenText(text, 0, x, y, 1000, colour, 0, 1.0f);
}
const char* FormatWorldMoney(f32 millions) { return FormatMoney(millions); }

void SpawnArmyDamageParticles(cUnit* army, f32 damage, i32 iThreadSlot) { SpawnDamageParticles(army, damage, iThreadSlot); }
void FreeArmyCloseUp(void* closeUp) {
  cMiniRender* view = static_cast<cMiniRender*>(closeUp);
  ReleaseMiniRender(&view);
}
void RequestFacilitiesSend() { g_bSendFacilitiesNow = 1; }
void RequestDiplomacySend() { g_bSendDiplomacyNow = 1; }

void cAbbreviatedName::MeasureWidths() {
  width[0] = MeasureTextWidth(full, 0, 1, true);
  width[1] = MeasureTextWidth(shortened, 0, 1, true);
  width[2] = MeasureTextWidth(brief, 0, 1, true);
}

bool AreAllianceFlagsHidden() {
  const bool byOperation = g_nCurrentOperation >= 0 && g_nCurrentOperation < i32(OPERATION_COUNT) &&
                           (g_aOperations[g_nCurrentOperation].flags & OPERATION_NO_ALLIANCE_FLAGS) != 0;
  return byOperation || g_bHideAllianceFlags != 0 || g_bIntroActive != 0;
}
