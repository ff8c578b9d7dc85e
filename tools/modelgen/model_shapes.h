#pragma once
// Low-poly solids for the model generator: convex parts (boxes, tapered blocks, prisms) appended to a
// triangle list, every triangle wound outward ((b - a) x (c - a) points out of its part).
#include <array>
#include <vector>

#include "core/types.h"

namespace modelgen {

struct sVec {
  f64 x = 0, y = 0, z = 0;
};
inline sVec operator+(sVec a, sVec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline sVec operator-(sVec a, sVec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline sVec operator*(sVec a, f64 s) { return {a.x * s, a.y * s, a.z * s}; }
f64 Dot(sVec a, sVec b);
sVec Cross(sVec a, sVec b);
f64 Length(sVec a);

// A rigid placement: p' = R p + t (R's columns are the part's x, y, z axes).
struct sFrame {
  sVec ax{1, 0, 0}, ay{0, 1, 0}, az{0, 0, 1}, origin{};
  sVec Apply(sVec p) const { return ax * p.x + ay * p.y + az * p.z + origin; }
  sFrame Then(const sFrame& inner) const;  // this frame applied after inner
};
sFrame RotateX(f64 radians, sVec origin = {});  // about the x axis (pitch: +y towards +z)
sFrame RotateY(f64 radians, sVec origin = {});
sFrame RotateZ(f64 radians, sVec origin = {});
sFrame Translate(sVec origin);

class cMeshBuilder {
 public:
  std::vector<sVec> m_aPositions;
  std::vector<u32> m_aIndices;
  u32 m_nParts = 0;

  // A convex block from 8 corners: 0-3 the lower ring, 4-7 the upper ring above them, in ring order.
  void AddBlock(const std::array<sVec, 8>& corners, const sFrame& frame = {});
  // An axis-aligned box around a centre.
  void AddBox(sVec centre, sVec size, const sFrame& frame = {});
  // A block along y from y0 to y1, with its own width and height at each end (centred on x, z at
  // each end's centre: a taper or a wedge).
  void AddTaper(f64 y0, f64 y1, f64 w0, f64 h0, f64 w1, f64 h1, f64 cx, f64 z0, f64 z1, const sFrame& frame = {});
  // A prism of n sides along the segment a-b with radii ra at a and rb at b (a cone when one is 0).
  void AddPrism(sVec a, sVec b, f64 ra, f64 rb, int sides, const sFrame& frame = {});
  void Append(const cMeshBuilder& other, const sFrame& frame = {});
  u32 TriangleCount() const { return u32(m_aIndices.size() / 3); }

 private:
  // Adds a convex polyhedron given by its vertices and faces (each face a convex polygon), winding every
  // triangle away from the centroid and dropping zero-area triangles.
  void AddConvex(const std::vector<sVec>& points, const std::vector<std::vector<int>>& faces);
};

}  // namespace modelgen
