#pragma once
// The flags sheet (textures/flags_sheet.dds, 1024 x 1024): cells 0-15 of 128 pixels, 8 a row, then
// cells of 64 pixels, 16 a row, from a quarter down; each flag uses the cell less a 1.5-texel margin.
// The lower half repeats the upper half: the tile flags read from there.
#include "core/types.h"

constexpr i32 FLAG_CELL_NUCLEAR_BLINK = 69;  // red and white: the shell of a blinking flag globe
constexpr i32 FLAG_SHEET_PIXELS = 1024;

// Maps (u, v) in 0..1 into the flag's cell, in place.
void GetFlagSheetCellUV(i32 flag, f32* u, f32* v);
