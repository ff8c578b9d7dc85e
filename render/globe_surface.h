#pragma once
// The three globe draws: land and water, a cloud layer on the cloud shell, and the atmosphere's glow.
#include "core/types.h"
#include "render/globe_patches.h"
#include "render/shader_binders.h"

class cBaseCam;
class cCloudOccupancy;
class cGpuShaderResourceView;
struct cCloudShellSpanPicture;

void RenderGlobeSurface(i32 slot, const cBaseCam* camera, const f32 originPoint[3], bool sheetPass);
// The surface draws only the cells of each patch inside the camera's view; off draws every patch whole
// (the tests compare the two).
void SetGlobePatchCellCulling(bool on);
// The city lights' glow the surface adds by night: a map of it in the surface's texture coordinates
// (one channel, the sum of the lights' glows) and the strength it is added with, (1, 1, 0.5) x map x
// clamp(-2 n.s, 0, 1) x strength. A strength of 0 or no map leaves it out; close-ups never show it.
// Set by the city lights each frame before the surface is drawn, when they take this way; patches
// (when given) says which of the globe's patches the map holds any glow over (the others leave the
// lookup out).
void SetGlobeSurfaceCityGlow(cGpuShaderResourceView* map, f32 strength,
                             const u8 patches[GLOBE_PATCHES_X][GLOBE_PATCHES_Y] = nullptr);
f32 GetGlobeSurfaceCityGlowStrength();
void RenderGlobeCloudLayer(i32 slot, const cBaseCam* camera, const f32 originPoint[3], bool high);
void RenderGlobeAtmosphere(i32 slot, const cBaseCam* camera, const f32 originPoint[3]);
void GlobeAux_OnD3D10DestroyDevice();

// Constant writers: build the world matrix (translation position - 400 × originPoint) and fill one
// slot of their ring.
void SetGlobeSurfaceConstants(const f32 position[3], const f32 originPoint[3], const f32 viewProjection[16],
                              const cBaseCam* camera, f32 scale);
void SetCloudLayerConstants(const f32 position[3], const f32 originPoint[3], const f32 viewProjection[16],
                            const cBaseCam* camera, f32 scale, f32 opacity);
void SetAtmosphereConstants(const f32 position[3], const f32 originPoint[3], const f32 viewProjection[16],
                            const cBaseCam* camera, f32 scale, f32 strength);

// Zoom tables of the draws.
f32 GetLowCloudOpacity(f32 zoom);
f32 GetHighCloudOpacity(f32 zoom);
f32 GetAtmosphereStrength(f32 zoom);
f32 GetCloudNearFactor(f32 zoom);

// Whether a cloud layer may show anything on a span of the shell, conservatively: false only when every
// texel its lookups of the picture (pictureTexels square) can reach lies in cells of the occupancy left
// unmarked for the layer's level. polarBand: the span is drawn with the polar caps' blend (it reads the
// flat picture too); high: the high layer (its picture shifted), drawn at layerScale times the shell.
bool CloudLayerMayShowSpan(const cCloudOccupancy& occupancy, u32 pictureTexels, const cCloudShellSpanPicture& span,
                           bool polarBand, bool high, f32 layerScale);

// The atmosphere adds at most 1.15 × 0.7 × miss^10 × strength to a channel where the line of sight
// meets the globe (miss: its least distance from the centre, in globe radii), which an 8-bit target
// cannot show below some miss: the least miss (at most 1) whose glow may still show at a strength.
f32 GetAtmosphereLeastShownMiss(f32 strength);
// The least and the most distance from the globe's centre, in globe radii, of the lines of sight from
// the eye through some point of the sphere (world space, as the shader sees the shell: the globe's
// centre at the origin); false when the eye is inside the sphere (the lines go every way).
bool AtmosphereSphereMissRange(const f32 eye[3], const f32 centre[3], f32 radius, f32* least, f32* most);
// Whether a line of sight from the eye through some point of the sphere may add to the picture,
// conservatively: false only when every such line passes the centre closer than leastMiss globe radii,
// or so far beyond the limb that the glow is nothing. limb (when given) tells the shader the sphere's
// pixels can take: inside or outside the limb only where every line surely passes on that side.
bool AtmosphereSphereMayShow(const f32 eye[3], const f32 centre[3], f32 radius, f32 leastMiss,
                             eAtmosphereLimb* limb = nullptr);

// Whether the sun (any length) may light some line of sight from the eye through the sphere as the
// atmosphere's shader lights it, conservatively: false only when for every such line the point it is
// lit by (where it meets the globe, or its closest point beyond the limb) has the sun 0.35 or more
// below its horizon, where the glow takes no light.
bool AtmosphereSphereMayBeLit(const f32 eye[3], const f32 centre[3], f32 radius, const f32 sun[3]);

// The constant blocks as the draws fill them (floats), for writers and tests.
void BuildGlobeCommonConstants(f32 out[40], const f32 position[3], const f32 originPoint[3],
                               const f32 viewProjection[16], const cBaseCam* camera, f32 scale);

// The light over one surface draw, chosen by the sun: the full land and water shaders, or a variant
// where the night's terms (wholly day) or the sun's terms (wholly night) are 0 all over the draw.
enum eGlobeSurfaceLight : i32 { GLOBE_SURFACE_FULL, GLOBE_SURFACE_WHOLLY_DAY, GLOBE_SURFACE_WHOLLY_NIGHT };
// The light for surface normals within capRadius (radians) of the unit direction centre, the sun along
// sun (any length): wholly day where the sun stands at 0.04 or more over every such normal's horizon
// (the night lights are 0 from there), wholly night where it stands at -0.1 or less (the daylight is
// 0 from there), else full.
eGlobeSurfaceLight ChooseGlobeSurfaceLight(const f32 centre[3], f32 capRadius, const f32 sun[3]);
// The angle around the centre direction of a patch of the row segmentY that holds every normal of its
// meshes (the vertices' and the pixels' in between), with a margin.
f32 GetGlobePatchCapRadius(i32 segmentY);
