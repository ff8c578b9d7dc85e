// The coastline BSP: great-circle planes through the globe's centre, splitting the edges at the
// median of their spread; edges that straddle a plane go into both subtrees. The leaf size grows
// until the tree fits the file's 3000 nodes and 50000 leaf items.
#include <algorithm>
#include <cmath>

#include "tools/worldgen/world_files.h"

namespace worldgen {

using namespace geodata;

namespace {

// Appends nodes and leaf items straight into bsp. An edge is named by its start vertex and ends at
// that vertex's m_aNext. Once overflow is set the tree is incomplete and the caller must discard
// it.
struct cBuilder {
  const cGraph& g;
  cBsp& bsp;
  u32 leafSize;
  bool overflow = false;

  cGeoVector Mid(u16 e) const { return Normalise(g.m_aPos[e] + g.m_aPos[g.m_aNext[e]]); }

  // The axis is the direction of the summed end points; the radius reaches the farthest end point
  // or midpoint. If the sum nearly cancels there is no axis, so mn starts at -1 and the cap
  // becomes the whole sphere.
  void Cap(const std::vector<u16>& items, float centre[3], float* cosr) const {
    cGeoVector sum{0, 0, 0};
    for (u16 e : items) sum = sum + g.m_aPos[e] + g.m_aPos[g.m_aNext[e]];
    const cGeoVector c = Length(sum) > 1e-9 ? Normalise(sum) : cGeoVector{0, 0, 1};
    double mn = Length(sum) > 1e-9 ? 1.0 : -1.0;
    for (u16 e : items)
      for (cGeoVector p : {g.m_aPos[e], g.m_aPos[g.m_aNext[e]], Mid(e)}) mn = std::min(mn, Dot(c, p));
    centre[0] = (float)c.x;
    centre[1] = (float)c.y;
    centre[2] = (float)c.z;
    // A little slack for rounding; a cap wider than a hemisphere is not convex: the whole sphere.
    const double ang = std::acos(std::clamp(mn, -1.0, 1.0)) + 1e-4;
    *cosr = ang >= 1.5 ? -1.0f : (float)std::cos(ang);
  }

  u32 Build(const std::vector<u16>& items, int depth) {
    const u32 idx = (u32)bsp.m_aNodes.size();
    if (idx >= kBspNodeCount) {
      overflow = true;
      return 0;
    }
    bsp.m_aNodes.push_back({});
    auto makeLeaf = [&]() {
      if (items.size() > 1023 || bsp.m_aItems.size() + items.size() > kBspLeafItems) {
        overflow = true;
        return idx;
      }
      cBspNode& n = bsp.m_aNodes[idx];
      // The low 22 bits hold the first item and the top 10 the count, hence the limit of 1023: 16
      // edges from item 100 give 100 + 16 * 4194304 = 67108964.
      n.front = (u32)bsp.m_aItems.size() | ((u32)items.size() << 22);
      n.back = 0;
      for (u16 e : items) bsp.m_aItems.push_back(e);
      return idx;
    };
    if (items.size() <= leafSize || depth > 40) return makeLeaf();
    cGeoVector sum{0, 0, 0};
    for (u16 e : items) sum = sum + Mid(e);
    cGeoVector normal;
    // Midpoints scattered round the globe nearly cancel and give no centre to project from, so the
    // coordinate planes take turns by depth.
    if (Length(sum) < 0.3 * (double)items.size()) {
      const cGeoVector axes[3] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
      normal = axes[depth % 3];
    } else {
      const cGeoVector m = Normalise(sum);
      const cGeoVector e1 = Normalise(Cross(std::fabs(m.z) < 0.9 ? cGeoVector{0, 0, 1} : cGeoVector{1, 0, 0}, m));
      const cGeoVector e2 = Cross(m, e1);
      double sxx = 0, sxy = 0, syy = 0;
      for (u16 e : items) {
        const cGeoVector p = Mid(e);
        // Projection from the globe's centre onto the tangent plane at m turns great circles into
        // straight lines, so a flat principal-axis fit works.
        const double u = Dot(p, e1) / Dot(p, m), v = Dot(p, e2) / Dot(p, m);
        sxx += u * u;
        sxy += u * v;
        syy += v * v;
      }
      const double ang = 0.5 * std::atan2(2 * sxy, sxx - syy);
      const cGeoVector d = e1 * std::cos(ang) + e2 * std::sin(ang);
      std::vector<double> ts;
      for (u16 e : items) {
        const cGeoVector p = Mid(e);
        ts.push_back(Dot(p, d) / std::max(1e-6, Dot(p, m)));
      }
      std::nth_element(ts.begin(), ts.begin() + (long)ts.size() / 2, ts.end());
      normal = Normalise(d - m * ts[ts.size() / 2]);
    }
    // Sides are tested with the same float values the node stores, so the lists agree with the
    // stored plane.
    normal = {(double)(float)normal.x, (double)(float)normal.y, (double)(float)normal.z};
    std::vector<u16> front, back;
    for (u16 e : items) {
      // Ends at 0.1 and -0.2 put the edge in both lists; exactly 0 counts as front.
      const double da = Dot(normal, g.m_aPos[e]), db = Dot(normal, g.m_aPos[g.m_aNext[e]]);
      if (da >= 0 || db >= 0) front.push_back(e);
      if (da < 0 || db < 0) back.push_back(e);
    }
    // A side that keeps every edge would recurse without shrinking.
    if (front.size() == items.size() || back.size() == items.size()) return makeLeaf();
    cBspNode n{};
    n.normal[0] = (float)normal.x;
    n.normal[1] = (float)normal.y;
    n.normal[2] = (float)normal.z;
    Cap(front, n.frontCentre, &n.frontCos);
    Cap(back, n.backCentre, &n.backCos);
    // Stored by index, because the recursive calls push nodes and may move the array.
    bsp.m_aNodes[idx] = n;
    const u32 f = Build(front, depth + 1);
    const u32 b = Build(back, depth + 1);
    bsp.m_aNodes[idx].front = f;
    bsp.m_aNodes[idx].back = b;
    return idx;
  }
};

}  // namespace

// Each retry starts from an empty tree with doubled leaves, 16 up to 256. Vertex numbers must fit
// in 16 bits.
bool BuildCoastBsp(const cGraph& g, cBsp* bsp, std::string* error) {
  std::vector<u16> all(g.Size());
  for (u32 i = 0; i < g.Size(); ++i) all[i] = (u16)i;
  for (u32 leaf = 16; leaf <= 256; leaf *= 2) {
    *bsp = cBsp();
    cBuilder b{g, *bsp, leaf};
    b.Build(all, 0);
    if (!b.overflow) {
      Progress("bsp: %zu nodes, %zu leaf items (leaves of at most %u edges)", bsp->m_aNodes.size(),
               bsp->m_aItems.size(), leaf);
      return true;
    }
  }
  *error = "the coastline BSP does not fit 3000 nodes and 50000 leaf items";
  return false;
}

}  // namespace worldgen
