// The device objects of the game on the recording backend: binders, the render states and their
// resize, device creation with missing shaders, the frame render, the rings and validation.
#include <filesystem>
#include <limits>

#include "tests/gpu/gpu_fixture_local.h"
#include "render/sky.h"

using namespace gpu_test;

namespace {

// Gives a test a recording device with validation on, so faulty calls are counted as errors that
// the test can read back. Tests that need the game's shaders, states and rings call Create on
// m_Objects themselves; the others work on the bare device, so Destroy also has to accept objects
// that were not created.
class RecordingDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_pDevice = GpuCreateDevice(GPU_BACKEND_RECORDING);
    ASSERT_NE(m_pDevice, nullptr);
    m_pDevice->SetValidation(true);
  }
  void TearDown() override {
    // The game's objects go before the device that made them.
    m_Objects.Destroy();
    GpuDestroyDevice(m_pDevice);
  }
  cGpuDevice* m_pDevice = nullptr;
  cGameDeviceObjects m_Objects;
};

// One binder with what it must leave bound. The layout is held as the address of the static
// pointer, because this table is filled before a device exists; reading through it during the test
// gives the layout that Create has made by then. The stride is in bytes per vertex.
struct sBinderCase {
  const char* name;
  u32 (*bind)();
  i32 vs, ps;
  cGpuInputLayout** layout;
  u32 stride;
};

// Binders that take arguments are wrapped in lambdas without captures, which convert to the plain
// function pointer of the table. Variants share a vertex shader and differ in the pixel shader:
// VS_CLOUDS appears with four of them. Sprite vertices take 40 bytes, colour vertices 36 and mesh
// vertices 48.
const sBinderCase kBinders[] = {
    {"Sprites", SetShader_Sprites, VS_SPRITES, PS_SPRITES, &cRenderStates::m_pInputLayoutSprite, 40},
    {"Sprites3d", SetShader_Sprites3d, VS_SPRITES3D, PS_SPRITES3D, &cRenderStates::m_pInputLayoutSprite, 40},
    {"Sprites3d glow", SetShader_Sprites3dGlow, VS_SPRITES3D, PS_SPRITES3D_GLOW, &cRenderStates::m_pInputLayoutSprite, 40},
    {"SpritesHUD", SetShader_SpritesHUD, VS_SPRITESHUD, PS_SPRITESHUD, &cRenderStates::m_pInputLayoutSprite, 40},
    {"SpritesBW", SetShader_SpritesBW, VS_SPRITESBW, PS_SPRITESBW, &cRenderStates::m_pInputLayoutSprite, 40},
    {"Guide", SetShader_Guide, VS_GUIDE, PS_GUIDE, &cRenderStates::m_pInputLayoutColour, 36},
    {"Copy", SetShader_Copy, VS_COPY, PS_COPY, &cRenderStates::m_pInputLayoutColour, 36},
    {"Clear", SetShader_Clear, VS_CLEAR, PS_CLEAR, &cRenderStates::m_pInputLayoutColour, 36},
    {"GammaCorrection", [] { return SetShader_GammaCorrection(); }, VS_GAMMACORRECTION, PS_GAMMACORRECTION, &cRenderStates::m_pInputLayoutColour, 36},
    {"GammaCorrection at 1", [] { return SetShader_GammaCorrection(true); }, VS_GAMMACORRECTION, PS_GAMMACORRECTION_ONE, &cRenderStates::m_pInputLayoutColour, 36},
    {"BlendToColour", SetShader_BlendToColour, VS_BLENDTOCOLOUR, PS_BLENDTOCOLOUR, &cRenderStates::m_pInputLayoutColour, 36},
    {"Moon", SetShader_Moon, VS_MOON, PS_MOON, &cRenderStates::m_pInputLayoutMesh, 48},
    {"Land", SetShader_Land, VS_LAND, PS_LAND, &cRenderStates::m_pInputLayoutMesh, 48},
    {"Water", SetShader_Water, VS_WATER, PS_WATER, &cRenderStates::m_pInputLayoutMesh, 48},
    {"Clouds", [] { return SetShader_Clouds(false); }, VS_CLOUDS, PS_CLOUDS, &cRenderStates::m_pInputLayoutMesh, 48},
    {"Clouds zoomed out", [] { return SetShader_Clouds(true); }, VS_CLOUDS, PS_CLOUDS_ZOOMEDOUT, &cRenderStates::m_pInputLayoutMesh, 48},
    {"CloudsHigh", [] { return SetShader_CloudsHigh(false); }, VS_CLOUDSHIGH, PS_CLOUDSHIGH, &cRenderStates::m_pInputLayoutMesh, 48},
    {"CloudsHigh zoomed out", [] { return SetShader_CloudsHigh(true); }, VS_CLOUDSHIGH, PS_CLOUDSHIGH_ZOOMEDOUT, &cRenderStates::m_pInputLayoutMesh, 48},
    {"Clouds below the polar band", [] { return SetShader_Clouds(false, false); }, VS_CLOUDS, PS_CLOUDS_NOPOLAR, &cRenderStates::m_pInputLayoutMesh, 48},
    {"Clouds zoomed out below the polar band", [] { return SetShader_Clouds(true, false); }, VS_CLOUDS, PS_CLOUDS_ZOOMEDOUT_NOPOLAR, &cRenderStates::m_pInputLayoutMesh, 48},
    {"CloudsHigh below the polar band", [] { return SetShader_CloudsHigh(false, false); }, VS_CLOUDSHIGH, PS_CLOUDSHIGH_NOPOLAR, &cRenderStates::m_pInputLayoutMesh, 48},
    {"CloudsHigh zoomed out below the polar band", [] { return SetShader_CloudsHigh(true, false); }, VS_CLOUDSHIGH, PS_CLOUDSHIGH_ZOOMEDOUT_NOPOLAR, &cRenderStates::m_pInputLayoutMesh, 48},
    {"Atmosphere", SetShader_Atmosphere, VS_ATMOSPHERE, PS_ATMOSPHERE, &cRenderStates::m_pInputLayoutMesh, 48},
    {"Atmosphere inside the limb", [] { return SetShader_Atmosphere(ATMOSPHERE_INSIDE_LIMB); }, VS_ATMOSPHERE, PS_ATMOSPHERE_INSIDE_LIMB, &cRenderStates::m_pInputLayoutMesh, 48},
    {"Atmosphere outside the limb", [] { return SetShader_Atmosphere(ATMOSPHERE_OUTSIDE_LIMB); }, VS_ATMOSPHERE, PS_ATMOSPHERE_OUTSIDE_LIMB, &cRenderStates::m_pInputLayoutMesh, 48},
    {"Sprites cursor glow", [] { return SetShader_SpritesGlow(false); }, VS_SPRITES, PS_SPRITES_GLOW_CURSOR, &cRenderStates::m_pInputLayoutSprite, 40},
    {"Sprites font glow", [] { return SetShader_SpritesGlow(true); }, VS_SPRITES, PS_SPRITES_GLOW_FONT, &cRenderStates::m_pInputLayoutSprite, 40},
    // Thin lines are 40-byte vertices read through the colour layout.
    {"Lines2d", SetShader_Lines2d, VS_LINES2D, PS_LINES2D, &cRenderStates::m_pInputLayoutColour, 40},
    {"Lines3d", SetShader_Lines3d, VS_LINES3D, PS_LINES3D, &cRenderStates::m_pInputLayoutColour, 40},
    {"Units", SetShader_Units, VS_UNITS, PS_UNITS, &cRenderStates::m_pInputLayoutMesh, 48},
    {"ShadingDiffuse", SetShader_ShadingDiffuse, VS_SHADINGDIFFUSE, PS_SHADINGDIFFUSE, &cRenderStates::m_pInputLayoutMesh, 48},
    {"TilesBatch", SetShader_TilesBatch, VS_TILESBATCH, PS_TILESBATCH, &cRenderStates::m_pInputLayoutMesh, 48},
    {"TilesBatch one cell", SetShader_TilesBatchOneCell, VS_TILESBATCH, PS_TILESBATCH_ONECELL, &cRenderStates::m_pInputLayoutMesh, 48},
    {"TilesFlagOnlyBatch", SetShader_TilesFlagOnlyBatch, VS_TILESFLAGONLYBATCH, PS_TILESFLAGONLYBATCH, &cRenderStates::m_pInputLayoutMesh, 48},
    {"TilesFacilityBatch", SetShader_TilesFacilityBatch, VS_TILESFACILITYBATCH, PS_TILESFACILITYBATCH, &cRenderStates::m_pInputLayoutMesh, 48},
    {"TileGlow", SetShader_TileGlow, VS_TILEGLOW, PS_TILEGLOW, &cRenderStates::m_pInputLayoutMesh, 48},
    {"TilesShadowBatch", SetShader_TilesShadowBatch, VS_TILESSHADOWBATCH, PS_TILESSHADOWBATCH, &cRenderStates::m_pInputLayoutMesh, 48},
    {"FlagGlobesBatch", SetShader_FlagGlobesBatch, VS_FLAGGLOBESBATCH, PS_FLAGGLOBESBATCH, &cRenderStates::m_pInputLayoutMesh, 48},
};

}  // namespace

// Runs each row on an emptied state, then compares the bound shaders and layout with the static
// tables. It also checks that layout, stride and vertex shader fit together, which is what a later
// draw relies on. The thin lines show why the check is "at most": the colour layout also has to
// fit a 36-byte vertex, so at a stride of 40 it leaves the last bytes unread.
TEST_F(RecordingDeviceTest, BindersBindTheirPairAndLayoutAndReturnTheStride) {
  ASSERT_TRUE(m_Objects.Create(m_pDevice, TempFolder("none"), 64, 48));
  for (const sBinderCase& c : kBinders) {
    SCOPED_TRACE(c.name);
    // Without this, a binding left by the previous row could pass for the work of this binder.
    m_pDevice->ClearState();
    EXPECT_EQ(c.bind(), c.stride);
    const sGpuPipelineState& s = m_pDevice->State();
    // Both table entries must exist first, or a missing shader and an unset binding would compare
    // equal as two nulls.
    ASSERT_NE(cRenderStates::m_apVertexShaders[c.vs], nullptr);
    ASSERT_NE(cRenderStates::m_apPixelShaders[c.ps], nullptr);
    EXPECT_EQ(s.m_pVS, cRenderStates::m_apVertexShaders[c.vs]);
    EXPECT_EQ(s.m_pPS, cRenderStates::m_apPixelShaders[c.ps]);
    EXPECT_EQ(s.m_pInputLayout, *c.layout);
    // Binders set nothing else.
    EXPECT_EQ(s.m_pBlendState, nullptr);
    // The stride is returned and not applied: setting the vertex buffer with it stays the caller's
    // job.
    EXPECT_EQ(s.m_apVertexBuffers[0], nullptr);
    // The layout never reads past the stride and feeds every input of the vertex shader.
    for (const sGpuLayoutElement& e : s.m_pInputLayout->m_aElements) EXPECT_LE(e.m_nByteOffset + e.m_nBytes, c.stride);
    // A shader input counts as fed when some layout element has its location. The reverse is not
    // asked for, so a layout may carry elements that the shader ignores.
    for (const sGpuShaderInput& in : s.m_pVS->m_aInputs) {
      bool fed = false;
      for (const sGpuLayoutElement& e : s.m_pInputLayout->m_aElements) fed = fed || e.m_nLocation == in.m_nLocation;
      EXPECT_TRUE(fed) << "input location " << in.m_nLocation;
    }
  }
}

// Covers both outcomes of a missing pixel shader. PS_COPY has nothing to stand in for it, so null
// gets bound and the draw is counted as an error. The variants fall back to a fuller shader, so
// their draws still happen.
TEST_F(RecordingDeviceTest, BinderOfAMissingShaderBindsNullAndKeepsItsStride) {
  ASSERT_TRUE(m_Objects.Create(m_pDevice, TempFolder("none"), 64, 48));
  // Taking the pointer out of the table imitates a shader that failed to load. It is kept so that
  // the table can be made whole again before the next check and before teardown.
  cGpuPixelShader* kept = cRenderStates::m_apPixelShaders[PS_COPY];
  cRenderStates::m_apPixelShaders[PS_COPY] = nullptr;
  EXPECT_EQ(SetShader_Copy(), 36u);
  EXPECT_EQ(m_pDevice->State().m_pPS, nullptr);
  // With a target bound, the missing shader is the fault this draw is about.
  m_pDevice->OMSetRenderTargets(1, &cRenderStates::m_pRTView_Main_Screen, nullptr);
  m_pDevice->Draw(6, 0);  // produces nothing
  EXPECT_EQ(m_pDevice->ErrorCount(GPU_ERROR_DRAW_NULL_SHADER), 1u);
  cRenderStates::m_apPixelShaders[PS_COPY] = kept;
  // A variant that is missing leaves its draws to the whole shader it was built from: every variant,
  // through its binder.
  const struct {
    // The fallback is the shader the variant was cut down from, which need not be the plainest
    // one: the zoomed-out high clouds without the polar part fall back to PS_CLOUDSHIGH_ZOOMEDOUT,
    // not to PS_CLOUDSHIGH. Night land without glow goes straight back to PS_LAND.
    i32 variant, whole;
    u32 (*bind)();
  } variants[] = {
      {PS_CLOUDS_NOPOLAR, PS_CLOUDS, [] { return SetShader_Clouds(false, false); }},
      {PS_CLOUDSHIGH_ZOOMEDOUT_NOPOLAR, PS_CLOUDSHIGH_ZOOMEDOUT, [] { return SetShader_CloudsHigh(true, false); }},
      {PS_GAMMACORRECTION_ONE, PS_GAMMACORRECTION, [] { return SetShader_GammaCorrection(true); }},
      {PS_LAND_DAY, PS_LAND, SetShader_LandWhollyDay},
      {PS_LAND_NIGHT, PS_LAND, SetShader_LandWhollyNight},
      {PS_WATER_NIGHT, PS_WATER, SetShader_WaterWhollyNight},
      {PS_WATER_DAY, PS_WATER, SetShader_WaterWhollyDay},
      {PS_LAND_NOGLOW, PS_LAND, [] { return SetShader_LandNoCityGlow(false); }},
      {PS_LAND_NIGHT_NOGLOW, PS_LAND, [] { return SetShader_LandNoCityGlow(true); }},
      {PS_WATER_NOGLOW, PS_WATER, [] { return SetShader_WaterNoCityGlow(false); }},
      {PS_WATER_NIGHT_NOGLOW, PS_WATER, [] { return SetShader_WaterNoCityGlow(true); }},
      {PS_TILESBATCH_ONECELL, PS_TILESBATCH, SetShader_TilesBatchOneCell},
  };
  for (const auto& v : variants) {
    SCOPED_TRACE(v.variant);
    kept = cRenderStates::m_apPixelShaders[v.variant];
    ASSERT_NE(kept, nullptr);
    v.bind();
    // First with the variant present. Otherwise a binder that used the whole shader all the time
    // would also pass the fallback check below.
    EXPECT_EQ(m_pDevice->State().m_pPS, kept);
    cRenderStates::m_apPixelShaders[v.variant] = nullptr;
    v.bind();
    // Asked separately, because the comparison after it would also hold if both the binding and
    // the whole shader were null.
    EXPECT_NE(m_pDevice->State().m_pPS, nullptr);
    EXPECT_EQ(m_pDevice->State().m_pPS, cRenderStates::m_apPixelShaders[v.whole]);
    cRenderStates::m_apPixelShaders[v.variant] = kept;
  }
}

// A shader folder holding the game's shaders less the named files.
static std::string ShaderFolderWithout(const char* name, std::initializer_list<const char*> missing) {
  // The caller names the folder after the missing file, so the cases do not share a folder in
  // which one could find a file copied for another.
  const std::string folder = TempFolder(name);
  std::filesystem::create_directories(folder + "/shaders");
  for (const auto& entry : std::filesystem::directory_iterator(std::string(TELVARO_SOURCE_DIR) + "/shaders")) {
    const std::string file = entry.path().filename().string();
    bool skip = false;
    for (const char* m : missing) skip = skip || file == m;
    // Overwriting lets a folder that already holds copies be filled again; copy_file would
    // otherwise report the existing file as an error.
    if (!skip) std::filesystem::copy_file(entry.path(), folder + "/shaders/" + file, std::filesystem::copy_options::overwrite_existing);
  }
  return folder;
}

// Loads the shaders from folders that lack one file. A missing required vertex shader makes
// creation report failure, a missing optional shader leaves it successful with one empty entry. In
// both outcomes the rest of the table is still loaded, so a single absent file does not hide the
// state of the others.
TEST_F(RecordingDeviceTest, RequiredVertexShadersFailCreationOptionalOnesCostOnlyThemselves) {
  struct sCase {
    const char* missing;
    bool created;
    // The table entry that must be null; -1 means that no entry of that stage is missing.
    i32 nullVS, nullPS;
  } cases[] = {
      {"Land_VS.glsl", false, VS_LAND, -1},
      {"SpritesHUD_VS.glsl", false, VS_SPRITESHUD, -1},
      {"BlendToColour_VS.glsl", false, VS_BLENDTOCOLOUR, -1},
      {"Set_PS.glsl", true, -1, PS_SET},
      {"Land_Geo_PS.glsl", true, -1, PS_LAND_GEO},
      {"Copy_VS.glsl", true, VS_COPY, -1},
  };
  for (const sCase& c : cases) {
    SCOPED_TRACE(c.missing);
    SetDeviceDataFolder(ShaderFolderWithout(c.missing, {c.missing}).c_str());
    const GpuResult r = CreateShadersAndLayouts(m_pDevice);
    // Back to the default folder straight after loading, so neither the next row nor a later test
    // reads from this one.
    SetDeviceDataFolder(nullptr);
    EXPECT_EQ(!GpuFailed(r), c.created);
    if (c.nullVS >= 0) {
      EXPECT_EQ(cRenderStates::m_apVertexShaders[c.nullVS], nullptr);
    }
    if (c.nullPS >= 0) {
      EXPECT_EQ(cRenderStates::m_apPixelShaders[c.nullPS], nullptr);
    }
    // Everything else of the table is there.
    u32 vs = 0, ps = 0;
    // Each comparison adds 1 for a loaded shader and 0 for a null one.
    for (cGpuVertexShader* s : cRenderStates::m_apVertexShaders) vs += s != nullptr;
    for (cGpuPixelShader* s : cRenderStates::m_apPixelShaders) ps += s != nullptr;
    // With Land_VS.glsl missing, for example, VS_COUNT - 1 vertex shaders and the full PS_COUNT of
    // pixel shaders must be there.
    EXPECT_EQ(vs, VS_COUNT - (c.nullVS >= 0 ? 1u : 0u));
    EXPECT_EQ(ps, PS_COUNT - (c.nullPS >= 0 ? 1u : 0u));
    // After a failed creation nothing is promised about the layouts, so they are checked for the
    // successful rows.
    if (c.created) {
      EXPECT_NE(cRenderStates::m_pInputLayoutMesh, nullptr);
      EXPECT_NE(cRenderStates::m_pInputLayoutColour, nullptr);
      EXPECT_NE(cRenderStates::m_pInputLayoutSprite, nullptr);
    }
    ReleaseShadersAndLayouts();
    // The test made nothing else on this device, so zero shows that the release also covers what a
    // failed creation left behind.
    EXPECT_EQ(m_pDevice->LiveObjectCount(), 0u);
  }
}

// Creates the objects at 320x200, drops and remakes the screen targets at 640x360, and checks that
// the other objects are the very same ones. Three small texture files are written first, so that
// the texture table has entries whose survival can be checked.
TEST_F(RecordingDeviceTest, ResizeReplacesOnlyTheScreenSizedObjects) {
  const std::string folder = TempFolder("resize");
  WriteFile(folder + "/textures/whitepixel.bmp", MakeBmp24(1, 1, {255, 255, 255}));
  WriteFile(folder + "/textures/sundisc.dds", MakeDds(1, 1, {255, 255, 255, 255}, false, 0));
  WriteFile(folder + "/textures/clouds.dds", MakeDds(4, 4, std::vector<u8>(64, 200), false, 0));
  ASSERT_TRUE(m_Objects.Create(m_pDevice, folder, 320, 200));
  // The addresses are kept as plain pointers, since the test asks about identity and not about
  // contents. One or more samples are taken from each group: blend, depth, rasterizer, sampler,
  // layout, shader, texture and views.
  const void* before[] = {cRenderStates::m_pBlendStateWithAlpha, cRenderStates::m_pDepthStencilState,
                          cRenderStates::m_pRasterizerStateSolid, cRenderStates::m_pSamplerState_Default,
                          cRenderStates::m_pInputLayoutMesh, cRenderStates::m_apVertexShaders[VS_LAND],
                          cRenderStates::m_apTextures[0], cRenderStates::m_apSRViews[0], cRenderStates::m_apRTViews[28]};
  for (const void* p : before) ASSERT_NE(p, nullptr);
  // Entries 4 to 6 and 28 to 29 load one file into separate textures.
  EXPECT_NE(cRenderStates::m_apTextures[4], cRenderStates::m_apTextures[5]);
  EXPECT_NE(cRenderStates::m_apTextures[5], cRenderStates::m_apTextures[6]);
  EXPECT_NE(cRenderStates::m_apTextures[28], cRenderStates::m_apTextures[29]);
  EXPECT_NE(cRenderStates::m_apRTViews[29], nullptr);
  EXPECT_EQ(cRenderStates::m_pTexture_Main_Screen->m_Desc.m_nWidth, 320u);
  const u32 live = m_pDevice->LiveObjectCount();

  // The new size is passed through these globals, so they have to change before the targets are
  // created again.
  g_nBackBufferWidth = 640;
  g_nBackBufferHeight = 360;
  // True limits the destruction to the screen-sized objects, and the same flag below makes
  // creation rebuild just those.
  cRenderStates::OnD3D10DestroyDevice(true);
  EXPECT_FALSE(cRenderStates::HasScreenTargets());
  // The count backs up the pointer comparison further down, which a new object at a reused address
  // could deceive.
  EXPECT_EQ(m_pDevice->LiveObjectCount(), live - 8);  // exactly the eight screen objects went
  ASSERT_EQ(cRenderStates::OnD3D10CreateDevice(m_pDevice, true), GPU_OK);
  const void* after[] = {cRenderStates::m_pBlendStateWithAlpha, cRenderStates::m_pDepthStencilState,
                         cRenderStates::m_pRasterizerStateSolid, cRenderStates::m_pSamplerState_Default,
                         cRenderStates::m_pInputLayoutMesh, cRenderStates::m_apVertexShaders[VS_LAND],
                         cRenderStates::m_apTextures[0], cRenderStates::m_apSRViews[0], cRenderStates::m_apRTViews[28]};
  for (size_t i = 0; i < std::size(before); ++i) EXPECT_EQ(before[i], after[i]) << i;
  // Back to the old count: the eight were made again, with nothing doubled or left over.
  EXPECT_EQ(m_pDevice->LiveObjectCount(), live);
  for (cGpuTexture2D* t : {cRenderStates::m_pTexture_Main_Screen, cRenderStates::m_pTexture_Secondary_Screen,
                           cRenderStates::m_pDepthStencil_Main_Screen}) {
    EXPECT_EQ(t->m_Desc.m_nWidth, 640u);
    EXPECT_EQ(t->m_Desc.m_nHeight, 360u);
  }
  EXPECT_EQ(cRenderStates::m_pRTView_Main_Screen->m_nWidth, 640u);
}

// A render target entry whose texture file is absent stays empty without failing the creation of
// the rest. The error count of zero at the end shows that the absence is handled before it turns
// into a faulty device call.
TEST_F(RecordingDeviceTest, RenderTargetEntryWithoutItsFileGetsNoTargetView) {
  ASSERT_TRUE(m_Objects.Create(m_pDevice, TempFolder("none"), 64, 48));
  for (i32 i : {1, 28, 29}) {
    EXPECT_EQ(cRenderStates::m_apTextures[i], nullptr);
    EXPECT_EQ(cRenderStates::m_apRTViews[i], nullptr);
  }
  EXPECT_EQ(m_pDevice->TotalErrorCount(), 0u) << GpuErrorName(m_pDevice->LastError());
}

// A failed resize must not leave half a set of targets, since HasScreenTargets decides whether the
// game's render can run. Afterwards a usable width has to work again on the same device, so the
// failure is not lasting.
TEST_F(RecordingDeviceTest, ScreenTargetsThatCannotBeMadeAreReportedAndLeaveNone) {
  ASSERT_TRUE(m_Objects.Create(m_pDevice, TempFolder("none"), 64, 48));
  cRenderStates::OnD3D10DestroyDevice(true);
  g_nBackBufferWidth = 70000;  // beyond any texture size
  EXPECT_TRUE(GpuFailed(cRenderStates::OnD3D10CreateDevice(m_pDevice, true)));
  EXPECT_FALSE(cRenderStates::HasScreenTargets());
  EXPECT_EQ(cRenderStates::m_pTexture_Main_Screen, nullptr);
  g_nBackBufferWidth = 64;
  EXPECT_EQ(cRenderStates::OnD3D10CreateDevice(m_pDevice, true), GPU_OK);
  EXPECT_TRUE(cRenderStates::HasScreenTargets());
}

// Half floats for textures of that format: nearest, ties to even, the subnormals, and beyond the range.
TEST(GpuHalfFloats, NearestHalfOfAFloat) {
  // Halves near 1 are 2^-10 apart, so 1 + 2^-11 lies midway between 0x3C00 and 0x3C01 and goes to
  // the even 0x3C00, while 1 + 3 * 2^-11 goes up to 0x3C02. At the top the step is 32: 65504 is
  // the greatest finite half, 65519 still rounds down to it, and 65520, midway to 65536, becomes
  // infinity. Subnormals are 2^-24 apart, so 2^-25 is a tie that goes to zero and anything above
  // it gives 0x0001.
  const struct {
    f32 value;
    u16 half;
  } cases[] = {
      {0.0f, 0x0000},          {-0.0f, 0x8000},         {1.0f, 0x3C00},
      {-2.0f, 0xC000},         {0.5f, 0x3800},          {65504.0f, 0x7BFF},
      {65519.0f, 0x7BFF},      {65520.0f, 0x7C00},      {1e30f, 0x7C00},
      {1.0f + 0x1p-11f, 0x3C00} /* a tie: to even */,   {1.0f + 0x3p-11f, 0x3C02} /* a tie: to even */,
      {1.0f + 0x1.2p-11f, 0x3C01},                      {0x1p-14f, 0x0400} /* the least normal */,
      {0x1p-24f, 0x0001} /* the least subnormal */,     {0x1.8p-24f, 0x0002} /* a tie: to even */,
      {0x1p-25f, 0x0000},      {0x1.1p-25f, 0x0001},    {0x3FFp-24f, 0x03FF},
  };
  for (const auto& c : cases) EXPECT_EQ(GpuFloatToHalf(c.value), c.half) << c.value;
  EXPECT_EQ(GpuFloatToHalf(std::numeric_limits<f32>::infinity()), 0x7C00);
  // A NaN needs all exponent bits set and some mantissa bit, since with an empty mantissa it would
  // read as infinity. Which mantissa bits are set is left open.
  EXPECT_EQ(GpuFloatToHalf(std::numeric_limits<f32>::quiet_NaN()) & 0x7C00, 0x7C00);
  EXPECT_NE(GpuFloatToHalf(std::numeric_limits<f32>::quiet_NaN()) & 0x03FF, 0);
}

TEST(RenderStateTables, RenderTargetAndSingleMipEntries) {
  // Runs from one below the table to one past it, so both functions must also answer false for
  // indices outside it.
  for (i32 i = -1; i <= TEXTURE_TABLE_COUNT; ++i) {
    EXPECT_EQ(IsRenderTargetTexture(i), i == 1 || i == 28 || i == 29) << i;
    EXPECT_EQ(IsSingleMipTexture(i), i == 1 || i == 2 || i == 7 || i == 12 || i == 16) << i;
  }
}

TEST(RenderStateTables, AspectAndScaleFollowTheBackBuffer) {
  struct sCase {
    i32 w, h;
    f32 aspect, scale;
  } cases[] = {{1600, 900, 1.7777778f, 0.5f}, {1024, 768, 1.3333334f, 0.78125f}, {800, 600, 1.3333334f, 1.0f}};
  for (const sCase& c : cases) {
    g_nBackBufferWidth = c.w;
    g_nBackBufferHeight = c.h;
    UpdateScreenAspect();
    EXPECT_FLOAT_EQ(cRenderStates::m_fAspectRatio, c.aspect);
    EXPECT_FLOAT_EQ(cRenderStates::m_fScale800, c.scale);
    // Zeroed so that the values checked next can only come from BuildProjectionMatrix, which has
    // to work them out itself.
    cRenderStates::m_fAspectRatio = cRenderStates::m_fScale800 = 0;
    BuildProjectionMatrix();
    EXPECT_FLOAT_EQ(cRenderStates::m_fAspectRatio, c.aspect);
    EXPECT_FLOAT_EQ(cRenderStates::m_fScale800, c.scale);
  }
}

// Without the screen targets (a failed resize) the game's render is skipped: the frame is the clears
// and the frame constants alone.
TEST_F(RecordingDeviceTest, FrameRenderResetsRingsClearsAndBindsTheFrameConstants) {
  ASSERT_TRUE(m_Objects.Create(m_pDevice, TempFolder("none"), 64, 48));
  cRenderStates::OnD3D10DestroyDevice(true);
  // Moves both rings off slot 0, so the zeros expected after the frame prove a reset.
  g_cbObjectRing.GetNext();
  g_vbLargeRing.GetNext();
  // A direction of length 1, as 0.36 + 0.64 = 1, with different components so that a swapped order
  // would show.
  g_vSunDirection[0] = 0.6f;
  g_vSunDirection[1] = 0.0f;
  g_vSunDirection[2] = 0.8f;
  // Creation may have left calls in the record; from here on it holds the frame's own.
  m_pDevice->ClearRecordedCalls();
  OnD3D10FrameRender(m_pDevice, 0.0, 0.016f, nullptr);
  EXPECT_EQ(g_cbObjectRing.m_nNext, 0u);
  EXPECT_EQ(g_vbLargeRing.m_nNext, 0u);
  const std::vector<sGpuRecordedCall>& calls = m_pDevice->RecordedCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].m_eKind, GPU_CALL_CLEAR_RENDER_TARGET);
  // The clear goes to the device's back buffer, which exists even though the game's own screen
  // targets were destroyed above.
  EXPECT_EQ(calls[0].m_pClearTarget, m_pDevice->BackBufferRenderTargetView());
  for (f32 c : calls[0].m_afClearColour) EXPECT_EQ(c, 0.0f);
  EXPECT_EQ(calls[1].m_eKind, GPU_CALL_CLEAR_DEPTH_STENCIL);
  EXPECT_EQ(calls[1].m_pClearTarget, m_pDevice->BackBufferDepthStencilView());
  EXPECT_EQ(calls[1].m_fClearDepth, 1.0f);
  EXPECT_TRUE(calls[1].m_nClearFlags & GPU_CLEAR_DEPTH);
  const cGpuBuffer* frame = m_pDevice->State().m_apPSConstantBuffers[1];
  // The frame constants sit in pixel shader slot 1 and come from the first buffer of their ring.
  ASSERT_EQ(frame, g_cbFrame.m_apBuffers[0]);
  f32 values[4];
  // The sun direction fills the first three floats of the buffer, and the fourth float of the same
  // group must be 0.05.
  std::memcpy(values, frame->m_aBytes.data(), sizeof(values));
  EXPECT_FLOAT_EQ(values[0], 0.6f);
  EXPECT_FLOAT_EQ(values[1], 0.0f);
  EXPECT_FLOAT_EQ(values[2], 0.8f);
  EXPECT_FLOAT_EQ(values[3], 0.05f);
}

// A ring hands out its buffers in turn and starts over at the end or on a reset, so a caller gets
// a buffer that was used some draws ago and not the latest one. This walks the object ring once
// round, then checks the resets and the release.
TEST_F(RecordingDeviceTest, RingsWrapAndStartAgainEachFrame) {
  ASSERT_TRUE(m_Objects.Create(m_pDevice, TempFolder("none"), 64, 48));
  // Every ring buffer has the ring's size and is a dynamic buffer of its kind.
  EXPECT_EQ(g_cbObjectRing.m_apBuffers[1199]->m_Desc.m_nByteWidth, 176u);
  EXPECT_EQ(g_cbObjectRing.m_apBuffers[0]->m_Desc.m_nBindFlags, (u32)GPU_BIND_CONSTANT_BUFFER);
  EXPECT_EQ(g_vbLargeRing.m_apBuffers[69]->m_Desc.m_nByteWidth, 40000u);
  EXPECT_EQ(g_vbQuadRing.m_apBuffers[0]->m_Desc.m_nBindFlags, (u32)GPU_BIND_VERTEX_BUFFER);
  ResetConstantBufferRings();
  cGpuBuffer* first = g_cbObjectRing.GetNext();
  // The call above took slot 0, so these 1199 calls use up slots 1 to 1199.
  for (int i = 1; i < 1200; ++i) g_cbObjectRing.GetNext();
  EXPECT_EQ(g_cbObjectRing.GetNext(), first);  // the 1201st draw gets slot 0 again
  // Two calls in a row give the same buffer: these rings hold a single one.
  EXPECT_EQ(g_cbFrame.GetNext(), g_cbFrame.GetNext());
  EXPECT_EQ(g_cbAtmosphere.GetNext(), g_cbAtmosphere.GetNext());
  ResetConstantBufferRingsForFrame();
  // The wrap above had moved the ring on to slot 1, so getting the first buffer here is the work
  // of the reset.
  EXPECT_EQ(g_cbObjectRing.GetNext(), first);
  g_vbMidRing.GetNext();
  ResetVertexBufferRings();
  EXPECT_EQ(g_vbMidRing.GetNext(), g_vbMidRing.m_apBuffers[0]);
  // The fixture destroys the same objects again in TearDown, so releasing the rings has to leave
  // null pointers behind.
  ConstantBufferPools_OnD3D10DestroyDevice();
  EXPECT_EQ(g_cbObjectRing.m_apBuffers[0], nullptr);
}

// Validation names the fault of a call.
TEST_F(RecordingDeviceTest, ValidationNamesFaultsOfCalls) {
  // Makes one faulty call after another on the same device and checks that each is counted under
  // its own name. State carries over between the steps, so bindings, and a ring buffer left mapped
  // on purpose, matter for the steps after them.
  ASSERT_TRUE(m_Objects.Create(m_pDevice, TempFolder("none"), 64, 48));
  m_pDevice->ClearErrors();
  cGpuBuffer* immutable = nullptr;
  sGpuBufferDesc d;
  // Room for three mesh vertices, 144 bytes, which is enough for the two-vertex draw below.
  d.m_nByteWidth = 48 * 3;
  d.m_eUsage = GPU_USAGE_IMMUTABLE;
  d.m_nBindFlags = GPU_BIND_VERTEX_BUFFER;
  // An immutable buffer cannot be written later, so it needs its contents at creation.
  std::vector<u8> zeros(d.m_nByteWidth);
  ASSERT_EQ(m_pDevice->CreateBuffer(d, zeros.data(), &immutable), GPU_OK);
  sGpuMapped m;
  EXPECT_EQ(m_pDevice->Map(immutable, GPU_MAP_WRITE_DISCARD, &m), GPU_E_INVALIDARG);
  EXPECT_EQ(m_pDevice->LastError(), GPU_ERROR_MAP_NOT_WRITABLE);

  // The mesh layout at a 40-byte stride reads past it.
  m_pDevice->OMSetRenderTargets(1, &cRenderStates::m_pRTView_Main_Screen, nullptr);
  SetShader_Land();
  const u32 stride = 40, offset = 0;
  m_pDevice->IASetVertexBuffers(0, 1, &immutable, &stride, &offset);
  m_pDevice->IASetPrimitiveTopology(GPU_TOPOLOGY_LINE_LIST);
  // Two vertices at stride 40 end well inside the 144 bytes, so the fault is the 48-byte layout
  // reaching past the stride and not past the buffer.
  m_pDevice->Draw(2, 0);
  EXPECT_EQ(m_pDevice->ErrorCount(GPU_ERROR_LAYOUT_PAST_STRIDE), 1u);

  // A sprite shader fed by the colour layout misses an input; a mapped buffer is drawn.
  SetShader_Sprites();
  // This has to follow the binder, which sets the sprite layout itself and would undo the change.
  m_pDevice->IASetInputLayout(cRenderStates::m_pInputLayoutColour);
  cGpuBuffer* ring = g_vbQuadRing.GetNext();
  // Left mapped on purpose until the double mapping has been tried below.
  ASSERT_NE(MapRingBuffer(ring), nullptr);
  const u32 spriteStride = 40;
  m_pDevice->IASetVertexBuffers(0, 1, &ring, &spriteStride, &offset);
  // One draw with two faults, and both are counted. The 40-byte stride is wide enough for the
  // colour layout, so no stride fault joins them.
  m_pDevice->Draw(6, 0);
  EXPECT_EQ(m_pDevice->ErrorCount(GPU_ERROR_DRAW_LAYOUT_MISMATCH), 1u);
  EXPECT_EQ(m_pDevice->ErrorCount(GPU_ERROR_DRAW_WHILE_MAPPED), 1u);
  EXPECT_EQ(MapRingBuffer(ring), nullptr);  // mapped twice
  EXPECT_EQ(m_pDevice->LastError(), GPU_ERROR_ALREADY_MAPPED);
  UnmapRingBuffer(ring);

  // Draws that would read past their buffer are refused, also without validation.
  m_pDevice->Draw(7, 0);
  EXPECT_EQ(m_pDevice->ErrorCount(GPU_ERROR_DRAW_PAST_BUFFER), 1u);

  // A layout made against a shader whose inputs it lacks is refused.
  cGpuShaderCode* code = nullptr;
  const char src[] = "#version 330 core\nlayout(location = 1) in vec3 inNormal;\nvoid main() { gl_Position = vec4(inNormal, 1.0); }\n";
  // The length leaves out the closing zero of the string literal.
  ASSERT_EQ(m_pDevice->CompileShader(GPU_STAGE_VERTEX, src, sizeof(src) - 1, "test", &code, nullptr), GPU_OK);
  cGpuInputLayout* layout = nullptr;
  // The shader wants location 1, which the sprite elements do not feed as required, so creation
  // fails and leaves the output pointer null.
  EXPECT_EQ(m_pDevice->CreateInputLayout(g_aSpriteVertexElements, 4, code, &layout), GPU_E_INVALIDARG);
  EXPECT_EQ(layout, nullptr);
  EXPECT_EQ(m_pDevice->LastError(), GPU_ERROR_LAYOUT_SIGNATURE);
  code->Release();
  immutable->Release();
}

// Follows the lifetime of objects in three steps: a bound buffer, a texture held by its views, and
// a sampler state whose device is already gone. A binding does not keep its object alive, while a
// view does keep its texture alive.
TEST_F(RecordingDeviceTest, ReleasedObjectsLeaveEveryBindingAndOutliveTheirDevice) {
  cGpuBuffer* b = nullptr;
  sGpuBufferDesc d;
  d.m_nByteWidth = 16;
  d.m_eUsage = GPU_USAGE_DYNAMIC;
  d.m_nBindFlags = GPU_BIND_CONSTANT_BUFFER;
  d.m_nCpuAccess = GPU_CPU_ACCESS_WRITE;
  ASSERT_EQ(m_pDevice->CreateBuffer(d, nullptr, &b), GPU_OK);
  // Bound to both stages in different slots, so the release has to search all the bindings and not
  // just one.
  m_pDevice->PSSetConstantBuffers(3, 1, &b);
  m_pDevice->VSSetConstantBuffers(0, 1, &b);
  b->Release();
  EXPECT_EQ(m_pDevice->State().m_apPSConstantBuffers[3], nullptr);
  EXPECT_EQ(m_pDevice->State().m_apVSConstantBuffers[0], nullptr);
  // A texture bound as a target leaves the shader-resource slot that shows it.
  sGpuTexture2DDesc t;
  t.m_nWidth = t.m_nHeight = 4;
  t.m_nBindFlags = GPU_BIND_SHADER_RESOURCE | GPU_BIND_RENDER_TARGET;
  cGpuTexture2D* tex = nullptr;
  cGpuShaderResourceView* srv = nullptr;
  cGpuRenderTargetView* rtv = nullptr;
  ASSERT_EQ(m_pDevice->CreateTexture2D(t, nullptr, &tex), GPU_OK);
  ASSERT_EQ(m_pDevice->CreateShaderResourceView(tex, &srv), GPU_OK);
  ASSERT_EQ(m_pDevice->CreateRenderTargetView(tex, &rtv), GPU_OK);
  m_pDevice->PSSetShaderResources(2, 1, &srv);
  // The order matters: the texture is already bound for reading when it becomes the target. One
  // texture cannot be read and drawn to in the same draw, so the newer binding wins and the
  // resource slot is emptied.
  m_pDevice->OMSetRenderTargets(1, &rtv, nullptr);
  EXPECT_EQ(m_pDevice->State().m_apPSResources[2], nullptr);
  tex->Release();  // the views keep it
  // Objects released after their device are freed without touching it.
  cGpuDevice* other = GpuCreateDevice(GPU_BACKEND_RECORDING);
  cGpuSamplerState* s = nullptr;
  ASSERT_EQ(other->CreateSamplerState(sGpuSamplerDesc{}, &s), GPU_OK);
  GpuDestroyDevice(other);
  s->Release();
  srv->Release();
  rtv->Release();
  // Releasing the two views also freed the texture they held. The sampler state belonged to the
  // other device and does not count here.
  EXPECT_EQ(m_pDevice->LiveObjectCount(), 0u);
}

// What later drawing tests read: each draw keeps the state, the vertices it drew and the bytes of
// every bound constant buffer as they were at that draw.
TEST_F(RecordingDeviceTest, DrawRecordsKeepStateVertexBytesAndConstantsOfTheirMoment) {
  // Draws twice through the same two ring buffers with new contents in between and inspects the
  // records after both draws. A record that merely pointed at the buffers would then show the
  // second draw's values in the first.
  ASSERT_TRUE(m_Objects.Create(m_pDevice, TempFolder("none"), 64, 48));
  m_pDevice->OMSetRenderTargets(1, &cRenderStates::m_pRTView_Main_Screen, cRenderStates::m_pDSV_Main_Screen);
  const u32 stride = SetShader_Sprites3d();
  cGpuBuffer* cb = g_cbViewProjection.GetNext();
  cGpuBuffer* vb = g_vbQuadRing.GetNext();
  m_pDevice->VSSetConstantBuffers(0, 1, &cb);
  const u32 offset = 0;
  m_pDevice->IASetVertexBuffers(0, 1, &vb, &stride, &offset);
  m_pDevice->IASetPrimitiveTopology(GPU_TOPOLOGY_TRIANGLE_LIST);
  m_pDevice->ClearRecordedCalls();
  for (int draw = 0; draw < 2; ++draw) {
    f32* m = (f32*)MapRingBuffer(cb);
    ASSERT_NE(m, nullptr);
    // Element i of draw n holds n * 100 + i, so a value tells both its draw and its place.
    for (int i = 0; i < 16; ++i) m[i] = (f32)(draw * 100 + i);
    UnmapRingBuffer(cb);
    f32* v = (f32*)MapRingBuffer(vb);
    ASSERT_NE(v, nullptr);
    // Sixty floats are six sprite vertices of ten floats each, here numbered n * 1000 + i.
    for (int i = 0; i < 60; ++i) v[i] = (f32)(draw * 1000 + i);
    UnmapRingBuffer(vb);
    m_pDevice->Draw(3, 1);  // vertices 1 to 3
  }
  const std::vector<sGpuRecordedCall>& calls = m_pDevice->RecordedCalls();
  ASSERT_EQ(calls.size(), 2u);
  for (int draw = 0; draw < 2; ++draw) {
    const sGpuRecordedCall& c = calls[draw];
    EXPECT_EQ(c.m_eKind, GPU_CALL_DRAW);
    EXPECT_EQ(c.m_nCount, 3u);
    EXPECT_EQ(c.m_State.m_pVS, cRenderStates::m_apVertexShaders[VS_SPRITES3D]);
    EXPECT_EQ(c.m_State.m_eTopology, GPU_TOPOLOGY_TRIANGLE_LIST);
    // The record holds just the three vertices drawn, 120 bytes, and not the whole buffer.
    ASSERT_EQ(c.m_aVertexBytes.size(), 3u * 40u);
    f32 first;
    std::memcpy(&first, c.m_aVertexBytes.data(), 4);
    // For the two draws this is 10 and 1010.
    EXPECT_EQ(first, (f32)(draw * 1000 + 10));  // vertex 1 starts at float 10
    ASSERT_EQ(c.m_aConstants.size(), 1u);
    EXPECT_EQ(c.m_aConstants[0].m_eStage, GPU_STAGE_VERTEX);
    EXPECT_EQ(c.m_aConstants[0].m_nSlot, 0u);
    ASSERT_EQ(c.m_aConstants[0].m_aBytes.size(), 64u);
    f32 m15;
    // Byte 60 is the last float of the matrix, index 15, which gives 15 and 115. Reading the end
    // shows that the whole buffer was kept.
    std::memcpy(&m15, c.m_aConstants[0].m_aBytes.data() + 60, 4);
    EXPECT_EQ(m15, (f32)(draw * 100 + 15));
  }
  EXPECT_EQ(m_pDevice->TotalErrorCount(), 0u) << GpuErrorName(m_pDevice->LastError());
}

// The recording backend keeps a copy as a call of its own, with its textures and rectangle.
TEST_F(RecordingDeviceTest, TextureCopyIsRecordedWithItsRectangle) {
  // Both textures are 16x16, so the first copy fits easily. The refused copy would span columns 12
  // to 16 of a texture whose last column is 15; its source rectangle is in range, so the target is
  // what fails.
  sGpuTexture2DDesc d;
  d.m_nWidth = d.m_nHeight = 16;
  d.m_nBindFlags = GPU_BIND_SHADER_RESOURCE | GPU_BIND_RENDER_TARGET;
  cGpuTexture2D *a = nullptr, *b = nullptr;
  ASSERT_EQ(m_pDevice->CreateTexture2D(d, nullptr, &a), GPU_OK);
  ASSERT_EQ(m_pDevice->CreateTexture2D(d, nullptr, &b), GPU_OK);
  m_pDevice->ClearRecordedCalls();
  EXPECT_TRUE(m_pDevice->CopyTextureRegion(a, 1, 2, b, 3, 4, 5, 6));
  EXPECT_FALSE(m_pDevice->CopyTextureRegion(a, 12, 0, b, 0, 0, 5, 6));  // past the target's edge
  const std::vector<sGpuRecordedCall>& calls = m_pDevice->RecordedCalls();
  // The refused copy leaves no call behind and appears in the error count instead.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].m_eKind, GPU_CALL_COPY_TEXTURE_REGION);
  EXPECT_EQ(calls[0].m_pCopyTarget, a);
  EXPECT_EQ(calls[0].m_pCopySource, b);
  // Six different numbers in the order target position, source position, size, so a mix-up of any
  // two would show.
  const u32 box[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(std::memcmp(calls[0].m_anCopyBox, box, sizeof(box)), 0);
  EXPECT_EQ(m_pDevice->ErrorCount(GPU_ERROR_BAD_DESCRIPTION), 1u);
  a->Release();
  b->Release();
}
