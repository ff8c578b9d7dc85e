#pragma once
// Services that the player controls use from automatic shipping, in the least form that keeps the
// controls working until that module brings its own, and the one-placeholder text fill of the
// prompts. The world view's tiles, close-ups and panel metrics come from view/.
#include "core/types.h"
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

// Automatic shipping's confirmation and group membership (no shipping group exists yet).
void ApplyShippingRequest(const f32 point[3], i32 iThreadSlot);
void RemoveUnitsFromShippingGroup(cUnit* const units[], i32 n);
void LeaveShippingGroup(cUnit* unit);
