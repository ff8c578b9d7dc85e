// The shader binders: vertex shader, pixel shader, input layout; the stride comes back.
#include "render/shader_binders.h"

#include "render/render_states.h"
#include "render/shader_library.h"

namespace {

// Selects the shader pair and input layout for the draws that follow and hands back the vertex
// stride. Each SetShader function only picks indices and passes them to Bind, which reads the
// shared arrays of cRenderStates, so CreateShadersAndLayouts has to fill those first. Variants
// keep the vertex shader of their whole shader and swap the pixel shader alone. The stride goes
// with the layout, 40 for sprites, 36 for colour and 48 for meshes, except that the line shaders
// use the colour layout with 40.
enum eLayout : i32 { LAYOUT_SPRITE, LAYOUT_COLOUR, LAYOUT_MESH };

// A variant that did not compile leaves its draws to the whole shader, which draws them alike.
cGpuPixelShader* PixelShaderOrWhole(i32 ps) {
  // The fallback goes one step, through the variant table: a null PS_LAND_NIGHT gives PS_LAND.
  // Pixel shaders listed only in the stem table have no substitute and come back null.
  cGpuPixelShader* shader = cRenderStates::m_apPixelShaders[ps];
  if (shader != nullptr) return shader;
  for (const sShaderVariant& v : g_aShaderVariants)
    if (v.m_nPixelShader == ps) return cRenderStates::m_apPixelShaders[v.m_nWholePixelShader];
  return nullptr;
}

u32 Bind(i32 vs, i32 ps, eLayout layout, u32 stride) {
  cGpuDevice* d = cRenderStates::m_pDevice;
  // Without a device nothing is bound, yet the caller still gets a valid stride.
  if (d == nullptr) return stride;
  d->VSSetShader(cRenderStates::m_apVertexShaders[vs]);
  d->PSSetShader(PixelShaderOrWhole(ps));
  cGpuInputLayout* l = layout == LAYOUT_SPRITE   ? cRenderStates::m_pInputLayoutSprite
                       : layout == LAYOUT_COLOUR ? cRenderStates::m_pInputLayoutColour
                                                 : cRenderStates::m_pInputLayoutMesh;
  d->IASetInputLayout(l);
  return stride;
}

}  // namespace

// 40 bytes: position 12, colour 16, texture coordinate 8 and one more float. It must match
// g_aSpriteVertexElements.
u32 SetShader_Sprites() { return Bind(VS_SPRITES, PS_SPRITES, LAYOUT_SPRITE, 40); }
// If the variant is null, PS_SPRITES takes over and samples the bound texture, so the glow texture
// has to stay bound for these draws.
u32 SetShader_SpritesGlow(bool fontGlow) {
  return Bind(VS_SPRITES, fontGlow ? PS_SPRITES_GLOW_FONT : PS_SPRITES_GLOW_CURSOR, LAYOUT_SPRITE, 40);
}
u32 SetShader_Sprites3d() { return Bind(VS_SPRITES3D, PS_SPRITES3D, LAYOUT_SPRITE, 40); }
// Compiled from a file of its own and absent from the variant table, so a failure leaves a null
// pixel shader instead of falling back to PS_SPRITES3D.
u32 SetShader_Sprites3dGlow() { return Bind(VS_SPRITES3D, PS_SPRITES3D_GLOW, LAYOUT_SPRITE, 40); }
u32 SetShader_SpritesHUD() { return Bind(VS_SPRITESHUD, PS_SPRITESHUD, LAYOUT_SPRITE, 40); }
u32 SetShader_SpritesBW() { return Bind(VS_SPRITESBW, PS_SPRITESBW, LAYOUT_SPRITE, 40); }
// 36 bytes: position 12, colour 16, texture coordinate 8, as in g_aColourVertexElements.
u32 SetShader_Guide() { return Bind(VS_GUIDE, PS_GUIDE, LAYOUT_COLOUR, 36); }
u32 SetShader_Copy() { return Bind(VS_COPY, PS_COPY, LAYOUT_COLOUR, 36); }
u32 SetShader_Clear() { return Bind(VS_CLEAR, PS_CLEAR, LAYOUT_COLOUR, 36); }
u32 SetShader_GammaCorrection(bool gammaOne) {
  return Bind(VS_GAMMACORRECTION, gammaOne ? PS_GAMMACORRECTION_ONE : PS_GAMMACORRECTION, LAYOUT_COLOUR, 36);
}
u32 SetShader_BlendToColour() { return Bind(VS_BLENDTOCOLOUR, PS_BLENDTOCOLOUR, LAYOUT_COLOUR, 36); }
// 48 bytes: normal and tangent follow the position at 12 each, then 8 for the texture coordinate
// and 4 for the last float.
u32 SetShader_Moon() { return Bind(VS_MOON, PS_MOON, LAYOUT_MESH, 48); }
u32 SetShader_Land() { return Bind(VS_LAND, PS_LAND, LAYOUT_MESH, 48); }
u32 SetShader_Water() { return Bind(VS_WATER, PS_WATER, LAYOUT_MESH, 48); }
// A variant without the polar band falls back within its own zoom level:
// PS_CLOUDS_ZOOMEDOUT_NOPOLAR to PS_CLOUDS_ZOOMEDOUT, never to PS_CLOUDS.
u32 SetShader_Clouds(bool zoomedOut, bool polarBand) {
  const i32 ps = zoomedOut ? (polarBand ? PS_CLOUDS_ZOOMEDOUT : PS_CLOUDS_ZOOMEDOUT_NOPOLAR)
                           : (polarBand ? PS_CLOUDS : PS_CLOUDS_NOPOLAR);
  return Bind(VS_CLOUDS, ps, LAYOUT_MESH, 48);
}
u32 SetShader_CloudsHigh(bool zoomedOut, bool polarBand) {
  const i32 ps = zoomedOut ? (polarBand ? PS_CLOUDSHIGH_ZOOMEDOUT : PS_CLOUDSHIGH_ZOOMEDOUT_NOPOLAR)
                           : (polarBand ? PS_CLOUDSHIGH : PS_CLOUDSHIGH_NOPOLAR);
  return Bind(VS_CLOUDSHIGH, ps, LAYOUT_MESH, 48);
}
// Without a limb the whole shader is bound, which suits draws on either side of it.
u32 SetShader_Atmosphere() { return SetShader_Atmosphere(ATMOSPHERE_ACROSS_LIMB); }
u32 SetShader_Atmosphere(eAtmosphereLimb limb) {
  const i32 ps = limb == ATMOSPHERE_INSIDE_LIMB    ? PS_ATMOSPHERE_INSIDE_LIMB
                 : limb == ATMOSPHERE_OUTSIDE_LIMB ? PS_ATMOSPHERE_OUTSIDE_LIMB
                                                   : PS_ATMOSPHERE;
  return Bind(VS_ATMOSPHERE, ps, LAYOUT_MESH, 48);
}
// Thin lines are 40-byte sprite-laid vertices: the colour layout reads position, colour and texture
// coordinate within that stride (the mesh layout would read past it).
u32 SetShader_Lines2d() { return Bind(VS_LINES2D, PS_LINES2D, LAYOUT_COLOUR, 40); }
u32 SetShader_Lines3d() { return Bind(VS_LINES3D, PS_LINES3D, LAYOUT_COLOUR, 40); }
u32 SetShader_Units() { return Bind(VS_UNITS, PS_UNITS, LAYOUT_MESH, 48); }
u32 SetShader_ShadingDiffuse() { return Bind(VS_SHADINGDIFFUSE, PS_SHADINGDIFFUSE, LAYOUT_MESH, 48); }
u32 SetShader_TilesBatch() { return Bind(VS_TILESBATCH, PS_TILESBATCH, LAYOUT_MESH, 48); }
// Shares its vertex shader and layout with SetShader_TilesBatch, so the same vertex data serves
// both.
u32 SetShader_TilesBatchOneCell() { return Bind(VS_TILESBATCH, PS_TILESBATCH_ONECELL, LAYOUT_MESH, 48); }
u32 SetShader_FlagGlobesBatch() { return Bind(VS_FLAGGLOBESBATCH, PS_FLAGGLOBESBATCH, LAYOUT_MESH, 48); }
u32 SetShader_TilesFlagOnlyBatch() { return Bind(VS_TILESFLAGONLYBATCH, PS_TILESFLAGONLYBATCH, LAYOUT_MESH, 48); }
u32 SetShader_TilesFacilityBatch() { return Bind(VS_TILESFACILITYBATCH, PS_TILESFACILITYBATCH, LAYOUT_MESH, 48); }
u32 SetShader_TileGlow() { return Bind(VS_TILEGLOW, PS_TILEGLOW, LAYOUT_MESH, 48); }
u32 SetShader_TilesShadowBatch() { return Bind(VS_TILESSHADOWBATCH, PS_TILESSHADOWBATCH, LAYOUT_MESH, 48); }
// Nothing here checks the sun: the caller must know that the entire draw is in daylight, since a
// patch reaching into the night would lose its lights.
u32 SetShader_LandWhollyDay() { return Bind(VS_LAND, PS_LAND_DAY, LAYOUT_MESH, 48); }
u32 SetShader_LandWhollyNight() { return Bind(VS_LAND, PS_LAND_NIGHT, LAYOUT_MESH, 48); }
u32 SetShader_WaterWhollyNight() { return Bind(VS_WATER, PS_WATER_NIGHT, LAYOUT_MESH, 48); }
u32 SetShader_WaterWhollyDay() { return Bind(VS_WATER, PS_WATER_DAY, LAYOUT_MESH, 48); }
// There is no choice for a wholly day patch, as PS_LAND_DAY already leaves out the night lights.
u32 SetShader_LandNoCityGlow(bool whollyNight) {
  return Bind(VS_LAND, whollyNight ? PS_LAND_NIGHT_NOGLOW : PS_LAND_NOGLOW, LAYOUT_MESH, 48);
}
// If the night variant without glow is null, the draw gets PS_WATER, not PS_WATER_NIGHT.
u32 SetShader_WaterNoCityGlow(bool whollyNight) {
  return Bind(VS_WATER, whollyNight ? PS_WATER_NIGHT_NOGLOW : PS_WATER_NOGLOW, LAYOUT_MESH, 48);
}
