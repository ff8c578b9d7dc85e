/*
 * Holds the operations table and the globals that tell which operation is current, under way or
 * won. g_nCurrentOperation picks the table row.
 */
#include "campaign/operations.h"

cOperation g_aOperations[OPERATION_COUNT] = {};
cOperationProgress g_aOperationProgress[OPERATION_COUNT + 1] = {};
i32 g_nCurrentOperation = -1;
i32 g_nHighlightedOperation = -1;
i32 g_nNextOperation = -1;
u32 g_nOperationStartCount = 0;
u8 g_bOperationInProgress = 0;
u8 g_bOperationWon = 0;
u8 g_bPlayingOnForFun = 0;
u8 g_bFavouriteNationWon = 0;
u8 g_bLevelStartMusic = 1;

// Indices 0 to 45 give a row; -1 or 46 gives null, so callers must check before reading it.
const cOperation* GetCurrentOperation() {
  if (g_nCurrentOperation < 0 || g_nCurrentOperation >= OPERATION_COUNT) return nullptr;
  return &g_aOperations[g_nCurrentOperation];
}

// With no current operation the answer is false.
bool IsCurrentOperationNetwork() {
  const cOperation* op = GetCurrentOperation();
  return op != nullptr && (op->flags & OPERATION_NETWORK) != 0;
}

void ResetOperationRunner() {}
void ResetOperationIdleState() {}
void StartOperation(i32) { ++g_nOperationStartCount; }
void StartOperationPlay() { g_bLevelStartMusic = 0; }
void UpdateOperationRunner(i32) {}
void UpdateOperationIdleHints() {}
void ClearOperationInProgress() { g_bOperationInProgress = 0; }
