#pragma once
// What the interface needs of the later floors (the campaign's settings and tutorial), gathered in
// one door so the interface's own files never include them.
#include "core/types.h"

namespace interface_links {
f32 EffectsVolume();
// The tutorial skill on show, -1 for none.
i32 CurrentTutorialSkill();
// The tutorial's services to the HUD icon lists.
bool IsTutorialStackSkillCurrent();
void MarkTutorialStackSkillLearned();
void AddTutorialSpotlight(f32 x, f32 y, f32 radius, f32 alpha);
// The tutorial's highlight requests of this frame.
struct cTutorialHighlights {
  bool allArmies;
  bool armyType;
  i32 type;  // the army type the type request means, -1 every type
  bool cities;
  bool facilities;
};
cTutorialHighlights TutorialHighlights();
}  // namespace interface_links

// Interface sounds at the effects volume times the factor; a delay schedules the sound on the game clock.
void PlayUiSound(i32 soundId, f32 ratio = 1.0f, f32 volumeFactor = 1.0f, u32 delayMs = 0);

// Commands a network client sends to the host instead of applying them. Until the command messages
// exist they are kept in a short record (the last eight), which the tests read.
enum : i32 {
  CLIENT_COMMAND_START_PRODUCTION = 1, CLIENT_COMMAND_CANCEL_PRODUCTION = 2, CLIENT_COMMAND_MERGE = 3,
  CLIENT_COMMAND_LAUNCH_NUKE = 4,
};
struct cClientCommand {
  i32 m_nKind;
  u32 m_nHandle;     // facility or nuclear base; the first army of a merge
  i32 m_nValue;      // army type, or the merge's army count
  f32 m_afPoint[3];  // launch target
};
constexpr i32 CLIENT_COMMAND_RECORD = 8;
extern cClientCommand g_aClientCommands[CLIENT_COMMAND_RECORD];
extern i32 g_nClientCommands;
void SendClientCommand(const cClientCommand& command);
