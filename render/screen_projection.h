#pragma once
// World points to screen positions (0..1 across the back buffer, y downward) with the frame's camera
// values, and ready-made screen furniture queued into the quad queue.
#include "core/types.h"

class cBaseCam;
class cGpuShaderResourceView;

bool ProjectBillboard(f32 x, f32 y, f32 z, f32 size, f32 topLeft[3], f32 bottomRight[3]);
bool ProjectRotatedBillboard(f32 x, f32 y, f32 z, f32 size, f32 angle, f32 corner0[3], f32 corner1[3],
                             f32 corner2[3], f32 corner3[3]);
bool ProjectBillboardWithCamera(f32 x, f32 y, f32 z, f32 size, f32 topLeft[3], f32 bottomRight[3],
                                const cBaseCam* camera);
bool ProjectWorldToScreen(f32 x, f32 y, f32 z, f32* size, f32 out[3], f32 margin);
void ProjectWorldPointsToScreen(const f32* points, f32* out, i32 count);
bool IsWorldPointOnScreen(const f32 point[3], f32 margin);
f32 ClampScreenPointToEdge(const f32 point[3], f32 result[3], f32 clamped[3], f32 limit);
// Corners: top-left, top-right, bottom-left, bottom-right.
void QueueFramedPanel(const f32 p0[3], const f32 p1[3], const f32 p2[3], const f32 p3[3], f32 shadowX,
                      f32 shadowY, f32 alpha);
void QueueFlagIconBox(i32 flagIndex, f32 left, f32 right, f32 top, f32 bottom, f32 brightness, f32 alpha);
void QueueWorldBillboard(f32 x, f32 y, f32 z, f32 size, const f32 colour[4], cGpuShaderResourceView* texture,
                         u16 flags, i32 layer);
