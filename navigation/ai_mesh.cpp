/*
 * Keeps one global graph of points and links, loads and saves it as a single block, and lets an
 * editor change it. Links live in one shared table, where each point owns a contiguous run given
 * by its first link and link count, so inserting or removing an entry must also shift the runs
 * behind it. Loading accepts a file only as a whole and publishes the point count for the distance
 * tables last. The editor works on the same global arrays, and drawing reads them directly.
 */
#include "navigation/ai_mesh.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/files.h"
#include <cstdio>

#include "core/globe_geometry.h"
#include "input/keyboard_mouse.h"
#include "core/math_random.h"
#include "world/world_links.h"
#include "render/cameras.h"
#include "render/line_batches.h"
#include "navigation/distance_tables.h"
#include "navigation/nav_local.h"

cAIMesh g_AIMesh;
bool g_bAIMeshEditorOn = false;

namespace {
// Size of the block: 8 bytes of counts, then per point 12 for the position, 2 for the first link
// and 1 for the link count, then 2 per link. Two points with two links take 8 + 24 + 4 + 2 + 4 =
// 42 bytes. Load and save both rely on this layout.
u32 MeshFileBytes(u32 p, u32 l) { return 8 + p * 12 + p * 2 + p + l * 2; }
}  // namespace

// The point count kept for the distance tables goes to 0 together with the mesh, so the two never
// disagree after a failed load.
void ClearAIMesh() {
  std::memset(&g_AIMesh, 0, sizeof(g_AIMesh));
  g_nAIMeshPointCountForTables = 0;
}

bool LoadAIMesh(const char* path) {
  ClearAIMesh();
  std::vector<u8> bytes;
  const u32 maxBytes = MeshFileBytes(AIMESH_POINT_CAPACITY, AIMESH_LINK_CAPACITY);
  const eSysFileRead read = ReadWholeFile(path, maxBytes + 16, &bytes);
  if (read != SYS_FILE_READ_OK) {
    ReportDataFileProblem(path, "%s", DescribeFileRead(read));
    return false;
  }
  const u8* data = bytes.data();
  const u32 size = u32(bytes.size());
  bool ok = size >= 8;
  const char* problem = "too short";
  u32 p = 0, l = 0;
  if (ok) {
    p = GetU32(data);
    l = GetU32(data + 4);
    // The counts are bounded before they are used: this keeps the size sum small and the copies
    // below inside the fixed arrays.
    ok = p <= AIMESH_POINT_CAPACITY && l <= AIMESH_LINK_CAPACITY;
    problem = "refused: its point or link count is out of range";
    if (ok && size != MeshFileBytes(p, l)) {
      ok = false;
      problem = size < MeshFileBytes(p, l) ? "too short for its counts" : "too long for its counts";
    }
  }
  // Set in advance, because the checks below only turn ok off.
  if (ok) problem = "refused: a link or a point is damaged";
  if (ok) {
    const u8* q = data + 8;
    // The arrays are filled before they are checked, but m_nPoints and m_nLinks stay 0 until
    // everything has passed, and a failure clears the arrays again.
    GetF32Array(q, &g_AIMesh.m_aafPos[0][0], p * 3);
    q += p * 12;
    GetU16Array(q, g_AIMesh.m_anFirstLink, p);
    q += p * 2;
    std::memcpy(g_AIMesh.m_anLinkCount, q, p);
    q += p;
    GetU16Array(q, g_AIMesh.m_anLinkTargets, l);
    // Every run of links must lie in the link table and point at a point.
    for (u32 i = 0; i < p && ok; ++i) {
      // A point without links may carry any first link. Otherwise the run must end inside the
      // table: with 10 links, a run of 3 starting at 8 would end at 11 and is refused.
      if (u32(g_AIMesh.m_anFirstLink[i]) + g_AIMesh.m_anLinkCount[i] > l && g_AIMesh.m_anLinkCount[i]) ok = false;
      if (!IsFinite3(g_AIMesh.m_aafPos[i])) ok = false;
    }
    for (u32 i = 0; i < l && ok; ++i)
      if (g_AIMesh.m_anLinkTargets[i] >= p) ok = false;
  }
  if (!ok) {
    ClearAIMesh();
    ReportDataFileProblem(path, "%s", problem);
    return false;
  }
  g_AIMesh.m_nPoints = p;
  g_AIMesh.m_nLinks = l;
  g_nAIMeshPointCountForTables = p;
  return true;
}

// Packs the arrays without their unused capacity, in the order LoadAIMesh reads them. False when
// the counts exceed capacity, memory runs out or the write fails.
bool SaveAIMesh(const char* path) {
  const u32 p = g_AIMesh.m_nPoints, l = g_AIMesh.m_nLinks;
  if (p > AIMESH_POINT_CAPACITY || l > AIMESH_LINK_CAPACITY) return false;
  const u32 size = MeshFileBytes(p, l);
  u8* buf = static_cast<u8*>(std::calloc(size, 1));
  if (!buf) return false;
  PutU32(buf, p);
  PutU32(buf + 4, l);
  u8* q = buf + 8;
  PutF32Array(q, &g_AIMesh.m_aafPos[0][0], p * 3);
  q += p * 12;
  PutU16Array(q, g_AIMesh.m_anFirstLink, p);
  q += p * 2;
  std::memcpy(q, g_AIMesh.m_anLinkCount, p);
  q += p;
  PutU16Array(q, g_AIMesh.m_anLinkTargets, l);
  const bool ok = nav::WriteWholeFile(path, buf, size);
  std::free(buf);
  return ok;
}

void InitAIMesh() { LoadAIMesh(); }

// Adds one direction only; a two-way link takes two calls. If point 0 owns entries 0 and 1 and
// point 1 owns entry 2, a link added to point 0 goes to entry 2, the old entry moves to 3 and
// point 1 then starts at 3. A point holds at most 255 links, the limit of its byte count.
bool AddAIMeshLink(u32 point, u16 target) {
  cAIMesh& m = g_AIMesh;
  if (point >= m.m_nPoints || m.m_nLinks >= AIMESH_LINK_CAPACITY || m.m_anLinkCount[point] == 0xFF) return false;
  // The first link of an empty point may be out of date, so its run starts afresh at the end of
  // the table.
  if (m.m_anLinkCount[point] == 0) m.m_anFirstLink[point] = u16(m.m_nLinks);
  const u32 at = u32(m.m_anFirstLink[point]) + m.m_anLinkCount[point];
  // Moves from the end downwards so that no entry is overwritten before it is copied.
  for (u32 i = m.m_nLinks; i > at; --i) m.m_anLinkTargets[i] = m.m_anLinkTargets[i - 1];
  m.m_anLinkTargets[at] = target;
  ++m.m_nLinks;
  // The point itself is left out because a run just started also begins at this entry. Empty
  // points need no shift, as their first link is set anew when they gain one.
  for (u32 i = 0; i < m.m_nPoints; ++i)
    if (i != point && m.m_anLinkCount[i] && m.m_anFirstLink[i] >= at) ++m.m_anFirstLink[i];
  ++m.m_anLinkCount[point];
  return true;
}

// Closes the gap in the table but leaves the owner's link count alone: the caller must lower it,
// as DeleteAIMeshPoint does. A run starting exactly at the removed entry keeps its start, since
// its next entry moves into that place.
void RemoveAIMeshLink(u32 link) {
  cAIMesh& m = g_AIMesh;
  if (link >= m.m_nLinks) return;
  for (u32 i = link; i + 1 < m.m_nLinks; ++i) m.m_anLinkTargets[i] = m.m_anLinkTargets[i + 1];
  --m.m_nLinks;
  for (u32 i = 0; i < m.m_nPoints; ++i)
    if (m.m_anFirstLink[i] > link) --m.m_anFirstLink[i];
}

// Scans every point; at equal distance the lower index wins.
i32 FindNearestAIMeshPoint(const f32 pos[3]) {
  i32 best = -1;
  f32 bestD = 9999.9f;
  for (u32 i = 0; i < g_AIMesh.m_nPoints; ++i) {
    const f32 d = Dist3(pos, g_AIMesh.m_aafPos[i]);
    if (d < bestD) {
      bestD = d;
      best = i32(i);
    }
  }
  return best;
}

namespace {
// First end of the link being placed, -1 when none is chosen. It is an index, so it goes stale
// when points are deleted.
i32 g_iAIMeshSelected = -1;

// Removes a point with every link to and from it; later points and link targets move down.
void DeleteAIMeshPoint(u32 point) {
  cAIMesh& m = g_AIMesh;
  if (point >= m.m_nPoints) return;
  for (u32 i = 0; i < m.m_nPoints; ++i) {
    // Runs backwards: a removal pulls later entries down, and the entries still to be visited lie
    // before it and keep their places.
    for (u32 k = m.m_anLinkCount[i]; k-- > 0;) {
      const u32 link = u32(m.m_anFirstLink[i]) + k;
      if (i == point || m.m_anLinkTargets[link] == point) {
        RemoveAIMeshLink(link);
        --m.m_anLinkCount[i];
      }
    }
  }
  for (u32 i = point; i + 1 < m.m_nPoints; ++i) {
    Copy3(m.m_aafPos[i], m.m_aafPos[i + 1]);
    m.m_anFirstLink[i] = m.m_anFirstLink[i + 1];
    m.m_anLinkCount[i] = m.m_anLinkCount[i + 1];
  }
  --m.m_nPoints;
  // No link to the deleted point is left by now, so only higher targets need renumbering: after
  // point 3 goes, target 5 becomes 4.
  for (u32 l = 0; l < m.m_nLinks; ++l)
    if (m.m_anLinkTargets[l] > point) --m.m_anLinkTargets[l];
}

// Looks only through the run of a, which is enough for links placed in both directions.
bool AreLinked(u32 a, u32 b) {
  for (u32 k = 0; k < g_AIMesh.m_anLinkCount[a]; ++k)
    if (g_AIMesh.m_anLinkTargets[g_AIMesh.m_anFirstLink[a] + k] == b) return true;
  return false;
}
}  // namespace

// The editor (no switch sets g_bAIMeshEditorOn in the game): P places a point at the globe cursor,
// L selects and then links, D deletes the nearest point, S saves, X leaves; B does nothing.
void UpdateAIMeshEditor(i32 layer) {
  if (!g_bAIMeshEditorOn) return;
  static const f32 kWhite[4] = {1, 1, 1, 1};
  char line[64];
  QueueDebugText("Editing AIMesh", 20, 20, kWhite);
  std::snprintf(line, sizeof(line), "nodes:%d links:%d", i32(g_AIMesh.m_nPoints), i32(g_AIMesh.m_nLinks));
  QueueDebugText(line, 20, 40, kWhite);
  const char* legend[] = {"P  Place meshpoint", "L  Place Link", "D  Delete meshpoint", "B  Break link", "S  Save",
                          "X  Leave editor"};
  for (u32 i = 0; i < 6; ++i) QueueDebugText(legend[i], 20, 70 + 18.0f * f32(i), kWhite);
  if (WasKeyPressed('P') && g_AIMesh.m_nPoints < AIMESH_POINT_CAPACITY) {
    const u32 i = g_AIMesh.m_nPoints++;
    Copy3(g_AIMesh.m_aafPos[i], GetGlobeCursorPosition());
    g_AIMesh.m_anLinkCount[i] = 0;
    // With no links yet, the new point's run is placed at the end of the table.
    g_AIMesh.m_anFirstLink[i] = u16(g_AIMesh.m_nLinks);
  }
  if (WasKeyPressed('L')) {
    const i32 nearest = FindNearestAIMeshPoint(GetGlobeCursorPosition());
    if (g_iAIMeshSelected < 0) {
      g_iAIMeshSelected = nearest;
    } else {
      // The second press links both ways and ends the selection. Choosing the same point again, or
      // one already linked, just ends it.
      if (nearest >= 0 && nearest != g_iAIMeshSelected && !AreLinked(u32(g_iAIMeshSelected), u32(nearest))) {
        AddAIMeshLink(u32(g_iAIMeshSelected), u16(nearest));
        AddAIMeshLink(u32(nearest), u16(g_iAIMeshSelected));
      }
      g_iAIMeshSelected = -1;
    }
  }
  if (WasKeyPressed('D')) {
    const i32 nearest = FindNearestAIMeshPoint(GetGlobeCursorPosition());
    if (nearest >= 0) DeleteAIMeshPoint(u32(nearest));
    // Deletion renumbers the points, so a kept selection could name another one.
    g_iAIMeshSelected = -1;
  }
  if (WasKeyPressed('S')) SaveAIMesh();
  if (WasKeyPressed('X')) g_bAIMeshEditorOn = false;
  DrawAIMesh(layer);
}

void DrawAIMesh(i32 layer) {
  static const f32 kPoint[4] = {1.0f, 0.9f, 0.2f, 1.0f};
  static const f32 kLink[4] = {0.3f, 0.9f, 1.0f, 1.0f};
  const f32* eye = g_pGlobeCam ? g_pGlobeCam->eye : nullptr;
  for (u32 i = 0; i < g_AIMesh.m_nPoints; ++i) {
    const f32* p = g_AIMesh.m_aafPos[i];
    // Points on the half of the globe turned away from the camera are skipped. A link is drawn
    // from each end that owns it, so it still shows when only one end faces the camera.
    if (eye && Dot3(p, eye) <= 0.0f) continue;
    if (i32(i) == g_iAIMeshSelected && RandomBool()) continue;  // the selection blinks
    AddThinLine3D(p[0] * 400, p[1] * 400, p[2] * 400, p[0] * 404, p[1] * 404, p[2] * 404, kPoint, kPoint, layer);
    AddThinCross3D(p[0] * 402, p[1] * 402, p[2] * 402, 1.0f, kPoint, layer);
    for (u32 k = 0; k < g_AIMesh.m_anLinkCount[i]; ++k) {
      const u32 t = g_AIMesh.m_anLinkTargets[g_AIMesh.m_anFirstLink[i] + k];
      if (t >= g_AIMesh.m_nPoints) continue;
      const f32* q = g_AIMesh.m_aafPos[t];
      AddThinLine3D(p[0] * 400, p[1] * 400, p[2] * 400, q[0] * 400, q[1] * 400, q[2] * 400, kLink, kLink, layer);
    }
  }
}
