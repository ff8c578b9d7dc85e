// telvaro_globegen: the globe meshes of the 30 × 15 patch grid (land and water cut at the coast by the
// signed coast distance of land.dds, which the land and water shaders also discard by), the cloud
// field and the clouds' starting places. Every file is read back with the game's own readers.
//   telvaro_globegen <land.dds> <data folder>
#include <algorithm>
#include <cstring>
#include <limits>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/gpu/texture_loader.h"
#include "render/clouds.h"
#include "render/globe_mesh.h"
#include "render/wind_field.h"
#include "tools/globegen/image_files.h"
#include "tools/globegen/procedural.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kStep = 2.0 * kPi / 30.0;
constexpr float kRadius = 400.0f;
constexpr float kCloudShellRadius = 401.5f;

struct cCoastDistance {
  uint32_t w = 0, h = 0;
  std::vector<float> px;  // signed distance to the coast in land.dds pixels, positive on land
  float At(double u, double v) const {
    double x = u * w - 0.5, y = std::clamp(v * h - 0.5, 0.0, double(h - 1));
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const float fx = float(x - x0), fy = float(y - y0);
    auto s = [&](int xi, int yi) {
      xi = ((xi % int(w)) + int(w)) % int(w);
      yi = std::clamp(yi, 0, int(h) - 1);
      return px[size_t(yi) * w + xi];
    };
    return (s(x0, y0) * (1 - fx) + s(x0 + 1, y0) * fx) * (1 - fy) + (s(x0, y0 + 1) * (1 - fx) + s(x0 + 1, y0 + 1) * fx) * fy;
  }
};

void AnglesToVector(double az, double pol, double r, double out[3]) {
  out[0] = -std::cos(az) * std::sin(pol) * r;
  out[1] = std::sin(az) * std::sin(pol) * r;
  out[2] = std::cos(pol) * r;
}

struct cPatchGrid {
  int n;
  std::vector<cGlobeMeshVertex> vertices;
  std::vector<double> az, pol;
};

cPatchGrid BuildPatchVertices(int sx, int sy, int n, float radius, bool cloudShell, const cCoastDistance& coast) {
  cPatchGrid g;
  g.n = n;
  double centre[3];
  AnglesToVector((sx + 0.5) * kStep, (sy + 0.5) * kStep, kRadius, centre);
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      const double az = (sx + double(i) / n) * kStep, pol = (sy + double(j) / n) * kStep;
      double p[3], unit[3];
      AnglesToVector(az, pol, radius, p);
      AnglesToVector(az, pol, 1.0, unit);
      cGlobeMeshVertex v{};
      for (int k = 0; k < 3; ++k) {
        // Relative to the patch centre on the radius-400 grid (the cloud shell keeps its own radius).
        v.position[k] = float(p[k] - centre[k]);
        v.normal[k] = float(unit[k]);
      }
      v.tangent[0] = float(std::sin(az));
      v.tangent[1] = float(std::cos(az));
      v.tangent[2] = 0.0f;
      if (cloudShell) {
        v.uv[0] = float(az * 3.0 / (2.0 * kPi));
        v.uv[1] = float(pol * 2.0 / kPi);
        v.mountainMult = 0.0f;
      } else {
        v.uv[0] = float(az / (2.0 * kPi));
        v.uv[1] = float(pol / kPi);
        v.mountainMult = std::clamp(coast.At(v.uv[0], v.uv[1]) / 6.0f, 0.0f, 1.0f);
      }
      g.vertices.push_back(v);
      g.az.push_back(az);
      g.pol.push_back(pol);
    }
  return g;
}

// The range of the coast distance over a triangle given by its texture coordinates: sampled on a
// barycentric grid at most half a land.dds pixel apart, so it is within about half a pixel of the
// range the shaders' bilinear lookups of the top level meet inside the triangle.
void CoastRange(const cCoastDistance& coast, const float* a, const float* b, const float* c, float* lo, float* hi) {
  auto px = [&](const float* p, const float* q) {
    return std::max(std::fabs(p[0] - q[0]) * float(coast.w), std::fabs(p[1] - q[1]) * float(coast.h));
  };
  const float longest = std::max({px(a, b), px(b, c), px(c, a)});
  const int k = std::max(1, int(std::ceil(longest / 0.5f)));
  *lo = std::numeric_limits<float>::max();
  *hi = -std::numeric_limits<float>::max();
  for (int i = 0; i <= k; ++i)
    for (int j = 0; i + j <= k; ++j) {
      const float s = float(i) / float(k), t = float(j) / float(k);
      const float d = coast.At(a[0] + (b[0] - a[0]) * s + (c[0] - a[0]) * t, a[1] + (b[1] - a[1]) * s + (c[1] - a[1]) * t);
      *lo = std::min(*lo, d);
      *hi = std::max(*hi, d);
    }
}

// Triangles of the patch grid whose coast distance says they may hold land (kind 0), water (kind 1)
// or all of them (the cloud shell), wound clockwise seen from outside. The land and water shaders
// discard by the sign of the top level's coast distance, so a triangle takes part where its sampled
// range reaches within a pixel and a half of that sign: only the triangles the coast crosses (or
// nearly) are drawn by both passes.
std::vector<uint32_t> SelectTriangles(const cPatchGrid& g, uint32_t kind, const cCoastDistance& coast) {
  std::vector<uint32_t> out;
  const int n = g.n;
  constexpr float kMargin = 1.5f;  // land.dds pixels: the sampling's half pixel and the texels' rounding
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const uint32_t a = uint32_t(j * (n + 1) + i), b = a + 1, c = a + uint32_t(n + 1), d = c + 1;
      const uint32_t tris[2][3] = {{a, b, c}, {b, d, c}};
      for (const auto& t : tris) {
        const float* p0 = g.vertices[t[0]].position;
        const float* p1 = g.vertices[t[1]].position;
        const float* p2 = g.vertices[t[2]].position;
        const double e1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
        const double e2[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
        const double cr[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        const float* nrm = g.vertices[t[0]].normal;
        const double facing = cr[0] * nrm[0] + cr[1] * nrm[1] + cr[2] * nrm[2];
        if (std::fabs(facing) < 1e-9) continue;  // collapsed at a pole
        if (kind != GLOBE_MESH_CLOUDS) {
          const cGlobeMeshVertex& A = g.vertices[t[0]];
          const cGlobeMeshVertex& B = g.vertices[t[1]];
          const cGlobeMeshVertex& C = g.vertices[t[2]];
          float lo, hi;
          CoastRange(coast, A.uv, B.uv, C.uv, &lo, &hi);
          if (kind == GLOBE_MESH_LAND && !(hi > -kMargin)) continue;
          if (kind == GLOBE_MESH_WATER && !(lo < kMargin)) continue;
        }
        if (facing > 0) {
          out.insert(out.end(), {t[0], t[1], t[2]});
        } else {
          out.insert(out.end(), {t[0], t[2], t[1]});
        }
      }
    }
  return out;
}

bool WriteMeshFile(const std::string& path, int n, bool withClouds, const cCoastDistance& coast, uint64_t totals[3][2]) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = true;
  const uint32_t kinds = withClouds ? 3 : 2;
  for (uint32_t kind = 0; kind < kinds && ok; ++kind)
    for (int sy = 0; sy < 15 && ok; ++sy)
      for (int sx = 0; sx < 30 && ok; ++sx) {
        const bool shell = kind == GLOBE_MESH_CLOUDS;
        cPatchGrid g = BuildPatchVertices(sx, sy, n, shell ? kCloudShellRadius : kRadius, shell, coast);
        std::vector<uint32_t> idx = SelectTriangles(g, kind, coast);
        if (idx.empty()) continue;  // no land (or no water) in this patch: the slot stays empty
        // Keep only the vertices the triangles use.
        std::vector<int32_t> remap(g.vertices.size(), -1);
        cGlobeMeshRecord r;
        r.kind = kind;
        r.segmentX = uint32_t(sx);
        r.segmentY = uint32_t(sy);
        for (uint32_t& i : idx) {
          if (remap[i] < 0) {
            remap[i] = int32_t(r.vertices.size());
            r.vertices.push_back(g.vertices[i]);
          }
          i = uint32_t(remap[i]);
        }
        r.indices = idx;
        totals[kind][0] += r.vertices.size();
        totals[kind][1] += r.indices.size();
        ok = WriteGlobeMeshRecord(f, r);
      }
  return std::fclose(f) == 0 && ok;
}

// Reads a mesh file back with the game's record reader: every record valid, the level-0 file within
// the whole-globe staging.
bool CheckMeshFile(const std::string& path, bool detailed) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  uint64_t verts[3] = {}, indices[3] = {};
  int records = 0;
  cGlobeMeshRecord r;
  eGlobeRecordRead result;
  while ((result = ReadGlobeMeshRecord(f, &r, detailed)) == GLOBE_RECORD_OK) {
    verts[r.kind] += r.vertices.size();
    indices[r.kind] += r.indices.size();
    ++records;
  }
  std::fclose(f);
  if (result != GLOBE_RECORD_END) {
    std::fprintf(stderr, "globegen: %s: record %d is refused by the game's reader\n", path.c_str(), records);
    return false;
  }
  if (!detailed)
    for (int k = 0; k < 3; ++k)
      if (verts[k] > uint64_t(GLOBE_STAGING_VERTICES) || indices[k] > uint64_t(GLOBE_STAGING_INDICES)) {
        std::fprintf(stderr, "globegen: %s: kind %d exceeds the staging (%llu vertices, %llu indices)\n", path.c_str(), k,
                     (unsigned long long)verts[k], (unsigned long long)indices[k]);
        return false;
      }
  std::printf("globegen: %s: %d records; land %llu/%llu, water %llu/%llu, shell %llu/%llu vertices/indices\n",
              path.c_str(), records, (unsigned long long)verts[0], (unsigned long long)indices[0],
              (unsigned long long)verts[1], (unsigned long long)indices[1], (unsigned long long)verts[2],
              (unsigned long long)indices[2]);
  return records > 0;
}

bool WriteCloudField(const std::string& path) {
  // A gentle, divergence-free drift from a stream function of a few periodic waves.
  cWindField* field = new cWindField;
  SetWindFieldAtRest(field);
  struct cWave {
    int kx, ky;
    float amp, phase;
  } waves[] = {{1, 0, 0.020f, 0.3f}, {0, 1, 0.018f, 1.7f}, {1, 1, 0.012f, 2.9f}, {2, 1, 0.008f, 0.8f}, {1, 2, 0.007f, 4.1f}};
  for (int r = 1; r <= WIND_GRID; ++r)
    for (int c = 1; c <= WIND_GRID; ++c) {
      const float cells = float(WIND_GRID);
      const float x = float(c) / cells, y = float(r) / cells;
      float u = 0.0f, v = 0.0f;
      for (const cWave& w : waves) {
        const float a = 2.0f * float(kPi) * (w.kx * x + w.ky * y) + w.phase;
        // psi = amp sin(a); u = dpsi/dy, v = -dpsi/dx, in grid cells
        u += w.amp * std::cos(a) * 2.0f * float(kPi) * float(w.ky) * cells / 8.0f;
        v -= w.amp * std::cos(a) * 2.0f * float(kPi) * float(w.kx) * cells / 8.0f;
      }
      field->u[r][c] = u;
      field->v[r][c] = v;
      field->p[r][c] = 1.0f;
    }
  for (float (*g)[WIND_GRID_STRIDE] : {field->u, field->v, field->p}) {
    for (int c = 0; c < WIND_GRID_STRIDE; ++c) {
      g[0][c] = g[WIND_GRID][c];
      g[WIND_GRID + 1][c] = g[1][c];
    }
    for (int r = 0; r < WIND_GRID_STRIDE; ++r) {
      g[r][0] = g[r][WIND_GRID];
      g[r][WIND_GRID + 1] = g[r][1];
    }
  }
  std::vector<uint8_t> bytes(CLOUD_FIELD_FILE_BYTES);
  EncodeCloudField(*field, bytes.data());
  delete field;
  std::string err;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (std::fclose(f) != 0 || !ok) return false;
  std::vector<uint8_t> back;
  cWindField* check = new cWindField;
  const bool valid = imagefiles::ReadFile(path, &back) && ParseCloudField(back.data(), back.size(), check);
  delete check;
  if (!valid) std::fprintf(stderr, "globegen: %s is refused by the game's reader\n", path.c_str());
  return valid;
}

bool WriteCloudPlacement(const std::string& path) {
  procedural::cRandom rng(1234);
  std::vector<float> xy;
  while (xy.size() < 2 * CLOUD_COUNT) {
    // Weather systems: bands of clouds strung along a curve.
    float x = rng.Uniform(-1, 1), y = rng.Uniform(-1, 1);
    const float dir = rng.Uniform(0, 6.2831853f);
    const int count = 8 + int(rng.Next() % 18);
    for (int k = 0; k < count && xy.size() < 2 * CLOUD_COUNT; ++k) {
      const float a = dir + 0.15f * k;
      x += std::cos(a) * 0.03f + rng.Uniform(-0.02f, 0.02f);
      y += std::sin(a) * 0.03f + rng.Uniform(-0.02f, 0.02f);
      while (x > 1) x -= 2;
      while (x < -1) x += 2;
      while (y > 1) y -= 2;
      while (y < -1) y += 2;
      xy.push_back(x);
      xy.push_back(y);
    }
  }
  std::vector<u8> bytes(CLOUD_PLACEMENT_FILE_BYTES);
  EncodeCloudPlacement(xy.data(), bytes.data());
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: telvaro_globegen <land.dds> <data folder>\n");
    return 2;
  }
  const auto t0 = std::chrono::steady_clock::now();
  std::vector<uint8_t> bytes;
  if (!imagefiles::ReadFile(argv[1], &bytes)) {
    std::fprintf(stderr, "globegen: cannot read %s\n", argv[1]);
    return 1;
  }
  sGpuTextureLoadInfo info;
  info.m_nMipLevels = 1;
  info.m_eFormat = GPU_FORMAT_R8_SNORM;
  sGpuImage image;
  if (GpuFailed(GpuDecodeTextureFile(bytes.data(), bytes.size(), info, &image)) || image.m_aMips.empty()) {
    std::fprintf(stderr, "globegen: the texture loader refuses %s\n", argv[1]);
    return 1;
  }
  cCoastDistance coast;
  coast.w = image.m_nWidth;
  coast.h = image.m_nHeight;
  coast.px.resize(size_t(coast.w) * coast.h);
  for (size_t i = 0; i < coast.px.size(); ++i) coast.px[i] = float(int8_t(image.m_aMips[0][i])) / 127.0f * 64.0f;

  const std::string dir = argv[2];
  uint64_t totals[3][2] = {};
  bool ok = WriteMeshFile(dir + "/globemodels_lores", 8, true, coast, totals) &&
            CheckMeshFile(dir + "/globemodels_lores", false);
  uint64_t detailed[3][2] = {};
  ok = ok && WriteMeshFile(dir + "/globemodels", 16, false, coast, detailed) && CheckMeshFile(dir + "/globemodels", true);
  ok = ok && WriteCloudField(dir + "/cloudfield") && WriteCloudPlacement(dir + "/cloudplacement");
  std::printf("globegen: globe meshes, cloud field and placement (%.1f s)\n",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  if (!ok) {
    std::fprintf(stderr, "globegen: failed\n");
    return 1;
  }
  return 0;
}
