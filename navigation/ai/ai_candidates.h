#pragma once
// Scored lists of armies (lower scores are better, arrival days almost everywhere), the gathering
// of the armies that can reach a strategic point, and the strength tallies built on lists. All of
// it runs on the computer-player thread over the snapshot armies.
#include "core/math_random.h"
#include "core/types.h"

class cUnit;

// Ascending by key, ties keep their order, items moved with their keys: the order a bubble sort
// (sweeps of neighbour swaps until none swaps) gives. Keys without NaNs are ordered strictly, so the
// stable order is the only one it can give, and an insertion by binary search finds it faster; with
// a NaN among the keys the sweeps themselves decide.
template <class T>
void SortByKey(T* items, f32* keys, i32 n) {
  bool nan = false;
  for (i32 i = 0; i < n; ++i) nan |= keys[i] != keys[i];
  if (nan) {
    BubbleSortFloatsWithItems(keys, items, n > 0 ? u32(n) : 0u);
    return;
  }
  for (i32 i = 1; i < n; ++i) {
    const f32 k = keys[i];
    if (!(keys[i - 1] > k)) continue;
    // The first of the sorted keys above this one: it goes before that, after all its equals.
    i32 lo = 0, hi = i - 1;
    while (lo < hi) {
      const i32 mid = (lo + hi) / 2;
      if (keys[mid] > k)
        hi = mid;
      else
        lo = mid + 1;
    }
    const T t = items[i];
    for (i32 j = i; j > lo; --j) {
      items[j] = items[j - 1];
      keys[j] = keys[j - 1];
    }
    items[lo] = t;
    keys[lo] = k;
  }
}

constexpr i32 AI_CANDIDATE_CAPACITY = 100;
constexpr f32 AI_NO_SCORE = 99999.9f;

class cAICandidateList {
 public:
  void Clear() {
    m_nCount = 0;
    m_bSorted = 0;
  }
  // Ascending by score, ties in their order; only when not known to be sorted.
  void Sort();
  // Below 100 entries appends; a full list keeps the 100 lowest scores.
  void Add(cUnit* item, f32 score);
  void Remove(const cUnit* item);
  // At most limit entries of the army's owner: a faster army replaces that owner's last kept one.
  void AddLimitedPerOwner(cUnit* army, f32 score, i32 limit);
  void AddAll(const cAICandidateList& other);
  void RemoveInBattle();
  void RemoveOrdered();
  void RemoveSlowType(i32 armyType, f32 days);
  void RemoveOwnerAbove(i32 owner, f32 days, bool others);
  void RemoveTargeted();
  void RemoveGarrisoned();
  // Armies holding an assignment to the city (its index in the pass's city list).
  void RemoveAssignedTo(i32 city);
  // Land armies whose way from their strategic point to the target point is not safe for the nation
  // (the army itself left out of the threat, its strength as the own strength).
  void RemoveUnsafeLandRoutes(i32 nation, u32 targetPoint, i32 iThreadSlot);
  // Every army in a battle: the battle's expected remaining days added to its score.
  void AddBattleDelay();
  // Keeps the strongest owner not allied to the nation (and, unless dropOwn, the nation's own).
  void KeepOwnAndStrongestNonAlly(i32 nation, bool dropOwn);
  void AlignAirArrivals();
  bool AlignToFirstInfantry(i32 owner);
  // The first score of the type (-1 any) whose owner is (ofOwner) or is not the owner; a placeholder
  // counts as not of the owner; 99999.9 when none.
  f32 FirstScore(i32 owner, i32 armyType, bool ofOwner);
  // A token infantry threat (null item, 12 days) when the list holds no infantry and has room.
  void AddInfantryPlaceholder();
  i32 CollectOfOwner(cUnit** items, f32* scores, i32 owner);
  // Owners allied to the nation (relation 2 or 3), and owners of an alliance bloc.
  i32 CollectAlliesOf(cUnit** items, f32* scores, i32 nation);
  i32 CollectOfBloc(cUnit** items, f32* scores, i32 bloc);
  bool Contains(const cUnit* item) const;

  i32 m_nCount = 0;
  cUnit* m_apItems[AI_CANDIDATE_CAPACITY];
  f32 m_afScores[AI_CANDIDATE_CAPACITY];
  u8 m_bSorted = 0;

 private:
  void RemoveAt(i32 i);
  template <class F> void RemoveIf(F f);
  template <class F> i32 CollectIf(cUnit** items, f32* scores, F keep);
};

// Travel days of a snapshot army to a strategic point: the distance tables for land and sea
// armies, the straight line for aircraft; false when unreachable.
bool AITravelDaysToPoint(const cUnit* army, u32 point, f32* days, i32 iThreadSlot);
// Whether a gathering takes the army for the point: arriving in less than the days (aircraft only
// where a base of their own air network reaches), and when.
bool AIArrivesWithin(const cUnit* army, u32 point, f32 maxDays, f32* days, i32 iThreadSlot);
// The armies of the nation mask (SetAINationMask's arguments) and type mask arriving within the
// days; the include army, when given, enters first with score 0. Ends sorted.
void GatherUnitsNear(cAICandidateList* list, i32 iThreadSlot, cUnit* include, u32 point, bool all, i32 nationA,
                     i32 nationB, i32 alliesOfC, i32 alliesOfD, f32 maxDays, i32 typeMask);
// Enemies of the nation (relation war from the nation) arriving within the days; with harbours, enemy
// infantry that cannot walk there in time may come by sea on a transport of its owner (at most two
// such per owner). Ends sorted.
void GatherEnemiesNear(cAICandidateList* list, i32 iThreadSlot, u32 point, i32 harbourCount, const u32* harbourPoints,
                       i32 nation, f32 maxDays, i32 typeMask);
// Armies of owner B; of nation A those neither ordered this pass nor garrisons; with B = -1 anyone's
// but A's. Scored as GatherUnitsNear. Ends sorted.
void GatherUnitsOfOwners(cAICandidateList* list, i32 iThreadSlot, u32 point, i32 nationA, i32 nationB, f32 maxDays,
                         i32 typeMask);
// The live participants of the army's battle, each scored 0; empty outside a battle.
void GatherBattleParticipants(cAICandidateList* list, const cUnit* army);

// Sums strength per class [strike, line, support]: only the owner's entries when an owner is given;
// times the relation factor (factorNation towards the owner, factorRow) when a factor nation is given;
// with battleAdjust, a line or support army in a battle times its owner's expected surviving share;
// the doubling owner's infantry twice.
void TallyStrengths(const cAICandidateList& list, f32 out[3], i32 owner, i32 doublingOwner, i32 factorRow,
                    i32 factorNation, bool battleAdjust = false);
// The same per alliance bloc of the owners; the nation's own infantry counts twice.
void TallyBlocStrengths(const cAICandidateList& list, f32 out[64][3], i32 nation);
// The owner with the largest line + strike + 0.3 support (owner 0 first, strictly greater wins) and
// its tallies; -1 and zeros for a list without armies.
void StrongestOwnerTallies(const cAICandidateList& list, f32 out[3], i32* owner);
// The nation's strength per army type over every snapshot army.
void StrengthByType(f32 out[10], i32 nation);
// Some listed army fights a battle in which the nation has an army.
bool AnyInBattleWithNation(const cAICandidateList& list, i32 nation, i32 iThreadSlot);
// Attack line + 0.3 support beats defence line + 0.3 support by 1.4 times and by more than 1.5.
bool IsForceSuperior(f32 attackLine, f32 attackSupport, f32 defenceLine, f32 defenceSupport);
// Defenders in arrival order join the defence; after each, attackers are taken until they beat it,
// those arriving more than 0.1 day before that defender reported. False when attackers run out
// first; otherwise the attackers never taken are reported too and the result is true. The nation's
// infantry counts twice on both sides.
bool ChooseAttackersBeforeDefenders(cAICandidateList* attackers, cAICandidateList* defenders, cUnit** out, i32* count,
                                    i32 nation);
// Takes armies in the order of score (armor scored times the factor, aircraft 0) until their
// strength reaches the need; false when the list runs out first.
bool ChooseFastestUntil(cAICandidateList* list, f32 needed, f32 armorFactor, cUnit** out, f32* days, i32* count);
