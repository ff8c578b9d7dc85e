#pragma once
// The one object that holds the game's shared device state: the fixed rasterizer, depth, blend and
// sampler states, the input layouts and shaders, the 42-entry texture table every renderer indexes
// by number, and the two back-buffer-sized screen targets the scene is drawn into.
#include "core/types.h"
#include "platform/gpu/gpu.h"

constexpr i32 TEXTURE_TABLE_COUNT = 42;

// The vertex and pixel shaders, in the order of the shader table (vertex shader, pixel shader, then
// the extra pixel shader where a stem has one).
enum eVertexShader : i32 {
  VS_LINES2D, VS_LINES3D, VS_WATER, VS_LAND, VS_CLOUDS, VS_CLOUDSHIGH, VS_ATMOSPHERE, VS_UNITS,
  VS_TILESBATCH, VS_TILESFACILITYBATCH, VS_TILESFLAGONLYBATCH, VS_TILESSHADOWBATCH, VS_TILEGLOW,
  VS_SHADINGDIFFUSE, VS_SPRITESBW, VS_SPRITES, VS_SPRITESHUD, VS_SPRITES3D, VS_GUIDE,
  VS_GAMMACORRECTION, VS_BLENDTOCOLOUR, VS_COPY, VS_CLEAR, VS_SET, VS_PASSFULLWHITE, VS_MOON,
  VS_LAND_CHEAP, VS_WATER_CHEAP, VS_CLOUDS_CHEAP, VS_FLAGGLOBESBATCH,
  VS_COUNT  // 30
};
enum ePixelShader : i32 {
  PS_LINES2D, PS_LINES3D, PS_WATER, PS_LAND, PS_LAND_GEO, PS_CLOUDS, PS_CLOUDS_ZOOMEDOUT,
  PS_CLOUDSHIGH, PS_CLOUDSHIGH_ZOOMEDOUT, PS_ATMOSPHERE, PS_UNITS, PS_TILESBATCH,
  PS_TILESFACILITYBATCH, PS_TILESFLAGONLYBATCH, PS_TILESSHADOWBATCH, PS_TILEGLOW, PS_SHADINGDIFFUSE,
  PS_SPRITESBW, PS_SPRITES, PS_SPRITESHUD, PS_SPRITES3D, PS_GUIDE, PS_GAMMACORRECTION,
  PS_BLENDTOCOLOUR, PS_COPY, PS_CLEAR, PS_SET, PS_PASSFULLWHITE, PS_MOON, PS_LAND_CHEAP,
  PS_WATER_CHEAP, PS_CLOUDS_CHEAP, PS_FLAGGLOBESBATCH, PS_TILESBATCH_ONECELL, PS_SPRITES3D_GLOW,
  // Variants built from the files above (the shader library's variant table).
  PS_CLOUDS_NOPOLAR, PS_CLOUDS_ZOOMEDOUT_NOPOLAR, PS_CLOUDSHIGH_NOPOLAR, PS_CLOUDSHIGH_ZOOMEDOUT_NOPOLAR,
  PS_GAMMACORRECTION_ONE, PS_LAND_DAY, PS_LAND_NIGHT, PS_WATER_NIGHT, PS_WATER_DAY, PS_LAND_NOGLOW, PS_LAND_NIGHT_NOGLOW,
  PS_WATER_NOGLOW, PS_WATER_NIGHT_NOGLOW, PS_ATMOSPHERE_INSIDE_LIMB,
  PS_ATMOSPHERE_OUTSIDE_LIMB, PS_SPRITES_GLOW_CURSOR, PS_SPRITES_GLOW_FONT,
  PS_COUNT  // 52
};
static_assert(VS_COUNT == 30 && PS_COUNT == 52, "the shader set is 30 vertex and 52 pixel shaders");

class cRenderStates {
 public:
  static cGpuRenderTargetView* m_apRTViews[TEXTURE_TABLE_COUNT];  // only entries 1, 28 and 29
  static cGpuShaderResourceView* m_apSRViews[TEXTURE_TABLE_COUNT];
  static cGpuTexture2D* m_apTextures[TEXTURE_TABLE_COUNT];
  static u8 m_bWorldTextureScorched;
  static cGpuDevice* m_pDevice;
  static cGpuInputLayout* m_pInputLayoutColour;
  static cGpuInputLayout* m_pInputLayoutMesh;
  static cGpuInputLayout* m_pInputLayoutSprite;
  static cGpuSamplerState* m_pSamplerState_Default;
  static cGpuSamplerState* m_pSamplerState_PointSample;
  static cGpuBlendState* m_pBlendStateWithAlpha;
  static cGpuBlendState* m_pBlendStateNoAlpha;
  static cGpuBlendState* m_pBlendStateAdditive;
  static cGpuBlendState* m_pBlendStateBlack;
  static cGpuBlendState* m_pBlendStateMax;
  static cGpuDepthStencilState* m_pDepthStencilState;
  static cGpuDepthStencilState* m_pDepthStencilState_NoZTest;
  static cGpuDepthStencilState* m_pDepthStencilState_ZTestButNoZWrite;
  static cGpuRasterizerState* m_pRasterizerStateSolid;
  static cGpuRasterizerState* m_pRasterizerStateSolid_NoBackfaceCulling;
  static cGpuRasterizerState* m_pRasterizerStateWireframe;
  static cGpuVertexShader* m_apVertexShaders[VS_COUNT];
  static cGpuPixelShader* m_apPixelShaders[PS_COUNT];
  static cGpuTexture2D* m_pTexture_Main_Screen;
  static cGpuShaderResourceView* m_pSRView_Main_Screen;
  static cGpuRenderTargetView* m_pRTView_Main_Screen;
  static cGpuTexture2D* m_pDepthStencil_Main_Screen;
  static cGpuDepthStencilView* m_pDSV_Main_Screen;
  static cGpuTexture2D* m_pTexture_Secondary_Screen;
  static cGpuShaderResourceView* m_pSRView_Secondary_Screen;
  static cGpuRenderTargetView* m_pRTView_Secondary_Screen;
  static f32 m_fScale800;     // 800 / back-buffer width: size factor of sprites and billboards
  static f32 m_fAspectRatio;  // back-buffer width / height

  // Keeps the device; unless screenOnly creates the states and loads the texture table; always
  // creates the screen targets. A failure of the screen targets is returned (and logged), too.
  static GpuResult OnD3D10CreateDevice(cGpuDevice* device, bool screenOnly);
  // Unbinds everything; unless screenOnly releases the states and the texture table; always
  // releases the screen targets.
  static void OnD3D10DestroyDevice(bool screenOnly);
  // True while both screen targets and the depth target exist.
  static bool HasScreenTargets();
};
extern cRenderStates g_RenderStates;

// The file names of the texture table ("textures//..."), indexed by texture number.
extern const char* const g_apszTextureFiles[TEXTURE_TABLE_COUNT];

bool IsRenderTargetTexture(i32 index);  // 1, 28, 29
bool IsSingleMipTexture(i32 index);     // 1, 2, 7, 12, 16
// Loads one texture file (DDS or BMP) and makes its shader view; a file that fails to load leaves
// both null. Returns the result of the load.
GpuResult LoadTextureFromFile(const char* path, cGpuTexture2D** outTexture,
                              cGpuShaderResourceView** outView, bool renderTarget, bool singleMip,
                              bool snorm, bool r8snorm);
void UpdateScreenAspect();
void BuildProjectionMatrix();
void SetViewportToBackBuffer();
void ResetRenderStates();
bool IsSwapChainFullscreen();
// The back buffer and its depth as the render targets; every binding of the device undone.
void BindBackBufferTargets(cGpuDevice* device);
void UnbindAllD3D10State(cGpuDevice* device);
