#include "view/globe_effects.h"

#include <cmath>

#include "core/clocks.h"

void ResetNationHighlightQueue() {}
void RenderNationHighlightSweep(i32) {}
void DrawNuclearExplosions(i32) {}

void GetNuclearBlinkColour(f32 out[4]) {
  const f32 p = (std::sin(2.0f * 3.14159265f * f32(g_GameClock.timeMs % 2048u) / 2048.0f) + 1.0f) * 0.5f;
  out[0] = 1.0f;
  out[1] = p;
  out[2] = p;
  out[3] = 1.0f;
}

void UpdateAirRangeRings(i32) {}
