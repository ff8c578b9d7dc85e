/*
 * Supplies random numbers, the tables built from them, and small numeric, sorting and hashing
 * helpers. The random functions all draw from one generator through RandomDraw, so the order of
 * calls decides the values each one gets. InitRandom seeds that generator and then fills the word
 * table from it; the permutation table is built by a separate call. The remaining helpers keep no
 * state.
 */
#include "core/math_random.h"

#include <cmath>

#include "platform/sys/sys.h"

i32 g_anRandomPermutation1024[RANDOM_PERMUTATION_COUNT];
u16 g_anRandomWords[RANDOM_WORD_COUNT];

namespace {
constexpr f32 kInv32768 = 1.0f / 32768.0f;
constexpr f32 kPi = 3.14159265358979f;
}  // namespace

i32 RandomDraw() { return SysRand(); }

void InitRandom() {
  // The multimedia timer counted from system start; the monotonic counter does the same here.
  SysSrand(u32((SysReadCounter() / (SYS_COUNTER_FREQUENCY / 1000)) % 32767u));
  for (u32 i = 0; i < RANDOM_WORD_COUNT; ++i) g_anRandomWords[i] = u16(RandomDraw());
}

// The remainder makes seeds 32767 apart, such as 0 and 32767, give the same sequence when both are
// non-negative.
void SeedRandom(i32 seed) { SysSrand(u32(seed % 32767)); }

f32 RandomFloat(f32 a, f32 b) {
  const f32 r = f32(RandomDraw());
  return a + (b - a) * r * kInv32768;
}

i32 RandomInt(i32 a, i32 b) {
  // 64-bit product: wide ranges would overflow the 32-bit one; results agree wherever it fitted.
  const i64 r = RandomDraw();
  // The upper bound is exclusive: for 0 to 10 the largest draw gives 32767 * 10 / 32768 = 9 after
  // truncation.
  return i32(i64(a) + (r * (i64(b) - i64(a))) / 32768);
}

bool RandomBool() { return RandomDraw() < 16383; }

void RandomPointInBox(f32 out[3], const f32 min[3], const f32 max[3]) {
  for (int i = 0; i < 3; ++i) {
    const f32 r = f32(RandomDraw());
    out[i] = min[i] + r * (max[i] - min[i]) * kInv32768;
  }
}

void BuildRandomPermutations() {
  // -1 marks a free slot, since stored values are 0 or more.
  for (u32 i = 0; i < RANDOM_PERMUTATION_COUNT; ++i) g_anRandomPermutation1024[i] = -1;
  for (i32 v = 0; v < i32(RANDOM_PERMUTATION_COUNT); ++v) {
    i32 slot;
    // Redraws until a free slot turns up, so the number of draws varies; the last value has one
    // slot in 1024 left.
    do {
      slot = RandomInt(0, i32(RANDOM_PERMUTATION_COUNT));
    } while (g_anRandomPermutation1024[slot] >= 0);
    g_anRandomPermutation1024[slot] = v;
  }
}

// Comparisons with a NaN are false, so MinFloat and MaxFloat return b if either argument is NaN.
f32 MinFloat(f32 a, f32 b) { return b > a ? a : b; }
f32 MaxFloat(f32 a, f32 b) { return a > b ? a : b; }
i32 MinInt(i32 a, i32 b) { return a < b ? a : b; }
f32 AbsFloat(f32 x) { return x >= 0.0f ? x : -x; }

f32 AngleOfVector2D(f32 a, f32 b) {
  const f32 aa = AbsFloat(a);
  const f32 ab = AbsFloat(b);
  if (aa == 0.0f && ab == 0.0f) return 0.0f;
  // Each branch divides the smaller magnitude by the larger, keeping the ratio within 1 and the
  // divisor non-zero. For (1, -1) the result is pi/2 + atan(1) = 3pi/4.
  if (a >= 0.0f) {
    if (b >= 0.0f) return (aa <= ab) ? std::atan(aa / ab) : 0.5f * kPi - std::atan(ab / aa);
    return (aa >= ab) ? 0.5f * kPi + std::atan(ab / aa) : kPi - std::atan(aa / ab);
  }
  if (b < 0.0f) return (aa <= ab) ? kPi + std::atan(aa / ab) : 1.5f * kPi - std::atan(ab / aa);
  const f32 r = (aa >= ab) ? 1.5f * kPi + std::atan(ab / aa) : 2.0f * kPi - std::atan(aa / ab);
  // A tiny negative a can round up to the full turn; folding it to 0 keeps the range half-open.
  return r >= 2.0f * kPi ? 0.0f : r;
}

f32 DistancePointToLine(f32 px, f32 py, f32 pz, f32 qx, f32 qy, f32 qz, f32 dx, f32 dy, f32 dz) {
  // The direction must have unit length, as t is not divided by its square.
  const f32 t = dx * (px - qx) + dy * (py - qy) + dz * (pz - qz);
  const f32 ex = qx + dx * t - px;
  const f32 ey = qy + dy * t - py;
  const f32 ez = qz + dz * t - pz;
  return std::sqrt(ex * ex + ey * ey + ez * ez);
}

f32 MapRangeClamped(f32 x, f32 x0, f32 y0, f32 x1, f32 y1) {
  // With x0 equal to x1 these two tests return first, so the division below is not reached by
  // ordinary numbers.
  if (x <= x0) return y0;
  if (x >= x1) return y1;
  return y0 + (y1 - y0) * (x - x0) / (x1 - x0);
}

f32 InterpolatePiecewiseLinear(u32 n, const f32* xs, const f32* ys, f32 x) {
  if (n < 2) return n == 1 ? ys[0] : 0.0f;
  // Starting from the last segment makes x beyond the table extrapolate along it; x before the
  // first point extrapolates the first segment. The xs must ascend.
  u32 i = n - 1;
  for (u32 k = 1; k < n; ++k) {
    if (xs[k] > x) {
      i = k;
      break;
    }
  }
  return ys[i - 1] + (ys[i] - ys[i - 1]) * (x - xs[i - 1]) / (xs[i] - xs[i - 1]);
}

void MoveTowardZero(f32* v, f32 step) {
  if (step > AbsFloat(*v)) {
    *v = 0.0f;
  } else if (*v > 0.0f) {
    *v -= step;
  } else {
    *v += step;
  }
}

void CopyMatrix16(const f32* src, f32* dst) {
  for (int i = 0; i < 16; ++i) dst[i] = src[i];
}

bool SelectSubsetByMask(i32 mask, const u32* items, i32 count, u32* out, u32* outCount) {
  *outCount = 0;
  // At most 30 items keeps 1 << count within a signed 32-bit value.
  if (count < 0 || count > 30) return false;
  if (mask < 0 || mask >= (i32(1) << count)) return false;
  // Only the given items: the set bits of a valid mask all lie below count.
  for (i32 i = 0; i < count; ++i) {
    if (mask & (i32(1) << i)) out[(*outCount)++] = items[i];
  }
  return true;
}

void SortFloatsAscending(f32* values, u32 n) {
  if (n < 2) return;
  bool swapped = true;
  while (swapped) {
    swapped = false;
    for (u32 i = 0; i + 1 < n; ++i) {
      if (values[i] > values[i + 1]) {
        const f32 t = values[i];
        values[i] = values[i + 1];
        values[i + 1] = t;
        swapped = true;
      }
    }
  }
}

void SortFloatsWithPayload(f32* keys, u32* payload, u32 n) { BubbleSortFloatsWithItems(keys, payload, n); }

u32 HashStringOneAtATime(const char* s) {
  u32 h = 0;
  if (s == nullptr) return 0;
  for (const char* p = s; *p; ++p) {
    // Sign extension matters for bytes above 127: 0xE9 is added as 0xFFFFFFE9.
    const u32 c = u32(i32(i8(*p)));
    h = (h + c) * 1025u;
    h ^= h >> 6;
  }
  if (s[0] == 0) return 0;
  h *= 9u;
  h ^= h >> 11;
  h *= 32769u;
  return h;
}
