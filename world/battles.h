#pragma once
// Battles: who fights whom near each other, the damage every tick, captures after the fighting.
#include "core/types.h"
#include "world/pools.h"

class cUnit;
class cEntity;

constexpr u32 BATTLE_COUNT = 32;
constexpr u32 BATTLE_PARTICIPANT_CAPACITY = 2000;
constexpr u32 BATTLE_RECORD_BYTES = 8908;
constexpr u32 BATTLE_AI_ESTIMATE_BYTES = 260;
constexpr f32 BATTLE_START_DISTANCE = 0.0031415927f;  // 20 km, strictly below

struct cBattle {
  PoolHandle m_ahParticipants[BATTLE_PARTICIPANT_CAPACITY];
  f32 m_afValueLost[64];
  f32 m_afValueDestroyed[64];
  f32 m_afPosition[3];
  i32 m_nCount;
  u32 m_nLastActive;
  u32 m_nStartTime;
  u32 m_nEffectPeriod;
  i32 m_iMarkerSlot;
  f32 m_fBlinkPhase;
  u8 m_nFlags;
  // The computer players' estimate, written into the snapshot's copy: days until decided, and per
  // player the share of its side's surface strength expected to survive.
  f32 m_fAIDays;
  f32 m_afAIOutlook[64];
  u8 m_abNavalSide[64];
  u8 m_nNavalSides;
  f32 m_afPanelColour[4];
  f32 m_afOutlineCorner[3];

  void AddUnit(i32 iThreadSlot, cUnit* u);
  void RemoveUnit(i32 iThreadSlot, cUnit* u);
  void End(i32 iThreadSlot);
  void UpdateEffectPeriod();
  bool HasPlayerUnit(i32 iThreadSlot, i32 player) const;
  bool HasEnemyOfPlayer(i32 player) const;
  bool HasAllyOfPlayer(i32 player) const;
  bool CanUnitJoinByMedium(const cUnit* u) const;
  i32 Index() const;
};

extern cBattle g_aBattles[BATTLE_COUNT];
// The computer players' copy, refreshed before every pass.
extern cBattle g_aSnapshotBattles[BATTLE_COUNT];
extern u32 g_nPlayerBattleTime;
extern u32 g_nPlayerFirstAirBattleTime;
extern i32 g_nBattlesFoughtByPlayer[64];  // tallies for the simulator's report
extern i32 g_nBattlesWonByPlayer[64];
extern i32 g_nCapturesByPlayer[64];

void ResetBattles();
void UpdateBattles(i32 iThreadSlot);
void StartBattle(i32 iThreadSlot, cUnit* a, cUnit* b);
bool IsAnyBattleActive();
bool IsUnitInBattle(PoolHandle h, i32 battle);
bool BattleHasPlayerUnit(i32 iThreadSlot, i32 player, i32 battle);
bool HasAlliedLandUnitNear(const cEntity* e);
bool CanDomainsEngageUnit(u8 classMask, const cUnit* u);
void FilterEngageableUnits(cUnit** units, i32 n, cUnit** out, i32* outN, cUnit* attacker, i32 iThreadSlot);
void ClampBattleTimesToNow(i32 iThreadSlot);
void PlayBattleStartSound();
void PlayBattleEndSound();
// One battle's damage for a tick of the given game days; true when the local side lost its
// last surface army.
bool ResolveBattleDamage(cBattle* b, i32 iThreadSlot, cUnit** units, i32 n, bool client, f32 days);
