#pragma once
// One binder per shader pair: sets the vertex shader, the pixel shader and the input layout, and
// returns the vertex stride in bytes the caller binds its vertex buffer with. Nothing else is set.
#include "core/types.h"

u32 SetShader_Sprites();
// The glow sprites: the screen quads with their glow texture's formula (cursorglow, or fontglow2 with
// fontGlow) in place of the lookup.
u32 SetShader_SpritesGlow(bool fontGlow);
u32 SetShader_Sprites3d();
// The city lights: the world billboards with their round glow computed in place of a texture.
u32 SetShader_Sprites3dGlow();
u32 SetShader_SpritesHUD();
u32 SetShader_SpritesBW();
u32 SetShader_Guide();
u32 SetShader_Copy();
u32 SetShader_Clear();
// gammaOne: the pass at a gamma of exactly 1, a plain copy.
u32 SetShader_GammaCorrection(bool gammaOne = false);
u32 SetShader_BlendToColour();
u32 SetShader_Moon();
u32 SetShader_Land();
u32 SetShader_Water();
// polarBand false: the variant without the polar caps' cross-fade, for draws wholly below its band.
u32 SetShader_Clouds(bool zoomedOut, bool polarBand = true);
u32 SetShader_CloudsHigh(bool zoomedOut, bool polarBand = true);
// The atmosphere's draws by how their lines of sight pass the globe's limb: across it (the whole
// shader), every one inside it, or every one outside it (variants that leave the other side out).
enum eAtmosphereLimb : i32 { ATMOSPHERE_ACROSS_LIMB, ATMOSPHERE_INSIDE_LIMB, ATMOSPHERE_OUTSIDE_LIMB };
u32 SetShader_Atmosphere();
u32 SetShader_Atmosphere(eAtmosphereLimb limb);
u32 SetShader_Lines2d();
u32 SetShader_Lines3d();
u32 SetShader_Units();
u32 SetShader_ShadingDiffuse();
u32 SetShader_TilesBatch();
// The army tiles whose close-ups show one cell this frame (none cross-fading): one atlas lookup.
u32 SetShader_TilesBatchOneCell();
u32 SetShader_TilesFlagOnlyBatch();
// Flag globes and their shells, up to sixteen spheres a draw.
u32 SetShader_FlagGlobesBatch();
u32 SetShader_TilesFacilityBatch();
u32 SetShader_TileGlow();
u32 SetShader_TilesShadowBatch();
// The globe surface's variants for a draw wholly by day (no night lights) or wholly by night (no
// sunlit terms).
u32 SetShader_LandWhollyDay();
u32 SetShader_LandWhollyNight();
u32 SetShader_WaterWhollyNight();
u32 SetShader_WaterWhollyDay();
// The full or the wholly night land and water without the city lights' glow map (their patch holds
// none, or the lights take another way).
u32 SetShader_LandNoCityGlow(bool whollyNight);
u32 SetShader_WaterNoCityGlow(bool whollyNight);
