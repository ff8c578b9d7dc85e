// Globe markers and the group outline box.
#include "view/markers.h"

#include <cmath>

#include "core/clocks.h"
#include "core/globe_geometry.h"
#include "core/vec3.h"
#include "render/cameras.h"
#include "render/camera_control.h"
#include "render/colours.h"
#include "render/glow_sprites.h"
#include "render/line_batches.h"
#include "render/quad_queue.h"
#include "render/render_states.h"
#include "render/screen_passes.h"
#include "render/screen_projection.h"
#include "view/view_links.h"
#include "world/facilities.h"
#include "world/players.h"
#include "world/unit_types.h"

// Collects one group's bounds between AccumulateGroupOutlineBox calls until DrawGroupOutlineBox
// consumes them. Values are kept in globe radii and multiplied by 400 only when the box is drawn.
cGroupOutlineBox g_GroupOutlineBox = {};

namespace {
constexpr i32 kTextureMarkers = 36, kTextureSelected = 37;
const f32 kUiTextHalf[4] = {0.325f, 0.5f, 0.3f, 0.5f};
const f32 kUiTextQuarter[4] = {0.1625f, 0.25f, 0.15f, 0.25f};
}  // namespace

// The values are whether there is a ring, its base radius, the growth added over a full phase, and
// the number of sides. A negative growth shrinks the ring: kind 10 goes from 0.03 to 0.008, while
// the default grows from 0.008 to 0.028.
cMarkerRing GetMarkerRing(i32 kind) {
  switch (kind) {
    case 3: case 5: case 6: case 13: case 14: return {false, 0, 0, 0};
    case 7: return {true, 0.01f, 0.002f, 8};
    case 8: return {true, 0.0125f, 0.004f, 6};
    case 9: return {true, 0.007f, 0.002f, 4};
    case 10: return {true, 0.03f, -0.022f, 28};
    case 12: return {true, 0.004f, 0.0f, 28};
    default: return {true, 0.008f, 0.02f, 28};
  }
}

// The sheet is a grid of 4 by 4 cells, numbered row by row. Each edge is pulled in by 1/256 so
// that filtering does not pick up the neighbouring cell. Cell 6 is column 2, row 1, and spans u
// from 0.50390625 to 0.74609375.
void GetIconSheetCell(i32 c, f32* u0, f32* v0, f32* u1, f32* v1) {
  *u0 = f32(c % 4) / 4.0f + 1.0f / 256.0f;
  *u1 = f32(c % 4) / 4.0f + 0.25f - 1.0f / 256.0f;
  *v0 = f32(c / 4) / 4.0f + 1.0f / 256.0f;
  *v1 = f32(c / 4) / 4.0f + 0.25f - 1.0f / 256.0f;
}

// Draws up to two parts: a ring laid on the globe in world space, then a screen-space icon with a
// glow. Both are skipped for a point facing away. The position is in globe radii, and a negative
// phase lets the clock drive the ring.
void DrawGlobeMarker(f32 x, f32 y, f32 z, i32 kind, i32 typeIndex, const f32* colourIn, u8 nation, f32 phase, i32) {
  if (kind < 1 || kind > 16) kind = 1;
  f32 colour[4] = {g_vFlickerGreen[0], g_vFlickerGreen[1], g_vFlickerGreen[2], g_vFlickerGreen[3]};
  // For a nation outside the table this points at colour itself. Scaling in place still works,
  // because set reads each component before writing that same one.
  const f32* playerColour = nation < PLAYER_COUNT ? g_aPlayers[nation].m_afColour : colour;
  auto set = [&colour](const f32* c, f32 k) {
    for (int j = 0; j < 4; ++j) colour[j] = c[j] * k;
  };
  switch (kind) {
    case 2: set(kUiTextHalf, 1); break;
    case 4: set(playerColour, 1); break;
    case 6: set((g_GameClock.timeMs & 256u) ? kUiTextQuarter : kUiTextHalf, 1); break;
    case 10: set(playerColour, 0.45f); break;
    case 12: if (!view_links::IsBlinkPhaseOn()) set(kUiTextHalf, 1); break;
    case 13: case 14: set(g_vFlickerGreenDim, 1); break;
    default: break;
  }
  // A colour from the caller overrides whatever the kind selected, including the blinking ones.
  if (colourIn != nullptr) set(colourIn, 1);
  // The icon cell: the type tables' marker cell (selected cell for 13 and 14), cell 0 by default.
  i32 icon = -1;
  const bool unitIcon = kind == 3 || kind == 13 || kind == 15, facilityIcon = kind == 5 || kind == 6 || kind == 14 || kind == 16;
  if (kind == 1 || kind == 2 || kind == 4) icon = 0;
  if (unitIcon && IsValidUnitType(typeIndex)) icon = kind == 13 ? g_aUnitTypes[typeIndex].m_nIconB : g_aUnitTypes[typeIndex].m_nIconA;
  if (facilityIcon && typeIndex >= 0 && typeIndex < i32(FACILITY_TYPE_COUNT))
    icon = kind == 14 ? g_aFacilityTypes[typeIndex].m_nSmallIcon : g_aFacilityTypes[typeIndex].m_nIcon;
  const f32 p[3] = {x, y, z};
  f32 P[3];
  Scale3(p, 400.0f, P);
  // The interface's horizon projection comes with the HUD icon lists: a point facing the camera has
  // full weight, one behind the globe none.
  f32 front = 1.0f;
  if (g_pGlobeCam != nullptr) {
    f32 d[3];
    Sub3(g_pGlobeCam->eye, P, d);
    // The test is against the tangent plane at the point: with p of length 1, the marker shows
    // only while the eye's distance along p exceeds 400.
    front = Dot3(d, p) > 0.0f ? 1.0f : 0.0f;
  }
  const cMarkerRing ring = GetMarkerRing(kind);
  if (ring.ring && front > 0.0f) {
    // The ring's opacity is a fixed 0.7 before dimming and does not take in colour[3], which
    // affects only the icon and its glow.
    f32 c[4] = {colour[0], colour[1], colour[2], (1.0f - g_fScreenDim) * front * 0.7f};
    // The clock cycle lasts 1024 ms. A default ring at phase 0.5 has radius 0.008 + 0.01 = 0.018,
    // or 7.2 world units.
    const f32 r = ring.radius + ring.pulse * (phase < 0.0f ? f32(g_GameClock.timeMs % 1024u) / 1024.0f : phase);
    f32 a[3], b[3];
    MakeTangentFrameSkewed(x, y, z, a, b);
    const i32 n = ring.segments;
    // The ring is a closed polygon in the tangent plane, so the segment count sets its shape: 4
    // gives a four-sided figure, 28 looks round.
    for (i32 i = 0; i < n; ++i) {
      const f32 t0 = 6.2831853f * f32(i) / f32(n), t1 = 6.2831853f * f32(i + 1) / f32(n);
      f32 q0[3], q1[3];
      for (int j = 0; j < 3; ++j) {
        q0[j] = (p[j] + r * (a[j] * std::cos(t0) + b[j] * std::sin(t0))) * 400.0f;
        q1[j] = (p[j] + r * (a[j] * std::cos(t1) + b[j] * std::sin(t1))) * 400.0f;
      }
      AddThickLine3D(q0, q1, c, c, 0.35f, 0.35f);
    }
  }
  if (icon < 0) return;
  f32 alpha = colour[3] * front * (1.0f - g_fScreenDim);
  if (!(alpha > 0.0f)) return;
  f32 size = 1.0f, screen[3];
  if (!ProjectWorldToScreen(P[0], P[1], P[2], &size, screen, 0.0f)) return;
  const bool selected = kind == 13 || kind == 14;
  // Half sizes are fractions of screen width and height, which differ in pixels; the aspect ratio
  // corrects the height so that the icon stays square.
  const f32 hw = (selected ? 0.015f : 0.02f) * cRenderStates::m_fScale800, hh = hw * cRenderStates::m_fAspectRatio;
  f32 u0, v0, u1, v1;
  GetIconSheetCell(icon, &u0, &v0, &u1, &v1);
  const f32 c0[4] = {colour[0], colour[1], colour[2], alpha};
  const f32 pa[3] = {screen[0] - hw, screen[1] - hh, 0.5f}, pb[3] = {screen[0] + hw, screen[1] - hh, 0.5f},
            pc[3] = {screen[0] + hw, screen[1] + hh, 0.5f}, pd[3] = {screen[0] - hw, screen[1] + hh, 0.5f};
  const f32 ua[2] = {u0, v0}, ub[2] = {u1, v0}, uc[2] = {u1, v1}, ud[2] = {u0, v1};
  // The queue takes top-left, top-right, bottom-left, bottom-right.
  QueueQuad(pa, pb, pd, pc, c0, c0, c0, c0, ua, ub, ud, uc,
            cRenderStates::m_apSRViews[selected ? kTextureSelected : kTextureMarkers], 0, selected ? 24 : 23);
  if (!selected) {
    // The colour is multiplied by alpha up front, so the glow fades together with the icon.
    const f32 glow[4] = {colour[0] * alpha, colour[1] * alpha, colour[2] * alpha, colour[3] * alpha};
    const f32 at[3] = {screen[0], screen[1], 0.05f};
    AddGlowSprite(at, glow, 2, 0.9f);
  }
}

// The first call fixes the origin and both axes; later calls only widen the box along those axes.
// a and b are the entity's half extents. If the first has |a| = 0.01 and a second with the same a
// lies 0.05 further along U, extent[0] grows to 0.06 while extent[1] stays 0.01.
void AccumulateGroupOutlineBox(const f32 position[3], const f32 a[3], const f32 b[3]) {
  cGroupOutlineBox& box = g_GroupOutlineBox;
  const f32 r = Length3(position);
  if (!box.valid) {
    box = cGroupOutlineBox{};
    box.valid = 1;
    Copy3(box.origin, position);
    const f32 fu[3] = {1, 0, 0}, fv[3] = {0, 1, 0};
    Copy3(box.axisU, a);
    NormaliseOrKeep(box.axisU, fu);
    Copy3(box.axisV, b);
    NormaliseOrKeep(box.axisV, fv);
    box.lowest = box.highest = r;
    box.extent[0] = box.extent[1] = Length3(a);
    box.extent[2] = box.extent[3] = Length3(b);
    return;
  }
  // The distances from the globe's centre are tracked apart from the extents and become the
  // heights of the bottom and top faces.
  if (r < box.lowest) box.lowest = r;
  if (r > box.highest) box.highest = r;
  f32 d[3];
  for (int j = 0; j < 3; ++j) d[j] = position[j] + a[j] - box.origin[j];
  box.extent[0] = std::max(box.extent[0], Dot3(d, box.axisU));
  for (int j = 0; j < 3; ++j) d[j] = position[j] - a[j] - box.origin[j];
  // Extents 1 and 3 are measured along the negative axes, hence the sign change: all four are
  // stored as distances outward from the origin.
  box.extent[1] = std::max(box.extent[1], -Dot3(d, box.axisU));
  for (int j = 0; j < 3; ++j) d[j] = position[j] + b[j] - box.origin[j];
  box.extent[2] = std::max(box.extent[2], Dot3(d, box.axisV));
  for (int j = 0; j < 3; ++j) d[j] = position[j] - b[j] - box.origin[j];
  box.extent[3] = std::max(box.extent[3], -Dot3(d, box.axisV));
}

// Consumes the box even when draw is false, so the group must be accumulated again before the next
// call. With an empty box, corner is left unwritten. When drawing, the caller's colour array is
// dimmed in place, so reusing it for a second call would dim it twice.
void DrawGroupOutlineBox(f32 colour[4], f32 margin, f32 corner[3], bool draw, i32) {
  cGroupOutlineBox& box = g_GroupOutlineBox;
  if (!box.valid) return;  // an empty box draws nothing
  box.valid = 0;
  f32 unit[3];
  Copy3(unit, box.origin);
  const f32 pole[3] = {0, 0, 1};
  NormaliseOrKeep(unit, pole);
  f32 cb[3], ct[3];
  Scale3(unit, 400.0f * box.lowest, cb);
  Scale3(unit, 400.0f * box.highest, ct);
  // Index 0 holds the positive side and index 1 the negative one, which is what the us and vs
  // tables select.
  const f32 eu[2] = {box.extent[0] * 400.0f, -box.extent[1] * 400.0f}, ev[2] = {box.extent[2] * 400.0f, -box.extent[3] * 400.0f};
  // The reported corner is on the top face at +U, -V, without the margin that the drawn box gets.
  if (corner != nullptr)
    for (int j = 0; j < 3; ++j) corner[j] = ct[j] + box.axisU[j] * eu[0] + box.axisV[j] * ev[1];
  if (!draw) return;
  for (int j = 0; j < 4; ++j) colour[j] *= 1.0f - g_fScreenDim;
  // Corners k = level (0 bottom, 1 top) x 4 + (u sign, v sign) in the order (+,+), (+,-), (-,-), (-,+).
  const i32 us[4] = {0, 0, 1, 1}, vs[4] = {0, 1, 1, 0};
  f32 world[8][3], screen[8][3];
  for (int level = 0; level < 2; ++level)
    for (int k = 0; k < 4; ++k) {
      const f32* c = level == 0 ? cb : ct;
      f32* w = world[level * 4 + k];
      // The margin scales the offsets from the centre line, not the height: 1.1 pushes the sides
      // out by a tenth and leaves the top and bottom levels alone.
      for (int j = 0; j < 3; ++j) w[j] = c[j] + (box.axisU[j] * eu[us[k]] + box.axisV[j] * ev[vs[k]]) * margin;
      f32 size = 0.0f;
      ProjectWorldToScreen(w[0], w[1], w[2], &size, screen[level * 4 + k], 0.0f);
    }
  // Dividing by the zoom scale ties the line width to the camera's zoom.
  const f32 width = 0.013f / GetZoomScale(g_fCameraZoom);
  const f32 glow[4] = {colour[0] * 0.2f, colour[1] * 0.2f, colour[2] * 0.2f, 1.0f};
  // Each edge is an outlined line plus a line five times as wide at a fifth of the colour, which
  // gives it a halo.
  auto edge = [&](int a, int b) {
    AddOutlinedLine2D(screen[a][0], screen[a][1], screen[b][0], screen[b][1], colour, colour, width, width);
    AddThickLine2D(screen[a][0], screen[a][1], screen[b][0], screen[b][1], glow, glow, 5 * width, 5 * width);
  };
  // Faces between corners k and k+1: their outward normals +U (0-1), -V (1-2), -U (2-3), +V (3-0).
  bool visible[4];
  const f32* eye = g_pGlobeCam != nullptr ? g_pGlobeCam->eye : ct;
  for (int k = 0; k < 4; ++k) {
    f32 n[3];
    const f32 sign = (k == 0 || k == 3) ? 1.0f : -1.0f;
    for (int j = 0; j < 3; ++j) n[j] = ((k % 2 == 0) ? box.axisU[j] : box.axisV[j]) * sign;
    f32 d[3];
    Sub3(world[k], eye, d);
    // A face is visible when the eye lies on its outer side, that is when the vector from the eye
    // to a corner of the face runs against the outward normal.
    visible[k] = Dot3(d, n) < 0.0f;
  }
  for (int k = 0; k < 4; ++k) {
    const int k1 = (k + 1) % 4;
    if (visible[k]) edge(k, k1);                       // bottom edge of a visible face
    // Vertical edge k is shared by face k and the face before it, and (k + 3) % 4 gives that one
    // without going negative: for k = 0 it is face 3. Testing both here draws a shared edge only
    // once.
    if (visible[k] || visible[(k + 3) % 4]) edge(k, 4 + k);  // a vertical edge of a visible face
    edge(4 + k, 4 + k1);                               // the top rectangle always
  }
}

// Clearing the flag is enough, since the next accumulated entity starts from a fresh box.
void ResetGroupOutlineBox() { g_GroupOutlineBox.valid = 0; }
