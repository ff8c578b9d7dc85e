// The shared device state: fixed states, the texture table and the screen targets.
#include "render/render_states.h"

#include <cstdio>

#include "core/debug.h"
#include "core/files.h"
#include "render/shader_library.h"
#include "core/shell_state.h"
#include "platform/gpu/texture_loader.h"
#include "platform/shell/shell.h"
#include "render/cameras.h"
#include "render/clouds.h"
#include "render/render_inputs_local.h"

// Holds the device state that the renderers share and rebuilds it when the device or the screen
// size changes. OnD3D10CreateDevice stores the device, then makes the fixed states, fills the
// texture table and creates the screen targets; with screenOnly it does just the last step.
// OnD3D10DestroyDevice undoes the same steps and nulls what it releases, so the two are called as
// a pair with the same flag. Everything lives in static members, which the free functions here and
// the other renderers read directly. ResetRenderStates binds a known starting set from those
// members, and the projection functions refresh the two size factors after the back buffer
// changes.
cRenderStates g_RenderStates;

// The three arrays share one index: texture, shader view and target view of entry i belong
// together. A slot is null when its file did not load, so users have to check before drawing.
cGpuRenderTargetView* cRenderStates::m_apRTViews[TEXTURE_TABLE_COUNT];
cGpuShaderResourceView* cRenderStates::m_apSRViews[TEXTURE_TABLE_COUNT];
cGpuTexture2D* cRenderStates::m_apTextures[TEXTURE_TABLE_COUNT];
// Set when a scorch mark is stamped, cleared when the table is loaded or the world texture is read
// again from its file.
u8 cRenderStates::m_bWorldTextureScorched;
// Stored on create and not released or nulled on destroy. A non-null device therefore does not
// prove that the states, textures or screen targets exist.
cGpuDevice* cRenderStates::m_pDevice;
// The create and destroy functions below leave the input layouts and the two shader arrays alone;
// they handle the states, the textures and the screen targets.
cGpuInputLayout* cRenderStates::m_pInputLayoutColour;
cGpuInputLayout* cRenderStates::m_pInputLayoutMesh;
cGpuInputLayout* cRenderStates::m_pInputLayoutSprite;
cGpuSamplerState* cRenderStates::m_pSamplerState_Default;
cGpuSamplerState* cRenderStates::m_pSamplerState_PointSample;
cGpuBlendState* cRenderStates::m_pBlendStateWithAlpha;
cGpuBlendState* cRenderStates::m_pBlendStateNoAlpha;
cGpuBlendState* cRenderStates::m_pBlendStateAdditive;
cGpuBlendState* cRenderStates::m_pBlendStateBlack;
cGpuBlendState* cRenderStates::m_pBlendStateMax;
cGpuDepthStencilState* cRenderStates::m_pDepthStencilState;
cGpuDepthStencilState* cRenderStates::m_pDepthStencilState_NoZTest;
cGpuDepthStencilState* cRenderStates::m_pDepthStencilState_ZTestButNoZWrite;
cGpuDepthStencilState* cRenderStates::m_pDepthStencilState_ZTestLess;
cGpuRasterizerState* cRenderStates::m_pRasterizerStateSolid;
cGpuRasterizerState* cRenderStates::m_pRasterizerStateSolid_NoBackfaceCulling;
cGpuRasterizerState* cRenderStates::m_pRasterizerStateWireframe;
cGpuVertexShader* cRenderStates::m_apVertexShaders[VS_COUNT];
cGpuPixelShader* cRenderStates::m_apPixelShaders[PS_COUNT];
cGpuTexture2D* cRenderStates::m_pTexture_Main_Screen;
cGpuShaderResourceView* cRenderStates::m_pSRView_Main_Screen;
cGpuRenderTargetView* cRenderStates::m_pRTView_Main_Screen;
cGpuTexture2D* cRenderStates::m_pDepthStencil_Main_Screen;
cGpuDepthStencilView* cRenderStates::m_pDSV_Main_Screen;
cGpuTexture2D* cRenderStates::m_pTexture_Secondary_Screen;
cGpuShaderResourceView* cRenderStates::m_pSRView_Secondary_Screen;
cGpuRenderTargetView* cRenderStates::m_pRTView_Secondary_Screen;
// Start values for a 1024 x 768 back buffer, until the first resize.
f32 cRenderStates::m_fScale800 = 800.0f / 1024.0f;
f32 cRenderStates::m_fAspectRatio = 1024.0f / 768.0f;

// The position is the texture number, and code uses it as a bare number (1, 16, 27, 30, 38, 40 and
// others), so an entry inserted in the middle shifts them. A repeated file is loaded once per
// entry: 28 and 29 start with the same picture but are separate textures, and painting into one
// leaves the other as it was.
const char* const g_apszTextureFiles[TEXTURE_TABLE_COUNT] = {
    "textures//whitepixel.bmp",             // 0
    "textures//world.bmp",                  // 1
    "textures//geo.dds",                    // 2
    "textures//urban.dds",                  // 3
    "textures//sundisc.dds",                // 4
    "textures//sundisc.dds",                // 5
    "textures//sundisc.dds",                // 6
    "textures//stars.dds",                  // 7
    "textures//shaft.dds",                  // 8
    "textures//shaft_outlined.dds",         // 9
    "textures//outline_battle.dds",         // 10
    "textures//outline1.dds",               // 11
    "textures//outline2.dds",               // 12
    "textures//outlineshiny.dds",           // 13
    "textures//outlineshinyfacility.dds",   // 14
    "textures//unit_selection_cursor.dds",  // 15
    "textures//scorchmark.dds",             // 16
    "textures//progresscircle.dds",         // 17
    "textures//battleshieldglow.dds",       // 18
    "textures//cursorglow.dds",             // 19
    "textures//sunshine.dds",               // 20
    "textures//sunshine2.dds",              // 21
    "textures//fontglow.dds",               // 22
    "textures//fontglow2.dds",              // 23
    "textures//shadowbehindicon.dds",       // 24
    "textures//shadowbehindicon_facility.dds",  // 25
    "textures//shadow.dds",                 // 26
    "textures//normalmapmountains.dds",     // 27
    "textures//clouds.dds",                 // 28
    "textures//clouds.dds",                 // 29
    "textures//cloudsdetail.dds",           // 30
    "textures//font.dds",                   // 31
    "textures//minifont.dds",               // 32
    "textures//largefont.dds",              // 33
    "textures//font_slightlybigger.dds",    // 34
    "textures//flags_sheet.dds",            // 35
    "textures//markericons.dds",            // 36
    "textures//selectedicons.dds",          // 37
    "textures//land.dds",                   // 38
    "textures//logo.dds",                   // 39
    "textures//whitenoise.dds",             // 40
    "textures//flag_black.dds",             // 41
};

// These entries get the render-target bind flag at load and a target view afterwards.
// LoadTextureTable asks this function for both, which keeps the flag and the view in agreement.
bool IsRenderTargetTexture(i32 index) { return index == 1 || index == 28 || index == 29; }

// Entries 28 and 29 are missing here but still get one level, because LoadTextureFromFile also
// gives one to each render target.
bool IsSingleMipTexture(i32 index) {
  return index == 1 || index == 2 || index == 7 || index == 12 || index == 16;
}

// Takes the pointer by reference so that the caller's own variable becomes null. A second call on
// the same variable then does nothing.
template <class T>
static void ReleaseAndNull(T*& p) {
  if (p != nullptr) p->Release();
  p = nullptr;
}

// Clears both outputs first without releasing them, so a caller that reuses its pointers must
// release the old objects beforehand. On success the caller owns both the texture and the view and
// has to release each.
GpuResult LoadTextureFromFile(const char* path, cGpuTexture2D** outTexture, cGpuShaderResourceView** outView,
                              bool renderTarget, bool singleMip, bool snorm, bool r8snorm) {
  *outTexture = nullptr;
  *outView = nullptr;
  cGpuDevice* device = cRenderStates::m_pDevice;
  if (device == nullptr) return GPU_E_FAIL;
  sGpuTextureLoadInfo info;
  // A render target or single-mip file is held to one level; other files pass 0, which sets no
  // fixed count.
  info.m_nMipLevels = (renderTarget || singleMip) ? 1 : 0;
  // r8snorm wins over snorm when both are set. In the table, entry 38 gets the one-channel signed
  // format, entry 27 the four-channel signed one, and the rest the unsigned one. Signed formats
  // read back as -1 to 1, unsigned as 0 to 1.
  info.m_eFormat = r8snorm ? GPU_FORMAT_R8_SNORM : (snorm ? GPU_FORMAT_R8G8B8A8_SNORM : GPU_FORMAT_R8G8B8A8_UNORM);
  info.m_nBindFlags = renderTarget ? (GPU_BIND_SHADER_RESOURCE | GPU_BIND_RENDER_TARGET) : GPU_BIND_SHADER_RESOURCE;
  char full[1024];
  MakeDeviceDataPath(path, full, sizeof(full));
  const char* problem = nullptr;
  GpuResult r = GpuLoadTextureFile(device, full, info, outTexture, &problem);
  if (GpuFailed(r)) {
    // The loader's text goes in as an argument to "%s", so a percent sign in it is not taken as a
    // format.
    ReportDataFileProblem(full, "%s", problem);
    return r;
  }
  (*outTexture)->SetDebugName(path);
  // If the view fails, the texture is released again, so the caller gets both objects or neither.
  r = device->CreateShaderResourceView(*outTexture, outView);
  if (GpuFailed(r)) {
    ReleaseAndNull(*outTexture);
    return r;
  }
  (*outView)->SetDebugName("ppResourceView");
  return GPU_OK;
}

// Works on a partly built set, since null members are skipped. Both the failure path of
// CreateScreenTargets and OnD3D10DestroyDevice rely on that.
static void ReleaseScreenTargets() {
  ReleaseAndNull(cRenderStates::m_pTexture_Main_Screen);
  ReleaseAndNull(cRenderStates::m_pSRView_Main_Screen);
  ReleaseAndNull(cRenderStates::m_pRTView_Main_Screen);
  ReleaseAndNull(cRenderStates::m_pDSV_Main_Screen);
  ReleaseAndNull(cRenderStates::m_pTexture_Secondary_Screen);
  ReleaseAndNull(cRenderStates::m_pSRView_Secondary_Screen);
  ReleaseAndNull(cRenderStates::m_pRTView_Secondary_Screen);
  ReleaseAndNull(cRenderStates::m_pDepthStencil_Main_Screen);
}

// Builds two colour targets and one depth target of the back buffer's size, with their views, as
// one unit. The members are overwritten without a release, so the old set must be gone before this
// is called.
static GpuResult CreateScreenTargets(cGpuDevice* device) {
  sGpuTexture2DDesc colour;
  // A negative size becomes 0 before the cast; otherwise -1 would turn into 4294967295.
  colour.m_nWidth = (u32)(g_nBackBufferWidth > 0 ? g_nBackBufferWidth : 0);
  colour.m_nHeight = (u32)(g_nBackBufferHeight > 0 ? g_nBackBufferHeight : 0);
  colour.m_nMipLevels = 1;
  colour.m_eFormat = GPU_FORMAT_R8G8B8A8_UNORM;
  colour.m_nBindFlags = GPU_BIND_SHADER_RESOURCE | GPU_BIND_RENDER_TARGET;
  // Copying the colour description keeps size and mip count equal, as a depth target has to match
  // the colour target it is bound with.
  sGpuTexture2DDesc depth = colour;
  depth.m_eFormat = GPU_FORMAT_D24_UNORM_S8_UINT;
  depth.m_nBindFlags = GPU_BIND_DEPTH_STENCIL;

  GpuResult r = GPU_OK;
  // Keeps the first failure and ignores later results. The argument is evaluated before the call,
  // so a creation still runs after an earlier one failed; this is why the views below sit behind
  // their own checks.
  auto step = [&r](GpuResult result) {
    if (!GpuFailed(r)) r = result;
  };
  step(device->CreateTexture2D(colour, nullptr, &cRenderStates::m_pTexture_Main_Screen));
  step(device->CreateTexture2D(colour, nullptr, &cRenderStates::m_pTexture_Secondary_Screen));
  // Views need their textures. If, say, the second texture failed, its pointer is no valid source,
  // so the whole group is skipped.
  if (!GpuFailed(r)) {
    step(device->CreateShaderResourceView(cRenderStates::m_pTexture_Main_Screen, &cRenderStates::m_pSRView_Main_Screen));
    step(device->CreateShaderResourceView(cRenderStates::m_pTexture_Secondary_Screen, &cRenderStates::m_pSRView_Secondary_Screen));
    step(device->CreateRenderTargetView(cRenderStates::m_pTexture_Main_Screen, &cRenderStates::m_pRTView_Main_Screen));
    step(device->CreateRenderTargetView(cRenderStates::m_pTexture_Secondary_Screen, &cRenderStates::m_pRTView_Secondary_Screen));
  }
  step(device->CreateTexture2D(depth, nullptr, &cRenderStates::m_pDepthStencil_Main_Screen));
  if (!GpuFailed(r)) step(device->CreateDepthStencilView(cRenderStates::m_pDepthStencil_Main_Screen, &cRenderStates::m_pDSV_Main_Screen));
  if (GpuFailed(r)) {
    // Half a set is no set: the frame render waits until a later resize makes all of them.
    DebugPrint("the screen targets of %d x %d could not be created (0x%08x)\n", g_nBackBufferWidth,
               g_nBackBufferHeight, (u32)r);
    ReleaseScreenTargets();
    return r;
  }
  cRenderStates::m_pTexture_Main_Screen->SetDebugName("m_pTexture_Main_Screen");
  cRenderStates::m_pSRView_Main_Screen->SetDebugName("m_pSRView_Main_Screen");
  cRenderStates::m_pRTView_Main_Screen->SetDebugName("m_pRTView_Main_Screen");
  cRenderStates::m_pDepthStencil_Main_Screen->SetDebugName("m_pDepthStencil_Main_Screen");
  cRenderStates::m_pDSV_Main_Screen->SetDebugName("m_pDSV_Main_Screen");
  cRenderStates::m_pTexture_Secondary_Screen->SetDebugName("m_pTexture_Secondary_Screen");
  cRenderStates::m_pSRView_Secondary_Screen->SetDebugName("m_pSRView_Secondary_Screen");
  cRenderStates::m_pRTView_Secondary_Screen->SetDebugName("m_pRTView_Secondary_Screen");
  return GPU_OK;
}

// Stops at the first failure and leaves the states made so far in their members, where
// OnD3D10DestroyDevice(false) releases them. Each descriptor is reused from state to state, so a
// field keeps its last value until a line changes it; reordering the blocks can change a later
// state.
static GpuResult CreateStates(cGpuDevice* device) {
  typedef cRenderStates R;
  GpuResult r;
// Expands to several statements and may return from the function, so it cannot be the body of an
// if without braces. The name is set after the check because a failed call gives no object to
// name.
#define TRY(call, member, name)   \
  r = (call);                     \
  if (GpuFailed(r)) return r;     \
  (member)->SetDebugName(name);

  sGpuRasterizerDesc raster;  // clockwise front faces, no bias, depth clip on, scissor off
  raster.m_bMultisample = true;
  raster.m_eFill = GPU_FILL_SOLID;
  raster.m_eCull = GPU_CULL_BACK;
  TRY(device->CreateRasterizerState(raster, &R::m_pRasterizerStateSolid), R::m_pRasterizerStateSolid, "Bloop");
  raster.m_eCull = GPU_CULL_NONE;
  TRY(device->CreateRasterizerState(raster, &R::m_pRasterizerStateSolid_NoBackfaceCulling),
      R::m_pRasterizerStateSolid_NoBackfaceCulling, "m_pRasterizerStateSolid_NoBackfaceCulling");
  // Back-face culling is switched on again here, since the descriptor still carries GPU_CULL_NONE
  // from the state before.
  raster.m_eFill = GPU_FILL_WIREFRAME;
  raster.m_eCull = GPU_CULL_BACK;
  TRY(device->CreateRasterizerState(raster, &R::m_pRasterizerStateWireframe), R::m_pRasterizerStateWireframe,
      "m_pRasterizerStateWireframe");

  sGpuDepthStencilDesc depth;
  depth.m_bStencilEnable = false;
  depth.m_nStencilReadMask = 0;
  depth.m_nStencilWriteMask = 0;
  depth.m_bDepthEnable = true;
  depth.m_bDepthWrite = true;
  // Less-equal lets a surface pass at a depth already stored, so the same geometry can be drawn a
  // second time over itself: 0.5 against 0.5 passes.
  depth.m_eDepthFunc = GPU_COMPARISON_LESS_EQUAL;
  TRY(device->CreateDepthStencilState(depth, &R::m_pDepthStencilState), R::m_pDepthStencilState, "m_pDepthStencilState");
  depth.m_eDepthFunc = GPU_COMPARISON_LESS;
  TRY(device->CreateDepthStencilState(depth, &R::m_pDepthStencilState_ZTestLess), R::m_pDepthStencilState_ZTestLess,
      "m_pDepthStencilState_ZTestLess");
  depth.m_eDepthFunc = GPU_COMPARISON_LESS_EQUAL;
  // Still tested against the depth buffer but leaves no trace in it, so what is drawn this way
  // does not hide things drawn later behind it.
  depth.m_bDepthWrite = false;
  TRY(device->CreateDepthStencilState(depth, &R::m_pDepthStencilState_ZTestButNoZWrite),
      R::m_pDepthStencilState_ZTestButNoZWrite, "m_pDepthStencilState_ZTestButNoZWrite");
  depth.m_bDepthEnable = false;
  depth.m_eDepthFunc = GPU_COMPARISON_ALWAYS;
  TRY(device->CreateDepthStencilState(depth, &R::m_pDepthStencilState_NoZTest), R::m_pDepthStencilState_NoZTest,
      "m_pDepthStencilState_NoZTest");

  // With targets0to3, slots 0 to 3 are blended and written; without it only slot 0 is. The write
  // mask of the other slots is 0, so a shader's output to slot 1 is dropped unless the state was
  // made with targets0to3.
  auto blend = [](bool targets0to3, eGpuBlend src, eGpuBlend dst, eGpuBlendOp op, eGpuBlend srcA, eGpuBlend dstA,
                  eGpuBlendOp opA) {
    sGpuBlendDesc d;
    d.m_bAlphaToCoverage = false;
    for (u32 i = 0; i < GPU_RENDER_TARGET_SLOTS; ++i) {
      const bool on = targets0to3 ? i < 4 : i == 0;
      d.m_abBlendEnable[i] = on;
      d.m_anWriteMask[i] = on ? GPU_COLOR_WRITE_ALL : 0;
    }
    d.m_eSrcBlend = src;
    d.m_eDestBlend = dst;
    d.m_eBlendOp = op;
    d.m_eSrcBlendAlpha = srcA;
    d.m_eDestBlendAlpha = dstA;
    d.m_eBlendOpAlpha = opA;
    return d;
  };
  // Colour is source * a + target * (1 - a): a source of 1.0 with alpha 0.25 over 0.4 gives 0.25 +
  // 0.3 = 0.55. The zero and one factors for alpha leave the target's alpha unchanged.
  TRY(device->CreateBlendState(blend(true, GPU_BLEND_SRC_ALPHA, GPU_BLEND_INV_SRC_ALPHA, GPU_BLEND_OP_ADD, GPU_BLEND_ZERO,
                                     GPU_BLEND_ONE, GPU_BLEND_OP_ADD),
                               &R::m_pBlendStateWithAlpha),
      R::m_pBlendStateWithAlpha, "m_pBlendStateWithAlpha");
  // Colour replaces the target, but alpha is added to what is there: 0.6 over 0.7 ends at 1.0 in a
  // target that stores 0 to 1.
  TRY(device->CreateBlendState(blend(false, GPU_BLEND_ONE, GPU_BLEND_ZERO, GPU_BLEND_OP_ADD, GPU_BLEND_ONE, GPU_BLEND_ONE,
                                     GPU_BLEND_OP_ADD),
                               &R::m_pBlendStateNoAlpha),
      R::m_pBlendStateNoAlpha, "m_pBlendStateNoAlpha");
  // Source colour is added at full strength, whatever its alpha, so a fade has to be multiplied
  // into the colour by the shader. The target's alpha is replaced by the source's.
  TRY(device->CreateBlendState(blend(false, GPU_BLEND_ONE, GPU_BLEND_ONE, GPU_BLEND_OP_ADD, GPU_BLEND_ONE, GPU_BLEND_ZERO,
                                     GPU_BLEND_OP_ADD),
                               &R::m_pBlendStateAdditive),
      R::m_pBlendStateAdditive, "m_pBlendStateAdditive");
  // Both factors are zero, so colour and alpha become 0 wherever something is drawn, whatever the
  // pixel shader returns.
  TRY(device->CreateBlendState(blend(false, GPU_BLEND_ZERO, GPU_BLEND_ZERO, GPU_BLEND_OP_ADD, GPU_BLEND_ZERO, GPU_BLEND_ZERO,
                                     GPU_BLEND_OP_ADD),
                               &R::m_pBlendStateBlack),
      R::m_pBlendStateBlack, "m_pBlendStateBlack");
  // Keeps the larger of source and target for each colour channel; a max operation ignores the
  // blend factors. Alpha uses add with zero factors and so is written as 0.
  TRY(device->CreateBlendState(blend(false, GPU_BLEND_ONE, GPU_BLEND_ONE, GPU_BLEND_OP_MAX, GPU_BLEND_ZERO, GPU_BLEND_ZERO,
                                     GPU_BLEND_OP_ADD),
                               &R::m_pBlendStateMax),
      R::m_pBlendStateMax, "m_pBlendStateMax");

  sGpuSamplerDesc sampler;
  sampler.m_eAddressU = sampler.m_eAddressV = sampler.m_eAddressW = GPU_ADDRESS_WRAP;
  sampler.m_fMipLodBias = 0.0f;
  // Has no effect with the linear and point filters chosen below; it would count only for an
  // anisotropic filter.
  sampler.m_nMaxAnisotropy = 16;
  sampler.m_eComparison = GPU_COMPARISON_NEVER;
  sampler.m_fMinLod = 0.0f;
  sampler.m_fMaxLod = 3.402823466e+38f;
  sampler.m_eFilter = GPU_FILTER_MIN_MAG_MIP_LINEAR;
  TRY(device->CreateSamplerState(sampler, &R::m_pSamplerState_Default), R::m_pSamplerState_Default, "m_pSamplerState_Default");
  sampler.m_eFilter = GPU_FILTER_MIN_MAG_MIP_POINT;
  TRY(device->CreateSamplerState(sampler, &R::m_pSamplerState_PointSample), R::m_pSamplerState_PointSample,
      "m_pSamplerState_PointSample");
#undef TRY
  return GPU_OK;
}

// Needs a valid device and a table that is empty or already released, since the slots are nulled
// without a release. A file that fails leaves its slot null and the loop goes on, so one missing
// picture does not stop the device from starting.
static void LoadTextureTable() {
  cGpuDevice* device = cRenderStates::m_pDevice;
  for (i32 i = 0; i < TEXTURE_TABLE_COUNT; ++i) {
    cRenderStates::m_apRTViews[i] = nullptr;
    cRenderStates::m_apSRViews[i] = nullptr;
    cRenderStates::m_apTextures[i] = nullptr;
    LoadTextureFromFile(g_apszTextureFiles[i], &cRenderStates::m_apTextures[i], &cRenderStates::m_apSRViews[i],
                        IsRenderTargetTexture(i), IsSingleMipTexture(i), i == 27, i == 38);
    // A render-target entry whose file did not load stays without a target view.
    if (IsRenderTargetTexture(i) && cRenderStates::m_apTextures[i] != nullptr) {
      if (!GpuFailed(device->CreateRenderTargetView(cRenderStates::m_apTextures[i], &cRenderStates::m_apRTViews[i]))) {
        char name[32];
        std::snprintf(name, sizeof(name), "m_apRTViews[%d]", i);
        cRenderStates::m_apRTViews[i]->SetDebugName(name);
      }
    }
  }
  // The world texture has just come from its file, so no burn is left in it.
  cRenderStates::m_bWorldTextureScorched = 0;
  // How far the cloud sprites paint, from their atlas: the cloud layers leave out what stays clear.
  char atlas[1024];
  MakeDeviceDataPath(g_apszTextureFiles[30], atlas, sizeof(atlas));
  LoadCloudSpriteReach(atlas);
}

// The device is stored before the null check, so a null argument also clears m_pDevice. A failed
// state ends the call before the textures and targets are tried. Texture files do not affect the
// result, so success does not mean that the whole table loaded.
GpuResult cRenderStates::OnD3D10CreateDevice(cGpuDevice* device, bool screenOnly) {
  m_pDevice = device;
  if (device == nullptr) return GPU_E_INVALIDARG;
  if (!screenOnly) {
    const GpuResult r = CreateStates(device);
    if (GpuFailed(r)) return r;
    LoadTextureTable();
  }
  return CreateScreenTargets(device);
}

// Also cleans up after a create that failed halfway, because null members are skipped. m_pDevice
// stays set.
void cRenderStates::OnD3D10DestroyDevice(bool screenOnly) {
  // Nothing released may stay bound.
  if (m_pDevice != nullptr) UnbindAllD3D10State(m_pDevice);
  if (!screenOnly) {
    ReleaseAndNull(m_pSamplerState_Default);
    ReleaseAndNull(m_pSamplerState_PointSample);
    ReleaseAndNull(m_pBlendStateWithAlpha);
    ReleaseAndNull(m_pBlendStateNoAlpha);
    ReleaseAndNull(m_pBlendStateAdditive);
    ReleaseAndNull(m_pBlendStateBlack);
    ReleaseAndNull(m_pBlendStateMax);
    ReleaseAndNull(m_pDepthStencilState);
    ReleaseAndNull(m_pDepthStencilState_NoZTest);
    ReleaseAndNull(m_pDepthStencilState_ZTestButNoZWrite);
    ReleaseAndNull(m_pDepthStencilState_ZTestLess);
    for (i32 i = 0; i < TEXTURE_TABLE_COUNT; ++i) {
      ReleaseAndNull(m_apTextures[i]);
      ReleaseAndNull(m_apSRViews[i]);
      ReleaseAndNull(m_apRTViews[i]);
    }
    ReleaseAndNull(m_pRasterizerStateSolid);
    ReleaseAndNull(m_pRasterizerStateSolid_NoBackfaceCulling);
    ReleaseAndNull(m_pRasterizerStateWireframe);
  }
  ReleaseScreenTargets();
}

// CreateScreenTargets keeps a full set or none, so a false result means that drawing into the
// screen targets has to wait for a later successful create.
bool cRenderStates::HasScreenTargets() {
  return m_pTexture_Main_Screen && m_pSRView_Main_Screen && m_pRTView_Main_Screen && m_pDepthStencil_Main_Screen &&
         m_pDSV_Main_Screen && m_pTexture_Secondary_Screen && m_pSRView_Secondary_Screen && m_pRTView_Secondary_Screen;
}

// Refreshes just the two factors and leaves the camera alone. A 1600 x 900 back buffer gives an
// aspect of about 1.778 and a scale of 0.5. Both sizes must be above zero, as they are divisors.
void UpdateScreenAspect() {
  cRenderStates::m_fAspectRatio = (f32)g_nBackBufferWidth / (f32)g_nBackBufferHeight;
  cRenderStates::m_fScale800 = 800.0f / (f32)g_nBackBufferWidth;
}

// Sets the same two factors as UpdateScreenAspect, then rebuilds what depends on the size. The
// factors are stored before the render_inputs calls run. Without a globe camera only the matrix
// step is skipped.
void BuildProjectionMatrix() {
  const f32 w = (f32)g_nBackBufferWidth, h = (f32)g_nBackBufferHeight;
  cRenderStates::m_fAspectRatio = w / h;
  cRenderStates::m_fScale800 = 800.0f / w;
  render_inputs::ComputeCloseUpViewSizes();
  if (g_pGlobeCam != nullptr) {
    g_pGlobeCam->aspect = w / h;
    BuildPerspectiveMatrix(g_pGlobeCam->projection, g_pGlobeCam->fov, g_pGlobeCam->aspect, g_pGlobeCam->nearZ,
                           g_pGlobeCam->farZ);
  }
  render_inputs::ChooseHudFont();
}

// Needed again after any pass that set a viewport of its own, such as painting into the world
// texture, or later draws would be scaled to that texture's size.
void SetViewportToBackBuffer() {
  if (cRenderStates::m_pDevice == nullptr) return;
  sGpuViewport v;
  v.m_fTopLeftX = 0;
  v.m_fTopLeftY = 0;
  v.m_fWidth = (f32)g_nBackBufferWidth;
  v.m_fHeight = (f32)g_nBackBufferHeight;
  v.m_fMinDepth = 0.0f;
  v.m_fMaxDepth = 1.0f;
  cRenderStates::m_pDevice->RSSetViewports(1, &v);
}

// Touches only slot 0 of the samplers and pixel textures, and leaves shaders, input layout,
// buffers and render targets as they are. Callers bind those themselves.
void ResetRenderStates() {
  cGpuDevice* d = cRenderStates::m_pDevice;
  if (d == nullptr) return;
  SetViewportToBackBuffer();
  d->RSSetState(cRenderStates::m_pRasterizerStateSolid);
  d->IASetPrimitiveTopology(GPU_TOPOLOGY_TRIANGLE_LIST);
  d->OMSetDepthStencilState(cRenderStates::m_pDepthStencilState, 0);
  d->PSSetSamplers(0, 1, &cRenderStates::m_pSamplerState_Default);
  cGpuShaderResourceView* none = nullptr;
  d->PSSetShaderResources(0, 1, &none);
  // None of the blend states uses the constant blend factor, so zeros do no harm; the mask of all
  // ones lets every sample be written.
  const f32 factor[4] = {0, 0, 0, 0};
  d->OMSetBlendState(cRenderStates::m_pBlendStateWithAlpha, factor, 0xFFFFFFFFu);
}

bool IsSwapChainFullscreen() { return ShellIsFullScreen(); }

// Leaves the viewport alone, so after drawing to a target of another size SetViewportToBackBuffer
// is needed too.
void BindBackBufferTargets(cGpuDevice* device) {
  if (device == nullptr) return;
  cGpuRenderTargetView* target = device->BackBufferRenderTargetView();
  device->OMSetRenderTargets(1, &target, device->BackBufferDepthStencilView());
}

// Also drops the viewport, shaders and render targets, so drawing can go on only after these have
// been bound again.
void UnbindAllD3D10State(cGpuDevice* device) {
  if (device == nullptr) return;
  device->ClearState();
}
