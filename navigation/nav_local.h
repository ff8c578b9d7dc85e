#pragma once
// File helpers shared by the navigation modules.
#include <cmath>
#include <cstring>

#include "core/byte_order.h"
#include "core/types.h"
#include "core/vec3.h"

namespace nav {

bool WriteWholeFile(const char* path, const u8* data, u32 size);

// max(1, truncate(angle x 20000)), the cost of a straight leg.
u32 StraightCost(const f32 a[3], const f32 b[3]);

}  // namespace nav
