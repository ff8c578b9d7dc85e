#pragma once
// The HUD: the overlay switches that scripts and the tutorial set (saved with the game), the icon
// lists of armies and facilities near the cursor with their strength summaries, and the small
// services of globe markers and flashing HUD items. Main thread only.
#include <cstdio>

#include "core/types.h"
#include "interface/fonts.h"
#include "world/pools.h"

class cUnit;
class cFacility;

// The nine saved switches, in their save order.
struct cHudOverlayFlags {
  u8 m_bHideFunds;
  u8 m_bHideDate;
  u8 m_bHideHudLines;
  u8 m_bOperationOverHud;
  u8 m_bFlashArmyStrengths;
  u8 m_bArmiesOffIconLists;
  u8 m_bFacilitiesOffIconLists;
  u8 m_bHideAllianceFlags;
  u8 m_bShowBattleDetails;
};
constexpr u32 HUD_OVERLAY_BLOCK_BYTES = 9;
extern cHudOverlayFlags g_HudOverlay;
extern u8& g_bHideFunds;
extern u8& g_bHideDate;
extern u8& g_bHideHudLines;
extern u8& g_bOperationOverHud;
extern u8& g_bFlashArmyStrengths;
extern u8& g_bArmiesOffIconLists;
extern u8& g_bFacilitiesOffIconLists;
extern u8& g_bHideAllianceFlags;
extern u8& g_bShowBattleDetails;
// Cleared at level start, not saved.
extern u8 g_bFlashHudIconLists;
extern f32 g_fHudIconListAlpha;  // a factor on the other players' lists
// What the local army list showed in its last frame, for the tutorial: an army the tutorial pointed
// at, and one it did not.
extern u8 g_bHudListShowedHighlightedArmy;
extern u8 g_bHudListShowedPlainArmy;

void ResetHudOverlay();
void EncodeHudOverlayFlags(u8 out[HUD_OVERLAY_BLOCK_BYTES]);
// Refuses a block with a byte other than 0 or 1 and leaves the flags as they were.
bool DecodeHudOverlayFlags(const u8 in[HUD_OVERLAY_BLOCK_BYTES]);
bool WriteHudOverlayFlags(std::FILE* file);
bool ReadHudOverlayFlags(std::FILE* file);

// The icon lists: the other players' facilities and armies, the local player's facilities and armies.
enum : i32 { HUD_LIST_OTHER_FACILITIES, HUD_LIST_OTHER_ARMIES, HUD_LIST_OWN_FACILITIES, HUD_LIST_OWN_ARMIES, HUD_LIST_COUNT };
constexpr u32 HUD_ICON_CAPACITY = 512;
constexpr u32 HUD_FIXED_LIST_CAPACITY = 16;
struct cHudIcon {
  PoolHandle m_hEntity;
  f32 m_fAlpha;
  f32 m_fX, m_fY;
  u32 m_nFlags;
};
struct cHudIconList {
  cHudIcon m_aIcons[HUD_ICON_CAPACITY];
  u32 m_nCount;
};
extern cHudIconList g_aHudIcons[HUD_LIST_COUNT];

// One list's frame: the wanted entities (armies or facilities) with their target positions; icons
// fade in, slide to their targets and fade out when no longer wanted.
void UpdateHudIconList(i32 list, const PoolHandle* wanted, const f32 (*targets)[2], u32 count, bool armies, f32 dtSeconds);
// The summary of a side's armies: "%c%d " entries (the type's glyph of font 1 and the summed
// strength), two to a line, lines separated by a line break; "" for no armies.
void BuildArmySummary(cUnit* const* armies, u32 count, char* out, size_t capacity);

void SetFixedHudIconLists(const PoolHandle* own, u32 ownCount, const PoolHandle* other, u32 otherCount);
// Resolves handles to live armies, leaving out those that no longer exist.
void HandlesToUnits(const PoolHandle* handles, u32 count, cUnit** out, u32* outCount);
// Once per frame from the player controls: the four lists are gathered, laid out in their columns
// (the local side at the left edge, the other players' at the right), updated and drawn with their
// summaries. Fixed lists replace the entities at the cursor; while the whole selection fights the
// lists empty (but for the hovered facility and the selection).
void UpdateHudOverlay(cFacility* hovered, u32 ownArmyCount, cUnit* const* ownArmies, u32 ownFacilityCount,
                      cFacility* const* ownFacilities, u32 selectionCount, cUnit* const* selection, f32 hoveredIconOut[2],
                      u32 timeMs);

// False when the deadline is 0; while the game clock is before it, true in the on half of a 256 ms
// phase; a reached deadline is set to 0.
bool IsBlinkingUntil(u32* deadlineMs);
// The background quad of a HUD icon at 0.75 of the alpha (the facility picture for a facility).
void DrawHudIconBackground(f32 x, f32 y, f32 halfWidth, f32 halfHeight, f32 alpha, bool facility);
// A globe point projected to the screen and held inside the edge limit.
bool ProjectGlobePointWithHorizon(const f32 point[3], f32 screen[3], f32* markerWeight, f32* edgeWeight, f32 edgeLimit);

// The side panel's battle rows, in screen fractions: stack spacing, gap between owners, the first
// row's line (rows rise above it) and the margin between rows.
struct cBattleRowLayout {
  f32 m_fStackSpacing;
  f32 m_fOwnerGap;
  f32 m_fRowTop;
  f32 m_fRowMargin;
};
extern const cBattleRowLayout g_BattleRowLayout;
