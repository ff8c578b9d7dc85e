#pragma once
// The tutorial: its skills, the dimming mask with its spotlights, and its hooks in the game.
#include "core/types.h"
#include "world/pools.h"

class cGpuDevice;
class cFacility;

constexpr i32 SKILL_NONE = -1;
constexpr i32 SKILL_ZOOM_IN_AND_OUT = 5;

extern f32 g_fTutorialMaskFade;
extern f32 g_fTutorialMaskLevel;
extern f32 g_fTutorialMusicScale;
extern i32 g_nCurrentSkill;
extern u8 g_bTutorialHoldsGameTime;
extern u8 g_bExampleBattlePanelHighlight;
extern bool g_bExampleBattleRunning;
extern u8 g_bSkillHighlightBattles;
extern bool g_bSkillWantsCavalryCity;
extern PoolHandle g_hSkillCavalryCity;

// Highlight requests of the current frame, read by the HUD icon lists and the battle panel; cleared
// at the start of every tutorial frame.
extern u8 g_bSkillHighlightUnitType;
extern u8 g_bSkillHighlightAllUnits;
extern u8 g_bSkillHighlightCities;
extern u8 g_bSkillHighlightFacilities;
extern i32 g_nSkillHighlightUnitType;  // the army type the unit-type request means, -1 every type

// The spotlights of the current frame: discs in screen space (x, y from 0 to 1, the radius in screen
// heights) that the fade mask leaves lit, each alpha 0..1 as fully as it lights its disc.
constexpr i32 TUTORIAL_SPOTLIGHT_CAPACITY = 128;
struct cTutorialSpotlight {
  f32 x, y, radius, alpha;
};
struct cTutorialSpotlights {
  cTutorialSpotlight m_aItems[TUTORIAL_SPOTLIGHT_CAPACITY];
  i32 m_nCount;
};
extern cTutorialSpotlights g_TutorialSpotlights;

void ResetTutorialSkillStates();
void ResetTutorialForLevel();
void UpdateTutorial(i32 iThreadSlot);
void RenderTutorialFadeMask(i32 iThreadSlot);
bool TutorialFadeMask_OnD3D10CreateDevice(cGpuDevice* device);
void TutorialFadeMask_OnD3D10DestroyDevice();
// Ignored when the list is full or the disc lies wholly off the screen.
void AddTutorialSpotlight(f32 x, f32 y, f32 radius, f32 alpha);
// Spotlights along a segment, both ends included, a quarter radius apart (at least 0.01).
void AddTutorialSpotlightLine(f32 x0, f32 y0, f32 x1, f32 y1, f32 radius);
void StartTutorialSkill(i32 skill);
void EndTutorialSkill();
void ForceTutorialSkill_Battles4(i32 iThreadSlot);
void NotifyTutorial_TimeFastForward(i32 iThreadSlot);
// Freezes or thaws every army and facility in use: frozen facilities skip their update, frozen
// armies take no battle damage.
void SetAllEntitiesFrozen(bool frozen);
