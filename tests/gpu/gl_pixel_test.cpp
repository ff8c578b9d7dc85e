// Pixel tests of the GL backend on llvmpipe: the conventions that must keep Direct3D's behaviour
// (blending, depth, facing, y orientation, texture rows and formats, empty slots, orphaning).
#include "tests/gpu/gpu_fixture_local.h"

#include "platform/gpu/texture_loader.h"

using namespace gpu_test;

namespace {

// Draws small scenes through the GPU device into the fixture's target, reads pixels back and
// compares them with values worked out by hand. A pixel test clears, binds blend, depth and
// rasterizer states, then a shader, draws, and reads with row 0 at the top. Device state persists
// between draws, so a scene binds what it depends on. The device also counts errors, which most
// tests expect to be zero; the shader-pair test looks at those counts alone, and the copy test
// also provokes refusals.
const f32 kBackground[4] = {0.2f, 0.4f, 0.6f, 1.0f};
// With alpha 0.5, the source and inverse-source factors are both 0.5: red gives 1 * 0.5 + 0.2 *
// 0.5 = 0.6, green 0.4 * 0.5 = 0.2.
const f32 kHalfRed[4] = {1.0f, 0.0f, 0.0f, 0.5f};

struct sBlendCase {
  const char* name;
  // The address of the shared state pointer, which is read only when the state is bound.
  cGpuBlendState** state;
  f32 expected[4];
};

}  // namespace

class GlBlendTest : public cGlPixelTest {};

TEST_F(GlBlendTest, QuadOverKnownBackgroundBlendsAsEachStateSays) {
  // Results are clamped to 0..1: additive red is 1 + 0.2, stored as 1, while green and blue keep
  // the background's 0.4 and 0.6. The no-alpha state adds the alphas, 0.5 + 1, which also ends at
  // 1. Max takes the larger value per colour channel.
  const sBlendCase cases[] = {
      // src alpha / inverse src alpha on colour; alpha keeps the destination's
      {"with alpha", &cRenderStates::m_pBlendStateWithAlpha, {0.6f, 0.2f, 0.3f, 1.0f}},
      {"no alpha", &cRenderStates::m_pBlendStateNoAlpha, {1.0f, 0.0f, 0.0f, 1.0f}},
      {"additive", &cRenderStates::m_pBlendStateAdditive, {1.0f, 0.4f, 0.6f, 0.5f}},
      {"black", &cRenderStates::m_pBlendStateBlack, {0.0f, 0.0f, 0.0f, 0.0f}},
      {"max", &cRenderStates::m_pBlendStateMax, {1.0f, 0.4f, 0.6f, 0.0f}},
  };
  for (const sBlendCase& c : cases) {
    SCOPED_TRACE(c.name);
    Clear(kBackground[0], kBackground[1], kBackground[2], kBackground[3]);
    const f32 factor[4] = {0, 0, 0, 0};
    // The all-ones sample mask lets the draw reach every sample; a cleared bit would suppress its
    // sample.
    m_pDevice->OMSetBlendState(*c.state, factor, 0xFFFFFFFFu);
    m_pDevice->OMSetDepthStencilState(cRenderStates::m_pDepthStencilState_NoZTest, 0);
    m_pDevice->RSSetState(cRenderStates::m_pRasterizerStateSolid);
    // 36 bytes are nine floats: three for position, four for colour and two more. Tests that build
    // their own vertices for this shader rely on that stride.
    EXPECT_EQ(SetShader_Clear(), 36u);
    // The rectangle spans the middle half of the target in both directions, so pixel (16, 16)
    // shows the blend and pixel (1, 1) must still show the background.
    DrawRect(-0.5f, -0.5f, 0.5f, 0.5f, 0.5f, kHalfRed);
    EXPECT_PIXEL_NEAR(Pixel(16, 16), c.expected[0], c.expected[1], c.expected[2], c.expected[3]);
    EXPECT_PIXEL_NEAR(Pixel(1, 1), kBackground[0], kBackground[1], kBackground[2], kBackground[3]);
  }
  EXPECT_EQ(m_pDevice->TotalErrorCount(), 0u) << GpuErrorName(m_pDevice->LastError());
}

class GlDepthTest : public cGlPixelTest {};

TEST_F(GlDepthTest, LessEqualPassesAtEqualDepthAndNoWriteKeepsDepth) {
  const f32 red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1}, blue[4] = {0, 0, 1, 1};
  // One full-target draw; a case makes two in order, and the pixel tells whether the second got
  // past the depth the first left.
  struct sStep {
    cGpuDepthStencilState** state;
    f32 z;
    const f32* colour;
  };
  // In the third case blue at 0.3 writes no depth, so green at 0.9 still passes against the
  // cleared value. Had blue stored 0.3, green would fail and the pixel would stay blue.
  struct sCase {
    const char* name;
    sStep first, second;
    const f32* expected;
  } cases[] = {
      {"equal depth passes less-equal", {&cRenderStates::m_pDepthStencilState, 0.5f, red}, {&cRenderStates::m_pDepthStencilState, 0.5f, green}, green},
      {"farther fails", {&cRenderStates::m_pDepthStencilState, 0.5f, red}, {&cRenderStates::m_pDepthStencilState, 0.6f, green}, red},
      {"no write keeps the cleared depth", {&cRenderStates::m_pDepthStencilState_ZTestButNoZWrite, 0.3f, blue}, {&cRenderStates::m_pDepthStencilState, 0.9f, green}, green},
      {"no write still tests", {&cRenderStates::m_pDepthStencilState, 0.3f, red}, {&cRenderStates::m_pDepthStencilState_ZTestButNoZWrite, 0.5f, blue}, red},
      {"no test draws behind", {&cRenderStates::m_pDepthStencilState, 0.3f, red}, {&cRenderStates::m_pDepthStencilState_NoZTest, 0.9f, blue}, blue},
      // Depth runs 0..1: a negative depth lies before the near plane and is clipped.
      {"negative depth is clipped", {&cRenderStates::m_pDepthStencilState_NoZTest, 0.5f, red}, {&cRenderStates::m_pDepthStencilState_NoZTest, -0.5f, blue}, red},
  };
  const f32 factor[4] = {0, 0, 0, 0};
  for (const sCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The clear has to reset depth as well as colour: an earlier case leaves 0.5 behind, against
    // which green at 0.9 would fail.
    Clear(0, 0, 0, 1);
    m_pDevice->OMSetBlendState(cRenderStates::m_pBlendStateNoAlpha, factor, 0xFFFFFFFFu);
    m_pDevice->RSSetState(cRenderStates::m_pRasterizerStateSolid);
    SetShader_Clear();
    for (const sStep* s : {&c.first, &c.second}) {
      // Only the depth state changes between the two draws; the blend state, rasterizer state and
      // shader bound above stay in force.
      m_pDevice->OMSetDepthStencilState(*s->state, 0);
      DrawRect(-1, -1, 1, 1, s->z, s->colour);
    }
    EXPECT_PIXEL_NEAR(Pixel(8, 8), c.expected[0], c.expected[1], c.expected[2], 1.0f);
  }
  EXPECT_EQ(m_pDevice->TotalErrorCount(), 0u) << GpuErrorName(m_pDevice->LastError());
}

// Clears between draws reach their own targets only: the bound colour or depth alone, or a target that
// is not bound without disturbing the bound ones.
TEST_F(GlDepthTest, ClearsBetweenDrawsReachTheirOwnTargetsOnly) {
  const f32 red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1}, blue[4] = {0, 0, 1, 1}, white[4] = {1, 1, 1, 1};
  sGpuTexture2DDesc d;
  d.m_nWidth = d.m_nHeight = kSize;
  d.m_eFormat = GPU_FORMAT_R8G8B8A8_UNORM;
  d.m_nBindFlags = GPU_BIND_RENDER_TARGET | GPU_BIND_SHADER_RESOURCE;
  cGpuTexture2D* other = nullptr;
  cGpuRenderTargetView* otherView = nullptr;
  ASSERT_EQ(m_pDevice->CreateTexture2D(d, nullptr, &other), GPU_OK);
  ASSERT_EQ(m_pDevice->CreateRenderTargetView(other, &otherView), GPU_OK);
  const f32 factor[4] = {0, 0, 0, 0};
  Clear(0, 0, 0, 1);
  m_pDevice->OMSetBlendState(cRenderStates::m_pBlendStateNoAlpha, factor, 0xFFFFFFFFu);
  m_pDevice->RSSetState(cRenderStates::m_pRasterizerStateSolid);
  m_pDevice->OMSetDepthStencilState(cRenderStates::m_pDepthStencilState, 0);
  SetShader_Clear();
  DrawRect(-1, -1, 1, 1, 0.5f, red);
  // Clearing an unbound target must leave the bound pair in place. Depth is still 0.5, so the blue
  // at 0.7 fails and red stays.
  m_pDevice->ClearRenderTargetView(otherView, green);  // not bound
  DrawRect(-1, -1, 1, 1, 0.7f, blue);                  // behind the red
  EXPECT_PIXEL_NEAR(Pixel(8, 8), 1, 0, 0, 1);
  m_pDevice->ClearDepthStencilView(m_pDSV, GPU_CLEAR_DEPTH, 1.0f, 0);  // the bound depth, colour kept
  EXPECT_PIXEL_NEAR(Pixel(8, 8), 1, 0, 0, 1);
  // The same blue rectangle passes now, because depth went back to 1.0, and it stores 0.7 for the
  // next check.
  DrawRect(-1, -1, 1, 1, 0.7f, blue);
  EXPECT_PIXEL_NEAR(Pixel(8, 8), 0, 0, 1, 1);
  m_pDevice->ClearRenderTargetView(m_pRTV, white);  // the bound colour, depth kept at 0.7
  // Green at 0.8 fails against the stored 0.7, so white remains. If the colour clear had touched
  // depth too, the pixel would be green.
  DrawRect(-1, -1, 1, 1, 0.8f, green);
  EXPECT_PIXEL_NEAR(Pixel(8, 8), 1, 1, 1, 1);
  u8 p[4] = {};
  // The other texture must still hold its green clear: blue here would mean that a later draw had
  // gone to it instead of the bound target.
  ASSERT_TRUE(m_pDevice->ReadPixels(otherView, 8, 8, 1, 1, p));
  EXPECT_EQ(p[0], 0);
  EXPECT_EQ(p[1], 255);
  EXPECT_EQ(p[2], 0);
  otherView->Release();
  other->Release();
  EXPECT_EQ(m_pDevice->TotalErrorCount(), 0u) << GpuErrorName(m_pDevice->LastError());
}

class GlCullTest : public cGlPixelTest {};

// The triangle covers the lower left half of the target: bottom left, top left, bottom right in
// clip space is clockwise on the screen, whose row 0 is the top.
TEST_F(GlCullTest, ClockwiseTriangleDrawnCounterClockwiseCulledAndYUp) {
  const f32 a[2] = {-1, -1}, b[2] = {-1, 1}, c[2] = {1, -1};
  struct sCase {
    const char* name;
    bool clockwise;
    cGpuRasterizerState** state;
    bool drawn;
  } cases[] = {
      {"clockwise, back faces culled", true, &cRenderStates::m_pRasterizerStateSolid, true},
      {"counter-clockwise, back faces culled", false, &cRenderStates::m_pRasterizerStateSolid, false},
      {"counter-clockwise, no culling", false, &cRenderStates::m_pRasterizerStateSolid_NoBackfaceCulling, true},
  };
  const f32 factor[4] = {0, 0, 0, 0};
  for (const sCase& cs : cases) {
    SCOPED_TRACE(cs.name);
    Clear(0, 0, 0, 1);
    m_pDevice->OMSetBlendState(cRenderStates::m_pBlendStateNoAlpha, factor, 0xFFFFFFFFu);
    m_pDevice->OMSetDepthStencilState(cRenderStates::m_pDepthStencilState_NoZTest, 0);
    m_pDevice->RSSetState(*cs.state);
    SetShader_Clear();
    // Swapping the last two corners reverses the winding but covers the same pixels, so any
    // difference in the result comes from culling alone.
    const f32* order[3] = {a, cs.clockwise ? b : c, cs.clockwise ? c : b};
    std::vector<f32> v;
    for (const f32* p : order) v.insert(v.end(), {p[0], p[1], 0.5f, 1, 1, 1, 1, 0, 0});
    DrawVertices(v, 36, GPU_TOPOLOGY_TRIANGLE_LIST);
    const f32 lit = cs.drawn ? 1.0f : 0.0f;
    EXPECT_PIXEL_NEAR(Pixel(3, kSize - 4), lit, lit, lit, 1.0f);  // near the bottom left: inside
    EXPECT_PIXEL_NEAR(Pixel(kSize - 4, 3), 0, 0, 0, 1.0f);        // near the top right: outside
  }
}

// Texture files written by the test: rows, formats and the empty slot.
class GlTextureTest : public cGlPixelTest {
 protected:
  // Has to match the folder name used in SetUp, so that the textures loaded are the ones written
  // there.
  const char* TextureFolderName() override { return "textures-fixture"; }
  void SetUp() override {
    const std::string folder = TempFolder("textures-fixture");
    // 2 x 2: top row red, green; bottom row blue, white.
    WriteFile(folder + "/textures/whitepixel.bmp", MakeBmp24(2, 2, {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}));
    // The last texel has alpha 128 and the others 255, so a loader that dropped alpha would show
    // up in the bottom right corner.
    WriteFile(folder + "/textures/urban.dds",
              MakeDds(2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128}, false, 0));
    // SNORM: +64/127, -1, 0, +1 in the four channels of every texel.
    std::vector<u8> snorm;
    // As a signed byte 0x81 is -127, and -127 / 127 is exactly -1.
    for (int i = 0; i < 4; ++i) snorm.insert(snorm.end(), {64, 0x81, 0, 127});
    // The last argument selects the format: 31 loads as GPU_FORMAT_R8G8B8A8_SNORM, and 63 below as
    // GPU_FORMAT_R8_SNORM with one byte per texel.
    WriteFile(folder + "/textures/normalmapmountains.dds", MakeDds(2, 2, snorm, true, 31));
    WriteFile(folder + "/textures/land.dds", MakeDds(2, 2, {64, 64, 64, 64}, true, 63));
    // Runs last because the base set-up loads the textures, so the files must already be on disk.
    cGlPixelTest::SetUp();
  }
  // Draws a view (or none) over the whole target with point sampling.
  void DrawTexture(cGpuShaderResourceView* view) {
    // With a destination alpha of 1, a texel alpha of 128/255 would clamp to 1 and be lost. The
    // white colour also differs from the transparent black expected of an empty slot, so a draw
    // that did nothing cannot pass for one.
    Clear(1, 1, 1, 0);  // no-alpha blending adds the destination's alpha
    const f32 factor[4] = {0, 0, 0, 0};
    m_pDevice->OMSetBlendState(cRenderStates::m_pBlendStateNoAlpha, factor, 0xFFFFFFFFu);
    m_pDevice->OMSetDepthStencilState(cRenderStates::m_pDepthStencilState_NoZTest, 0);
    m_pDevice->RSSetState(cRenderStates::m_pRasterizerStateSolid);
    // Point sampling gives four flat quadrants from a 2 x 2 texture; filtering would mix
    // neighbouring texels into the pixels read.
    m_pDevice->PSSetSamplers(0, 1, &cRenderStates::m_pSamplerState_PointSample);
    // The call takes an array of views, here of one. A null view still has to be bound, or the
    // slot would keep the texture of an earlier draw.
    m_pDevice->PSSetShaderResources(0, 1, &view);
    SetShader_Copy();
    const f32 white[4] = {1, 1, 1, 1};
    DrawRect(-1, -1, 1, 1, 0.5f, white);
  }
};

TEST_F(GlTextureTest, BottomUpBmpAndRgbaDdsPutTheirTopRowAtVZero) {
  // The index picks the slot: 0 is the BMP and 3 the DDS written in SetUp. An image loaded upside
  // down would show blue at the top left instead of red. The 24-bit BMP stores no alpha, so it
  // reads as 1.
  struct sCase {
    i32 index;
    f32 topLeft[4], topRight[4], bottomLeft[4], bottomRight[4];
  } cases[] = {
      {0, {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}},
      {3, {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 128 / 255.0f}},
  };
  for (const sCase& c : cases) {
    SCOPED_TRACE(g_apszTextureFiles[c.index]);
    // Stops here on a failed load, since drawing a null view would only report misleading colours.
    ASSERT_NE(cRenderStates::m_apSRViews[c.index], nullptr);
    DrawTexture(cRenderStates::m_apSRViews[c.index]);
    EXPECT_PIXEL_NEAR(Pixel(4, 4), c.topLeft[0], c.topLeft[1], c.topLeft[2], c.topLeft[3]);
    EXPECT_PIXEL_NEAR(Pixel(kSize - 4, 4), c.topRight[0], c.topRight[1], c.topRight[2], c.topRight[3]);
    EXPECT_PIXEL_NEAR(Pixel(4, kSize - 4), c.bottomLeft[0], c.bottomLeft[1], c.bottomLeft[2], c.bottomLeft[3]);
    EXPECT_PIXEL_NEAR(Pixel(kSize - 4, kSize - 4), c.bottomRight[0], c.bottomRight[1], c.bottomRight[2], c.bottomRight[3]);
  }
}

TEST_F(GlTextureTest, SnormTexturesSampleSignedValues) {
  // Drawn to an 8-bit target, negative values clamp to 0; 64/127 shows as about 0.504.
  ASSERT_NE(cRenderStates::m_apSRViews[27], nullptr);
  // The format matters to the pixel below: read as unsigned, 64 would give 64/255, about 0.251,
  // and 0x81 would give about 0.506 instead of a negative value that clamps to 0.
  EXPECT_EQ(cRenderStates::m_apTextures[27]->m_Desc.m_eFormat, GPU_FORMAT_R8G8B8A8_SNORM);
  DrawTexture(cRenderStates::m_apSRViews[27]);
  EXPECT_PIXEL_NEAR(Pixel(8, 8), 64 / 127.0f, 0, 0, 1);
  ASSERT_NE(cRenderStates::m_apSRViews[38], nullptr);
  EXPECT_EQ(cRenderStates::m_apTextures[38]->m_Desc.m_eFormat, GPU_FORMAT_R8_SNORM);
  DrawTexture(cRenderStates::m_apSRViews[38]);
  EXPECT_PIXEL_NEAR(Pixel(8, 8), 64 / 127.0f, 0, 0, 1);  // one channel: green and blue 0, alpha 1
}

TEST_F(GlTextureTest, EmptySlotAndMissingFileSampleTransparentBlack) {
  EXPECT_EQ(cRenderStates::m_apSRViews[31], nullptr);  // font.dds was not written
  DrawTexture(cRenderStates::m_apSRViews[31]);
  EXPECT_PIXEL_NEAR(Pixel(8, 8), 0, 0, 0, 0);
  // Sampling an empty slot is ordinary use, so it must not count as a device error.
  EXPECT_EQ(m_pDevice->TotalErrorCount(), 0u) << GpuErrorName(m_pDevice->LastError());
}

class GlRingTest : public cGlPixelTest {};

// A ring that wraps within a frame refills a buffer an earlier draw used: that draw keeps what it had.
TEST_F(GlRingTest, SlotRefilledWithinAFrameKeepsTheFirstDrawsColour) {
  const f32 factor[4] = {0, 0, 0, 0};
  Clear(0, 0, 0, 1);
  m_pDevice->OMSetBlendState(cRenderStates::m_pBlendStateNoAlpha, factor, 0xFFFFFFFFu);
  m_pDevice->OMSetDepthStencilState(cRenderStates::m_pDepthStencilState_NoZTest, 0);
  m_pDevice->RSSetState(cRenderStates::m_pRasterizerStateSolid_NoBackfaceCulling);
  const u32 stride = SetShader_Sprites();
  // Puts the rings back at their start, so that the first GetNext() below hands out slot 0.
  ResetVertexBufferRings();
  // Fills a ring buffer with one full-height quad from x0 to x1 and draws it. The ASSERT inside
  // needs a void return type and, when it fails, leaves only this lambda, not the test.
  auto drawQuad = [&](cGpuBuffer* b, f32 x0, f32 x1, const f32 c[4]) {
    f32* v = (f32*)MapRingBuffer(b);
    ASSERT_NE(v, nullptr);
    const f32 xy[6][2] = {{x0, 1}, {x1, 1}, {x0, -1}, {x1, 1}, {x1, -1}, {x0, -1}};
    for (int i = 0; i < 6; ++i) {
      const f32 vert[10] = {xy[i][0], xy[i][1], 0.5f, c[0], c[1], c[2], c[3], 0, 0, 0};
      // Vertices are ten floats apart, 40 bytes, which has to agree with the stride
      // SetShader_Sprites returned.
      std::memcpy(v + i * 10, vert, sizeof(vert));
    }
    // Unmapping comes before the draw, because the GPU must not read a buffer that is still
    // mapped.
    UnmapRingBuffer(b);
    const u32 offset = 0;
    m_pDevice->IASetVertexBuffers(0, 1, &b, &stride, &offset);
    m_pDevice->IASetPrimitiveTopology(GPU_TOPOLOGY_TRIANGLE_LIST);
    m_pDevice->Draw(6, 0);
  };
  // A white texture, so that the sprite shader shows the vertex colour.
  cGpuTexture2D* white = nullptr;
  cGpuShaderResourceView* whiteView = nullptr;
  sGpuTexture2DDesc d;
  d.m_nWidth = d.m_nHeight = 1;
  const u8 px[4] = {255, 255, 255, 255};
  // The second value is the row pitch: one texel of four bytes.
  sGpuSubresourceData init{px, 4};
  ASSERT_EQ(m_pDevice->CreateTexture2D(d, &init, &white), GPU_OK);
  ASSERT_EQ(m_pDevice->CreateShaderResourceView(white, &whiteView), GPU_OK);
  m_pDevice->PSSetShaderResources(0, 1, &whiteView);
  const f32 red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
  cGpuBuffer* first = g_vbQuadRing.GetNext();
  drawQuad(first, -1, 0, red);
  // The first call took slot 0 and this loop takes the remaining kSlots - 1, so the next call
  // comes round again. With three slots the order would be 0, 1, 2, 0.
  for (u32 i = 1; i < g_vbQuadRing.kSlots; ++i) g_vbQuadRing.GetNext();
  cGpuBuffer* again = g_vbQuadRing.GetNext();
  ASSERT_EQ(again, first);  // the ring wrapped to slot 0
  drawQuad(again, 0, 1, green);
  // Both draws used the same buffer. Had the refill overwritten storage the first draw still
  // needed, that draw would show the green quad on the right, and the left half would stay black.
  EXPECT_PIXEL_NEAR(Pixel(4, 16), 1, 0, 0, 1);
  EXPECT_PIXEL_NEAR(Pixel(kSize - 4, 16), 0, 1, 0, 1);
  whiteView->Release();
  white->Release();
  EXPECT_EQ(m_pDevice->TotalErrorCount(), 0u) << GpuErrorName(m_pDevice->LastError());
}

class GlShaderPairTest : public cGlPixelTest {};

// Every pair a binder binds links (the varyings of its two stages agree) and its constant blocks fit
// the ring buffers that feed them.
TEST_F(GlShaderPairTest, EveryBinderPairLinksAndItsLayoutFeedsItsInputs) {
  struct sBinder {
    const char* name;
    // A plain function pointer carries no default arguments, so binders that take parameters are
    // wrapped in lambdas without captures. A binder is covered only if it has an entry in this
    // table.
    u32 (*bind)();
  } binders[] = {
      {"Sprites", SetShader_Sprites}, {"Sprites3d", SetShader_Sprites3d}, {"Sprites3d glow", SetShader_Sprites3dGlow},
      {"SpritesHUD", SetShader_SpritesHUD},
      {"SpritesBW", SetShader_SpritesBW}, {"Guide", SetShader_Guide}, {"Copy", SetShader_Copy},
      {"Clear", SetShader_Clear}, {"GammaCorrection", [] { return SetShader_GammaCorrection(); }},
      {"GammaCorrection at 1", [] { return SetShader_GammaCorrection(true); }},
      {"BlendToColour", SetShader_BlendToColour}, {"Moon", SetShader_Moon}, {"Land", SetShader_Land},
      {"Water", SetShader_Water}, {"Clouds", [] { return SetShader_Clouds(false); }},
      {"Clouds zoomed out", [] { return SetShader_Clouds(true); }},
      {"CloudsHigh", [] { return SetShader_CloudsHigh(false); }},
      {"CloudsHigh zoomed out", [] { return SetShader_CloudsHigh(true); }},
      {"Clouds below the polar band", [] { return SetShader_Clouds(false, false); }},
      {"Clouds zoomed out below the polar band", [] { return SetShader_Clouds(true, false); }},
      {"CloudsHigh below the polar band", [] { return SetShader_CloudsHigh(false, false); }},
      {"CloudsHigh zoomed out below the polar band", [] { return SetShader_CloudsHigh(true, false); }},
      {"Atmosphere", SetShader_Atmosphere}, {"Lines2d", SetShader_Lines2d}, {"Lines3d", SetShader_Lines3d},
      {"Atmosphere inside the limb", [] { return SetShader_Atmosphere(ATMOSPHERE_INSIDE_LIMB); }},
      {"Atmosphere outside the limb", [] { return SetShader_Atmosphere(ATMOSPHERE_OUTSIDE_LIMB); }},
      {"Sprites cursor glow", [] { return SetShader_SpritesGlow(false); }},
      {"Sprites font glow", [] { return SetShader_SpritesGlow(true); }},
      {"Units", SetShader_Units}, {"ShadingDiffuse", SetShader_ShadingDiffuse}, {"TilesBatch", SetShader_TilesBatch},
      {"TilesBatch one cell", SetShader_TilesBatchOneCell},
      {"TilesFlagOnlyBatch", SetShader_TilesFlagOnlyBatch}, {"TilesFacilityBatch", SetShader_TilesFacilityBatch},
      {"TileGlow", SetShader_TileGlow}, {"TilesShadowBatch", SetShader_TilesShadowBatch},
      {"FlagGlobesBatch", SetShader_FlagGlobesBatch},
  };
  // The largest ring buffer of every slot a shader of the game reads.
  // 2560 bytes, and in slot 1 the tile batches' parameters (1040 bytes: the facility tiles').
  cGpuBuffer* vsConstants[2] = {g_cbTilesFacilityInstances.GetNext(), g_cbTilesFacilityParams.GetNext()};
  cGpuBuffer* psConstants[2] = {g_cbQuadTileItems.GetNext(), g_cbFrame.GetNext()};  // 1536 bytes: the tags' tile items
  // One set of buffers serves all the pairs, so a slot needs the largest block that a pair
  // declares for it; otherwise GPU_ERROR_CONSTANT_BUFFER_SMALL is counted. Their contents don't
  // matter, as no pixel is read.
  m_pDevice->VSSetConstantBuffers(0, 2, vsConstants);
  m_pDevice->PSSetConstantBuffers(0, 2, psConstants);
  sGpuBufferDesc big;
  // Room for three vertices of up to 48 bytes. A binder with a larger stride would make the draw
  // read past the end, so this must grow with the largest vertex.
  big.m_nByteWidth = 48 * 3;
  big.m_eUsage = GPU_USAGE_DYNAMIC;
  big.m_nBindFlags = GPU_BIND_VERTEX_BUFFER;
  big.m_nCpuAccess = GPU_CPU_ACCESS_WRITE;
  cGpuBuffer* vb = nullptr;
  ASSERT_EQ(m_pDevice->CreateBuffer(big, nullptr, &vb), GPU_OK);
  const u32 offset = 0;
  for (const sBinder& b : binders) {
    SCOPED_TRACE(b.name);
    // Resets the counts so that an error below belongs to this binder and not to an earlier one.
    m_pDevice->ClearErrors();
    const u32 stride = b.bind();
    EXPECT_NE(m_pDevice->State().m_pVS, nullptr);
    EXPECT_NE(m_pDevice->State().m_pPS, nullptr);
    m_pDevice->IASetVertexBuffers(0, 1, &vb, &stride, &offset);
    m_pDevice->IASetPrimitiveTopology(GPU_TOPOLOGY_TRIANGLE_LIST);
    // The draw brings both stages, the input layout and the constant buffers together, so the
    // counts are read only after it.
    m_pDevice->Draw(3, 0);
    for (eGpuError e : {GPU_ERROR_PROGRAM_LINK, GPU_ERROR_DRAW_LAYOUT_MISMATCH, GPU_ERROR_LAYOUT_PAST_STRIDE,
                        GPU_ERROR_CONSTANT_BUFFER_SMALL, GPU_ERROR_GL}) {
      EXPECT_EQ(m_pDevice->ErrorCount(e), 0u) << GpuErrorName(e);
    }
  }
  vb->Release();
}

class GlDrawKindsTest : public cGlPixelTest {};

// Indexed draws (16- and 32-bit indices with a base vertex), line lists and a viewport whose origin
// is the top left all land on the pixels they should.
TEST_F(GlDrawKindsTest, IndexedLineAndViewportDrawsReachTheirPixels) {
  const f32 factor[4] = {0, 0, 0, 0};
  // Bound again for each scene. Back faces are not culled, so the winding of the vertices plays no
  // part in these results.
  auto states = [&] {
    m_pDevice->OMSetBlendState(cRenderStates::m_pBlendStateNoAlpha, factor, 0xFFFFFFFFu);
    m_pDevice->OMSetDepthStencilState(cRenderStates::m_pDepthStencilState_NoZTest, 0);
    m_pDevice->RSSetState(cRenderStates::m_pRasterizerStateSolid_NoBackfaceCulling);
    SetShader_Clear();
  };
  // Two unused vertices, then the four corners of the right half in green.
  std::vector<f32> v;
  // These red vertices sit at the origin. If the base vertex were ignored, the indices would start
  // with them, the triangles would miss row 16 on the right, and that pixel would stay black.
  for (int i = 0; i < 2; ++i) v.insert(v.end(), {0, 0, 0.5f, 1, 0, 0, 1, 0, 0});
  const f32 corners[4][2] = {{0, 1}, {1, 1}, {0, -1}, {1, -1}};
  for (const auto& c : corners) v.insert(v.end(), {c[0], c[1], 0.5f, 0, 1, 0, 1, 0, 0});
  sGpuBufferDesc vd;
  vd.m_nByteWidth = (u32)(v.size() * 4);
  vd.m_eUsage = GPU_USAGE_IMMUTABLE;
  vd.m_nBindFlags = GPU_BIND_VERTEX_BUFFER;
  cGpuBuffer* vb = nullptr;
  ASSERT_EQ(m_pDevice->CreateBuffer(vd, v.data(), &vb), GPU_OK);
  // Two triangles, top left, top right, bottom left and then top right, bottom right, bottom left.
  // Both arrays hold the same values, so only the index width differs: 12 bytes against 24.
  const u16 idx16[6] = {0, 1, 2, 1, 3, 2};
  const u32 idx32[6] = {0, 1, 2, 1, 3, 2};
  for (eGpuFormat format : {GPU_FORMAT_R16_UINT, GPU_FORMAT_R32_UINT}) {
    SCOPED_TRACE(format == GPU_FORMAT_R16_UINT ? "16-bit indices" : "32-bit indices");
    sGpuBufferDesc id;
    id.m_nByteWidth = format == GPU_FORMAT_R16_UINT ? sizeof(idx16) : sizeof(idx32);
    // An immutable buffer cannot be written later, so its data has to be passed at creation.
    id.m_eUsage = GPU_USAGE_IMMUTABLE;
    id.m_nBindFlags = GPU_BIND_INDEX_BUFFER;
    cGpuBuffer* ib = nullptr;
    ASSERT_EQ(m_pDevice->CreateBuffer(id, format == GPU_FORMAT_R16_UINT ? (const void*)idx16 : (const void*)idx32, &ib), GPU_OK);
    Clear(0, 0, 0, 1);
    states();
    const u32 stride = 36, offset = 0;
    m_pDevice->IASetVertexBuffers(0, 1, &vb, &stride, &offset);
    m_pDevice->IASetIndexBuffer(ib, format, 0);
    m_pDevice->IASetPrimitiveTopology(GPU_TOPOLOGY_TRIANGLE_LIST);
    // The base vertex 2 is added to each index: 0 to 3 become vertices 2 to 5, the green corners.
    m_pDevice->DrawIndexed(6, 0, 2);
    EXPECT_PIXEL_NEAR(Pixel(kSize - 4, 16), 0, 1, 0, 1);
    EXPECT_PIXEL_NEAR(Pixel(4, 16), 0, 0, 0, 1);
    ib->Release();
  }
  vb->Release();

  // A horizontal line through the middle row.
  Clear(0, 0, 0, 1);
  states();
  // Aims at the centre of pixel row 16, so that rounding cannot move the line to a neighbouring
  // row. With 32 rows, 1 - 2 * 16.5 / 32 is -0.03125, just below the middle.
  const f32 y = 1.0f - 2.0f * (16.5f / kSize);
  DrawVertices({-1, y, 0.5f, 1, 1, 1, 1, 0, 0, 1, y, 0.5f, 1, 1, 1, 1, 0, 0}, 36, GPU_TOPOLOGY_LINE_LIST);
  EXPECT_PIXEL_NEAR(Pixel(10, 16), 1, 1, 1, 1);
  EXPECT_PIXEL_NEAR(Pixel(10, 12), 0, 0, 0, 1);

  // A viewport over the top half only.
  Clear(0, 0, 0, 1);
  states();
  sGpuViewport top;
  top.m_fWidth = (f32)kSize;
  top.m_fHeight = kSize / 2.0f;
  // The origin stays at its default, the top left corner. GL itself counts viewport rows from the
  // bottom, so without a conversion the lower half would be lit instead.
  m_pDevice->RSSetViewports(1, &top);
  const f32 white[4] = {1, 1, 1, 1};
  DrawRect(-1, -1, 1, 1, 0.5f, white);
  EXPECT_PIXEL_NEAR(Pixel(16, 4), 1, 1, 1, 1);
  EXPECT_PIXEL_NEAR(Pixel(16, kSize - 4), 0, 0, 0, 1);
  EXPECT_EQ(m_pDevice->TotalErrorCount(), 0u) << GpuErrorName(m_pDevice->LastError());
}

class GlCopyTest : public cGlPixelTest {};

// A copy moves texels one for one, rows top first in both textures, and touches nothing outside its
// rectangle; a copy that cannot be made changes nothing and says so.
TEST_F(GlCopyTest, RegionLandsTexelForTexelAndRefusalsChangeNothing) {
  constexpr u32 kSource = 8;
  std::vector<u8> texels(kSource * kSource * 4);
  for (u32 y = 0; y < kSource; ++y)
    for (u32 x = 0; x < kSource; ++x) {
      u8* t = &texels[(y * kSource + x) * 4];
      // Red and green encode the texel's column and row, so a shifted or flipped copy is noticed.
      // The largest value, 7 * 30 = 210, still fits a byte.
      t[0] = u8(x * 30), t[1] = u8(y * 30), t[2] = 200, t[3] = 255;
    }
  sGpuTexture2DDesc d;
  d.m_nWidth = d.m_nHeight = kSource;
  d.m_nBindFlags = GPU_BIND_SHADER_RESOURCE | GPU_BIND_RENDER_TARGET;
  const sGpuSubresourceData initial{texels.data(), kSource * 4};
  cGpuTexture2D* source = nullptr;
  ASSERT_EQ(m_pDevice->CreateTexture2D(d, &initial, &source), GPU_OK);
  // R32_FLOAT also takes four bytes per texel and the size is unchanged, so a refusal of this
  // texture can only come from the format.
  d.m_eFormat = GPU_FORMAT_R32_FLOAT;
  d.m_nBindFlags = GPU_BIND_SHADER_RESOURCE;
  cGpuTexture2D* other = nullptr;
  ASSERT_EQ(m_pDevice->CreateTexture2D(d, nullptr, &other), GPU_OK);
  Clear(0, 0, 0, 0);
  // Copies 5 x 4 texels from (2, 1) in the source to (20, 3) in the target.
  ASSERT_TRUE(m_pDevice->CopyTextureRegion(m_pTarget, 20, 3, source, 2, 1, 5, 4));
  std::vector<u8> got(kSize * kSize * 4);
  ASSERT_TRUE(m_pDevice->ReadPixels(m_pRTV, 0, 0, kSize, kSize, got.data()));
  for (u32 y = 0; y < kSize; ++y)
    for (u32 x = 0; x < kSize; ++x) {
      const u8* p = &got[(y * kSize + x) * 4];
      const bool inside = x >= 20 && x < 25 && y >= 3 && y < 7;
      // Target column x comes from source column x - 20 + 2 = x - 18, and row y from y - 3 + 1 = y
      // - 2. Texel (20, 3) should thus hold red 60 and green 30.
      const u8 want[4] = {inside ? u8((x - 18) * 30) : u8(0), inside ? u8((y - 2) * 30) : u8(0), inside ? u8(200) : u8(0),
                          inside ? u8(255) : u8(0)};
      // ASSERT stops at the first wrong texel; otherwise one bad copy could report a failure for
      // each texel of the target.
      ASSERT_EQ(std::memcmp(p, want, 4), 0) << "texel " << x << ", " << y;
    }
  EXPECT_EQ(m_pDevice->TotalErrorCount(), 0u) << GpuErrorName(m_pDevice->LastError());
  // The first two cases overrun an edge: 28 + 5 = 33 in the target and 4 + 5 = 9 in a source 8
  // wide. The one-texture case is refused although columns 0 to 1 and 4 to 5 do not overlap.
  struct sRefused {
    const char* name;
    cGpuTexture2D* target;
    cGpuTexture2D* source;
    u32 targetX, sourceX, width;
  } refused[] = {
      {"past the target's edge", m_pTarget, source, 28, 0, 5},
      {"past the source's edge", m_pTarget, source, 0, 4, 5},
      {"formats differ", m_pTarget, other, 0, 0, 4},
      {"one texture", source, source, 4, 0, 2},
      {"no source", m_pTarget, nullptr, 0, 0, 4},
  };
  for (const sRefused& r : refused) {
    // Starts from zero so that the count below proves this refusal reported an error itself.
    m_pDevice->ClearErrors();
    EXPECT_FALSE(m_pDevice->CopyTextureRegion(r.target, r.targetX, 0, r.source, r.sourceX, 0, r.width, 2)) << r.name;
    EXPECT_GT(m_pDevice->TotalErrorCount(), 0u) << r.name;
  }
  std::vector<u8> after(got.size());
  ASSERT_TRUE(m_pDevice->ReadPixels(m_pRTV, 0, 0, kSize, kSize, after.data()));
  // Compares the whole target with the state after the good copy, so a partly made copy would show
  // up as well.
  EXPECT_EQ(after, got);
  other->Release();
  source->Release();
}
