// The palette, the per-frame flicker colours, tile tints, greying and blending.
#include "render/colours.h"

#include "render/render_inputs_local.h"

// Turns small indices and one flicker value into four-float colours. SetFlickerColours derives the
// green, orange and dim green globals together from a single value, so they brighten in step, and
// UpdateFlickerColours feeds it a random one. The initial values here equal its result for flicker
// 0.
f32 g_fFlicker = 0.0f;
f32 g_vFlickerGreen[4] = {0.475f, 1.0f, 0.4f, 1.0f};
f32 g_vFlickerOrange[4] = {1.0f, 0.625f, 0.175f, 1.0f};
f32 g_vFlickerGreenDim[4] = {0.19f, 0.4f, 0.16f, 0.4f};

namespace {
const f32 kInterfaceGreen[4] = {0.65f, 1.0f, 0.6f, 1.0f};
const f32 kInterfaceOrange[4] = {1.0f, 0.75f, 0.45f, 1.0f};

// Entries 8 to 15 are entries 0 to 7 at half intensity.
const f32 kPaletteBase[8][4] = {
    {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0.5f, 1},
    {1, 0.2f, 1, 1}, {0, 1, 1, 1}, {1, 0.8f, 0, 1}, {1, 1, 1, 1},
};
const f32 kTints[5][4] = {
    {0, 0, 0, 1}, {1, 0.3f, 0.3f, 1}, {1, 1, 0.3f, 1}, {0.5f, 0.5f, 1, 1}, {1, 0.7f, 0.7f, 1},
};
}  // namespace

// The index wraps by its low four bits, so any value is valid: 10 gives entry 2, blue at 0.5, and
// -1 gives 15, half white. Alpha is not halved.
void GetPaletteColour(f32 out[4], i32 index) {
  const i32 i = index & 15;
  const f32* base = kPaletteBase[i & 7];
  const f32 k = i >= 8 ? 0.5f : 1.0f;
  for (int c = 0; c < 3; ++c) out[c] = base[c] * k;
  out[3] = 1.0f;
}

void SetFlickerColours(f32 flicker) {
  g_fFlicker = flicker;
  // Runs from -0.5 to 1, so a flicker below 1/3 darkens the base colour instead: red 0.65 becomes
  // 0.475 at 0.
  const f32 f = flicker * 1.5f - 0.5f;
  for (int c = 0; c < 4; ++c) {
    g_vFlickerGreen[c] = kInterfaceGreen[c] + (1.0f - kInterfaceGreen[c]) * f;
    g_vFlickerOrange[c] = kInterfaceOrange[c] + (1.0f - kInterfaceOrange[c]) * f;
  }
  const f32 dim = flicker * 0.2f + 0.4f;
  for (int c = 0; c < 4; ++c) g_vFlickerGreenDim[c] = g_vFlickerGreen[c] * dim;
}

void UpdateFlickerColours() { SetFlickerColours(render_inputs::RandomFloat(0.0f, 1.0f)); }

void GetTintColourByIndex(f32 out[4], i32 index) {
  const f32* t = (index >= 1 && index <= 4) ? kTints[index] : kTints[0];
  for (int c = 0; c < 4; ++c) out[c] = t[c];
}

void MakeColourGrey(f32 colour[4]) {
  const f32 g = (colour[0] + colour[1] + colour[2]) / 3.0f;
  colour[0] = colour[1] = colour[2] = g;
}

// t is the weight of a, not b: 1 gives a and 0 gives b.
void LerpColour(f32 out[4], const f32 a[4], const f32 b[4], f32 t) {
  for (int c = 0; c < 4; ++c) out[c] = a[c] * t + b[c] * (1.0f - t);
}
