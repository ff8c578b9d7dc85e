#pragma once
// The frontend (the in-game menu with its tabs). Until it is built it stays closed: the game clock
// is never held by it, and the globe view is always active.
#include "core/types.h"

enum eFrontendMode : i32 {
  FRONTEND_CLOSED = 0,
  FRONTEND_OPEN_PAUSING = 1,  // the single-player frontend: the game clock stands still
  FRONTEND_OPEN = 2,          // open without pausing (network operations)
};
constexpr i32 FRONTEND_TAB_OPERATION_SELECTION = 6;

extern i32 g_nFrontendMode;
extern i32 g_nFrontendTab;
extern i32 g_nShownFrontendTab;

void InitFrontend();
void ResetFrontend();
void ResetFrontendCursor();
void UpdateFrontend(i32 iThreadSlot);
void HandleGameTabInput();
void OpenFrontendOnOperationSelection(bool showSavedNote);
bool IsFrontendOpen();
bool IsFrontendPausingGame();
bool IsGlobeViewActive();
bool IsOperationSelectionOpen();
bool IsOperationSelectionShowing();
