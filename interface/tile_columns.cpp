/*
 * Places army and facility tiles in vertical columns and marks each unit or facility it places.
 * When an army column would run too low, neighbours with the same owner and type are pushed
 * together, so the order of the list decides which tiles overlap. SplitOffUnmarkedArmies divides
 * one list into two by a flag.
 */
#include "interface/tile_columns.h"

#include <algorithm>

#include "interface/least_forms.h"
#include "interface/player_controls.h"
#include "world/facilities.h"
#include "world/units.h"

namespace {
bool SameRun(const cUnit* a, const cUnit* b) { return a->m_nOwner == b->m_nOwner && a->m_nType == b->m_nType; }
}  // namespace

void LayoutArmyTileColumn(cUnit* const armies[], i32 n, f32 x, f32 y, f32 positions[][2], bool shiftAway) {
  if (n <= 0) return;
  const cCloseupPanelMetrics m = GetCloseupPanelMetrics();
  const f32 h = m.fHalfH, step = m.fHalfH24;
  const f32 bottom = y - h + f32(n - 1) * step + 2.0f * h;
  const f32 overflow = bottom - (1.0f - m.fHalfH14 + h);
  f32 overlap = 0.0f;
  if (overflow > 0.0f) {
    // A run of three equal tiles gives two pairs. With h 0.02 and an overflow of 0.06 each pair
    // closes up by 0.03, within the limits 0.015 and 0.0384.
    i32 pairs = 0;
    for (i32 i = 1; i < n; ++i) pairs += SameRun(armies[i - 1], armies[i]);
    // With no run to push together the column is left as it is.
    if (pairs > 0) overlap = std::clamp(overflow / f32(pairs), 0.75f * h, 1.92f * h);
  }
  f32 cy = y;
  for (i32 i = 0; i < n; ++i) {
    cUnit* u = armies[i];
    if (i > 0 && SameRun(armies[i - 1], u)) cy -= overlap;
    positions[i][0] = shiftAway && !(u->m_nFlagsA & MARK_NEAR_CURSOR) ? x + 0.8f * m.fHalfW : x;
    positions[i][1] = cy;
    cy += step;
    u->m_nFlagsA |= MARK_HUD_PANEL;
  }
}

void LayoutFacilityTileColumn(cFacility* const facilities[], i32 n, f32 x, f32 y, f32 positions[][2]) {
  const cCloseupPanelMetrics m = GetCloseupPanelMetrics();
  for (i32 i = 0; i < n; ++i) {
    positions[i][0] = x;
    positions[i][1] = y + f32(i) * m.fHalfH18;
    facilities[i]->m_nFlagsA |= MARK_HUD_PANEL;
  }
}

void SplitOffUnmarkedArmies(cUnit* list[], i32* n, cUnit* out[], i32* nOut) {
  i32 kept = 0;
  *nOut = 0;
  for (i32 i = 0; i < *n; ++i) {
    // kept never passes i, so the list can be compacted while it is read. Both parts keep their
    // order, and out needs room for all *n entries.
    if (list[i]->m_nFlagsE & ARMY_E_ON_ICON_LIST) list[kept++] = list[i];
    else out[(*nOut)++] = list[i];
  }
  *n = kept;
}
