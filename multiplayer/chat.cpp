/*
 * Both chat steps have empty bodies, so calling them changes nothing.
 */
#include "multiplayer/chat.h"

void ResetNetChat() {}
void UpdateNetChat() {}
