// The model files: the binary "kmd" reader, the ASE text reader and the normal smoothing.
#include "view/model_files.h"

#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "core/byte_order.h"
#include "core/debug.h"
#include "core/files.h"

// Loads models from disk into cModel and computes smoothed normals for them. Load picks a reader
// by the end of the path; the path loaders open the file, report problems and close it, while
// ReadKmd and ReadAse do the parsing. Both readers empty the model first, fill local arrays, check
// them, and hand them to the model only when all is well, so a failed read leaves it empty. The
// mesh builders rely on this, as they use the indices without checking them.
const char* const g_apszModelNames[MODEL_COUNT] = {
    "carrier",             "frigate",             "fighter",             "bomber",
    "transport",           "tank",                "infantry500",         "nukelauncher",
    "infantry_walk_1",     "infantry_walk_2",     "infantry_walk_3",     "infantry_walk_4",
    "infantry_walk_5",     "infantry_walk_6",     "infantry_walk_7",     "infantry_walk_8",
    "infantry_idle",       "infantry_run_1",      "infantry_run_2",      "infantry_run_3",
    "infantry_run_4",      "infantry_run_5",      "infantry_run_6",      "infantry_run_7",
    "infantry_run_8",      "infantry_crawling_1", "infantry_crawling_2", "infantry_crawling_3",
    "infantry_crawling_4", "infantry_crawling_5", "infantry_crawling_6", "infantry_crawling_7",
    "infantry_crawling_8", "infantry_firing"};

// Runs parallel to g_apszModelNames: entry i of both tables is the same model, so an insertion or
// reordering must be made in both.
const char* const g_apszModelFiles[MODEL_COUNT] = {
    "Models\\carrier.kmd",             "Models\\frigate.kmd",             "Models\\fighter.kmd",
    "Models\\bomber.kmd",              "Models\\transport.kmd",           "Models\\tank.kmd",
    "Models\\infantry500.kmd",         "Models\\nukelauncher.kmd",        "Models\\infantry_walk_1.kmd",
    "Models\\infantry_walk_2.kmd",     "Models\\infantry_walk_3.kmd",     "Models\\infantry_walk_4.kmd",
    "Models\\infantry_walk_5.kmd",     "Models\\infantry_walk_6.kmd",     "Models\\infantry_walk_7.kmd",
    "Models\\infantry_walk_8.kmd",     "Models\\infantry_idle.kmd",       "Models\\infantry_run_1.kmd",
    "Models\\infantry_run_2.kmd",      "Models\\infantry_run_3.kmd",      "Models\\infantry_run_4.kmd",
    "Models\\infantry_run_5.kmd",      "Models\\infantry_run_6.kmd",      "Models\\infantry_run_7.kmd",
    "Models\\infantry_run_8.kmd",      "Models\\infantry_crawling_1.kmd", "Models\\infantry_crawling_2.kmd",
    "Models\\infantry_crawling_3.kmd", "Models\\infantry_crawling_4.kmd", "Models\\infantry_crawling_5.kmd",
    "Models\\infantry_crawling_6.kmd", "Models\\infantry_crawling_7.kmd", "Models\\infantry_crawling_8.kmd",
    "Models\\infantry_firing.kmd"};

// Three floats of position per vertex, three more with normals, and two bytes per index. 8
// vertices and 36 indices with normals take 192 + 72 = 264 bytes after the header. The 64-bit
// arguments keep large counts from wrapping.
u64 KmdFileBytes(u64 vertexCount, u64 indexCount, bool normals) {
  return KMD_HEADER_BYTES + vertexCount * (normals ? 24u : 12u) + indexCount * 2u;
}

// The arrays must come from malloc. Clearing the pointers and counts makes a second call harmless.
void cModel::Free() {
  std::free(m_pPositions);
  std::free(m_pNormals);
  std::free(m_pIndices);
  m_pPositions = m_pNormals = nullptr;
  m_pIndices = nullptr;
  m_nVertexCount = m_nIndexCount = 0;
}

namespace {

// count is the number of floats, so callers pass three times the vertex count.
bool AllFinite(const f32* v, u64 count) {
  for (u64 i = 0; i < count; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

void ReportBadModel(const char* path, const char* why) {
  ReportDataFileProblem(path, "%s; the game goes on without this model", why);
}

// Setting bit 0x20 turns ASCII capitals into small letters, so KMD matches as well. The dot is not
// part of the test.
bool EndsInKmd(const char* path) {
  const size_t n = std::strlen(path);
  if (n < 3) return false;
  const char* e = path + n - 3;
  return (e[0] | 0x20) == 'k' && (e[1] | 0x20) == 'm' && (e[2] | 0x20) == 'd';
}

}  // namespace

// The header holds the vertex count at byte 0, the index count at byte 4 and the normals flag at
// byte 8. Positions, indices and then the optional normals follow.
bool cModel::ReadKmd(std::FILE* file, u64 fileBytes) {
  Free();
  u8 head[KMD_HEADER_BYTES];
  if (fileBytes < KMD_HEADER_BYTES || ReadFileBytes(file, head, KMD_HEADER_BYTES) != KMD_HEADER_BYTES) return false;
  const u32 v = GetU32(head), n = GetU32(head + 4);
  const bool normals = head[8] != 0;
  // The counts come from the file, so they are tested before memory is sized from them; the exact
  // length comparison turns away counts the file cannot back up.
  if (v > MODEL_MAX_VERTICES || n % 3 != 0 || n > 0x7FFFFFFFu || KmdFileBytes(v, n, normals) != fileBytes)
    return false;
  // The length matches the counts, so the body is as long as the file says.
  const u32 body = u32(fileBytes - KMD_HEADER_BYTES);
  // The extra byte keeps a zero-sized request from returning null, which would look like running
  // out of memory.
  u8* bytes = static_cast<u8*>(std::malloc(size_t(body) + 1));
  f32* positions = static_cast<f32*>(std::malloc(size_t(v) * 12 + 1));
  u16* indices = static_cast<u16*>(std::malloc(size_t(n) * 2 + 1));
  f32* norms = normals ? static_cast<f32*>(std::malloc(size_t(v) * 12 + 1)) : nullptr;
  bool ok = bytes != nullptr && positions != nullptr && indices != nullptr && (!normals || norms != nullptr) &&
            ReadFileBytes(file, bytes, body) == body;
  if (ok) {
    GetF32Array(bytes, positions, v * 3);
    GetU16Array(bytes + size_t(v) * 12, indices, n);
    // Normals follow the indices: with 8 vertices and 36 indices, the indices start at byte 96 of
    // the body and the normals at 96 + 72 = 168.
    if (normals) GetF32Array(bytes + size_t(v) * 12 + size_t(n) * 2, norms, v * 3);
    // This is the range check that lets SmoothModelNormals and the mesh builders index positions
    // directly.
    for (u32 i = 0; ok && i < n; ++i) ok = indices[i] < v;
    ok = ok && AllFinite(positions, u64(v) * 3) && (!normals || AllFinite(norms, u64(v) * 3));
  }
  std::free(bytes);
  if (!ok) {
    std::free(positions);
    std::free(indices);
    std::free(norms);
    return false;
  }
  // From here the model owns the three arrays, and Free releases them.
  m_nVertexCount = v;
  m_nIndexCount = n;
  m_pPositions = positions;
  m_pIndices = indices;
  m_pNormals = norms;
  return true;
}

// Reads the file twice: the first pass counts vertices and faces to size the arrays, the second
// fills them. Normals stay null, because this reader takes none from the file.
bool cModel::ReadAse(std::FILE* file) {
  Free();
  char* line = nullptr;
  u64 vertices = 0, faces = 0;
  i32 k, a, b, c;
  f32 x, y, z;
  while (ReadFileLine(file, &line) != 0) {
    // All four values must convert, so a line such as *MESH_VERTEX_LIST, which has no number at
    // that place, is not counted.
    if (std::sscanf(line, "*MESH_VERTEX %d %f %f %f", &k, &x, &y, &z) == 4) ++vertices;
    if (std::sscanf(line, "*MESH_FACE %d: A: %d B: %d C: %d", &k, &a, &b, &c) == 4) ++faces;
  }
  if (vertices > MODEL_MAX_VERTICES || faces * 3 > 0xFFFFFFFFull) return false;
  const u32 v = u32(vertices), n = u32(faces * 3);
  f32* positions = static_cast<f32*>(std::malloc(size_t(v) * 12 + 1));
  u16* indices = static_cast<u16*>(std::malloc(size_t(n) * 2 + 1));
  bool ok = positions != nullptr && indices != nullptr && std::fseek(file, 0, SEEK_SET) == 0;
  u32 vertex = 0, written = 0;
  // base is the number of vertices before the current object. If the first object has 8 vertices,
  // base becomes 8 after its faces, and corner 0 of the second object is stored as 8.
  i64 base = 0;
  int state = 0;
  while (ok && ReadFileLine(file, &line) != 0) {
    if (std::sscanf(line, "*MESH_VERTEX %d %f %f %f", &k, &x, &y, &z) == 4) {
      // The bound matters if the file grew after the first pass: the array has room just for the
      // vertices counted there.
      if (vertex >= v || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
        ok = false;
        break;
      }
      // Vertices are stored in reading order; the number k written in the line is not used.
      positions[3 * size_t(vertex) + 0] = x;
      positions[3 * size_t(vertex) + 1] = y;
      positions[3 * size_t(vertex) + 2] = z;
      ++vertex;
      state = 1;
    } else if (std::sscanf(line, "*MESH_FACE %d: A: %d B: %d C: %d", &k, &a, &b, &c) == 4) {
      // Added in 64 bits, so a huge index from the file cannot overflow before the range check.
      const i64 corners[3] = {base + a, base + b, base + c};
      for (i64 corner : corners) {
        // Each object's faces index its own vertices, which come after the earlier objects'.
        if (written >= n || corner < 0 || corner >= i64(v)) {
          // The break leaves just the corner loop; ok being false then ends the reading loop.
          ok = false;
          break;
        }
        indices[written++] = u16(corner);
      }
      state = 2;
    } else if (state == 2) {
      base = vertex;
      state = 0;
    }
  }
  // The second pass must see what the first counted (a file changed between them is refused).
  ok = ok && vertex == v && written == n;
  if (!ok) {
    std::free(positions);
    std::free(indices);
    return false;
  }
  m_nVertexCount = v;
  m_nIndexCount = n;
  m_pPositions = positions;
  m_pIndices = indices;
  return true;
}

bool cModel::LoadModel_KMD(const char* path) {
  Free();
  std::FILE* file = OpenFileRead(path);
  if (file == nullptr) {
    ReportBadModel(path, "missing");
    return false;
  }
  // Stays -1 when the seek fails, and ftell also returns -1 on failure, so the test below stops a
  // negative length from becoming a huge unsigned one.
  i64 bytes = -1;
  if (std::fseek(file, 0, SEEK_END) == 0) bytes = std::ftell(file);
  const bool ok = bytes >= 0 && std::fseek(file, 0, SEEK_SET) == 0 && ReadKmd(file, u64(bytes));
  std::fclose(file);
  if (!ok) {
    ReportBadModel(path, "malformed (counts, length, an index or a number)");
    return false;
  }
  DebugPrint("LoadModel_KMD allocated:%d at %p.   %d at %p\n", int(m_nVertexCount * 12), (void*)m_pPositions,
             int(m_nIndexCount * 2), (void*)m_pIndices);
  return true;
}

bool cModel::LoadModel_ASE(const char* path) {
  Free();
  std::FILE* file = OpenFileRead(path);
  if (file == nullptr) {
    ReportBadModel(path, "missing");
    return false;
  }
  const bool ok = ReadAse(file);
  std::fclose(file);
  if (!ok) ReportBadModel(path, "malformed (an index or a number)");
  return ok;
}

// A null path returns before anything is freed, so the model keeps what it held; with other paths
// the loaders empty it first.
bool cModel::Load(const char* path) {
  if (path == nullptr) return false;
  return EndsInKmd(path) ? LoadModel_KMD(path) : LoadModel_ASE(path);
}

// Adds up the unit normals of the triangles around each vertex and scales the sum to length 1. A
// vertex between faces (1, 0, 0) and (0, 1, 0) ends near (0.707, 0.707, 0).
void SmoothModelNormals(cModel& model) {
  std::free(model.m_pNormals);
  // Cleared before the early returns, which would otherwise leave a pointer to freed memory.
  model.m_pNormals = nullptr;
  const u32 v = model.m_nVertexCount;
  if (v == 0) return;
  f32* n = static_cast<f32*>(std::malloc(size_t(v) * 12));
  if (n == nullptr) return;
  for (u32 i = 0; i < v; ++i) {
    n[3 * i + 0] = 0.0f;
    n[3 * i + 1] = 0.0f;
    // The small upward start gives a vertex that no triangle uses the normal (0, 0, 1) instead of
    // a division by zero, and hardly tilts the others.
    n[3 * i + 2] = 0.0001f;
  }
  const f32* p = model.m_pPositions;
  for (u32 t = 0; t + 2 < model.m_nIndexCount; t += 3) {
    const u32 ia = model.m_pIndices[t], ib = model.m_pIndices[t + 1], ic = model.m_pIndices[t + 2];
    const f32* A = p + 3 * ia;
    const f32* B = p + 3 * ib;
    const f32* C = p + 3 * ic;
    const f32 e1[3] = {B[0] - A[0], B[1] - A[1], B[2] - A[2]};
    const f32 e2[3] = {C[0] - A[0], C[1] - A[1], C[2] - A[2]};
    f32 c[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    const f32 len = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    if (!(len > 0.0f) || !std::isfinite(len)) continue;  // no direction: adds nothing
    // Dividing by the length takes the triangle's area out, so small and large triangles count the
    // same.
    const f32 inv = 1.0f / len;
    for (u32 corner : {ia, ib, ic})
      for (int j = 0; j < 3; ++j) n[3 * corner + j] += c[j] * inv;
  }
  for (u32 i = 0; i < v; ++i) {
    f32* s = n + 3 * i;
    const f32 inv = 1.0f / std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    for (int j = 0; j < 3; ++j) s[j] *= inv;
  }
  model.m_pNormals = n;
}

// out must have room for 80 bytes: longer text is cut to 79 characters and the terminating zero.
void FormatInfoTagLine(char* out, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::vsnprintf(out, 80, format, args);
  va_end(args);
}
