#pragma once
// The operations table, the operation being played and the operation runner.
#include "core/types.h"

constexpr i32 OPERATION_COUNT = 46;
constexpr i32 OPERATION_EMPTY_BACKDROP = 32;  // the empty operation behind the intro and the frontend
enum : u32 {
  OPERATION_NETWORK = 0x2,
  OPERATION_FAVOURITE_NATION = 0x8,
  OPERATION_NO_ALLIANCE_FLAGS = 0x400,
};

struct cOperation {
  const char* fileStem;  // stem of the .facown and .uni placement files, or null
  u32 flags;
};

struct cOperationProgress {
  i32 careerDay;
};

extern cOperation g_aOperations[OPERATION_COUNT];
extern cOperationProgress g_aOperationProgress[OPERATION_COUNT + 1];
extern i32 g_nCurrentOperation;
extern i32 g_nHighlightedOperation;
extern i32 g_nNextOperation;
extern u32 g_nOperationStartCount;
extern u8 g_bOperationInProgress;
extern u8 g_bOperationWon;
extern u8 g_bPlayingOnForFun;
extern u8 g_bFavouriteNationWon;
extern u8 g_bLevelStartMusic;

// The running operation's record, or null while none is (-1 or out of range).
const cOperation* GetCurrentOperation();
bool IsCurrentOperationNetwork();

void ResetOperationRunner();
void ResetOperationIdleState();
void StartOperation(i32 iThreadSlot);
void StartOperationPlay();
void UpdateOperationRunner(i32 iThreadSlot);
void UpdateOperationIdleHints();
void ClearOperationInProgress();
