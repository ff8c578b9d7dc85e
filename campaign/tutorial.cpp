#include "campaign/tutorial.h"

#include "core/clocks.h"
#include "input/gamepad.h"
#include "input/keyboard_mouse.h"
#include "interface/player_controls.h"
#include "world/battles.h"
#include "world/calendar.h"
#include "world/facilities.h"
#include "world/units.h"

f32 g_fTutorialMaskFade = 0.0f;
f32 g_fTutorialMaskLevel = 0.0f;
f32 g_fTutorialMusicScale = 1.0f;
i32 g_nCurrentSkill = SKILL_NONE;
u8 g_bTutorialHoldsGameTime = 0;
u8 g_bExampleBattlePanelHighlight = 0;
bool g_bExampleBattleRunning = false;
u8 g_bSkillHighlightBattles = 0;
bool g_bSkillWantsCavalryCity = false;
PoolHandle g_hSkillCavalryCity = 0;

void ResetTutorialSkillStates() { g_nCurrentSkill = SKILL_NONE; }

void ResetTutorialForLevel() {
  g_nCurrentSkill = SKILL_NONE;
  g_fTutorialMaskFade = 0.0f;
  g_fTutorialMaskLevel = 0.0f;
  g_fTutorialMusicScale = 1.0f;
  g_bTutorialHoldsGameTime = 0;
  g_bExampleBattlePanelHighlight = 0;
  g_bSkillHighlightBattles = 0;
  g_bSkillWantsCavalryCity = false;
}

void UpdateTutorial(i32) {
  // No hint is ever current yet: the mask fades toward 0 at one unit per second of game time.
  g_fTutorialMaskFade -= g_GameClock.dtSeconds;
  if (g_fTutorialMaskFade < 0.0f) g_fTutorialMaskFade = 0.0f;
}

void RenderTutorialFadeMask(i32) {}
bool TutorialFadeMask_OnD3D10CreateDevice(cGpuDevice*) { return true; }
void TutorialFadeMask_OnD3D10DestroyDevice() {}
void AddTutorialSpotlight(f32, f32, f32, f32) {}
void AddTutorialSpotlightLine(f32, f32, f32, f32, f32) {}

void StartTutorialSkill(i32 skill) {
  g_nCurrentSkill = skill;
  g_bTutorialHoldsGameTime = 1;
  SnapshotClocks();
  PushCalendar();
}

void EndTutorialSkill() {
  if (g_nCurrentSkill == SKILL_NONE) return;
  g_nCurrentSkill = SKILL_NONE;
  g_bTutorialHoldsGameTime = 0;
  // Timestamps taken during the skill go back with the game clock, and no battle is left ahead of it.
  const u32 shift = RestoreClocks(false);
  ShiftPadTimestamps(shift);
  ShiftMouseTimestamps(shift);
  ShiftKeyTimestamps(shift);
  ShiftHoverChangeTime(shift);
  ClampBattleTimesToNow(THREAD_SLOT_MAIN);
  PopCalendar();
}

void ForceTutorialSkill_Battles4(i32) {}
void NotifyTutorial_TimeFastForward(i32) {}

void SetAllEntitiesFrozen(bool frozen) {
  FOR_EACH_LIVE_UNIT(u) {
    if (frozen) u->m_nFlagsB |= ENTITY_B_SKIP_UPDATE;
    else u->m_nFlagsB &= u8(~ENTITY_B_SKIP_UPDATE);
  }
  FOR_EACH_FACILITY(f) {
    if (frozen) f->m_nFlagsB |= ENTITY_B_SKIP_UPDATE;
    else f->m_nFlagsB &= u8(~ENTITY_B_SKIP_UPDATE);
  }
}
