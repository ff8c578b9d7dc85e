#include "view/markers.h"

#include <cmath>

cGroupOutlineBox g_GroupOutlineBox = {};

void DrawGlobeMarker(const f32*, i32, i32, const f32*, i32, i32, bool) {}

void AccumulateGroupOutlineBox(const f32 position[3], const f32 right[3], const f32 up[3]) {
  cGroupOutlineBox& box = g_GroupOutlineBox;
  if (!box.active) {
    box = cGroupOutlineBox{};
    box.active = 1;
    for (int i = 0; i < 3; ++i) {
      box.centre[i] = position[i];
      box.right[i] = right[i];
      box.up[i] = up[i];
    }
    return;
  }
  f32 d[3];
  for (int i = 0; i < 3; ++i) d[i] = position[i] - box.centre[i];
  const f32 x = d[0] * box.right[0] + d[1] * box.right[1] + d[2] * box.right[2];
  const f32 y = d[0] * box.up[0] + d[1] * box.up[1] + d[2] * box.up[2];
  if (x < box.extentMin[0]) box.extentMin[0] = x;
  if (x > box.extentMax[0]) box.extentMax[0] = x;
  if (y < box.extentMin[1]) box.extentMin[1] = y;
  if (y > box.extentMax[1]) box.extentMax[1] = y;
  const f32 r = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  if (r > box.radius) box.radius = r;
}

void DrawGroupOutlineBox(const f32*, f32, const void*, bool, i32) { ResetGroupOutlineBox(); }

void ResetGroupOutlineBox() { g_GroupOutlineBox = cGroupOutlineBox{}; }
