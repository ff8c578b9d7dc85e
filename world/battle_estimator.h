#pragma once
// The computer players' prediction of fights: a two-sided attrition model in steps of at most a
// tenth of a week, with armies arriving one by one, and the tallies of armies and running battles
// the planners read. Runs on the computer players' thread over the snapshot's armies and battles.
#include "core/types.h"

class cUnit;

struct cBattleOutcome {
  f32 m_afSurface[2];
  f32 m_afAir[2];
  f32 m_afValueLost[2];
  f32 m_fDay;
};

// Advances the pools (surface strengths) by up to maxSteps steps of the given weeks. Stops when a
// side is gone, and undecided when no side deals any damage.
void RunAttritionSteps(f32 pool[2], const f32 ratio[2], const f32 extra[2], f32* elapsed, i32* steps, i32 maxSteps,
                       f32 step);
// Armies of both sides sorted by arrival day; side A starts with the garrison. True when the fight
// is decided (the outcome's day is when); false when a side never has surface strength or the fight
// stays undecided after every army has arrived.
bool SimulateBattleOutcome(cUnit* const* armiesA, const f32* daysA, f32 garrison, i32 nA, i32* usedA,
                           cUnit* const* armiesB, const f32* daysB, i32 nB, i32* usedB, bool doubleInfantryA,
                           bool doubleInfantryB, cBattleOutcome* out);
bool IsForceRatioFavourable(f32 a0, f32 a1, f32 a2, f32 a3, f32 a4, f32 a5);
f32 GetAIArmyStrength(const cUnit* army);
// out[0] air group, out[1] the others (infantry twice when asked), out[2] carriers and transports.
void TallyForceStrength(f32 out[3], cUnit* const* armies, i32 n, bool doubleInfantry);
// Fills every snapshot battle's estimate.
void EstimateSnapshotBattles(i32 iThreadSlot);
bool BattleSnapshotHasPlayerUnit(i32 player, i32 battle);
void TallySnapshotBattleSides(i32 player, i32 battle, f32* own, f32* peace, f32* allied, f32* war);
// 0 no battle or not worth joining, 1 even, 2 the friends outweigh the enemies.
i32 EvaluateUnitBattleOdds(const cUnit* army, i32 player);
