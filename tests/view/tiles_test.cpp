// Tile geometry, the tile batches and the glow, shadow and flag-globe queues on the recording backend.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "render/shader_library.h"
#include "render/sky.h"
#include "view/entity_drawing.h"
#include "view/flag_sheet.h"
#include "view_fixture.h"

namespace {

TEST(TileGeometry, PickRadiusFlickerTickersAndFormats) {
  EXPECT_NEAR(ComputeTilePickRadius(1000.0f), 0.001f, 1e-7);
  EXPECT_NEAR(ComputeTilePickRadius(10.0f), 0.027f, 1e-6);
  EXPECT_NEAR(ComputeTilePickRadius(100.0f), 0.00936f, 1e-6);
  EXPECT_STREQ(FormatStrengthFactor(1.0f), "1");
  EXPECT_STREQ(FormatStrengthFactor(1.09f), "1");
  EXPECT_STREQ(FormatStrengthFactor(1.25f), "1.2");
  EXPECT_STREQ(FormatStrengthFactor(0.5f), "0.5");
  char w[5];
  const char* text = "Building..........";
  GetTickerWindow(text, 0, false, w);
  EXPECT_STREQ(w, "Buil");
  GetTickerWindow(text, 256, false, w);
  EXPECT_STREQ(w, "uild");
  GetTickerWindow(text, 256 * 18, false, w);
  EXPECT_STREQ(w, "Buil");
  GetTickerWindow(text, 256 * 17, false, w);
  EXPECT_STREQ(w, ".Bui");  // wraps to the start
  GetTickerWindow(text, 256 * 20, true, w);
  EXPECT_STREQ(w, "....");  // held on the last four
  GetTickerWindow("Go", 999, true, w);
  EXPECT_STREQ(w, "Go");  // under four characters: whole
  char buffer[64];
  FormatInfoTagText(buffer, "%s", std::string(80, 'x').c_str());
  EXPECT_EQ(std::strlen(buffer), 49u);
}

TEST(TileGeometry, StrengthColourAndFlagCells) {
  f32 c[4];
  GetTileStrengthColour(0.5f, 1500, c);  // sin = -1: t = 0, orange
  EXPECT_NEAR(c[0], 1.0f, 1e-5);
  EXPECT_NEAR(c[1], 0.6f, 1e-5);
  EXPECT_FLOAT_EQ(c[3], 0.8f);
  GetTileStrengthColour(0.5f, 500, c);  // t = 1, black
  EXPECT_NEAR(c[0], 0.0f, 1e-5);
  GetTileStrengthColour(1.5f, 0, c);
  EXPECT_FLOAT_EQ(c[0] + c[1] + c[2], 0.0f);
  EXPECT_FLOAT_EQ(c[3], 0.8f);
  GetTileStrengthColour(1.0f, 0, c);
  EXPECT_FLOAT_EQ(c[3], 0.0f);
  f32 fu, fv, fw;
  GetTileFlagCell(3, &fu, &fv, &fw);
  EXPECT_NEAR(fu, 0.37646484f, 1e-7);
  EXPECT_NEAR(fv + 0.5f, 0.50146484f, 1e-7);  // a facility tile reads the lower half
  EXPECT_NEAR(fw, 0.12207031f, 1e-7);
  EXPECT_NEAR(GetFlagGlobeSize(0), 0.7443f, 1e-4);
  EXPECT_NEAR(GetFlagGlobeSize(40000), 1.4886f, 1e-4);
}

TEST_F(ViewTest, TileAxesAtThePoleFallBackToFiniteAxes) {
  cUnit* a = m_World.Army(UNIT_INFANTRY, 1, 0, 0);
  ASSERT_NE(a, nullptr);
  f32 p[3] = {0, 0, 1}, n[3], s[3], scale;
  ComputeTileAxes(0, a, nullptr, true, p, n, s, &scale);
  for (int j = 0; j < 3; ++j) {
    EXPECT_TRUE(std::isfinite(n[j]));
    EXPECT_TRUE(std::isfinite(s[j]));
  }
  EXPECT_GT(std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]), 0.0f);
  // Unstacked, unraised: the tile lies on the surface.
  a->m_fStackKey = 0;
  a->m_fStackOffset = 0;
  f32 q[3] = {1, 0, 0};
  ComputeTileAxes(0, a, nullptr, true, q, n, s, &scale);
  EXPECT_FLOAT_EQ(q[0], 1.0f);
}

TEST_F(ViewTest, FacilityTileAlphaByZoom) {
  cFacility* city = m_World.Facility(FACILITY_CITY, 0, 1, 0, 0);
  cFacility* child = m_World.Facility(FACILITY_BARRACKS, 1, 1, 30, 0);
  cFacility* alone = m_World.Facility(FACILITY_BARRACKS, 2, 1, 60, 0);
  child->m_hParent = g_FacilityPool.GetHandle(city);
  alone->m_hParent = 0;
  f32 a, b;
  g_fCameraZoom = 1.0f;
  EXPECT_TRUE(GetFacilityTileAlpha(child, &a, &b));
  EXPECT_FLOAT_EQ(a, 1.0f);
  EXPECT_FLOAT_EQ(b, 0.4f);
  EXPECT_TRUE(GetFacilityTileAlpha(alone, &a, &b));
  EXPECT_FLOAT_EQ(a, 0.9f);
  g_fCameraZoom = 3.5f;
  EXPECT_FALSE(GetFacilityTileAlpha(alone, &a, &b));
  alone->m_nFlagsA |= ENTITY_A_HIGHLIGHT;
  EXPECT_TRUE(GetFacilityTileAlpha(alone, &a, &b));
  EXPECT_FLOAT_EQ(a, 1.0f);
}

// A flag-only batch of five draws the first 5/16 of the plate set; tile i's matrices sit at slot i.
TEST_F(ViewTest, FlagOnlyBatchWritesEachTileAtItsPlace) {
  cUnit* armies[5];
  f32 alphas[5];
  for (int i = 0; i < 5; ++i) {
    armies[i] = m_World.Army(UNIT_CAVALRY, u8(1 + i), f32(i) * 40.0f, 0);
    ASSERT_NE(armies[i], nullptr);
    alphas[i] = 0.2f * f32(i + 1);
  }
  m_pDevice->ClearRecordedCalls();
  RenderTilesFlagOnlyBatch(0, 5, armies, alphas);
  const auto draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0]->m_nCount, 330u);
  const f32* inst = reinterpret_cast<const f32*>(m_pDevice->State().m_apVSConstantBuffers[0]->m_aBytes.data());
  const f32* par = reinterpret_cast<const f32*>(m_pDevice->State().m_apPSConstantBuffers[0]->m_aBytes.data());
  for (int i = 0; i < 5; ++i) {
    f32 fu, fv, fw;
    GetTileFlagCell(GetPlayerFlagPicture(armies[i]->m_nOwner), &fu, &fv, &fw);
    EXPECT_FLOAT_EQ(inst[512 + 4 * i], fu) << i;
    EXPECT_FLOAT_EQ(inst[512 + 4 * i + 2], fw) << i;
    EXPECT_FLOAT_EQ(par[64 + 4 * i + 1], alphas[i]) << i;
    EXPECT_FLOAT_EQ(par[64 + 4 * i + 2], 0.4f);  // weights (0.4, 0.6) for flag tiles
  }
  EXPECT_EQ(m_pDevice->TotalErrorCount(), 0u);
  // Every army casts a queued shadow.
  EXPECT_EQ(g_nTileShadowQueueCount, 5u);
}

TEST_F(ViewTest, QueuesDropWhenFullAndShadowsSkipTheNight) {
  const f32 colour[4] = {1, 1, 1, 1};
  f32 m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 400, 0, 0, 1};
  const u32 drops = g_nTileQueueDrops;
  for (int i = 0; i < 51; ++i) QueueTileGlow(colour, m, false);
  EXPECT_EQ(g_nTileGlowQueueCount, 50u);
  EXPECT_EQ(g_nTileQueueDrops, drops + 1);
  RenderTileGlows(0);
  EXPECT_EQ(g_nTileGlowQueueCount, 0u);
  cUnit* a = m_World.Army(UNIT_INFANTRY, 1, 0, 0);
  g_fCameraZoom = 2.5f;
  QueueTileShadow(a, m);
  EXPECT_EQ(g_nTileShadowQueueCount, 0u);  // no shadows from zoom 2.5
  g_fCameraZoom = 0.0f;
  QueueTileShadow(a, m);  // at (400, 0, 0): day side
  f32 night[16];
  std::memcpy(night, m, sizeof(m));
  night[12] = -400;
  QueueTileShadow(a, night);
  QueueTileShadow(a, m);
  g_vSunDirection[0] = 1;
  g_vSunDirection[1] = g_vSunDirection[2] = 0;
  m_pDevice->ClearRecordedCalls();
  RenderTilesShadowBatch(0);
  const auto draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0]->m_nCount, 96u * 2 / 16);  // two day-side shadows; the night one takes no place
  const f32* c = reinterpret_cast<const f32*>(m_pDevice->State().m_apVSConstantBuffers[0]->m_aBytes.data());
  EXPECT_NEAR(c[512], 0.35f, 1e-6);
  EXPECT_NEAR(c[516], 0.35f, 1e-6);
}

TEST_F(ViewTest, FlagGlobesDrawTheGlobeAndItsShell) {
  cFacility* city = m_World.Facility(FACILITY_CITY, 0, 1, 0, 0);
  const f32 p[3] = {400, 0, 0};
  QueueFacilityFlagGlobe(p, static_cast<cCity*>(city), 1);
  ASSERT_EQ(g_nFlagGlobeQueueCount, 1u);
  m_pDevice->ClearRecordedCalls();
  RenderFacilityFlagGlobes(0);
  const auto draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  // Two spheres of the sphere set: the globe, then its shell.
  EXPECT_EQ(draws[0]->m_nCount, g_aTileMeshes[TILE_MESH_SPHERE_SET].m_nIndexCount * 2 / 16);
  // The blinking shell reads cell 69 (a small cell: half the uv) with the weights (1, 0, 0).
  const f32* c = reinterpret_cast<const f32*>(m_pDevice->State().m_apVSConstantBuffers[0]->m_aBytes.data());
  f32 u = 0, v = 0;
  GetFlagSheetCellUV(FLAG_CELL_NUCLEAR_BLINK, &u, &v);
  EXPECT_NEAR(c[516], u, 1e-6f);
  EXPECT_NEAR(c[517], v, 1e-6f);
  EXPECT_EQ(c[518], 0.5f);
  EXPECT_EQ(c[580], 1.0f);
  EXPECT_EQ(c[581], 0.0f);
  EXPECT_EQ(c[582], 0.0f);
  // The globe itself: weights (0.7, 0.5, sunlight).
  EXPECT_NEAR(c[576], 0.7f, 1e-6f);
  EXPECT_NEAR(c[577], 0.5f, 1e-6f);
  EXPECT_EQ(g_nFlagGlobeQueueCount, 0u);
}

// Army tiles over close-ups whose cells were rendered at set times: a tile shows its first cell, its
// second (0.1 to the right) or both cross-faded at the clock's time of 2500 ms.
class CloseupTileTest : public ViewTest {
 protected:
  enum eCells { FIRST_ONLY, SECOND_ONLY, SECOND_SHOWN, MID_FADE };
  void SetUp() override {
    ViewTest::SetUp();
    ComputeMiniRenderViewSizes();
    ASSERT_TRUE(cMiniRenderSheets::OnD3D10CreateDevice(m_pDevice));
    m_nSavedTime = g_GameClock.timeMs;
    g_GameClock.timeMs = 2500;
  }
  void TearDown() override {
    g_GameClock.timeMs = m_nSavedTime;
    FOR_EACH_LIVE_UNIT(u) { u->m_pMiniRender = nullptr; }
    ResetMiniRenderPool();
    cMiniRenderSheets::OnD3D10DestroyDevice();
    ViewTest::TearDown();
  }
  cUnit* ArmyWithCells(f32 lonDeg, eCells cells) {
    cUnit* u = m_World.Army(UNIT_CAVALRY, 1, lonDeg, 0);
    EXPECT_NE(u, nullptr);
    if (u == nullptr) return nullptr;
    cMiniRender* m = AllocMiniRender();
    EXPECT_NE(m, nullptr);
    m->Clear();
    const u32 t0[4] = {1000, 0, 1000, 1000}, t1[4] = {0, 2000, 2000, 2000}, prev[4] = {0, 0, 1000, 0};
    m->m_anCellTime[0] = t0[cells];
    m->m_anCellTime[1] = t1[cells];
    m->m_nPrevCellTime = prev[cells];
    u->m_pMiniRender = m;
    u->m_nFlagsA |= ENTITY_A_ON_SCREEN;
    return u;
  }
  static f32 FirstCellU(const cUnit* u) { return static_cast<const cMiniRender*>(u->m_pMiniRender)->m_afCellU[0]; }
  u32 m_nSavedTime = 0;
};

// A batch whose close-ups all show one cell takes the one-lookup shader with each tile's cell origin
// on the cell it shows; one tile mid cross-fade gives the whole batch the two-lookup shader and the
// first cells. Either way every tile keeps its place and the draw covers them all.
TEST_F(CloseupTileTest, BatchTakesTheOneCellShaderOnlyWithoutACrossFade) {
  EXPECT_FALSE(IsTileCellCrossFading(0.0f));
  EXPECT_FALSE(IsTileCellCrossFading(1.0f));
  EXPECT_TRUE(IsTileCellCrossFading(0.5f));
  EXPECT_TRUE(IsTileCellCrossFading(1e-4f));
  ASSERT_NE(cRenderStates::m_apPixelShaders[PS_TILESBATCH_ONECELL], nullptr);
  ASSERT_NE(cRenderStates::m_apPixelShaders[PS_TILESBATCH_ONECELL], cRenderStates::m_apPixelShaders[PS_TILESBATCH]);
  struct sCase {
    const char* name;
    eCells cells[3];
    bool oneCell;
    f32 shift[3];  // the cell origin's u against the first cell's
  } cases[] = {
      {"all steady", {FIRST_ONLY, SECOND_SHOWN, SECOND_ONLY}, true, {0.0f, 0.1f, 0.1f}},
      {"one mid fade", {FIRST_ONLY, MID_FADE, SECOND_SHOWN}, false, {0.0f, 0.0f, 0.0f}},
  };
  for (const sCase& c : cases) {
    SCOPED_TRACE(c.name);
    cUnit* armies[3];
    const f32 alphas[3] = {1.0f, 0.5f, 0.25f};
    for (int i = 0; i < 3; ++i) {
      armies[i] = ArmyWithCells(f32(i) * 40.0f, c.cells[i]);
      ASSERT_NE(armies[i], nullptr);
    }
    m_pDevice->ClearRecordedCalls();
    RenderTilesBatch(0, 3, armies, alphas);
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0]->m_nCount, 66u * 3);
    EXPECT_EQ(draws[0]->m_State.m_pPS, cRenderStates::m_apPixelShaders[c.oneCell ? PS_TILESBATCH_ONECELL : PS_TILESBATCH]);
    const f32* inst = reinterpret_cast<const f32*>(m_pDevice->State().m_apVSConstantBuffers[0]->m_aBytes.data());
    const f32* par = reinterpret_cast<const f32*>(m_pDevice->State().m_apPSConstantBuffers[0]->m_aBytes.data());
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(inst[512 + 4 * i], FirstCellU(armies[i]) + c.shift[i], 1e-6f) << i;
      EXPECT_FLOAT_EQ(par[64 + 4 * i + 1], alphas[i]) << i;
    }
    EXPECT_NEAR(par[64 + 4], c.cells[1] == MID_FADE ? 0.5f : 1.0f, 1e-6f);
    FOR_EACH_LIVE_UNIT(u) {
      ReleaseMiniRender(reinterpret_cast<cMiniRender**>(&u->m_pMiniRender));
      u->m_nFlagsA &= u8(~ENTITY_A_ON_SCREEN);
    }
  }
  EXPECT_EQ(m_pDevice->TotalErrorCount(), 0u);
}

// The armies of one atlas go to two groups of batches: those showing one cell first (one lookup), then
// those cross-fading (two lookups), each in the order of the pool; armies without a picture show flags.
TEST_F(CloseupTileTest, DrawUnitsKeepsCrossFadingArmiesApart) {
  const eCells cells[6] = {MID_FADE, FIRST_ONLY, SECOND_SHOWN, MID_FADE, SECOND_ONLY, FIRST_ONLY};
  for (int i = 0; i < 6; ++i) ASSERT_NE(ArmyWithCells(f32(i) * 20.0f, cells[i]), nullptr);
  cUnit* flagOnly = m_World.Army(UNIT_CAVALRY, 1, 130.0f, 0);
  ASSERT_NE(flagOnly, nullptr);
  flagOnly->m_nFlagsA |= ENTITY_A_ON_SCREEN;
  m_pDevice->ClearRecordedCalls();
  DrawUnits(0);
  std::vector<const sGpuRecordedCall*> tiles;
  for (const auto* d : Draws())
    if (d->m_nCount % 66u == 0) tiles.push_back(d);
  ASSERT_EQ(tiles.size(), 3u);
  EXPECT_EQ(tiles[0]->m_State.m_pPS, cRenderStates::m_apPixelShaders[PS_TILESBATCH_ONECELL]);
  EXPECT_EQ(tiles[0]->m_nCount, 66u * 4);
  EXPECT_EQ(tiles[1]->m_State.m_pPS, cRenderStates::m_apPixelShaders[PS_TILESBATCH]);
  EXPECT_EQ(tiles[1]->m_nCount, 66u * 2);
  EXPECT_EQ(tiles[2]->m_State.m_pPS, cRenderStates::m_apPixelShaders[PS_TILESFLAGONLYBATCH]);
  EXPECT_EQ(tiles[2]->m_nCount, 66u);
  EXPECT_EQ(m_pDevice->TotalErrorCount(), 0u);
}

}  // namespace

namespace {

// At strength 0.3 the segments starting at 0 and 0.125 are filled, the third is split at 40 % and the
// rest remain: 2 + 2 + 5 parts of nine vertices.
TEST(TileGeometry, RingSegmentsSplitAtTheProgress) {
  cSpriteVertex v[8 * 18];
  const f32 seg[8][4] = {{0, 1, 1, 1}, {1, 1, 1, 0}, {1, 0, 1, -1}, {1, -1, 0, -1},
                         {0, -1, -1, -1}, {-1, -1, -1, 0}, {-1, 0, -1, 1}, {-1, 1, 0, 1}};
  i32 n = 0;
  for (int s = 0; s < 8; ++s) DrawRingSegment(seg[s][0], seg[s][1], seg[s][2], seg[s][3], v, &n, 0, 0, 0.3f, 0.125f * s, false, false, 0);
  EXPECT_EQ(n, 9 * 9);
  i32 filled = 0;
  for (i32 i = 0; i < n; i += 9) filled += v[i].m_vColour[0] > 0.5f;
  EXPECT_EQ(filled, 3);
  // The split point of the third segment lies 40 % along it.
  EXPECT_NEAR(v[2 * 9 + 4].m_vPosition[1], 0.0f - 0.4f, 1e-5);
  n = 0;
  for (int s = 0; s < 8; ++s) DrawRingSegment(seg[s][0], seg[s][1], seg[s][2], seg[s][3], v, &n, 0, 0, 1.0f, 0.125f * s, false, false, 0);
  EXPECT_EQ(n, 8 * 9);
}

}  // namespace
