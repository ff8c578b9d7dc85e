// The globe's land and water meshes cut at the coast, with the triangles the coast crosses bisected.
#include "tools/globegen/globe_cut.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace globecut {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kStep = 2.0 * kPi / double(GLOBE_PATCHES_X);
constexpr double kRadius = 400.0;

struct cPoint {
  double x, y;
};

// Clips a convex polygon to the half plane where sign * (coordinate - at) >= 0.
void ClipPolygon(std::vector<cPoint>* poly, bool onX, double at, double sign, std::vector<cPoint>* scratch) {
  scratch->clear();
  const size_t count = poly->size();
  for (size_t k = 0; k < count; ++k) {
    const cPoint p = (*poly)[k], q = (*poly)[(k + 1) % count];
    const double dp = sign * ((onX ? p.x : p.y) - at), dq = sign * ((onX ? q.x : q.y) - at);
    if (dp >= 0) scratch->push_back(p);
    if ((dp >= 0) != (dq >= 0)) {
      const double t = dp / (dp - dq);
      scratch->push_back({p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t});
    }
  }
  poly->swap(*scratch);
}

}  // namespace

void AnglesToVector(double az, double pol, double r, double out[3]) {
  out[0] = -std::cos(az) * std::sin(pol) * r;
  out[1] = std::sin(az) * std::sin(pol) * r;
  out[2] = std::cos(pol) * r;
}

float cCoastField::Texel(int x, int y) const {
  x = ((x % int(w)) + int(w)) % int(w);
  y = std::clamp(y, 0, int(h) - 1);
  return px[size_t(y) * w + size_t(x)];
}

float cCoastField::At(double u, double v) const {
  const double x = u * w - 0.5, y = std::clamp(v * h - 0.5, 0.0, double(h - 1));
  const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
  const float fx = float(x - x0), fy = float(y - y0);
  return (Texel(x0, y0) * (1 - fx) + Texel(x0 + 1, y0) * fx) * (1 - fy) +
         (Texel(x0, y0 + 1) * (1 - fx) + Texel(x0 + 1, y0 + 1) * fx) * fy;
}

void CoastRange(const cCoastField& coast, const float a[2], const float b[2], const float c[2], float* lo, float* hi) {
  const cPoint t[3] = {{a[0] * double(coast.w) - 0.5, a[1] * double(coast.h) - 0.5},
                       {b[0] * double(coast.w) - 0.5, b[1] * double(coast.h) - 0.5},
                       {c[0] * double(coast.w) - 0.5, c[1] * double(coast.h) - 0.5}};
  // Beyond the poles the edge rows stand (Texel), which is the lookup's coordinate held at their centres.
  const int i0 = int(std::floor(std::min({t[0].x, t[1].x, t[2].x})));
  const int i1 = int(std::floor(std::max({t[0].x, t[1].x, t[2].x})));
  const int j0 = int(std::floor(std::min({t[0].y, t[1].y, t[2].y})));
  const int j1 = int(std::floor(std::max({t[0].y, t[1].y, t[2].y})));
  double low = std::numeric_limits<double>::max(), high = -std::numeric_limits<double>::max();
  // The texels the triangle's lookups blend: where they all lie on one side, so do the lookups.
  for (int j = j0; j <= j1 + 1; ++j)
    for (int i = i0; i <= i1 + 1; ++i) {
      low = std::min(low, double(coast.Texel(i, j)));
      high = std::max(high, double(coast.Texel(i, j)));
    }
  if (low >= 0.0 || high < 0.0) {
    *lo = float(low);
    *hi = float(high);
    return;
  }
  low = std::numeric_limits<double>::max();
  high = -std::numeric_limits<double>::max();
  std::vector<cPoint> poly, scratch;
  for (int j = j0; j <= j1; ++j)
    for (int i = i0; i <= i1; ++i) {
      poly.assign(t, t + 3);
      ClipPolygon(&poly, true, double(i), 1.0, &scratch);
      if (!poly.empty()) ClipPolygon(&poly, true, double(i + 1), -1.0, &scratch);
      if (!poly.empty()) ClipPolygon(&poly, false, double(j), 1.0, &scratch);
      if (!poly.empty()) ClipPolygon(&poly, false, double(j + 1), -1.0, &scratch);
      if (poly.empty()) continue;
      const double t00 = coast.Texel(i, j), t10 = coast.Texel(i + 1, j), t01 = coast.Texel(i, j + 1),
                   t11 = coast.Texel(i + 1, j + 1);
      const double bx = t10 - t00, by = t01 - t00, bxy = t11 - t10 - t01 + t00;
      auto f = [&](double fx, double fy) { return t00 + bx * fx + by * fy + bxy * fx * fy; };
      for (size_t k = 0; k < poly.size(); ++k) {
        const cPoint p = poly[k], q = poly[(k + 1) % poly.size()];
        const double px = std::clamp(p.x - i, 0.0, 1.0), py = std::clamp(p.y - j, 0.0, 1.0);
        const double dx = std::clamp(q.x - i, 0.0, 1.0) - px, dy = std::clamp(q.y - j, 0.0, 1.0) - py;
        const double v = f(px, py);
        low = std::min(low, v);
        high = std::max(high, v);
        // Along the edge the lookup is quadratic: its turning point, where it lies inside the edge.
        const double qa = bxy * dx * dy, qb = bx * dx + by * dy + bxy * (px * dy + py * dx);
        if (qa != 0.0) {
          const double s = -qb / (2.0 * qa);
          if (s > 0.0 && s < 1.0) {
            const double w = f(px + s * dx, py + s * dy);
            low = std::min(low, w);
            high = std::max(high, w);
          }
        }
      }
    }
  *lo = float(low);
  *hi = float(high);
}

namespace {

struct cVertex {
  double position[3], normal[3], tangent[3], uv[2], mountain;
};

// A triangle of the bisection tree: the right angle at the apex, the long side from left to right.
// Neighbours across the long side (base) and across the sides from the apex to the left and to the
// right corner; -1 where none (along the poles).
struct cNode {
  uint32_t apex, left, right;
  int32_t child = -1;  // the left child; the right child follows it
  int32_t base = -1, leftSide = -1, rightSide = -1;
  uint16_t patch = 0;
  uint8_t level = 0;
  int8_t land = -1, water = -1;
};

class cCutter {
 public:
  cCutter(const cCoastField& coast, int n, int depth) : m_Coast(coast), m_nN(n), m_nDepth(depth) {}

  void Run(cCutGlobe* out) {
    BuildGrid();
    for (size_t t = 0; t < m_aNodes.size(); ++t)
      if (m_aNodes[t].child < 0 && int(m_aNodes[t].level) < m_nDepth && Land(int32_t(t)) && Water(int32_t(t)))
        Split(int32_t(t));
    Emit(out);
  }

 private:
  const cCoastField& m_Coast;
  const int m_nN, m_nDepth;
  int m_nColumns = 0, m_nRows = 0;
  std::vector<cVertex> m_aVertices;
  std::vector<cNode> m_aNodes;
  std::unordered_map<uint64_t, uint32_t> m_Middles;

  uint32_t GridVertex(int i, int j) const { return uint32_t(j * (m_nColumns + 1) + i); }

  void BuildGrid() {
    m_nColumns = GLOBE_PATCHES_X * m_nN;
    m_nRows = GLOBE_PATCHES_Y * m_nN;
    for (int j = 0; j <= m_nRows; ++j)
      for (int i = 0; i <= m_nColumns; ++i) {
        // As the patch grid's own: the angles from the patch and the step within it.
        const int sx = std::min(i / m_nN, GLOBE_PATCHES_X - 1), sy = std::min(j / m_nN, GLOBE_PATCHES_Y - 1);
        const double az = (sx + double(i - sx * m_nN) / m_nN) * kStep, pol = (sy + double(j - sy * m_nN) / m_nN) * kStep;
        cVertex v{};
        AnglesToVector(az, pol, kRadius, v.position);
        AnglesToVector(az, pol, 1.0, v.normal);
        v.tangent[0] = std::sin(az);
        v.tangent[1] = std::cos(az);
        v.tangent[2] = 0.0;
        const float u = float(az / (2.0 * kPi)), t = float(pol / kPi);
        v.uv[0] = u;
        v.uv[1] = t;
        v.mountain = std::clamp(m_Coast.At(u, t) / 6.0f, 0.0f, 1.0f);
        m_aVertices.push_back(v);
      }
    // Two triangles a cell, the long side from b = (i + 1, j) to c = (i, j + 1).
    m_aNodes.resize(size_t(m_nColumns) * size_t(m_nRows) * 2);
    for (int j = 0; j < m_nRows; ++j)
      for (int i = 0; i < m_nColumns; ++i) {
        const int32_t first = Root(i, j, 0), second = first + 1;
        cNode& p = m_aNodes[size_t(first)];
        cNode& q = m_aNodes[size_t(second)];
        const uint32_t a = GridVertex(i, j), b = a + 1, c = GridVertex(i, j + 1), d = c + 1;
        const uint16_t patch = uint16_t((j / m_nN) * GLOBE_PATCHES_X + i / m_nN);
        p.apex = a, p.left = c, p.right = b, p.patch = patch;
        q.apex = d, q.left = b, q.right = c, q.patch = patch;
        p.base = second;
        q.base = first;
        p.leftSide = Root((i + m_nColumns - 1) % m_nColumns, j, 1);  // across a-c, round the date line
        p.rightSide = j > 0 ? Root(i, j - 1, 1) : -1;                  // across a-b
        q.leftSide = Root((i + 1) % m_nColumns, j, 0);                 // across d-b
        q.rightSide = j + 1 < m_nRows ? Root(i, j + 1, 0) : -1;        // across d-c
      }
  }

  int32_t Root(int i, int j, int which) const { return int32_t((j * m_nColumns + i) * 2 + which); }

  // The vertex halfway along a side, shared by the triangles on both sides of it (the two sides of
  // the date line have vertices of their own, as the grid has).
  uint32_t Middle(uint32_t a, uint32_t b) {
    const uint64_t key = (uint64_t(std::min(a, b)) << 32) | std::max(a, b);
    const auto found = m_Middles.find(key);
    if (found != m_Middles.end()) return found->second;
    const cVertex& p = m_aVertices[a];
    const cVertex& q = m_aVertices[b];
    cVertex m;
    for (int k = 0; k < 3; ++k) {
      m.position[k] = 0.5 * (p.position[k] + q.position[k]);
      m.normal[k] = 0.5 * (p.normal[k] + q.normal[k]);
      m.tangent[k] = 0.5 * (p.tangent[k] + q.tangent[k]);
    }
    for (int k = 0; k < 2; ++k) m.uv[k] = 0.5 * (p.uv[k] + q.uv[k]);
    m.mountain = 0.5 * (p.mountain + q.mountain);
    m_aVertices.push_back(m);
    const uint32_t id = uint32_t(m_aVertices.size() - 1);
    m_Middles.emplace(key, id);
    return id;
  }

  void Classify(int32_t t) {
    cNode& node = m_aNodes[size_t(t)];
    if (node.land >= 0) return;
    float uv[3][2];
    const uint32_t corners[3] = {node.apex, node.left, node.right};
    for (int k = 0; k < 3; ++k) {
      uv[k][0] = float(m_aVertices[corners[k]].uv[0]);
      uv[k][1] = float(m_aVertices[corners[k]].uv[1]);
    }
    float lo, hi;
    CoastRange(m_Coast, uv[0], uv[1], uv[2], &lo, &hi);
    node.land = hi >= -kCoastMargin ? 1 : 0;
    node.water = lo < kCoastMargin ? 1 : 0;
  }
  bool Land(int32_t t) {
    Classify(t);
    return m_aNodes[size_t(t)].land != 0;
  }
  bool Water(int32_t t) {
    Classify(t);
    return m_aNodes[size_t(t)].water != 0;
  }

  // Points the neighbour's link that led to `from` at `to` instead.
  void Relink(int32_t neighbour, int32_t from, int32_t to) {
    if (neighbour < 0) return;
    cNode& n = m_aNodes[size_t(neighbour)];
    if (n.base == from) {
      n.base = to;
    } else if (n.leftSide == from) {
      n.leftSide = to;
    } else if (n.rightSide == from) {
      n.rightSide = to;
    }
  }

  // Bisects a triangle at the middle of its long side; the triangle beyond that side is bisected with
  // it (first itself split, where its own long side is another), so no vertex lies on another's side.
  void Split(int32_t t) {
    if (m_aNodes[size_t(t)].child >= 0) return;
    {
      const int32_t b = m_aNodes[size_t(t)].base;
      if (b >= 0 && m_aNodes[size_t(b)].base != t) Split(b);
    }
    const cNode node = m_aNodes[size_t(t)];
    const uint32_t middle = Middle(node.left, node.right);
    const int32_t lc = int32_t(m_aNodes.size()), rc = lc + 1;
    cNode l, r;
    l.apex = middle, l.left = node.apex, l.right = node.left;
    r.apex = middle, r.left = node.right, r.right = node.apex;
    l.patch = r.patch = node.patch;
    l.level = r.level = uint8_t(node.level + 1);
    l.base = node.leftSide;
    l.leftSide = rc;
    r.base = node.rightSide;
    r.rightSide = lc;
    m_aNodes.push_back(l);
    m_aNodes.push_back(r);
    m_aNodes[size_t(t)].child = lc;
    Relink(node.leftSide, t, lc);
    Relink(node.rightSide, t, rc);
    if (node.base >= 0) {
      const int32_t bl = m_aNodes[size_t(node.base)].child;
      if (bl >= 0) {
        const int32_t br = bl + 1;
        m_aNodes[size_t(bl)].rightSide = rc;
        m_aNodes[size_t(br)].leftSide = lc;
        m_aNodes[size_t(lc)].rightSide = br;
        m_aNodes[size_t(rc)].leftSide = bl;
      } else {
        Split(node.base);
      }
    }
  }

  void Emit(cCutGlobe* out) {
    for (auto& kind : out->patches) {
      kind.clear();
      kind.resize(size_t(GLOBE_PATCH_COUNT));
    }
    std::vector<std::unordered_map<uint32_t, uint32_t>> remap[2];
    for (auto& r : remap) r.resize(size_t(GLOBE_PATCH_COUNT));
    std::vector<int32_t> stack;
    const int32_t roots = int32_t(size_t(m_nColumns) * size_t(m_nRows) * 2);
    for (int32_t root = 0; root < roots; ++root) {
      stack.assign(1, root);
      while (!stack.empty()) {
        const int32_t t = stack.back();
        stack.pop_back();
        const int32_t child = m_aNodes[size_t(t)].child;
        if (child >= 0) {
          stack.push_back(child + 1);
          stack.push_back(child);
          continue;
        }
        EmitLeaf(t, out, remap);
      }
    }
  }

  void EmitLeaf(int32_t t, cCutGlobe* out, std::vector<std::unordered_map<uint32_t, uint32_t>> remap[2]) {
    const cNode node = m_aNodes[size_t(t)];
    const int sx = node.patch % GLOBE_PATCHES_X, sy = node.patch / GLOBE_PATCHES_X;
    double centre[3];
    AnglesToVector((sx + 0.5) * kStep, (sy + 0.5) * kStep, kRadius, centre);
    const uint32_t corners[3] = {node.apex, node.left, node.right};
    cGlobeMeshVertex v[3];
    for (int k = 0; k < 3; ++k) {
      const cVertex& s = m_aVertices[corners[k]];
      for (int c = 0; c < 3; ++c) {
        v[k].position[c] = float(s.position[c] - centre[c]);
        v[k].normal[c] = float(s.normal[c]);
        v[k].tangent[c] = float(s.tangent[c]);
      }
      v[k].uv[0] = float(s.uv[0]);
      v[k].uv[1] = float(s.uv[1]);
      v[k].mountainMult = float(s.mountain);
    }
    const float* p0 = v[0].position;
    const float* p1 = v[1].position;
    const float* p2 = v[2].position;
    const double e1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    const double e2[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
    const double cr[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    const double facing = cr[0] * v[0].normal[0] + cr[1] * v[0].normal[1] + cr[2] * v[0].normal[2];
    if (std::fabs(facing) < 1e-9) return;  // collapsed at a pole
    const int order[3] = {0, facing > 0 ? 1 : 2, facing > 0 ? 2 : 1};
    const bool wanted[2] = {Land(t), Water(t)};
    for (int kind = 0; kind < 2; ++kind) {
      if (!wanted[kind]) continue;
      cPatchMesh& mesh = out->patches[kind][node.patch];
      std::unordered_map<uint32_t, uint32_t>& ids = remap[kind][node.patch];
      for (int k : order) {
        const auto inserted = ids.emplace(corners[k], uint32_t(mesh.vertices.size()));
        if (inserted.second) mesh.vertices.push_back(v[k]);
        mesh.indices.push_back(inserted.first->second);
      }
    }
  }
};

}  // namespace

void CutGlobe(const cCoastField& coast, int n, int depth, cCutGlobe* out) {
  cCutter cutter(coast, n, depth);
  cutter.Run(out);
}

}  // namespace globecut
