#pragma once
// Random numbers over the per-thread 15-bit generator, the two tables of random values built at
// start-up, the name hash, and the small scalar and vector helpers every subsystem uses.
#include "core/types.h"

constexpr u32 RANDOM_PERMUTATION_COUNT = 1024;
constexpr u32 RANDOM_WORD_COUNT = 128;
// A random permutation of 0..1023; index with the low 10 bits of a seed, scale by 1/1024.
extern i32 g_anRandomPermutation1024[RANDOM_PERMUTATION_COUNT];
// Generator values drawn once at start-up; formation drawing varies its instances with them.
extern u16 g_anRandomWords[RANDOM_WORD_COUNT];

// --- Random numbers (each draws from the calling thread's generator, in the order given) -------
void InitRandom();
void SeedRandom(i32 seed);
// One raw draw, 0..32767.
i32 RandomDraw();
f32 RandomFloat(f32 a, f32 b);
i32 RandomInt(i32 a, i32 b);
bool RandomBool();
void RandomPointInBox(f32 out[3], const f32 min[3], const f32 max[3]);
void BuildRandomPermutations();

// --- Scalars and vectors ----------------------------------------------------------------------
f32 MinFloat(f32 a, f32 b);
f32 MaxFloat(f32 a, f32 b);
i32 MinInt(i32 a, i32 b);
f32 AbsFloat(f32 x);
// The angle of the plane vector (a, b) in [0, 2pi): 0 along +b, pi/2 along +a.
f32 AngleOfVector2D(f32 a, f32 b);
f32 DistancePointToLine(f32 px, f32 py, f32 pz, f32 qx, f32 qy, f32 qz, f32 dx, f32 dy, f32 dz);
f32 MapRangeClamped(f32 x, f32 x0, f32 y0, f32 x1, f32 y1);
f32 InterpolatePiecewiseLinear(u32 n, const f32* xs, const f32* ys, f32 x);
void MoveTowardZero(f32* v, f32 step);
void CopyMatrix16(const f32* src, f32* dst);
bool SelectSubsetByMask(i32 mask, const u32* items, i32 count, u32* out, u32* outCount);
void SortFloatsAscending(f32* values, u32 n);
void SortFloatsWithPayload(f32* keys, u32* payload, u32 n);
// Sweeps of neighbour swaps until none swaps, each item moved with its key: ties keep their order,
// and with a NaN among the keys the sweeps decide where it and its neighbours end.
template <class T>
void BubbleSortFloatsWithItems(f32* keys, T* items, u32 n) {
  for (bool swapped = n >= 2; swapped;) {
    swapped = false;
    for (u32 i = 0; i + 1 < n; ++i) {
      if (!(keys[i] > keys[i + 1])) continue;
      const f32 k = keys[i];
      keys[i] = keys[i + 1];
      keys[i + 1] = k;
      const T t = items[i];
      items[i] = items[i + 1];
      items[i + 1] = t;
      swapped = true;
    }
  }
}
// The one-at-a-time hash, bytes taken as signed: cities are found by the hash of their name.
u32 HashStringOneAtATime(const char* s);
