#pragma once
// What the interface needs of the later floors (the campaign's settings and tutorial), gathered in
// one door so the interface's own files never include them.
#include "core/types.h"

namespace interface_links {
f32 EffectsVolume();
// The tutorial's services to the HUD icon lists.
bool IsTutorialStackSkillCurrent();
void MarkTutorialStackSkillLearned();
void AddTutorialSpotlight(f32 x, f32 y, f32 radius, f32 alpha);
}  // namespace interface_links
