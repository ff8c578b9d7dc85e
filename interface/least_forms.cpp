#include "interface/least_forms.h"

#include <algorithm>
#include <cmath>

#include "interface/selection.h"
#include "render/camera_control.h"
#include "world/facilities.h"
#include "world/units.h"
#include "core/shell_state.h"
#include "view/mini_renders.h"
#include "core/clocks.h"
#include <cstdio>
#include <cstring>


namespace {

f32 MapRangeClamped(f32 v, f32 a, f32 va, f32 b, f32 vb) {
  const f32 t = std::clamp((v - a) / (b - a), 0.0f, 1.0f);
  return va + (vb - va) * t;
}

// Half the side of a tile on the unit sphere; the world view's tiles grow with the zoom.
f32 TileHalfSize() { return 0.0016f * GetZoomScale(g_fCameraZoom); }

}  // namespace

bool IsPointInTile(u32, const cUnit* army, const cFacility* facility, f32 x, f32 y) {
  const cEntity* e = army ? static_cast<const cEntity*>(army) : facility;
  if (e == nullptr) return false;
  const f32* p = e->m_afPosition;
  // side = p x (0, 0, 1), north = side x p; near a pole any side will do.
  f32 side[3] = {p[1], -p[0], 0.0f};
  f32 len = std::sqrt(side[0] * side[0] + side[1] * side[1]);
  if (len < 1e-6f) {
    side[0] = 1.0f;
    side[1] = 0.0f;
    len = 1.0f;
  }
  const f32 s = TileHalfSize();
  for (f32& c : side) c *= s / len;
  const f32 north[3] = {side[1] * p[2] - side[2] * p[1], side[2] * p[0] - side[0] * p[2],
                        side[0] * p[1] - side[1] * p[0]};
  const f32 signs[4][2] = {{1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
  f32 c[4][2];
  for (i32 i = 0; i < 4; ++i) {
    f32 q[3];
    for (i32 k = 0; k < 3; ++k) q[k] = p[k] + signs[i][0] * north[k] + signs[i][1] * side[k];
    if (!ProjectGlobePointToNdc(c[i], q)) {
      // Off screen corners still bound the tile; a corner behind the eye does not.
      f32 w = 0;
      for (i32 k = 0; k < 3; ++k) w += 400.0f * q[k] * g_mViewProjection[k * 4 + 3];
      if (w + g_mViewProjection[15] <= 0.0f) return false;
    }
  }
  // Both windings count: the corners turn one way or the other with the camera's handedness.
  i32 neg = 0, pos = 0;
  for (i32 i = 0; i < 4; ++i) {
    const f32* a = c[i];
    const f32* b = c[(i + 1) & 3];
    const f32 cross = (y - a[1]) * (b[0] - a[0]) - (x - a[0]) * (b[1] - a[1]);
    if (cross < 0) ++neg;
    else if (cross > 0) ++pos;
  }
  return neg == 4 || pos == 4;
}

bool GetFacilityTileAlpha(const cFacility* f, f32* alpha, f32* secondAlpha) {
  f32 a = 0, b = 0;
  if (f->m_nType == FACILITY_CITY) {
    a = b = 1.0f;
  } else if (f->m_nType >= FACILITY_AIRBASE && f->m_nType <= FACILITY_NUCLEAR_BASE) {
    if (f->m_hParent != 0) {
      a = MapRangeClamped(g_fCameraZoom, 1.5f, 1.0f, 3.5f, 0.0f);
      b = MapRangeClamped(g_fCameraZoom, 1.5f, 0.4f, 3.5f, 0.0f);
    } else {
      a = b = MapRangeClamped(g_fCameraZoom, 1.5f, 0.9f, 3.5f, 0.0f);
    }
  }
  if (alpha) *alpha = a;
  if (secondAlpha) *secondAlpha = b;
  return a > 0.0f;
}

f32 ComputeTilePickRadius(f32 eyeHeight) {
  f32 r = 1.0f / eyeHeight;
  if (r > 0.002f) {
    const f32 m = std::min(r, 0.052f);
    r = m - (m - 0.002f) * (m - 0.002f) * 10.0f;
  }
  return r;
}

void FadeOverlappingTiles(i32 count, cUnit* const armies[]) {
  for (i32 i = 0; i < count; ++i) {
    f32 a = 1.0f;
    const f32* p = armies[i]->m_afPosition;
    for (i32 j = 0; j < count; ++j) {
      if (j == i || !(armies[j]->m_fStackKey > armies[i]->m_fStackKey)) continue;
      const f32* q = armies[j]->m_afPosition;
      const f32 d = std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                              (p[2] - q[2]) * (p[2] - q[2]));
      a = std::min(a, d * 63.661976f + 0.3f);
    }
    armies[i]->m_fTileAlpha = a;
  }
}

f32 GetNuclearBlinkPhase() { return f32(g_GameClock.timeMs % 1000u) * 0.001f; }


namespace {
cMiniRender s_aMiniRenders[MINI_RENDER_CAPACITY];
}
cMiniRender* AllocMiniRender() {
  for (cMiniRender& m : s_aMiniRenders) {
    if (m.inUse) continue;
    m = cMiniRender{};
    m.inUse = 1;
    m.particleChain = -1;
    ++g_nMiniRenderCount;
    return &m;
  }
  return nullptr;
}
void SetupPrototypeView(cMiniRender*, cUnit*) {}
void GrowPrototypeViewPriority(cMiniRender* view) {
  if (view != nullptr) ++view->targetCount;
}

cCloseupPanelMetrics GetCloseupPanelMetrics() {
  const f32 W = f32(g_nBackBufferWidth > 0 ? g_nBackBufferWidth : 1024);
  const f32 H = f32(g_nBackBufferHeight > 0 ? g_nBackBufferHeight : 768);
  // The close-up is 60 x 48, 75 x 60 or 90 x 72 pixels by the back buffer's area.
  const f32 area = W * H;
  const f32 vw = area < 1000000.0f ? 60.0f : area < 2000000.0f ? 75.0f : 90.0f;
  const f32 vh = vw * 0.8f;
  const f32 a = vw * 0.5f / W, b = vh * 0.5f / H, c = vw * 0.6f / W, d = vh * 0.6f / H;
  return {a, b, 1.4f * b, 2.4f * b, 0.4f * a, 0.4f * b, 1.8f * b, c, d, 2.35f * c, 2.35f * d};
}

static void FormatWithArg(char* out, u32 capacity, const char* text, const char* spec, const char* arg) {
  if (capacity == 0) return;
  out[0] = 0;
  if (text == nullptr) return;
  const char* at = std::strstr(text, spec);
  if (at == nullptr) {
    std::snprintf(out, capacity, "%s", text);
    return;
  }
  std::snprintf(out, capacity, "%.*s%s%s", i32(at - text), text, arg, at + 2);
}
void FormatTextWithString(char* out, u32 capacity, const char* text, const char* arg) {
  FormatWithArg(out, capacity, text, "%s", arg != nullptr ? arg : "");
}
void FormatTextWithInt(char* out, u32 capacity, const char* text, i32 arg) {
  char number[16];
  std::snprintf(number, sizeof(number), "%d", arg);
  FormatWithArg(out, capacity, text, "%d", number);
}

void ApplyShippingRequest(const f32[3], i32) {}
void RemoveUnitsFromShippingGroup(cUnit* const units[], i32 n) {
  for (i32 i = 0; i < n; ++i) units[i]->m_iShippingSlot = -1;
}
void LeaveShippingGroup(cUnit* unit) {
  if (unit != nullptr) unit->m_iShippingSlot = -1;
}
