#pragma once
// Fleets of the computer players: the sea armies of one owner that carry one fleet id (kept in save
// games), gathered every pass into the table of fleet groups with their lead army and strength
// tallies; joining, merging and the carriers that give air cover.
#include "core/types.h"

class cUnit;

constexpr i32 AI_FLEET_CAPACITY = 200;         // fleet ids 0-199; anything else is none
constexpr i32 AI_FLEET_MEMBER_CAPACITY = 2000;  // members of all groups together
constexpr u8 AI_GROUP_WAITS_FOR_SUPPORT = 0x08;  // loaded transports without a landing target
constexpr u8 AI_GROUP_DELIVERING = 0x10;         // transports delivering their cargo
constexpr u8 AI_GROUP_AIR_COVER = 0x20;          // carriers needed for air cover

struct cAIGroup {
  i32 m_nId;            // the fleet id, -1 for a free entry
  i32 m_nMembers;       // members this pass
  cUnit** m_ppMembers;  // a run of the member pool
  cUnit* m_pLead;       // the member nearest the group's centre, null when empty
  u8 m_nFlags;
  f32 m_afTallies[3];   // strike, line, support

  bool Contains(const cUnit* army) const;
  bool HasType(i32 armyType) const;
  f32 Strength() const { return m_afTallies[0] + m_afTallies[1] + 0.3f * m_afTallies[2]; }
};

extern cAIGroup g_aAIGroups[AI_FLEET_CAPACITY];
extern i32 g_nAIGroupCount;  // highest fleet id in use plus one
extern cUnit* g_apAIGroupMembers[AI_FLEET_MEMBER_CAPACITY];
extern i32 g_nAIGroupMembersUsed;

// Level start: every entry free.
void ResetAIFleetGroups();

// Route units between the strategic points of two armies (unreachable when either has none).
u32 AIRouteUnitsBetween(const cUnit* a, const cUnit* b, i32 iThreadSlot);

void UpdateGroupStats(cAIGroup* group, i32 iThreadSlot);
cUnit* GroupLeadUnit(i32 iThreadSlot, cUnit* const* members, i32 count);
void JoinFleetGroups(i32 iThreadSlot);
i32 NearestGroupOfOwner(const cUnit* army, i32 owner, i32 iThreadSlot);
// False when the member pool could not hold both groups again (then nothing changes).
bool MergeGroups(cAIGroup* receiver, cAIGroup* donor, i32 iThreadSlot);
// nearHome and strongEnough are indexed by group entry.
void MergeThreatenedGroup(i32 nation, const bool* strongEnough, const bool* nearHome, i32 iThreadSlot);
void JoinSupportGroups(i32 nation, i32 iThreadSlot);
// The cover points (positions and the fighter strength each needs) are the air missions' own.
void MarkCarrierGroupsForAirCover(i32 nation, const f32 (*points)[3], const f32* needs, i32 count, i32 iThreadSlot);

// --- Fleet command: one mission a pass for every group of a computer nation ---------------------
// The repair cost grows by what the damaged fleets need ($M), kept in reserve by production.
void AIDirectFleets(i32 iThreadSlot, i32 nation, f32* repairCost);
void AssessFleetDamage(cUnit* const* members, i32 count, bool* badly, bool* damaged, f32* repairCost);
bool HoldUnderAirCover(i32 iThreadSlot, cAIGroup* group);
bool StrikeSeaTarget(i32 iThreadSlot, cAIGroup* group, bool closeOnly, i32 nation);
bool RepairFleet(cAIGroup* group, i32 nation, bool badly, bool damaged, i32 iThreadSlot);
bool PatrolHomeWaters(cAIGroup* group, i32 nation, i32 iThreadSlot);
void MoveGroupToStaging(i32 iThreadSlot, cAIGroup* group, const f32 position[3]);
bool Regroup(cAIGroup* group, f32 km, i32 iThreadSlot);
bool ReturnToHomePort(cAIGroup* group, i32 nation, i32 iThreadSlot);
bool CheckFleetPosition(i32 iThreadSlot, cAIGroup* group, i32 nation, f32 staging[3], bool* stagingFound,
                        bool* ownSuffices);
bool ChooseStagingSeaPoint(cAIGroup* group, u32 targetPoint, i32 nation, f32 position[3], bool* safe, i32 iThreadSlot);
bool HasOpenSeaBeyond(u32 a, u32 b, f32 days, i32 iThreadSlot);
// Stage d of the cascade: true when the group got its orders.
bool SeaTransportMission(i32 iThreadSlot, cAIGroup* group, i32 nation);

// --- Sea transport and landings --------------------------------------------------------------------
// The barracks that should build infantry for a sea invasion (-1 none), for the nation planned now.
extern i32 g_iAIInvasionInfantryRequest;
bool HasPendingPickup(i32 iThreadSlot, cUnit* transport);
i32 CountBarracksMakingInfantry(u32 point, i32 nation, f32 days, i32* idleBarracks, i32 iThreadSlot);
// The embarking city's strategic point, 65535 none.
u32 ChooseEmbarkationHarbour(cAIGroup* group, f32 position[3], u32* harbourPoint, f32* surplus, i32 nation,
                             i32 iThreadSlot);
// City slot or -1; the chosen harbour (0 or 1) of that city.
i32 ChooseLandingTarget(i32 iThreadSlot, cAIGroup* group, i32* harbour, bool countEmpties, bool* anyReachable,
                        f32 capacityFactor);
i32 SearchLandingTargetByCapacity(i32 iThreadSlot, cAIGroup* group, i32* harbour);
i32 ChooseLandingTargetForGroup(i32 iThreadSlot, cAIGroup* group, u32* point);
cUnit* CallInfantryToHarbour(i32 iThreadSlot, u32 point, i32 nation, cUnit* transport);
void LandCargo(cAIGroup* group, u32 harbourPoint, const f32 position[3], u8 activity, bool wide, i32 iThreadSlot);
