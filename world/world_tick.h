#pragma once
// The world's part of the game tick. The game's tick list (game/game.cpp) calls the step groups
// below in place, between its own steps; the headless simulator, the benchmark and the tests call
// them in sequence (RunWorldTick), so both run the world in one order.
#include "core/types.h"

void InitWorldOnce();
// Level start without an operation's placement files (the caller loads its own).
void StartWorldLevel();

// The army and facility grids, first in the tick.
void RunWorldGridSteps();
// Air bases, stacks, the armies' tasks, facilities and income.
void RunWorldArmySteps(i32 iThreadSlot);
// Battles, the calendar, the computer players' scheduler and the sweep of unasked route requests.
void RunWorldBattleAndPlanningSteps(i32 iThreadSlot);

// The whole world tick in the game's order: grids, diplomacy, armies, automatic shipping, battles
// and planning, the reachability cache.
void RunWorldTick(i32 iThreadSlot);
