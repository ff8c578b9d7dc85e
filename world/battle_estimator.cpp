/*
 * Predicts how fights will end from army strengths alone. SimulateBattleOutcome walks two arrival
 * lists in day order, lets RunAttritionSteps wear down the surface pools until the next arrival,
 * then adds the new army. EstimateSnapshotBattles feeds the same stepper with battles already
 * running and writes the results into the snapshot. Air strength adds damage to its side but is
 * not worn down. The stepper counts in weeks, and its callers turn that into days with a factor of
 * 7.
 */
#include "world/battle_estimator.h"

#include "world/battles.h"
#include "world/diplomacy.h"
#include "world/unit_types.h"
#include "world/units.h"

namespace {

// Floor for both sides' damage rates together, so that small fights still come to an end. Rates
// 0.5 and 1.0 sum to 1.5 and are doubled to 1.0 and 2.0, which keeps their ratio.
constexpr f32 kMinTotalRate = 3.0f;
constexpr f32 kStepWeeks = 0.1f;

// A sea mover with UNIT_C_IN_REGION set counts as surface strength whatever its type flag says.
bool IsAirGroup(const cUnit* u) {
  if (!IsValidUnitType(u->m_nType)) return false;
  const cUnitType& t = g_aUnitTypes[u->m_nType];
  if (t.m_nMoveClass == MOVE_SEA && (u->m_nFlagsC & UNIT_C_IN_REGION)) return false;
  return (t.m_nFlags & UNIT_TYPE_FLAG_AIR_GROUP) != 0;
}

bool DealsDamage(const cUnit* u) {
  return IsValidUnitType(u->m_nType) && (g_aUnitTypes[u->m_nType].m_nFlags & UNIT_TYPE_FLAG_DEALS_DAMAGE);
}

// Scales two rates to the minimum total; false when they are both zero (nothing can decide).
bool RaiseToMinimum(f32& a, f32& b) {
  const f32 sum = a + b;
  if (sum >= kMinTotalRate) return true;
  if (!(sum > 0.0f)) return false;
  a *= kMinTotalRate / sum;
  b *= kMinTotalRate / sum;
  return true;
}

// Share of a step that passes before a pool falling in a straight line from p to s reaches zero.
// From 10 to -30 it is 10 / 40 = 0.25.
f32 Fraction(f32 p, f32 s) {
  const f32 d = p - s;
  return d > 0.0f ? p / d : 0.0f;  // a pool already at 0 is gone at the step's start
}

// The strength-weighted mean of a side's cost per strength; a weight of zero keeps the old value.
void MixCost(f32& cost, f32 oldWeight, f32 typeCost, f32 add) {
  // oldWeight must be the strength before the new army is added, so callers mix first and add
  // afterwards. Strength 10 at cost 100 joined by 30 at cost 200 gives 7000 / 40 = 175.
  const f32 w = oldWeight + add;
  if (w > 0.0f) cost = (cost * oldWeight + typeCost * add) / w;
}

struct cSide {
  f32 surface = 0, attack = 0, surfaceCost = 0, air = 0, airAttack = 0, airCost = 0, lost = 0;
};

void WriteOutcome(cBattleOutcome* o, const cSide s[2], bool withLosses, f32 day) {
  if (!o) return;
  for (i32 i = 0; i < 2; ++i) {
    o->m_afSurface[i] = s[i].surface;
    o->m_afAir[i] = s[i].air;
    o->m_afValueLost[i] = withLosses ? s[i].lost : 0.0f;
  }
  o->m_fDay = day;
}

}  // namespace

void RunAttritionSteps(f32 pool[2], const f32 ratio[2], const f32 extra[2], f32* elapsed, i32* steps, i32 maxSteps,
                       f32 step) {
  while (*steps < maxSteps) {
    const f32 p0 = pool[0], p1 = pool[1];
    // A trial step from the starting strengths, then the real one from the mean of start and trial
    // end. With pools 100 and 50, ratios 1, no extra and a step of 0.1, the trial ends at 95 and
    // 40, the mean rates are 97.5 and 45, and the pools become 95.5 and 40.25.
    f32 d0 = p0 * ratio[0] + extra[0], d1 = p1 * ratio[1] + extra[1];
    if (!RaiseToMinimum(d0, d1)) return;
    d0 *= step;
    d1 *= step;
    const f32 q0 = p0 - d1, q1 = p1 - d0;
    // A side that the trial wipes out fights only for the share of the step it lasts, at half its
    // starting strength on average.
    f32 m0 = q0 >= 0 ? (q0 + p0) * ratio[0] * 0.5f + extra[0] : Fraction(p0, q0) * (ratio[0] * p0 * 0.5f + extra[0]);
    f32 m1 = q1 >= 0 ? (q1 + p1) * ratio[1] * 0.5f + extra[1] : Fraction(p1, q1) * (ratio[1] * p1 * 0.5f + extra[1]);
    if (!RaiseToMinimum(m0, m1)) return;
    m0 = m0 * step > 0 ? m0 * step : 0.0f;
    m1 = m1 * step > 0 ? m1 * step : 0.0f;
    const f32 s0 = p0 - m1, s1 = p1 - m0;
    // Side 0 ran out within the step, so the other pool is read off at that moment: with f = 0.25
    // and side 1 going from 20 to 12, r is 18. A negative r means side 1 was gone even earlier,
    // and the next block settles it.
    if (s0 <= 0) {
      const f32 f = Fraction(p0, s0);
      f32 r = (1 - f) * p1 + f * s1;
      if (r > p1) r = p1;
      if (r >= 0) {
        pool[0] = 0;
        pool[1] = r;
        *elapsed += f * step;
        return;
      }
    }
    if (s1 <= 0 || s0 <= 0) {
      const f32 f = Fraction(p1, s1);
      f32 r = (1 - f) * p0 + f * s0;
      if (r > p0) r = p0;
      if (r < 0) r = 0;
      pool[0] = r;
      pool[1] = 0;
      *elapsed += f * step;
      return;
    }
    pool[0] = s0;
    pool[1] = s1;
    ++*steps;
    *elapsed += step;
  }
}

bool SimulateBattleOutcome(cUnit* const* armiesA, const f32* daysA, f32 garrison, i32 nA, i32* usedA,
                           cUnit* const* armiesB, const f32* daysB, i32 nB, i32* usedB, bool doubleA, bool doubleB,
                           cBattleOutcome* out) {
  cSide side[2];
  side[0].surface = side[0].attack = garrison;
  side[0].surfaceCost = f32(g_aUnitTypes[UNIT_INFANTRY].m_nCost);
  *usedA = *usedB = 0;
  cUnit* const* armies[2] = {armiesA, armiesB};
  i32* used[2] = {usedA, usedB};
  const bool doubled[2] = {doubleA, doubleB};
  f32 t = 0;
  // Each pass fights up to the next arrival and then takes in one army, so the loop ends once both
  // lists are used up.
  for (;;) {
    const bool moreA = *usedA < nA, moreB = *usedB < nB;
    f32 T = 999.9f;
    if (moreA) T = daysA[*usedA];
    if (moreB && (!moreA || daysB[*usedB] < T)) T = daysB[*usedB];
    const bool allArrived = !moreA && !moreB;
    // Air strength alone cannot fight: without surface strength on both sides, time passes without
    // losses until the next arrival.
    if (side[0].surface > 0 && side[1].surface > 0) {
      f32 pool[2] = {side[0].surface, side[1].surface};
      const f32 ratio[2] = {side[0].attack / side[0].surface, side[1].attack / side[1].surface};
      const f32 extra[2] = {side[0].airAttack, side[1].airAttack};
      f32 elapsed = 0;
      i32 steps = 0;
      if (allArrived) {
        RunAttritionSteps(pool, ratio, extra, &elapsed, &steps, 9999, kStepWeeks);
      } else {
        const f32 w = (T - t) / 7.0f;
        // Splits the wait into equal steps of at most a tenth of a week. For 0.25 weeks k is 1 + 2
        // = 3; for two arrivals on one day the single step has length 0 and changes nothing.
        const i32 k = 1 + i32(10.0f * (w > 0 ? w : 0.0f));
        RunAttritionSteps(pool, ratio, extra, &elapsed, &steps, k, w / f32(k));
      }
      for (i32 i = 0; i < 2; ++i) {
        side[i].lost += (side[i].surface - pool[i]) * side[i].surfaceCost;
        side[i].surface = pool[i];
      }
      if (side[0].surface <= 0 || side[1].surface <= 0) {
        WriteOutcome(out, side, true, t + elapsed * 7.0f);
        return true;
      }
      // Every army has arrived and the steps decided nothing: the fight stays undecided.
      if (allArrived) {
        WriteOutcome(out, side, false, 0);
        return false;
      }
    }
    if (allArrived) {
      WriteOutcome(out, side, false, 0);
      return false;
    }
    // On equal days side A's army joins first, matching the strict comparison that chose T.
    const i32 s = (moreA && daysA[*usedA] == T) ? 0 : 1;
    cUnit* u = armies[s][*used[s]];
    ++*used[s];
    if (u && IsValidUnitType(u->m_nType)) {
      const f32 cost = f32(g_aUnitTypes[u->m_nType].m_nCost);
      cSide& d = side[s];
      if (IsAirGroup(u)) {
        MixCost(d.airCost, d.air, cost, u->m_fStrength);
        d.air += u->m_fStrength;
        if (DealsDamage(u)) d.airAttack += u->m_fStrength;
      } else {
        const f32 add = u->m_fStrength * ((doubled[s] && u->m_nType == UNIT_INFANTRY) ? 2.0f : 1.0f);
        MixCost(d.surfaceCost, d.surface, cost, add);
        d.surface += add;
        if (DealsDamage(u)) d.attack += add;
      }
    }
    t = T;
  }
}

// a1 and a4 count on both sides of the comparison. The values 2, 3, 1, 1, 2, 1 compare 5/3 with
// 3/4 and give true. The small term prevents a division by zero.
bool IsForceRatioFavourable(f32 a0, f32 a1, f32 a2, f32 a3, f32 a4, f32 a5) {
  return (a0 + a1) / (a5 + a4 + 0.0001f) > (a3 + a4) / (a2 + a1 + 0.0001f);
}

f32 GetAIArmyStrength(const cUnit* u) {
  if (!u) return 0;
  return (u->m_nType == UNIT_CARRIER || u->m_nType == UNIT_TRANSPORT) ? 0.3f * u->m_fStrength : u->m_fStrength;
}

void TallyForceStrength(f32 out[3], cUnit* const* armies, i32 n, bool doubleInfantry) {
  out[0] = out[1] = out[2] = 0;
  for (i32 i = 0; i < n; ++i) {
    const cUnit* u = armies[i];
    if (!u || !IsValidUnitType(u->m_nType)) continue;
    if (g_aUnitTypes[u->m_nType].m_nFlags & UNIT_TYPE_FLAG_AIR_GROUP) out[0] += u->m_fStrength;
    else if (u->m_nType == UNIT_CARRIER || u->m_nType == UNIT_TRANSPORT) out[2] += u->m_fStrength;
    else out[1] += u->m_fStrength * ((doubleInfantry && u->m_nType == UNIT_INFANTRY) ? 2.0f : 1.0f);
  }
}

void EstimateSnapshotBattles(i32) {
  for (cBattle& b : g_aSnapshotBattles) {
    if (b.m_nCount <= 0) continue;
    f32 air[2] = {}, surface[2] = {}, attack[2] = {};
    bool seen[64] = {};
    i8 sideOf[64] = {};
    i32 first = -1;
    const i32 n = b.m_nCount < i32(BATTLE_PARTICIPANT_CAPACITY) ? b.m_nCount : i32(BATTLE_PARTICIPANT_CAPACITY);
    for (i32 i = 0; i < n; ++i) {
      const cUnit* u = g_SnapshotUnitPool.GetByHandle(b.m_ahParticipants[i]);
      if (!u || !IsValidUnitType(u->m_nType)) continue;
      // The first usable participant's owner forms side 0, and all other owners together form side
      // 1, whatever their relations.
      if (first < 0) first = u->m_nOwner;
      const i32 s = u->m_nOwner == first ? 0 : 1;
      if (u->m_nOwner < 64) {
        seen[u->m_nOwner] = true;
        sideOf[u->m_nOwner] = i8(s);
      }
      if (g_aUnitTypes[u->m_nType].m_nFlags & UNIT_TYPE_FLAG_AIR_GROUP) {
        air[s] += u->m_fStrength;
      } else {
        surface[s] += u->m_fStrength;
        if (DealsDamage(u)) attack[s] += u->m_fStrength;
      }
    }
    f32 pool[2] = {surface[0], surface[1]};
    const f32 ratio[2] = {surface[0] > 0 ? attack[0] / surface[0] : 0.0f, surface[1] > 0 ? attack[1] / surface[1] : 0.0f};
    f32 elapsed = 0;
    i32 steps = 0;
    // 999 steps cap the forecast at just under 100 weeks. A battle still open then keeps that
    // time, and one without any damage keeps 0.
    RunAttritionSteps(pool, ratio, air, &elapsed, &steps, 999, kStepWeeks);
    b.m_fAIDays = elapsed * 7.0f;
    for (i32 p = 0; p < 64; ++p) {
      const i32 s = sideOf[p];
      // Share of the side's surface strength left at the end, the same for each owner on it: 40 of
      // 50 gives 0.8.
      b.m_afAIOutlook[p] = seen[p] && surface[s] > 0 ? pool[s] / surface[s] : 0.0f;
    }
  }
}

bool BattleSnapshotHasPlayerUnit(i32 player, i32 battle) {
  if (battle < 0 || battle >= i32(BATTLE_COUNT)) return false;
  const cBattle& b = g_aSnapshotBattles[battle];
  for (i32 i = 0; i < b.m_nCount && i < i32(BATTLE_PARTICIPANT_CAPACITY); ++i) {
    const cUnit* u = g_SnapshotUnitPool.GetByHandle(b.m_ahParticipants[i]);
    if (u && i32(u->m_nOwner) == player) return true;
  }
  return false;
}

void TallySnapshotBattleSides(i32 player, i32 battle, f32* own, f32* peace, f32* allied, f32* war) {
  *own = *peace = *allied = *war = 0;
  if (battle < 0 || battle >= i32(BATTLE_COUNT) || player < 0 || player >= 64) return;
  const cBattle& b = g_aSnapshotBattles[battle];
  for (i32 i = 0; i < b.m_nCount && i < i32(BATTLE_PARTICIPANT_CAPACITY); ++i) {
    const cUnit* u = g_SnapshotUnitPool.GetByHandle(b.m_ahParticipants[i]);
    if (!u) continue;
    const f32 s = GetAIArmyStrength(u);
    if (i32(u->m_nOwner) == player) {
      *own += s;
      continue;
    }
    // An owner outside the relation table counts as an enemy.
    const u8 rel = u->m_nOwner < 64 ? g_aRelations[u->m_nOwner][player] : u8(RELATION_WAR);
    if (rel == RELATION_PEACE) *peace += s;
    else if (rel >= RELATION_ALLIED) *allied += s;
    else *war += s;
  }
}

i32 EvaluateUnitBattleOdds(const cUnit* army, i32 player) {
  if (!army || army->m_iBattle < 0) return 0;
  f32 own, peace, allied, war;
  TallySnapshotBattleSides(player, army->m_iBattle, &own, &peace, &allied, &war);
  // The peace sum is tested as it stands; its one caller, fleet command, will show whether the
  // allied sum was meant.
  if (peace < 0.1f || !(peace > own)) return 0;
  // The margin is a tenth: 120 against 100 gives 2, since 120 is above 110, while 105 gives 1.
  return peace + allied > 1.1f * war ? 2 : 1;
}
