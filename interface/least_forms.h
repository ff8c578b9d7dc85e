#pragma once
// Services that the player controls use from the world view's tiles and the HUD icon lists, in the
// least form that keeps the controls playable until those modules bring their own.
#include "core/types.h"

class cUnit;
class cFacility;

extern u8 g_bArmiesOffIconLists;
extern u8 g_bFacilitiesOffIconLists;

// Whether the screen point (x, y), -1..1, lies strictly inside the entity's drawn tile.
bool IsPointInTile(u32 timeMs, const cUnit* army, const cFacility* facility, f32 x, f32 y);
bool GetFacilityTileAlpha(const cFacility* facility, f32* alpha, f32* secondAlpha);
// The pick radius in radians for an eye height in world units.
f32 ComputeTilePickRadius(f32 eyeHeight);
void FadeOverlappingTiles(i32 count, cUnit* const armies[]);

// The nuclear blink's size phase, 0 to 1.
f32 GetNuclearBlinkPhase();

// The HUD icon lists of the hovered facility, the near-cursor lists and the selection; out is the
// screen point of the hovered facility's icon.
void UpdateHudOverlay(cFacility* hovered, cUnit* const near[], i32 nNear, cFacility* const nearFacilities[],
                      i32 nNearFacilities, cUnit* const selection[], i32 nSelection, f32 out[2], i32 iThreadSlot);

// A line of the HUD's prompt stack for this frame. The lines of a frame are kept (text and colour)
// until ResetHudLineRecord, which the frame tick's HUD reset calls.
constexpr i32 HUD_LINE_RECORD = 8;
constexpr i32 HUD_LINE_CHARS = 160;
struct cHudLineRecord {
  char m_acText[HUD_LINE_CHARS];
  f32 m_afColour[4];
};
extern cHudLineRecord g_aHudLineRecord[HUD_LINE_RECORD];
extern i32 g_nHudLineRecord;
void AddHudLine(const char* text, const f32 colour[4]);
void ResetHudLineRecord();

struct cMiniRender;
// A close-up from the pool, null when it is exhausted; set-up and priority of a prototype's view.
cMiniRender* AllocMiniRender();
void SetupPrototypeView(cMiniRender* view, cUnit* prototype);
void GrowPrototypeViewPriority(cMiniRender* view);

// The close-up panel sizes the HUD panels lay their tiles out with, in screen fractions.
struct cCloseupPanelMetrics {
  f32 fHalfW, fHalfH, fHalfH14, fHalfH24, fHalfW04, fHalfH04, fHalfH18, fWideW, fWideH, fWideW235, fWideH235;
};
cCloseupPanelMetrics GetCloseupPanelMetrics();

// Fills the text's one placeholder (%s or %d) with the argument, bounded; the text is never used
// as a format.
void FormatTextWithString(char* out, u32 capacity, const char* text, const char* arg);
void FormatTextWithInt(char* out, u32 capacity, const char* text, i32 arg);

// Automatic shipping's confirmation and group membership (no shipping group exists yet).
void ApplyShippingRequest(const f32 point[3], i32 iThreadSlot);
void RemoveUnitsFromShippingGroup(cUnit* const units[], i32 n);
void LeaveShippingGroup(cUnit* unit);
