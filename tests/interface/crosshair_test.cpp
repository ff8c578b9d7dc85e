// The globe cursor's crosshair as the quad queue draws it on the recording device: the black
// under-layer and the coloured cross flat on the globe, their arm lengths and widths, texture
// coordinates running from the centre to the arm ends, the blink and the glow square.
#include <cmath>
#include <cstring>
#include <vector>

#include "core/clocks.h"
#include "interface/globe_cursor.h"
#include "render/camera_control.h"
#include "render/cameras.h"
#include "render/colours.h"
#include "render/quad_queue.h"
#include "tests/render/render_device_fixture.h"

namespace {

constexpr i32 kShaft = 9, kGlow = 19;

class CrosshairTest : public cRenderDeviceTest {
 protected:
  void SetUp() override {
    cRenderDeviceTest::SetUp();
    if (g_pGlobeCam == nullptr) InitGlobeCamera();
    m_pOldShaft = cRenderStates::m_apSRViews[kShaft];
    m_pOldGlow = cRenderStates::m_apSRViews[kGlow];
    cRenderStates::m_apSRViews[kShaft] = m_pShaft = MakeView();
    cRenderStates::m_apSRViews[kGlow] = m_pGlow = MakeView();
    g_fCameraZoom = 2.0f;  // arms and widths scale by 1.5^2
    g_fFlicker = 0.5f;
    g_bCursorShown = g_bCursorShownByTutorial = 1;
  }
  void TearDown() override {
    cRenderStates::m_apSRViews[kShaft] = m_pOldShaft;
    cRenderStates::m_apSRViews[kGlow] = m_pOldGlow;
    g_RealClock = cClock{};
    g_fCameraZoom = 0.0f;
    InitQuadQueue();
    cRenderDeviceTest::TearDown();
  }
  // Draws the cursor at p with the real clock's bit 9 as given and returns pass 1's draws.
  std::vector<const sGpuRecordedCall*> Draw(const f32 p[3], bool bit9) {
    InitQuadQueue();
    g_RealClock.timeMs = bit9 ? 0x200u : 0x400u;
    DrawGlobeCursor(0, p[0], p[1], p[2], CURSOR_ACTION_NONE, false, false);
    m_pDevice->ClearRecordedCalls();
    FlushQuadQueue(0, 1);
    return Draws();
  }
  static std::vector<cSpriteVertex> Vertices(const sGpuRecordedCall* d) {
    std::vector<cSpriteVertex> v(d->m_aVertexBytes.size() / sizeof(cSpriteVertex));
    std::memcpy(v.data(), d->m_aVertexBytes.data(), v.size() * sizeof(cSpriteVertex));
    return v;
  }
  cGpuShaderResourceView *m_pShaft = nullptr, *m_pGlow = nullptr, *m_pOldShaft = nullptr, *m_pOldGlow = nullptr;
};

f32 Distance(const f32 a[3], const f32 b[3]) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

TEST_F(CrosshairTest, TwoCrossesFlatOnTheGlobeWithTheirArmsAndWidths) {
  const f32 p[3] = {0.6f, 0.0f, 0.8f};
  const f32 P[3] = {400 * p[0], 400 * p[1], 400 * p[2]};
  const f32 z = 2.25f;
  const auto draws = Draw(p, true);
  ASSERT_EQ(draws.size(), 2u) << "the crosses on the cursor layer, then the glow";
  EXPECT_EQ(draws[0]->m_State.m_apPSResources[0], m_pShaft);
  EXPECT_EQ(draws[1]->m_State.m_apPSResources[0], m_pGlow);
  const std::vector<cSpriteVertex> cross = Vertices(draws[0]);
  ASSERT_EQ(cross.size(), 8u * 6u) << "four arm quads for each of the two crosses";
  i32 black = 0, green = 0;
  for (const cSpriteVertex& v : cross) {
    const bool under = v.m_vColour[0] == 0.0f && v.m_vColour[1] == 0.0f && v.m_vColour[2] == 0.0f;
    black += under;
    if (!under) {
      ++green;
      for (int j = 0; j < 3; ++j) EXPECT_FLOAT_EQ(v.m_vColour[j], g_vFlickerGreen[j]);
    }
    EXPECT_EQ(v.m_vColour[3], 1.0f);
    // The under-layer: scale 1.2 and size 2; the coloured cross: scale 1 and size 1.
    const f32 arm = 0.012f * 400.0f * (under ? 1.2f : 1.0f) * z, half = 0.15f * (under ? 2.0f : 1.0f) * z;
    f32 d[3];
    for (int j = 0; j < 3; ++j) d[j] = v.m_vPosition[j] - P[j];
    EXPECT_NEAR(d[0] * p[0] + d[1] * p[1] + d[2] * p[2], 0.0f, 1e-3f) << "flat in the tangent plane";
    EXPECT_TRUE(v.m_vTexCoord[0] == 0.0f || v.m_vTexCoord[0] == 1.0f);
    ASSERT_TRUE(v.m_vTexCoord[1] == 0.0f || v.m_vTexCoord[1] == 1.0f);
    // v is 0 at the centre (half a width off P) and 1 at an arm's end.
    const f32 want = v.m_vTexCoord[1] == 0.0f ? half : std::sqrt(arm * arm + half * half);
    EXPECT_NEAR(Distance(v.m_vPosition, P), want, 1e-3f);
  }
  EXPECT_EQ(black, 24);
  EXPECT_EQ(green, 24);
  // The glow: the square P +- 2A +- 2B in green times (flicker x 0.03 + 0.07).
  const std::vector<cSpriteVertex> glow = Vertices(draws[1]);
  ASSERT_EQ(glow.size(), 6u);
  for (const cSpriteVertex& v : glow) {
    EXPECT_NEAR(Distance(v.m_vPosition, P), 2.0f * std::sqrt(2.0f) * 0.012f * 400.0f * z, 1e-2f);
    for (int j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(v.m_vColour[j], g_vFlickerGreen[j] * 0.085f);
  }
}

TEST_F(CrosshairTest, TheCrossBlinksBlackWithoutItsGlowAndAHiddenCursorQueuesNothing) {
  const f32 p[3] = {0.0f, -1.0f, 0.0f};
  const auto draws = Draw(p, false);
  ASSERT_EQ(draws.size(), 1u) << "no glow while bit 9 of the real clock is clear";
  for (const cSpriteVertex& v : Vertices(draws[0]))
    for (int j = 0; j < 3; ++j) EXPECT_EQ(v.m_vColour[j], 0.0f);
  g_bCursorShownByTutorial = 0;
  EXPECT_TRUE(Draw(p, true).empty());
}

}  // namespace
