// Drawing on the recording backend: the quad queue's limits, passes and layer states, glow sprites,
// screen passes and the globe draws' constants.
#include <cmath>
#include <cstring>

#include "render/camera_control.h"
#include "render/cameras.h"
#include "render/globe_mesh.h"
#include "render/globe_mesh_device_local.h"
#include "render/globe_patches.h"
#include "render/globe_surface.h"
#include "render/glow_sprites.h"
#include "render/line_batches.h"
#include "render/quad_queue.h"
#include "render/render_draw_local.h"
#include "render/screen_passes.h"
#include "render/sky.h"
#include "render_device_fixture.h"

namespace {

// Queues quads, sprites, lines and globe patches, then compares what reaches a recording device
// with hand-worked counts, states and bytes. Tests without the fixture stay on the processor side
// and read the queue back. The others clear the recorded calls, flush or render, and inspect each
// draw's vertex bytes and bound state. The queues, camera and globe models are globals that
// outlive a test, so tests reset or initialise what they use first, and the globe model tests
// destroy their buffers at the end.
const f32 kWhite[4] = {1, 1, 1, 1};
const f32 kUV[2] = {0, 0};

// Takes a corner and a size in screen units, 0 to 1 with y downwards, and passes the corners as
// top left, top right, bottom left, bottom right. The result is null when the queue refuses the
// quad, which the limit tests rely on.
cQueuedQuad* QueueScreenQuad(f32 x, f32 y, f32 w, f32 h, cGpuShaderResourceView* tex, i32 layer, f32 z = 0.5f) {
  const f32 p0[3] = {x, y, z}, p1[3] = {x + w, y, z}, p2[3] = {x, y + h, z}, p3[3] = {x + w, y + h, z};
  return QueueQuad(p0, p1, p2, p3, kWhite, kWhite, kWhite, kWhite, kUV, kUV, kUV, kUV, tex, 0, layer);
}

TEST(QuadQueue, LimitsOffScreenAndPolygonCounts) {
  cFixedRenderInputs inputs;
  InitQuadQueue();
  // A made-up non-null handle is enough here, because this test never flushes and so never binds
  // it.
  auto* tex = reinterpret_cast<cGpuShaderResourceView*>(0x10);
  EXPECT_EQ(QueueScreenQuad(1.01f, 0.2f, 0.1f, 0.1f, tex, 21), nullptr);   // right of the screen
  EXPECT_EQ(QueueScreenQuad(0.2f, -0.3f, 0.1f, 0.2f, tex, 21), nullptr);   // above it
  EXPECT_NE(QueueScreenQuad(0.95f, 0.95f, 0.2f, 0.2f, tex, 21), nullptr);  // straddles a corner
  // Layers run from 0 to 27, so the numbers just outside both ends are refused.
  EXPECT_EQ(QueueScreenQuad(0.2f, 0.2f, 0.1f, 0.1f, tex, 28), nullptr);
  EXPECT_EQ(QueueScreenQuad(0.2f, 0.2f, 0.1f, 0.1f, tex, -1), nullptr);
  // Room for 129 points, so that the call with one point too many still has a full array behind
  // it.
  const f32 pts[129 * 3] = {};
  const f32 uvs[129 * 2] = {};
  EXPECT_EQ(QueuePolygon(pts, kWhite, uvs, 2, tex, false, 0, 21), nullptr);
  EXPECT_EQ(QueuePolygon(pts, kWhite, uvs, 129, tex, false, 0, 21), nullptr);
  EXPECT_NE(QueuePolygon(pts, kWhite, uvs, 128, tex, false, 0, 21), nullptr);
  // Items up to 11999; vertices up to the array and a 16-bit first vertex.
  InitQuadQueue();
  u32 accepted = 0;
  while (QueueScreenQuad(0.2f, 0.2f, 0.1f, 0.1f, tex, 21) != nullptr) ++accepted;
  // The queue refuses by returning null, which ends the loop. After a reset it must accept again,
  // so a full queue costs only the rest of its frame.
  EXPECT_EQ(accepted, 11999u);
  ResetQuadQueue();
  EXPECT_NE(QueueScreenQuad(0.2f, 0.2f, 0.1f, 0.1f, tex, 21), nullptr);
  ResetQuadQueue();
  u32 polygons = 0;
  while (QueuePolygon(pts, kWhite, uvs, 128, tex, false, 0, 21) != nullptr) ++polygons;
  EXPECT_EQ(polygons, 65536u / 128u);  // one more would start beyond the 16-bit first vertex
  // The 512th polygon starts at 511 * 128 = 65408, which still fits in 16 bits; the next would
  // start at 65536.
  for (u32 i = 0; i < GetQueuedQuadCount(); ++i) ASSERT_LE(GetQueuedQuad(i)->firstVertex, 0xFFFFu);
  ResetQuadQueue();
}

TEST(QuadQueue, OrderNumbersDepthsAndDarkenedEnds) {
  cFixedRenderInputs inputs;
  InitQuadQueue();
  auto* tex = reinterpret_cast<cGpuShaderResourceView*>(0x10);
  cQueuedQuad* a = QueueScreenQuad(0.2f, 0.2f, 0.1f, 0.1f, tex, 12);
  // A label drawn outside the queue takes a number from the same sequence, so the quad queued
  // after it gets 2 and not 1.
  const u32 label = TakeQuadOrderNumber();
  cQueuedQuad* b = QueueScreenQuad(0.2f, 0.2f, 0.1f, 0.1f, tex, 22);
  cQueuedQuad* c = QueueScreenQuad(0.2f, 0.2f, 0.1f, 0.1f, tex, 21);
  // The order number sits above the low four bits of flags. The quad on layer 21 keeps 0 there
  // although it was queued last, so not every layer stores a number.
  EXPECT_EQ(a->flags >> 4, 0);
  EXPECT_EQ(label, 1u);
  EXPECT_EQ(b->flags >> 4, 2);
  EXPECT_EQ(c->flags >> 4, 0);
  // Later numbers get smaller depths, which puts later items in front of earlier ones.
  EXPECT_GT(GetQuadOrderDepth(0), GetQuadOrderDepth(2));
  EXPECT_NEAR(GetQuadOrderDepth(2), 0.499f, 1e-6f);
  f32 pts[6 * 3] = {}, uvs[6 * 2] = {};
  // With the darkening flag set, point 1 and the last point turn black in colour but keep their
  // alpha. With six points those are indices 1 and 5.
  cQueuedQuad* p = QueuePolygon(pts, kWhite, uvs, 6, tex, true, 0, 21);
  const cSpriteVertex* v = GetQueuedQuadVertices() + p->firstVertex;
  for (int i = 0; i < 6; ++i) EXPECT_EQ(v[i].m_vColour[0], (i == 1 || i == 5) ? 0.0f : 1.0f) << i;
  EXPECT_EQ(v[5].m_vColour[3], 1.0f);
  // Screen quads are stored in clip space, corners as a fan TL, TR, BR, BL.
  const cSpriteVertex* q = GetQueuedQuadVertices() + a->firstVertex;
  // Clip x is 2x - 1 and clip y is 1 - 2y: the corner at 0.2 becomes (-0.6, 0.6) and the opposite
  // one at 0.3 becomes (-0.4, 0.4). Index 2 is the bottom right corner because the fan order
  // differs from the order of the arguments.
  EXPECT_FLOAT_EQ(q[0].m_vPosition[0], -0.6f);
  EXPECT_FLOAT_EQ(q[0].m_vPosition[1], 0.6f);
  EXPECT_FLOAT_EQ(q[2].m_vPosition[0], -0.4f);
  EXPECT_FLOAT_EQ(q[2].m_vPosition[1], 0.4f);
  ResetQuadQueue();
}

class QuadFlushTest : public cRenderDeviceTest {};

TEST_F(QuadFlushTest, EachLayerDrawsWithItsBinderBlendAndDepth) {
  // blend and depth point at the slots that hold the states, so a row reads the state object only
  // when it is compared.
  struct Case { i32 layer, pass, vs; cGpuBlendState** blend; cGpuDepthStencilState** depth; };
  const Case cases[] = {
      {0, 0, VS_SPRITES3D, &cRenderStates::m_pBlendStateWithAlpha, &cRenderStates::m_pDepthStencilState_NoZTest},
      {2, 0, VS_SPRITES3D, &cRenderStates::m_pBlendStateWithAlpha, &cRenderStates::m_pDepthStencilState},
      {4, 0, VS_SPRITES3D, &cRenderStates::m_pBlendStateWithAlpha, &cRenderStates::m_pDepthStencilState_ZTestButNoZWrite},
      {5, 0, VS_SPRITES3D, &cRenderStates::m_pBlendStateAdditive, &cRenderStates::m_pDepthStencilState_ZTestButNoZWrite},
      {7, 1, VS_SPRITES3D, &cRenderStates::m_pBlendStateAdditive, &cRenderStates::m_pDepthStencilState_NoZTest},
      {9, 1, VS_SPRITES, &cRenderStates::m_pBlendStateWithAlpha, &cRenderStates::m_pDepthStencilState_NoZTest},
      {15, 1, VS_SPRITESHUD, &cRenderStates::m_pBlendStateWithAlpha, &cRenderStates::m_pDepthStencilState},
      {20, 1, VS_SPRITESBW, &cRenderStates::m_pBlendStateWithAlpha, &cRenderStates::m_pDepthStencilState_NoZTest},
      {22, 1, VS_SPRITES, &cRenderStates::m_pBlendStateAdditive, &cRenderStates::m_pDepthStencilState_ZTestButNoZWrite},
      {24, 1, VS_SPRITES, &cRenderStates::m_pBlendStateAdditive, &cRenderStates::m_pDepthStencilState_NoZTest},
      {26, 2, VS_SPRITES, &cRenderStates::m_pBlendStateWithAlpha, &cRenderStates::m_pDepthStencilState_NoZTest},
      {27, 3, VS_SPRITES, &cRenderStates::m_pBlendStateWithAlpha, &cRenderStates::m_pDepthStencilState_NoZTest},
  };
  cGpuShaderResourceView* tex = MakeView();
  // The globe camera is a global that may already exist from an earlier test. The comma expression
  // creates it only when it is missing and then yields the new pointer, because the world layers
  // read its matrix.
  g_pGlobeCam = g_pGlobeCam != nullptr ? g_pGlobeCam : (InitGlobeCamera(), g_pGlobeCam);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layer);
    InitQuadQueue();
    m_pDevice->ClearRecordedCalls();
    QueueScreenQuad(0.2f, 0.2f, 0.1f, 0.1f, tex, c.layer);
    // The other three passes are flushed first. They must draw nothing and must also leave the
    // quad queued, or the flush of its own pass below would find nothing to draw.
    for (i32 pass = 0; pass < 4; ++pass)
      if (pass != c.pass) FlushQuadQueue(0, pass);
    EXPECT_TRUE(Draws().empty());
    FlushQuadQueue(0, c.pass);
    ASSERT_EQ(Draws().size(), 1u);
    const sGpuPipelineState& s = Draws()[0]->m_State;
    EXPECT_EQ(s.m_pVS, cRenderStates::m_apVertexShaders[c.vs]);
    EXPECT_EQ(s.m_pBlendState, *c.blend);
    EXPECT_EQ(s.m_pDepthStencilState, *c.depth);
    EXPECT_EQ(s.m_apPSResources[0], tex);
    // The four stored corners are expanded into two triangles, hence six vertices.
    EXPECT_EQ(Draws()[0]->m_nCount, 6u);
    // World layers bind the globe camera's view-projection, transposed, to vertex slot 0.
    if (c.layer < 8) {
      ASSERT_NE(s.m_apVSConstantBuffers[0], nullptr);
      f32 m[16];
      std::memcpy(m, s.m_apVSConstantBuffers[0]->m_aBytes.data(), sizeof(m));
      // Transposing swaps row and column, so element 1 of the uploaded matrix is element 4 of the
      // camera's.
      EXPECT_EQ(m[1], g_pGlobeCam->viewProjection[4]);
    }
    // A second flush draws nothing more.
    m_pDevice->ClearRecordedCalls();
    FlushQuadQueue(0, c.pass);
    EXPECT_TRUE(Draws().empty());
  }
}

TEST_F(QuadFlushTest, TexturesGroupInOrderOfFirstAppearance) {
  cGpuShaderResourceView* t1 = MakeView();
  cGpuShaderResourceView* t2 = MakeView();
  InitQuadQueue();
  QueueScreenQuad(0.1f, 0.1f, 0.1f, 0.1f, t1, 21);
  QueueScreenQuad(0.3f, 0.1f, 0.1f, 0.1f, t2, 21);
  QueueScreenQuad(0.5f, 0.1f, 0.1f, 0.1f, t1, 21);
  // A quad without a texture yields no draw of its own, so only the groups of t1 and t2 remain.
  QueueScreenQuad(0.7f, 0.1f, 0.1f, 0.1f, nullptr, 21);
  m_pDevice->ClearRecordedCalls();
  FlushQuadQueue(0, 1);
  ASSERT_EQ(Draws().size(), 2u);
  EXPECT_EQ(Draws()[0]->m_State.m_apPSResources[0], t1);
  // Both t1 quads share the first draw, 2 * 6 vertices, although the t2 quad was queued between
  // them.
  EXPECT_EQ(Draws()[0]->m_nCount, 12u);
  EXPECT_EQ(Draws()[1]->m_State.m_apPSResources[0], t2);
  // The counter reads 1 after a flush that made two draws, so it does not count draws.
  EXPECT_EQ(inputs->smallLabelFlushes, 1);
}

TEST_F(QuadFlushTest, TileDrawsHoldSixteenItemsAndRestartSlots) {
  cGpuShaderResourceView* t = MakeView();
  InitQuadQueue();
  cTileArgs args{};
  args.a0 = 7.0f;
  args.e0 = 9.0f;
  args.bColourMode = true;
  args.bColourBlack = true;
  // Twenty items exceed the sixteen slots of one draw's constants, so they split into 16 and 4.
  // They share one set of arguments, so slot 0 holds the same values in either draw.
  for (int i = 0; i < 20; ++i) {
    const f32 p0[3] = {0.1f, 0.1f, 0}, p1[3] = {0.2f, 0.1f, 0}, p2[3] = {0.1f, 0.2f, 0}, p3[3] = {0.2f, 0.2f, 0};
    QueueTileQuad(p0, p1, p2, p3, kWhite, kWhite, kWhite, kWhite, kUV, kUV, kUV, kUV, t, 0, 13, args);
  }
  m_pDevice->ClearRecordedCalls();
  FlushQuadQueue(0, 1);
  ASSERT_EQ(Draws().size(), 2u);
  EXPECT_EQ(Draws()[0]->m_nCount, 16u * 6u);
  EXPECT_EQ(Draws()[1]->m_nCount, 4u * 6u);
  // Slot numbers restart at 0 in the second draw; items sit in front of each other.
  f32 v0[10], v1[10];
  std::memcpy(v0, Draws()[1]->m_aVertexBytes.data(), 40);
  // A vertex is 10 floats, or 40 bytes, with the slot number last. Vertex 23 is the last of the
  // fourth item (3 * 6 + 5), so its slot is 3.
  std::memcpy(v1, Draws()[1]->m_aVertexBytes.data() + 40 * 23, 40);
  EXPECT_EQ(v0[9], 0.0f);
  EXPECT_EQ(v1[9], 3.0f);
  // The depth follows the item's place in the whole queue, 16 here, and not its slot, which has
  // gone back to 0. The z of 0 in the given corners is replaced.
  EXPECT_NEAR(v0[2], GetQuadOrderDepth(16), 1e-6f);
  const cGpuBuffer* cb = Draws()[0]->m_State.m_apPSConstantBuffers[0];
  ASSERT_NE(cb, nullptr);
  // Six arrays of sixteen four-float entries, so each array spans 64 floats and array 3 starts at
  // float 192.
  f32 consts[6 * 16 * 4];
  std::memcpy(consts, cb->m_aBytes.data(), sizeof(consts));
  EXPECT_EQ(consts[3], 1.0f);                  // colour mode bits 1 and 2: (0, 0, 0, 1)
  EXPECT_EQ(consts[3 * 64 + 0], 7.0f);         // array 3 x: A0
  EXPECT_EQ(consts[2 * 64 + 3], 9.0f);         // array 2 w: E0
  EXPECT_EQ(Draws()[0]->m_State.m_apPSResources[1], cRenderStates::m_apSRViews[11]);
}

TEST_F(QuadFlushTest, LargePolygonsNeverOverflowARingBuffer) {
  cGpuShaderResourceView* t = MakeView();
  InitQuadQueue();
  f32 pts[128 * 3], uvs[128 * 2] = {};
  // The points go almost once round a circle, 127 * 0.049 = 6.22 radians, which gives the fan real
  // area instead of repeated points.
  for (int i = 0; i < 128; ++i) {
    pts[3 * i] = 0.5f + 0.1f * std::cos(i * 0.049f);
    pts[3 * i + 1] = 0.5f + 0.1f * std::sin(i * 0.049f);
    pts[3 * i + 2] = 0.5f;
  }
  QueueScreenQuad(0.1f, 0.1f, 0.1f, 0.1f, t, 21);
  for (int i = 0; i < 4; ++i) QueuePolygon(pts, kWhite, uvs, 128, t, false, 0, 21);
  m_pDevice->ClearRecordedCalls();
  FlushQuadQueue(0, 1);
  u32 total = 0;
  for (const sGpuRecordedCall* d : Draws()) {
    EXPECT_LE(d->m_nCount, 1000u);
    total += d->m_nCount;
  }
  // A fan of 128 points makes 126 triangles, or 378 vertices. The total of 1518 cannot fit one
  // draw of 1000, so the flush has to split, and the sum shows that nothing was lost in doing so.
  EXPECT_EQ(total, 6u + 4u * 378u);
  for (int e = 1; e < GPU_ERROR_COUNT; ++e)
    EXPECT_EQ(m_pDevice->ErrorCount(eGpuError(e)), 0u) << GpuErrorName(eGpuError(e));
}

TEST_F(QuadFlushTest, SpriteBatchCrossingItsBufferKeepsEveryTriangleWhole) {
  // 1200 vertices (400 triangles) cross the 1000-vertex buffer: each draw holds whole triangles and
  // the vertices arrive in the order they were added.
  render_draw::BeginSpriteState(render_draw::BLEND_ALPHA, render_draw::DEPTH_NONE);
  m_pDevice->ClearRecordedCalls();
  {
    render_draw::cSpriteBatch batch;
    // The x position serves as a serial number, so a lost, repeated or swapped vertex shows up at
    // its index below.
    for (int i = 0; i < 1200; ++i) batch.Add(f32(i), 0.0f, 0.5f, kWhite, 0.0f, 0.0f);
    batch.Draw();
  }
  const auto draws = Draws();
  ASSERT_EQ(draws.size(), 2u);
  std::vector<f32> xs;
  for (const sGpuRecordedCall* d : draws) {
    // 1000 is not a multiple of 3: 333 triangles take 999 vertices, and filling the last place
    // would cut the next triangle in two.
    EXPECT_EQ(d->m_nCount % 3, 0u);
    EXPECT_LE(d->m_nCount, render_draw::cSpriteBatch::kCapacity);
    ASSERT_EQ(d->m_aVertexBytes.size(), d->m_nCount * sizeof(cSpriteVertex));
    for (u32 k = 0; k < d->m_nCount; ++k) {
      cSpriteVertex v;
      std::memcpy(&v, d->m_aVertexBytes.data() + k * sizeof(cSpriteVertex), sizeof(v));
      xs.push_back(v.m_vPosition[0]);
    }
  }
  ASSERT_EQ(xs.size(), 1200u);
  for (int i = 0; i < 1200; ++i) EXPECT_EQ(xs[i], f32(i)) << i;
}

TEST_F(QuadFlushTest, GlowSpritesBatchByTextureAndSize) {
  // The single sprite of type 2 is added before the rest, so finding it in the last draw proves
  // that drawing order comes from the type and not from the order of adding.
  for (int i = 0; i < 200; ++i) {
    const f32 p[3] = {0.5f, 0.5f, 0.5f};
    AddGlowSprite(p, kWhite, i == 0 ? 2 : 0, 1.0f);
  }
  for (int i = 0; i < 900; ++i) {
    const f32 p[3] = {0.5f, 0.5f, 0.5f};
    AddGlowSprite(p, kWhite, 1, 1.0f);
  }
  // 1100 sprites were offered; those beyond the capacity are dropped and the count stops there.
  EXPECT_EQ(GetGlowSpriteCount(), GLOW_SPRITE_CAPACITY);
  m_pDevice->ClearRecordedCalls();
  RenderGlowSprites();
  EXPECT_EQ(GetGlowSpriteCount(), 0);
  const auto draws = Draws();
  ASSERT_GE(draws.size(), 2u);
  // Pass 0 (cursor glow) first; the one sprite of type 2 comes last with the font glow.
  EXPECT_EQ(draws.back()->m_nCount, 6u);
  EXPECT_EQ(draws.back()->m_State.m_apPSResources[0], cRenderStates::m_apSRViews[23]);
  // The 199 sprites of type 0 do not fit one draw; the first takes 165 of them, 990 vertices.
  EXPECT_EQ(draws[0]->m_nCount, 165u * 6u);
  f32 f, u0, v0, u1, v1;
  // On a 1024-texel sheet with eight cells of 128 to a row, index 16 is column 0 of row 2, at v =
  // 256, and index 9 is column 1 of row 1. Edges are pulled in by 1.5 texels, and 61 texels of the
  // width are used.
  GetFlagSheetUV(16, &u0, &v0, &u1, &v1);
  EXPECT_FLOAT_EQ(u0, 1.5f / 1024);
  EXPECT_FLOAT_EQ(v0, 257.5f / 1024);
  EXPECT_FLOAT_EQ(u1 - u0, 61.0f / 1024);
  GetFlagSheetUV(9, &u0, &v0, &u1, &f);
  EXPECT_FLOAT_EQ(u0, 0.125f + 1.5f / 1024);
  EXPECT_FLOAT_EQ(v0, 0.125f + 1.5f / 1024);
}

TEST_F(QuadFlushTest, ThinLinesDrawIn128sAndScreenLinesAtDepthZero) {
  ResetLineBatches();
  for (int i = 0; i < 200; ++i) AddThinLine2D(0.1f, 0.1f, 0.9f, 0.9f, kWhite, kWhite, 0);
  // This line joins the 200 others in bank 0, making 201: one draw of 128 lines and one of the
  // remaining 73, with two vertices a line.
  AddThinLine3D(0, 0, kScreenLineZ, 1, 1, 1, kWhite, kWhite, 0);
  LineVertexBuffer_OnD3D10CreateDevice();
  m_pDevice->ClearRecordedCalls();
  RenderThinLines();
  const auto draws = Draws();
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0]->m_nCount, 256u);
  EXPECT_EQ(draws[1]->m_nCount, 2u * 73u);
  EXPECT_EQ(draws[0]->m_State.m_eTopology, GPU_TOPOLOGY_LINE_LIST);
  f32 v[10];
  std::memcpy(v, draws[0]->m_aVertexBytes.data(), 40);
  EXPECT_EQ(v[2], 0.0f);
  EXPECT_EQ(GetThinLineCount(0), 0u);
  LineVertexBuffer_OnD3D10DestroyDevice();
}

TEST(LineBatches, AFrameNotRenderedDropsItsLinesButKeepsTheAlternatingBanks) {
  ResetLineBatches();
  const f32 p0[3] = {0, 0, 400}, p1[3] = {0, 400, 0};
  AddThinLine2D(0.1f, 0.1f, 0.9f, 0.9f, kWhite, kWhite, 0);
  AddThinLine3D(0, 0, 400, 0, 400, 0, kWhite, kWhite, 1);
  AddThickLine3D(p0, p1, kWhite, kWhite, 1.0f, 1.0f);
  AddThickLine2D(0.1f, 0.1f, 0.5f, 0.5f, kWhite, kWhite, 1.0f, 1.0f);
  AddOutlinedLine2D(0.1f, 0.1f, 0.5f, 0.5f, kWhite, kWhite, 1.0f, 1.0f);
  const f32 at[3] = {0, 0, 400};
  AddGlowSprite(at, kWhite, 0, 1.0f);
  // Both discards stand in for a frame that was never rendered. Without them the lines and sprites
  // would pile up until the next render.
  DiscardFrameLines();
  DiscardGlowSprites();
  EXPECT_EQ(GetThinLineCount(0), 0u);
  // Bank 1 keeps its line, unlike bank 0, so a skipped frame does not empty it.
  EXPECT_EQ(GetThinLineCount(1), 1u);
  EXPECT_EQ(GetThickLines3DCount(), 0u);
  EXPECT_EQ(GetThickLines2DCount(), 0u);
  EXPECT_EQ(GetOutlinedLines2DCount(), 0u);
  EXPECT_EQ(GetGlowSpriteCount(), 0);
}

TEST_F(QuadFlushTest, FadeQuadDimAndGamma) {
  InitScreenFades();
  m_pDevice->ClearRecordedCalls();
  // A level this close to 1 skips the quad altogether; 0.998 is low enough to draw it.
  g_fSceneFadeLevel = 0.9995f;
  RenderSceneFade();
  EXPECT_TRUE(Draws().empty());
  g_fSceneFadeLevel = 0.998f;
  RenderSceneFade();
  ASSERT_EQ(Draws().size(), 1u);
  f32 v[10];
  std::memcpy(v, Draws()[0]->m_aVertexBytes.data(), 40);
  // The colour follows the three position floats, so v[3] is red and v[6] is alpha. The quad is
  // black with alpha 1 - 0.998 = 0.002.
  EXPECT_NEAR(v[6], 0.002f, 1e-6f);
  EXPECT_EQ(v[3], 0.0f);
  inputs->brightness = 0.7f;
  m_pDevice->ClearRecordedCalls();
  RenderGammaCorrection();
  ASSERT_EQ(Draws().size(), 1u);
  const cGpuBuffer* cb = Draws()[0]->m_State.m_apPSConstantBuffers[0];
  ASSERT_NE(cb, nullptr);
  f32 g;
  std::memcpy(&g, cb->m_aBytes.data(), 4);
  EXPECT_FLOAT_EQ(g, 1.75f);
  EXPECT_EQ(Draws()[0]->m_State.m_pVS, cRenderStates::m_apVertexShaders[VS_GAMMACORRECTION]);
}

TEST_F(QuadFlushTest, GlobeDrawConstantsAtTheirOffsets) {
  if (g_pGlobeCam == nullptr) InitGlobeCamera();
  ResetSunAngles();
  g_fSunAngle = 3.14159265f;
  g_fCameraZoom = 2.0f;
  const f32 origin[3] = {0, 0, 0};
  const f32 centre[3] = {10, 20, 30};
  m_pDevice->ClearRecordedCalls();
  SetGlobeSurfaceConstants(centre, origin, g_pGlobeCam->viewProjection, g_pGlobeCam, 1.0f);
  const cGpuBuffer* cb = m_pDevice->State().m_apVSConstantBuffers[0];
  ASSERT_NE(cb, nullptr);
  f32 c[44];
  std::memcpy(c, cb->m_aBytes.data(), sizeof(c));
  // The world matrix fills floats 16 to 31. With the origin at zero the centre arrives unchanged,
  // its x at float 19 and its z at float 27.
  EXPECT_EQ(c[16 + 3], 10.0f);   // world, transposed: the translation in the last column
  EXPECT_EQ(c[16 + 11], 30.0f);
  EXPECT_EQ(c[35], 1.0f);
  EXPECT_EQ(c[36], g_pGlobeCam->forward[0]);
  EXPECT_NEAR(c[40], 0.75f, 1e-5f);  // sun phase: frac(π / 2π + 0.25)
  SetAtmosphereConstants(origin, origin, g_pGlobeCam->viewProjection, g_pGlobeCam, 1.06f, 0.5f);
  // The binding is read again because the second call may have put another buffer in slot 0.
  cb = m_pDevice->State().m_apVSConstantBuffers[0];
  f32 a[52];
  std::memcpy(a, cb->m_aBytes.data(), sizeof(a));
  // Float 16 is the first diagonal element of the world matrix, so it holds the scale of 1.06.
  EXPECT_EQ(a[16], 1.06f);
  EXPECT_EQ(a[40], g_pGlobeCam->eye[0]);
  EXPECT_NEAR(a[44] * a[44] + a[45] * a[45] + a[46] * a[46], 1.0f, 1e-5f);
  EXPECT_EQ(a[48], 0.5f);
  // Zoom tables.
  EXPECT_NEAR(GetLowCloudOpacity(2.5f), 0.9f * 0.85f, 1e-5f);
  EXPECT_EQ(GetHighCloudOpacity(2.0f), 0.0f);
  EXPECT_EQ(GetAtmosphereStrength(-1.0f), 0.0f);
  EXPECT_NEAR(GetCloudNearFactor(0.5f), 0.5f, 1e-6f);
}

}  // namespace

namespace {

// A tmpfile holding one flat square record of a kind for a patch.
std::FILE* PatchFile(std::initializer_list<std::pair<u32, u32>> kindsAndRows) {
  // The caller owns the file and closes it. It is rewound after writing so that loading starts at
  // the first record.
  std::FILE* f = std::tmpfile();
  for (const auto& kr : kindsAndRows) {
    cGlobeMeshRecord r;
    r.kind = kr.first;
    r.segmentX = 0;
    r.segmentY = kr.second;
    r.vertices.resize(3);
    r.indices = {0, 1, 2};
    WriteGlobeMeshRecord(f, r);
  }
  std::rewind(f);
  return f;
}

class GlobeModelsTest : public cRenderDeviceTest {};

TEST_F(GlobeModelsTest, ReplacedSlotsAreReleasedAndDestroyEmptiesEverything) {
  InitGlobeSurface();
  // A baseline is needed because buffers may already be live at this point; the check after the
  // destroy is absolute and covers those too.
  const i32 before = GlobeMeshLiveBufferCount();
  std::FILE* f = PatchFile({{0, 3}, {0, 3}, {1, 3}});
  while (LoadGlobeModelRecord(f, 1)) {
  }
  std::fclose(f);
  // Each loaded record owns a vertex and an index buffer. Three records make six, and the second
  // land record releases the first one's pair, which leaves four.
  EXPECT_EQ(GlobeMeshLiveBufferCount() - before, 4);  // land replaced once, water once
  EXPECT_NE(g_GlobeModels.m_apVertexBuffer[0][3][1], nullptr);
  EXPECT_STREQ(g_GlobeModels.m_apVertexBuffer[0][3][1]->DebugName(), "m_apVertexBuffer[segmentX][segmentY][modelLod]");
  EXPECT_EQ(g_GlobeModels.m_anIndexCount[0][3][1], 3);
  GlobeModels_OnD3D10DestroyDevice();
  EXPECT_EQ(GlobeMeshLiveBufferCount(), 0);
  EXPECT_EQ(g_GlobeModels.m_apVertexBuffer[0][3][1], nullptr);
}

TEST_F(GlobeModelsTest, SurfaceChoosesDetailedPatchesOnlyBelow560) {
  InitGlobeSurface();
  BuildGlobePatchGrid();
  ASSERT_TRUE(AllocGlobeModelStaging());
  // Every row of column 0 gets a land patch at both levels, so whichever level the renderer
  // chooses has a buffer to be recognised by.
  for (u32 y = 0; y < 15; ++y) {
    std::FILE* f = PatchFile({{0, y}});
    LoadGlobeModelRecord(f, 0);
    std::fclose(f);
    f = PatchFile({{0, y}});
    LoadGlobeModelRecord(f, 1);
    std::fclose(f);
  }
  BuildFullGlobeBuffers();
  if (g_pGlobeCam == nullptr) InitGlobeCamera();
  // The test moves a copy, so the global camera stays as other tests expect it.
  cGlobeCam cam = *g_pGlobeCam;
  // Over patch column 0 at the equator, looking at the globe's centre, the sun behind the camera.
  f32 c[3];
  // Row 7 is the middle one of the 15, which puts the patch at the equator.
  GetGlobePatchCentre(0, 7, c);
  // The sun direction is a global, so it is saved here and put back at the end.
  f32 sunWas[3];
  for (int k = 0; k < 3; ++k) {
    sunWas[k] = g_vSunDirection[k];
    g_vSunDirection[k] = c[k] / 400.0f;
  }
  // The limit is exclusive: 559 still takes level 1, and exactly 560 already takes level 0.
  for (f32 d : {559.0f, 560.0f}) {
    SCOPED_TRACE(d);
    const f32 n = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    for (int k = 0; k < 3; ++k) {
      cam.eye[k] = c[k] / n * d;
      cam.forward[k] = -c[k] / n;
    }
    // Right is the z axis crossed with forward, and up is forward crossed with right. This would
    // collapse to zero for a view along the z axis, which a camera over the equator does not have.
    f32 right[3] = {-cam.forward[1], cam.forward[0], 0};
    const f32 rl = std::sqrt(right[0] * right[0] + right[1] * right[1]);
    for (f32& v : right) v /= rl;
    const f32 up[3] = {cam.forward[1] * right[2] - cam.forward[2] * right[1],
                       cam.forward[2] * right[0] - cam.forward[0] * right[2],
                       cam.forward[0] * right[1] - cam.forward[1] * right[0]};
    cam.BuildView(right, up, cam.forward, cam.eye);
    m_pDevice->ClearRecordedCalls();
    const f32 zero[3] = {0, 0, 0};
    RenderGlobeSurface(0, &cam, zero, false);
    ASSERT_FALSE(Draws().empty());
    const cGpuBuffer* vb = Draws()[0]->m_State.m_apVertexBuffers[0];
    // Recognises the level by the identity of the bound vertex buffer. It searches all rows,
    // because the first patch drawn need not be the one under the camera.
    auto isPatch = [&](i32 lod) {
      for (i32 y = 0; y < 15; ++y)
        if (vb == g_GlobeModels.m_apVertexBuffer[0][y][lod]) return true;
      return false;
    };
    // From 560 out the whole globe's level-0 patches are drawn, one by one where any takes a
    // variant by the sun (as it always does on a lit globe), else as the one whole-globe mesh.
    if (d < 560.0f)
      EXPECT_TRUE(isPatch(1));
    else
      EXPECT_TRUE(isPatch(0));
    // The patch under the sun is wholly by day: its land takes the variant without the night lights.
    EXPECT_EQ(Draws()[0]->m_State.m_pPS, cRenderStates::m_apPixelShaders[PS_LAND_DAY]);
  }
  for (int k = 0; k < 3; ++k) g_vSunDirection[k] = sunWas[k];
  GlobeModels_OnD3D10DestroyDevice();
}

}  // namespace
