#pragma once
// Attacks of the computer nations on facilities and the offensives of their city regions: the
// estimates of what taking a facility (by land or from the sea) is worth, the march round hostile
// garrisoned cities and the careful advance on an offensive's staging point. Computer-player thread,
// over the snapshot armies and the facilities' AI owner copies.
#include "core/types.h"
#include "navigation/ai/ai_attacks.h"

class cUnit;
class cAICandidateList;
struct cQueuedStrategicPoint;

// The detail left beside activity 11 (facility attack) or 6 (offensive) by the last order.
enum : u8 {
  AI_DETAIL_WAIT_UNSAFE = 1,   // the way to the offensive point is not safe: the army waits
  AI_DETAIL_WALK_IN = 2,       // idle infantry walks into a facility nearby
  AI_DETAIL_DIRECT = 3,        // no hostile city in the way
  AI_DETAIL_DETOUR = 4,        // to a waypoint round hostile cities
  AI_DETAIL_NO_DETOUR = 5,     // straight on: no way round exists
};

// What taking the facility is worth to the nation: its armies (and the garrison) against the bloc
// of the facility's owner around it, within 4.2 days (14 for a nation without cities). Unless only
// the score is asked, the nation must bring infantry, and the score falls with the days until its
// first infantry arrives. The tally is the defenders' [strike, line, support], infantry doubled.
// False when the attack is not worth it (or not possible); the list holds the armies gathered.
bool EvaluateFacilityAttack(i32 iThreadSlot, i32 facilitySlot, cAICandidateList* list, f32 garrison, f32* score,
                            f32 tally[3], i32 barracksCount, bool scoreOnly, i32 nation, bool noCity);
// A landing of the garrison (the strength a fleet carries) with the nation and its allies against
// the first bloc that has armies within 4.2 days of the facility; player 0's armies do not count.
bool EvaluateLandingTarget(i32 iThreadSlot, i32 facilitySlot, cAICandidateList* list, f32 garrison, f32* score,
                           i32 nation);

// One move order for the army towards the target point: straight when no hostile garrisoned city
// lies within 75 km of the way, else to the next waypoint of the shortest way round them (over the
// static land points). The way found is kept for the nation's pass per (army's point, target
// point). True when an order was written (or the army already marches there).
bool MoveAroundHostileCities(cUnit* army, u16 targetPoint, i32 targetFacility, i32 iThreadSlot);
// Ways round hostile cities searched so far (each search is one graph search).
u32 GetAIDetourSearchCount();
// The ways round kept for the pass are forgotten (each nation's facility attacks begin with it).
void ResetAIDetourChoices();
// The decision behind that order, without keeping it: the point an army of the nation standing on
// the from point moves to, and the detail of the move, with the given shortest-way search over the
// detour graph (the pass uses FindDetourDistances). False when the pass was stopped.
using tAIDetourSearch = bool (*)(u32 n, tAIDetourEdge edge, void* context, u64* distance, u32* predecessor);
bool ChooseAIDetour(i32 nation, u32 fromPoint, u32 targetPoint, tAIDetourSearch search, u32* destination, u8* detail,
                    i32 iThreadSlot);

// To the offensive point when the land way to the known point is safe, else a wait (detail 1). True
// when an order was written.
bool MoveTowardsOffensivePoint(cUnit* army, const f32 point[3], const cQueuedStrategicPoint* known, i32 iThreadSlot);

// The id under which a region's offensive point is queued: nation (with bit 6 set), region and
// target facility slot in one word.
u32 AIOffensivePointId(i32 nation, i32 region, i32 targetFacility);
