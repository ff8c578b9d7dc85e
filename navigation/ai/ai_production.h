#pragma once
// Production planning of the computer players: at most one build a pass and nation, and the site and
// stock queries it rests on.
#include "core/types.h"

class cEntity;

// The best idle site of each kind (barracks, shipyard, aviation factory) and its site score.
struct cAIBestSites {
  i32 m_aiFacility[3] = {-1, -1, -1};
  f32 m_afScore[3] = {0.0f, 0.0f, 0.0f};
};

// Money for fleet repairs (the repair cost of the fleet pass, $M) is kept back.
void AIPlanProduction(i32 iThreadSlot, i32 nation, f32 repairCost);
// The first and second army type a region should build for its strengths (each with what is in
// production); bombers never.
void ChooseLandOrAirToBuild(f32 infantry, f32 armor, f32 fighters, f32 bombers, bool nuclearAlarm, i32* first,
                            i32* second);
// The nation's barracks, shipyards and aviation factories of a region (-1 all): what is in production
// per army type (shipyards not counted) and in all, and the safest idle site of each kind.
void ScanConstructionFacilities(i32 nation, i32 region, f32 inProduction[10], f32* total, cAIBestSites* best,
                                i32 iThreadSlot);
// One per item in production at the nation's construction sites, by army type.
void CountProducingByType(f32 out[10], i32 nation);
// The last idle barracks of the nation (-1 none), and whether any of its barracks reaches a city of
// the nation.
void FindIdleBarracks(i32 nation, i32* idle, bool* linked, i32 iThreadSlot);
// The owner's city in play nearest the entity by the way (the straight line for one placed without a
// point); -1 none reachable.
i32 NearestOwnCity(const cEntity* entity, i32 owner, i32 iThreadSlot);
// A nuclear base without a missile, on a safe site, whose best target is worth a missile.
bool NuclearMissileWorthBuilding(i32 nation, i32* base, i32 iThreadSlot);
