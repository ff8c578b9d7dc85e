#pragma once
// The planning passes of a computer-player pass, in the order the pass runs them: the world passes
// over the whole snapshot, then the passes of each computer nation.
#include "core/types.h"

class cUnit;

// Level start: the fleet groups and the pass tables emptied.
void ResetAIGroups();

// World passes.
void AIFormInitialFleets(i32 iThreadSlot);
void AINoteEnemyNuclearBuilds(i32 iThreadSlot);
void AIBuildAirHopGraph(i32 iThreadSlot);
void AIBuildCityRegions(i32 iThreadSlot);
void AIAssessRegionThreats(i32 iThreadSlot);
void AIClearPassMarks(i32 iThreadSlot);
void AIBuildFleetGroups(i32 iThreadSlot);

// The passes of one computer nation (kind 2), from AIFindAllianceBlocs to the nuclear strike.
void RunAINationPasses(i32 nation, i32 iThreadSlot);

// What a table made from the snapshot for the nations' passes is keyed by: the same all through
// them, new on every call outside them (so nothing made outside is ever taken again).
u32 AINationPassStamp();

// City defence (ai_city_defence.cpp): the nation's cities listed with their threats and a garrison
// for each exposed one; threatened cities simulated over the coming days and given the armies that
// make them hold; every army then sent to the assignment that needs it most. Counter-attacks on enemy
// infantry inside the nation's territory.
void AIAssignCityDefenders(i32 iThreadSlot, i32 nation);
void AIAttackEnemyInfantry(i32 iThreadSlot, i32 nation);
void AIReinforceThreatenedCities(i32 iThreadSlot, i32 nation);
void AIDispatchAssignedUnits(i32 iThreadSlot, i32 nation);

// Attacks on enemy armies (ai_army_attacks.cpp): plans for every reachable enemy cluster, then the
// subset that leaves the nation strongest around the targets, issued and reinforced.
void AIPlanAttacksOnArmies(i32 iThreadSlot, i32 nation);
void AIIssuePlannedAttacks(i32 iThreadSlot, i32 nation);
// A new snapshot: the per-owner army lists and enemy clusters the attack plans share across the
// nations of a pass are built again.
void AIForgetArmyAttackLists();

// Attacks on facilities and regional offensives (ai_facility_attacks.cpp): the four enemy facilities
// most worth taking get just enough armies, idle infantry walks into facilities nearby, and each
// region of the nation sends its free land armies against its offensive's target.
void AIPlanCityAttacks(i32 iThreadSlot, i32 nation);
void AILaunchRegionOffensives(i32 iThreadSlot, i32 nation);
// Nations held out of play (kind 3) keep their armies by their cities.
void AIGarrisonCities(i32 nation, i32 iThreadSlot);
// Idle land armies close ranks with their nearest fellow within two days; one merge of two weakened
// armies on one spot per nation and pass.
void AIPairIdleLandUnits(i32 iThreadSlot, i32 nation);
void AIMergeWeakUnits(i32 iThreadSlot, i32 nation);

// Holding, withdrawal and donation (ai_withdrawal.cpp): land armies outweighed by a foreign bloc
// fall back to a safe own city; every army still without an order waits; a beaten nation (no
// infantry, no barracks) gives its forces and money away, one kind a turn, then surrenders.
void AIWithdrawThreatenedUnits(i32 iThreadSlot, i32 nation);
void AIHoldUnorderedUnits(i32 iThreadSlot, i32 nation);
void AIDonateToAlly(i32 iThreadSlot, i32 nation);
// The nation's nearest city in play (by the way), not about to fall, that the army reaches by a safe
// land route; -1 none.
i32 NearestSafeOwnCity(const cUnit* army, i32 nation, i32 iThreadSlot);

// Fleet ids run 0-199; anything else is none. The lowest id no army of the snapshot carries, -1
// when all are taken.
i32 FindFreeFleetId();

// Days an army needs to reach a point of the distance tables (99999.9 when unreachable).
f32 AIDaysToPoint(const cUnit* army, u32 point, i32 iThreadSlot);

// City regions of the pass (cities joined through their neighbour lists, per owner).
struct cAICityRegion {
  i32 m_nOwner;
  i32 m_nCities;
  f32 m_afStrength[10];
  f32 m_fWanted;
  f32 m_fPresent;
  f32 m_fSurplusInfantry;
};
extern cAICityRegion g_aAIRegions[255];
extern i32 g_nAIRegions;
extern u32 g_nAICitiesWithoutRegion;  // cities past region 254 this pass
// A region that many cities of others border.
bool IsFrontierRegion(i32 region);
