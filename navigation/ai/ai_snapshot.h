#pragma once
// The computer players' copy of the world, taken on the main thread before every pass. The pass
// reaches it only through these accessors (and the snapshot pools of world/units.h through the
// computer-player slot); it never reads the live army, task, battle or player tables.
#include "core/types.h"
#include "world/pools.h"

class cUnit;
class cTask;
class cFacility;
struct cBattle;
struct cPlayer;

// What changes in a facility during a level; the rest the pass reads (position, name, harbours,
// neighbours, spawn point) is fixed once the level's placement is loaded.
struct cAIFacilityCopy {
  PoolHandle m_hHandle;  // 0: slot not in use
  PoolHandle m_hParent;
  i32 m_iItem;           // production in progress, -1 none
  i32 m_nPopulation;
  u8 m_nType;
  u8 m_nOwner;
  u8 m_nFlags;
  u8 m_nMissileState;
};

// Main thread, just before the pass starts.
void TakeAISnapshot();
// Shutdown: both snapshot pools emptied without destructors.
void ClearAISnapshot();

// --- Accessors of the pass ----------------------------------------------------------------------
cUnit* AIUnitByIndex(i32 slot);
cUnit* AIUnitByHandle(PoolHandle h);
PoolHandle AIUnitHandle(const cUnit* u);
i32 AIUnitSlot(const cUnit* u);  // -1 outside the snapshot pool
i32 AIUnitHighestIndex();
cTask* AITaskByIndex(i32 index);
const cBattle* AIBattle(i32 battle);  // null outside 0-31
const cPlayer* AIPlayer(i32 player);  // null outside 0-63
u8 AIPlayerKind(i32 player);          // 0 outside 0-63
u8 AIRelation(i32 a, i32 b);          // war outside the table
u32 AIWarTargetFlags(i32 a, i32 b);
f32 AIRelationFactor(i32 row, i32 relation);
const cAIFacilityCopy* AIFacility(i32 slot);  // null when the slot is not in use
// The live facility record of a slot in use; only its fixed fields may be read on the pass.
const cFacility* AIFacilityRecord(i32 slot);
i32 AIFacilityHighestIndex();
i32 AILocalPlayer();
f64 AIGameDay();
u32 AIGameTimeMs();
u32 AIOperationStartCount();
// The free army capacity at the snapshot; the production passes use it up as they queue builds.
i32 AIFreeUnitCapacity();
bool AITakeUnitCapacity();
// The nuclear-alert flags the pass sets (copied into the live players by the replay).
void AISetNuclearAlert(i32 player, bool on);
bool AINuclearAlert(i32 player);

// The live armies of the snapshot in slot order, packed for the first tests of the gatherings: what
// they hold (position, type, owner, whether carried) does not change during a pass.
struct cAIPackedArmy {
  cUnit* m_pUnit;
  f32 m_afPos[3];
  i32 m_iSlot;  // in the snapshot pool
  u8 m_nType;
  u8 m_nOwner;
  u8 m_bCarried;
};
const cAIPackedArmy* AIPackedArmies(i32* count);

// The packed armies are also listed by owner, once with the snapshot: a run per owner 0-63 and one
// run that every owner outside the table shares (so its users check the owner), each in slot order.
inline i32 AIOwnerRun(i32 owner) { return owner >= 0 && owner < 64 ? owner : 64; }
constexpr i32 AI_OWNER_RUNS = 65;
struct cAIArmiesOfOwner {
  const cAIPackedArmy* m_pArmies;
  const i32* m_piPlaces;  // places in the packed list, ascending
  i32 m_nCount;
  const cAIPackedArmy& operator[](i32 k) const { return m_pArmies[m_piPlaces[k]]; }
  struct cIterator {
    const cAIPackedArmy* m_pArmies;
    const i32* m_piPlace;
    const cAIPackedArmy& operator*() const { return m_pArmies[*m_piPlace]; }
    cIterator& operator++() {
      ++m_piPlace;
      return *this;
    }
    bool operator!=(const cIterator& o) const { return m_piPlace != o.m_piPlace; }
  };
  cIterator begin() const { return {m_pArmies, m_piPlaces}; }
  cIterator end() const { return {m_pArmies, m_piPlaces + m_nCount}; }
};
// The live armies of the owner's run.
cAIArmiesOfOwner AIArmiesOfOwner(i32 owner);

// Sets the bit of every packed army (bit k of marks[k / 64], marks holding a word per 64 packed
// armies) of a type in the mask that may stand closer to the target than the square root of
// reach2[type], by a grid over the packed positions; armies beyond it by more than a rounding error
// are left clear, those of types outside 1-9 and at odd positions are always set. A type whose
// reach2 is not above 0 sets none.
void AIMarkPackedArmiesNear(const f32 target[3], const f32 reach2[32], i32 typeMask, u64* marks);
constexpr i32 AI_PACKED_MARK_WORDS = i32(UNIT_POOL_COUNT + 63) / 64;

// Whether a slot (0-599) of the snapshot's facility copy is a city of an owner in play.
bool AIIsCityInPlay(i32 slot);
void CopyAINuclearAlertsToPlayers();  // replay, main thread
