/*
 * Builds triangle meshes from convex solids and supplies the vector and frame arithmetic that
 * places them. Boxes and tapers are reduced to eight-corner blocks, and blocks and prisms pass
 * their already placed points to AddConvex, which splits the faces into triangles and settles
 * their winding. Append merges a finished mesh into another by moving its points and shifting its
 * indices. Parts are appended one after another and share no vertices, so each keeps its own
 * contiguous range of triangles.
 */
#include "tools/modelgen/model_shapes.h"

#include <cmath>

namespace modelgen {

f64 Dot(sVec a, sVec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
sVec Cross(sVec a, sVec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
f64 Length(sVec a) { return std::sqrt(Dot(a, a)); }

sFrame sFrame::Then(const sFrame& inner) const {
  sFrame r;
  r.ax = ax * inner.ax.x + ay * inner.ax.y + az * inner.ax.z;
  r.ay = ax * inner.ay.x + ay * inner.ay.y + az * inner.ay.z;
  r.az = ax * inner.az.x + ay * inner.az.y + az * inner.az.z;
  // The axes are directions and are only rotated; the origin is a point, so it also takes this
  // frame's translation.
  r.origin = Apply(inner.origin);
  return r;
}

namespace {
sFrame RotateAbout(sVec ax, sVec ay, sVec az, sVec origin) {
  // Rotation about a pivot: p' = R (p - o) + o.
  sFrame f;
  f.ax = ax;
  f.ay = ay;
  f.az = az;
  // Chosen so that the pivot maps to itself: a quarter turn about x with pivot (0, 0, 1) rotates
  // it to (0, -1, 0), and the origin (0, 1, 1) brings it back.
  f.origin = origin - (ax * origin.x + ay * origin.y + az * origin.z);
  return f;
}
}  // namespace

sFrame RotateX(f64 a, sVec o) {
  const f64 c = std::cos(a), s = std::sin(a);
  return RotateAbout({1, 0, 0}, {0, c, s}, {0, -s, c}, o);
}
// A positive angle turns +z towards +x, and so +x towards -z.
sFrame RotateY(f64 a, sVec o) {
  const f64 c = std::cos(a), s = std::sin(a);
  return RotateAbout({c, 0, -s}, {0, 1, 0}, {s, 0, c}, o);
}
sFrame RotateZ(f64 a, sVec o) {
  const f64 c = std::cos(a), s = std::sin(a);
  return RotateAbout({c, s, 0}, {-s, c, 0}, {0, 0, 1}, o);
}
sFrame Translate(sVec o) {
  sFrame f;
  f.origin = o;
  return f;
}

void cMeshBuilder::AddConvex(const std::vector<sVec>& points, const std::vector<std::vector<int>>& faces) {
  sVec centre{};
  for (const sVec& p : points) centre = centre + p;
  centre = centre * (1.0 / f64(points.size()));
  // Face indices count from 0 within the part, so the base must be taken before its points are
  // added.
  const u32 base = u32(m_aPositions.size());
  m_aPositions.insert(m_aPositions.end(), points.begin(), points.end());
  for (const std::vector<int>& face : faces)
    for (size_t k = 1; k + 1 < face.size(); ++k) {
      // Each face is cut as a fan from its first corner: a quad 0, 1, 2, 3 gives 0, 1, 2 and 0, 2,
      // 3.
      int a = face[0], b = face[k], c = face[k + 1];
      const sVec n = Cross(points[b] - points[a], points[c] - points[a]);
      if (Length(n) < 1e-9) continue;  // a corner shared by a wedge: no triangle there
      const sVec mid = (points[a] + points[b] + points[c]) * (1.0 / 3.0);
      // The mean of the points lies inside a convex solid, so an outward normal points away from
      // it. Callers may therefore list faces in either direction, and blocks mirrored by negated x
      // still come out right; a concave part could be wound wrongly.
      if (Dot(n, mid - centre) < 0) std::swap(b, c);
      m_aIndices.insert(m_aIndices.end(), {base + u32(a), base + u32(b), base + u32(c)});
    }
  ++m_nParts;
}

void cMeshBuilder::AddBlock(const std::array<sVec, 8>& corners, const sFrame& frame) {
  std::vector<sVec> p;
  for (const sVec& c : corners) p.push_back(frame.Apply(c));
  AddConvex(p, {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}});
}

void cMeshBuilder::AddBox(sVec c, sVec s, const sFrame& frame) {
  const f64 x0 = c.x - s.x / 2, x1 = c.x + s.x / 2, y0 = c.y - s.y / 2, y1 = c.y + s.y / 2, z0 = c.z - s.z / 2,
            z1 = c.z + s.z / 2;
  AddBlock({sVec{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}, {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1},
            {x0, y1, z1}},
           frame);
}

void cMeshBuilder::AddTaper(f64 y0, f64 y1, f64 w0, f64 h0, f64 w1, f64 h1, f64 cx, f64 z0, f64 z1,
                            const sFrame& frame) {
  // End 0 at y0 spans z0 - h0/2 .. z0 + h0/2, end 1 at y1 around z1.
  AddBlock({sVec{cx - w0 / 2, y0, z0 - h0 / 2}, {cx + w0 / 2, y0, z0 - h0 / 2}, {cx + w1 / 2, y1, z1 - h1 / 2},
            {cx - w1 / 2, y1, z1 - h1 / 2}, {cx - w0 / 2, y0, z0 + h0 / 2}, {cx + w0 / 2, y0, z0 + h0 / 2},
            {cx + w1 / 2, y1, z1 + h1 / 2}, {cx - w1 / 2, y1, z1 + h1 / 2}},
           frame);
}

void cMeshBuilder::AddPrism(sVec a, sVec b, f64 ra, f64 rb, int sides, const sFrame& frame) {
  const sVec axis = b - a;
  const sVec d = axis * (1.0 / Length(axis));
  // The cross product with a nearly parallel helper would vanish, so an axis close to z uses x
  // instead. The ends a and b must differ, or the axis has no direction.
  const sVec helper = std::fabs(d.z) < 0.9 ? sVec{0, 0, 1} : sVec{1, 0, 0};
  sVec u = Cross(d, helper);
  u = u * (1.0 / Length(u));
  const sVec v = Cross(d, u);
  std::vector<sVec> p;
  std::vector<std::vector<int>> faces;
  const bool coneA = ra <= 0, coneB = rb <= 0;
  std::vector<int> ringA, ringB;
  if (coneA) {
    p.push_back(frame.Apply(a));
  } else {
    for (int k = 0; k < sides; ++k) {
      const f64 t = 2 * 3.14159265358979 * k / sides;
      ringA.push_back(int(p.size()));
      p.push_back(frame.Apply(a + u * (ra * std::cos(t)) + v * (ra * std::sin(t))));
    }
  }
  const int tipB = int(p.size());
  if (coneB) {
    p.push_back(frame.Apply(b));
  } else {
    for (int k = 0; k < sides; ++k) {
      const f64 t = 2 * 3.14159265358979 * k / sides;
      ringB.push_back(int(p.size()));
      p.push_back(frame.Apply(b + u * (rb * std::cos(t)) + v * (rb * std::sin(t))));
    }
  }
  for (int k = 0; k < sides; ++k) {
    const int k1 = (k + 1) % sides;
    // The tip of a cone at a was stored first, hence index 0. A cone end has no cap: six sides
    // give 20 triangles as a prism and 10 as a cone.
    if (coneA)
      faces.push_back({0, ringB[k], ringB[k1]});
    else if (coneB)
      faces.push_back({ringA[k], ringA[k1], tipB});
    else
      faces.push_back({ringA[k], ringA[k1], ringB[k1], ringB[k]});
  }
  if (!coneA) faces.push_back(ringA);
  if (!coneB) faces.push_back(ringB);
  AddConvex(p, faces);
}

// The winding is copied unchanged, so the frame must not mirror. other must be a different
// builder, because the loops grow the arrays of this one while reading.
void cMeshBuilder::Append(const cMeshBuilder& other, const sFrame& frame) {
  const u32 base = u32(m_aPositions.size());
  for (const sVec& p : other.m_aPositions) m_aPositions.push_back(frame.Apply(p));
  for (u32 i : other.m_aIndices) m_aIndices.push_back(base + i);
  m_nParts += other.m_nParts;
}

}  // namespace modelgen
