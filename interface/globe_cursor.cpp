/*
 * Steers a point on the unit sphere and queues the crosshair that marks it. MoveGlobeCursor turns
 * the point into longitude and polar angle, adds stick and mouse input, clamps, and turns it back;
 * UpdateCursorSpeedHistory samples the speed it leaves behind into a moving-fast flag.
 * DrawGlobeCursor picks colour and size and passes them to QueueCursorCrosshair, which builds the
 * quads at globe radius 400. Saving and loading go through one field list, so both share a layout.
 */
#include "interface/globe_cursor.h"

#include <cassert>
#include <cmath>
#include <cstring>

#include "core/clocks.h"
#include "core/field_codec.h"
#include "core/globe_geometry.h"
#include "input/gamepad.h"
#include "input/keyboard_mouse.h"
#include "interface/frontend.h"
#include "interface/least_forms.h"
#include "interface/player_controls.h"
#include "interface/selection.h"
#include "platform/input/input.h"
#include "render/camera_control.h"
#include "render/colours.h"
#include "render/quad_queue.h"
#include "render/render_states.h"
#include "view/globe_effects.h"

// Over Europe, where the camera starts.
const f32 g_kGlobeCursorStart[3] = {0.69578475f, -0.09446087f, 0.71201181f};

f32 g_vGlobeCursor[3] = {g_kGlobeCursorStart[0], g_kGlobeCursorStart[1], g_kGlobeCursorStart[2]};
f32 g_vCursorScreen[2] = {0, 0};
u8 g_bCursorShown = 1;
u8 g_bCursorShownByTutorial = 1;
f32 g_fCursorSpeed = 0;
u8 g_abCursorFastHistory[CURSOR_FAST_HISTORY] = {};
u8 g_bCursorMovingFast = 0;
f32 g_fCursorTravel = 0;
u8 g_bCursorMovedSinceTap = 0;
f32 g_fCursorMotionSinceTap = 0;
u32 g_nLastOrderReleaseTime = 0;

namespace {

constexpr f32 TWO_PI = 6.2831855f;
constexpr f32 POLAR_MIN = 0.15707964f;  // 9 degrees from the pole
constexpr f32 POLAR_MAX = 2.984513f;
constexpr i32 TEXTURE_SHAFT_OUTLINED = 9;
constexpr i32 TEXTURE_CURSOR_GLOW = 19;
constexpr i32 LAYER_CURSOR = 6;
constexpr i32 LAYER_CURSOR_GLOW = 7;

// out must not be a or b, since the inputs are read again after the first component is written.
void Cross(const f32 a[3], const f32 b[3], f32 out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}
void Normalise(f32 v[3]) {
  const f32 l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (l > 0) for (i32 k = 0; k < 3; ++k) v[k] /= l;
}
bool RealClockBit9() { return (g_RealClock.timeMs & 0x200u) != 0; }

void QueueCursorQuad(const f32 a[3], const f32 b[3], const f32 c[3], const f32 d[3], const f32 colour[4],
                     i32 texture, i32 layer) {
  static const f32 uv[4][2] = {{1, 0}, {0, 0}, {1, 1}, {0, 1}};
  QueueQuad(a, b, c, d, colour, colour, colour, colour, uv[0], uv[1], uv[2], uv[3],
            cRenderStates::m_apSRViews[texture], 0, layer);
}

struct cCursorBlock {
  f32 m_afPoint[3];
  u8 m_bShown;
  u8 m_bShownByTutorial;
};
// Sizer, writer and reader all walk this list, so a new field is added once here. The explicit
// offsets give 12 + 1 + 1 = 14 bytes, while the struct itself is padded to 16.
template <class V> constexpr void VisitCursorBlock(V& v, cCursorBlock& b) {
  v.Field(0, b.m_afPoint);
  v.Field(12, b.m_bShown);
  v.Field(13, b.m_bShownByTutorial);
}
static_assert(MeasureFields(VisitCursorBlock<cFieldSizer>) == GLOBE_CURSOR_SAVE_BYTES,
              "the cursor block's fields must add up to its size");

}  // namespace

void ResetGlobeCursor() {
  std::memcpy(g_vGlobeCursor, g_kGlobeCursorStart, sizeof(g_vGlobeCursor));
  g_bCursorShown = 1;
  g_bCursorShownByTutorial = 1;
  g_fCursorSpeed = 0;
  g_fCursorTravel = 0;
  g_fCursorMotionSinceTap = 0;
  g_bCursorMovedSinceTap = 0;
}

void MoveGlobeCursor(i32) {
  // A camera flight holds the cursor unless the frontend pauses the game, and the control lock
  // holds it unless the frontend is open.
  const bool canMove = (!IsCameraFlying() || IsFrontendPausingGame()) &&
                       (!(g_nControlLocks & CONTROL_LOCK_CURSOR) || IsFrontendOpen());
  if (canMove) {
    f32 speed = std::fmin(GetZoomScale(g_fCameraZoom) - 1.0f, 1.4f) * 0.4f;
    f32 gain = 1.0f;
    if (IsPadButtonHeld(PAD_LEFT_THUMB)) {
      speed *= 3.0f;
      gain = 3.0f;
    }
    f32 stick[2];
    GetLeftStick(stick, false);
    const f32 sx = stick[0], sy = stick[1];
    const f32 mdx = g_fMouseDeltaX, mdy = g_fMouseDeltaY;
    // Small mouse motions add up until they pass 0.01: two frames of 0.006 count as a move, one
    // does not.
    g_fCursorMotionSinceTap += std::sqrt(mdx * mdx + mdy * mdy);
    if (sx != 0.0f || sy != 0.0f || g_fCursorMotionSinceTap > 0.01f) {
      g_nLastOrderReleaseTime = 0;  // a moved cursor ends the top-speed window
      g_bCursorMovedSinceTap = 1;
      g_fCursorMotionSinceTap = 0;
    }
    f32 ang[2];
    GlobeVectorToAngles(g_vGlobeCursor[0], g_vGlobeCursor[1], g_vGlobeCursor[2], ang);
    f32 az = ang[0], pol = ang[1];
    const f32 sp = std::sin(pol);
    // Circles of longitude shrink with the sine of the polar angle, so the stick turns faster near
    // a pole to cover the same ground; the factor stops at 2, reached 30 degrees from it.
    const f32 k = sp > 0.5f ? 1.0f / sp : 2.0f;
    const f32 t = g_fSmoothedFrameTime;
    // The stick is a rate and is multiplied by the frame time; the mouse delta is already a
    // distance.
    az += mdx * speed * 3.0f + t * k * sx * speed;
    // A true modulo: a huge mouse packet must not spin through a loop.
    if (std::isfinite(az)) {
      az = std::fmod(az, TWO_PI);
      if (az < 0.0f) az += TWO_PI;
      // A tiny negative angle plus two pi can round to two pi itself, which must wrap to 0.
      if (az >= TWO_PI) az = 0.0f;
    } else {
      az = ang[0];
    }
    pol += mdy * speed * 3.0f - t * sy * speed;
    if (!std::isfinite(pol)) pol = ang[1];
    // Travel sums the input without the speed factor, so it also grows while the cursor is pressed
    // against the polar limit.
    g_fCursorTravel += std::fabs(t * k * sx) + std::fabs(mdx * 3.0f) + std::fabs(t * sy) + std::fabs(mdy * 3.0f);
    // Stick only: full deflection gives 0.6, and with the thumb button 1.8, cut to 1.
    g_fCursorSpeed = std::fmin(std::fmax(std::fabs(sx * gain), std::fabs(sy * gain)) * 0.6f, 1.0f);
    if (pol >= POLAR_MAX) pol = POLAR_MAX;
    if (pol <= POLAR_MIN) pol = POLAR_MIN;
    GlobeAnglesToVector(az, pol, g_vGlobeCursor, 1.0f);
  }
  // Runs even when the cursor is held, because a moving camera still shifts its place on the
  // screen.
  ProjectGlobePointToNdc(g_vCursorScreen, g_vGlobeCursor);
}

// Hysteresis over the last 16 calls: all must be above 0.4 to set the flag and all at or below it
// to clear it, so a mixed history keeps the current state.
void UpdateCursorSpeedHistory() {
  std::memmove(g_abCursorFastHistory, g_abCursorFastHistory + 1, CURSOR_FAST_HISTORY - 1);
  g_abCursorFastHistory[CURSOR_FAST_HISTORY - 1] = g_fCursorSpeed > 0.4f ? 1 : 0;
  i32 set = 0;
  for (u8 b : g_abCursorFastHistory) set += b;
  if (!g_bCursorMovingFast && set == i32(CURSOR_FAST_HISTORY)) g_bCursorMovingFast = 1;
  else if (g_bCursorMovingFast && set == 0) g_bCursorMovingFast = 0;
}

// Kinds outside 1 to 6, CURSOR_ACTION_NONE included, take the flickering green; row 0 only keeps
// the table indexable by kind.
void GetCursorActionColour(i32 kind, f32 out[4]) {
  static const f32 kColours[7][4] = {
      {0, 0, 0, 0},         {1.0f, 0.3f, 0.3f, 1}, {1.0f, 1.0f, 0.3f, 1}, {0.5f, 0.5f, 1.0f, 1},
      {1.0f, 0.7f, 0.7f, 1}, {0.8f, 0.7f, 1.0f, 1}, {0.5f, 1.0f, 0.8f, 1},
  };
  const f32* c = (kind >= 1 && kind <= 6) ? kColours[kind] : g_vFlickerGreen;
  std::memcpy(out, c, 4 * sizeof(f32));
}

void DrawGlobeCursor(i32 iThreadSlot, f32 x, f32 y, f32 z, i32 kind, bool pulse, bool dim) {
  f32 colour[4];
  GetCursorActionColour(kind, colour);
  f32 size = 1.0f;
  if (pulse) {
    GetNuclearBlinkColour(colour);
    size = GetNuclearBlinkPhase() + 1.0f;
  }
  if (!((g_bCursorShown == 1 && g_bCursorShownByTutorial == 1) || IsFrontendOpen())) return;
  if (dim) {
    MakeColourGrey(colour);
    for (i32 k = 0; k < 3; ++k) colour[k] *= 0.5f;
  }
  // The black crosshair, twice as wide and 1.2 times as long, forms a rim around the coloured one.
  QueueCursorCrosshair(iThreadSlot, x, y, z, 0, 0, 0, 1, size * 2.0f, 1.2f, false, false);
  QueueCursorCrosshair(iThreadSlot, x, y, z, colour[0], colour[1], colour[2], colour[3], size, 1.0f, true, !pulse);
}

// Builds a cross in the tangent plane at the point. A runs along pos x pole and B along pos x A,
// with equal length for a unit pos. At a pole the first product is zero and the arms would vanish,
// so the cursor's polar limits matter here.
void QueueCursorCrosshair(i32, f32 x, f32 y, f32 z, f32 r, f32 g, f32 b, f32 a, f32 size, f32 scale, bool glow,
                          bool blink) {
  const f32 pos[3] = {x, y, z};
  const f32 P[3] = {400.0f * x, 400.0f * y, 400.0f * z};
  const f32 zoomScale = std::pow(1.5f, g_fCameraZoom);
  f32 colour[4] = {r, g, b, 1.0f};
  if (blink && !RealClockBit9()) colour[0] = colour[1] = colour[2] = 0.0f;
  const f32 pole[3] = {0, 0, 1};
  f32 u[3];
  Cross(pos, pole, u);
  Normalise(u);
  f32 A[3], B[3];
  for (i32 k = 0; k < 3; ++k) A[k] = u[k] * (0.012f * 400.0f * scale * zoomScale);
  Cross(pos, A, B);
  for (const f32* arm : {static_cast<const f32*>(A), static_cast<const f32*>(B)}) {
    f32 H[3];
    // H is the half width, square to the arm and to the surface normal; each arm vector gives two
    // quads, one on each side of the centre.
    Cross(arm, P, H);
    Normalise(H);
    for (f32& h : H) h *= 0.15f * size * zoomScale;
    f32 c[8][3];
    for (i32 k = 0; k < 3; ++k) {
      c[0][k] = P[k] - H[k];
      c[1][k] = P[k] + H[k];
      c[2][k] = P[k] + arm[k] - H[k];
      c[3][k] = P[k] + arm[k] + H[k];
      c[4][k] = P[k] + H[k];
      c[5][k] = P[k] - H[k];
      c[6][k] = P[k] - arm[k] + H[k];
      c[7][k] = P[k] - arm[k] - H[k];
    }
    QueueCursorQuad(c[0], c[1], c[2], c[3], colour, TEXTURE_SHAFT_OUTLINED, LAYER_CURSOR);
    QueueCursorQuad(c[4], c[5], c[6], c[7], colour, TEXTURE_SHAFT_OUTLINED, LAYER_CURSOR);
  }
  (void)a;
  // The glow shares the blink's clock bit, so it shows only in the lit half, spanning two arm
  // lengths each way.
  if (glow && RealClockBit9()) {
    const f32 f = g_fFlicker * 0.03f + 0.07f;
    const f32 gc[4] = {colour[0] * f, colour[1] * f, colour[2] * f, colour[3] * f};
    f32 c[4][3];
    for (i32 k = 0; k < 3; ++k) {
      c[0][k] = P[k] - 2 * A[k] - 2 * B[k];
      c[1][k] = P[k] + 2 * A[k] - 2 * B[k];
      c[2][k] = P[k] - 2 * A[k] + 2 * B[k];
      c[3][k] = P[k] + 2 * A[k] + 2 * B[k];
    }
    QueueCursorQuad(c[0], c[1], c[2], c[3], gc, TEXTURE_CURSOR_GLOW, LAYER_CURSOR_GLOW);
  }
}

void EncodeGlobeCursor(u8 out[GLOBE_CURSOR_SAVE_BYTES]) {
  cCursorBlock b = {{g_vGlobeCursor[0], g_vGlobeCursor[1], g_vGlobeCursor[2]}, g_bCursorShown,
                    g_bCursorShownByTutorial};
  cFieldWriter w{out};
  VisitCursorBlock(w, b);
}

// Decodes into locals and writes the globals only after the checks have passed, so a refused block
// leaves the cursor as it was.
bool DecodeGlobeCursor(const u8 in[GLOBE_CURSOR_SAVE_BYTES]) {
  cCursorBlock b{};
  cFieldReader r{in};
  VisitCursorBlock(r, b);
  f32 p[3] = {b.m_afPoint[0], b.m_afPoint[1], b.m_afPoint[2]};
  for (f32 v : p)
    if (!std::isfinite(v)) return false;
  const f32 len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
  // Finite components can still overflow when squared, so the length is tested too.
  if (!(len > 1e-6f) || !std::isfinite(len)) return false;
  if (b.m_bShown > 1 || b.m_bShownByTutorial > 1) return false;
  for (f32& v : p) v /= len;
  f32 ang[2];
  GlobeVectorToAngles(p[0], p[1], p[2], ang);
  if (ang[1] < POLAR_MIN || ang[1] > POLAR_MAX) {
    GlobeAnglesToVector(ang[0], ang[1] < POLAR_MIN ? POLAR_MIN : POLAR_MAX, p, 1.0f);
  }
  std::memcpy(g_vGlobeCursor, p, sizeof(p));
  g_bCursorShown = b.m_bShown;
  g_bCursorShownByTutorial = b.m_bShownByTutorial;
  return true;
}

bool WriteGlobeCursor(std::FILE* file) {
  if (file == nullptr) return false;
  u8 block[GLOBE_CURSOR_SAVE_BYTES];
  EncodeGlobeCursor(block);
  return std::fwrite(block, 1, sizeof(block), file) == sizeof(block);
}

// A short read returns before decoding and changes nothing.
bool ReadGlobeCursor(std::FILE* file) {
  if (file == nullptr) return false;
  u8 block[GLOBE_CURSOR_SAVE_BYTES];
  if (std::fread(block, 1, sizeof(block), file) != sizeof(block)) return false;
  return DecodeGlobeCursor(block);
}
