#pragma once
// The chat of network games.
#include "core/types.h"

void ResetNetChat();
void UpdateNetChat();
