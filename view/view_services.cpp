/*
 * Dims the tiles of armies that lie close beneath others in a stack; a request for an info tag is
 * accepted and draws nothing.
 */
#include "view/view_services.h"

#include <cmath>

#include "world/units.h"

// The info tags are not drawn yet: nothing is queued.
void DrawEntityInfoTag(i32, cUnit*, cFacility*, cMiniRender*, u8, f32, f32, f32, f32, const f32*, f32, i32, f32, f32,
                       f32, cGpuShaderResourceView*, u8, f32, u32) {}

void FadeOverlappingTiles(i32 count, cUnit* const* armies) {
  for (i32 i = 0; i < count; ++i) {
    cUnit* a = armies[i];
    f32 alpha = 1.0f;
    for (i32 j = 0; j < count; ++j) {
      const cUnit* b = armies[j];
      if (j == i || !(b->m_fStackKey > a->m_fStackKey)) continue;
      const f32 dx = a->m_afPosition[0] - b->m_afPosition[0], dy = a->m_afPosition[1] - b->m_afPosition[1],
                dz = a->m_afPosition[2] - b->m_afPosition[2];
      // Armies at the same point get 0.3, and the fade ends near a distance of 0.011, as 0.011 *
      // 63.66 + 0.3 is about 1.
      alpha = std::fmin(alpha, std::sqrt(dx * dx + dy * dy + dz * dz) * 63.661976f + 0.3f);
    }
    a->m_fTileAlpha = alpha;
  }
}
