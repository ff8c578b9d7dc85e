/*
 * Keeps the tutorial's current skill, highlight requests and mask spotlights, and wraps a skill in
 * a pause of game time. StartTutorialSkill saves the clocks and calendar, and EndTutorialSkill
 * brings them back and moves input timestamps along. UpdateTutorial clears the requests, so they
 * have to be made again after each update.
 */
#include "campaign/tutorial.h"

#include <cmath>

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
u8 g_bSkillHighlightUnitType = 0;
u8 g_bSkillHighlightAllUnits = 0;
u8 g_bSkillHighlightCities = 0;
u8 g_bSkillHighlightFacilities = 0;
i32 g_nSkillHighlightUnitType = -1;
cTutorialSpotlights g_TutorialSpotlights = {};
bool g_bSkillWantsCavalryCity = false;
PoolHandle g_hSkillCavalryCity = 0;

void ResetTutorialSkillStates() { g_nCurrentSkill = SKILL_NONE; }

namespace {
void ClearHighlightRequests() {
  g_bSkillHighlightUnitType = g_bSkillHighlightAllUnits = g_bSkillHighlightCities = 0;
  g_bSkillHighlightFacilities = g_bSkillHighlightBattles = 0;
  g_nSkillHighlightUnitType = -1;
}
}  // namespace

void ResetTutorialForLevel() {
  g_nCurrentSkill = SKILL_NONE;
  ClearHighlightRequests();
  g_TutorialSpotlights.m_nCount = 0;
  g_fTutorialMaskFade = 0.0f;
  g_fTutorialMaskLevel = 0.0f;
  g_fTutorialMusicScale = 1.0f;
  g_bTutorialHoldsGameTime = 0;
  g_bExampleBattlePanelHighlight = 0;
  g_bSkillWantsCavalryCity = false;
}

void UpdateTutorial(i32) {
  // The requests and spotlights are the frame's own; while the mask fades out after a hint its last
  // spotlights stay.
  ClearHighlightRequests();
  // Tests the fade left by the previous update, so the spotlights go one update after it reaches
  // zero.
  if (g_nCurrentSkill != SKILL_NONE || g_fTutorialMaskFade == 0.0f) g_TutorialSpotlights.m_nCount = 0;
  // No hint is ever current yet: the mask fades toward 0 at one unit per second of game time.
  g_fTutorialMaskFade -= g_GameClock.dtSeconds;
  // Clamping gives exactly 0, which the equality test above relies on.
  if (g_fTutorialMaskFade < 0.0f) g_fTutorialMaskFade = 0.0f;
}

void RenderTutorialFadeMask(i32) {}
bool TutorialFadeMask_OnD3D10CreateDevice(cGpuDevice*) { return true; }
void TutorialFadeMask_OnD3D10DestroyDevice() {}
void AddTutorialSpotlight(f32 x, f32 y, f32 radius, f32 alpha) {
  cTutorialSpotlights& s = g_TutorialSpotlights;
  if (s.m_nCount >= TUTORIAL_SPOTLIGHT_CAPACITY) return;
  // Screen coordinates run from 0 to 1, widened by the radius so that a circle partly off screen
  // stays. With radius 0.1, x = -0.05 is kept and x = -0.2 is dropped.
  if (!(x > -radius && x < 1.0f + radius && y > -radius && y < 1.0f + radius)) return;  // NaN refused too
  s.m_aItems[s.m_nCount++] = {x, y, radius, alpha};
}

void AddTutorialSpotlightLine(f32 x0, f32 y0, f32 x1, f32 y1, f32 radius) {
  // Spacing is a quarter of the radius, so neighbouring circles overlap, but at least 0.01, which
  // also prevents a division by zero.
  const f32 step = std::fmax(0.01f, radius / 4.0f);
  const f32 steps = std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0)) / step;
  // Also stops NaN and infinity before the integer conversion below, where they would be
  // undefined.
  if (!(steps < 1.0e6f)) return;  // no finite segment of the screen is this long
  // Length 0.11 at radius 0.08 gives 5.5 steps, so n is 6 and seven spotlights are tried. The
  // added 1 keeps n above zero for the division.
  const i32 n = i32(steps) + 1;
  for (i32 i = 0; i <= n && g_TutorialSpotlights.m_nCount < TUTORIAL_SPOTLIGHT_CAPACITY; ++i) {
    const f32 t = f32(i) / f32(n);
    // t = 0 is the (x1, y1) end, so if the spotlights run out, the (x0, y0) end is the one left
    // bare.
    AddTutorialSpotlight(t * x0 + (1.0f - t) * x1, t * y0 + (1.0f - t) * y1, radius, 1.0f);
  }
}

// Pass a skill other than SKILL_NONE: EndTutorialSkill returns early on that value and would leave
// the calendar pushed and game time held.
void StartTutorialSkill(i32 skill) {
  g_nCurrentSkill = skill;
  g_bTutorialHoldsGameTime = 1;
  SnapshotClocks();
  PushCalendar();
}

void EndTutorialSkill() {
  // Without a running skill there is no saved calendar to pop, so a repeated call does nothing.
  if (g_nCurrentSkill == SKILL_NONE) return;
  g_nCurrentSkill = SKILL_NONE;
  g_bTutorialHoldsGameTime = 0;
  // Timestamps taken during the skill go back with the game clock, and no battle is left ahead of it.
  const u32 shift = RestoreClocks(false);
  // All input timestamps move by the one shift that RestoreClocks returned, so the clocks must be
  // restored first.
  ShiftPadTimestamps(shift);
  ShiftMouseTimestamps(shift);
  ShiftKeyTimestamps(shift);
  ShiftHoverChangeTime(shift);
  ClampBattleTimesToNow(THREAD_SLOT_MAIN);
  PopCalendar();
}

void ForceTutorialSkill_Battles4(i32) {}
void NotifyTutorial_TimeFastForward(i32) {}

// Changes just the skip bit and leaves the other flags alone; it reaches only units and facilities
// that exist at the call.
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
