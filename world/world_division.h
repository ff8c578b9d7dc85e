#pragma once
// Dealing the whole world out at random among an operation's nations: every city in play with its
// facilities and the armies near it, then the armies left over with the strays around them, each
// time to the player poorest in relation to its share.
#include "core/types.h"

// Players 0 to count - 1 (1 to 64) receive in relation to their shares; a share of 0 or less gets
// nothing. Cities no player can take stay neutral, with what follows them.
void DivideWorldAmongPlayers(i32 count, const f32* shares);
// The player below count with a positive share whose total power per share is smallest (the last
// of equal ones); -1 when none qualifies.
i32 ChooseNeediestPlayer(i32 count, const f32* shares);
