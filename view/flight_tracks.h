#pragma once
// Flight tracks: the three battle circuits and the patrol circuit of aircraft in a close-up, closed
// plane curves of segments and arcs in track units (about -1..1), measured once and sampled by distance.
#include "core/types.h"

struct cTrackPoint {
  f32 x, y;       // a point, or an arc's centre
  f32 radius;     // 0: a point
  f32 startAngle, endAngle;  // an arc's point at angle a is (x + r sin a, y + r cos a)
};

struct cTrackPath {
  u16 first = 0;
  u16 count = 0;
  f32 length = 0.0f;
  f32 ComputeLength() const;
  // distance in 0..length; turn: the side to which the track bends 0.2 units ahead (0 when straight).
  void GetPointAtDistance(f32 distance, f32 position[2], f32 direction[2], f32* turn) const;
};

enum : u32 { TRACK_BATTLE_A = 0, TRACK_BATTLE_B = 1, TRACK_BATTLE_C = 2, TRACK_PATROL = 3, TRACK_COUNT = 4 };
extern cTrackPath g_aTrackPaths[TRACK_COUNT];

// Measures the circuits once at start-up.
void InitTrackPaths();
