#pragma once
// Attacks of the computer nations on enemy land armies: every reachable enemy cluster becomes a plan
// weighed with the battle estimator, its attackers arranged to close in from evenly spread
// directions; then the plans that leave the nation strongest around their targets are carried out
// and reinforced until they outweigh the defenders that can come. Computer-player thread, over the
// snapshot armies.
#include "core/types.h"
#include "navigation/ai/ai_attacks.h"
#include "navigation/ai/ai_candidates.h"

class cUnit;

constexpr u32 AI_ATTACK_MEMBER_CAPACITY = 400;     // army pointers shared by the formations of a call
constexpr u32 AI_ATTACK_DIRECTION_CAPACITY = 200;  // approach directions shared likewise
constexpr i32 AI_ATTACK_FORMATION_CAPACITY = 4;

enum : i32 {
  AI_PLAN_ATTACK_ARMY = 2,  // attack the target army
  AI_PLAN_JOIN_BATTLE = 3,  // reinforce the battle the target fights in
};
enum : i32 {
  AI_FORMATION_ENCIRCLE = 1,  // every member closes in along its own approach direction
  AI_FORMATION_NEAREST = 2,   // the nearest member attacks straight on
};
constexpr u8 AI_PLAN_EXECUTED = 0x01;

struct cAIFormation {
  i32 m_nKind;
  u32 m_nFirstMember;     // in g_apAIAttackMembers
  u32 m_nFirstDirection;  // in g_aafAIAttackDirections (encircling groups only)
  i32 m_nCount;
};

struct cAIAttackPlan {
  i32 m_nKind;
  i32 m_anUnused[2];
  cUnit* m_pTarget;
  cAICandidateList m_Candidates;  // who can reach the target, by travel days
  cAIFormation m_aFormations[AI_ATTACK_FORMATION_CAPACITY];
  i32 m_nFormations;
  u8 m_nFlags;  // AI_PLAN_EXECUTED: carried out in this pass
  void ClearFormations() { m_nFormations = 0; }
};

// The plans of the nation planned last (rebuilt by every AIPlanAttacksOnArmies) and each nation's
// range in the table.
extern cAIAttackPlan g_aAIAttackPlans[AI_ATTACK_PLAN_CAPACITY];
extern u32 g_nAIAttackPlans;
extern u32 g_anAIAttackPlanFirst[64];
extern u32 g_anAIAttackPlanCount[64];
extern cUnit* g_apAIAttackMembers[AI_ATTACK_MEMBER_CAPACITY];
extern u32 g_nAIAttackMembers;
extern f32 g_aafAIAttackDirections[AI_ATTACK_DIRECTION_CAPACITY][3];
extern u32 g_nAIAttackDirections;

// Days within which helpers count around a target; an army's weight near a point falls from 1 on the
// spot to 0 at these days.
constexpr f32 AI_ATTACK_REACH_DAYS = 4.2f;

// Whether the armies close the circle around the target, each covering about half of it (more when
// near). The farthest are let go while their neighbours' arcs still meet, keeping at least three;
// the kept ones get evenly spread approach directions, the others head straight for the target.
// Retained flags and directions in the callers' order; at most AI_CANDIDATE_CAPACITY armies.
bool PlanEncirclement(const cUnit* target, cUnit* const* armies, i32 n, bool* retained, i32* retainedCount,
                      f32 (*directions)[3]);
// The plan's formations from its candidates; false when none was built (or none fitted the pools).
bool BuildPlanFormations(i32 iThreadSlot, cAIAttackPlan* plan, i32 nation);
// The nation's candidates in arrival order against the target and those of others arriving within
// a day of the first: the enemy's loss minus the nation's, in $M.
f32 EvaluateArmyAttack(cAIAttackPlan* plan, i32 iThreadSlot, i32 nation, i32 doublingOwner, i32* ownUsed,
                       f32* enemyLoss, f32* ownLoss);
// The battle as it stands (every participant there at once) with the others' helpers arriving.
f32 EvaluateJoinBattle(cAIAttackPlan* plan, i32 iThreadSlot, i32 nation, i32 battle, i32 doublingOwner, f32* enemyLoss,
                       f32* ownLoss);
// Per player the strength of its infantry and armor, each weighted by how soon it reaches the
// nearest of the points (1 there, 0 from 4.2 days on).
void LandThreatNearPoints(i32 iThreadSlot, i32 n, const u32* points, f32 out[64]);

// The value of a subset of optional targets for the nation: LandThreatNearPoints over the fixed
// points and those of the mask, the nation's own entry minus everyone else's. Prepared once per
// choice (each army's weight towards each point is fixed within it), then cheap per mask, and equal
// to the plain sweep to the last bit. At most AI_SUBSET_GREEDY_LIMIT optional points.
void PrepareThreatSubsetValue(i32 iThreadSlot, i32 nation, const u32* fixedPoints, i32 nFixed,
                              const u32* optionalPoints, i32 nOptional);
f32 ThreatSubsetValue(void* context, u32 mask);  // a tAISubsetValue; the context is unused
// The plain form of the same value (tests compare the two).
f32 ThreatSubsetValuePlain(i32 iThreadSlot, i32 nation, const u32* fixedPoints, i32 nFixed, const u32* optionalPoints,
                           i32 nOptional, u32 mask);

// The armies GatherUnitsOfOwners (nation, owner, 4.2 days, land and air types) takes for a target
// point, from the call's per-owner lists instead of a sweep of every army; same list, same order.
// PrepareAttackGathering builds those lists for the nation (AIPlanAttacksOnArmies does it first).
void PrepareAttackGathering(i32 nation);
void GatherPlanCandidates(cAICandidateList* list, i32 iThreadSlot, u32 point, i32 nation, i32 owner);
