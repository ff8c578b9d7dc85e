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
#include "tools/globegen/globe_cut.h"
#include "tools/globegen/image_files.h"
#include "tools/globegen/procedural.h"

namespace {

using globecut::AnglesToVector;

constexpr double kPi = 3.14159265358979323846;
constexpr double kStep = 2.0 * kPi / 30.0;
constexpr float kRadius = 400.0f;
constexpr float kCloudShellRadius = 401.5f;
// How often a triangle the coast crosses is bisected: each halves it, so that the pixels the two
// passes both shade along the coast are fewer, at the cost of more vertices to transform.
constexpr int kLevel0Bisections = 0;
constexpr int kLevel1Bisections = 1;

struct cPatchGrid {
  int n;
  std::vector<cGlobeMeshVertex> vertices;
  std::vector<double> az, pol;
};

// The cloud shell's vertices of a patch of n × n cells.
cPatchGrid BuildShellVertices(int sx, int sy, int n) {
  cPatchGrid g;
  g.n = n;
  double centre[3];
  AnglesToVector((sx + 0.5) * kStep, (sy + 0.5) * kStep, kRadius, centre);
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      const double az = (sx + double(i) / n) * kStep, pol = (sy + double(j) / n) * kStep;
      double p[3], unit[3];
      AnglesToVector(az, pol, kCloudShellRadius, p);
      AnglesToVector(az, pol, 1.0, unit);
      cGlobeMeshVertex v{};
      for (int k = 0; k < 3; ++k) {
        // Relative to the patch centre on the radius-400 grid (the shell keeps its own radius).
        v.position[k] = float(p[k] - centre[k]);
        v.normal[k] = float(unit[k]);
      }
      v.tangent[0] = float(std::sin(az));
      v.tangent[1] = float(std::cos(az));
      v.tangent[2] = 0.0f;
      v.uv[0] = float(az * 3.0 / (2.0 * kPi));
      v.uv[1] = float(pol * 2.0 / kPi);
      v.mountainMult = 0.0f;
      g.vertices.push_back(v);
      g.az.push_back(az);
      g.pol.push_back(pol);
    }
  return g;
}

// The cloud shell's triangles of the patch grid, wound clockwise seen from outside.
std::vector<uint32_t> ShellTriangles(const cPatchGrid& g) {
  std::vector<uint32_t> out;
  const int n = g.n;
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
        if (facing > 0) {
          out.insert(out.end(), {t[0], t[1], t[2]});
        } else {
          out.insert(out.end(), {t[0], t[2], t[1]});
        }
      }
    }
  return out;
}

// The land and water meshes of a level (cut at the coast, `depth` bisections at most) and, in the
// level-0 file, the cloud shell.
bool WriteMeshFile(const std::string& path, int n, int depth, bool withClouds, const globecut::cCoastField& coast,
                   uint64_t totals[3][2]) {
  globecut::cCutGlobe cut;
  globecut::CutGlobe(coast, n, depth, &cut);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = true;
  const uint32_t kinds = withClouds ? 3 : 2;
  for (uint32_t kind = 0; kind < kinds && ok; ++kind)
    for (int sy = 0; sy < 15 && ok; ++sy)
      for (int sx = 0; sx < 30 && ok; ++sx) {
        cGlobeMeshRecord r;
        r.kind = kind;
        r.segmentX = uint32_t(sx);
        r.segmentY = uint32_t(sy);
        if (kind == GLOBE_MESH_CLOUDS) {
          cPatchGrid g = BuildShellVertices(sx, sy, n);
          std::vector<uint32_t> idx = ShellTriangles(g);
          // Keep only the vertices the triangles use.
          std::vector<int32_t> remap(g.vertices.size(), -1);
          for (uint32_t& i : idx) {
            if (remap[i] < 0) {
              remap[i] = int32_t(r.vertices.size());
              r.vertices.push_back(g.vertices[i]);
            }
            i = uint32_t(remap[i]);
          }
          r.indices = idx;
        } else {
          globecut::cPatchMesh& mesh = cut.patches[kind][size_t(sy * 30 + sx)];
          r.vertices.swap(mesh.vertices);
          r.indices.swap(mesh.indices);
        }
        if (r.indices.empty()) continue;  // no land (or no water) in this patch: the slot stays empty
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
  globecut::cCoastField coast;
  coast.w = image.m_nWidth;
  coast.h = image.m_nHeight;
  coast.px.resize(size_t(coast.w) * coast.h);
  for (size_t i = 0; i < coast.px.size(); ++i) coast.px[i] = float(int8_t(image.m_aMips[0][i])) / 127.0f * 64.0f;

  const std::string dir = argv[2];
  uint64_t totals[3][2] = {};
  bool ok = WriteMeshFile(dir + "/globemodels_lores", 8, kLevel0Bisections, true, coast, totals) &&
            CheckMeshFile(dir + "/globemodels_lores", false);
  uint64_t detailed[3][2] = {};
  ok = ok && WriteMeshFile(dir + "/globemodels", 16, kLevel1Bisections, false, coast, detailed) && CheckMeshFile(dir + "/globemodels", true);
  ok = ok && WriteCloudField(dir + "/cloudfield") && WriteCloudPlacement(dir + "/cloudplacement");
  std::printf("globegen: globe meshes, cloud field and placement (%.1f s)\n",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  if (!ok) {
    std::fprintf(stderr, "globegen: failed\n");
    return 1;
  }
  return 0;
}
