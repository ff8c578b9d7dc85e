// Glow sprites and the flag sheet's cells.
#include "render/glow_sprites.h"

#include "render/colours.h"
#include "render/render_draw_local.h"
#include "render/shader_binders.h"

namespace {
// Parallel arrays: slot i of each array describes the same sprite, and slots from count upwards
// are stale. A sprite is therefore removed by lowering count, without clearing its data.
struct cGlowSprites {
  f32 position[GLOW_SPRITE_CAPACITY][3];
  f32 colour[GLOW_SPRITE_CAPACITY][4];
  f32 size[GLOW_SPRITE_CAPACITY];
  i32 type[GLOW_SPRITE_CAPACITY];
  i32 count;
};
cGlowSprites g_GlowSprites;
const f32 g_afGlowSpriteSize[4] = {1.0f, 0.8f, 2.0f, 1.5f};
constexpr i32 kTextureCursorGlow = 19;
constexpr i32 kTextureFontGlow2 = 23;
constexpr i32 kBatchVertexLimit = 988;
}  // namespace

void AddGlowSprite(const f32 position[3], const f32 colour[4], i32 type, f32 scale) {
  // A full queue drops the new sprite silently; those already queued stay.
  if (g_GlowSprites.count >= GLOW_SPRITE_CAPACITY) return;
  // An unknown type becomes 0, which keeps the size lookup in range and puts the sprite in the
  // first pass.
  const i32 t = (type >= 0 && type < 4) ? type : 0;
  const i32 i = g_GlowSprites.count++;
  for (int k = 0; k < 3; ++k) g_GlowSprites.position[i][k] = position[k];
  for (int k = 0; k < 4; ++k) g_GlowSprites.colour[i][k] = colour[k];
  g_GlowSprites.size[i] = g_afGlowSpriteSize[t] * scale;
  g_GlowSprites.type[i] = t;
}

i32 GetGlowSpriteCount() { return g_GlowSprites.count; }

void DiscardGlowSprites() { g_GlowSprites.count = 0; }

void RenderGlowSprites() {
  if (g_GlowSprites.count > 0 && render_draw::Ready()) {
    render_draw::BeginSpriteState(render_draw::BLEND_ADDITIVE, render_draw::DEPTH_TEST_NO_WRITE);
    const f32 h0 = render_draw::Scale800() * 0.1f;
    // Runs from 0.06 at flicker 0 to 0.1 at flicker 1, and below it scales alpha as well as
    // colour.
    const f32 shine = 0.06f + 0.04f * g_fFlicker;
    // Type 2 sprites wait for the second pass; types 0, 1 and 3 go in the first, so each pass
    // needs one texture and shader.
    for (int pass = 0; pass < 2; ++pass) {
      // Each pass's glow texture is computed by its shader; the texture stays bound for the whole
      // sprite shader, which stands in should the computed one be missing.
      render_draw::BindTexture(0, pass == 0 ? kTextureCursorGlow : kTextureFontGlow2);
      SetShader_SpritesGlow(pass == 1);
      render_draw::cSpriteBatch batch;
      for (i32 i = 0; i < g_GlowSprites.count; ++i) {
        const bool fontGlow = g_GlowSprites.type[i] == 2;
        if (fontGlow != (pass == 1)) continue;
        if (batch.Count() >= kBatchVertexLimit) batch.Draw();
        // Turns 0..1 screen coordinates with y down into clip space with y up: (0.25, 0.25)
        // becomes (-0.5, 0.5).
        const f32 X = 2.0f * g_GlowSprites.position[i][0] - 1.0f;
        const f32 Y = 1.0f - 2.0f * g_GlowSprites.position[i][1];
        const f32 z = g_GlowSprites.position[i][2];
        const f32 h = h0 * g_GlowSprites.size[i];
        f32 c[4];
        for (int k = 0; k < 4; ++k) c[k] = g_GlowSprites.colour[i][k] * shine;
        batch.Add(X - h, Y - h, z, c, 0.0f, 0.0f);
        batch.Add(X + h, Y + h, z, c, 1.0f, 1.0f);
        batch.Add(X + h, Y - h, z, c, 1.0f, 0.0f);
        batch.Add(X - h, Y - h, z, c, 0.0f, 0.0f);
        batch.Add(X - h, Y + h, z, c, 0.0f, 1.0f);
        batch.Add(X + h, Y + h, z, c, 1.0f, 1.0f);
      }
      batch.Draw();
    }
  }
  // Emptied even when nothing could be drawn, or sprites would pile up over frames.
  g_GlowSprites.count = 0;
}

// The first 16 cells are 1/8 of the sheet wide, eight to a row; later ones are 1/16 wide, sixteen
// to a row, starting at v 0.25. Index 35 gives k = 19, so column 3 of row 1. Each cell is inset by
// 1.5/1024 on every side, hence 125 instead of 128, which keeps filtering out of the neighbouring
// cells.
void GetFlagSheetUV(i32 index, f32* uLeft, f32* vTop, f32* uRight, f32* vBottom) {
  f32 width;
  if (index < 16) {
    const i32 i = index < 0 ? 0 : index;
    *uLeft = f32(i % 8) * 0.125f + 1.5f / 1024.0f;
    *vTop = f32(i / 8) * 0.125f + 1.5f / 1024.0f;
    width = 125.0f / 1024.0f;
  } else {
    const i32 k = index - 16;
    *uLeft = f32(k % 16) * 0.0625f + 1.5f / 1024.0f;
    *vTop = f32(k / 16) * 0.0625f + 257.5f / 1024.0f;
    width = 61.0f / 1024.0f;
  }
  *uRight = *uLeft + width;
  *vBottom = *vTop + width;
}
