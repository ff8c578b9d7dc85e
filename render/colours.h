#pragma once
// Colours shared by the drawing code of every subsystem: the 16-entry palette, the per-frame flicker
// and the flickering interface colours, the tile tints, greying and blending. A colour is four f32
// (red, green, blue, alpha), nominally 0 to 1.
#include "core/types.h"

// Written once a tick by UpdateFlickerColours, read by drawing code everywhere.
extern f32 g_fFlicker;             // random in [0, 1), new every frame
extern f32 g_vFlickerGreen[4];     // interface green moved toward white by the flicker
extern f32 g_vFlickerOrange[4];    // interface orange moved toward white by the flicker
extern f32 g_vFlickerGreenDim[4];  // g_vFlickerGreen × (flicker × 0.2 + 0.4)

void GetPaletteColour(f32 out[4], i32 index);
void UpdateFlickerColours();
// Computes the flicker colours from a given flicker value (UpdateFlickerColours draws it).
void SetFlickerColours(f32 flicker);
void GetTintColourByIndex(f32 out[4], i32 index);
void MakeColourGrey(f32 colour[4]);
void LerpColour(f32 out[4], const f32 a[4], const f32 b[4], f32 t);
