#pragma once
// The one-placeholder text fill of the prompts; automatic shipping's confirmation and group
// membership come from navigation/auto_shipping. The world view's tiles, close-ups and panel metrics
// come from view/.
#include "core/types.h"
#include "navigation/auto_shipping.h"
#include "view/globe_effects.h"
#include "view/mini_renders.h"
#include "view/tiles.h"

class cUnit;
class cFacility;

inline const cCloseupPanelMetrics& GetCloseupPanelMetrics() { return g_CloseupPanelMetrics; }

// Fills the text's one placeholder (%s or %d) with the argument, bounded; the text is never used
// as a format.
void FormatTextWithString(char* out, u32 capacity, const char* text, const char* arg);
void FormatTextWithInt(char* out, u32 capacity, const char* text, i32 arg);
