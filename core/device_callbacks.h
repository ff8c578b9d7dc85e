#pragma once
// The framework's device callbacks: device creation builds the buffer rings, every shader of the
// game, the three vertex input layouts and then all other device objects; the frame render resets
// the rings, clears and runs the game's render; device destruction releases it all.
#include "core/types.h"
#include "platform/gpu/gpu.h"

// The three vertex formats, all in input slot 0.
struct cMeshVertex {  // globe patches, meshes, models
  f32 m_vPosition[3];
  f32 m_vNormal[3];
  f32 m_vTangent[3];
  f32 m_vTexCoord[2];
  f32 m_fMountainMult;
};
struct cColourVertex {  // full-screen passes
  f32 m_vPosition[3];
  f32 m_vColour[4];
  f32 m_vTexCoord[2];
};
struct cSpriteVertex {  // quads, sprites, glows, stars, cloud sprites, text, lines
  f32 m_vPosition[3];
  f32 m_vColour[4];
  f32 m_vTexCoord[2];
  f32 m_fMountainMult;
};
static_assert(sizeof(cMeshVertex) == 48 && sizeof(cColourVertex) == 36 && sizeof(cSpriteVertex) == 40,
              "vertex formats have fixed sizes");

extern const sGpuInputElement g_aMeshVertexElements[5];
extern const sGpuInputElement g_aColourVertexElements[3];
extern const sGpuInputElement g_aSpriteVertexElements[4];

// The shader table: one stem per pair, in the order of the shader set.
struct sShaderStem {
  const char* m_pszStem;
  i32 m_nVertexShader;     // eVertexShader
  i32 m_nPixelShader;      // ePixelShader
  i32 m_nExtraPixelShader; // ePixelShader, or -1
  const char* m_pszExtraPixelFile;  // file stem of the extra pixel shader, or null
};
constexpr i32 SHADER_STEM_COUNT = 29;
extern const sShaderStem g_aShaderStems[SHADER_STEM_COUNT];

// The folder the data paths ("shaders//...", "textures//...") are taken from: the program's folder
// unless set (tests point it elsewhere). Returns the full path of a game path in out.
void SetDeviceDataFolder(const char* folder);
void MakeDeviceDataPath(const char* gamePath, char* out, size_t outSize);

GpuResult CompileShaderFromFile(cGpuDevice* device, const char* path, eGpuShaderStage stage,
                                cGpuShaderCode** outCode);
GpuResult CreateVertexShaderFromFile(cGpuDevice* device, const char* path, cGpuVertexShader** outShader,
                                     cGpuShaderCode** outCode);
GpuResult CreatePixelShaderFromFile(cGpuDevice* device, const char* path, cGpuPixelShader** outShader);

// Steps 3 to 5 of device creation: every shader of the table (a missing one stays null), then the
// mesh, colour and sprite layouts; fails when a layout's vertex shader is missing.
GpuResult CreateShadersAndLayouts(cGpuDevice* device);
void ReleaseShadersAndLayouts();

GpuResult OnD3D10CreateDevice(cGpuDevice* device, const sGpuSurfaceDesc* backBufferDesc, void* userContext);
GpuResult OnD3D10ResizedSwapChain(cGpuDevice* device, const sGpuSurfaceDesc* backBufferDesc, void* userContext);
void OnD3D10FrameRender(cGpuDevice* device, f64 time, f32 elapsedSeconds, void* userContext);
void OnD3D10ReleasingSwapChain(void* userContext);
void OnD3D10DestroyDevice(void* userContext);
