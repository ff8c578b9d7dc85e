#pragma once
// Save games: the pending load handed over by the Load Game tab, and the save and load functions.
#include <cstdio>

#include "core/types.h"

// A save file opened by the Load Game tab; the tick loads it and sets it to null.
extern FILE* g_pPendingLoadFile;

void ResetSaveGameGlobals();
bool SaveGame(i32 saveSlot);
// Reads the save and closes the file (also on failure); careerOnly tells whether it held only the
// career.
bool LoadGame(FILE* file, bool* careerOnly, i32 iThreadSlot);
