// The interface's door to the campaign: the only file of interface/ that includes a higher floor.
#include "interface/interface_links.h"

#include "audio/audio_engine.h"
#include "campaign/settings.h"
#include "campaign/tutorial.h"

namespace interface_links {
f32 EffectsVolume() { return g_fEffectsVolume; }
i32 CurrentTutorialSkill() { return g_nCurrentSkill; }
namespace {
constexpr i32 kSkillExplainStacks3 = 13;  // picking the first and third army of a stack
}
bool IsTutorialStackSkillCurrent() { return g_nCurrentSkill == kSkillExplainStacks3; }
// The tutorial keeps no learned marks yet; the skill ends by its own timeout meanwhile.
void MarkTutorialStackSkillLearned() {}
void AddTutorialSpotlight(f32 x, f32 y, f32 radius, f32 alpha) { ::AddTutorialSpotlight(x, y, radius, alpha); }
cTutorialHighlights TutorialHighlights() {
  return {g_bSkillHighlightAllUnits != 0, g_bSkillHighlightUnitType != 0, g_nSkillHighlightUnitType,
          g_bSkillHighlightCities != 0, g_bSkillHighlightFacilities != 0};
}
}  // namespace interface_links

void PlayUiSound(i32 soundId, f32 ratio, f32 volumeFactor, u32 delayMs) {
  const f32 v = interface_links::EffectsVolume() * volumeFactor;
  if (delayMs == 0) cAudioEngine::PlaySound(soundId, ratio, v);
  else cAudioEngine::ScheduleSound(soundId, delayMs, ratio, v);
}

cClientCommand g_aClientCommands[CLIENT_COMMAND_RECORD];
i32 g_nClientCommands = 0;

void SendClientCommand(const cClientCommand& command) {
  if (g_nClientCommands == CLIENT_COMMAND_RECORD) {
    for (i32 i = 1; i < CLIENT_COMMAND_RECORD; ++i) g_aClientCommands[i - 1] = g_aClientCommands[i];
    --g_nClientCommands;
  }
  g_aClientCommands[g_nClientCommands++] = command;
}
