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

void ResetTutorialSkillStates();
void ResetTutorialForLevel();
void UpdateTutorial(i32 iThreadSlot);
void RenderTutorialFadeMask(i32 iThreadSlot);
bool TutorialFadeMask_OnD3D10CreateDevice(cGpuDevice* device);
void TutorialFadeMask_OnD3D10DestroyDevice();
void AddTutorialSpotlight(f32 x, f32 y, f32 radius, f32 alpha);
void AddTutorialSpotlightLine(f32 x0, f32 y0, f32 x1, f32 y1, f32 radius);
void StartTutorialSkill(i32 skill);
void EndTutorialSkill();
void ForceTutorialSkill_Battles4(i32 iThreadSlot);
void NotifyTutorial_TimeFastForward(i32 iThreadSlot);
// Freezes or thaws every army and facility in use: frozen facilities skip their update, frozen
// armies take no battle damage.
void SetAllEntitiesFrozen(bool frozen);
