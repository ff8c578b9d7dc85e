#include "navigation/ai/ai_state.h"

// The masks are read by the planning passes, which come with the computer players.
void InitUnitTypeMasks() {}
