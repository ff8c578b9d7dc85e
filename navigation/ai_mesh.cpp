#include "navigation/ai_mesh.h"

#include <cstdlib>
#include <cstring>

#include "core/debug.h"
#include "core/globe_geometry.h"
#include "navigation/distance_tables.h"
#include "navigation/nav_local.h"

cAIMesh g_AIMesh;
bool g_bAIMeshEditorOn = false;

namespace {
u32 MeshFileBytes(u32 p, u32 l) { return 8 + p * 12 + p * 2 + p + l * 2; }
}  // namespace

void ClearAIMesh() {
  std::memset(&g_AIMesh, 0, sizeof(g_AIMesh));
  g_nAIMeshPointCountForTables = 0;
}

bool LoadAIMesh(const char* path) {
  ClearAIMesh();
  u8* data;
  u32 size;
  const u32 maxBytes = MeshFileBytes(AIMESH_POINT_CAPACITY, AIMESH_LINK_CAPACITY);
  if (!nav::ReadWholeFile(path, &data, &size, maxBytes + 16)) {
    DebugPrint("aimesh: \"%s\" missing\n", path);
    return false;
  }
  bool ok = size >= 8;
  u32 p = 0, l = 0;
  if (ok) {
    p = nav::GetU32(data);
    l = nav::GetU32(data + 4);
    ok = p <= AIMESH_POINT_CAPACITY && l <= AIMESH_LINK_CAPACITY && size == MeshFileBytes(p, l);
  }
  if (ok) {
    const u8* q = data + 8;
    nav::DecodeF32Array(q, &g_AIMesh.m_aafPos[0][0], p * 3);
    q += p * 12;
    nav::DecodeU16Array(q, g_AIMesh.m_anFirstLink, p);
    q += p * 2;
    std::memcpy(g_AIMesh.m_anLinkCount, q, p);
    q += p;
    nav::DecodeU16Array(q, g_AIMesh.m_anLinkTargets, l);
    // Every run of links must lie in the link table and point at a point.
    for (u32 i = 0; i < p && ok; ++i) {
      if (u32(g_AIMesh.m_anFirstLink[i]) + g_AIMesh.m_anLinkCount[i] > l && g_AIMesh.m_anLinkCount[i]) ok = false;
      if (!nav::IsFiniteVec(g_AIMesh.m_aafPos[i])) ok = false;
    }
    for (u32 i = 0; i < l && ok; ++i)
      if (g_AIMesh.m_anLinkTargets[i] >= p) ok = false;
  }
  std::free(data);
  if (!ok) {
    ClearAIMesh();
    DebugPrint("aimesh: \"%s\" refused\n", path);
    return false;
  }
  g_AIMesh.m_nPoints = p;
  g_AIMesh.m_nLinks = l;
  g_nAIMeshPointCountForTables = p;
  return true;
}

bool SaveAIMesh(const char* path) {
  const u32 p = g_AIMesh.m_nPoints, l = g_AIMesh.m_nLinks;
  if (p > AIMESH_POINT_CAPACITY || l > AIMESH_LINK_CAPACITY) return false;
  const u32 size = MeshFileBytes(p, l);
  u8* buf = static_cast<u8*>(std::calloc(size, 1));
  if (!buf) return false;
  nav::PutU32(buf, p);
  nav::PutU32(buf + 4, l);
  u8* q = buf + 8;
  nav::EncodeF32Array(&g_AIMesh.m_aafPos[0][0], q, p * 3);
  q += p * 12;
  nav::EncodeU16Array(g_AIMesh.m_anFirstLink, q, p);
  q += p * 2;
  std::memcpy(q, g_AIMesh.m_anLinkCount, p);
  q += p;
  nav::EncodeU16Array(g_AIMesh.m_anLinkTargets, q, l);
  const bool ok = nav::WriteWholeFile(path, buf, size);
  std::free(buf);
  return ok;
}

void InitAIMesh() { LoadAIMesh(); }

bool AddAIMeshLink(u32 point, u16 target) {
  cAIMesh& m = g_AIMesh;
  if (point >= m.m_nPoints || m.m_nLinks >= AIMESH_LINK_CAPACITY || m.m_anLinkCount[point] == 0xFF) return false;
  if (m.m_anLinkCount[point] == 0) m.m_anFirstLink[point] = u16(m.m_nLinks);
  const u32 at = u32(m.m_anFirstLink[point]) + m.m_anLinkCount[point];
  for (u32 i = m.m_nLinks; i > at; --i) m.m_anLinkTargets[i] = m.m_anLinkTargets[i - 1];
  m.m_anLinkTargets[at] = target;
  ++m.m_nLinks;
  for (u32 i = 0; i < m.m_nPoints; ++i)
    if (i != point && m.m_anLinkCount[i] && m.m_anFirstLink[i] >= at) ++m.m_anFirstLink[i];
  ++m.m_anLinkCount[point];
  return true;
}

void RemoveAIMeshLink(u32 link) {
  cAIMesh& m = g_AIMesh;
  if (link >= m.m_nLinks) return;
  for (u32 i = link; i + 1 < m.m_nLinks; ++i) m.m_anLinkTargets[i] = m.m_anLinkTargets[i + 1];
  --m.m_nLinks;
  for (u32 i = 0; i < m.m_nPoints; ++i)
    if (m.m_anFirstLink[i] > link) --m.m_anFirstLink[i];
}

i32 FindNearestAIMeshPoint(const f32 pos[3]) {
  i32 best = -1;
  f32 bestD = 9999.9f;
  for (u32 i = 0; i < g_AIMesh.m_nPoints; ++i) {
    const f32 d = nav::Chord(pos, g_AIMesh.m_aafPos[i]);
    if (d < bestD) {
      bestD = d;
      best = i32(i);
    }
  }
  return best;
}

// The editor has no switch in the game; its drawing waits for the thin-line batches.
void UpdateAIMeshEditor(i32) {}
void DrawAIMesh(i32) {}
