#pragma once
// What every planning pass of the computer players shares: the army-type masks, the strength
// classes, the nation mask, the alliance blocs, the facility verdicts of the pass, the production
// history kept in save games and the passes' own random numbers.
#include <cstdio>

#include "core/types.h"

class cUnit;

// Bit n stands for army type n.
extern i32 g_UnitTypeMask_Land;
extern i32 g_UnitTypeMask_LandSea;
extern i32 g_UnitTypeMask_Sea;
extern i32 g_UnitTypeMask_Air;
extern i32 g_UnitTypeMask_LandAir;
extern i32 g_UnitTypeMask_SeaAir;
extern i32 g_UnitTypeMask_Combat;

// One-time initialisation.
void InitUnitTypeMasks();

// Strength classes: strike (types whose flags carry bit 1: nuclear launcher, fighters, bombers),
// support (carriers, transports), line (everything else).
enum : i32 { AI_CLASS_STRIKE = 0, AI_CLASS_LINE = 1, AI_CLASS_SUPPORT = 2 };
i32 AIStrengthClass(i32 armyType);

// Activity codes an order leaves on an army.
enum : u8 {
  AI_ACT_NONE = 0, AI_ACT_GO_TO_ASSIGNMENT = 1, AI_ACT_REINFORCE = 2, AI_ACT_ENCIRCLE = 3, AI_ACT_DIRECT_ATTACK = 4,
  AI_ACT_WITHDRAW = 5, AI_ACT_OFFENSIVE = 6, AI_ACT_REGROUP = 7, AI_ACT_WALK_TO_HARBOUR = 8, AI_ACT_PICKED_UP = 9,
  AI_ACT_SAIL_TO_LANDING_CITY = 10, AI_ACT_FACILITY_ATTACK = 11, AI_ACT_COUNTER_ATTACK = 12, AI_ACT_STAGING = 13,
  AI_ACT_DROP_CARGO = 14, AI_ACT_GATHER_AT_HARBOUR = 15, AI_ACT_REPAIR = 16, AI_ACT_PATROL = 17,
  AI_ACT_STRIKE_AT_SEA = 18, AI_ACT_RETURN_HOME = 19, AI_ACT_SAIL_FOR_LANDING = 21, AI_ACT_JOIN_FLEET = 22,
  AI_ACT_HOLD_UNDER_COVER = 23, AI_ACT_SAIL_FOR_CACHED_LANDING = 24, AI_ACT_RETURN_TO_BASE = 25,
};

// AI flag bits of an army (its second flag byte, flags D; bits 6-7 are the army's own).
enum : u8 {
  AI_FLAG_DEFENDER = 0x01, AI_FLAG_GARRISON = 0x02, AI_FLAG_ANSWERED = 0x04, AI_FLAG_HOLD = 0x08,
  AI_FLAG_COUNTER_ATTACK = 0x20, AI_FLAGS_ALL = 0x3F,
};

// --- City assignments of an army (at most five, appended in the order they are made) --------------
constexpr i32 AI_ASSIGNMENT_CAPACITY = 5;
struct cAIAssignment {
  i16 m_iCity;      // index in the pass's city list
  i8 m_iHarbour;    // -1 the city itself, 0 or 1 one of its harbours
  f32 m_fDeadline;  // days within which the army must reach it
  u8 m_bStay;       // the army may not leave it
};
cAIAssignment GetAIAssignment(const cUnit* army, i32 i);
void SetAIAssignment(cUnit* army, i32 i, const cAIAssignment& a);
// False (nothing written) when the army already holds five.
bool AppendAIAssignment(cUnit* army, const cAIAssignment& a);
bool HoldsAIAssignmentTo(const cUnit* army, i32 city);

// --- The nation mask: which owners a gathering call accepts ---------------------------------------
extern u8 g_abAINationMask[64];
void SetAINationMask(bool all, i32 nationA, i32 nationB, i32 alliesOfC, i32 alliesOfD);

// --- Alliance blocs ---------------------------------------------------------------------------------
struct cAIBlocs {
  i32 m_aiBloc[64];        // -1: no bloc (kind 0)
  u8 m_abOutOfPlay[64];    // every member is out of play
  i32 m_nCount;
};
extern cAIBlocs g_AIBlocs;
// Bloc 0 is the nation planned for; then nations 0-63 in order, each bloc grown through relations 2
// and 3 until a sweep adds nobody.
void AIFindAllianceBlocs(i32 nation);
// The bloc of an owner; owners without one (kind 0, or outside the table) share one hostile bloc
// after the last.
i32 AIBlocOf(i32 owner);
bool AIIsBlocOutOfPlay(i32 bloc);

// --- Facility verdicts of the pass (copied into the live records by the replay) --------------------
constexpr u8 AI_REGION_NONE = 255;
constexpr u32 AI_REGION_CAPACITY = 255;  // regions 0-254
extern u8 g_anAIDefenceState[600];  // 0 not judged, 1 defended, 2 hopeless with time left, 3 about to fall
extern u8 g_anAICityRegion[600];

// --- Production history ----------------------------------------------------------------------------
constexpr u32 AI_PRODUCTION_HISTORY_BYTES = 64 * 10 * 4;
extern i32 g_aAIProductionHistory[64][10];
void ResetAIProductionHistory();
void EncodeAIProductionHistory(u8 out[AI_PRODUCTION_HISTORY_BYTES]);
void DecodeAIProductionHistory(const u8 in[AI_PRODUCTION_HISTORY_BYTES]);
// The 2,560-byte save block, nation by nation, entry 0 first, little-endian; a short block is refused
// and leaves the table as it was.
void SaveAIProductionHistory(FILE* file);
bool LoadAIProductionHistory(FILE* file);

// --- The passes' random numbers: a state of their own, so the main thread's stream never moves ---
void ResetAIRandom();  // level start: the state of a newly started thread
i32 AIRandomDraw();    // 0..32767
f32 AIRandomFloat(f32 a, f32 b);
