#pragma once
// Scored lists of armies (lower scores are better, arrival days almost everywhere), the gathering
// of the armies that can reach a strategic point, and the strength tallies built on lists. All of
// it runs on the computer-player thread over the snapshot armies.
#include "core/types.h"

class cUnit;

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
  bool Contains(const cUnit* item) const;

  i32 m_nCount = 0;
  cUnit* m_apItems[AI_CANDIDATE_CAPACITY];
  f32 m_afScores[AI_CANDIDATE_CAPACITY];
  u8 m_bSorted = 0;

 private:
  void RemoveAt(i32 i);
  template <class F> void RemoveIf(F f);
};

// Travel days of a snapshot army to a strategic point: the distance tables for land and sea
// armies, the straight line for aircraft; false when unreachable.
bool AITravelDaysToPoint(const cUnit* army, u32 point, f32* days, i32 iThreadSlot);
// The armies of the nation mask (SetAINationMask's arguments) and type mask arriving within the
// days; the include army, when given, enters first with score 0. Ends sorted.
void GatherUnitsNear(cAICandidateList* list, i32 iThreadSlot, cUnit* include, u32 point, bool all, i32 nationA,
                     i32 nationB, i32 alliesOfC, i32 alliesOfD, f32 maxDays, i32 typeMask);
// Sums strength per class [strike, line, support]; see the rules of each argument.
void TallyStrengths(const cAICandidateList& list, f32 out[3], i32 owner, i32 doublingOwner, i32 factorRow,
                    i32 factorNation);
// Takes armies in the order of score (armor scored times the factor, aircraft 0) until their
// strength reaches the need; false when the list runs out first.
bool ChooseFastestUntil(cAICandidateList* list, f32 needed, f32 armorFactor, cUnit** out, f32* days, i32* count);
