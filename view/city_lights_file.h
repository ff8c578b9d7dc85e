#pragma once
// The city lights file "data//cityglow", shared by the game and the world generator (GPU-free):
// u32 light count N, N positions (three f32, unit vectors), N brightness values (f32); little-endian,
// no header, exactly 4 + 16 N bytes.
#include <vector>

#include "core/types.h"

constexpr u32 CITY_LIGHT_CAPACITY = 99999;

// Checks the whole file before anything is kept: N at most 99999 (and at most capacity), the exact
// length, finite non-zero positions, finite brightness of 0 or more. False (count 0) otherwise.
bool DecodeCityLights(const u8* bytes, u64 size, f32* positions, f32* brightness, u32 capacity, u32* count);
std::vector<u8> EncodeCityLights(const f32* positions, const f32* brightness, u32 count);
