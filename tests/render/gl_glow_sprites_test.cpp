// Pixel tests of the glow sprites on the GL backend, with the generated textures of the run folder: the
// shaders that compute the two glow textures give the texture generator's values at the texels' centres,
// and the sprites come out as drawn with the textures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gpu/gpu.h"
#include "render/colours.h"
#include "render/glow_sprites.h"
#include "render/globe_harness_local.h"
#include "render/render_draw_local.h"
#include "render/render_states.h"
#include "render/screen_passes.h"
#include "render/shader_binders.h"
#include "tests/render/gl_test_device.h"

namespace {

constexpr i32 kTextureCursorGlow = 19, kTextureFontGlow2 = 23;

struct sGlowCase {
  const char* name;
  i32 texture;
  bool fontGlow;
  f32 sharpness;  // the generator's glow(k)
};
const sGlowCase kGlows[] = {{"cursorglow", kTextureCursorGlow, false, 4.0f}, {"fontglow2", kTextureFontGlow2, true, 3.0f}};

// One quad over the whole 64 x 64 target with the texture's coordinates 0 to 1: each pixel on its texel.
const sGlowCase* s_pGlow;
bool s_bComputed;
void DrawWholeQuad() {
  render_draw::BeginSpriteState(render_draw::BLEND_NO_ALPHA, render_draw::DEPTH_NONE);
  render_draw::BindTexture(0, s_pGlow->texture);
  if (s_bComputed) SetShader_SpritesGlow(s_pGlow->fontGlow);
  static const f32 kWhite[4] = {1, 1, 1, 1};
  render_draw::cSpriteBatch batch;
  batch.Add(-1, -1, 0.5f, kWhite, 0, 1);
  batch.Add(1, 1, 0.5f, kWhite, 1, 0);
  batch.Add(1, -1, 0.5f, kWhite, 1, 1);
  batch.Add(-1, -1, 0.5f, kWhite, 0, 1);
  batch.Add(-1, 1, 0.5f, kWhite, 0, 0);
  batch.Add(1, 1, 0.5f, kWhite, 1, 0);
  batch.Draw();
}

// At each texel's centre the computed glow is the generator's formula and the texture's texel, within
// an 8-bit step (the texture carries half a step of dither); bright in the middle, nothing in the corners.
TEST(GlGlowSprites, ComputedGlowIsTheGeneratorsFormulaAtEveryTexel) {
  SKIP_WITHOUT_GL_AND_GLOBE_DATA();
  cGlobeHarness harness;
  ASSERT_TRUE(OpenGlobeHarness(harness, 64, 64));
  ASSERT_NE(cRenderStates::m_apPixelShaders[PS_SPRITES_GLOW_CURSOR], nullptr);
  ASSERT_NE(cRenderStates::m_apPixelShaders[PS_SPRITES_GLOW_FONT], nullptr);
  for (const sGlowCase& g : kGlows) {
    SCOPED_TRACE(g.name);
    s_pGlow = &g;
    s_bComputed = true;
    const std::vector<u8> computed = harness.DrawAloneOnBlack(DrawWholeQuad);
    s_bComputed = false;
    const std::vector<u8> textured = harness.DrawAloneOnBlack(DrawWholeQuad);
    f32 worst = 0.0f;
    for (u32 y = 0; y < 64; ++y)
      for (u32 x = 0; x < 64; ++x) {
        const f32 px = (x + 0.5f) / 64 * 2 - 1, py = (y + 0.5f) / 64 * 2 - 1;
        const f32 want = std::clamp(std::exp(-(px * px + py * py) * g.sharpness) - std::exp(-g.sharpness), 0.0f, 1.0f);
        for (int k = 0; k < 4; ++k) worst = std::max(worst, std::fabs(computed[(y * 64 + x) * 4 + k] / 255.0f - want));
      }
    EXPECT_LE(worst, 1.0f / 255.0f);
    EXPECT_LE(WorstChannelDifference(computed, textured, 4), 1);
    EXPECT_GT(computed[(32 * 64 + 32) * 4], 240);
    EXPECT_EQ(computed[0], 0);
  }
}

// The glow sprites of both passes (a cursor glow and a font glow, at the sizes the game draws them) come
// out as drawn with their textures, within the filtering of the texture's 8-bit texels.
TEST(GlGlowSprites, SpritesLookAsDrawnWithTheirTextures) {
  SKIP_WITHOUT_GL_AND_GLOBE_DATA();
  cGlobeHarness harness;
  ASSERT_TRUE(OpenGlobeHarness(harness, 256, 192));
  g_fFlicker = 1.0f;  // the sprites' shine at its most, 0.1: a colour of 10 draws the glow as it is
  auto sprites = [] {
    const f32 colour[4] = {10.0f, 7.0f, 4.0f, 10.0f};
    const f32 left[3] = {0.3f, 0.5f, 0.5f}, right[3] = {0.7f, 0.45f, 0.5f};
    AddGlowSprite(left, colour, 0, 1.0f);
    AddGlowSprite(right, colour, 2, 1.0f);
    RenderGlowSprites();
  };
  const std::vector<u8> computed = harness.DrawAloneOnBlack(sprites);
  cGpuPixelShader* kept[2] = {cRenderStates::m_apPixelShaders[PS_SPRITES_GLOW_CURSOR],
                              cRenderStates::m_apPixelShaders[PS_SPRITES_GLOW_FONT]};
  ASSERT_NE(kept[0], nullptr);
  ASSERT_NE(kept[1], nullptr);
  cRenderStates::m_apPixelShaders[PS_SPRITES_GLOW_CURSOR] = cRenderStates::m_apPixelShaders[PS_SPRITES];
  cRenderStates::m_apPixelShaders[PS_SPRITES_GLOW_FONT] = cRenderStates::m_apPixelShaders[PS_SPRITES];
  const std::vector<u8> textured = harness.DrawAloneOnBlack(sprites);
  cRenderStates::m_apPixelShaders[PS_SPRITES_GLOW_CURSOR] = kept[0];
  cRenderStates::m_apPixelShaders[PS_SPRITES_GLOW_FONT] = kept[1];
  i32 lit = 0;
  for (size_t i = 0; i < computed.size(); i += 4) lit += computed[i] > 8;
  EXPECT_GT(lit, 3000);
  EXPECT_LE(WorstChannelDifference(computed, textured, 4), 2);
}

}  // namespace
