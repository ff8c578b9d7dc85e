#pragma once
// Model files: the record of one triangle model in system memory and its two readers, the binary
// "kmd" format and the ASE text format, plus the normal smoothing the smooth meshes run. GPU-free:
// the model generator compiles this file in to read back what it writes.
#include <cstdio>

#include "core/types.h"

constexpr u32 MODEL_COUNT = 34;
constexpr u32 MODEL_MAX_VERTICES = 65536;  // indices are 16-bit
constexpr u32 MODEL_INFANTRY500 = 6;       // loaded, never turned into a mesh
constexpr u32 MODEL_FIRST_INFANTRY_FRAME = 8;

// The "kmd" layout: u32 V, u32 I, u8 has-normals, V x 3 f32 positions, I x u16 indices, then
// V x 3 f32 normals when the flag is not 0. Little-endian, no padding.
constexpr u32 KMD_HEADER_BYTES = 9;
u64 KmdFileBytes(u64 vertexCount, u64 indexCount, bool normals);

struct cModel {
  u32 m_nVertexCount = 0;
  u32 m_nIndexCount = 0;
  f32* m_pPositions = nullptr;  // 3 per vertex, model units (1 m)
  f32* m_pNormals = nullptr;    // 3 per vertex, or null
  u16* m_pIndices = nullptr;    // three per triangle

  cModel() = default;
  cModel(const cModel&) = delete;
  cModel& operator=(const cModel&) = delete;
  ~cModel() { Free(); }

  // Chooses the reader by the path's last three letters ("kmd" in any case: the binary reader, else
  // ASE). A file that is missing or malformed leaves the model empty, names the file on standard
  // error and returns false. An empty file model (V = I = 0) is accepted.
  bool Load(const char* path);
  bool LoadModel_KMD(const char* path);
  bool LoadModel_ASE(const char* path);
  // The readers on an open stream (the fuzzers and the tools use these); nothing is printed.
  bool ReadKmd(std::FILE* file, u64 fileBytes);
  bool ReadAse(std::FILE* file);
  void Free();
  bool IsEmpty() const { return m_nIndexCount == 0; }
};

// The file names of the 34 models ("Models\<name>.kmd"), and the bare names.
extern const char* const g_apszModelFiles[MODEL_COUNT];
extern const char* const g_apszModelNames[MODEL_COUNT];

// Gives every vertex the unit sum of the unit normals of its triangles, started at (0, 0, 0.0001);
// a zero-area triangle adds nothing.
void SmoothModelNormals(cModel& model);

// Formats into out with at most 80 characters including the terminator.
#if defined(__GNUC__)
void FormatInfoTagLine(char* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
#else
void FormatInfoTagLine(char* out, const char* format, ...);
#endif
