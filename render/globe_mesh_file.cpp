// The globe model file's records: a field-by-field little-endian codec.
#include <cstring>

#include "core/byte_order.h"
#include "render/globe_mesh.h"

namespace {

// Bounds no real record reaches; a count beyond them marks a damaged file.
constexpr i32 kMaxRecordVertices = GLOBE_STAGING_VERTICES;
// The division comes first: 200000 / 3 = 66666, times 4 gives 266664 triangles.
constexpr i32 kMaxRecordTriangles = GLOBE_STAGING_INDICES / 3 * 4;

bool ReadExactly(std::FILE* file, void* out, size_t bytes) {
  return bytes == 0 || std::fread(out, 1, bytes, file) == bytes;
}

}  // namespace

eGlobeRecordRead ReadGlobeMeshRecord(std::FILE* file, cGlobeMeshRecord* out, bool detailedFile) {
  u8 head[GLOBE_MESH_RECORD_HEADER_BYTES];
  // The kind is read on its own so that a file ending between records (0 bytes) differs from one
  // cut inside a record (1 to 3 bytes).
  const size_t got = std::fread(head, 1, 4, file);
  if (got == 0) return GLOBE_RECORD_END;
  if (got != 4) return GLOBE_RECORD_BAD;
  out->kind = GetU32(head);
  // Only the kind has been consumed here, so the file stands inside the record and a further call
  // would not start at a record's head.
  if (detailedFile && out->kind == GLOBE_MESH_CLOUDS) return GLOBE_RECORD_END;
  if (!ReadExactly(file, head + 4, 16)) return GLOBE_RECORD_BAD;
  out->segmentX = GetU32(head + 4);
  out->segmentY = GetU32(head + 8);
  // As signed numbers, counts from 2^31 up turn negative: such a vertex count is skipped like
  // zero, such a triangle count is bad.
  const i32 vertexCount = i32(GetU32(head + 12));
  const i32 triangleCount = i32(GetU32(head + 16));
  out->vertices.clear();
  out->indices.clear();
  if (vertexCount <= 0) return GLOBE_RECORD_SKIPPED;  // the record was only its header
  if (vertexCount > kMaxRecordVertices || triangleCount < 0 || triangleCount > kMaxRecordTriangles)
    return GLOBE_RECORD_BAD;

  // The body is read whole before kind and patch are checked, so a skipped record leaves the file
  // at the next one. For 4 vertices and 2 triangles it is 4 * 48 + 2 * 12 = 216 bytes.
  std::vector<u8> bytes(size_t(vertexCount) * GLOBE_MESH_VERTEX_BYTES + size_t(triangleCount) * 12);
  if (!ReadExactly(file, bytes.data(), bytes.size())) return GLOBE_RECORD_BAD;
  if (out->kind >= GLOBE_MESH_KINDS) return GLOBE_RECORD_SKIPPED;
  if (out->segmentX >= u32(GLOBE_PATCHES_X) || out->segmentY >= u32(GLOBE_PATCHES_Y)) return GLOBE_RECORD_SKIPPED;
  if (triangleCount == 0) return GLOBE_RECORD_SKIPPED;

  out->vertices.resize(size_t(vertexCount));
  const u8* p = bytes.data();
  for (cGlobeMeshVertex& v : out->vertices) {
    // Runs on from position through all 12 floats, so the struct's member order is the file's
    // order.
    f32* f = &v.position[0];
    for (int k = 0; k < 12; ++k) f[k] = GetF32(p + 4 * k);
    p += GLOBE_MESH_VERTEX_BYTES;
  }
  out->indices.resize(size_t(triangleCount) * 3);
  for (u32& index : out->indices) {
    index = GetU32(p);
    p += 4;
    // One index out of range drops the whole record, but its bytes are already consumed, so
    // reading can go on.
    if (index >= u32(vertexCount)) {
      out->vertices.clear();
      out->indices.clear();
      return GLOBE_RECORD_SKIPPED;
    }
  }
  return GLOBE_RECORD_OK;
}

bool WriteGlobeMeshRecord(std::FILE* file, const cGlobeMeshRecord& record) {
  u8 head[GLOBE_MESH_RECORD_HEADER_BYTES];
  PutU32(head, record.kind);
  PutU32(head + 4, record.segmentX);
  PutU32(head + 8, record.segmentY);
  PutU32(head + 12, u32(record.vertices.size()));
  // Indices past the last whole triangle are not written: 7 indices give a count of 2 and 6
  // indices in the body.
  PutU32(head + 16, u32(record.indices.size() / 3));
  if (std::fwrite(head, 1, sizeof(head), file) != sizeof(head)) return false;
  std::vector<u8> bytes(record.vertices.size() * GLOBE_MESH_VERTEX_BYTES + (record.indices.size() / 3) * 12);
  u8* p = bytes.data();
  for (const cGlobeMeshVertex& v : record.vertices) {
    const f32* f = &v.position[0];
    for (int k = 0; k < 12; ++k) PutF32(p + 4 * k, f[k]);
    p += GLOBE_MESH_VERTEX_BYTES;
  }
  for (size_t i = 0; i < (record.indices.size() / 3) * 3; ++i) {
    PutU32(p, record.indices[i]);
    p += 4;
  }
  return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

