// The shapes built in code: boxes and tubes for the facilities' close-ups, spheres for the flag globes
// and the moon, the bevelled tile plates, and the glow and shadow quads; the shared tile meshes.
#include <cmath>
#include <vector>

#include "core/shell_state.h"
#include "view/meshes.h"

// Indexed by the TILE_MESH_ constants; the create and destroy callbacks below fill and release the
// slots.
cMesh g_aTileMeshes[TILE_MESH_COUNT];
cMesh g_MoonMesh;

namespace {

// The copy number is stored as a float in m_fMountainMult; in a 16-copy mesh it tells which tile
// of the batch the vertex belongs to.
void SetVertex(cMeshVertex& v, const f32 p[3], const f32 n[3], f32 u, f32 t, f32 copy) {
  // Resets the whole vertex first, so a field not set here, such as the tangent, returns to its
  // default. A tangent therefore has to be written after this call, as AddMeshQuad does.
  v = cMeshVertex{};
  for (int j = 0; j < 3; ++j) {
    v.m_vPosition[j] = p[j];
    v.m_vNormal[j] = n[j];
  }
  v.m_vTexCoord[0] = u;
  v.m_vTexCoord[1] = t;
  v.m_fMountainMult = copy;
}

// Five faces (no bottom), 20 vertices and 30 indices, appended.
void AddBox(std::vector<cMeshVertex>& vertices, std::vector<u32>& indices, f32 sx, f32 sy, f32 sz, f32 cx, f32 cy,
            f32 cz) {
  // Sizes are full extents about the centre, in z as well: sz = 8 with cz = 0 spans -4 to 4.
  const f32 x0 = cx - sx / 2, x1 = cx + sx / 2, y0 = cy - sy / 2, y1 = cy + sy / 2, h = sz / 2;
  const f32 lo = cz - h, hi = cz + h;
  struct sFace {
    f32 n[3];
    f32 p[4][3];
    bool flipped;  // triangles (0, 2, 1), (0, 3, 2)
  };
  // Opposite side faces list their corners in the same pattern, so one of each pair would wind
  // inwards. The flipped flag reverses it, and all five faces then run counter-clockwise seen from
  // outside.
  const sFace faces[5] = {
      {{0, 0, 1}, {{x0, y0, hi}, {x1, y0, hi}, {x1, y1, hi}, {x0, y1, hi}}, false},
      {{-1, 0, 0}, {{x0, y0, lo}, {x0, y1, lo}, {x0, y1, hi}, {x0, y0, hi}}, true},
      {{1, 0, 0}, {{x1, y0, lo}, {x1, y1, lo}, {x1, y1, hi}, {x1, y0, hi}}, false},
      {{0, 1, 0}, {{x0, y1, lo}, {x1, y1, lo}, {x1, y1, hi}, {x0, y1, hi}}, true},
      {{0, -1, 0}, {{x0, y0, lo}, {x1, y0, lo}, {x1, y0, hi}, {x0, y0, hi}}, false},
  };
  for (const sFace& f : faces) {
    // Indices start from the vertices already present, which lets several boxes share one buffer.
    // Each face has its own four vertices because a shared corner could hold only one normal.
    const u32 b = u32(vertices.size());
    for (const auto& p : f.p) {
      cMeshVertex v;
      SetVertex(v, p, f.n, 0, 0, 0);
      vertices.push_back(v);
    }
    if (f.flipped)
      indices.insert(indices.end(), {b, b + 2, b + 1, b, b + 3, b + 2});
    else
      indices.insert(indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
  }
}

bool Finish(cGpuDevice* device, cMesh* out, std::vector<cMeshVertex>& v, const std::vector<u32>& i, const char* vn,
            const char* in) {
  return FinishMesh(device, out, v.data(), u32(v.size()), i.data(), u32(i.size()), vn, in);
}

// The bevelled octagons: top ring at height zt, base ring at 0.
struct sPlate {
  // Both rings run clockwise seen from above, and corner k of one lies next to corner k of the
  // other. The winding in AddPlate depends on both.
  f32 top[8][2];
  f32 base[8][2];
  f32 zt;
};
// The top ring is the base ring scaled by 0.9. The long sides move in by 0.1 over a height of 0.1,
// a 45 degree slope.
const sPlate kUnitPlate = {{{-0.81f, -0.9f}, {-0.9f, -0.81f}, {-0.9f, 0.81f}, {-0.81f, 0.9f}, {0.81f, 0.9f},
                            {0.9f, 0.81f}, {0.9f, -0.81f}, {0.81f, -0.9f}},
                           {{-0.9f, -1}, {-1, -0.9f}, {-1, 0.9f}, {-0.9f, 1}, {0.9f, 1}, {1, 0.9f}, {1, -0.9f},
                            {0.9f, -1}},
                           0.1f};
// Here the corners are cut back halfway along each side, and the top is the base scaled by 0.95:
// 0.05 inwards over 0.18 of height, so steeper than the unit plate.
const sPlate kFacilityPlate = {{{-0.475f, -0.95f}, {-0.95f, -0.475f}, {-0.95f, 0.475f}, {-0.475f, 0.95f},
                                {0.475f, 0.95f}, {0.95f, 0.475f}, {0.95f, -0.475f}, {0.475f, -0.95f}},
                               {{-0.5f, -1}, {-1, -0.5f}, {-1, 0.5f}, {-0.5f, 1}, {0.5f, 1}, {1, 0.5f}, {1, -0.5f},
                                {0.5f, -1}},
                               0.18f};
// Eight side quads give 32 vertices and 16 triangles; the top adds 8 vertices and 6 triangles.
// That makes 40 vertices and 22 * 3 = 66 indices, and a change to the plate's construction must
// change both numbers.
constexpr u32 kPlateVertices = 40, kPlateIndices = 66;

// Appends one plate: vertices 0 to 31 are the bevelled sides from AddMeshQuad, 32 to 39 the flat
// top. Existing contents stay, so calls can be chained to build a set.
void AddPlate(const sPlate& plate, i32 copy, std::vector<cMeshVertex>& vertices, std::vector<u32>& indices) {
  const u32 base = u32(vertices.size());
  vertices.resize(base + kPlateVertices);
  const size_t ibase = indices.size();
  indices.resize(ibase + kPlateIndices);
  u32 vc = 0, tc = 0;
  // Taken after both resizes, since growing a vector may move its storage and leave these pointers
  // dangling.
  cMeshVertex* v = vertices.data() + base;
  u32* ix = indices.data() + ibase;
  // Maps x and y from -1..1 to 0..1, so the picture is projected straight down over top and sides:
  // a top edge at -0.9 gets 0.05, the base edge at -1 gets 0.
  auto uv = [](const f32 p[3], f32 out[2]) {
    out[0] = (p[0] + 1) / 2;
    out[1] = (p[1] + 1) / 2;
  };
  for (int k = 0; k < 8; ++k) {
    const int k1 = (k + 1) % 8;
    const f32 p0[3] = {plate.top[k][0], plate.top[k][1], plate.zt};
    const f32 p1[3] = {plate.top[k1][0], plate.top[k1][1], plate.zt};
    const f32 p2[3] = {plate.base[k1][0], plate.base[k1][1], 0};
    const f32 p3[3] = {plate.base[k][0], plate.base[k][1], 0};
    f32 u0[2], u1[2], u2[2], u3[2];
    uv(p0, u0);
    uv(p1, u1);
    uv(p2, u2);
    uv(p3, u3);
    AddMeshQuad(&vc, &tc, p0, p1, p2, p3, u0, u1, u2, u3, copy, v, ix);
  }
  const f32 up[3] = {0, 0, 1};
  // The top corners are repeated with an upward normal. Sharing the side vertices, which hold
  // slanted normals, would shade the bevel's edge as if it were round.
  for (int k = 0; k < 8; ++k) {
    const f32 p[3] = {plate.top[k][0], plate.top[k][1], plate.zt};
    f32 t[2];
    uv(p, t);
    SetVertex(v[32 + k], p, up, t[0], t[1], f32(copy));
  }
  // A fan from top corner 0, following the 16 side triangles. The last two corners are swapped
  // because the ring is clockwise from above and the top must face up.
  for (u32 k = 1; k <= 6; ++k) {
    ix[3 * tc + 0] = 32;
    ix[3 * tc + 1] = 32 + k + 1;
    ix[3 * tc + 2] = 32 + k;
    ++tc;
  }
  // AddMeshQuad writes indices relative to the plate; move them to the plate's place in the mesh.
  for (u32 i = 0; i < kPlateIndices; ++i) ix[i] += base;
}

bool BuildPlates(cGpuDevice* device, cMesh* out, const sPlate& plate, i32 copies, const char* vn, const char* in) {
  std::vector<cMeshVertex> v;
  std::vector<u32> i;
  // Copies go in ascending order because the tile batch draws just the first part of the index
  // buffer: 3 tiles of 16 take 1056 * 3 / 16 = 198 indices, exactly copies 0 to 2.
  for (i32 c = 0; c < copies; ++c) AddPlate(plate, copies > 1 ? c : 0, v, i);
  return Finish(device, out, v, i, vn, in);
}

}  // namespace

// Writes one flat-shaded quad at the current counts and advances them by 4 vertices and 2
// triangles. The arrays must already have that room, as nothing is grown or checked. The normal
// comes from p0, p1 and p2 alone, so p3 should lie in their plane.
void AddMeshQuad(u32* vertexCount, u32* triangleCount, const f32 p0[3], const f32 p1[3], const f32 p2[3],
                 const f32 p3[3], const f32 uv0[2], const f32 uv1[2], const f32 uv2[2], const f32 uv3[2], i32 copy,
                 cMeshVertex* vertices, u32* indices) {
  const u32 v = *vertexCount;
  const f32 e1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
  const f32 e2[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
  f32 n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
  const f32 len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  // If p0, p1 and p2 lie on one line the cross product is zero; the upward normal then avoids a
  // division by zero.
  if (len > 0.0f) {
    for (f32& c : n) c /= len;
  } else {
    n[0] = n[1] = 0.0f;
    n[2] = 1.0f;
  }
  const f32* p[4] = {p0, p1, p2, p3};
  const f32* uv[4] = {uv0, uv1, uv2, uv3};
  for (u32 k = 0; k < 4; ++k) {
    SetVertex(vertices[v + k], p[k], n, uv[k][0], uv[k][1], f32(copy));
    ComputeVertexTangent(p[k], vertices[v + k].m_vTangent);
  }
  u32* ix = indices + 3 * *triangleCount;
  const u32 q[6] = {v, v + 1, v + 2, v, v + 2, v + 3};
  for (u32 k = 0; k < 6; ++k) ix[k] = q[k];
  *vertexCount += 4;
  *triangleCount += 2;
}

// Lays out the boxes symmetrically about x = 0 and y = offsetY. With 4 columns 25 apart the
// centres fall at x = -37.5, -12.5, 12.5 and 37.5; 2 rows 60 apart with offsetY 5 fall at y = -25
// and 35.
bool CreateBoxGridMesh(cGpuDevice* device, cMesh* out, f32 sizeX, f32 sizeY, f32 sizeZ, f32 offsetY, i32 columns,
                       i32 rows, f32 spacingX, f32 spacingY) {
  std::vector<cMeshVertex> v;
  std::vector<u32> ix;
  for (i32 i = 0; i < columns; ++i)
    for (i32 j = 0; j < rows; ++j)
      AddBox(v, ix, sizeX, sizeY, sizeZ, f32(i) * spacingX - f32(columns - 1) * spacingX / 2,
             f32(j) * spacingY - f32(rows - 1) * spacingY / 2 + offsetY, 0.0f);
  return Finish(device, out, v, ix, "m_pVertexBuffer4", "m_pIndexBuffer5");
}

bool CreateBoxListMesh(cGpuDevice* device, cMesh* out, const f32* boxes, i32 count) {
  std::vector<cMeshVertex> v;
  std::vector<u32> ix;
  // Each box takes six floats, so the array must hold 6 * count. A null array or a count of 0 adds
  // no box, and Finish is still called with empty lists.
  for (i32 b = 0; boxes != nullptr && b < count; ++b) {
    const f32* r = boxes + 6 * b;
    AddBox(v, ix, r[0], r[1], r[2], r[3], r[4], r[5]);
  }
  return Finish(device, out, v, ix, "m_pVertexBuffer6", "m_pIndexBuffer7");
}

// Two identical open-bottomed tubes, narrowing from radius 35 at the ground to 24 and widening
// slightly to 25 at the rim. Each has 5 rings of 10 vertices plus 10 for the cap.
bool CreateTubeMesh(cGpuDevice* device, cMesh* out) {
  static const f32 kHeights[5] = {0, 15, 30, 45, 60};
  static const f32 kRadii[5] = {35, 29, 24, 24, 25};
  static const f32 kCentres[2][2] = {{-30, 30}, {30, -30}};
  std::vector<cMeshVertex> v;
  std::vector<u32> ix;
  for (const auto& c : kCentres) {
    const u32 b = u32(v.size());
    for (int r = 0; r < 5; ++r)
      for (int s = 0; s < 10; ++s) {
        const f32 t = f32(s) * 36.0f * 3.14159265358979f / 180.0f;
        const f32 p[3] = {c[0] + kRadii[r] * std::sin(t), c[1] + kRadii[r] * std::cos(t), kHeights[r]};
        // The normal is purely horizontal and ignores the slope of the wall.
        const f32 n[3] = {std::sin(t), std::cos(t), 0};
        cMeshVertex mv;
        SetVertex(mv, p, n, 0, 0, 0);
        v.push_back(mv);
      }
    const f32 up[3] = {0, 0, 1};
    // The cap repeats the top ring, vertices 40 to 49, as 50 to 59 with upward normals, keeping
    // the rim a hard edge.
    for (int s = 0; s < 10; ++s) {
      const cMeshVertex ring = v[b + 40 + s];
      cMeshVertex mv;
      SetVertex(mv, ring.m_vPosition, up, 0, 0, 0);
      v.push_back(mv);
    }
    auto V = [b](int r, int s) { return b + u32(10 * r + s); };
    for (int r = 0; r < 4; ++r)
      for (int s = 0; s < 10; ++s) {
        // Wraps the last segment back to the first, closing the wall without a duplicate column.
        const int s1 = (s + 1) % 10;
        ix.insert(ix.end(), {V(r, s), V(r + 1, s1), V(r, s1), V(r, s), V(r + 1, s), V(r + 1, s1)});
      }
    for (u32 k = 1; k <= 8; ++k) ix.insert(ix.end(), {b + 50, b + 50 + k + 1, b + 50 + k});
  }
  return Finish(device, out, v, ix, "m_pVertexBuffer10", "m_pIndexBuffer11");
}

namespace {
// One sphere of N segments appended as copy `copy`.
void AddSphere(std::vector<cMeshVertex>& v, std::vector<u32>& ix, bool largeCells, bool fine, f32 copy) {
  // N is both the number of columns and of rings between the poles: 12 gives 2 + 144 = 146
  // vertices and 288 triangles, 18 gives 326 and 648.
  const i32 N = fine ? 18 : 12;
  const f32 s = largeCells ? 1.0f / 16.0f : 1.0f / 32.0f;
  const u32 base = u32(v.size());
  v.resize(v.size() + size_t(2 + N * N));
  // Takes an index relative to this sphere, whereas V below returns absolute ones. On a unit
  // sphere the position is its own normal. The texture coordinates use x and z only, so both y
  // halves show the same picture, within 0..1/8 for large cells or 0..1/16 for small.
  auto put = [&](u32 k, f32 x, f32 y, f32 z) {
    const f32 p[3] = {x, y, z};
    SetVertex(v[base + k], p, p, (1 + x) * s, (1 + z) * s, copy);
  };
  put(0, 0, 0, 1);
  put(1, 0, 0, -1);
  auto V = [N, base](i32 c, i32 r) { return base + u32(2 + c * N + (r - 1)); };
  for (i32 c = 0; c < N; ++c)
    for (i32 r = 1; r <= N; ++r) {
      // Dividing by N + 1 keeps rings 1 to N off the poles, which have their own single vertices.
      const f64 a = f64(r) * 3.14159265358979 / f64(N + 1), b = f64(c) * 2 * 3.14159265358979 / f64(N);
      put(u32(V(c, r) - base), f32(std::sin(a) * std::cos(b)), f32(std::sin(a) * std::sin(b)), f32(std::cos(a)));
    }
  for (i32 c = 0; c < N; ++c) {
    const i32 c1 = (c + 1) % N;
    ix.insert(ix.end(), {base, V(c, 1), V(c1, 1)});
    ix.insert(ix.end(), {base + 1, V(c1, N), V(c, N)});
    for (i32 r = 1; r < N; ++r) {
      ix.insert(ix.end(), {V(c, r), V(c, r + 1), V(c1, r + 1)});
      ix.insert(ix.end(), {V(c, r), V(c1, r + 1), V(c1, r)});
    }
  }
}
}  // namespace

bool CreateSphereMesh(cGpuDevice* device, cMesh* out, bool largeCells, bool fine) {
  std::vector<cMeshVertex> v;
  std::vector<u32> ix;
  AddSphere(v, ix, largeCells, fine, 0.0f);
  return Finish(device, out, v, ix, "m_pVertexBuffer12", "m_pIndexBuffer13");
}

bool CreateSphereSetMesh(cGpuDevice* device, cMesh* out) {
  std::vector<cMeshVertex> v;
  std::vector<u32> ix;
  // Every copy has the same geometry and texture cell; just the copy number differs.
  for (i32 c = 0; c < 16; ++c) AddSphere(v, ix, true, false, f32(c));
  return Finish(device, out, v, ix, "m_pVertexBuffer24", "m_pIndexBuffer25");
}

bool CreatePlateMesh(cGpuDevice* device, cMesh* out) {
  return BuildPlates(device, out, kUnitPlate, 1, "m_pVertexBuffer14", "m_pIndexBuffer15");
}
bool CreatePlateSetMesh(cGpuDevice* device, cMesh* out) {
  return BuildPlates(device, out, kUnitPlate, 16, "m_pVertexBuffer16", "m_pIndexBuffer17");
}
bool CreatePlateSetMesh2(cGpuDevice* device, cMesh* out) {
  return BuildPlates(device, out, kFacilityPlate, 16, "m_pVertexBuffer18", "m_pIndexBuffer19");
}

bool CreateQuadMesh(cGpuDevice* device, cMesh* out) {
  // Sized up front because AddMeshQuad writes through raw pointers.
  std::vector<cMeshVertex> v(4);
  std::vector<u32> ix(6);
  u32 vc = 0, tc = 0;
  // The height of 0.11 puts the quad just above the unit plate's top at 0.1, and its 3 x 3 extent
  // reaches past the plate's 2 x 2 base.
  const f32 p0[3] = {-1.5f, -1.5f, 0.11f}, p1[3] = {1.5f, -1.5f, 0.11f}, p2[3] = {1.5f, 1.5f, 0.11f},
            p3[3] = {-1.5f, 1.5f, 0.11f};
  const f32 u0[2] = {0, 0}, u1[2] = {1, 0}, u2[2] = {1, 1}, u3[2] = {0, 1};
  AddMeshQuad(&vc, &tc, p0, p1, p2, p3, u0, u1, u2, u3, 0, v.data(), ix.data());
  return Finish(device, out, v, ix, "m_pVertexBuffer20", "m_pIndexBuffer21");
}

bool CreateQuadSetMesh(cGpuDevice* device, cMesh* out) {
  std::vector<cMeshVertex> v;
  std::vector<u32> ix;
  static const f32 kCorners[4][3] = {{1.3f, 1.3f, 0}, {-1.3f, 1.3f, 0}, {-1.3f, -1.3f, 0}, {1.3f, -1.3f, 0}};
  static const f32 kUv[4][2] = {{1, 1}, {0, 1}, {0, 0}, {1, 0}};
  const f32 up[3] = {0, 0, 1};
  // Sixteen coincident quads at height 0, told apart by copy number. Four vertices each, so copy c
  // starts at index 4 * c.
  for (u32 c = 0; c < 16; ++c) {
    for (int k = 0; k < 4; ++k) {
      cMeshVertex mv;
      SetVertex(mv, kCorners[k], up, kUv[k][0], kUv[k][1], f32(c));
      v.push_back(mv);
    }
    ix.insert(ix.end(), {4 * c, 4 * c + 1, 4 * c + 2, 4 * c, 4 * c + 2, 4 * c + 3});
  }
  return Finish(device, out, v, ix, "m_pVertexBuffer22", "m_pIndexBuffer23");
}

bool TileMeshes_OnD3D10CreateDevice(cGpuDevice* device) {
  bool ok = CreateSphereMesh(device, &g_aTileMeshes[TILE_MESH_SPHERE_LARGE], true, false);
  // The &= does not short-circuit, so the remaining meshes are still attempted after one fails,
  // and the result is true only if all succeeded.
  ok &= CreateSphereMesh(device, &g_aTileMeshes[TILE_MESH_SPHERE_SMALL], false, false);
  ok &= CreatePlateMesh(device, &g_aTileMeshes[TILE_MESH_PLATE]);
  ok &= CreatePlateSetMesh(device, &g_aTileMeshes[TILE_MESH_PLATE_SET]);
  ok &= CreateQuadMesh(device, &g_aTileMeshes[TILE_MESH_GLOW_QUAD]);
  ok &= CreatePlateSetMesh2(device, &g_aTileMeshes[TILE_MESH_FACILITY_PLATE_SET]);
  ok &= CreateQuadSetMesh(device, &g_aTileMeshes[TILE_MESH_SHADOW_QUAD_SET]);
  ok &= CreateSphereSetMesh(device, &g_aTileMeshes[TILE_MESH_SPHERE_SET]);
  return ok;
}

void TileMeshes_OnD3D10DestroyDevice() {
  // The index is signed so that the downward loop can end at -1.
  for (i32 i = TILE_MESH_COUNT - 1; i >= 0; --i) ReleaseMesh(&g_aTileMeshes[i]);
}

void MoonSphere_OnD3D10CreateDevice(cGpuDevice* device) { CreateSphereMesh(device, &g_MoonMesh, true, true); }
void MoonSphere_OnD3D10DestroyDevice() { ReleaseMesh(&g_MoonMesh); }

cMesh g_aFacilityTypeMeshes[FACILITY_TYPE_COUNT];

void CreateFacilityTypeMeshes() {
  cGpuDevice* device = DXUTGetD3D10Device();
  // One column and one row place a single slab at the origin, so the zero spacings have no effect.
  CreateBoxGridMesh(device, &g_aFacilityTypeMeshes[FACILITY_CITY], 111, 111, 8, 0, 1, 1, 0, 0);
  CreateBoxGridMesh(device, &g_aFacilityTypeMeshes[FACILITY_AIRBASE], 300, 40, 10, 0, 1, 1, 0, 0);
  CreateBoxGridMesh(device, &g_aFacilityTypeMeshes[FACILITY_BARRACKS], 10, 50, 10, 5, 4, 2, 25, 60);
  // Boxes as size xyz then centre xyz.
  static const f32 kShipyard[4 * 6] = {30, 30, 15, 20, 20, 0,  30, 30, 15, -20, 20, 0,
                                       30, 30, 15, 20, -20, 0, 30, 30, 15, -20, -20, 0};
  static const f32 kAviation[4 * 6] = {50, 50, 20, 0,  0,  0, 20, 20, 10, 35,  15,  0,
                                       15, 15, 10, 15, 35, 0, 15, 15, 10, -25, -45, 0};
  // The count must match the table's rows of six. The shipyard's 30-wide boxes centred at 20 and
  // -20 leave a cross-shaped gap 10 wide between them.
  CreateBoxListMesh(device, &g_aFacilityTypeMeshes[FACILITY_SHIPYARD], kShipyard, 4);
  CreateBoxListMesh(device, &g_aFacilityTypeMeshes[FACILITY_AVIATION_FACTORY], kAviation, 4);
  CreateTubeMesh(device, &g_aFacilityTypeMeshes[FACILITY_NUCLEAR_BASE]);
}

void ReleaseFacilityTypeMeshes() {
  for (cMesh& m : g_aFacilityTypeMeshes) ReleaseMesh(&m);
}
