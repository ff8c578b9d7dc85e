#pragma once
// The globe's land and water meshes cut at the coast. The land and water shaders keep a pixel by the
// sign of land.dds's coast distance (bilinear, level 0), so a triangle belongs to the land pass where
// that lookup can reach 0 or more inside it and to the water pass where it can fall below 0. The
// triangles the coast crosses are drawn by both passes: they are bisected, the mesh staying without
// T-junctions, so that few pixels are shaded twice.
#include <cstdint>
#include <vector>

#include "render/globe_mesh.h"

namespace globecut {

// The point at azimuth az and polar angle pol (from +z) at distance r from the globe's centre, as the
// globe's meshes lay their grid.
void AnglesToVector(double az, double pol, double r, double out[3]);

// land.dds's signed distance to the coast in its pixels, positive on land.
struct cCoastField {
  uint32_t w = 0, h = 0;
  std::vector<float> px;
  // A texel: the columns wrap round the globe; beyond the poles the edge rows stand (the sampler wraps
  // there too, which only the poles' own points would see).
  float Texel(int x, int y) const;
  // The bilinear lookup at a texture coordinate, as the shaders' (texel centres at half a texel).
  float At(double u, double v) const;
};

// The least and the greatest value the bilinear lookup takes over a triangle of texture coordinates:
// exact up to the float rounding (the lookup is bilinear in each cell of four texels, so its extremes
// over the triangle's part of a cell lie on that part's edges).
void CoastRange(const cCoastField& coast, const float a[2], const float b[2], const float c[2], float* lo, float* hi);

// The lookups the passes keep a pixel by are taken this close to the sign as reaching it: the uv's
// interpolation and the lookup's rounding (land.dds steps by half a pixel).
constexpr float kCoastMargin = 0.25f;

struct cPatchMesh {
  std::vector<cGlobeMeshVertex> vertices;  // relative to the patch centre
  std::vector<uint32_t> indices;           // wound clockwise seen from outside
};

// The land and water meshes of the patch grid (GLOBE_PATCHES_X × GLOBE_PATCHES_Y patches of n × n
// cells, two triangles a cell, on the radius-400 globe): [kind][sy * GLOBE_PATCHES_X + sx], kind
// GLOBE_MESH_LAND or GLOBE_MESH_WATER. A triangle drawn by both passes is bisected up to `depth`
// times; every new vertex lies on its triangle's plane with its attributes interpolated, so the
// surface and its texturing stay those of the grid's triangles.
struct cCutGlobe {
  std::vector<cPatchMesh> patches[2];
};
void CutGlobe(const cCoastField& coast, int n, int depth, cCutGlobe* out);

}  // namespace globecut
