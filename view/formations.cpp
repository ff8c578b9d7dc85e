// Formations: an army is one record, its close-up a formation of up to nine infantry squads, 81 tanks,
// 25 fighters or 9 bombers, thinned out in a fixed random order as the army weakens.
#include "view/formations.h"

#include <cmath>
#include <cstring>

#include "core/math_random.h"
#include "core/vec3.h"
#include "view/mini_renders.h"
#include "view/tiles.h"
#include "world/units.h"

i32 g_aFormationOrder9[9], g_aFormationOrder25[25], g_aFormationOrder81[81];

namespace {

const i32 kInfantrySide[9] = {0, -1, 0, 1, -1, 0, 1, -1, 1};
const i32 kInfantryForward[9] = {0, -1, -1, -1, 1, 1, 1, 0, 0};

void BuildOrder(i32* order, i32 n) {
  order[0] = 0;
  for (i32 i = 1; i < n; ++i) order[i] = -1;
  for (i32 v = 1; v < n; ++v) {
    for (;;) {
      const i32 s = RandomInt(0, n);
      if (s >= 0 && s < n && order[s] == -1) {
        order[s] = v;
        break;
      }
    }
  }
}

void Matrix(f32 m[16], const f32 forward[3], const f32 position[3], const f32 up[3], f32 positionScale = 400.0f) {
  const f32 zero[3] = {0, 0, 0};
  BuildScaledFrameMatrix(m, MODEL_UNIT, forward, position, zero, up, positionScale);
}

i32 ArmorStep(i32 i) { return i >= 6 ? i - 3 : (i < 3 ? i - 5 : i - 4); }

}  // namespace

void InitFormationTables() {
  BuildOrder(g_aFormationOrder9, 9);
  BuildOrder(g_aFormationOrder25, 25);
  BuildOrder(g_aFormationOrder81, 81);
}

// The flight tracks of patrol and battle circuits come with the aircraft's tracks; the formations fly
// their grid along the heading meanwhile.
void InitTrackPaths() {}

bool IsBomberSlotShown(i32 slot, f32 strength) { return strength > f32(g_aFormationOrder9[slot]) / 9.0f; }
bool IsFighterSlotShown(i32 slot, f32 strength) { return strength > f32(g_aFormationOrder25[slot]) * 0.04f; }

i32 ComputeFormationInstances(cMiniRender* view, u32, const cUnit* army, const f32 position[3], const f32 forward[3],
                              const f32 up[3], f32 (*out)[16], i32 max, bool) {
  if (army == nullptr || max <= 0) return 0;
  const f32* target = view != nullptr ? view->m_vTarget : up;
  f32 side[3];
  Cross3(forward, up, side);
  const f32 fallback[3] = {1, 0, 0};
  NormaliseOrKeep(side, fallback);
  const f32 k = 1.5707963e-7f;  // one model unit on the unit sphere
  switch (army->m_nType) {
    case UNIT_INFANTRY: {
      const i32 count = max < 9 ? max : 9;
      const bool battle = army->m_iBattle >= 0;
      const f32 sx = battle ? 6.0f : 12.0f, fy = battle ? 4.0f : 8.0f;
      for (i32 i = 0; i < count; ++i) {
        f32 p[3];
        for (int j = 0; j < 3; ++j) {
          p[j] = position[j] + (side[j] * sx * f32(kInfantrySide[i]) + forward[j] * fy * f32(kInfantryForward[i])) * k;
          if (battle && view != nullptr && i % 3 == 1) p[j] += view->m_vRunAdvance[j] * k;
          if (battle && view != nullptr && i % 3 == 2) p[j] += view->m_vCrawlAdvance[j] * k;
        }
        Matrix(out[i], forward, p, target);
      }
      return count;
    }
    case UNIT_CAVALRY: {
      i32 limit = 1 + i32(81.0f * army->m_fStrength);
      if (limit > 81) limit = 81;
      if (limit > max) limit = max;
      i32 n = 0;
      for (i32 s = 0; s < 81 && n < limit; ++s) {
        if (!(army->m_fStrength >= f32(g_aFormationOrder81[s]) / 81.0f)) continue;
        const i32 row = (s / 9 + 4) % 9, col = (s % 9 + 4) % 9;
        f32 p[3];
        for (int j = 0; j < 3; ++j)
          p[j] = position[j] + (forward[j] * 18.0f * f32(ArmorStep(row)) + side[j] * 10.0f * f32(ArmorStep(col))) * k;
        Matrix(out[n++], forward, p, target);
      }
      if (n == 0) Matrix(out[n++], forward, position, target);
      return n;
    }
    case UNIT_FIGHTER:
    case UNIT_BOMBER: {
      const bool fighter = army->m_nType == UNIT_FIGHTER;
      const i32 n = fighter ? 5 : 3;
      const f32 spacing = fighter ? 40.0f : 120.0f;
      f32 F[3], R[3];
      Copy3(F, forward);
      Cross3(F, up, R);
      NormaliseOrKeep(R, fallback);
      if (!fighter) {
        f32 a[3], b[3];
        for (int j = 0; j < 3; ++j) {
          a[j] = (F[j] + R[j]) * 0.707f;
          b[j] = (F[j] - R[j]) * 0.707f;
        }
        Copy3(F, a);
        Copy3(R, b);
      }
      f32 base[16];
      Matrix(base, forward, position, up, fighter ? 400.00314f : 400.00629f);
      i32 count = 0;
      const i32 slots = max < n * n ? max : n * n;
      for (i32 s = 0; s < slots; ++s) {
        if (max > 1 && !(fighter ? IsFighterSlotShown(s, army->m_fStrength) : IsBomberSlotShown(s, army->m_fStrength)))
          continue;
        const i32 c = (s % n + n / 2) % n, r = (s / n + n / 2) % n;
        const f32 dc = f32(c) - f32(n - 1) / 2.0f, dr = f32(r) - f32(n - 1) / 2.0f;
        std::memcpy(out[count], base, sizeof(base));
        for (int j = 0; j < 3; ++j) out[count][12 + j] += (F[j] * dc * spacing + R[j] * dr * spacing) * MODEL_UNIT;
        ++count;
      }
      if (count == 0) std::memcpy(out[count++], base, sizeof(base));
      return count;
    }
    default:
      Matrix(out[0], forward, position, up);
      return 1;
  }
}
