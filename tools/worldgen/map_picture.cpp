// The map picture: an equirectangular view of the generated coastlines, links, strategic points and
// cities, for checking the data by eye.
#include <cmath>
#include <cstdio>

#include "core/png_writer.h"
#include "tools/worldgen/world_files.h"
#include "tools/worldgen/worldgen.h"

namespace worldgen {

using namespace geodata;

// Paints the world into one RGB buffer in layers and writes it as a PNG; the world itself is only
// read. Longitude runs linearly across and latitude down, so the poles are stretched over whole
// rows. The link lines are added to the colours beneath, while the coast, bridges, canals, region
// outlines and dots overwrite them, so the order of the loops decides what stays visible. Lines
// and dots reach the buffer through toPx and plot.
bool WriteMapPicture(const cWorld& w, const std::string& path, std::string* error) {
  const u32 W = 4096, H = 2048;
  std::vector<u8> img((size_t)W * H * 3);
  for (size_t i = 0; i < img.size(); i += 3) {
    img[i] = 10;
    img[i + 1] = 20;
    img[i + 2] = 45;
  }
  // Land tinted, tested on a grid of 4 x 4 pixel blocks.
  {
    const std::vector<cGeoRing> rings = RingsOfGraph(w.m_Graph);
    const cPointInRings land(rings);
    for (u32 by = 0; by < H / 4; ++by)
      for (u32 bx = 0; bx < W / 4; ++bx) {
        // Tests the block's centre: block 0, 0 stands for latitude 89.82 and longitude -179.82.
        // One test covers 16 pixels.
        const double lat = 90.0 - (by * 4 + 2) * 180.0 / H, lon = (bx * 4 + 2) * 360.0 / W - 180.0;
        if (!land.Contains(FromLatLonDegrees(lat, lon))) continue;
        for (u32 y = by * 4; y < by * 4 + 4; ++y)
          for (u32 x = bx * 4; x < bx * 4 + 4; ++x) {
            u8* px = &img[((size_t)y * W + x) * 3];
            px[0] = 34;
            px[1] = 40;
            px[2] = 30;
          }
      }
  }
  auto toPx = [&](cGeoVector p, int* x, int* y) {
    double lat, lon;
    ToLatLonDegrees(p, &lat, &lon);
    *x = (int)((lon + 180.0) / 360.0 * W);
    *y = (int)((90.0 - lat) / 180.0 * H);
  };
  auto plot = [&](int x, int y, u8 r, u8 g, u8 b, bool add) {
    // Needed for dots that overlap the border and for toPx at the extremes: latitude -90 gives row
    // 2048, one past the last.
    if (x < 0 || y < 0 || x >= (int)W || y >= (int)H) return;
    u8* px = &img[((size_t)y * W + (size_t)x) * 3];
    // Adding makes crossing links brighter, up to the clamp: sea links add 30 to the background's
    // blue of 45, so seven of them reach 255.
    if (add) {
      px[0] = (u8)std::min(255, px[0] + r);
      px[1] = (u8)std::min(255, px[1] + g);
      px[2] = (u8)std::min(255, px[2] + b);
    } else {
      px[0] = r;
      px[1] = g;
      px[2] = b;
    }
  };
  auto line = [&](cGeoVector a, cGeoVector b, u8 r, u8 g, u8 bl, bool add) {
    const double ang = AngleBetween(a, b);
    // Takes about 1.5 samples per pixel height of arc to avoid gaps: 0.9 rad gives 880 steps.
    const int steps = std::max(2, (int)(ang / (M_PI / H) * 1.5));
    int lx = -1, ly = -1;
    for (int s = 0; s <= steps; ++s) {
      const double t = (double)s / steps;
      // Pushes the point on the chord back out to the sphere, so the line follows the great circle
      // and looks curved on the map.
      const cGeoVector p = Normalise(a * (1 - t) + b * t);
      int x, y;
      toPx(p, &x, &y);
      // Neighbouring samples often share a pixel; without this an additive line would brighten it
      // twice.
      if (x == lx && y == ly) continue;
      lx = x;
      ly = y;
      plot(x, y, r, g, bl, add);
    }
  };
  auto dot = [&](cGeoVector p, int rad, u8 r, u8 g, u8 b) {
    int x, y;
    toPx(p, &x, &y);
    for (int dy = -rad; dy <= rad; ++dy)
      for (int dx = -rad; dx <= rad; ++dx)
        if (dx * dx + dy * dy <= rad * rad) plot(x + dx, y + dy, r, g, b, false);
  };
  const cGraph& g = w.m_Graph;
  for (u32 i = 0; i < g.Size(); ++i) {
    // AddLink stores a link at both ends; t > i draws it once, so its colour is not added twice.
    for (u32 t : g.m_aLinksB[i])
      if (t > i) line(g.m_aPos[i], g.m_aPos[t], 0, 14, 30, true);
    for (u32 t : g.m_aLinksA[i])
      if (t > i) line(g.m_aPos[i], g.m_aPos[t], 0, 28, 0, true);
  }
  for (u32 i = 0; i < g.Size(); ++i) line(g.m_aPos[i], g.m_aPos[g.m_aNext[i]], 230, 230, 230, false);
  for (const auto& b : w.m_aBridges) line(g.m_aPos[b.m_uA], g.m_aPos[b.m_uB], 255, 0, 255, false);
  for (const auto& c : w.m_aCanals) line(g.m_aPos[c.m_uA], g.m_aPos[c.m_uB], 0, 255, 255, false);
  // Written as k + 1 < size() because size() - 1 would wrap round on an empty outline.
  for (const auto& r : w.m_aRegions)
    for (size_t k = 0; k + 1 < r.m_aOutline.size(); ++k) line(r.m_aOutline[k], r.m_aOutline[k + 1], 160, 255, 150, false);
  for (const auto& p : w.m_aLandPoints) dot(p.m_vPos, 2, 240, 200, 40);
  for (const auto& p : w.m_aSeaPoints) dot(p.m_vPos, 2, 60, 220, 255);
  for (const auto& f : w.m_aFacilities)
    if (f.m_uType == 1) dot(f.m_vPos, 3, 255, 40, 40);
  if (!WriteRgbPng(path, i32(W), i32(H), img)) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace worldgen
