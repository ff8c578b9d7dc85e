// Tile, marker and icon textures: white shapes whose alpha carries the form, tinted where they are
// drawn. Symbols are our own, in the spirit of map symbols: a crossed box for infantry, an oval track
// for armour, silhouettes for ships and aircraft, buildings for the facilities.
#include "tools/texgen/tile_textures.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace tiletextures {

namespace {

// A shape as a coverage test at (x, y) in -1..1, y up.
using tShape = std::function<bool(double x, double y)>;

// Coverage of a shape over a size x size block with 4 x 4 samples per pixel, written as white with alpha.
void Paint(std::vector<uint8_t>& t, uint32_t stride, uint32_t x0, uint32_t y0, uint32_t size, const tShape& shape,
           double alphaScale = 1.0) {
  for (uint32_t py = 0; py < size; ++py)
    for (uint32_t px = 0; px < size; ++px) {
      int hits = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
          const double x = ((px + (sx + 0.5) / 4) / size) * 2 - 1;
          const double y = 1 - ((py + (sy + 0.5) / 4) / size) * 2;
          hits += shape(x, y) ? 1 : 0;
        }
      uint8_t* p = &t[(size_t(y0 + py) * stride + x0 + px) * 4];
      const double a = std::max(double(p[3]) / 255.0, hits / 16.0 * alphaScale);
      p[0] = p[1] = p[2] = 255;
      p[3] = uint8_t(std::lround(std::clamp(a, 0.0, 1.0) * 255));
    }
}

// A texture from an alpha function at the pixel centre (x, y in -1..1, y up), colour white or black.
std::vector<uint8_t> Field(uint32_t size, const std::function<double(double, double)>& alpha, uint8_t grey = 255) {
  std::vector<uint8_t> t(size_t(size) * size * 4);
  for (uint32_t py = 0; py < size; ++py)
    for (uint32_t px = 0; px < size; ++px) {
      const double x = (px + 0.5) / size * 2 - 1, y = 1 - (py + 0.5) / size * 2;
      uint8_t* p = &t[(size_t(py) * size + px) * 4];
      p[0] = p[1] = p[2] = grey;
      p[3] = uint8_t(std::lround(std::clamp(alpha(x, y), 0.0, 1.0) * 255));
    }
  return t;
}

// Distance outside (positive) or inside (negative) the bevelled square of half size 1 whose corners are
// cut at `cut` (the tile plates: 0.9 for army tiles, 0.5 for facility tiles).
double OctagonDistance(double x, double y, double half, double cut) {
  const double ax = std::fabs(x), ay = std::fabs(y);
  const double diag = (ax + ay - half * (1 + cut)) / std::sqrt(2.0);
  return std::max({ax - half, ay - half, diag});
}

bool InBox(double x, double y, double x0, double y0, double x1, double y1) {
  return x >= x0 && x <= x1 && y >= y0 && y <= y1;
}
bool InDisc(double x, double y, double cx, double cy, double r) {
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}
// Inside a convex polygon whose points run counter-clockwise.
bool InPolygon(double x, double y, std::initializer_list<std::pair<double, double>> pts) {
  const auto* p = pts.begin();
  const size_t n = pts.size();
  for (size_t i = 0; i < n; ++i) {
    const auto& a = p[i];
    const auto& b = p[(i + 1) % n];
    if ((b.first - a.first) * (y - a.second) - (b.second - a.second) * (x - a.first) < 0) return false;
  }
  return true;
}
bool NearSegment(double x, double y, double ax, double ay, double bx, double by, double w) {
  const double dx = bx - ax, dy = by - ay;
  const double t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  const double ex = ax + t * dx - x, ey = ay + t * dy - y;
  return ex * ex + ey * ey <= w * w;
}
bool BoxOutline(double x, double y, double hx, double hy, double w) {
  return InBox(x, y, -hx, -hy, hx, hy) && !InBox(x, y, -hx + w, -hy + w, hx - w, hy - w);
}

// ---- the symbols ----
bool Hull(double x, double y, double top) {
  return InPolygon(x, y, {{-0.8, -0.25}, {0.55, -0.25}, {0.9, top}, {-0.9, top}});
}
const tShape kSymbols[] = {
    // 0: the objective marker, a diamond with a dot.
    [](double x, double y) {
      const double d = std::fabs(x) + std::fabs(y);
      return (d <= 0.8 && d >= 0.62) || InDisc(x, y, 0, 0, 0.18);
    },
    // 1: infantry, a box with crossed diagonals.
    [](double x, double y) {
      return BoxOutline(x, y, 0.8, 0.5, 0.12) ||
             (InBox(x, y, -0.8, -0.5, 0.8, 0.5) && (NearSegment(x, y, -0.8, -0.5, 0.8, 0.5, 0.08) ||
                                                    NearSegment(x, y, -0.8, 0.5, 0.8, -0.5, 0.08)));
    },
    // 2: armour, a box with an oval track.
    [](double x, double y) {
      const double ex = x / 0.55, ey = y / 0.28, r = ex * ex + ey * ey;
      const double ix = x / 0.4, iy = y / 0.15, ri = ix * ix + iy * iy;
      return BoxOutline(x, y, 0.8, 0.5, 0.12) || (r <= 1 && ri >= 1);
    },
    // 3: frigate, a hull with a mast and a gun.
    [](double x, double y) {
      return Hull(x, y, 0.0) || InBox(x, y, -0.3, 0.0, 0.15, 0.25) || InBox(x, y, -0.1, 0.25, -0.04, 0.6) ||
             NearSegment(x, y, 0.3, 0.08, 0.65, 0.12, 0.05);
    },
    // 4: carrier, a long flat deck with the island.
    [](double x, double y) {
      return InPolygon(x, y, {{-0.85, -0.2}, {0.75, -0.2}, {0.95, 0.05}, {-0.95, 0.05}}) ||
             InBox(x, y, 0.15, 0.05, 0.35, 0.35);
    },
    // 5: transport, a hull carrying boxes.
    [](double x, double y) {
      return Hull(x, y, 0.0) || InBox(x, y, -0.65, 0.05, -0.3, 0.3) || InBox(x, y, -0.25, 0.05, 0.1, 0.3) ||
             InBox(x, y, 0.15, 0.05, 0.5, 0.45);
    },
    // 6: fighter, a delta seen from above, nose up.
    [](double x, double y) {
      return InPolygon(x, y, {{0, 0.9}, {-0.7, -0.5}, {0.0, -0.3}}) || InPolygon(x, y, {{0, 0.9}, {0.0, -0.3}, {0.7, -0.5}}) ||
             InBox(x, y, -0.08, -0.75, 0.08, 0.0);
    },
    // 7: bomber, straight wide wings and a tailplane.
    [](double x, double y) {
      return InBox(x, y, -0.1, -0.8, 0.1, 0.85) ||
             InPolygon(x, y, {{-0.95, -0.05}, {0.95, -0.05}, {0.95, 0.12}, {0.1, 0.35}, {-0.1, 0.35}, {-0.95, 0.12}}) ||
             InBox(x, y, -0.4, -0.8, 0.4, -0.65);
    },
    // 8: city, three towers.
    [](double x, double y) {
      return InBox(x, y, -0.75, -0.7, -0.3, 0.1) || InBox(x, y, -0.22, -0.7, 0.22, 0.75) ||
             InBox(x, y, 0.3, -0.7, 0.75, 0.35);
    },
    // 9: airbase, a runway crossed by a plane.
    [](double x, double y) {
      return (BoxOutline(x, y, 0.85, 0.25, 0.08) || (std::fabs(y) < 0.04 && std::fmod(x + 2, 0.4) < 0.2 &&
                                                     std::fabs(x) < 0.7)) ||
             InPolygon(x, y, {{0.0, 0.85}, {-0.35, 0.35}, {0.35, 0.35}});
    },
    // 10: barracks, a tent over a base.
    [](double x, double y) {
      return InPolygon(x, y, {{-0.8, -0.6}, {0.8, -0.6}, {0.0, 0.7}}) && !InPolygon(x, y, {{-0.15, -0.6}, {0.15, -0.6}, {0.0, -0.1}});
    },
    // 11: aviation factory, a saw-tooth roof.
    [](double x, double y) {
      return InBox(x, y, -0.85, -0.7, 0.85, -0.05) ||
             InPolygon(x, y, {{-0.85, -0.05}, {-0.3, -0.05}, {-0.85, 0.45}}) ||
             InPolygon(x, y, {{-0.3, -0.05}, {0.25, -0.05}, {-0.3, 0.45}}) ||
             InPolygon(x, y, {{0.25, -0.05}, {0.85, -0.05}, {0.25, 0.45}});
    },
    // 12: shipyard, a crane over a hull.
    [](double x, double y) {
      return Hull(x, y, -0.25 + 0.25) || InBox(x, y, -0.55, 0.0, -0.45, 0.8) ||
             NearSegment(x, y, -0.5, 0.75, 0.5, 0.55, 0.05) || NearSegment(x, y, 0.45, 0.55, 0.45, 0.25, 0.025);
    },
    // 13: nuclear, a trefoil.
    [](double x, double y) {
      const double r = std::hypot(x, y);
      double a = std::atan2(y, x) * 180 / 3.14159265358979 + 90;
      a = std::fmod(a + 720, 120);
      return r <= 0.17 || (r >= 0.28 && r <= 0.85 && a >= 30 && a <= 90);
    },
};

std::vector<uint8_t> IconSheet(const int (&cellOfSymbol)[16]) {
  std::vector<uint8_t> t(size_t(256) * 256 * 4, 0);
  for (int cell = 0; cell < 16; ++cell) {
    const int s = cellOfSymbol[cell];
    if (s < 0) continue;
    Paint(t, 256, uint32_t(cell % 4) * 64 + 4, uint32_t(cell / 4) * 64 + 4, 56, kSymbols[s]);
  }
  return t;
}

}  // namespace

void MakeTileTextures(tEmit emit) {
  // The tile outlines: a bright edge along the plate's rim (army tiles bevel at 0.9, facility tiles at
  // 0.5), fading inward; the plate's uv spans the texture.
  auto outline = [](double cut) {
    return [cut](double x, double y) {
      const double d = -OctagonDistance(x, y, 1.0, cut);  // depth inside the rim
      return d < 0 ? 0.0 : std::exp(-d * 14.0) * 0.95 + (d < 0.04 ? 0.05 : 0.0);
    };
  };
  emit("outline2.dds", 128, 128, Field(128, outline(0.9)));
  emit("outline1.dds", 128, 128, Field(128, outline(0.5)));
  // The glow around a tile: the glow quad is 1.5 times the plate; a halo peaking at the rim.
  auto glow = [](double cut) {
    return [cut](double x, double y) {
      const double d = OctagonDistance(x * 1.5, y * 1.5, 1.0, cut);
      return d < 0 ? std::exp(d * 6.0) * 0.6 : std::exp(-d * 5.0);
    };
  };
  emit("outlineshiny.dds", 128, 128, Field(128, glow(0.9)));
  emit("outlineshinyfacility.dds", 128, 128, Field(128, glow(0.5)));
  // The battle box outline: a thin square frame.
  emit("outline_battle.dds", 128, 128, Field(128, [](double x, double y) {
         const double d = std::max(std::fabs(x), std::fabs(y));
         return d > 0.9 ? 1.0 : std::exp(-(0.9 - d) * 30.0);
       }));
  // The tile shadow: a soft dark square of the quad set's 1.3 half size.
  emit("shadow.dds", 64, 64, Field(64, [](double x, double y) {
         const double d = OctagonDistance(x * 1.3, y * 1.3, 1.0, 0.9);
         return 0.75 / (1.0 + std::exp(d * 9.0));
       }, 0));
  // The selection cursor: four corner brackets.
  emit("unit_selection_cursor.dds", 128, 128, Field(128, [](double x, double y) {
         const double ax = std::fabs(x), ay = std::fabs(y);
         const bool bracket = (ax > 0.82 && ax < 0.95 && ay > 0.45 && ay < 0.95) ||
                              (ay > 0.82 && ay < 0.95 && ax > 0.45 && ax < 0.95);
         return bracket ? 1.0 : 0.0;
       }));
  // The progress ring's band: bright at the square's rim, the ring's polygons map it across.
  emit("progresscircle.dds", 128, 128, Field(128, [](double x, double y) {
         const double d = std::max(std::fabs(x), std::fabs(y));
         return std::clamp((d - 0.7) / 0.2, 0.0, 1.0) * (d < 0.98 ? 1.0 : 0.6);
       }));
  // A plain black flag.
  emit("flag_black.dds", 64, 64, Field(64, [](double, double) { return 1.0; }, 0));
  // The marker icons: cell = the marker icon cell of the army and facility type tables.
  static const int kMarkerCells[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, -1, -1};
  emit("markericons.dds", 256, 256, IconSheet(kMarkerCells));
  // The selected icons: infantry 0, armour 1, frigate 2, carrier 3, transport 4, fighter 5, bomber 6,
  // city and airbase 8, barracks 9, aviation factory 10, shipyard 11, nuclear 12.
  static const int kSelectedCells[16] = {1, 2, 3, 4, 5, 6, 7, -1, 8, 10, 11, 12, 13, -1, -1, -1};
  emit("selectedicons.dds", 256, 256, IconSheet(kSelectedCells));
}

}  // namespace tiletextures
