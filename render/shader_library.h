#pragma once
// The vertex formats, the shader stems with their input layouts, and the loading and compilation of
// the shader sources.
#include <string>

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
constexpr i32 SHADER_STEM_COUNT = 30;
extern const sShaderStem g_aShaderStems[SHADER_STEM_COUNT];

// Pixel shaders built from a stem's file with a #define put after its first line: a variant that leaves
// out what its draws never need, from the same source, so the two cannot drift apart.
struct sShaderVariant {
  const char* m_pszFile;    // file stem of the pixel shader ("Clouds" reads Clouds_PS.glsl)
  const char* m_pszDefine;  // the names defined, separated by spaces
  i32 m_nPixelShader;       // ePixelShader
  i32 m_nWholePixelShader;  // the shader built from the same file without the define: it draws a
                            // variant's draws alike, and binds in its place if the variant is missing
};
constexpr i32 SHADER_VARIANT_COUNT = 18;
extern const sShaderVariant g_aShaderVariants[SHADER_VARIANT_COUNT];

// The folder the data paths ("shaders//...", "textures//...") are taken from: the program's folder
// unless set (tests point it elsewhere). Returns the full path of a game path in out.
void SetDeviceDataFolder(const char* folder);
void MakeDeviceDataPath(const char* gamePath, char* out, size_t outSize);

// A shader's source as the compiler gets it. A stem whose first line is #include "Prelude_X.glsl"
// shares the prelude of its family (the tile batches, the object transform, the globe surface's
// lighting): the loader puts that file of the same folder in the line's place, so the stem holds only
// what is its own. A prelude's own #include lines are not read. False (and the file is named on
// standard error) when the stem or its prelude is missing or unreadable. With a define, the line
// "#define <name>" for each name of its space-separated list follows the source's first line (its
// #version).
bool LoadShaderSource(const char* path, std::string* source, const char* define = nullptr);
GpuResult CompileShaderFromFile(cGpuDevice* device, const char* path, eGpuShaderStage stage,
                                cGpuShaderCode** outCode, const char* define = nullptr);
GpuResult CreateVertexShaderFromFile(cGpuDevice* device, const char* path, cGpuVertexShader** outShader,
                                     cGpuShaderCode** outCode);
GpuResult CreatePixelShaderFromFile(cGpuDevice* device, const char* path, cGpuPixelShader** outShader,
                                    const char* define = nullptr);

// Every shader of the table and every variant (a missing one stays null), then the
// mesh, colour and sprite layouts; fails when a layout's vertex shader is missing.
GpuResult CreateShadersAndLayouts(cGpuDevice* device);
void ReleaseShadersAndLayouts();
