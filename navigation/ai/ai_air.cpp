/*
 * Groups each nation's airbases and carriers into components of linked bases and uses them to
 * direct its aircraft. AIBuildAirHopGraph runs first: it labels the bases, gives each plane the
 * label of its nearest base and lists the planes by nation. Mission planning and AirStrengthNear
 * then match a plane to a place when both carry the same nonzero label. AIPlanAirMissions marks
 * the planes it sends with UNIT_C_AI_ORDERED, and AIRebaseIdlePlanes passes over marked ones, so
 * missions belong before rebasing. Working arrays are static, so calls must not overlap.
 */
#include "navigation/ai/ai_air.h"

#include <cmath>
#include <cstring>

#include "core/vec3.h"
#include "navigation/ai/ai_height_slabs.h"
#include "navigation/ai/ai_orders.h"
#include "navigation/ai/ai_passes.h"
#include "navigation/ai/ai_snapshot.h"
#include "navigation/ai/ai_state.h"
#include "world/battles.h"
#include "world/diplomacy.h"
#include "world/facilities.h"
#include "world/players.h"
#include "world/unit_types.h"
#include "world/units.h"

cAIAirNetwork g_AIAirNetwork;
u16 g_anAIAirComponent[UNIT_POOL_COUNT];
cAICoverPoint g_aAICoverPoints[AI_COVER_POINT_CAPACITY];
u32 g_nAICoverPoints = 0;

namespace {
// The live aircraft of every nation in slot order, listed with the components they belong to (the
// world pass below): the air strength near a place is asked for many places of a pass.
u16 g_anPlanesFirst[65];
// Nation p's slots run from g_anPlanesFirst[p] up to, but not including, g_anPlanesFirst[p + 1];
// the 65th entry gives nation 63 its end.
u16 g_anPlaneSlots[UNIT_POOL_COUNT];
// The highest unit index when the list was built, -1 before that; AIPlanesOf compares it to decide
// whether the list can be used.
i32 g_iPlanesHighestIndex = -1;
}  // namespace

namespace {
constexpr f32 kThreatChord = 0.03141593f;  // about 200 km
constexpr f32 kPi = 3.14159265358979f;

// An invalid type gets range 0, and since the distance tests use a strict "less than", nothing is
// then in range.
f32 Range(i32 type) { return IsValidUnitType(type) ? g_aUnitTypes[type].m_fAirRange : 0.0f; }

bool IsOwnPlane(const cUnit* u, i32 nation) { return AIIsLive(u) && u->m_nOwner == nation && u->IsPlane(); }

bool IsOrdered(const cUnit* u) { return (u->m_nFlagsC & UNIT_C_AI_ORDERED) != 0; }

bool IsAirbaseInPlay(const cAIFacilityCopy* f) {
  return f && f->m_nType == FACILITY_AIRBASE && f->m_nOwner != OWNER_OUT_OF_PLAY;
}

// Under twice the range, the midpoint between two bases is within one range of both. With a range
// of 0.1, bases 0.19 apart are linked and bases 0.21 apart are not. Carriers link for fighters
// only.
bool Linked(const cAIAirBase& a, const cAIAirBase& b, bool fighter) {
  const f32 d = Dist3(a.m_afPos, b.m_afPos);
  if (fighter) return d < 2.0f * Range(UNIT_FIGHTER);
  return !a.m_bCarrier && !b.m_bCarrier && d < 2.0f * Range(UNIT_BOMBER);
}

// Spreads each new label over the nation's bases that its links reach (breadth first, so a chain
// of any length is labelled in one go). Links are the distance test itself: no link table to fill.
void FloodAirComponents(i32 nation, bool fighter) {
  cAIAirNetwork& n = g_AIAirNetwork;
  const u32 first = n.m_anFirst[nation], count = n.m_anAirbases[nation] + n.m_anCarriers[nation];
  // A base is labelled when it is queued and so enters once, which keeps the queue within the base
  // capacity.
  static u32 queue[AI_AIR_BASE_CAPACITY];
  for (u32 i = first; i < first + count; ++i) {
    cAIAirBase& b = n.m_aBases[i];
    u16& label = fighter ? b.m_nFighterLabel : b.m_nBomberLabel;
    // 0 means not labelled yet. Carriers keep bomber label 0 for good, so no bomber is ever
    // matched through one.
    if (label != 0 || (!fighter && b.m_bCarrier)) continue;
    // The counter runs on over all nations and both plane kinds, so equal nonzero labels imply the
    // same nation and kind. A base without links gets a label of its own.
    label = u16(++n.m_nLabels);
    u32 head = 0, tail = 0;
    queue[tail++] = i;
    while (head < tail) {
      const cAIAirBase& at = n.m_aBases[queue[head++]];
      for (u32 j = first; j < first + count; ++j) {
        cAIAirBase& o = n.m_aBases[j];
        u16& ol = fighter ? o.m_nFighterLabel : o.m_nBomberLabel;
        if (ol != 0 || !Linked(at, o, fighter)) continue;
        ol = label;
        queue[tail++] = j;
      }
    }
  }
}

// Bases whose owner counts the nation as allied (relation 2 or 3 from the owner).
bool IsFriendOf(i32 owner, i32 nation) { return AIRelation(owner, nation) >= RELATION_ALLIED; }

// Highest for an even fight, zero for a one-sided one, and growing with the root of the total.
// Strengths 2 against 2 give 2 * (1 - cos(pi)) = 4; 1 against 3 gives 2 * (1 - cos(pi / 2)) = 2; 4
// against 0 gives 0.
f32 Priority(f32 friendly, f32 enemy) {
  const f32 total = friendly + enemy;
  if (!(total > 0.0f)) return 0.0f;
  return std::sqrt(total) * (1.0f - std::cos(2.0f * kPi * friendly / total));
}
}  // namespace

void AIBuildAirHopGraph(i32) {
  cAIAirNetwork& n = g_AIAirNetwork;
  n.m_nBases = 0;
  n.m_nLabels = 0;
  std::memset(n.m_afStrength, 0, sizeof(n.m_afStrength));
  std::memset(g_anAIAirComponent, 0, sizeof(g_anAIAirComponent));
  // The airbases in play and the carriers of every owner, each in slot order, listed once.
  static i32 airbases[FACILITY_POOL_COUNT], carriers[UNIT_POOL_COUNT];
  static i32 nextAirbase[FACILITY_POOL_COUNT], nextCarrier[UNIT_POOL_COUNT];
  i32 firstAirbase[64], lastAirbase[64], firstCarrier[64], lastCarrier[64];
  for (i32 p = 0; p < 64; ++p) firstAirbase[p] = lastAirbase[p] = firstCarrier[p] = lastCarrier[p] = -1;
  i32 nAirbases = 0, nCarriers = 0;
  // Adds at the tail of a list linked by array index, where -1 ends it. This keeps slot order and
  // lets one scan of the pool serve all 64 owners.
  auto append = [](i32* first, i32* last, i32* next, i32 at) {
    next[at] = -1;
    if (*last < 0) *first = at;
    else next[*last] = at;
    *last = at;
  };
  for (i32 c = 0; c <= AIFacilityHighestIndex() && nAirbases < i32(FACILITY_POOL_COUNT); ++c) {
    const cAIFacilityCopy* f = AIFacility(c);
    // The owner indexes 64-entry arrays, so larger values have to be dropped here.
    if (!IsAirbaseInPlay(f) || f->m_nOwner >= 64) continue;
    airbases[nAirbases] = c;
    append(&firstAirbase[f->m_nOwner], &lastAirbase[f->m_nOwner], nextAirbase, nAirbases++);
  }
  for (i32 i = 0; i <= AIUnitHighestIndex() && nCarriers < i32(UNIT_POOL_COUNT); ++i) {
    const cUnit* u = AIUnitByIndex(i);
    if (!u || u->m_nOwner >= 64 || u->m_nType != UNIT_CARRIER) continue;
    carriers[nCarriers] = i;
    append(&firstCarrier[u->m_nOwner], &lastCarrier[u->m_nOwner], nextCarrier, nCarriers++);
  }
  for (i32 p = 0; p < 64; ++p) {
    // Each nation's bases form one block, airbases before carriers. Bomber searches depend on that
    // order: they stop after the airbase count.
    n.m_anFirst[p] = n.m_nBases;
    n.m_anAirbases[p] = n.m_anCarriers[p] = 0;
    if (AIPlayerKind(p) == PLAYER_NONE) continue;
    for (i32 k = firstAirbase[p]; k >= 0; k = nextAirbase[k]) {
      const i32 c = airbases[k];
      cAIAirBase& b = n.m_aBases[n.m_nBases++];
      Copy3(b.m_afPos, AIFacilityRecord(c)->m_afPosition);
      b.m_iSlot = c;
      b.m_nFighterLabel = b.m_nBomberLabel = 0;
      b.m_bCarrier = 0;
      ++n.m_anAirbases[p];
    }
    for (i32 k = firstCarrier[p]; k >= 0; k = nextCarrier[k]) {
      const i32 i = carriers[k];
      const cUnit* u = AIUnitByIndex(i);
      cAIAirBase& b = n.m_aBases[n.m_nBases++];
      Copy3(b.m_afPos, u->m_afPosition);
      b.m_iSlot = i;
      b.m_nFighterLabel = b.m_nBomberLabel = 0;
      b.m_bCarrier = 1;
      ++n.m_anCarriers[p];
    }
    // Flooding needs the nation's whole block in place, as it tests every pair of bases directly.
    FloodAirComponents(p, true);
    FloodAirComponents(p, false);
  }
  std::memset(g_anPlanesFirst, 0, sizeof(g_anPlanesFirst));
  for (i32 i = 0; i <= AIUnitHighestIndex(); ++i) {
    const cUnit* u = AIUnitByIndex(i);
    if (!u || !u->IsPlane() || u->m_nOwner >= 64) continue;
    // Without a range limit, a plane far from home still belongs to the component of its nearest
    // base. The result is 0 only when the nation has no base for its type.
    const u16 c = NearestBaseComponent(u->m_nOwner, u->m_afPosition, u->m_nType, false);
    g_anAIAirComponent[i] = c;
    if (c != 0 && AIIsLive(u)) n.m_afStrength[c] += u->m_fStrength;
    // Counted one entry too high on purpose: the running sum below then turns counts into starts.
    // With 3 planes for nation 0 and 2 for nation 1, the entries become 0, 3, 5.
    if (AIIsLive(u)) ++g_anPlanesFirst[u->m_nOwner + 1];
  }
  for (i32 p = 0; p < 64; ++p) g_anPlanesFirst[p + 1] = u16(g_anPlanesFirst[p + 1] + g_anPlanesFirst[p]);
  // A copy serves as the write cursors, so the starts themselves stay intact.
  u16 fill[64];
  std::memcpy(fill, g_anPlanesFirst, sizeof(fill));
  for (i32 i = 0; i <= AIUnitHighestIndex(); ++i) {
    const cUnit* u = AIUnitByIndex(i);
    // This test must select exactly the planes counted above, or one nation's slots would run into
    // the next one's.
    if (AIIsLive(u) && u->IsPlane() && u->m_nOwner < 64) g_anPlaneSlots[fill[u->m_nOwner]++] = u16(i);
  }
  g_iPlanesHighestIndex = AIUnitHighestIndex();
}

// Returns the label of the nearest base, or 0 when there is none. Any type but the fighter is
// handled as a bomber: airbases only, bomber labels. At equal distance the base listed first wins.
u16 NearestBaseComponent(i32 nation, const f32 pos[3], i32 type, bool withinRange) {
  if (nation < 0 || nation >= 64) return 0;
  const cAIAirNetwork& n = g_AIAirNetwork;
  const bool fighter = type == UNIT_FIGHTER;
  const u32 first = n.m_anFirst[nation];
  const u32 count = n.m_anAirbases[nation] + (fighter ? n.m_anCarriers[nation] : 0);
  // Starting from the range instead of a huge number makes the "nearer than best" test reject
  // bases out of range too.
  f32 best = withinRange ? Range(type) : 1e30f;
  u16 label = 0;
  for (u32 i = first; i < first + count; ++i) {
    const f32 d = Dist3(pos, n.m_aBases[i].m_afPos);
    if (d < best) {
      best = d;
      label = fighter ? n.m_aBases[i].m_nFighterLabel : n.m_aBases[i].m_nBomberLabel;
    }
  }
  return label;
}

// Gives the same yes or no as a nonzero NearestBaseComponent with withinRange set, but stops at
// the first base that fits.
bool HasAirBaseInRange(i32 nation, const f32 pos[3], i32 type) {
  if (nation < 0 || nation >= 64) return false;
  const cAIAirNetwork& n = g_AIAirNetwork;
  const u32 first = n.m_anFirst[nation];
  const u32 count = n.m_anAirbases[nation] + (type == UNIT_FIGHTER ? n.m_anCarriers[nation] : 0);
  for (u32 i = first; i < first + count; ++i)
    if (Dist3(pos, n.m_aBases[i].m_afPos) < Range(type)) return true;
  return false;
}

// Lists the battles where the nation's fighters are engaged with no friendly airbase in fighter
// range. The list starts empty on each call, so it describes only the nation asked for last.
void AIFindBattlesBeyondAirbaseRange(i32, i32 nation) {
  g_nAICoverPoints = 0;
  for (i32 b = 0; b < 32; ++b) {
    const cBattle* battle = AIBattle(b);
    if (!battle) continue;
    for (i32 k = 0; k < battle->m_nCount && k < i32(BATTLE_PARTICIPANT_CAPACITY); ++k) {
      const cUnit* u = AIUnitByHandle(battle->m_ahParticipants[k]);
      if (!u || u->m_nOwner != nation || u->m_nType != UNIT_FIGHTER) continue;
      bool covered = false;
      for (i32 c = 0; c <= AIFacilityHighestIndex() && !covered; ++c) {
        const cAIFacilityCopy* f = AIFacility(c);
        covered = IsAirbaseInPlay(f) && IsFriendOf(f->m_nOwner, nation) &&
                  Dist3(AIFacilityRecord(c)->m_afPosition, battle->m_afPosition) < Range(UNIT_FIGHTER);
      }
      if (covered) continue;
      // Battles are visited in rising order, so only the last entry can belong to this one. Its
      // fighters add up: strengths 0.5 and 0.75 make one point with a need of 1.25.
      if (g_nAICoverPoints > 0 && g_aAICoverPoints[g_nAICoverPoints - 1].m_iBattle == b) {
        g_aAICoverPoints[g_nAICoverPoints - 1].m_fNeed += u->m_fStrength;
      } else if (g_nAICoverPoints < AI_COVER_POINT_CAPACITY) {
        cAICoverPoint& p = g_aAICoverPoints[g_nAICoverPoints++];
        Copy3(p.m_afPos, battle->m_afPosition);
        p.m_fNeed = u->m_fStrength;
        p.m_iBattle = b;
      }
    }
  }
}

// Works in two stages: it picks up to five battles and hands out planes one at a time to whichever
// is then the most pressing, and afterwards assigns fighters to carriers as escorts.
void AIPlanAirMissions(i32 slot, i32 nation) {
  // The nation's aircraft.
  static i32 planes[UNIT_POOL_COUNT];
  i32 nPlanes = 0;
  for (const cAIPackedArmy& a : AIArmiesOfOwner(nation))
    if (IsOwnPlane(a.m_pUnit, nation)) planes[nPlanes++] = a.m_iSlot;
  auto hasPlanesOf = [&](u16 component, i32 type) {
    // 0 means no base in range; without this test it would match planes that have no component.
    if (component == 0) return false;
    for (i32 k = 0; k < nPlanes; ++k)
      if (AIUnitByIndex(planes[k])->m_nType == type && g_anAIAirComponent[planes[k]] == component) return true;
    return false;
  };

  struct cMission {
    f32 m_fPriority, m_fFriendly, m_fEnemy;
    f32 m_afCentre[3];
    cUnit* m_pTarget;
  };
  cMission list[5];
  i32 nList = 0;
  for (i32 b = 0; b < 32; ++b) {
    const cBattle* battle = AIBattle(b);
    if (!battle || battle->m_nCount <= 0) continue;
    f32 enemy = 0, friendly = 0, bestKey = -1e30f, sum[3] = {0, 0, 0};
    cUnit* target = nullptr;
    for (i32 k = 0; k < battle->m_nCount && k < i32(BATTLE_PARTICIPANT_CAPACITY); ++k) {
      cUnit* u = AIUnitByHandle(battle->m_ahParticipants[k]);
      if (!AIIsLive(u)) continue;
      for (i32 a = 0; a < 3; ++a) sum[a] += u->m_afPosition[a];
      // Anyone below allied counts as enemy here, not just nations at war.
      if (AIRelation(u->m_nOwner, nation) < RELATION_ALLIED) {
        enemy += u->m_fStrength;
        // The added 1 favours targets that are not planes: an army of strength 0.1 scores 1.1 and
        // beats a plane of 0.9. On a tie the later participant wins.
        const f32 key = u->m_fStrength + (u->IsPlane() ? 0.0f : 1.0f);
        if (key >= bestKey) {
          bestKey = key;
          target = u;
        }
      } else if (!(u->m_nOwner == nation && u->IsPlane())) {
        // The nation's own planes count on neither side, so planes already fighting there do not
        // change the battle's priority.
        friendly += u->m_fStrength;
      }
    }
    // Planes only support: a battle without friendly forces to help, or without a live enemy to
    // hit, is left out.
    if (!(friendly > 0.01f) || !target) continue;
    const f32 len = Length3(sum);
    // Positions that cancel out leave no direction to scale to length 1, and the division would
    // fail.
    if (!(len > 0.0f)) continue;
    f32 centre[3] = {sum[0] / len, sum[1] / len, sum[2] / len};
    const bool fighters = hasPlanesOf(NearestBaseComponent(nation, centre, UNIT_FIGHTER, true), UNIT_FIGHTER);
    const bool bombers = hasPlanesOf(NearestBaseComponent(nation, centre, UNIT_BOMBER, true), UNIT_BOMBER);
    if (!fighters && !bombers) continue;
    cMission m{Priority(friendly, enemy), friendly, enemy, {centre[0], centre[1], centre[2]}, target};
    // The list is kept in falling priority. A newcomer that would land sixth is dropped, and in a
    // full list it pushes out the last entry.
    i32 at = 0;
    while (at < nList && list[at].m_fPriority > m.m_fPriority) ++at;
    if (at >= 5) continue;
    if (nList == 5) --nList;
    for (i32 j = nList; j > at; --j) list[j] = list[j - 1];
    list[at] = m;
    ++nList;
  }
  // Each round either marks one more plane as ordered or removes a mission, so the loop ends.
  while (nList > 0) {
    cMission& m = list[0];
    const u16 fc = NearestBaseComponent(nation, m.m_afCentre, UNIT_FIGHTER, true);
    const u16 bc = NearestBaseComponent(nation, m.m_afCentre, UNIT_BOMBER, true);
    cUnit* best = nullptr;
    f32 bestD = 1e30f;
    for (i32 k = 0; k < nPlanes; ++k) {
      cUnit* u = AIUnitByIndex(planes[k]);
      if (IsOrdered(u)) continue;
      const u16 c = g_anAIAirComponent[planes[k]];
      // The plane's component must match the one within range of the battle, compared for its own
      // type, as fighter and bomber labels differ.
      if (c == 0 || c != (u->m_nType == UNIT_FIGHTER ? fc : bc)) continue;
      const f32 d = Dist3(u->m_afPosition, m.m_afCentre);
      if (d < bestD) {
        bestD = d;
        best = u;
      }
    }
    // With no free plane left or the order refused, the mission is dropped. The plane stays
    // unmarked and can still serve another one.
    if (!best || !AIOrderAttack(best, m.m_pTarget, -1.0f, -1.0f, slot)) {
      for (i32 j = 1; j < nList; ++j) list[j - 1] = list[j];
      --nList;
      continue;
    }
    best->m_nFlagsC |= UNIT_C_AI_ORDERED;  // counted once even when the record did not fit
    m.m_fFriendly += best->m_fStrength;
    // The new strength can raise or lower the priority. From 1 against 3, adding 1 lifts it from 2
    // to about 4.05; from 2 against 2, adding 2 lowers it from 4 to about 3.67, so support moves
    // on once a battle tips.
    m.m_fPriority = Priority(m.m_fFriendly, m.m_fEnemy);
    // One pass is enough: only the first entry changed and the rest are still sorted, so it just
    // sinks to its place.
    for (i32 j = 0; j + 1 < nList; ++j)
      if (list[j + 1].m_fPriority > list[j].m_fPriority) {
        const cMission t = list[j];
        list[j] = list[j + 1];
        list[j + 1] = t;
      }
  }

  // Escorts: at most two fighters on each sound carrier of their component, nearest pairs first.
  static i32 carriers[UNIT_POOL_COUNT];
  // Indexed by position in the carriers array, not by unit slot; escorting likewise follows the
  // planes array.
  static u16 carrierComponent[UNIT_POOL_COUNT];
  static u8 escorts[UNIT_POOL_COUNT];
  static u8 escorting[UNIT_POOL_COUNT];
  i32 nCarriers = 0;
  for (const cAIPackedArmy& a : AIArmiesOfOwner(nation)) {
    const i32 i = a.m_iSlot;
    const cUnit* u = a.m_pUnit;
    if (AIIsLive(u) && u->m_nOwner == nation && u->m_nType == UNIT_CARRIER && u->m_fStrength > 0.3f &&
        !u->IsUnderRepairInSnapshot(slot)) {
      escorts[nCarriers] = 0;
      carrierComponent[nCarriers] = NearestBaseComponent(nation, u->m_afPosition, UNIT_FIGHTER, false);  // its own
      carriers[nCarriers++] = i;
    }
  }
  for (i32 k = 0; k < nPlanes; ++k) escorting[k] = 0;
  // Each round takes the closest pair over all free fighters and open places, so the order of the
  // lists matters only on ties. Every round uses up one fighter.
  for (;;) {
    i32 bestF = -1, bestC = -1;
    f32 bestD = 1e30f;
    for (i32 k = 0; k < nPlanes; ++k) {
      const cUnit* f = AIUnitByIndex(planes[k]);
      if (escorting[k] || f->m_nType != UNIT_FIGHTER) continue;
      for (i32 c = 0; c < nCarriers; ++c) {
        const cUnit* carrier = AIUnitByIndex(carriers[c]);
        if (escorts[c] >= 2 || carrierComponent[c] != g_anAIAirComponent[planes[k]]) continue;
        const f32 d = Dist3(f->m_afPosition, carrier->m_afPosition);
        if (d < bestD) {
          bestD = d;
          bestF = k;
          bestC = c;
        }
      }
    }
    if (bestF < 0) break;
    ++escorts[bestC];
    escorting[bestF] = 1;
    cUnit* f = AIUnitByIndex(planes[bestF]);
    // A fighter already sent on a mission still fills an escort place but keeps its order.
    if (!IsOrdered(f)) AIOrderFollowClosely(f, AIUnitByIndex(carriers[bestC]), slot);
  }
}

namespace {
// The live armies and the cities in play of the pass (what AIIsNonAlliedArmyNear and
// AIIsNonAlliedCityNear look among), with their owners, sorted into slabs of the z coordinate. Who
// of them is non-allied is asked per owner, for the player the planes belong to.
using cPlaces = cAIHeightSlabs<UNIT_POOL_COUNT + FACILITY_POOL_COUNT>;
// Holds no player's view, so one filling serves every nation of the pass.
cPlaces g_Places;

// One player's view of the shared places: which owners count as non-allied, and the answers
// already worked out per facility.
struct cHostilePlaces {
  const cPlaces* m_pPlaces;
  u8 m_abNonAllied[AI_OWNER_RUNS];
  u8 m_abFacility[FACILITY_POOL_COUNT];  // per facility slot: 0 not asked yet, 1 safe, 2 threatened
};
cHostilePlaces g_HostilePlaces;

const cPlaces& Places() {
  cPlaces& h = g_Places;
  // The stamp ties the contents to one nation pass; within it, later calls reuse the sorted
  // places.
  if (h.MadeFor(AINationPassStamp())) return h;
  h.AddLiveArmies([](const cUnit*) { return true; });
  for (i32 i = 0; i <= AIFacilityHighestIndex(); ++i)
    if (AIIsCityInPlay(i)) h.Add(AIFacilityRecord(i)->m_afPosition, u8(AIOwnerRun(AIFacility(i)->m_nOwner)));
  // Sorting comes after the last Add and before the first search, as the slabs are ordered by z.
  h.Sort();
  return h;
}

void ListHostilePlaces(cHostilePlaces* h, i32 player) {
  h->m_pPlaces = &Places();
  // Owners past the table count as non-allied, as the relation outside it is war.
  for (i32 r = 0; r < AI_OWNER_RUNS; ++r) h->m_abNonAllied[r] = r == 64 || AIIsNonAllied(player, r);
  // Earlier answers may have been worked out for another player, for whom other owners are
  // hostile.
  std::memset(h->m_abFacility, 0, sizeof(h->m_abFacility));
}

bool IsThreatened(const cHostilePlaces& h, const f32 p[3]) {
  return h.m_pPlaces->AnyWithin(p, kThreatChord, h.m_abNonAllied);
}

// The answer depends on the place and the player, not on the plane, so each facility is searched
// once per listing however many planes ask.
bool IsFacilityThreatened(cHostilePlaces& h, i32 slot, const f32 p[3]) {
  u8& known = h.m_abFacility[slot];
  if (known == 0) known = IsThreatened(h, p) ? 2 : 1;
  return known == 2;
}

// FindSafeBaseForPlane over the hostile places of the plane's owner.
bool FindSafeBase(cHostilePlaces& threats, const cUnit* plane, f32 out[3]) {
  // False has two meanings: the plane is not threatened where it is, or no safe base was found. In
  // both cases out is left unwritten.
  if (!IsThreatened(threats, plane->m_afPosition)) return false;
  const i32 owner = plane->m_nOwner;
  const i32 planeSlot = AIUnitSlot(plane);
  const u16 component = planeSlot >= 0 ? g_anAIAirComponent[planeSlot] : 0;
  i32 best = -1;
  bool bestOwn = false;
  f32 bestD = 1e30f;
  for (i32 c = 0; c <= AIFacilityHighestIndex() && c < i32(FACILITY_POOL_COUNT); ++c) {
    const cAIFacilityCopy* f = AIFacility(c);
    if (!f || f->m_nOwner == OWNER_OUT_OF_PLAY) continue;
    // Besides cities, only airbases without a parent facility are candidates.
    if (f->m_nType != FACILITY_CITY && !(f->m_nType == FACILITY_AIRBASE && f->m_hParent == 0)) continue;
    if (!IsFriendOf(f->m_nOwner, owner)) continue;
    const f32* p = AIFacilityRecord(c)->m_afPosition;
    // The base nearest to the candidate must lie in the plane's own component, which keeps the
    // plane within its linked network.
    if (NearestBaseComponent(owner, p, plane->m_nType, false) != component) continue;
    if (IsFacilityThreatened(threats, c, p)) continue;
    const bool own = f->m_nOwner == owner;
    const f32 d = Dist3(plane->m_afPosition, p);
    // An own base beats an allied one at any distance: own at 0.3 wins over allied at 0.1. Between
    // two of the same standing the nearer wins.
    if ((own && !bestOwn) || (own == bestOwn && d < bestD)) {
      best = c;
      bestOwn = own;
      bestD = d;
    }
  }
  if (best < 0) return false;
  Copy3(out, AIFacilityRecord(best)->m_afPosition);
  return true;
}
}  // namespace

// Lists the hostile places anew on each call; for many planes of one nation, AIRebaseIdlePlanes
// shares a single listing.
bool FindSafeBaseForPlane(i32, const cUnit* plane, f32 out[3]) {
  if (!plane || !plane->IsPlane()) return false;
  ListHostilePlaces(&g_HostilePlaces, plane->m_nOwner);
  return FindSafeBase(g_HostilePlaces, plane, out);
}

void AIRebaseIdlePlanes(i32 slot, i32 nation) {
  // The nation's hostile places, listed once for all its planes (at the first that needs them).
  bool listed = false;
  for (const cAIPackedArmy& a : AIArmiesOfOwner(nation)) {
    cUnit* u = a.m_pUnit;
    if (!IsOwnPlane(u, nation) || IsOrdered(u)) continue;
    if (!listed) ListHostilePlaces(&g_HostilePlaces, nation);
    // Every plane here has the same owner, so the view made for the first one holds for the rest.
    listed = true;
    f32 base[3];
    if (!FindSafeBase(g_HostilePlaces, u, base)) continue;
    // The activity changes only when the order was accepted; otherwise the plane keeps its former
    // one.
    if (AIOrderFlyTo(u, base, slot)) u->m_nAIActivity = AI_ACT_RETURN_TO_BASE;
  }
}

// Sums the nation's planes that could reach the place through a component in range. It relies on
// the labels from AIBuildAirHopGraph.
f32 AirStrengthNear(const f32 pos[3], i32 nation, f32 inBattleFactor, i32) {
  const u16 fc = NearestBaseComponent(nation, pos, UNIT_FIGHTER, true);
  const u16 bc = NearestBaseComponent(nation, pos, UNIT_BOMBER, true);
  if (fc == 0 && bc == 0) return 0.0f;
  // The nation's aircraft as the network listed them, in slot order as the sum has always run.
  f32 s = 0;
  i32 count = 0;
  const u16* planes = AIPlanesOf(nation, &count);
  for (i32 k = 0; k < count; ++k) {
    const i32 i = planes[k];
    const cUnit* u = AIUnitByIndex(i);
    // Tested again because a plane may have changed since the list was made.
    if (!IsOwnPlane(u, nation)) continue;
    const u16 c = g_anAIAirComponent[i];
    if (c == 0 || c != (u->m_nType == UNIT_FIGHTER ? fc : bc)) continue;
    // Planes already in a battle count at the given factor: strength 0.8 with factor 0.5 adds 0.4.
    s += u->m_iBattle >= 0 ? u->m_fStrength * inBattleFactor : u->m_fStrength;
  }
  return s;
}

// The array returned is static and not the caller's to free. The one listed on demand is
// overwritten by the next such call.
const u16* AIPlanesOf(i32 nation, i32* count) {
  *count = 0;
  // The pointer is valid even for a nation out of range; the count of 0 tells the caller not to
  // read it.
  if (nation < 0 || nation >= 64) return g_anPlaneSlots;
  if (g_iPlanesHighestIndex == AIUnitHighestIndex()) {
    *count = g_anPlanesFirst[nation + 1] - g_anPlanesFirst[nation];
    return g_anPlaneSlots + g_anPlanesFirst[nation];
  }
  // Asked before the network of this snapshot was built: listed now.
  static u16 own[UNIT_POOL_COUNT];
  for (i32 i = 0; i <= AIUnitHighestIndex(); ++i)
    if (IsOwnPlane(AIUnitByIndex(i), nation)) own[(*count)++] = u16(i);
  return own;
}
