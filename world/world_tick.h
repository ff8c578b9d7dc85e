#pragma once
// The world's part of the game tick, in the order the top level runs it, for the headless
// simulator, the benchmark and the tests.
#include "core/types.h"

void InitWorldOnce();
// Level start without an operation's placement files (the caller loads its own).
void StartWorldLevel();
void RunWorldTick(i32 iThreadSlot);
