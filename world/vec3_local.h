#pragma once
// Vector helpers of the world code: the shared 3-vector helpers and the world's distance unit.
#include "core/vec3.h"

constexpr f32 KM_RAD = 0.00015707963f;  // one kilometre on the unit globe
