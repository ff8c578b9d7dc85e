#pragma once
// The sky around the globe: the star field, the moving sun with its disc and glows, the moon; and the
// sun direction, the one light of the game, with the small sun-light helpers other drawing code uses.
#include "core/types.h"

enum : i32 { STAR_COUNT = 100 };

extern f32 g_fSunAngle;          // about the globe's axis, [0, 2π)
extern f32 g_fSunAngleOverride;  // 0 or more: used instead of g_fSunAngle; -1 none
extern f64 g_fSunSlowAngle;      // turns the star field, [0, 1000 × 2π); double so it keeps its steps
extern f32 g_fSunSpin;           // the moon's orbital angle
extern f32 g_vSunDirection[3];
extern f32 g_avStarPositions[STAR_COUNT][3];
extern f32 g_afStarPhase[STAR_COUNT];

void InitStarField();
void ResetSunAngles();
void UpdateSun();
// One sun step of s game seconds × time scale (UpdateSun passes the frame's); for tests.
void AdvanceSun(f32 scaledSeconds);
// Places the sun at an angle: (sin a cos 0.2, cos a cos 0.2, sin 0.2).
void SetSunDirectionFromAngle(f32 angle, f32 out[3]);
void MoonMesh_OnD3D10CreateDevice();
void MoonMesh_OnD3D10DestroyDevice();
void RenderStarField();
void RenderSunGlowAndMoon(i32 unused);
void RenderSunSprite();
void RenderGlowBillboard(f32 x, f32 y, f32 z, f32 size, f32 angle, f32 intensityA, i32 textureIndex,
                         f32 intensityB, f32 occluderFactor, i32 unused);
f32 GetSunLightFactor(f32 nx, f32 ny, f32 nz, f32* out);
f32 GetSunShading(f32 nx, f32 ny, f32 nz);
f32 GetSunGlareFactor();
void GetSunlitColour(f32 nx, f32 ny, f32 nz, f32 out[4]);
void ApplySunShadowOffset(f32 point[3], f32* fade);
// The moon's world position for the current spin.
void GetMoonPosition(f32 out[3]);
