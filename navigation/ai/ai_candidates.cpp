/*
 * Builds and edits lists of armies scored mostly by the days they need to a point, and weighs the
 * forces in them. The gathering functions clear the list, walk the packed snapshot armies, drop
 * those that cheap tests on owner, type, distance and air bases rule out, and only then work out
 * the exact travel time. An army and its score share an index, so every move must shift both
 * arrays. Methods that depend on arrival order sort first, and a null entry is a placeholder with
 * a score but no army, which must be tested for before reading.
 */
#include "navigation/ai/ai_candidates.h"

#include <utility>

#include "core/vec3.h"
#include "navigation/ai/ai_air.h"
#include "navigation/ai/ai_threats.h"
#include "navigation/ai/ai_orders.h"
#include "navigation/ai/ai_snapshot.h"
#include "navigation/ai/ai_state.h"
#include "navigation/distance_tables.h"
#include "world/battle_estimator.h"
#include "world/battles.h"
#include "world/diplomacy.h"
#include "world/unit_types.h"
#include "world/units.h"

// The flag is believed without a check, so code that changes a score or moves an entry has to
// clear it.
void cAICandidateList::Sort() {
  if (m_bSorted) return;
  m_bSorted = 1;
  SortByKey(m_apItems, m_afScores, m_nCount);
}

void cAICandidateList::Add(cUnit* item, f32 score) {
  if (m_nCount < AI_CANDIDATE_CAPACITY) {
    m_apItems[m_nCount] = item;
    m_afScores[m_nCount++] = score;
    m_bSorted = 0;
    return;
  }
  // On a full list the last entry after sorting is the slowest; only a strictly smaller score
  // takes its place. The list thus keeps the soonest armies, and a tie leaves the earlier one in.
  // Duplicates are not looked for here.
  Sort();
  if (m_afScores[m_nCount - 1] > score) {
    m_apItems[m_nCount - 1] = item;
    m_afScores[m_nCount - 1] = score;
    m_bSorted = 0;
  }
}

// The index must be valid: the count drops by one whatever is passed.
void cAICandidateList::RemoveAt(i32 i) {
  for (i32 k = i; k + 1 < m_nCount; ++k) {
    m_apItems[k] = m_apItems[k + 1];
    m_afScores[k] = m_afScores[k + 1];
  }
  --m_nCount;
  m_bSorted = 0;
}

// Drops the entries for which f returns true, compacting both arrays in place; the rest keep their
// relative order.
template <class F> void cAICandidateList::RemoveIf(F f) {
  i32 w = 0;
  for (i32 i = 0; i < m_nCount; ++i) {
    // Placeholders pass every filter untouched.
    if (m_apItems[i] && f(m_apItems[i], m_afScores[i])) continue;
    m_apItems[w] = m_apItems[i];
    m_afScores[w++] = m_afScores[i];
  }
  if (w != m_nCount) m_bSorted = 0;
  m_nCount = w;
}

// Takes out the first match only; a null item removes nothing, so placeholders cannot be removed
// this way.
void cAICandidateList::Remove(const cUnit* item) {
  for (i32 i = 0; i < m_nCount; ++i)
    if (m_apItems[i] == item && item) {
      RemoveAt(i);
      return;
    }
}

// Here a null item does match a placeholder, which keeps AddAll from bringing in a second one.
bool cAICandidateList::Contains(const cUnit* item) const {
  for (i32 i = 0; i < m_nCount; ++i)
    if (m_apItems[i] == item) return true;
  return false;
}

// In ascending order the owner's entry number limit is its slowest one that counts. With limit 2
// and scores 1.0 and 3.0, a new 2.0 replaces the 3.0, while a new 4.0 is dropped. An owner below
// the limit goes through the ordinary Add.
void cAICandidateList::AddLimitedPerOwner(cUnit* army, f32 score, i32 limit) {
  Sort();
  i32 n = 0;
  for (i32 i = 0; i < m_nCount; ++i) {
    if (!m_apItems[i] || m_apItems[i]->m_nOwner != army->m_nOwner) continue;
    if (++n < limit) continue;
    if (m_afScores[i] > score) {
      m_apItems[i] = army;
      m_afScores[i] = score;
      m_bSorted = 0;
    }
    return;
  }
  Add(army, score);
}

// An army present in both lists keeps the score it has in this one, even if the other is lower.
void cAICandidateList::AddAll(const cAICandidateList& other) {
  for (i32 i = 0; i < other.m_nCount; ++i)
    if (!Contains(other.m_apItems[i])) Add(other.m_apItems[i], other.m_afScores[i]);
  Sort();
}

void cAICandidateList::RemoveInBattle() {
  RemoveIf([](const cUnit* u, f32) { return u->m_iBattle >= 0; });
}
void cAICandidateList::RemoveOrdered() {
  RemoveIf([](const cUnit* u, f32) {
    return (u->m_nFlagsC & UNIT_C_AI_ORDERED) || (u->m_nFlagsD & AI_FLAG_GARRISON);
  });
}
// An army exactly at the limit is removed here, whereas RemoveOwnerAbove keeps it.
void cAICandidateList::RemoveSlowType(i32 type, f32 days) {
  RemoveIf([&](const cUnit* u, f32 s) { return u->m_nType == type && s >= days; });
}
// With others false the late armies of the owner go; with others true those of everybody else go
// and the owner's stay.
void cAICandidateList::RemoveOwnerAbove(i32 owner, f32 days, bool others) {
  RemoveIf([&](const cUnit* u, f32 s) { return s > days && ((u->m_nOwner == owner) != others); });
}
void cAICandidateList::RemoveTargeted() {
  RemoveIf([](const cUnit* u, f32) { return (u->m_nFlagsD & AI_FLAG_ANSWERED) != 0; });
}
void cAICandidateList::RemoveGarrisoned() {
  RemoveIf([](const cUnit* u, f32) { return (u->m_nFlagsD & AI_FLAG_GARRISON) != 0; });
}

void cAICandidateList::RemoveAssignedTo(i32 city) {
  RemoveIf([&](const cUnit* u, f32) { return HoldsAIAssignmentTo(u, city); });
}
// Only infantry and cavalry are tested, the other types stay. A land army without a route point is
// dropped, since no route can be checked for it.
void cAICandidateList::RemoveUnsafeLandRoutes(i32 nation, u32 target, i32 slot) {
  RemoveIf([&](const cUnit* u, f32) {
    if (u->m_nType != UNIT_INFANTRY && u->m_nType != UNIT_CAVALRY) return false;
    return u->m_iRoutePoint < 0 || !IsLandRouteSafe(nation, u32(u->m_iRoutePoint), target, u, u->m_fStrength, slot);
  });
}
// Adds the battle's days to the travel days: an army 1.5 days away whose battle has 2.0 comes to
// 3.5. The addition is not remembered, so a second call would add the delay again.
void cAICandidateList::AddBattleDelay() {
  for (i32 i = 0; i < m_nCount; ++i) {
    const cUnit* u = m_apItems[i];
    const cBattle* b = u ? AIBattle(u->m_iBattle) : nullptr;
    if (!b || !(b->m_fAIDays > 0.0f)) continue;
    m_afScores[i] += b->m_fAIDays;
    m_bSorted = 0;
  }
}

void cAICandidateList::KeepOwnAndStrongestNonAlly(i32 nation, bool dropOwn) {
  f32 air[64] = {}, other[64] = {};
  for (i32 i = 0; i < m_nCount; ++i) {
    const cUnit* u = m_apItems[i];
    if (!u || u->m_nOwner >= 64) continue;
    (u->IsPlane() ? air : other)[u->m_nOwner] += u->m_fStrength;
  }
  i32 strongest = -1;
  f32 best = 0;
  for (i32 o = 0; o < 64; ++o) {
    if (AIPlayerKind(o) == 0 || AIRelation(o, nation) >= RELATION_ALLIED) continue;
    // Aircraft count at most as much as the owner's other arms: 10 of other arms with 25 of
    // aircraft give 20, and aircraft alone give 0, so an owner with nothing else is never the
    // strongest.
    const f32 s = other[o] + (air[o] < other[o] ? air[o] : other[o]);
    if (s > best) {
      best = s;
      strongest = o;
    }
  }
  // With no strongest owner found, just the nation's own armies stay, or nothing at all if dropOwn
  // is set.
  RemoveIf([&](const cUnit* u, f32) {
    const bool keep = (strongest >= 0 && u->m_nOwner == strongest) || (!dropOwn && u->m_nOwner == nation);
    return !keep;
  });
  // Placeholders are not kept either: they belong to nobody.
  i32 w = 0;
  for (i32 i = 0; i < m_nCount; ++i)
    if (m_apItems[i]) {
      m_apItems[w] = m_apItems[i];
      m_afScores[w++] = m_afScores[i];
    }
  m_nCount = w;
}

// Keeps aircraft from arriving ahead of the rest of their owner's force. With an aircraft at 0.5,
// infantry at 2.0 and an aircraft at 3.0, the first aircraft moves to 2.0 and the last stays at
// 3.0.
void cAICandidateList::AlignAirArrivals() {
  Sort();
  // Per owner the score of its first army that is no aircraft (7 days without one); its aircraft
  // listed before that army take it.
  f32 first[64];
  bool hasFirst[64] = {}, reached[64] = {};
  for (i32 k = 0; k < m_nCount; ++k) {
    const cUnit* a = m_apItems[k];
    if (!a || a->m_nOwner >= 64 || hasFirst[a->m_nOwner] || a->IsPlane()) continue;
    hasFirst[a->m_nOwner] = true;
    first[a->m_nOwner] = m_afScores[k];
  }
  // This pass relies on the order from before the scores change, so nothing in it may sort; the
  // flag is cleared only at the end. An owner without other armies never becomes reached, so all
  // its aircraft get 7 days.
  for (i32 k = 0; k < m_nCount; ++k) {
    const cUnit* a = m_apItems[k];
    if (!a || a->m_nOwner >= 64 || reached[a->m_nOwner]) continue;
    if (!a->IsPlane()) {
      reached[a->m_nOwner] = true;
      continue;
    }
    m_afScores[k] = hasFirst[a->m_nOwner] ? first[a->m_nOwner] : 7.0f;
  }
  m_bSorted = 0;
}

// Lets an owner's force arrive together with its first infantry: its entries sorted ahead of that
// infantry are raised to the same score, later ones stay. Without infantry of the owner it returns
// false and leaves the scores alone.
bool cAICandidateList::AlignToFirstInfantry(i32 owner) {
  Sort();
  i32 first = -1;
  for (i32 k = 0; k < m_nCount && first < 0; ++k)
    if (m_apItems[k] && m_apItems[k]->m_nOwner == owner && m_apItems[k]->m_nType == UNIT_INFANTRY) first = k;
  if (first < 0) return false;
  for (i32 k = 0; k < first; ++k)
    if (m_apItems[k] && m_apItems[k]->m_nOwner == owner) m_afScores[k] = m_afScores[first];
  m_bSorted = 0;
  return true;
}

// The lowest score of the owner's armies, or with ofOwner false of anybody else's. A negative type
// accepts every type.
f32 cAICandidateList::FirstScore(i32 owner, i32 type, bool ofOwner) {
  Sort();
  for (i32 i = 0; i < m_nCount; ++i) {
    const cUnit* u = m_apItems[i];
    if (!u) {
      // A placeholder belongs to no owner, so it counts among the others, whatever type was asked
      // for.
      if (!ofOwner) return m_afScores[i];
      continue;
    }
    if (type >= 0 && u->m_nType != type) continue;
    if ((u->m_nOwner == owner) == ofOwner) return m_afScores[i];
  }
  return AI_NO_SCORE;
}

void cAICandidateList::AddInfantryPlaceholder() {
  // On a full list Add might push out a real army to make room for the placeholder, so nothing is
  // added.
  if (m_nCount >= AI_CANDIDATE_CAPACITY) return;
  for (i32 i = 0; i < m_nCount; ++i)
    if (m_apItems[i] && m_apItems[i]->m_nType == UNIT_INFANTRY) return;
  Add(nullptr, 12.0f);
}

// Copies the matching armies in ascending order of score. Both output arrays need room for as many
// entries as the list holds; placeholders are left out.
template <class F> i32 cAICandidateList::CollectIf(cUnit** items, f32* scores, F keep) {
  Sort();
  i32 n = 0;
  for (i32 i = 0; i < m_nCount; ++i)
    if (m_apItems[i] && keep(m_apItems[i])) {
      items[n] = m_apItems[i];
      scores[n++] = m_afScores[i];
    }
  return n;
}

i32 cAICandidateList::CollectOfOwner(cUnit** items, f32* scores, i32 owner) {
  return CollectIf(items, scores, [&](const cUnit* u) { return u->m_nOwner == owner; });
}
i32 cAICandidateList::CollectAlliesOf(cUnit** items, f32* scores, i32 nation) {
  return CollectIf(items, scores, [&](const cUnit* u) { return AIRelation(u->m_nOwner, nation) >= RELATION_ALLIED; });
}
i32 cAICandidateList::CollectOfBloc(cUnit** items, f32* scores, i32 bloc) {
  return CollectIf(items, scores, [&](const cUnit* u) { return AIBlocOf(u->m_nOwner) == bloc; });
}

bool AITravelDaysToPoint(const cUnit* u, u32 point, f32* days, i32 slot) {
  // A route point is required of aircraft as well, although their time is taken from the position.
  if (!u || !IsValidUnitType(u->m_nType) || u->m_iRoutePoint < 0 || point >= STRATEGIC_POINT_COUNT) return false;
  if (u->IsPlane()) {
    const f32 speed = g_aUnitTypes[u->m_nType].m_fSpeed;
    // Written this way the test also refuses a NaN speed, and it guards the division that follows.
    if (!(speed > 0.0f)) return false;
    *days = Dist3(u->m_afPosition, g_aStrategicPoints[point].m_afPos) * 6366.1978f / (24.0f * speed);
    return true;
  }
  return GetUnitTravelDays(u32(u->m_iRoutePoint), point, u, days, slot);
}

namespace {
// What aircraft need of the point within one gathering: the air component whose base their owner
// has nearest the point within their range, found once per owner and type (it depends on nothing
// else, and the air network stands for the whole pass).
struct cAirReach {
  const f32* m_pTarget;
  u16 m_anComponent[64][2];
  bool m_abKnown[64][2];

  explicit cAirReach(const f32* target) : m_pTarget(target) {
    for (auto& k : m_abKnown) k[0] = k[1] = false;
  }
  u16 Component(u8 owner, u8 type) {
    // Owners outside the table are looked up afresh each time instead of being cached.
    if (owner >= 64) return NearestBaseComponent(owner, m_pTarget, type, true);
    // Any type other than a fighter shares the second column, so this may only be asked for
    // aircraft.
    const i32 t = type == UNIT_FIGHTER ? 0 : 1;
    if (!m_abKnown[owner][t]) {
      m_anComponent[owner][t] = NearestBaseComponent(owner, m_pTarget, type, true);
      m_abKnown[owner][t] = true;
    }
    return m_anComponent[owner][t];
  }
};

// The days a gathered army needs to reach the point, when below the limit: aircraft fly straight,
// but only to a point within range of a base of their own air network; everyone else by the tables.
// unitSlot: the army's slot in the snapshot pool.
bool ArrivesWithin(const cUnit* u, i32 unitSlot, u32 point, f32 maxDays, i32 slot, f32* days, cAirReach* air) {
  const f32 speed = g_aUnitTypes[u->m_nType].m_fSpeed;
  // The straight line is never longer than the way: armies beyond it are not looked up.
  if (!(speed > 0.0f) || Dist3(u->m_afPosition, g_aStrategicPoints[point].m_afPos) * 6366.1978f / (24.0f * speed) >= maxDays)
    return false;
  if (u->IsPlane()) {
    // Component 0 means no air network. A negative slot gives 0 as well, so such an aircraft is
    // refused.
    const u16 component = unitSlot >= 0 ? g_anAIAirComponent[unitSlot] : 0;
    if (component == 0 || air->Component(u->m_nOwner, u->m_nType) != component) return false;
  }
  // The straight line was only a lower bound; the exact time has to be below the limit too.
  return AITravelDaysToPoint(u, point, days, slot) && *days < maxDays;
}

// Aircraft whose own network has no base in range of the point never arrive (ArrivesWithin's test,
// asked of the packed army before the army itself is read).
bool AirBasesRuleOut(const cAIPackedArmy& a, cAirReach* air) {
  if (a.m_nType != UNIT_FIGHTER && a.m_nType != UNIT_BOMBER) return false;
  const u16 component = g_anAIAirComponent[a.m_iSlot];
  return component == 0 || air->Component(a.m_nOwner, a.m_nType) != component;
}

// Of an army whose packed copy says it is not carried (which holds for the whole pass).
bool IsGatherable(const cUnit* u, i32 typeMask) {
  return AIIsLive(u) && u->m_nOwner < 64 && ((typeMask >> u->m_nType) & 1);
}

// The square of the chord each army type of the mask covers in the days, a thousandth more: who
// stands farther from the target is surely not there in time by the straight line, the least any
// way takes (a cheap test before the exact one).
void ReachSquares(f32 maxDays, i32 typeMask, f32 reach2[32]) {
  for (u32 t = 0; t < 32; ++t) {
    // Types outside the mask keep 0, and as WithinReach compares strictly, no army of them passes.
    reach2[t] = 0.0f;
    if (((typeMask >> t) & 1) && IsValidUnitType(i32(t))) {
      // For 4.2 days and a speed of 10 the radius comes to about 0.1585 and its square to about
      // 0.0251. The extra thousandth absorbs rounding, so this test does not drop an army the
      // exact one would take.
      const f32 r = maxDays * 24.0f * g_aUnitTypes[t].m_fSpeed / 6366.1978f * 1.001f;
      reach2[t] = r * r;
    }
  }
}

// The type indexes a table of 32, so callers check that it is below 32 first.
bool WithinReach(const cAIPackedArmy& a, const f32* target, const f32 reach2[32]) {
  return (a.m_afPos[0] - target[0]) * (a.m_afPos[0] - target[0]) + (a.m_afPos[1] - target[1]) * (a.m_afPos[1] - target[1]) +
             (a.m_afPos[2] - target[2]) * (a.m_afPos[2] - target[2]) <
         reach2[a.m_nType];
}

// Visits, in packed order, every packed army of the mask's types the grid cannot rule out.
template <class F> void ForEachPackedNear(const f32* target, const f32 reach2[32], i32 typeMask, F visit) {
  // The marks are one static buffer, so two visits must not overlap, nor may a visitor start
  // another.
  static u64 marks[AI_PACKED_MARK_WORDS];
  AIMarkPackedArmiesNear(target, reach2, typeMask, marks);
  i32 n = 0;
  const cAIPackedArmy* armies = AIPackedArmies(&n);
  // One word covers 64 armies, rounded up: 130 armies need 3 words. Clearing the lowest set bit
  // each time yields ascending places; bit 1 of word 2 is army 129.
  for (i32 w = 0; w < (n + 63) / 64; ++w)
    for (u64 bits = marks[w]; bits; bits &= bits - 1) visit(armies[w * 64 + __builtin_ctzll(bits)]);
}
}  // namespace

// Applies the gatherings' own test to a single army, with an air cache that lives for this call
// only.
bool AIArrivesWithin(const cUnit* u, u32 point, f32 maxDays, f32* days, i32 slot) {
  if (!u || !IsValidUnitType(u->m_nType) || point >= STRATEGIC_POINT_COUNT) return false;
  cAirReach air(g_aStrategicPoints[point].m_afPos);
  return ArrivesWithin(u, AIUnitSlot(u), point, maxDays, slot, days, &air);
}

void GatherUnitsNear(cAICandidateList* list, i32 slot, cUnit* include, u32 point, bool all, i32 a, i32 b, i32 c, i32 d,
                     f32 maxDays, i32 typeMask) {
  list->Clear();
  SetAINationMask(all, a, b, c, d);
  if (point >= STRATEGIC_POINT_COUNT) return;
  // The included army goes in at 0 days without any test of owner, type or distance; the visitor
  // passes over it later so that it is not listed twice.
  if (include) list->Add(include, 0.0f);
  const f32* target = g_aStrategicPoints[point].m_afPos;
  cAirReach air(target);
  f32 reach2[32];
  ReachSquares(maxDays, typeMask, reach2);
  // The tests run from cheap to dear: packed fields and distance first, then the air bases, then
  // the army itself, and the travel time last.
  auto visit = [&](const cAIPackedArmy& pa) {
    if (pa.m_bCarried || pa.m_nOwner >= 64 || pa.m_nType >= 32 || !((typeMask >> pa.m_nType) & 1) ||
        !g_abAINationMask[pa.m_nOwner] || !WithinReach(pa, target, reach2) || AirBasesRuleOut(pa, &air))
      return;
    cUnit* u = pa.m_pUnit;
    if (u == include || !IsGatherable(u, typeMask)) return;
    f32 days = 0;
    if (ArrivesWithin(u, pa.m_iSlot, point, maxDays, slot, &days, &air)) list->Add(u, days);
  };
  // The armies of the owners in the mask, in slot order: through the owners' own lists when the
  // mask holds a few owners, else over every army.
  i32 owners[4];
  i32 nOwners = 0;
  // Counting stops at the fifth owner: that is enough to know the lists will not be used, and only
  // the first four are stored.
  for (i32 o = 0; o < 64 && nOwners <= 4; ++o)
    if (g_abAINationMask[o]) {
      if (nOwners < 4) owners[nOwners] = o;
      ++nOwners;
    }
  i32 n = 0;
  const cAIPackedArmy* armies = AIPackedArmies(&n);
  if (nOwners > 4) {
    ForEachPackedNear(target, reach2, typeMask, visit);
  } else {
    // A merge of the owners' lists by place in the packed list.
    const i32* lists[4];
    i32 counts[4], at[4] = {};
    for (i32 k = 0; k < nOwners; ++k) {
      const cAIArmiesOfOwner run = AIArmiesOfOwner(owners[k]);
      lists[k] = run.m_piPlaces;
      counts[k] = run.m_nCount;
    }
    // Takes the smallest place among the list heads each time: lists {2, 9} and {5} are visited as
    // 2, 5, 9. Both branches therefore add in the same order, which can decide between equal
    // scores. With no owner in the mask nothing is visited.
    for (;;) {
      i32 next = -1;
      for (i32 k = 0; k < nOwners; ++k)
        if (at[k] < counts[k] && (next < 0 || lists[k][at[k]] < lists[next][at[next]])) next = k;
      if (next < 0) break;
      visit(armies[lists[next][at[next]++]]);
    }
  }
  list->Sort();
}

void GatherEnemiesNear(cAICandidateList* list, i32 slot, u32 point, i32 harbourCount, const u32* harbours, i32 nation,
                       f32 maxDays, i32 typeMask) {
  list->Clear();
  if (point >= STRATEGIC_POINT_COUNT) return;
  // Arrivals by sea are collected apart because they are limited to two entries per owner, while
  // those who walk or fly are not.
  cAICandidateList bySea;
  bySea.Clear();
  const f32* target = g_aStrategicPoints[point].m_afPos;
  i32 n = 0;
  const cAIPackedArmy* armies = AIPackedArmies(&n);
  // The live transports, in slot order, gathered once for every infantry that may come by sea.
  static const cUnit* transports[UNIT_POOL_COUNT];
  i32 nTransports = 0;
  if (harbourCount > 0 && harbours)
    for (i32 t = 0; t < n; ++t) {
      const cUnit* ship = armies[t].m_pUnit;
      if (armies[t].m_nType == UNIT_TRANSPORT && AIIsLive(ship)) transports[nTransports++] = ship;
    }
  const bool bySeaPossible = harbourCount > 0 && harbours && nTransports > 0;
  // The owners at war with the nation.
  bool enemy[64];
  // The relation is looked up once per owner here rather than once per army in the visitor.
  for (i32 o = 0; o < 64; ++o) enemy[o] = o != nation && AIRelation(nation, o) == RELATION_WAR;
  f32 reach2[32];
  ReachSquares(maxDays, typeMask, reach2);
  cAirReach air(target);
  auto visit = [&](const cAIPackedArmy& a) {
    if (a.m_nType >= 32 || !((typeMask >> a.m_nType) & 1) || a.m_nOwner >= 64 || !enemy[a.m_nOwner]) return;
    // Walkers beyond their reach and infantry that no transport brings are passed by unread.
    if ((a.m_bCarried || !WithinReach(a, target, reach2)) && (a.m_nType != UNIT_INFANTRY || !bySeaPossible)) return;
    if (AirBasesRuleOut(a, &air)) return;  // aircraft come by air only
    cUnit* u = a.m_pUnit;
    if (!AIIsLive(u)) return;
    f32 days = 0;
    const f32 d[3] = {u->m_afPosition[0] - target[0], u->m_afPosition[1] - target[1], u->m_afPosition[2] - target[2]};
    // The distance is tested again because infantry that is carried or out of walking reach was
    // let through above for the sake of the transports.
    const bool mayWalk = !a.m_bCarried && d[0] * d[0] + d[1] * d[1] + d[2] * d[2] < reach2[u->m_nType];
    if (mayWalk && ArrivesWithin(u, a.m_iSlot, point, maxDays, slot, &days, &air)) {
      list->Add(u, days);
      return;
    }
    // Reached only by armies that cannot come by themselves in time; of these, infantry alone may
    // still be shipped.
    if (u->m_nType != UNIT_INFANTRY || !bySeaPossible) return;
    // By sea: a transport of its owner sails to the infantry and on to the point, or to a harbour if
    // that takes longer.
    const f32 transportSpeed = g_aUnitTypes[UNIT_TRANSPORT].m_fSpeed;
    if (!(transportSpeed > 0.0f)) return;
    for (i32 t = 0; t < nTransports; ++t) {
      const cUnit* ship = transports[t];
      if (ship->m_nOwner != u->m_nOwner) continue;
      const f32 sailing = (Dist3(ship->m_afPosition, u->m_afPosition) + Dist3(u->m_afPosition, target)) * 6366.1978f /
                          (24.0f * transportSpeed);
      if (sailing >= maxDays) continue;  // the time is at least the sailing
      for (i32 h = 0; h < harbourCount; ++h) {
        f32 toHarbour = 0;
        if (ship->m_iRoutePoint < 0 || harbours[h] >= STRATEGIC_POINT_COUNT ||
            !GetUnitTravelDays(u32(ship->m_iRoutePoint), harbours[h], ship, &toHarbour, slot))
          continue;
        // The slower of the two counts: sailing 2.0 and harbour 3.5 give 3.5, sailing 2.0 and
        // harbour 1.0 give 2.0.
        const f32 time = toHarbour > sailing ? toHarbour : sailing;
        if (time < maxDays) bySea.AddLimitedPerOwner(u, time, 2);
      }
    }
  };
  // Without harbours or transports only walkers come, and the grid rules out those beyond reach.
  if (bySeaPossible) {
    for (i32 i = 0; i < n; ++i) visit(armies[i]);
  } else {
    ForEachPackedNear(target, reach2, typeMask, visit);
  }
  // The same infantry may have been entered for several ships or harbours; AddAll lists it once.
  list->AddAll(bySea);
  list->Sort();
}

// Takes all gatherable armies of b in time, but those of a only when they have no order and no
// garrison duty. A negative b stands for everyone except a. If a and b are the same owner, the
// rule for b applies and orders do not matter.
void GatherUnitsOfOwners(cAICandidateList* list, i32 slot, u32 point, i32 a, i32 b, f32 maxDays, i32 typeMask) {
  list->Clear();
  if (point >= STRATEGIC_POINT_COUNT) return;
  const f32* target = g_aStrategicPoints[point].m_afPos;
  cAirReach air(target);
  f32 reach2[32];
  ReachSquares(maxDays, typeMask, reach2);
  i32 n = 0;
  const cAIPackedArmy* armies = AIPackedArmies(&n);
  for (i32 i = 0; i < n; ++i) {
    const cAIPackedArmy& pa = armies[i];
    if (pa.m_bCarried || pa.m_nOwner >= 64 || pa.m_nType >= 32 || !((typeMask >> pa.m_nType) & 1) ||
        !WithinReach(pa, target, reach2) || AirBasesRuleOut(pa, &air))
      continue;
    // Sorts out the owners from the packed copy, so that the army is read only where one of the
    // rules below may apply.
    if (!(pa.m_nOwner == b || (b < 0 && pa.m_nOwner != a) || (a >= 0 && pa.m_nOwner == a))) continue;
    cUnit* u = pa.m_pUnit;
    if (!IsGatherable(u, typeMask)) continue;
    const bool takenB = b >= 0 && u->m_nOwner == b;
    const bool takenA = a >= 0 && u->m_nOwner == a && !(u->m_nFlagsC & UNIT_C_AI_ORDERED) && !(u->m_nFlagsD & AI_FLAG_GARRISON);
    const bool takenOther = b < 0 && u->m_nOwner != a;
    if (!takenA && !takenB && !takenOther) continue;
    f32 days = 0;
    if (ArrivesWithin(u, pa.m_iSlot, point, maxDays, slot, &days, &air)) list->Add(u, days);
  }
  list->Sort();
}

void GatherBattleParticipants(cAICandidateList* list, const cUnit* army) {
  list->Clear();
  const cBattle* b = army ? AIBattle(army->m_iBattle) : nullptr;
  if (!b) return;
  // The count is capped at the size of the participant array, so the loop cannot read past it.
  const i32 n = b->m_nCount < i32(BATTLE_PARTICIPANT_CAPACITY) ? b->m_nCount : i32(BATTLE_PARTICIPANT_CAPACITY);
  for (i32 i = 0; i < n; ++i) {
    cUnit* u = AIUnitByHandle(b->m_ahParticipants[i]);
    // Participants are on the spot already, hence 0 days.
    if (AIIsLive(u)) list->Add(u, 0.0f);
  }
}

// Sums strength by class after applying the factors one on another. A negative owner takes every
// army, and a negative factorNation leaves out the weighting by relation. Infantry of strength 4
// with a battle outlook of 0.5 and the doubling owner comes to 4 x 0.5 x 2 = 4.
void TallyStrengths(const cAICandidateList& list, f32 out[3], i32 owner, i32 doubling, i32 row, i32 factorNation,
                    bool battleAdjust) {
  out[0] = out[1] = out[2] = 0;
  for (i32 i = 0; i < list.m_nCount; ++i) {
    const cUnit* u = list.m_apItems[i];
    if (!u || (owner >= 0 && u->m_nOwner != owner)) continue;
    f32 s = u->m_fStrength;
    // The mask keeps the relation within the columns 0 to 3.
    if (factorNation >= 0) s *= AIRelationFactor(row, AIRelation(factorNation, u->m_nOwner) & 3);
    const i32 cls = AIStrengthClass(u->m_nType);
    // The strike class keeps its full strength whatever the outlook of its battle.
    if (battleAdjust && cls != AI_CLASS_STRIKE && u->m_nOwner < 64) {
      if (const cBattle* b = AIBattle(u->m_iBattle)) s *= b->m_afAIOutlook[u->m_nOwner];
    }
    if (u->m_nType == UNIT_INFANTRY && u->m_nOwner == doubling) s *= 2.0f;
    out[cls] += s;
  }
}

// The rows are blocs, not owners: allies in one bloc add up in one row. Armies whose owner has no
// valid bloc are left out, and the nation's own infantry counts double.
void TallyBlocStrengths(const cAICandidateList& list, f32 out[64][3], i32 nation) {
  for (i32 b = 0; b < 64; ++b) out[b][0] = out[b][1] = out[b][2] = 0;
  for (i32 i = 0; i < list.m_nCount; ++i) {
    const cUnit* u = list.m_apItems[i];
    if (!u) continue;
    const i32 bloc = AIBlocOf(u->m_nOwner);
    if (bloc < 0 || bloc >= 64) continue;
    f32 s = u->m_fStrength;
    if (u->m_nType == UNIT_INFANTRY && u->m_nOwner == nation) s *= 2.0f;
    out[bloc][AIStrengthClass(u->m_nType)] += s;
  }
}

void StrongestOwnerTallies(const cAICandidateList& list, f32 out[3], i32* owner) {
  f32 per[64][3] = {};
  bool seen[64] = {};
  for (i32 i = 0; i < list.m_nCount; ++i) {
    const cUnit* u = list.m_apItems[i];
    if (!u || u->m_nOwner >= 64) continue;
    seen[u->m_nOwner] = true;
    per[u->m_nOwner][AIStrengthClass(u->m_nType)] += u->m_fStrength;
  }
  *owner = -1;
  out[0] = out[1] = out[2] = 0;
  f32 best = 0;
  for (i32 o = 0; o < 64; ++o) {
    if (!seen[o]) continue;
    const f32 v = per[o][AI_CLASS_LINE] + per[o][AI_CLASS_STRIKE] + 0.3f * per[o][AI_CLASS_SUPPORT];
    if (*owner >= 0 && !(v > best)) continue;
    best = v;
    *owner = o;
    out[0] = per[o][0];
    out[1] = per[o][1];
    out[2] = per[o][2];
  }
}

void StrengthByType(f32 out[10], i32 nation) {
  for (i32 t = 0; t < 10; ++t) out[t] = 0;
  for (i32 i = 0; i <= AIUnitHighestIndex(); ++i) {
    const cUnit* u = AIUnitByIndex(i);
    // Types from 10 on have no place in the output and are not counted.
    if (AIIsLive(u) && u->m_nOwner == nation && u->m_nType < 10) out[u->m_nType] += u->m_fStrength;
  }
}

bool AnyInBattleWithNation(const cAICandidateList& list, i32 nation, i32) {
  for (i32 i = 0; i < list.m_nCount; ++i) {
    const cUnit* u = list.m_apItems[i];
    // An army in some other battle does not count; the nation must have a unit in that same
    // battle. The last parameter is not used.
    if (u && u->m_iBattle >= 0 && BattleSnapshotHasPlayerUnit(nation, u->m_iBattle)) return true;
  }
  return false;
}

bool IsForceSuperior(f32 attackLine, f32 attackSupport, f32 defenceLine, f32 defenceSupport) {
  const f32 a = attackLine + 0.3f * attackSupport, d = defenceLine + 0.3f * defenceSupport;
  // Both conditions must hold. Against a small defence the margin decides: 2 needs more than 3.5,
  // though 1.4 times is only 2.8. Against a large one the ratio does: 10 needs more than 14. Even
  // an empty defence takes more than 1.5.
  return f64(a) > 1.4 * f64(d) && a > d + 1.5f;
}

// Goes through the defenders in order of arrival and draws attackers, soonest first, until the
// attack is superior to the defence gathered so far. Both sums carry over from one defender to the
// next. If the attackers run out first it returns false, and the output may then be partly filled.
bool ChooseAttackersBeforeDefenders(cAICandidateList* attackers, cAICandidateList* defenders, cUnit** out, i32* count,
                                    i32 nation) {
  attackers->Sort();
  defenders->Sort();
  *count = 0;
  // [line, support] of each side; carriers and transports support, everyone else holds the line.
  f32 attack[2] = {}, defence[2] = {};
  auto add = [&](f32 side[2], const cUnit* u) {
    if (!u) return;
    f32 s = u->m_fStrength;
    // The nation's infantry doubles on whichever side it stands.
    if (u->m_nType == UNIT_INFANTRY && u->m_nOwner == nation) s *= 2.0f;
    side[AIStrengthClass(u->m_nType) == AI_CLASS_SUPPORT ? 1 : 0] += s;
  };
  i32 next = 0;
  for (i32 d = 0; d < defenders->m_nCount; ++d) {
    add(defence, defenders->m_apItems[d]);
    while (!IsForceSuperior(attack[0], attack[1], defence[0], defence[1])) {
      if (next >= attackers->m_nCount) return false;
      cUnit* a = attackers->m_apItems[next];
      if (a && attackers->m_afScores[next] < defenders->m_afScores[d] - 0.1f) out[(*count)++] = a;
      add(attack, a);
      ++next;
    }
  }
  // Once every defender is outweighed, all remaining attackers join. Without defenders that is the
  // whole list.
  for (; next < attackers->m_nCount; ++next)
    if (attackers->m_apItems[next]) out[(*count)++] = attackers->m_apItems[next];
  return true;
}

bool ChooseFastestUntil(cAICandidateList* list, f32 needed, f32 armorFactor, cUnit** out, f32* days, i32* count) {
  // Reordered by the key (stable), aircraft first, armor weighed by the factor.
  f32 key[AI_CANDIDATE_CAPACITY];
  for (i32 i = 0; i < list->m_nCount; ++i) {
    const cUnit* u = list->m_apItems[i];
    // The key only decides the order. Armor with a score of 2.0 and a factor of 1.5 is placed as
    // if it took 3.0 days, but its reported days stay 2.0.
    key[i] = !u ? list->m_afScores[i] : u->IsPlane() ? 0.0f : u->m_nType == UNIT_CAVALRY ? list->m_afScores[i] * armorFactor
                                                                                        : list->m_afScores[i];
  }
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (i32 i = 0; i + 1 < list->m_nCount; ++i) {
      // Swapping only on strictly greater keeps equal keys in their order and lets the loop end.
      // Key, army and score must move together.
      if (!(key[i] > key[i + 1])) continue;
      std::swap(key[i], key[i + 1]);
      std::swap(list->m_apItems[i], list->m_apItems[i + 1]);
      std::swap(list->m_afScores[i], list->m_afScores[i + 1]);
      swapped = true;
    }
  }
  // The list is left in key order, which need not be the order of the scores.
  list->m_bSorted = 0;
  *count = 0;
  f32 sum = 0;
  for (i32 i = 0; i < list->m_nCount; ++i) {
    cUnit* u = list->m_apItems[i];
    if (!u) continue;
    out[*count] = u;
    days[*count] = list->m_afScores[i];
    ++*count;
    sum += u->m_fStrength;
    // The sum is tested after adding, so at least one army is taken even when nothing is needed.
    // If the whole list is too weak, the result is false and the output holds every army in it.
    if (sum >= needed) return true;
  }
  return false;
}
