#include "campaign/save_games.h"

FILE* g_pPendingLoadFile = nullptr;

void ResetSaveGameGlobals() { g_pPendingLoadFile = nullptr; }

// The save layout is built with the campaign; until then nothing is written and nothing is loaded.
bool SaveGame(i32) { return false; }

bool LoadGame(FILE* file, bool* careerOnly, i32) {
  if (careerOnly != nullptr) *careerOnly = false;
  if (file != nullptr) std::fclose(file);
  return false;
}
