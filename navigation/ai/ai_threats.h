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

struct cAIGroup;

// Alliance blocs of the pass (64) and the one bloc of owners without any, after the last.
constexpr u32 AI_BLOC_SLOTS = 65;
constexpr u32 AI_SEA_DANGER_EVENTS = 300;

// One danger profile per bloc along a route (events of a bloc beyond 300 are dropped).
struct cAIBlocProfiles {
  f32 m_afInitial[AI_BLOC_SLOTS];
  u32 m_anCount[AI_BLOC_SLOTS];
  cAIDangerEvent m_aEvents[AI_BLOC_SLOTS][AI_SEA_DANGER_EVENTS + 1];
  void Clear();
};

// The way of a fleet group from its lead's strategic point to the destination point: the sea armies
// of every bloc that can meet it within two days of sailing, and the aircraft of every bloc whose
// bases cover it, swept bloc by bloc (each with the nation's own bloc) against the group's strength
// times the factor. The threat sum is the hostile strength met near the way. Unsafe when there is no
// route or a nearby ship cannot be reached; a way of length 0 is safe.
bool IsSeaRouteSafe(i32 nation, const cAIGroup* group, u32 destinationPoint, f32* threatSum, f32 ownFactor,
                     i32 iThreadSlot);

// The sea threat at a point for a fleet group: the strongest hostile bloc within two days' sail (and
// its aircraft in range) against the group, friendly ships there offsetting 0.7 of their strength.
// Safe when that net threat is not above 0. The nearest hostile army is the one of that bloc nearest
// its strength-weighted centre (null when none); own suffices when the group alone outweighs the bloc.
bool AssessSeaPoint(i32 nation, const cAIGroup* group, u32 point, cUnit** nearestHostile, f32* netThreat,
                    bool* ownSuffices, f32* excess, i32 iThreadSlot);

// The aircraft of every bloc not at peace with the nation whose bases cover stretches of the great
// circle from one position to another: added to the profiles as rising and falling strength along
// the segment (the nation's own and allied blocs negative).
void AirPowerAlongSegment(cAIBlocProfiles* profiles, const f32 from[3], const f32 to[3], i32 nation);

// Per bloc, the strength of the air components that can act at the position: for each nation not at
// peace with the nation, its nearest fighter base and nearest airbase within range.
void AirPowerAt(f32 power[AI_BLOC_SLOTS], const f32 position[3], i32 nation);

// How a facility's side stands within 3.5 days of it, land and air: in (0, 1], 1 with no enemy, near 0
// when an overwhelming enemy stands by it. The facility's owner against the strongest non-ally.
f32 AIRateStrengthBalance(i32 facilitySlot, i32 iThreadSlot);
// Where a facility may safely build: the owners of its five nearest cities (0.6) and its strength
// balance (0.4), between 0 and 1.
f32 AIRateFacilitySafety(i32 facilitySlot, i32 iThreadSlot);
