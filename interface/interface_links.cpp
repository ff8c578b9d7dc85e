// The interface's door to the campaign: the only file of interface/ that includes a higher floor.
#include "interface/interface_links.h"

#include "campaign/settings.h"
#include "campaign/tutorial.h"

namespace interface_links {
f32 EffectsVolume() { return g_fEffectsVolume; }
namespace {
constexpr i32 kSkillExplainStacks3 = 13;  // picking the first and third army of a stack
}
bool IsTutorialStackSkillCurrent() { return g_nCurrentSkill == kSkillExplainStacks3; }
// The tutorial keeps no learned marks yet; the skill ends by its own timeout meanwhile.
void MarkTutorialStackSkillLearned() {}
void AddTutorialSpotlight(f32 x, f32 y, f32 radius, f32 alpha) { ::AddTutorialSpotlight(x, y, radius, alpha); }
}  // namespace interface_links
