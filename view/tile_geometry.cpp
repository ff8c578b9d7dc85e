// The geometry every tile drawer shares: the tile's lifted position and axes, the hit test, facility
// tile visibility by zoom, the fading of overlapping army tiles, the damage flicker, the status
// tickers and the small formats of the info tags.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/clocks.h"
#include "core/math_random.h"
#include "core/vec3.h"
#include "render/camera_control.h"
#include "render/quad_queue.h"
#include "render/render_states.h"
#include "render/screen_projection.h"
#include "render/shader_library.h"
#include "view/tiles.h"
#include "view/view_links.h"
#include "world/facilities.h"
#include "world/players.h"
#include "world/units.h"

namespace {

// Turns the position of an army or facility into the lifted point and scaled axes used for drawing
// and hit tests, and supplies the fades, flicker, ticker text and flag cells that go with a tile.
// Positions are worked on near the unit sphere and multiplied by 400 for world space.
// ComputeTileAxes and ComputeTileFrame lift the caller's position in place, so pass them a copy,
// as IsPointInTile does, or the lift accumulates.
const f32 kAxis[3] = {0, 0, 1};
const f32 kFallbackSide[3] = {1, 0, 0};
const f32 kFallbackNorth[3] = {0, 1, 0};

const f32 kTileDamageFlicker[64] = {0, 0, 0.1f, 0.1f, 0.1f, 0.1f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                    0, 0, 0, 0.5f, 0.4f, 0.2f, 0, 0, 0, 0, 0.2f, 0, 0.2f, 0.2f, 0.2f, 0,
                                    0.3f, 0.2f, 0, 0, 0, 0, 0.4f, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                    0, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0, 0, 0, 0, 0.4f, 0, 0, 0, 0, 0};

// Normalises in place; a zero or non-finite vector becomes the fallback (a tile at a pole, a heading
// along the normal).
void NormaliseOr(f32 v[3], const f32 fallback[3]) {
  if (!TryNormalise3(v)) Copy3(v, fallback);
}

struct sTileSize {
  f32 axes, frame;
};
// In each case axes is 0.005 times frame (0.0048 = 0.005 * 0.96), so change both together to keep
// the two frame functions in agreement. An army takes precedence over a facility, and with neither
// the army size applies.
sTileSize TileSize(const cUnit* army, const cFacility* facility) {
  if (army != nullptr || facility == nullptr) return {TILE_SIZE_ARMY, 1.0f};
  if (facility->m_nType == FACILITY_CITY) return {TILE_SIZE_CITY, 0.96f};
  if (facility->m_hParent != 0) return {TILE_SIZE_CHILD, 0.48f};
  return {TILE_SIZE_FACILITY, 0.8f};
}

// Stacked armies float above the surface by their stack key, a raised tile also by its eased height.
void LiftArmy(const cUnit* army, bool raised, f32 z13, f32 position[3]) {
  if (army == nullptr) return;
  const f32 z16 = z13 * 16.0f;
  // At zoom 0 a stack key of 1 scales the position by 1 + 1.5707963e-4 * 16, about 1.0025, which
  // is roughly one unit at radius 400.
  const f32 k = 1.0f + 1.5707963e-4f * z16 * (army->m_fStackKey + (raised ? army->m_fStackOffset : 0.0f));
  Scale3(position, k, position);
}

}  // namespace

f32 GetTileZoomFactor(f32 zoom) { return std::pow(1.3f, zoom); }

void ComputeTileAxes(u32, const cUnit* army, const cFacility* facility, bool raised, f32 position[3], f32 north[3],
                     f32 side[3], f32* scale) {
  const f32 z13 = GetTileZoomFactor(g_fCameraZoom);
  LiftArmy(army, raised, z13, position);
  // At (1, 0, 0) this gives side (0, -1, 0) and north (0, 0, 1). At the pole (0, 0, 1) the product
  // vanishes, so side becomes (1, 0, 0) and north follows as (0, -1, 0).
  Cross3(position, kAxis, side);
  NormaliseOr(side, kFallbackSide);
  Cross3(side, position, north);
  NormaliseOr(north, kFallbackNorth);
  const f32 e = z13 * TileSize(army, facility).axes;
  Scale3(north, e, north);
  Scale3(side, e, side);
  *scale = army != nullptr ? z13 * 0.0005f + 1.0f : 1.0f;
}

void ComputeTileFrame(i32, const cUnit* army, const cFacility* facility, bool raised, f32 position[3], f32 normal[3],
                      f32 side[3], f32 third[3], f32* scale) {
  const f32 z13 = GetTileZoomFactor(g_fCameraZoom);
  LiftArmy(army, raised, z13, position);
  Copy3(normal, position);
  NormaliseOr(normal, kAxis);
  Cross3(position, kAxis, side);
  NormaliseOr(side, kFallbackSide);
  // This is normal x side, the reverse of the order in ComputeTileAxes, so third points opposite
  // to north.
  Cross3(normal, side, third);
  const f32 m = z13 * TileSize(army, facility).frame;
  Scale3(normal, m, normal);
  Scale3(side, m, side);
  Scale3(third, m, third);
  *scale = army != nullptr ? z13 * 0.0005f + 1.0f : 1.0f;
}

bool IsPointInTile(u32 timeMs, const cUnit* army, const cFacility* facility, f32 x, f32 y) {
  const cEntity* e = army != nullptr ? static_cast<const cEntity*>(army) : facility;
  if (e == nullptr) return false;
  f32 p[3], n[3], s[3], scale;
  Copy3(p, e->m_afPosition);
  ComputeTileAxes(timeMs, army, facility, true, p, n, s, &scale);
  f32 corners[12];
  const f32 signs[4][2] = {{1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) corners[3 * i + j] = (p[j] + n[j] * signs[i][0] + s[j] * signs[i][1]) * 400.0f;
  f32 screen[8];
  ProjectWorldPointsToScreen(corners, screen, 4);
  // The point must lie strictly on the same side of all four edges. Points on an edge miss, and so
  // does every point when the projected corners run the other way round. NaN coordinates fail the
  // comparison as well.
  for (int i = 0; i < 4; ++i) {
    const f32* a = screen + 2 * i;
    const f32* b = screen + 2 * ((i + 1) % 4);
    if (!((y - a[1]) * (b[0] - a[0]) - (x - a[0]) * (b[1] - a[1]) < 0.0f)) return false;
  }
  return true;
}

f32 GetMaxAirRangeFade() {
  f32 m = 0.0f;
  for (const cPlayer& p : g_aPlayers) {
    if (p.m_fFighterRangeFade > m) m = p.m_fFighterRangeFade;
    if (p.m_fBomberRangeFade > m) m = p.m_fBomberRangeFade;
  }
  return m;
}

bool GetFacilityTileAlpha(const cFacility* f, f32* alpha, f32* secondAlpha) {
  *alpha = *secondAlpha = 0.0f;
  if (f == nullptr) return false;
  const f32 zoom = g_fCameraZoom;
  // Cities are opaque at any zoom, while airbases to nuclear bases fade out between zoom 1.5 and
  // 3.5. Other types stay at zero and are reported invisible unless highlighted.
  if (f->m_nType == FACILITY_CITY) {
    *alpha = *secondAlpha = 1.0f;
  } else if (f->m_nType >= FACILITY_AIRBASE && f->m_nType <= FACILITY_NUCLEAR_BASE) {
    if (f->m_hParent != 0) {
      *alpha = MapRangeClamped(zoom, 1.5f, 1.0f, 3.5f, 0.0f);
      *secondAlpha = MapRangeClamped(zoom, 1.5f, 0.4f, 3.5f, 0.0f);
    } else {
      *alpha = *secondAlpha = MapRangeClamped(zoom, 1.5f, 0.9f, 3.5f, 0.0f);
    }
  }
  if (f->m_nType == FACILITY_AIRBASE) {
    const f32 keep = 0.9f * GetMaxAirRangeFade();
    if (*alpha < keep) *alpha = keep;
    if (*secondAlpha < keep) *secondAlpha = keep;
  }
  // This comes last so that a highlight overrides the zoom fade and the airbase minimum.
  if (f->m_nFlagsA & ENTITY_A_HIGHLIGHT) {
    *alpha = *secondAlpha = 1.0f;
    return true;
  }
  return *alpha > 0.0f;
}

f32 ComputeTilePickRadius(f32 eyeHeight) {
  f32 r = 1.0f / eyeHeight;
  if (r > 0.002f) {
    // The cap of 0.052 is the peak of the curve below, so the radius never shrinks again as the
    // eye comes closer. It tops out at 0.052 - 0.05 * 0.05 * 10 = 0.027; an eye height of 100
    // gives 0.00936.
    const f32 m = r < 0.052f ? r : 0.052f;
    r = m - (m - 0.002f) * (m - 0.002f) * 10.0f;
  }
  return r;
}

// Each army is faded by the nearest army with a higher stack key. At the same spot its alpha is
// 0.3, and it is back to 1 from a distance of about 0.011. The topmost army stays opaque, and
// equal keys do not fade each other.
void FadeOverlappingTiles(i32 count, cUnit* const* armies) {
  for (i32 i = 0; i < count; ++i) {
    f32 a = 1.0f;
    for (i32 j = 0; j < count; ++j) {
      if (j == i || !(armies[j]->m_fStackKey > armies[i]->m_fStackKey)) continue;
      const f32 d = Dist3(armies[i]->m_afPosition, armies[j]->m_afPosition) * 63.661976f + 0.3f;
      if (d < a) a = d;
    }
    armies[i]->m_fTileAlpha = a;
  }
}

void GetTileDamageFlicker(u16 seed, f32 strength, i16 battle, f32* phase, f32* random, f32* flicker) {
  // The phase climbs from -1 to just under 4 over 8192 ms and restarts, while the flicker steps
  // through its table once a second and repeats after 64. The seed shifts both, so tiles with
  // different seeds need not flicker in step.
  const u32 now = g_GameClock.timeMs;
  *phase = f32((now - seed) % 8192u) * 0.00061035156f - 1.0f;
  *random = RandomFloat(0.0f, 1.0f);
  *flicker = kTileDamageFlicker[((u32(seed) + now) / 1000u) % 64u];
  if (strength < 0.03f && battle >= 0) *flicker = 1.0f;
}

void GetTickerWindow(const char* text, u32 timeMs, bool held, char out[5]) {
  out[0] = 0;
  if (text == nullptr) return;
  const u32 n = u32(std::strlen(text));
  // Short texts, the empty one included, are copied with their terminator; this also keeps the
  // modulo below from dividing by zero.
  if (n < 4) {
    std::memcpy(out, text, n + 1);
    return;
  }
  const u32 step = timeMs >> 8;
  if (held) {
    // The last window is held for twelve steps, 3072 ms, before the text starts over: "ABCDEF"
    // shows ABCD, BCDE, then CDEF for steps 2 to 13.
    const u32 i = step % (n + 8);
    const u32 s = i < n - 4 ? i : n - 4;
    std::memcpy(out, text + s, 4);
  } else {
    // The text wraps without a gap: "ABCDEF" at step 5 shows FABC.
    const u32 s = step % n;
    for (u32 k = 0; k < 4; ++k) out[k] = text[(s + k) % n];
  }
  out[4] = 0;
}

void DrawTickerText(const char* text, f32 x, f32 y, const f32 colour[4]) {
  char window[5];
  GetTickerWindow(text, g_GameClock.timeMs, false, window);
  view_links::QueueSmallLabel(window, x, y, colour);
}

void DrawTickerTextHeld(const char* text, f32 x, f32 y, const f32 colour[4]) {
  char window[5];
  GetTickerWindow(text, g_GameClock.timeMs, true, window);
  view_links::QueueSmallLabel(window, x, y, colour);
}

const char* FormatStrengthFactor(f32 f) {
  // The buffer is shared, so the next call overwrites the returned text. Digits are cut, not
  // rounded: 1.29 gives "1.2" and 2.0 gives "2".
  static char text[24];
  const i32 i = i32(f), t = i32(10.0f * f) - 10 * i;
  if (t != 0)
    std::snprintf(text, sizeof(text), "%d.%d", i, t);
  else
    std::snprintf(text, sizeof(text), "%d", i);
  return text;
}

void FormatInfoTagText(char* buffer, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, 50, format, args);
  va_end(args);
}

void BuildScaledFrameMatrix(f32 m[16], f32 scale, const f32 a[3], const f32 position[3], const f32 origin[3],
                            const f32 b[3], f32 positionScale) {
  f32 c[3];
  Cross3(a, b, c);
  NormaliseOr(c, kFallbackSide);
  for (int j = 0; j < 3; ++j) {
    m[j] = c[j] * scale;
    m[4 + j] = a[j] * scale;
    m[8 + j] = b[j] * scale;
    // The translation is relative to the origin point on the globe's surface, at radius 400.
    m[12 + j] = position[j] * positionScale - origin[j] * 400.0f;
  }
  m[3] = m[7] = m[11] = 0.0f;
  m[15] = 1.0f;
}

void GetTileFlagCell(i32 c, f32* fu, f32* fv, f32* fw) {
  if (c < 0) c = 0;
  // Pictures 0 to 15 are large cells, eight to a row; later ones are small cells, sixteen to a
  // row, starting at v 0.25. Picture 22 is small cell 6, at u 0.375 and v 0.25 before the inset.
  // The inset is taken off both sides of the width, keeping clear of neighbouring cells.
  if (c < 16) {
    *fu = f32(c % 8) * 0.125f + 0.00146484375f;
    *fv = f32(c / 8) * 0.125f + 0.00146484375f;
    *fw = 0.1220703125f;
  } else {
    const i32 d = c - 16;
    *fu = f32(d % 16) * 0.0625f + 0.00146484375f;
    *fv = f32(d / 16) * 0.0625f + 0.00146484375f + 0.25f;
    *fw = 0.0595703125f;
  }
}

i32 GetPlayerFlagPicture(u8 owner) {
  if (owner >= PLAYER_COUNT) return 22;  // no nation
  return i32(g_aPlayers[owner].m_nFlagPicture & 0xFFFFu);
}


void DrawProgressRing(const f32 centre[3], const f32 yAxis[3], const f32 xAxis[3], f32 progress, f32 alpha, u8,
                      bool remainingOnly, i32 layer) {
  static const f32 kSeg[8][4] = {{0, 1, 1, 1}, {1, 1, 1, 0}, {1, 0, 1, -1}, {1, -1, 0, -1},
                                 {0, -1, -1, -1}, {-1, -1, -1, 0}, {-1, 0, -1, 1}, {-1, 1, 0, 1}};
  cSpriteVertex v[8 * 18];
  const f32 ring[4] = {remainingOnly ? 0.0f : 1.0f, remainingOnly ? 0.0f : 0.8f, remainingOnly ? 0.0f : 0.8f, 1.0f};
  cGpuShaderResourceView* texture = cRenderStates::m_apSRViews[remainingOnly ? 0 : 17];
  for (int s = 0; s < 8; ++s) {
    // The segment's filled and remaining parts, each its own polygon of equal fill.
    i32 n = 0;
    // Each segment covers an eighth of the progress and n restarts with it. At progress 0.3,
    // segments 0 and 1 are filled, segment 2 is split and the rest remain.
    DrawRingSegment(kSeg[s][0], kSeg[s][1], kSeg[s][2], kSeg[s][3], v, &n, 1.0f, 0.0f, progress, 0.125f * f32(s), false,
                    remainingOnly, g_GameClock.timeMs);
    for (i32 first = 0; first + 9 <= n; first += 9) {
      // The red of a part's first vertex tells filled from remaining; the colour queued below is
      // built anew from that.
      const bool filled = v[first].m_vColour[0] > 0.5f;
      f32 points[9 * 3], uvs[9 * 2];
      for (int k = 0; k < 9; ++k) {
        const f32 px = v[first + k].m_vPosition[0], py = v[first + k].m_vPosition[1];
        for (int j = 0; j < 3; ++j) points[3 * k + j] = centre[j] * 1.00001f + xAxis[j] * px + yAxis[j] * py;
        uvs[2 * k] = (px + 1) / 2;
        uvs[2 * k + 1] = (py + 1) / 2;
      }
      const f32 fill = filled ? 1.0f : 0.0f;
      const f32 c[4] = {ring[0] * fill, ring[1] * fill, ring[2] * fill, alpha * 0.5f};
      // Three triangles of three points: each is queued as its own small polygon.
      for (int tri = 0; tri < 3; ++tri) QueuePolygon(points + 9 * tri, c, uvs + 6 * tri, 3, texture, false, 0, layer);
    }
  }
}
