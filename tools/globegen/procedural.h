#pragma once
// Deterministic noise for the generators: hashed value noise and its fractal sums, periodic in x when
// asked, and a small seeded generator.
#include <cmath>
#include <cstdint>

namespace procedural {

inline uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return h;
}
inline float Hash01(uint32_t x, uint32_t y, uint32_t seed) { return float(Hash(x, y, seed) & 0xFFFFFF) / 16777216.0f; }

// Value noise at (x, y) with a lattice period in x (0: none) and in y (0: none).
inline float ValueNoise(float x, float y, uint32_t seed, int periodX = 0, int periodY = 0) {
  const float fx = std::floor(x), fy = std::floor(y);
  int ix = int(fx), iy = int(fy);
  const float tx = x - fx, ty = y - fy;
  const float sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
  auto wrap = [](int i, int p) { return p > 0 ? ((i % p) + p) % p : i; };
  const uint32_t x0 = uint32_t(wrap(ix, periodX)), x1 = uint32_t(wrap(ix + 1, periodX));
  const uint32_t y0 = uint32_t(wrap(iy, periodY)), y1 = uint32_t(wrap(iy + 1, periodY));
  const float a = Hash01(x0, y0, seed), b = Hash01(x1, y0, seed), c = Hash01(x0, y1, seed), d = Hash01(x1, y1, seed);
  return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

// Fractal sum in 0..1; the base period doubles with each octave.
inline float Fbm(float x, float y, uint32_t seed, int octaves, int periodX = 0, int periodY = 0) {
  float sum = 0, amp = 0.5f, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += amp * ValueNoise(x, y, seed + uint32_t(o) * 101u, periodX, periodY);
    norm += amp;
    x *= 2;
    y *= 2;
    periodX *= 2;
    periodY *= 2;
    amp *= 0.5f;
  }
  return sum / norm;
}

// Seeded generator for placements.
struct cRandom {
  uint64_t state;
  explicit cRandom(uint64_t seed) : state(seed * 6364136223846793005ull + 1442695040888963407ull) {}
  uint32_t Next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return uint32_t(state >> 33);
  }
  float Uniform(float lo, float hi) { return lo + (hi - lo) * float(Next() & 0xFFFFFF) / 16777216.0f; }
};

}  // namespace procedural
