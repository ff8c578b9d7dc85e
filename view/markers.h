#pragma once
// Markers on the globe (a ring of thick lines, an icon from one of the two icon sheets, a glow behind
// it) and the outline box around a drawn group of army tiles. Main thread only.
#include "core/types.h"

// Marks a unit-sphere point with the rings, icon and glow of a kind (1-16; others look like 1).
// colour, when given, replaces the kind's colour; phase below 0 animates the ring by time.
void DrawGlobeMarker(f32 x, f32 y, f32 z, i32 kind, i32 typeIndex, const f32* colour, u8 nation, f32 phase,
                     i32 slot);
// The ring of a kind: whether it has one, its radius, pulse and segment count.
struct cMarkerRing {
  bool ring;
  f32 radius, pulse;
  i32 segments;
};
cMarkerRing GetMarkerRing(i32 kind);
// The texture rectangle of cell c of a 4 x 4 icon sheet.
void GetIconSheetCell(i32 cell, f32* u0, f32* v0, f32* u1, f32* v1);

struct cGroupOutlineBox {
  u8 valid;
  f32 origin[3];
  f32 axisU[3], axisV[3];
  f32 extent[4];  // +U, -U, +V, -V
  f32 lowest, highest;
};
extern cGroupOutlineBox g_GroupOutlineBox;

void AccumulateGroupOutlineBox(const f32 position[3], const f32 axisA[3], const f32 axisB[3]);
// corner (out) receives the top corner +U, -V; an empty box draws nothing and writes no corner.
void DrawGroupOutlineBox(f32 colour[4], f32 margin, f32 corner[3], bool draw, i32 slot);
void ResetGroupOutlineBox();
