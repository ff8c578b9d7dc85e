// The star field, the sun with its disc and glows, the moon, and the sun-light helpers.
#include "render/sky.h"

#include <cmath>

#include "render/buffer_rings.h"
#include "render/camera_control.h"
#include "render/cameras.h"
#include "render/render_draw_local.h"
#include "render/render_inputs_local.h"
#include "render/render_math_local.h"
#include "render/render_states.h"
#include "render/screen_projection.h"
#include "render/shader_binders.h"

using namespace render_math;

// Moves the sun, the star field and the moon by one game step and turns their angles into what is
// drawn and how things are lit. AdvanceSun rebuilds g_vSunDirection from the sun angle or its
// override, and the sun sprite, the glows, the glare and the light helpers read that shared
// vector, so the step belongs before the drawing of a frame. The star field turns by its own
// slower angle and the moon by its spin. InitStarField must have filled the star arrays before
// RenderStarField can spread them over the sky.
f32 g_fSunAngle = 0.0f;
// While an override is in force g_fSunAngle keeps advancing underneath, so clearing it shows the
// sun where it would have been by then.
f32 g_fSunAngleOverride = -1.0f;
f64 g_fSunSlowAngle = 0.0;
f32 g_fSunSpin = 0.0f;
// The value SetSunDirectionFromAngle gives for angle 0: (0, cos 0.2, sin 0.2).
f32 g_vSunDirection[3] = {0.0f, 0.98006658f, 0.19866933f};
f32 g_avStarPositions[STAR_COUNT][3];
f32 g_afStarPhase[STAR_COUNT];

namespace {
constexpr f32 kTwoPi = 6.2831853f;
// A whole number of turns, so wrapping the slow angle leaves its sine and cosine, and with them
// the stars, where they were.
constexpr f64 kSlowAngleWrap = 1000.0 * 6.283185307179586;
constexpr f32 kSunDistance = 1560.0f;
constexpr i32 kTextureSunDisc = 4;
constexpr i32 kTextureStars = 7;
constexpr i32 kTextureSunshine = 20;
constexpr i32 kTextureSunshine2 = 21;
constexpr i32 kTextureMountains = 27;
// The 100 stars with four copies each make at most 400 quads, drawn as 160, 160 and 80.
constexpr u32 kStarQuadsPerDraw = 160;
}  // namespace

// Draws x and y from 0 to 1, so the raw directions cover one quarter about the z axis. The random
// phase and the four copies made in RenderStarField spread them round the full circle, while z
// within ±0.6 thins them towards the poles.
void InitStarField() {
  for (i32 i = 0; i < STAR_COUNT; ++i) {
    f32 v[3];
    v[0] = render_inputs::RandomFloat(0.0f, 1.0f);
    v[1] = render_inputs::RandomFloat(0.0f, 1.0f);
    v[2] = render_inputs::RandomFloat(-0.6f, 0.6f);
    static const f32 kFallback[3] = {1.0f, 0.0f, 0.0f};
    NormaliseOrKeep(v, kFallback);
    Scale3(v, 2400.0f, g_avStarPositions[i]);
    g_afStarPhase[i] = render_inputs::RandomFloat(0.0f, 1.0f);
  }
}

// Rebuilds the direction at once, so lighting read before the next AdvanceSun already matches the
// reset angle. The slow star angle is left as it is.
void ResetSunAngles() {
  g_fSunAngleOverride = -1.0f;
  g_fSunAngle = 0.0f;
  g_fSunSpin = 0.0f;
  SetSunDirectionFromAngle(g_fSunAngle, g_vSunDirection);
}

// The result has unit length for any finite angle, which the dot products of the light helpers
// rely on. The sun stays 0.2 radians above the x-y plane while the angle carries it round z.
void SetSunDirectionFromAngle(f32 angle, f32 out[3]) {
  const f32 c = std::cos(0.2f), s = std::sin(0.2f);
  Set3(out, std::sin(angle) * c, std::cos(angle) * c, s);
}

void AdvanceSun(f32 s) {
  // 0.15707964 radians is 9 degrees, so a full turn takes 40 scaled seconds.
  const f32 step = s * 0.15707964f;
  g_fSunAngle -= step;
  // A fifth of the sun's speed: the stars need 200 scaled seconds for a turn.
  g_fSunSlowAngle -= f64(step) * 0.2;
  // While the globe fills the view and the camera's forward vector points largely along the sun
  // direction, the sun runs at three times its speed. The test uses the direction left by the
  // previous step, and the star angle is not sped up.
  if (g_pGlobeCam != nullptr && g_pGlobeCam->globeFillsView && Dot3(g_pGlobeCam->forward, g_vSunDirection) > 0.6f)
    g_fSunAngle -= step * 2.0f;
  // Must come before the wrapping loops: adding a turn to minus infinity changes nothing, so the
  // loop would not end. The second loop also catches a tiny negative angle that rounds to exactly
  // kTwoPi when a turn is added.
  if (!std::isfinite(g_fSunAngle)) g_fSunAngle = 0.0f;
  if (!std::isfinite(g_fSunSlowAngle)) g_fSunSlowAngle = 0.0;
  while (g_fSunAngle < 0.0f) g_fSunAngle += kTwoPi;
  while (g_fSunAngle >= kTwoPi) g_fSunAngle -= kTwoPi;
  while (g_fSunSlowAngle < 0.0) g_fSunSlowAngle += kSlowAngleWrap;
  const f32 a = g_fSunAngleOverride >= 0.0f ? g_fSunAngleOverride : g_fSunAngle;
  SetSunDirectionFromAngle(a, g_vSunDirection);
  // One moon orbit takes 210 scaled seconds, that is 5.25 turns of the sun at its normal speed.
  g_fSunSpin += s * 0.029919932f;
  if (!std::isfinite(g_fSunSpin)) g_fSunSpin = 0.0f;
  while (g_fSunSpin > kTwoPi) g_fSunSpin -= kTwoPi;
}

void UpdateSun() { AdvanceSun(render_inputs::GameDeltaSeconds() * render_inputs::CalendarTimeScale()); }

// The unscaled vector's length varies between about 0.89 and 1, so it is normalised to keep the
// moon on a circle of radius 1200. Spin 0 gives about (0, 537, 1073) and a quarter turn gives
// (1200, 0, 0).
void GetMoonPosition(f32 out[3]) {
  const f32 c = std::cos(g_fSunSpin), s = std::sin(g_fSunSpin);
  f32 v[3] = {s, 0.4f * c, 0.8f * c};
  static const f32 kFallback[3] = {0.0f, 0.0f, 1.0f};
  NormaliseOrKeep(v, kFallback);
  Scale3(v, 1200.0f, out);
}

// The moon's sphere is a world-view mesh (the nuclear fireballs share it), reached through the door.
void MoonMesh_OnD3D10CreateDevice() { render_inputs::CreateMoonSphere(); }
void MoonMesh_OnD3D10DestroyDevice() { render_inputs::ReleaseMoonSphere(); }

void RenderStarField() {
  if (!render_draw::Ready()) return;
  if (g_pGlobeCam != nullptr && g_pGlobeCam->globeFillsView) return;
  render_draw::BeginSpriteState(render_draw::BLEND_ALPHA, render_draw::DEPTH_TEST_NO_WRITE);
  render_draw::BindTexture(0, kTextureStars);
  render_draw::cSpriteBatch batch;
  static const f32 kColour[4] = {0.17f, 0.17f, 0.17f, 1.0f};
  u32 quads = 0;
  // Four groups of 25 cover STAR_COUNT exactly; a different count needs other group bounds here.
  for (i32 group = 0; group < 4; ++group) {
    // Each group shows the wrapped texture turned a further quarter turn.
    f32 uv[4][2] = {{0, 0}, {0, -1}, {1, 0}, {1, -1}};  // top-left, top-right, bottom-left, bottom-right
    for (i32 turn = 0; turn < group; ++turn)
      for (auto& t : uv) {
        // Both coordinates are read before either is written. One turn takes (1, 0) to (0, -1) and
        // (0, -1) to (-1, 0), so the texture must repeat outside 0 to 1.
        const f32 u = t[0], v = t[1];
        t[0] = v;
        t[1] = -u;
      }
    for (i32 i = group * 25; i < group * 25 + 25; ++i) {
      // Summed in double because the slow angle can pass 6000, where a float moves in steps of
      // about 0.0005 radians and the stars would jerk.
      const f64 theta = f64(g_afStarPhase[i]) * 6.283185307179586 + g_fSunSlowAngle;
      const f32 c = f32(std::cos(theta)), s = f32(std::sin(theta));
      const f32 x = g_avStarPositions[i][0], y = g_avStarPositions[i][1], z = g_avStarPositions[i][2];
      const f32 X = x * c - y * s, Y = x * s + y * c;
      // The star mirrored in y, then the same point turned by -90, 180 and 90 degrees about z. The
      // mirroring makes the falling slow angle carry the stars round in the same sense as the sun.
      const f32 copies[4][3] = {{X, -Y, z}, {-Y, -X, z}, {-X, Y, z}, {Y, X, z}};
      for (const auto& p : copies) {
        f32 tl[3], br[3];
        if (!ProjectBillboard(p[0], p[1], p[2], 300.0f, tl, br)) continue;
        // Screen fractions with y downwards become clip coordinates with y upwards: (0.25, 0.25)
        // becomes (-0.5, 0.5).
        const f32 x0 = 2.0f * tl[0] - 1.0f, y0 = 1.0f - 2.0f * tl[1];
        const f32 x1 = 2.0f * br[0] - 1.0f, y1 = 1.0f - 2.0f * br[1];
        const f32 d = tl[2];
        batch.Add(x0, y0, d, kColour, uv[0][0], uv[0][1]);
        batch.Add(x1, y0, d, kColour, uv[1][0], uv[1][1]);
        batch.Add(x0, y1, d, kColour, uv[2][0], uv[2][1]);
        batch.Add(x1, y0, d, kColour, uv[1][0], uv[1][1]);
        batch.Add(x1, y1, d, kColour, uv[3][0], uv[3][1]);
        batch.Add(x0, y1, d, kColour, uv[2][0], uv[2][1]);
        if (++quads == kStarQuadsPerDraw) {
          batch.Draw();
          quads = 0;
        }
      }
    }
  }
  batch.Draw();
}

void RenderSunSprite() {
  if (!render_draw::Ready()) return;
  f32 P[3];
  Scale3(g_vSunDirection, kSunDistance, P);
  // A new size on each call makes the disc shimmer by up to 5 percent.
  const f32 size = render_inputs::RandomFloat(200.0f, 210.0f);
  f32 tl[3], br[3];
  // Projecting first means a sun that cannot be projected leaves the render state untouched.
  if (!ProjectBillboard(P[0], P[1], P[2], size, tl, br)) return;
  render_draw::BeginSpriteState(render_draw::BLEND_ALPHA, render_draw::DEPTH_TEST_NO_WRITE);
  render_draw::BindTexture(0, kTextureSunDisc);
  static const f32 kWhite[4] = {1, 1, 1, 1};
  const f32 x0 = 2.0f * tl[0] - 1.0f, y0 = 1.0f - 2.0f * tl[1], x1 = 2.0f * br[0] - 1.0f, y1 = 1.0f - 2.0f * br[1];
  cSpriteVertex q[6];
  render_draw::SetVertex(&q[0], x0, y0, tl[2], kWhite, 0, 0);
  render_draw::SetVertex(&q[1], x1, y0, tl[2], kWhite, 1, 0);
  render_draw::SetVertex(&q[2], x0, y1, tl[2], kWhite, 0, 1);
  render_draw::SetVertex(&q[3], x1, y0, tl[2], kWhite, 1, 0);
  render_draw::SetVertex(&q[4], x1, y1, tl[2], kWhite, 1, 1);
  render_draw::SetVertex(&q[5], x0, y1, tl[2], kWhite, 0, 1);
  render_draw::DrawQuadVertices(q, 6);
}

// Distance from the globe centre to the line from the eye through a point.
static f32 SightLineDistanceFromCentre(const f32 p[3]) {
  static const f32 kCentre[3] = {0, 0, 0};
  f32 d[3];
  Sub3(p, g_vCameraPosition, d);
  return DistancePointToLine3(kCentre, g_vCameraPosition, d);
}

void RenderGlowBillboard(f32 x, f32 y, f32 z, f32 size, f32 angle, f32 intensityA, i32 textureIndex, f32 intensityB,
                         f32 occluderFactor, i32) {
  if (!render_draw::Ready()) return;
  f32 c[4][3];
  if (!ProjectRotatedBillboard(x, y, z, size, angle, c[0], c[1], c[2], c[3])) return;
  const f32 p[3] = {x, y, z};
  // The glow is drawn without a depth test, so this fade is what hides it behind the globe. With a
  // factor of 0.9 it is dark while the sight line passes within 360 units of the centre and full
  // from 460; at 400 it is 0.4.
  f32 g = (SightLineDistanceFromCentre(p) - occluderFactor * 400.0f) * 0.01f;
  if (g > 1.0f) g = 1.0f;
  if (g <= 0.0f) return;
  const f32 k = render_inputs::RandomFloat(0.9f, 1.0f) * g * intensityA * intensityB;
  const f32 colour[4] = {k, k, 0.8f * k, k};
  static const f32 kUV[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  // The corners run round the quad, so the two triangles share the diagonal from 1 to 3.
  static const int kOrder[6] = {0, 1, 3, 1, 2, 3};
  cSpriteVertex q[6];
  for (int i = 0; i < 6; ++i) {
    const int n = kOrder[i];
    render_draw::SetVertex(&q[i], 2.0f * c[n][0] - 1.0f, 1.0f - 2.0f * c[n][1], c[n][2], colour, kUV[n][0], kUV[n][1]);
  }
  render_draw::BeginSpriteState(render_draw::BLEND_ADDITIVE, render_draw::DEPTH_NONE);
  render_draw::BindTexture(0, textureIndex);
  render_draw::DrawQuadVertices(q, 6);
}

void RenderSunGlowAndMoon(i32 unused) {
  if (!render_draw::Ready()) return;
  if (g_pGlobeCam != nullptr && g_pGlobeCam->globeFillsView) return;
  f32 P[3];
  Scale3(g_vSunDirection, kSunDistance, P);
  f32 c[4][3];
  // Without a projection there is no telling how far off screen the sun is: no glow then.
  if (ProjectRotatedBillboard(P[0], P[1], P[2], 1.0f, 0.0f, c[0], c[1], c[2], c[3])) {
    const f32 cx = (c[0][0] + c[1][0] + c[2][0] + c[3][0]) * 0.25f;
    const f32 cy = (c[0][1] + c[1][1] + c[2][1] + c[3][1]) * 0.25f;
    f32 m = 0.0f;
    // The largest overshoot past a screen edge, as a fraction of the screen, and 0 while the
    // centre is on it. For cx = 1.1, m is 0.1: the first glow keeps two thirds of its strength and
    // the second, which ends at 0.05, is left out.
    const f32 outside[4] = {-cx, cx - 1.0f, -cy, cy - 1.0f};
    for (f32 o : outside) m = o > m ? o : m;
    const f32 f1 = 1.0f - m * 3.3333333f;
    if (f1 > 0.0f) RenderGlowBillboard(P[0], P[1], P[2], 1000.0f, 0.0f, 0.5f, kTextureSunshine, f1, 0.9f, unused);
    const f32 f2 = 1.0f - m * 20.0f;
    if (f2 > 0.0f) RenderGlowBillboard(P[0], P[1], P[2], 2000.0f, 0.0f, 0.5f, kTextureSunshine2, f2, 1.1f, unused);
  }

  cGpuDevice* dev = render_draw::Device();
  dev->RSSetState(cRenderStates::m_pRasterizerStateSolid);
  SetShader_Moon();
  render_draw::SetDefaultSampler();
  render_draw::SetDepth(render_draw::DEPTH_TEST_WRITE);
  render_draw::SetBlend(render_draw::BLEND_NO_ALPHA);
  const f32 moonConsts[4] = {0.04f, 0.7f, 0.0f, 0.0f};
  render_draw::BindConstants(g_cbMoon.GetNext(), moonConsts, sizeof(moonConsts), GPU_STAGE_PIXEL, 0);
  render_draw::ClearPixelResources();
  render_draw::BindTexture(0, kTextureMountains);
  dev->IASetPrimitiveTopology(GPU_TOPOLOGY_TRIANGLE_LIST);
  f32 pos[3];
  GetMoonPosition(pos);
  // Scales the unit sphere to radius 50. Negating both x and z is a half turn about y, not a
  // mirroring, so the triangles keep their winding; the last row holds the position.
  const f32 world[16] = {-50, 0, 0, 0, 0, 50, 0, 0, 0, 0, -50, 0, pos[0], pos[1], pos[2], 1};
  render_inputs::DrawMoonSphere(world, g_pGlobeCam);
}

// Full light down to d = 0, then a linear fade to dark at -0.3, so d = -0.15 gives 0.5. A normal
// that cannot be normalised counts as d = 0 and comes out fully lit.
f32 GetSunLightFactor(f32 nx, f32 ny, f32 nz, f32* out) {
  f32 n[3] = {nx, ny, nz};
  f32 d = 0.0f;
  if (TryNormalise3(n)) d = Dot3(n, g_vSunDirection);
  f32 r;
  if (d > 0.0f)
    r = 1.0f;
  else if (d > -0.3f)
    r = (d + 0.3f) * 3.3333333f;
  else
    r = 0.0f;
  if (out != nullptr) *out = r;
  return r;
}

// Expects a unit normal, since it does not normalise. Facing away gives the floor of 0.2, d = 0
// gives 0.575, and the result reaches 1 from about d = 0.38.
f32 GetSunShading(f32 nx, f32 ny, f32 nz) {
  const f32 n[3] = {nx, ny, nz};
  const f32 v = Clamp(Dot3(n, g_vSunDirection) * 0.75f + 0.25f, 0.0f, 1.0f);
  const f32 r = v * 1.5f + 0.2f;
  return r < 1.0f ? r : 1.0f;
}

// A brightness multiplier: 1 means no glare. It falls to 0.7 when the sun is well on screen and
// clear of the globe.
f32 GetSunGlareFactor() {
  f32 P[3];
  Scale3(g_vSunDirection, kSunDistance, P);
  f32 tl[3], br[3];
  if (!ProjectBillboard(P[0], P[1], P[2], 600.0f, tl, br)) return 1.0f;
  const f32 cx = (tl[0] + br[0]) * 0.5f, cy = (tl[1] + br[1]) * 0.5f;
  f32 m = 0.0f;
  const f32 outside[4] = {0.02f - cx, cx - 0.98f, 0.02f - cy, cy - 0.98f};
  for (f32 o : outside) m = o > m ? o : m;
  // Not capped at 1: m = 0 gives 1.5, m = 0.05 gives 1, and from 0.15 the glare is gone.
  const f32 e = 1.0f - (m - 0.05f) * 10.0f;
  if (e <= 0.0f) return 1.0f;
  f32 g = (SightLineDistanceFromCentre(P) - 372.0f) * 0.01f;
  if (g > 1.0f) g = 1.0f;
  if (g <= 0.0f) return 1.0f;
  return 1.0f - g * e * 0.2f;
}

void GetSunlitColour(f32 nx, f32 ny, f32 nz, f32 out[4]) {
  const f32 k = GetSunLightFactor(nx, ny, nz, nullptr);
  const f32 base[4] = {0.35f, 0.6f, 0.65f, 1.0f};
  // Alpha is scaled too, so on the dark side the colour is zero in all four channels.
  for (int i = 0; i < 4; ++i) out[i] = base[i] * k;
}

void ApplySunShadowOffset(f32 point[3], f32* fade) {
  f32 u[3];
  // The direction is taken from a copy because TryNormalise3 works in place and point must keep
  // its length.
  Copy3(u, point);
  if (!TryNormalise3(u)) {
    if (fade != nullptr) *fade = 0.0f;
    return;
  }
  const f32* S = g_vSunDirection;
  const f32 d = Dot3(u, S);
  // Subtracts the part of the sun direction that lies along the surface, shifting the point away
  // from the sun by at most one unit. Directly under the sun the shift is zero.
  for (int k = 0; k < 3; ++k) point[k] -= S[k] - u[k] * d;
  // The test keeps a negative base out of pow, which would give NaN with this exponent. d = 1
  // gives about 0.61, d = 0 about 0.34, and from -0.1 down the shadow is gone.
  if (fade != nullptr) *fade = d + 0.1f > 0.0f ? std::pow(d + 0.1f, 0.25f) * 0.6f : 0.0f;
}
