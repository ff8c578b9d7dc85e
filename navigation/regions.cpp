/*
 * Loads, saves, tests and draws outlined regions of the globe. Each region is a run of points in
 * one shared point table, so its first point and count must stay inside that table; loading checks
 * this and empties everything on failure. Drawing goes through a small queue of region indices
 * that is filled first and emptied by the draw.
 */
#include "navigation/regions.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/files.h"
#include "core/field_codec.h"
#include "core/globe_geometry.h"
#include "render/globe_arcs.h"
#include "core/math_random.h"
#include "navigation/nav_local.h"

cMapRegion g_aMapRegions[MAP_REGION_CAPACITY];
f32 g_aafRegionPoints[MAP_REGION_POINT_CAPACITY][3];
u32 g_nMapRegions = 0;

namespace {
template <class V> constexpr void VisitMapRegion(V& v, cMapRegion& r) {
  v.Field(0, r.m_nFirstPoint);
  v.Field(4, r.m_nPoints);
  v.Field(8, r.m_afCentre);
  v.Field(20, r.m_fRadius);
}
static_assert(MeasureFields(VisitMapRegion<cFieldSizer>) == MAP_REGION_RECORD_BYTES,
              "region fields must add up to the record");
// The file has a fixed size whatever its count says: 4 + 56 x 24 + 1000 x 12 = 13348 bytes, unused
// slots included.
constexpr u32 kRegionFileBytes = 4 + MAP_REGION_CAPACITY * MAP_REGION_RECORD_BYTES + MAP_REGION_POINT_CAPACITY * 12;
static_assert(kRegionFileBytes == 4 + 1344 + 12000, "regions file size");

u32 g_anOutlineQueue[REGION_OUTLINE_QUEUE_CAPACITY];
u32 g_nOutlineQueue = 0;

constexpr f32 kPi = 3.14159265358979f;
}  // namespace

void ClearMapRegions() {
  std::memset(g_aMapRegions, 0, sizeof(g_aMapRegions));
  std::memset(g_aafRegionPoints, 0, sizeof(g_aafRegionPoints));
  g_nMapRegions = 0;
}

bool LoadMapRegions(const char* path) {
  ClearMapRegions();
  std::vector<u8> bytes;
  const eSysFileRead read = ReadWholeFile(path, kRegionFileBytes + 16, &bytes);
  if (read != SYS_FILE_READ_OK) {
    ReportDataFileProblem(path, "%s", DescribeFileRead(read));
    return false;
  }
  const u8* data = bytes.data();
  bool ok = bytes.size() == kRegionFileBytes;
  if (!ok) {
    ReportDataFileProblem(path, "%s: %zu bytes, %u expected", bytes.size() < kRegionFileBytes ? "too short" : "too long",
                          bytes.size(), kRegionFileBytes);
  }
  if (ok) {
    const u32 count = GetU32(data);
    for (u32 i = 0; i < MAP_REGION_CAPACITY; ++i) {
      cFieldReader r{data + 4 + i * MAP_REGION_RECORD_BYTES};
      VisitMapRegion(r, g_aMapRegions[i]);
    }
    GetF32Array(data + 4 + MAP_REGION_CAPACITY * MAP_REGION_RECORD_BYTES, &g_aafRegionPoints[0][0],
                MAP_REGION_POINT_CAPACITY * 3);
    for (u32 i = 0; i < MAP_REGION_CAPACITY && ok; ++i) {
      const cMapRegion& r = g_aMapRegions[i];
      // Added in 64 bits, because a huge first point plus a count could wrap round in 32 and seem
      // to fit.
      if (u64(r.m_nFirstPoint) + r.m_nPoints > MAP_REGION_POINT_CAPACITY) ok = false;
      if (!IsFinite3(r.m_afCentre) || !std::isfinite(r.m_fRadius)) ok = false;
    }
    for (u32 i = 0; i < MAP_REGION_POINT_CAPACITY && ok; ++i)
      if (!IsFinite3(g_aafRegionPoints[i])) ok = false;
    // A count above the capacity is lowered to it rather than refused: 60 becomes 56.
    if (ok) g_nMapRegions = count < MAP_REGION_CAPACITY ? count : MAP_REGION_CAPACITY;
    if (!ok) ReportDataFileProblem(path, "refused: a region lies outside its point table or is not finite");
  }
  // The tables were filled before they were checked, so a refusal has to wipe them.
  if (!ok) ClearMapRegions();
  return ok;
}

bool WriteMapRegions(const char* path) {
  u8* buf = static_cast<u8*>(std::calloc(kRegionFileBytes, 1));
  if (!buf) return false;
  PutU32(buf, g_nMapRegions);
  for (u32 i = 0; i < MAP_REGION_CAPACITY; ++i) {
    cFieldWriter w{buf + 4 + i * MAP_REGION_RECORD_BYTES};
    VisitMapRegion(w, g_aMapRegions[i]);
  }
  PutF32Array(buf + 4 + MAP_REGION_CAPACITY * MAP_REGION_RECORD_BYTES, &g_aafRegionPoints[0][0],
              MAP_REGION_POINT_CAPACITY * 3);
  const bool ok = nav::WriteWholeFile(path, buf, kRegionFileBytes);
  std::free(buf);
  return ok;
}

// After a cheap distance test, counts the outline edges that cross the point's height (z) on its
// lower-longitude side; an odd number means inside. No edge is added from the last point to the
// first, so a closed outline must repeat its first point at the end.
bool cMapRegion::ContainsPoint(const f32 p[3]) const {
  if (Dist3(p, m_afCentre) > m_fRadius) return false;
  if (m_nPoints < 2 || u64(m_nFirstPoint) + m_nPoints > MAP_REGION_POINT_CAPACITY) return false;
  const f32 lonP = AngleOfVector2D(p[0], p[1]);
  u32 crossings = 0;
  for (u32 i = 0; i + 1 < m_nPoints; ++i) {
    const f32* a = g_aafRegionPoints[m_nFirstPoint + i];
    const f32* b = g_aafRegionPoints[m_nFirstPoint + i + 1];
    // Keeps only edges whose ends lie strictly on opposite sides of that height, which also keeps
    // the divisor below from being zero.
    if ((b[2] - p[2]) * (a[2] - p[2]) >= 0.0f) continue;
    const f32 lonA = AngleOfVector2D(a[0], a[1]);
    const f32 lonB = AngleOfVector2D(b[0], b[1]);
    // The edge's longitudes can straddle the seam: take their difference the short way round.
    f32 dl = lonA - lonB;
    while (dl > kPi) dl -= 2.0f * kPi;
    while (dl <= -kPi) dl += 2.0f * kPi;
    // Longitude where the edge meets the height: from b at z 0.2, longitude 0.2, to a at z 0.6,
    // longitude 0.4, a point at z 0.3 gives 0.2 + 0.2 x 0.1 / 0.4 = 0.25.
    const f32 lonX = lonB + dl * (p[2] - b[2]) / (a[2] - b[2]);
    f32 diff = lonX - lonP;
    while (diff > kPi) diff -= 2.0f * kPi;
    while (diff <= -kPi) diff += 2.0f * kPi;
    if (diff < 0.0f) ++crossings;
  }
  return (crossings & 1) != 0;
}

void cMapRegion::DrawOutline(i32 layer) const {
  static const f32 kColour[4] = {0.65f, 1.0f, 0.6f, 0.75f};
  for (u32 i = 0; i + 1 < m_nPoints && m_nFirstPoint + i + 1 < MAP_REGION_POINT_CAPACITY; ++i) {
    const f32* a = g_aafRegionPoints[m_nFirstPoint + i];
    const f32* b = g_aafRegionPoints[m_nFirstPoint + i + 1];
    DrawGreatCircleArc(a[0], a[1], a[2], b[0], b[1], b[2], layer, false, kColour, kColour, 0.25f, false, false, 0);
  }
}

void ClearRegionOutlineQueue() { g_nOutlineQueue = 0; }

// Requests beyond the queue's capacity or for an index outside the table are dropped silently.
void QueueRegionOutline(u32 region) {
  if (g_nOutlineQueue < REGION_OUTLINE_QUEUE_CAPACITY && region < MAP_REGION_CAPACITY)
    g_anOutlineQueue[g_nOutlineQueue++] = region;
}

void DrawQueuedRegionOutlines(i32 layer) {
  for (u32 i = 0; i < g_nOutlineQueue; ++i) g_aMapRegions[g_anOutlineQueue[i]].DrawOutline(layer);
  // Emptied after drawing, so an outline must be queued again for each draw.
  g_nOutlineQueue = 0;
}
