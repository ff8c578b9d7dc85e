/*
 * Keeps the frontend's mode and tab as plain globals that the queries at the end combine, while
 * UpdateFrontend wakes the matchmaker on the real clock.
 */
#include "interface/frontend.h"

#include "core/clocks.h"
#include "core/shell_state.h"
#include "core/worker_threads.h"
#include "render/screen_passes.h"

i32 g_nFrontendMode = FRONTEND_CLOSED;
i32 g_nFrontendTab = 0;
i32 g_nShownFrontendTab = 0;

void InitFrontend() {
  g_nFrontendMode = FRONTEND_CLOSED;
  g_nFrontendTab = 0;
  g_nShownFrontendTab = 0;
  g_bQuitRequested = 0;
  g_bResolutionChangeRequested = 0;
}

void ResetFrontend() { g_nFrontendMode = FRONTEND_CLOSED; }

void ResetFrontendCursor() {}

// Comparing quotients catches a crossing even when a frame skips the exact multiple: 6990 to 7015
// gives 0 and 1.
void UpdateFrontend(i32) {
  // The matchmaker connection is retried whenever the real clock crosses a multiple of 7000 ms.
  if (g_RealClock.timeMs / 7000 != g_RealClock.prevTimeMs / 7000) g_hMatchmakerEvent.Set();
}

void HandleGameTabInput() {}

void OpenFrontendOnOperationSelection(bool) {
  g_nFrontendMode = FRONTEND_OPEN_PAUSING;
  g_nFrontendTab = FRONTEND_TAB_OPERATION_SELECTION;
  g_nShownFrontendTab = FRONTEND_TAB_OPERATION_SELECTION;
}

bool IsFrontendOpen() { return g_nFrontendMode == FRONTEND_OPEN_PAUSING || g_nFrontendMode == FRONTEND_OPEN; }
bool IsFrontendPausingGame() { return g_nFrontendMode == FRONTEND_OPEN_PAUSING; }
bool IsGlobeViewActive() { return !IsFrontendOpen() || g_nFrontendTab == FRONTEND_TAB_OPERATION_SELECTION; }
bool IsOperationSelectionOpen() { return IsFrontendOpen() && g_nFrontendTab == FRONTEND_TAB_OPERATION_SELECTION; }
// Tests the dim instead of the mode. ResetFrontend leaves the tab alone, so this stays true after
// closing for as long as g_fScreenDim is above 0.
bool IsOperationSelectionShowing() {
  return g_nFrontendTab == FRONTEND_TAB_OPERATION_SELECTION && g_fScreenDim > 0.0f;
}
