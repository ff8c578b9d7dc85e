#pragma once
// The simulator's computer players: every nation planned by the computer-player passes, in sync
// mode (the pass on the simulator's thread), threaded (its own thread, ticks paced to real time
// unless unpaced) or off; the per-day history of each nation and of the passes' cost; pictures
// of the world.
#include <string>

#include "core/types.h"

enum eSimAIMode { SIM_AI_OFF = 0, SIM_AI_SYNC, SIM_AI_THREADED };

// Readies the passes over the loaded level (and starts their threads when threaded).
bool StartSimAI(eSimAIMode mode);
void StopSimAI();
// After every tick (whose world step ran the scheduler): the passes' figures.
void StepSimAI(eSimAIMode mode);
// The lines of the day just ended (one per nation, then the passes' line).
void PrintSimAIDay(i32 day);
// Coasts, cities in their owners' colours, armies and battles, equirectangular.
bool WriteSimPicture(const std::string& path);
