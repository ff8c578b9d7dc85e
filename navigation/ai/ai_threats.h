#pragma once
// Whether a way is safe and how strong the enemy is where an army or a fleet goes: danger profiles
// along a route (hostile strength rising and falling with the distance travelled, allies offsetting
// it) swept against the mover's own strength. Computer-player thread, over the snapshot armies.
#include "core/types.h"

class cUnit;

// One change of hostile strength at a distance along a route (radians).
struct cAIDangerEvent {
  f32 m_fDistance;
  f32 m_fValue;
};
constexpr u32 AI_LAND_DANGER_EVENTS = 4000;

// Hostile strength met at the start costs nothing; what counts is strength that rises along the way
// above both the own strength and the lowest level met so far, summed over the distance it lasts:
// unsafe once that excess passes 0.01. The events must be in order of distance.
bool SweepDangerProfile(f32 initial, const cAIDangerEvent* events, u32 count, f32 ownStrength);

// The land way between two strategic points, approximated by the chord between them: every land army
// of an owner not at peace with the nation that stands near it (the moving army left out) raises the
// danger over the stretch it can reach, allied armies lower it. Unsafe when the points have no route
// or a nearby army cannot be reached from either end. A way of length 0 is safe.
bool IsLandRouteSafe(i32 nation, u32 fromPoint, u32 toPoint, const cUnit* movingArmy, f32 ownStrength,
                     i32 iThreadSlot);
