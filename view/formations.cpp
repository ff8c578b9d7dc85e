// Formations: an army is one record, its close-up a formation of up to nine infantry squads, 81 tanks,
// 25 fighters or 9 bombers, thinned out in a fixed random order as the army weakens.
#include "view/formations.h"

#include <cmath>
#include <cstring>

#include "core/globe_geometry.h"
#include "core/math_random.h"
#include "core/vec3.h"
#include "view/mini_renders.h"
#include "view/tiles.h"
#include "world/units.h"

// Gives each slot of a formation a random rank and shows the slot while the army's strength
// exceeds, or for tanks reaches, its rank's share. InitFormationTables has to fill the ranks
// first; while they are all 0, any positive strength shows the full formation.
// ComputeFormationInstances then places the shown slots around the army and writes one world
// matrix for each. It keeps nothing between calls: motion follows from the time and the army's
// seed, and aircraft also need the paths measured by InitTrackPaths.
i32 g_aFormationOrder9[9], g_aFormationOrder25[25], g_aFormationOrder81[81];

namespace {

// Read in pairs with the next table as cells of a 3 x 3 grid. Entry 0 is the centre, so a single
// squad stands on the army's position. The order also matters in battle, where the index modulo 3
// picks the squads that advance.
const i32 kInfantrySide[9] = {0, -1, 0, 1, -1, 0, 1, -1, 1};
const i32 kInfantryForward[9] = {0, -1, -1, -1, 1, 1, 1, 0, 0};

// Shuffles by drawing slots until a free one turns up; -1 marks a free slot. Slot 0 keeps rank 0,
// which makes it the last to disappear.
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

// Maps 0..8 to -5, -4, -3, -1, 0, 1, 3, 4, 5: three groups of three with a gap between them, and
// index 4 in the middle.
i32 ArmorStep(i32 i) { return i >= 6 ? i - 3 : (i < 3 ? i - 5 : i - 4); }

}  // namespace

void InitFormationTables() {
  BuildOrder(g_aFormationOrder9, 9);
  BuildOrder(g_aFormationOrder25, 25);
  BuildOrder(g_aFormationOrder81, 81);
}


// At strength 0.5 ranks 0 to 4 pass, as 4/9 is below it and 5/9 above: five bombers. At strength 0
// none pass. The slot is not range-checked.
bool IsBomberSlotShown(i32 slot, f32 strength) { return strength > f32(g_aFormationOrder9[slot]) / 9.0f; }
bool IsFighterSlotShown(i32 slot, f32 strength) { return strength > f32(g_aFormationOrder25[slot]) * 0.04f; }

// Index and seed pick a fixed period, 500 to 1011 ms when fast and 2000 to 6095 ms otherwise, and
// three amplitudes of 0 to 1.05. One sine drives all axes, so the motion is along a line. A hash
// of 13 gives amplitudes 0.75, 0.15 and 0. Returns the number of whole periods passed.
u32 ComputeFormationBob(f32 out[3], i32 index, u16 seed, bool fast, u32 time) {
  const u32 h = (g_anRandomWords[u32(index) % 128u] ^ seed) & 0xFFFFu;
  const u32 period = fast ? (h & 0x1FFu) + 500u : (h & 0xFFFu) + 2000u;
  const f32 s = std::sin(6.2831853f * f32(time % period) / f32(period));
  out[0] = f32(h & 7u) * 0.15f * s;
  out[1] = f32((h >> 3) & 7u) * 0.15f * s;
  out[2] = f32((h >> 6) & 7u) * 0.15f * s;
  return time / period;
}

// Needs room for max matrices in out and returns how many it wrote: at least one, unless the army
// is null or max is not positive.
i32 ComputeFormationInstances(cMiniRender* view, u32 time, const cUnit* army, const f32 position[3], const f32 forward[3],
                              const f32 up[3], f32 (*out)[16], i32 max, bool doBob) {
  if (army == nullptr || max <= 0) return 0;
  const f32* target = view != nullptr ? view->m_vTarget : up;
  f32 side[3];
  Cross3(forward, up, side);
  const f32 fallback[3] = {1, 0, 0};
  // The cross product vanishes when forward and up are parallel, hence the fallback axis.
  NormaliseOrKeep(side, fallback);
  const f32 k = 1.5707963e-7f;  // one model unit on the unit sphere
  switch (army->m_nType) {
    case UNIT_INFANTRY: {
      const i32 count = max < 9 ? max : 9;
      // Squads stand at half the spacing in battle. Their number depends on max alone, not on
      // strength.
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
      // Agrees with the rank test below: strength 0.5 gives 1 + 40 = 41, and ranks 0 to 40 pass. A
      // smaller max cuts in slot order, not by rank.
      i32 limit = 1 + i32(81.0f * army->m_fStrength);
      if (limit > 81) limit = 81;
      if (limit > max) limit = max;
      i32 n = 0;
      for (i32 s = 0; s < 81 && n < limit; ++s) {
        if (!(army->m_fStrength >= f32(g_aFormationOrder81[s]) / 81.0f)) continue;
        // The shift by 4 puts slot 0 in the centre cell, so the tank that remains longest stands
        // on the army's position.
        const i32 row = (s / 9 + 4) % 9, col = (s % 9 + 4) % 9;
        f32 p[3];
        for (int j = 0; j < 3; ++j)
          p[j] = position[j] + (forward[j] * 18.0f * f32(ArmorStep(row)) + side[j] * 10.0f * f32(ArmorStep(col))) * k;
        Matrix(out[n++], forward, p, target);
      }
      // Reached with a negative strength; at 0 slot 0 still passes.
      if (n == 0) Matrix(out[n++], forward, position, target);
      return n;
    }
    case UNIT_FIGHTER:
    case UNIT_BOMBER: {
      const bool fighter = army->m_nType == UNIT_FIGHTER;
      const i32 n = fighter ? 5 : 3;
      const f32 spacing = fighter ? 40.0f : 120.0f;
      f32 E[3], N[3];
      MakeTangentFrameTilted(up, E, N);  // E = normalize(up x R), N = normalize(up x E)
      const i32 slots = max < n * n ? max : n * n;
      i32 count = 0;
      auto shown = [&](i32 s) {
        // A single instance is drawn whatever the strength.
        return max == 1 || (fighter ? IsFighterSlotShown(s, army->m_fStrength) : IsBomberSlotShown(s, army->m_fStrength));
      };
      if (army->m_iBattle < 0) {
        f32 base[3], F[3];
        Copy3(base, position);
        Copy3(F, forward);
        if (army->IsIdle(THREAD_SLOT_MAIN)) {
          // The patrol circuit, one track unit per 32 s; one track unit is 25000 model units.
          const cTrackPath& t = g_aTrackPaths[TRACK_PATROL];
          // Milliseconds per lap. The seed shifts the phase, so armies with different seeds are
          // spread along the circuit.
          const u32 period = u32(32000.0f * t.length);
          const f32 d = period > 0 ? f32((u32(army->m_nSeed) + time) % period) / 32000.0f : 0.0f;
          f32 xy[2], dxy[2], turn;
          t.GetPointAtDistance(d, xy, dxy, &turn);
          for (int j = 0; j < 3; ++j) {
            base[j] = position[j] + E[j] * xy[0] * 0.003926991f + N[j] * xy[1] * 0.003926991f;
            F[j] = E[j] * dxy[0] + N[j] * dxy[1];
          }
          NormaliseOrKeep(F, forward);
        }
        f32 M[16];
        // The larger scale lifts fighters about 50 model units above the surface and bombers about
        // 100.
        Matrix(M, F, base, up, fighter ? 400.00314f : 400.00629f);
        f32 R[3];
        Cross3(F, up, R);
        NormaliseOrKeep(R, fallback);
        f32 Fp[3], Rp[3];
        for (int j = 0; j < 3; ++j) {
          // Bombers have their grid turned by 45 degrees, so it flies as a diamond; 0.707 keeps
          // the spacing.
          Fp[j] = fighter ? F[j] : (F[j] + R[j]) * 0.707f;
          Rp[j] = fighter ? R[j] : (F[j] - R[j]) * 0.707f;
        }
        for (i32 s = 0; s < slots; ++s) {
          if (!shown(s)) continue;
          // As with the tanks, slot 0 lands in the centre: for fighters (0 + 2) % 5 = 2, an offset
          // of 0.
          const i32 c = (s % n + n / 2) % n, r = (s / n + n / 2) % n;
          const f32 dc = f32(c) - f32(n - 1) / 2.0f, dr = f32(r) - f32(n - 1) / 2.0f;
          f32 bob[3] = {0, 0, 0};
          if (doBob) ComputeFormationBob(bob, c * n + r, army->m_nSeed, false, time);
          // All aircraft share one orientation; only the translation in elements 12 to 14 differs.
          std::memcpy(out[count], M, sizeof(M));
          for (int j = 0; j < 3; ++j)
            out[count][12 + j] += (Fp[j] * (dc * spacing + 5 * bob[1]) + Rp[j] * (dr * spacing + 5 * bob[0]) +
                                   base[j] * 2 * bob[2]) * MODEL_UNIT;
          ++count;
        }
      } else {
        // In battle every aircraft flies its own circuit, 0.2 track units behind the one before it.
        for (i32 k = 0; k < slots; ++k) {
          if (!shown(k)) continue;
          const cTrackPath& t = g_aTrackPaths[k % 3];
          const u32 period = u32(8000.0f * t.length);
          // The slot's share can exceed a lap, 4.8 units for slot 24, so whole laps are taken off
          // before sampling.
          f32 d = (period > 0 ? f32(time % period) : 0.0f) * 0.000125f + 0.2f * f32(k);
          while (t.length > 0.0f && d > t.length) d -= t.length;
          f32 xy[2], dxy[2], turn;
          t.GetPointAtDistance(d, xy, dxy, &turn);
          // Three circuits, each plain or mirrored in x or y, give nine routes. Slots 0, 9 and 18
          // share one and are kept apart by their distance alone.
          const i32 mirror = (k / 3) % 3;
          if (mirror == 1) xy[0] = -xy[0], dxy[0] = -dxy[0];
          if (mirror == 2) xy[1] = -xy[1], dxy[1] = -dxy[1];
          f32 P[3], F[3], R[3];
          for (int j = 0; j < 3; ++j) {
            // A track unit is 1500 model units here, against 25000 on patrol.
            P[j] = position[j] + E[j] * xy[0] * 0.00023561946f + N[j] * xy[1] * 0.00023561946f;
            F[j] = E[j] * dxy[0] + N[j] * dxy[1];
          }
          if (doBob) {
            f32 bob[3];
            ComputeFormationBob(bob, k, army->m_nSeed, true, time);
            for (int j = 0; j < 3; ++j) P[j] += bob[j] * 6.2831856e-7f;
          }
          NormaliseOrKeep(F, forward);
          Cross3(F, up, R);
          NormaliseOrKeep(R, fallback);
          f32 bank = 2.0f * turn;
          // The limit is one radian, reached once turn is 0.5 or more either way.
          bank = bank < -1.0f ? -1.0f : (bank > 1.0f ? 1.0f : bank);
          const f32 cb = std::cos(bank), sb = std::sin(bank), sc = MODEL_UNIT;
          const f32 lift = fighter ? 1.0000079f : 1.0000157f;
          f32* m = out[count++];
          // Rows are right, forward, up and position; a positive bank tips the right axis
          // downwards.
          for (int j = 0; j < 3; ++j) {
            m[j] = (R[j] * cb - up[j] * sb) * sc;
            m[4 + j] = F[j] * sc;
            m[8 + j] = (R[j] * sb + up[j] * cb) * sc;
            m[12 + j] = P[j] * lift * 400.0f;
          }
          m[3] = m[7] = m[11] = 0.0f;
          m[15] = 1.0f;
        }
      }
      // A fighter or bomber army at strength 0 passes no slot and is still drawn as one aircraft.
      if (count == 0) Matrix(out[count++], forward, position, up, fighter ? 400.00314f : 400.00629f);
      return count;
    }
    default:
      Matrix(out[0], forward, position, up);
      return 1;
  }
}
