// telvaro_texgen: makes the globe's and the sky's textures from the day and night imagery, the land
// polygons and procedural patterns, and checks every file with the game's texture loader.
//   telvaro_texgen <out folder> <day.jpg> <night.jpg> <land TopoJSON>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/gpu/texture_loader.h"
#include "tools/globegen/image_files.h"
#include "tools/globegen/land_raster.h"
#include "tools/globegen/procedural.h"
#include "tools/texgen/shore_bake.h"
#include "tools/texgen/tile_textures.h"

using imagefiles::DDS_R8_SNORM;
using imagefiles::DDS_RGBA8_SNORM;
using imagefiles::DDS_RGBA8_UNORM;
using procedural::Fbm;

namespace {

std::string g_Out;
int g_nFailures = 0;

struct cImage {
  uint32_t w = 0, h = 0;
  std::vector<uint8_t> rgb;
  // Bilinear sample at (u, v) in 0..1 (u wraps), one channel as 0..1.
  float Sample(float u, float v, int c) const {
    float x = u * w - 0.5f, y = v * h - 0.5f;
    y = std::clamp(y, 0.0f, float(h - 1));
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const float fx = x - x0, fy = y - y0;
    auto at = [&](int xi, int yi) {
      xi = ((xi % int(w)) + int(w)) % int(w);
      yi = std::clamp(yi, 0, int(h) - 1);
      return rgb[(size_t(yi) * w + xi) * 3 + c] / 255.0f;
    };
    return (at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx) * (1 - fy) + (at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx) * fy;
  }
};

uint8_t ToUnorm(float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
uint8_t ToSnorm(float v) { return uint8_t(int8_t(std::lround(std::clamp(v, -1.0f, 1.0f) * 127.0f))); }

// Writes a texture and reads it back through the game's loader.
void Emit(const std::string& name, uint32_t w, uint32_t h, imagefiles::eDdsFormat format, const std::vector<uint8_t>& texels) {
  const auto t0 = std::chrono::steady_clock::now();
  std::string err;
  const std::string path = g_Out + "/" + name;
  if (!imagefiles::WriteDds(path, w, h, format, texels, &err)) {
    std::fprintf(stderr, "texgen: %s\n", err.c_str());
    ++g_nFailures;
    return;
  }
  std::vector<uint8_t> bytes;
  imagefiles::ReadFile(path, &bytes);
  sGpuTextureLoadInfo info;
  info.m_nMipLevels = 1;
  info.m_eFormat = format == DDS_R8_SNORM ? GPU_FORMAT_R8_SNORM
                                          : (format == DDS_RGBA8_SNORM ? GPU_FORMAT_R8G8B8A8_SNORM : GPU_FORMAT_R8G8B8A8_UNORM);
  sGpuImage image;
  if (GpuFailed(GpuDecodeTextureFile(bytes.data(), bytes.size(), info, &image)) || image.m_nWidth != w ||
      image.m_nHeight != h) {
    std::fprintf(stderr, "texgen: the texture loader refuses %s\n", path.c_str());
    ++g_nFailures;
    return;
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  std::printf("texgen: %-26s %4ux%-4u (%.0f ms)\n", name.c_str(), w, h, ms);
}

void EmitBmp(const std::string& name, uint32_t w, uint32_t h, const std::vector<uint8_t>& rgb) {
  std::string err;
  const std::string path = g_Out + "/" + name;
  if (!imagefiles::WriteBmp24(path, w, h, rgb, &err)) {
    std::fprintf(stderr, "texgen: %s\n", err.c_str());
    ++g_nFailures;
    return;
  }
  std::vector<uint8_t> bytes;
  imagefiles::ReadFile(path, &bytes);
  sGpuTextureLoadInfo info;
  info.m_nMipLevels = 1;
  sGpuImage image;
  if (GpuFailed(GpuDecodeTextureFile(bytes.data(), bytes.size(), info, &image)) || image.m_nWidth != w) {
    std::fprintf(stderr, "texgen: the texture loader refuses %s\n", path.c_str());
    ++g_nFailures;
    return;
  }
  std::printf("texgen: %-26s %4ux%-4u\n", name.c_str(), w, h);
}

// A square RGBA texture from a function of (x, y) in -1..1 giving (intensity rgb, alpha).
template <class F>
void EmitRadial(const std::string& name, uint32_t size, F f) {
  std::vector<uint8_t> t(size_t(size) * size * 4);
  for (uint32_t y = 0; y < size; ++y)
    for (uint32_t x = 0; x < size; ++x) {
      const float px = (x + 0.5f) / size * 2 - 1, py = (y + 0.5f) / size * 2 - 1;
      float rgba[4];
      f(px, py, rgba);
      // Half a step of dither breaks the rings that 8 bits leave in wide soft glows.
      const float dither = (procedural::Hash01(x, y, 91u) - 0.5f) / 255.0f;
      for (int c = 0; c < 4; ++c) t[(size_t(y) * size + x) * 4 + c] = ToUnorm(rgba[c] > 0.0f ? rgba[c] + dither : 0.0f);
    }
  Emit(name, size, size, DDS_RGBA8_UNORM, t);
}

float Luma(const cImage& img, float u, float v) {
  return 0.299f * img.Sample(u, v, 0) + 0.587f * img.Sample(u, v, 1) + 0.114f * img.Sample(u, v, 2);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: telvaro_texgen <out folder> <day.jpg> <night.jpg> <land TopoJSON>\n");
    return 2;
  }
  g_Out = argv[1];
  std::string err;
  cImage day, night;
  if (!imagefiles::ReadJpeg(argv[2], &day.w, &day.h, &day.rgb, &err) ||
      !imagefiles::ReadJpeg(argv[3], &night.w, &night.h, &night.rgb, &err)) {
    std::fprintf(stderr, "texgen: %s\n", err.c_str());
    return 1;
  }
  const uint32_t W = 4096, H = 2048;
  landraster::cLandRaster land;
  const auto t0 = std::chrono::steady_clock::now();
  if (!landraster::BuildLandRaster(argv[4], W, H, &land, &err)) {
    std::fprintf(stderr, "texgen: %s\n", err.c_str());
    return 1;
  }
  std::printf("texgen: land raster %ux%u (%.1f s)\n", W, H,
              std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  auto distAt = [&](float u, float v) {
    const int x = std::clamp(int(u * W), 0, int(W) - 1), y = std::clamp(int(v * H), 0, int(H) - 1);
    return land.distancePx[size_t(y) * W + x] * 0.5f;  // in pixels of a 2048-wide map
  };

  // land.dds: the signed distance to the coast, ±1 at 64 pixels (about 600 km at the equator).
  std::vector<uint8_t> coastTexels(size_t(W) * H);
  for (size_t i = 0; i < coastTexels.size(); ++i) coastTexels[i] = ToSnorm(land.distancePx[i] / 64.0f);
  Emit("land.dds", W, H, DDS_R8_SNORM, coastTexels);

  // world.bmp: the day imagery, a little richer in contrast.
  const uint32_t IW = 2048, IH = 1024;
  {
    std::vector<uint8_t> rgb(size_t(IW) * IH * 3);
    for (uint32_t y = 0; y < IH; ++y)
      for (uint32_t x = 0; x < IW; ++x) {
        const float u = (x + 0.5f) / IW, v = (y + 0.5f) / IH;
        for (int c = 0; c < 3; ++c) {
          const float s = day.Sample(u, v, c);
          rgb[(size_t(y) * IW + x) * 3 + c] = ToUnorm(std::pow(s, 1.1f) * 1.08f);
        }
      }
    // Toward the poles a row of the map covers an ever smaller circle of the globe, so the imagery's
    // column-to-column detail would draw rays from the pole: each row keeps only the detail of its
    // true ground size (a box along the row, 1 / cos(latitude) columns wide), and the last degrees
    // fade into the row's mean.
    constexpr double kPi = 3.14159265358979323846;
    std::vector<uint8_t> row(size_t(IW) * 3);
    for (uint32_t y = 0; y < IH; ++y) {
      const double lat = std::fabs(90.0 - (y + 0.5) * 180.0 / IH) * kPi / 180.0;
      const int width = int(std::min<double>(IW, std::floor(1.0 / std::max(std::cos(lat), 1e-6))));
      const float toMean = float(std::clamp((lat * 180.0 / kPi - 84.0) / 5.0, 0.0, 1.0));
      if (width <= 1 && toMean <= 0.0f) continue;
      uint8_t* r = &rgb[size_t(y) * IW * 3];
      double mean[3] = {0, 0, 0};
      for (uint32_t x = 0; x < IW; ++x)
        for (int c = 0; c < 3; ++c) mean[c] += r[x * 3 + c];
      for (int c = 0; c < 3; ++c) mean[c] /= IW;
      for (int c = 0; c < 3; ++c) {
        // A running sum over the wrapped row.
        double sum = 0;
        const int lo = -(width / 2), hi = lo + width;
        for (int k = lo; k < hi; ++k) sum += r[((k + int(IW)) % int(IW)) * 3 + c];
        for (uint32_t x = 0; x < IW; ++x) {
          const double box = sum / width;
          row[x * 3 + c] = uint8_t(std::lround(box + (mean[c] - box) * toMean));
          sum += r[((int(x) + hi) % int(IW)) * 3 + c] - r[((int(x) + lo + int(IW)) % int(IW)) * 3 + c];
        }
      }
      std::copy(row.begin(), row.end(), r);
    }
    // The land's colour at the coast comes from a little inland, read through land.dds as the game
    // reads it.
    shorebake::BakeShore(shorebake::cSnormPlane{W, H, &coastTexels}, IW, IH, &rgb);
    EmitBmp("world.bmp", IW, IH, rgb);
  }

  // urban.dds: the city lights of the night imagery on land (and within a few pixels of it), softened
  // so that single lights show as round glows rather than texel squares.
  const uint32_t LW = 4096, LH = 2048;
  std::vector<float> lights(size_t(LW) * LH);
  {
    std::vector<float> raw(size_t(LW) * LH);
    for (uint32_t y = 0; y < LH; ++y)
      for (uint32_t x = 0; x < LW; ++x) {
        const float u = (x + 0.5f) / LW, v = (y + 0.5f) / LH;
        const float n = Luma(night, u, v);
        const float onLand = std::clamp((distAt(u, v) + 6.0f) / 6.0f, 0.0f, 1.0f);
        raw[size_t(y) * LW + x] = std::clamp((n - 0.14f) * 1.7f, 0.0f, 1.0f) * onLand;
      }
    const float kw[5] = {0.06f, 0.24f, 0.4f, 0.24f, 0.06f};
    std::vector<float> tmp(raw.size());
    for (uint32_t y = 0; y < LH; ++y)
      for (uint32_t x = 0; x < LW; ++x) {
        float a = 0;
        for (int k = -2; k <= 2; ++k) a += kw[k + 2] * raw[size_t(y) * LW + (x + LW + k) % LW];
        tmp[size_t(y) * LW + x] = a;
      }
    for (uint32_t y = 0; y < LH; ++y)
      for (uint32_t x = 0; x < LW; ++x) {
        float a = 0;
        for (int k = -2; k <= 2; ++k) a += kw[k + 2] * tmp[size_t(std::clamp(int(y) + k, 0, int(LH) - 1)) * LW + x];
        lights[size_t(y) * LW + x] = std::pow(std::clamp(a * 1.3f, 0.0f, 1.0f), 0.85f);
      }
    std::vector<uint8_t> t(size_t(LW) * LH * 4);
    for (uint32_t y = 0; y < LH; ++y)
      for (uint32_t x = 0; x < LW; ++x) {
        const float l = lights[size_t(y) * LW + x];
        uint8_t* p = &t[(size_t(y) * LW + x) * 4];
        p[0] = ToUnorm(l);
        p[1] = ToUnorm(l * 0.78f);
        p[2] = ToUnorm(l * 0.45f);
        p[3] = ToUnorm(l);
      }
    Emit("urban.dds", LW, LH, DDS_RGBA8_UNORM, t);
  }

  // geo.dds: r soft land mask, g glow around the lights, b vegetation, a terrain roughness.
  {
    const uint32_t w = 1024, h = 512;
    std::vector<uint8_t> t(size_t(w) * h * 4);
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) {
        const float u = (x + 0.5f) / w, v = (y + 0.5f) / h;
        const float d = distAt(u, v);
        float glow = 0.0f;
        for (int dy = -3; dy <= 3; ++dy)
          for (int dx = -3; dx <= 3; ++dx) {
            const int sx = ((int(u * LW) + dx * 4) % int(LW) + int(LW)) % int(LW);
            const int sy = std::clamp(int(v * LH) + dy * 4, 0, int(LH) - 1);
            glow += lights[size_t(sy) * LW + sx];
          }
        glow /= 49.0f;
        const float r = day.Sample(u, v, 0), g = day.Sample(u, v, 1);
        const float veg = std::clamp((g - r) * 4.0f + 0.3f, 0.0f, 1.0f);
        const float l0 = Luma(day, u, v), l1 = Luma(day, u + 1.0f / w, v), l2 = Luma(day, u, v + 1.0f / h);
        const float rough = std::clamp((std::fabs(l1 - l0) + std::fabs(l2 - l0)) * 6.0f, 0.0f, 1.0f);
        uint8_t* p = &t[(size_t(y) * w + x) * 4];
        p[0] = ToUnorm(d / 4.0f + 0.5f);
        p[1] = ToUnorm(glow * 2.0f);
        p[2] = ToUnorm(veg);
        p[3] = ToUnorm(d > 0 ? rough : 0.0f);
      }
    Emit("geo.dds", w, h, DDS_RGBA8_UNORM, t);
  }

  // normalmapmountains.dds: normals of a height field that is rough where the imagery shows relief.
  {
    const uint32_t w = 2048, h = 1024;
    std::vector<float> height(size_t(w) * h);
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) {
        const float u = (x + 0.5f) / w, v = (y + 0.5f) / h;
        const float onLand = std::clamp(distAt(u, v) / 3.0f, 0.0f, 1.0f);
        const float l0 = Luma(day, u, v);
        const float relief = std::clamp((0.45f - l0) * 1.5f + Fbm(u * 16, v * 8, 7u, 5, 16, 0) * 0.6f, 0.0f, 1.0f);
        const float ridges = 1.0f - std::fabs(Fbm(u * 128, v * 64, 11u, 4, 128, 0) * 2.0f - 1.0f);
        height[size_t(y) * w + x] = onLand * (relief * ridges * 0.8f + l0 * 0.2f);
      }
    std::vector<uint8_t> t(size_t(w) * h * 4);
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) {
        auto H_ = [&](int xi, int yi) {
          xi = (xi + int(w)) % int(w);
          yi = std::clamp(yi, 0, int(h) - 1);
          return height[size_t(yi) * w + xi];
        };
        const float dx = (H_(int(x) + 1, int(y)) - H_(int(x) - 1, int(y))) * 6.0f;
        const float dy = (H_(int(x), int(y) + 1) - H_(int(x), int(y) - 1)) * 6.0f;
        float n[3] = {-dx, dy, 1.0f};
        const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        uint8_t* p = &t[(size_t(y) * w + x) * 4];
        for (int c = 0; c < 3; ++c) p[c] = ToSnorm(n[c] / len);
        p[3] = ToSnorm(height[size_t(y) * w + x]);
      }
    Emit("normalmapmountains.dds", w, h, DDS_RGBA8_SNORM, t);
  }

  // clouds.dds: the cloud targets' size, and a first picture for the frames before the clouds are drawn.
  // 512 square: the puffs are soft, the layers add their own detail close up, and painting the picture
  // shades a quarter of the pixels that 1024 square would.
  {
    const uint32_t s = 512;
    std::vector<uint8_t> t(size_t(s) * s * 4);
    for (uint32_t y = 0; y < s; ++y)
      for (uint32_t x = 0; x < s; ++x) {
        const float n = Fbm(float(x) / s * 8, float(y) / s * 8, 21u, 6, 8, 8);
        const float c = std::clamp((n - 0.5f) * 3.0f, 0.0f, 1.0f);
        for (int k = 0; k < 4; ++k) t[(size_t(y) * s + x) * 4 + k] = ToUnorm(c);
      }
    Emit("clouds.dds", s, s, DDS_RGBA8_UNORM, t);
  }

  // cloudsdetail.dds: a 4 × 4 atlas of cloud puffs; cell n at column n / 4, row n % 4.
  {
    const uint32_t s = 1024, cell = 256;
    std::vector<uint8_t> t(size_t(s) * s * 4);
    for (uint32_t n = 0; n < 16; ++n) {
      const uint32_t cx = n / 4, cy = n % 4;
      for (uint32_t y = 0; y < cell; ++y)
        for (uint32_t x = 0; x < cell; ++x) {
          const float px = (x + 0.5f) / cell * 2 - 1, py = (y + 0.5f) / cell * 2 - 1;
          const float r = std::sqrt(px * px + py * py);
          const float lumps = Fbm(px * 3 + n * 7.1f, py * 3 + n * 3.3f, 31u + n, 5);
          const float big = n < 4 ? 0.85f : (n < 8 ? 0.7f : 0.95f);
          float d = std::clamp((big - r) * 2.2f, 0.0f, 1.0f) * std::clamp((lumps - 0.3f) * 2.2f, 0.0f, 1.0f);
          d = std::pow(d, 0.8f);
          uint8_t* p = &t[(size_t(cy * cell + y) * s + cx * cell + x) * 4];
          for (int k = 0; k < 4; ++k) p[k] = ToUnorm(d);
        }
    }
    Emit("cloudsdetail.dds", s, s, DDS_RGBA8_UNORM, t);
  }

  // stars.dds: a wrapping sheet of small stars.
  {
    const uint32_t s = 256;
    std::vector<float> b(size_t(s) * s, 0.0f);
    procedural::cRandom rng(5);
    for (int i = 0; i < 40; ++i) {
      const float sx = rng.Uniform(0, float(s)), sy = rng.Uniform(0, float(s));
      const float bright = rng.Uniform(0.4f, 1.0f), radius = rng.Uniform(0.6f, 1.6f);
      for (int dy = -4; dy <= 4; ++dy)
        for (int dx = -4; dx <= 4; ++dx) {
          const int x = ((int(sx) + dx) % int(s) + int(s)) % int(s), y = ((int(sy) + dy) % int(s) + int(s)) % int(s);
          const float ddx = int(sx) + dx + 0.5f - sx, ddy = int(sy) + dy + 0.5f - sy;
          b[size_t(y) * s + x] += bright * std::exp(-(ddx * ddx + ddy * ddy) / (radius * radius));
        }
    }
    std::vector<uint8_t> t(size_t(s) * s * 4);
    for (size_t i = 0; i < b.size(); ++i) {
      const float v = std::clamp(b[i], 0.0f, 1.0f);
      t[i * 4 + 0] = ToUnorm(v * 0.9f + 0.1f * v * v);
      t[i * 4 + 1] = ToUnorm(v * 0.95f);
      t[i * 4 + 2] = ToUnorm(v);
      t[i * 4 + 3] = ToUnorm(v);
    }
    Emit("stars.dds", s, s, DDS_RGBA8_UNORM, t);
  }

  EmitRadial("sundisc.dds", 128, [](float x, float y, float* o) {
    const float r = std::sqrt(x * x + y * y);
    const float disc = std::clamp((0.42f - r) * 25.0f, 0.0f, 1.0f);
    const float corona = std::exp(-r * r * 9.0f) * 0.6f;
    const float v = std::max(disc, corona);
    o[0] = 1.0f;
    o[1] = 0.97f - 0.1f * (1 - disc);
    o[2] = 0.88f - 0.3f * (1 - disc);
    o[3] = v;
  });
  EmitRadial("sunshine.dds", 256, [](float x, float y, float* o) {
    const float r = std::sqrt(x * x + y * y);
    const float v = std::clamp(std::exp(-r * 4.0f) - std::exp(-4.0f), 0.0f, 1.0f);
    o[0] = v;
    o[1] = v * 0.92f;
    o[2] = v * 0.75f;
    o[3] = v;
  });
  EmitRadial("sunshine2.dds", 256, [](float x, float y, float* o) {
    const float r = std::sqrt(x * x + y * y);
    const float a = std::atan2(y, x);
    const float rays = 0.75f + 0.25f * std::pow(std::fabs(std::cos(a * 6.0f)), 8.0f);
    const float v = std::clamp((std::exp(-r * 6.0f) - std::exp(-6.0f)) * rays, 0.0f, 1.0f) * 0.8f;
    o[0] = v;
    o[1] = v * 0.9f;
    o[2] = v * 0.7f;
    o[3] = v;
  });
  EmitRadial("shaft.dds", 64, [](float x, float, float* o) {
    const float v = std::exp(-x * x * 9.0f);
    o[0] = o[1] = o[2] = o[3] = v;
  });
  EmitRadial("shaft_outlined.dds", 64, [](float x, float, float* o) {
    const float ax = std::fabs(x);
    const float core = std::clamp((0.45f - ax) * 8.0f, 0.0f, 1.0f);
    const float edge = std::clamp((0.8f - ax) * 8.0f, 0.0f, 1.0f);
    o[0] = o[1] = o[2] = core;
    o[3] = edge;
  });
  EmitRadial("scorchmark.dds", 128, [](float x, float y, float* o) {
    const float r = std::sqrt(x * x + y * y);
    const float n = Fbm(x * 4 + 10, y * 4 + 10, 41u, 5);
    const float a = std::clamp((0.95f - r - (n - 0.5f) * 0.5f) * 2.5f, 0.0f, 1.0f);
    const float burnt = std::clamp(1.0f - r * 1.3f, 0.0f, 1.0f);
    o[0] = 0.18f * (1 - burnt) + 0.05f;
    o[1] = 0.12f * (1 - burnt) + 0.03f;
    o[2] = 0.08f * (1 - burnt) + 0.02f;
    o[3] = a * 0.9f;
  });
  auto glow = [](float sharp) {
    return [sharp](float x, float y, float* o) {
      const float r2 = x * x + y * y;
      const float v = std::clamp(std::exp(-r2 * sharp) - std::exp(-sharp), 0.0f, 1.0f);
      o[0] = o[1] = o[2] = o[3] = v;
    };
  };
  // battleshieldglow.dds: the soft halo around a battle's badge, brightest just outside its ring.
  EmitRadial("battleshieldglow.dds", 128, [](float x, float y, float* o) {
    const float r = std::sqrt(x * x + y * y);
    const float ring = std::exp(-(r - 0.85f) * (r - 0.85f) * 120.0f);
    const float halo = std::clamp(1.0f - r, 0.0f, 1.0f) * 0.3f;
    const float v = std::clamp(ring + halo, 0.0f, 1.0f);
    o[0] = o[1] = o[2] = o[3] = v;  // premultiplied, for the additive layers
  });
  EmitRadial("cursorglow.dds", 64, glow(4.0f));
  EmitRadial("fontglow.dds", 64, glow(6.0f));
  EmitRadial("fontglow2.dds", 64, glow(3.0f));
  // The dark pads behind the HUD's icons: a soft rounded square behind an army, a soft disc behind a
  // facility, black with the shadow in alpha so that the quad's white only sets its strength.
  auto iconShadow = [](bool round) {
    return [round](float x, float y, float* o) {
      const float ax = std::fabs(x), ay = std::fabs(y);
      const float d = round ? std::sqrt(x * x + y * y)
                            : std::pow(std::pow(ax, 6.0f) + std::pow(ay, 6.0f), 1.0f / 6.0f);  // a squircle
      const float edge = std::clamp((1.0f - d) / 0.3f, 0.0f, 1.0f);
      o[0] = o[1] = o[2] = 0.0f;
      o[3] = 0.8f * edge * edge * (3.0f - 2.0f * edge);
    };
  };
  EmitRadial("shadowbehindicon.dds", 64, iconShadow(false));
  EmitRadial("shadowbehindicon_facility.dds", 64, iconShadow(true));
  {
    const uint32_t s = 128;
    std::vector<uint8_t> t(size_t(s) * s * 4);
    for (uint32_t y = 0; y < s; ++y)
      for (uint32_t x = 0; x < s; ++x) {
        const uint8_t v = uint8_t(procedural::Hash(x, y, 77u) & 0xFF);
        uint8_t* p = &t[(size_t(y) * s + x) * 4];
        p[0] = p[1] = p[2] = v;
        p[3] = 255;
      }
    Emit("whitenoise.dds", s, s, DDS_RGBA8_UNORM, t);
  }
  EmitBmp("whitepixel.bmp", 4, 4, std::vector<uint8_t>(4 * 4 * 3, 255));
  tiletextures::MakeTileTextures([](const std::string& name, uint32_t w, uint32_t h, const std::vector<uint8_t>& t) {
    Emit(name, w, h, DDS_RGBA8_UNORM, t);
  });

  if (g_nFailures > 0) {
    std::fprintf(stderr, "texgen: %d texture(s) failed\n", g_nFailures);
    return 1;
  }
  return 0;
}
