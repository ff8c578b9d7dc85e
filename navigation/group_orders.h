#pragma once
// Orders for a group of armies that should arrive together.
#include "core/types.h"

class cUnit;

constexpr i32 GROUP_ORDER_LIMIT = 500;

// With toAIBuffer the orders become records of the computer players' order buffer (snapshot armies,
// computer-player slot) instead of live tasks.
void OrderGroupMove(cUnit** units, i32 count, const f32 dest[3], i32 mode, bool airOnly, f32 maxSpeed, bool holdAhead,
                    u8 purpose, i32 iThreadSlot, bool toAIBuffer);
void OrderGroupMoveForAI(cUnit** units, i32 count, const f32 dest[3], i32 mode, bool airOnly, u8 activity, f32 maxSpeed,
                         i32 iThreadSlot);
void OrderGroupMoveUnsynchronised(cUnit** units, i32 count, const f32 dest[3], i32 mode, bool airOnly, i32 iThreadSlot,
                                  bool toAIBuffer);
void OrderGroupAttack(cUnit** units, i32 count, cUnit* target, i32 iThreadSlot);
void OrderGroupStop(cUnit** units, i32 count, u8 activity, i32 iThreadSlot);
void RestoreGroupMoveSpeeds();
bool IsNetworkGameClient();

