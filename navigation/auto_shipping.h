#pragma once
// Automatic shipping of infantry. The live shipping group and its request come with the computer
// players; until then nothing is ever requested and the frame hooks do nothing.
#include "core/types.h"

extern u8 g_bShippingHint;

void ResetAutoShipping();
void UpdateAutoShipping(i32 iThreadSlot);
void DrawShippingRoutes();
void ExpireShippingHint();
bool RequestAutoShipping(const f32 destination[3], i32* transportCount, bool clear, u8* hint);
