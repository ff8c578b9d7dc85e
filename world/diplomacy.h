/*
 * Holds the shared state and functions for relations between 64 players. Callers file requests or
 * pending changes, and UpdateDiplomacy, called once per tick, carries them out over game days.
 * Code that changes relations directly must call RebuildAllyMasks if it needs g_aAllyMasks before
 * the next update.
 */
#pragma once
// Relations between players, alliance requests and the delays before alliances start and end.
#include <cstdio>

#include "core/types.h"

// The sum of the fields EncodeDiplomacy writes; adding or resizing a saved field changes it and
// breaks older blocks.
constexpr u32 DIPLOMACY_SAVE_BYTES = 26105;
constexpr u32 PENDING_ALLIANCE_CAPACITY = 32;
constexpr u32 ALLIANCE_REQUEST_CAPACITY = 10;

// The order counts: SymmetrizeRelations keeps the smaller value, RebuildAllyMasks tests for allied
// or higher, and the value is the column in g_aRelationFactors.
enum : u8 { RELATION_WAR = 0, RELATION_PEACE = 1, RELATION_ALLIED = 2, RELATION_SELF = 3 };

// Saved as 8 bytes, padding included. The days are game days, so fast forward shortens the wait.
struct cPendingAllianceChange {
  f32 m_fDaysLeft;
  u8 m_nA;
  u8 m_nB;
  u8 m_abPad[2];
};

extern u8 g_aRelations[64][64];
extern u8 g_aAllianceAllowed[64][64];
extern u8 g_aAllianceRequests[64][10];
extern i32 g_anAllianceRequestCounts[64];
// One break target per player, with 255 for none; a second request before the update replaces the
// first.
extern u8 g_aAllianceBreakRequests[64];
extern cPendingAllianceChange g_aPendingAllianceStarts[32];
extern i32 g_nPendingAllianceStarts;
extern cPendingAllianceChange g_aPendingAllianceEnds[32];
extern i32 g_nPendingAllianceEnds;
extern f32 g_aRelationFactors[3][4];
extern u32 g_aWarTargetFlags[64][64];
extern u64 g_aAllyMasks[64];
extern i32 g_aAllianceCounts[64];
extern u8 g_bOwnAlliancesOnly;
extern i32 g_nAlliancesNotEnding;
extern i32 g_nAllianceLimit;

void SetRelation(i32 a, i32 b, u8 value);
void SymmetrizeRelations();
f32 GetRelationFactor(i32 a, i32 b, i32 row);
bool IsAllianceStartPending(i32 a, i32 b);
bool IsAllianceEndPending(i32 a, i32 b);
i32 FindPendingAllianceStart(i32 a, i32 b);
i32 FindPendingAllianceEnd(i32 a, i32 b);
bool IsAlliedOrAlliancePending(i32 a, i32 b);
bool HasAllianceRequest(i32 player, i32 target);
i32 CountAllies(i32 player);
bool IsNetworkHost();
bool IsNetworkGameRunning();

bool AddPendingAllianceStart(i32 a, i32 b);
bool AddPendingAllianceEnd(i32 a, i32 b);
void RemovePendingAllianceStart(i32 a, i32 b);
void RemovePendingAllianceChanges(i32 a, i32 b);
void AddAllianceRequest(i32 player, i32 target);
bool RemoveAllianceRequest(i32 player, i32 target);
void ResetDiplomacy();
void ResetRelationsToWar(i32 player);
void SetRelationsWithinGroup(const i32* players, u8 value);
void BreakAllTies(i32 player);
void UniteOthersAgainstPlayer();
void RebuildAllyMasks();
void DrawAllianceFlags();
void RecountAlliances();
void NotifyAllianceStarting(i32 a, i32 b);
void NotifyAllianceProposal(i32 from, i32 to);
void UpdateDiplomacy();

void EncodeDiplomacy(u8* out);  // DIPLOMACY_SAVE_BYTES
bool DecodeDiplomacy(const u8* in);
void SaveDiplomacy(FILE* file);
bool LoadDiplomacy(FILE* file);
