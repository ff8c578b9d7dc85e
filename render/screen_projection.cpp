// World points to screen positions, and panels, flags and billboards queued as quads.
#include "render/screen_projection.h"

#include <cmath>

#include "render/camera_control.h"
#include "render/cameras.h"
#include "render/glow_sprites.h"
#include "render/quad_queue.h"
#include "render/render_draw_local.h"
#include "render/render_inputs_local.h"
#include "render/render_math_local.h"
#include "render/screen_passes.h"

using namespace render_math;

namespace {
// Places world points on the back buffer and turns screen positions into quads for the quad queue.
// Most projectors follow one path: ViewDepth measures the distance along the view direction and
// rejects points too near or behind, ProjectPoint divides by w, and the size shrinks with depth.
// They read the global camera position, view direction and view-projection matrix, which must
// belong to the same frame; ProjectBillboardWithCamera takes all three from its camera instead.
// The panel and flag functions project nothing and expect positions that are already 0..1.
constexpr i32 kTextureWhitePixel = 0;
constexpr i32 kTextureFlagsSheet = 35;
constexpr i32 kPanelLayer = 9;
constexpr i32 kFlagLayer = 27;

// Signed distance along dir: negative behind the eye, and in world units only while dir has unit
// length.
f32 ViewDepth(const f32 p[3], const f32 eye[3], const f32 dir[3]) {
  f32 d[3];
  Sub3(p, eye, d);
  return Dot3(dir, d);
}

// Screen x, y (0..1, y down) and depth of a point; false when it cannot be divided by w.
bool ProjectPoint(const f32 p[3], const f32 m[16], f32* sx, f32* sy, f32* depth) {
  f32 c[4];
  TransformPoint4(p, m, c);
  // Only w of exactly 0 is refused. With a perspective matrix a point behind the eye has a
  // negative w and would come out mirrored, so callers test ViewDepth first. A clip x/w and y/w of
  // 0.5 each give a screen position of 0.75, 0.25.
  if (c[3] == 0.0f) return false;
  *sx = (c[0] / c[3] + 1.0f) * 0.5f;
  *sy = 0.5f - (c[1] / c[3]) * 0.5f;
  *depth = c[2] / c[3];
  return true;
}

// Without a usable ratio from the renderer it divides the back buffer's sides, and a height of 0
// gives 1.
f32 AspectRatioOrDefault() {
  const f32 a = render_draw::AspectRatio();
  if (a > 0.0f) return a;
  const i32 h = render_inputs::BackBufferHeight();
  return h > 0 ? f32(render_inputs::BackBufferWidth()) / f32(h) : 1.0f;
}
}  // namespace

// The two early exits leave the corners unwritten, while a billboard found off screen at the end
// returns false with its corners filled in.
bool ProjectBillboard(f32 x, f32 y, f32 z, f32 size, f32 topLeft[3], f32 bottomRight[3]) {
  const f32 p[3] = {x, y, z};
  const f32 d = ViewDepth(p, g_vCameraPosition, g_vCameraViewDir);
  // Written as a negated comparison so that a NaN depth is rejected too.
  if (!(d > 1.0f)) return false;
  f32 sx, sy, depth;
  if (!ProjectPoint(p, g_mViewProjection, &sx, &sy, &depth)) return false;
  // Half extent as a fraction of the screen width. The depth counts as at least 10, which stops
  // near billboards from growing: size 2 gives 0.1 at depth 20, but 0.2 at both depth 10 and depth
  // 5.
  const f32 h = size / (d > 10.0f ? d : 10.0f);
  const f32 W = f32(render_inputs::BackBufferWidth()), H = f32(render_inputs::BackBufferHeight());
  // Moves the centre to the middle of its pixel, so that it steps by whole pixels: at a width of
  // 1000, 0.50037 becomes 500.5 / 1000 = 0.5005.
  const f32 cx = (std::trunc(W * sx) + 0.5f) / W;
  const f32 cy = (std::trunc(H * sy) + 0.5f) / H;
  const f32 aspect = AspectRatioOrDefault();
  // The aspect factor keeps the billboard square in pixels: at 1920x1080 an h of 0.01 is 19.2
  // pixels both ways.
  Set3(topLeft, cx - h, cy - h * aspect, depth);
  Set3(bottomRight, cx + h, cy + h * aspect, depth);
  return topLeft[0] < 1.0f && topLeft[1] < 1.0f && bottomRight[0] > 0.0f && bottomRight[1] > 0.0f;
}

// True means only that the centre could be projected; the corners may all lie off screen, and the
// centre is not moved to a pixel's middle.
bool ProjectRotatedBillboard(f32 x, f32 y, f32 z, f32 size, f32 angle, f32 corner0[3], f32 corner1[3],
                             f32 corner2[3], f32 corner3[3]) {
  const f32 p[3] = {x, y, z};
  const f32 d = ViewDepth(p, g_vCameraPosition, g_vCameraViewDir);
  if (!(d > 1.0f)) return false;
  f32 sx, sy, depth;
  if (!ProjectPoint(p, g_mViewProjection, &sx, &sy, &depth)) return false;
  const f32 h = size / (d > 10.0f ? d : 10.0f);
  const f32 c = std::cos(angle), s = std::sin(angle);
  // The corners run around the outline, unlike the row order of the quads queued below. At angle 0
  // they are top right, bottom right, bottom left and top left.
  Set3(corner0, sx + h * (c + s), sy + h * (s - c), depth);
  Set3(corner1, sx + h * (c - s), sy + h * (s + c), depth);
  Set3(corner2, sx - h * (c + s), sy - h * (s - c), depth);
  Set3(corner3, sx - h * (c - s), sy - h * (s + c), depth);
  return true;
}

bool ProjectBillboardWithCamera(f32 x, f32 y, f32 z, f32 size, f32 topLeft[3], f32 bottomRight[3],
                                const cBaseCam* camera) {
  if (camera == nullptr) return false;
  const f32 p[3] = {x, y, z};
  const f32 d = ViewDepth(p, camera->eye, camera->forward);
  if (!(d > 0.001f)) return false;
  f32 sx, sy, depth;
  if (!ProjectPoint(p, camera->viewProjection, &sx, &sy, &depth)) return false;
  // No minimum depth here, so the size keeps growing down to the 0.001 limit: size 0.01 at depth
  // 0.1 gives 0.1.
  const f32 h = size / d;
  Set3(topLeft, sx - h, sy - h, depth);
  Set3(bottomRight, sx + h, sy + h, depth);
  return topLeft[0] < 1.0f && topLeft[1] < 1.0f && bottomRight[0] > 0.0f && bottomRight[1] > 0.0f;
}

bool ProjectWorldToScreen(f32 x, f32 y, f32 z, f32* size, f32 out[3], f32 margin) {
  const f32 p[3] = {x, y, z};
  const f32 d = ViewDepth(p, g_vCameraPosition, g_vCameraViewDir);
  if (!(d > 1.0f)) return false;
  f32 sx, sy, depth;
  if (!ProjectPoint(p, g_mViewProjection, &sx, &sy, &depth)) return false;
  // Scaled in place, even when the margin test below then fails; a caller that projects several
  // points must set the size again before each call.
  if (size != nullptr) *size /= d;
  Set3(out, sx, sy, 0.0f);
  // A positive margin widens the accepted area: 0.1 takes -0.1 to 1.1, ends excluded.
  return -margin < sx && sx < 1.0f + margin && -margin < sy && sy < 1.0f + margin;
}

// Writes two floats for each three read, as plain x/w and y/w: -1..1 across the view with y up,
// not the 0..1 of the other functions. Points behind the camera are not filtered out.
void ProjectWorldPointsToScreen(const f32* points, f32* out, i32 count) {
  for (i32 i = 0; i < count; ++i) {
    f32 c[4];
    TransformPoint4(points + 3 * i, g_mViewProjection, c);
    const f32 w = c[3] != 0.0f ? c[3] : 1e-30f;
    out[2 * i] = c[0] / w;
    out[2 * i + 1] = c[1] / w;
  }
}

// The margin works inward here: 0.1 accepts 0.1 to 0.9. A negative one cannot reach beyond the
// screen, because the first call has already refused what lies outside.
bool IsWorldPointOnScreen(const f32 point[3], f32 margin) {
  f32 size = 1.0f, s[3];
  if (!ProjectWorldToScreen(point[0], point[1], point[2], &size, s, 0.0f)) return false;
  return margin < s[0] && s[0] < 1.0f - margin && margin < s[1] && s[1] < 1.0f - margin;
}

// Works in -1..1 around the screen centre, where the larger axis decides. With limit 0.9 the point
// 1.25, 0.5 has m = 1.5 and k = 0.6, so it lands at 0.95, 0.5 and 0.6 is returned. clamped is
// pushed to the edge even for a point inside, while result moves only at or beyond the limit.
f32 ClampScreenPointToEdge(const f32 point[3], f32 result[3], f32 clamped[3], f32 limit) {
  const f32 X = 2.0f * point[0] - 1.0f, Y = 2.0f * point[1] - 1.0f;
  const f32 m = std::fabs(X) > std::fabs(Y) ? std::fabs(X) : std::fabs(Y);
  if (m > 0.0f) {
    const f32 k = limit / m;
    Set3(clamped, (X * k + 1.0f) * 0.5f, (Y * k + 1.0f) * 0.5f, point[2] * k);
  } else {
    Copy3(clamped, point);  // the exact centre has no ray to push along
  }
  if (m > 0.0f && m >= limit) {
    Copy3(result, clamped);
    return m - limit;
  }
  // point is read again after clamped was written, so the two must not share an array.
  Copy3(result, point);
  return 0.0f;
}

void QueueFramedPanel(const f32 p0[3], const f32 p1[3], const f32 p2[3], const f32 p3[3], f32 wx, f32 wy,
                      f32 alpha) {
  auto grow = [](const f32* p, f32* out) {
    // Grows by 1.5% away from the screen's centre, not the panel's: 0.9 becomes 0.906, so a panel
    // off to one side also shifts outward a little.
    Set3(out, (p[0] - 0.5f) * 1.015f + 0.5f, (p[1] - 0.5f) * 1.015f + 0.5f, p[2]);
  };
  f32 P0[3], P1[3], P2[3], P3[3];
  grow(p0, P0);
  grow(p1, P1);
  grow(p2, P2);
  grow(p3, P3);
  // The panel fades with the menu dimming: alpha 0.8 at a dim of 0.25 gives 0.6.
  const f32 a = alpha * (1.0f - g_fScreenDim);
  const f32 in[4] = {0, 0, 0, a};
  const f32 out[4] = {0, 0, 0, 0};
  const f32 uv[2] = {0, 0};
  cGpuShaderResourceView* tex = render_draw::TextureView(kTextureWhitePixel);
  auto quad = [&](const f32* a0, const f32* a1, const f32* a2, const f32* a3, const f32* c0, const f32* c1,
                  const f32* c2, const f32* c3) {
    QueueQuad(a0, a1, a2, a3, c0, c1, c2, c3, uv, uv, uv, uv, tex, 0, kPanelLayer);
  };
  auto moved = [](const f32* p, f32 dx, f32 dy, f32* o) { Set3(o, p[0] + dx, p[1] + dy, p[2]); };
  quad(P0, P1, P2, P3, in, in, in, in);
  f32 a0[3], a1[3], b0[3], b1[3];
  moved(P0, -wx, 0, a0);
  moved(P2, -wx, 0, a1);
  // Corners and colours go in as top-left, top-right, bottom-left, bottom-right. The opaque colour
  // must stay in the slots that touch the panel, or the shadow fades the wrong way.
  quad(a0, P0, a1, P2, out, in, out, in);  // left
  moved(P1, wx, 0, b0);
  moved(P3, wx, 0, b1);
  quad(P1, b0, P3, b1, in, out, in, out);  // right
  moved(P0, 0, -wy, a0);
  moved(P1, 0, -wy, a1);
  quad(a0, a1, P0, P1, out, out, in, in);  // top
  moved(P2, 0, wy, b0);
  moved(P3, 0, wy, b1);
  quad(P2, P3, b0, b1, in, in, out, out);  // bottom
  // Corner pieces: the panel corner and that corner moved outward by wx, by wy and by both.
  f32 c0[3], c1[3], c2[3];
  moved(P0, -wx, -wy, c0);
  moved(P0, 0, -wy, c1);
  moved(P0, -wx, 0, c2);
  quad(c0, c1, c2, P0, out, out, out, in);
  moved(P1, 0, -wy, c0);
  moved(P1, wx, -wy, c1);
  moved(P1, wx, 0, c2);
  quad(c0, c1, P1, c2, out, out, in, out);
  moved(P2, -wx, 0, c0);
  moved(P2, -wx, wy, c1);
  moved(P2, 0, wy, c2);
  quad(c0, P2, c1, c2, out, in, out, out);
  moved(P3, wx, 0, c0);
  moved(P3, 0, wy, c1);
  moved(P3, wx, wy, c2);
  quad(P3, c0, c1, c2, in, out, out, out);
}

// Queues the flag twice with the same texture coordinates: first at 40% brightness and two pixels
// larger on each side, then at full brightness. Layer and depth are equal, so only the queueing
// order separates the border from the flag.
void QueueFlagIconBox(i32 flagIndex, f32 left, f32 right, f32 top, f32 bottom, f32 brightness, f32 alpha) {
  f32 u0, v0, u1, v1;
  GetFlagSheetUV(flagIndex, &u0, &v0, &u1, &v1);
  const f32 uvTL[2] = {u0, v0}, uvTR[2] = {u1, v0}, uvBL[2] = {u0, v1}, uvBR[2] = {u1, v1};
  cGpuShaderResourceView* tex = render_draw::TextureView(kTextureFlagsSheet);
  const f32 dx = 2.0f / f32(render_inputs::BackBufferWidth()), dy = 2.0f / f32(render_inputs::BackBufferHeight());
  const f32 b = brightness;
  const f32 dark[4] = {0.4f * b, 0.4f * b, 0.4f * b, alpha};
  const f32 lit[4] = {b, b, b, alpha};
  {
    const f32 p0[3] = {left - dx, top - dy, 0.5f}, p1[3] = {right + dx, top - dy, 0.5f};
    const f32 p2[3] = {left - dx, bottom + dy, 0.5f}, p3[3] = {right + dx, bottom + dy, 0.5f};
    QueueQuad(p0, p1, p2, p3, dark, dark, dark, dark, uvTL, uvTR, uvBL, uvBR, tex, 0, kFlagLayer);
  }
  const f32 p0[3] = {left, top, 0.5f}, p1[3] = {right, top, 0.5f};
  const f32 p2[3] = {left, bottom, 0.5f}, p3[3] = {right, bottom, 0.5f};
  QueueQuad(p0, p1, p2, p3, lit, lit, lit, lit, uvTL, uvTR, uvBL, uvBR, tex, 0, kFlagLayer);
}

void QueueWorldBillboard(f32 x, f32 y, f32 z, f32 size, const f32 colour[4], cGpuShaderResourceView* texture,
                         u16 flags, i32 layer) {
  f32 tl[3], br[3];
  // A billboard that is too near, behind the camera or off screen queues nothing.
  if (!ProjectBillboard(x, y, z, size, tl, br)) return;
  const f32 tr[3] = {br[0], tl[1], tl[2]}, bl[3] = {tl[0], br[1], tl[2]};
  const f32 uv0[2] = {0, 0}, uv1[2] = {1, 0}, uv2[2] = {0, 1}, uv3[2] = {1, 1};
  QueueQuad(tl, tr, bl, br, colour, colour, colour, colour, uv0, uv1, uv2, uv3, texture, flags, layer);
}
