#include "navigation/distance_tables.h"

#include <cstdio>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "core/files.h"
#include "core/worker_threads.h"
#include "core/field_codec.h"
#include "navigation/coast_bsp.h"
#include "navigation/map_graph.h"
#include "navigation/nav_local.h"
#include "navigation/route_finder.h"
#include "navigation/visibility.h"
#include "core/globe_geometry.h"
#include "world/unit_types.h"
#include "world/units.h"

cStrategicPoint g_aStrategicPoints[STRATEGIC_POINT_COUNT];
u32 g_nStaticLandPoints = 0;
u32 g_nStaticSeaPoints = 0;
u16 g_anStaticPointVertices[STRATEGIC_STATIC_VERTEX_CAPACITY];
u16 g_anDynamicPointVertices[STRATEGIC_DYNAMIC_VERTEX_CAPACITY];
u32 g_nDynamicVertexWritePos = 0;
u32 g_nAIMeshPointCountForTables = 0;

namespace {

u32 g_anLandTable[STRATEGIC_LAND_POINTS * STRATEGIC_LAND_POINTS];
u32 g_anSeaTable[STRATEGIC_SEA_POINTS * STRATEGIC_SEA_POINTS];
u8 g_anLandMarks[STRATEGIC_LAND_POINTS * STRATEGIC_LAND_POINTS];
u8 g_anSeaMarks[STRATEGIC_SEA_POINTS * STRATEGIC_SEA_POINTS];
u32 g_nUnusedHeaderWord = 0;

cQueuedStrategicPoint g_aQueuedPoints[STRATEGIC_QUEUE_CAPACITY];
u32 g_nQueuedPoints = 0;
cQueuedStrategicPoint g_aPassPoints[STRATEGIC_QUEUE_CAPACITY];
u32 g_nPassPoints = 0;
u32 g_nAirPointsPlaced = 0;

template <class V> constexpr void VisitStrategicPoint(V& v, cStrategicPoint& p) {
  v.Field(0, p.m_afPos);
  v.Field(12, p.m_nFirstVertex);
  v.Field(16, p.m_nVertices);
  v.Field(20, p.m_nFlags);
  v.Field(21, p.m_aReserved);
}
static_assert(MeasureFields(VisitStrategicPoint<cFieldSizer>) == STRATEGIC_POINT_RECORD_BYTES,
              "point fields must add up to the record");
void DecodeStrategicPoint(const u8* in, cStrategicPoint& p) {
  cFieldReader r{in};
  VisitStrategicPoint(r, p);
}

constexpr u32 kHeaderBytes = (DISTANCE_HEADER_WORDS + 3) * 4;
constexpr u32 kLandTableBytes = STRATEGIC_LAND_POINTS * STRATEGIC_LAND_POINTS * 4;
constexpr u32 kSeaTableBytes = STRATEGIC_SEA_POINTS * STRATEGIC_SEA_POINTS * 4;
constexpr u32 kPointBytes = STRATEGIC_POINT_COUNT * STRATEGIC_POINT_RECORD_BYTES;
constexpr u32 kStaticListBytes = STRATEGIC_STATIC_VERTEX_CAPACITY * 2;
constexpr u32 kDistanceFileBytes = kHeaderBytes + kLandTableBytes + kSeaTableBytes + kPointBytes + kStaticListBytes;
static_assert(kLandTableBytes == 2560000 && kSeaTableBytes == 1000000 && kPointBytes == 36000 &&
                  kStaticListBytes == 100000,
              "distance file blocks");

bool IsLand(u32 i) { return i < STRATEGIC_SEA_FIRST; }
bool IsSea(u32 i) { return i >= STRATEGIC_SEA_FIRST && i < STRATEGIC_AIR_FIRST; }

u32* Entry(u32 big, u32 small, u8** mark) {
  if (IsLand(big)) {
    *mark = &g_anLandMarks[big * STRATEGIC_LAND_POINTS + small];
    return &g_anLandTable[big * STRATEGIC_LAND_POINTS + small];
  }
  const u32 b = big - STRATEGIC_SEA_FIRST, s = small - STRATEGIC_SEA_FIRST;
  *mark = &g_anSeaMarks[b * STRATEGIC_SEA_POINTS + s];
  return &g_anSeaTable[b * STRATEGIC_SEA_POINTS + s];
}

bool SameTable(u32 a, u32 b) { return (IsLand(a) && IsLand(b)) || (IsSea(a) && IsSea(b)); }

void FreeAllPoints() {
  std::memset(g_aStrategicPoints, 0, sizeof(g_aStrategicPoints));
  for (cStrategicPoint& p : g_aStrategicPoints) p.m_nFlags = STRATEGIC_FLAG_FREE;
}

// While a pass rebuilds its points, the straight costs from each listed vertex to its point are
// kept beside the vertex lists (0: not yet known; a straight cost is never below 1), so the rows
// of the many new points stop taking the same arc cosines again and again. Lists and positions do
// not change during a rebuild but by new points, whose entries start unknown.
u32 g_anStaticStraightCosts[STRATEGIC_STATIC_VERTEX_CAPACITY];
u32 g_anDynamicStraightCosts[STRATEGIC_DYNAMIC_VERTEX_CAPACITY];
bool g_bStraightCostsKept = false;

u32* StraightCostsOf(const cStrategicPoint& p) {
  return (p.m_nFlags & STRATEGIC_FLAG_STATIC_LIST) ? &g_anStaticStraightCosts[p.m_nFirstVertex]
                                                   : &g_anDynamicStraightCosts[p.m_nFirstVertex];
}

// Both entries of a pair unreachable and marked, so no straight line replaces them.
void SetUnreachablePair(u32 a, u32 b) {
  u8* mark;
  *Entry(std::max(a, b), std::min(a, b), &mark) = ROUTE_COST_UNREACHABLE;
  *mark = 1;
  *Entry(std::min(a, b), std::max(a, b), &mark) = ROUTE_COST_UNREACHABLE;
  *mark = 1;
}

// Takes the first free dynamic point of a range and builds its list and row.
// During a rebuild no point is freed before its end, so the search for a free point of a range goes
// on from where the last one stopped (land, sea).
u32 g_anFreeSearchFrom[2] = {0, 0};

// When each point was made in this rebuild (1, 2, ... in the order of making; 0: not made in it). A
// row covers the points in use when its point is made, and a point made later was free then.
u16 g_anMadeRank[STRATEGIC_AIR_FIRST];
u16 g_anMadeOrder[STRATEGIC_AIR_FIRST];
u32 g_nMade = 0;

// A rebuild with helpers sweeps the new points' visibility ahead and builds their rows on the
// helpers: g_bRowsDeferred leaves a new point's row to them, and g_bStraightCostsReady says every
// listed vertex's straight cost is already known (no row writes one then). A point swept ahead has
// its list and costs in a block of 512 entries.
bool g_bRowsDeferred = false;
bool g_bStraightCostsReady = false;
constexpr u32 kSweptBlock = 512;
std::vector<u16> g_aSweptVertices;
std::vector<u32> g_aSweptCosts;
std::vector<u32> g_aSweptCounts;
std::vector<f32> g_aSweptPositions;  // three per swept point
std::vector<u8> g_aSweptSea;
// The swept point the next AddPoint takes its list from (-1: it sweeps itself).
i32 g_iSweptForNextPoint = -1;

void WaitForSwept(u32 k);
void PublishMadePoint();

void FillStraightCosts(const u16* list, u32 n, const f32 pos[3], u32* costs) {
  for (u32 k = 0; k < n; ++k) costs[k] = nav::StraightCost(g_aMapNodes[list[k]].m_afPos, pos);
}

u16 AddPoint(u32 first, u32 end, const f32 pos[3], u8 kind, i32 slot) {
  // A point needs room for a full list of visible vertices.
  if (g_nDynamicVertexWritePos + 512 > STRATEGIC_DYNAMIC_VERTEX_CAPACITY) return STRATEGIC_NO_POINT;
  u32* searchFrom = g_bStraightCostsKept ? &g_anFreeSearchFrom[first >= STRATEGIC_SEA_FIRST ? 1 : 0] : nullptr;
  const u32 begin = searchFrom ? std::max(first, *searchFrom) : first;
  if (searchFrom) *searchFrom = end;
  for (u32 i = begin; i < end; ++i) {
    cStrategicPoint& p = g_aStrategicPoints[i];
    if (!(p.m_nFlags & STRATEGIC_FLAG_FREE)) continue;
    if (searchFrom) *searchFrom = i + 1;
    Copy3(p.m_afPos, pos);
    p.m_nFlags = u8((p.m_nFlags & 0xE0) | (kind & 7) | STRATEGIC_FLAG_USED);
    p.m_nFirstVertex = g_nDynamicVertexWritePos;
    u16* list = &g_anDynamicPointVertices[p.m_nFirstVertex];
    u32* costs = &g_anDynamicStraightCosts[p.m_nFirstVertex];
    u32 n = 0;
    const i32 swept = g_iSweptForNextPoint;
    if (swept >= 0) {
      WaitForSwept(u32(swept));
      n = g_aSweptCounts[u32(swept)];
      std::memcpy(list, &g_aSweptVertices[size_t(swept) * kSweptBlock], n * sizeof(u16));
      std::memcpy(costs, &g_aSweptCosts[size_t(swept) * kSweptBlock], n * sizeof(u32));
    } else {
      FindVisibleCoastVertices(pos, list, 512, &n, kind == 2, nullptr, 0, nullptr, nullptr, slot);
      if (g_bStraightCostsReady) FillStraightCosts(list, n, pos, costs);
      else std::memset(costs, 0, n * sizeof(u32));
    }
    p.m_nVertices = i32(n);
    g_nDynamicVertexWritePos += n;
    if (g_bStraightCostsKept) {
      g_anMadeOrder[g_nMade] = u16(i);
      g_anMadeRank[i] = u16(++g_nMade);
      PublishMadePoint();
    }
    if (!g_bRowsDeferred) BuildStrategicPointRow(i, slot);
    return u16(i);
  }
  return STRATEGIC_NO_POINT;
}

}  // namespace

const u16* GetStrategicPointVertices(u32 point, u32* count) {
  *count = 0;
  if (point >= STRATEGIC_POINT_COUNT) return nullptr;
  const cStrategicPoint& p = g_aStrategicPoints[point];
  if (p.m_nVertices <= 0) return nullptr;
  *count = u32(p.m_nVertices);
  return (p.m_nFlags & STRATEGIC_FLAG_STATIC_LIST) ? &g_anStaticPointVertices[p.m_nFirstVertex]
                                                   : &g_anDynamicPointVertices[p.m_nFirstVertex];
}

void ClearDistanceTables() {
  for (u32& v : g_anLandTable) v = ROUTE_COST_UNREACHABLE;
  for (u32& v : g_anSeaTable) v = ROUTE_COST_UNREACHABLE;
  // Marked, so no straight-line shortcut turns an unknown pair into a distance.
  std::memset(g_anLandMarks, 1, sizeof(g_anLandMarks));
  std::memset(g_anSeaMarks, 1, sizeof(g_anSeaMarks));
  FreeAllPoints();
  g_nStaticLandPoints = g_nStaticSeaPoints = 0;
  g_nDynamicVertexWritePos = 0;
}

void ResetDistanceTableCache() {
  g_nUnusedHeaderWord = 0;
  g_nQueuedPoints = 0;
  g_nPassPoints = 0;
  std::memset(g_anLandMarks, 0, sizeof(g_anLandMarks));
  std::memset(g_anSeaMarks, 0, sizeof(g_anSeaMarks));
}

bool LoadStaticDistanceDataFrom(const char* path) {
  std::vector<u8> bytes;
  const eSysFileRead read = ReadWholeFile(path, kDistanceFileBytes + 16, &bytes);
  bool ok = read == SYS_FILE_READ_OK && bytes.size() == kDistanceFileBytes;
  const char* problem = read != SYS_FILE_READ_OK             ? DescribeFileRead(read)
                        : bytes.size() < kDistanceFileBytes ? "too short"
                        : bytes.size() > kDistanceFileBytes ? "too long"
                                                            : "refused: it was made for another map or AI mesh";
  const u8* data = bytes.data();
  if (ok) {
    const u32 expect[DISTANCE_HEADER_WORDS] = {STRATEGIC_LAND_POINTS, STRATEGIC_SEA_POINTS, STRATEGIC_AIR_POINTS,
                                               STRATEGIC_STATIC_VERTEX_CAPACITY, STRATEGIC_POINT_RECORD_BYTES,
                                               g_nMapNodes, g_nAIMeshPointCountForTables};
    for (u32 i = 0; i < DISTANCE_HEADER_WORDS && ok; ++i) ok = GetU32(data + 4 * i) == expect[i];
    if (ok) problem = "refused: a strategic point is damaged";
  }
  u32 nLand = 0, nSea = 0;
  const u8* pts = data + kHeaderBytes + kLandTableBytes + kSeaTableBytes;
  const u8* list = pts + kPointBytes;
  if (ok) {
    nLand = GetU32(data + 28);
    nSea = GetU32(data + 32);
    ok = nLand <= STRATEGIC_LAND_POINTS && nSea <= STRATEGIC_SEA_POINTS;
  }
  // Every static point's list must lie in the static list and name graph vertices.
  for (u32 i = 0; ok && i < STRATEGIC_AIR_FIRST; ++i) {
    const bool isStatic = i < nLand || (i >= STRATEGIC_SEA_FIRST && i < STRATEGIC_SEA_FIRST + nSea);
    if (!isStatic) continue;
    cStrategicPoint p;
    DecodeStrategicPoint(pts + i * STRATEGIC_POINT_RECORD_BYTES, p);
    if (!(p.m_nFlags & STRATEGIC_FLAG_STATIC_LIST) || p.m_nVertices < 0 ||
        u64(p.m_nFirstVertex) + u32(p.m_nVertices) > STRATEGIC_STATIC_VERTEX_CAPACITY || !IsFinite3(p.m_afPos)) {
      ok = false;
      break;
    }
    for (i32 k = 0; k < p.m_nVertices && ok; ++k)
      if (GetU16(list + 2 * (p.m_nFirstVertex + u32(k))) >= g_nMapNodes) ok = false;
  }
  if (!ok) {
    ReportDataFileProblem(path, "%s; the distance tables keep what they held", problem);
    return false;
  }
  GetU32Array(data + kHeaderBytes, g_anLandTable, STRATEGIC_LAND_POINTS * STRATEGIC_LAND_POINTS);
  GetU32Array(data + kHeaderBytes + kLandTableBytes, g_anSeaTable, STRATEGIC_SEA_POINTS * STRATEGIC_SEA_POINTS);
  FreeAllPoints();
  for (u32 i = 0; i < STRATEGIC_AIR_FIRST; ++i) {
    const bool isStatic = i < nLand || (i >= STRATEGIC_SEA_FIRST && i < STRATEGIC_SEA_FIRST + nSea);
    if (isStatic) DecodeStrategicPoint(pts + i * STRATEGIC_POINT_RECORD_BYTES, g_aStrategicPoints[i]);
  }
  GetU16Array(list, g_anStaticPointVertices, STRATEGIC_STATIC_VERTEX_CAPACITY);
  g_nStaticLandPoints = nLand;
  g_nStaticSeaPoints = nSea;
  g_nDynamicVertexWritePos = 0;
  g_nUnusedHeaderWord = 0;
  return true;
}

bool LoadStaticDistanceData() { return LoadStaticDistanceDataFrom("data//staticdistancedata"); }

bool WriteStaticDistanceData(const char* path) {
  u8* buf = static_cast<u8*>(std::calloc(kDistanceFileBytes, 1));
  if (!buf) return false;
  const u32 header[DISTANCE_HEADER_WORDS + 3] = {STRATEGIC_LAND_POINTS, STRATEGIC_SEA_POINTS, STRATEGIC_AIR_POINTS,
                                                 STRATEGIC_STATIC_VERTEX_CAPACITY, STRATEGIC_POINT_RECORD_BYTES,
                                                 g_nMapNodes, g_nAIMeshPointCountForTables, g_nStaticLandPoints,
                                                 g_nStaticSeaPoints, 0};
  PutU32Array(buf, header, DISTANCE_HEADER_WORDS + 3);
  PutU32Array(buf + kHeaderBytes, g_anLandTable, STRATEGIC_LAND_POINTS * STRATEGIC_LAND_POINTS);
  PutU32Array(buf + kHeaderBytes + kLandTableBytes, g_anSeaTable, STRATEGIC_SEA_POINTS * STRATEGIC_SEA_POINTS);
  u8* pts = buf + kHeaderBytes + kLandTableBytes + kSeaTableBytes;
  for (u32 i = 0; i < STRATEGIC_POINT_COUNT; ++i) {
    cFieldWriter w{pts + i * STRATEGIC_POINT_RECORD_BYTES};
    VisitStrategicPoint(w, g_aStrategicPoints[i]);
  }
  PutU16Array(pts + kPointBytes, g_anStaticPointVertices, STRATEGIC_STATIC_VERTEX_CAPACITY);
  const bool ok = nav::WriteWholeFile(path, buf, kDistanceFileBytes);
  std::free(buf);
  return ok;
}

u32 RouteUnitsFromAngle(const f32 a[3], const f32 b[3]) { return nav::StraightCost(a, b); }

u32 GetStoredStrategicPointDistance(u32 a, u32 b) {
  if (a == b) return 0;
  if (!SameTable(a, b)) return ROUTE_COST_UNREACHABLE;
  u8* mark;
  return *Entry(std::max(a, b), std::min(a, b), &mark);
}

void SetStrategicPointDistance(u32 a, u32 b, u32 units) {
  if (a == b || !SameTable(a, b)) return;
  u8* mark;
  *Entry(std::max(a, b), std::min(a, b), &mark) = units;
  *mark = 0;
  *Entry(std::min(a, b), std::max(a, b), &mark) = units;
  *mark = 0;
}

u32 GetStrategicPointDistance(u32 a, u32 b, i32 slot) {
  if (a == b) return 0;
  if (!SameTable(a, b)) return ROUTE_COST_UNREACHABLE;
  const u32 big = std::max(a, b), small = std::min(a, b);
  u8* mark;
  u32* e = Entry(big, small, &mark);
  if (*mark) return *e;
  if (!IsSegmentBlockedByCoast(g_aStrategicPoints[big].m_afPos, g_aStrategicPoints[small].m_afPos, slot))
    *e = RouteUnitsFromAngle(g_aStrategicPoints[big].m_afPos, g_aStrategicPoints[small].m_afPos);
  *mark = 1;
  return *e;
}

bool GetStrategicPointTravelDays(u32 a, u32 b, f32 speed, f32* days, i32 slot) {
  const u32 u = GetStrategicPointDistance(a, b, slot);
  if (u == ROUTE_COST_UNREACHABLE || !(speed > 0.0f)) return false;
  *days = f32(u) * 6366.1978f / (speed * 480000.0f);
  return true;
}

bool GetUnitTravelDays(u32 a, u32 b, const cUnit* army, f32* days, i32 slot) {
  if (!army || !IsValidUnitType(army->m_nType)) return false;
  return GetStrategicPointTravelDays(a, b, g_aUnitTypes[army->m_nType].m_fSpeed, days, slot);
}

bool GetStraightTravelDays(u32 a, u32 b, const cUnit* army, f32* days, i32 slot) {
  if (!army || !IsValidUnitType(army->m_nType)) return false;
  const cUnitType& ty = g_aUnitTypes[army->m_nType];
  if (ty.m_nMoveClass != MOVE_AIR) return GetStrategicPointTravelDays(a, b, ty.m_fSpeed, days, slot);
  if (a >= STRATEGIC_POINT_COUNT || b >= STRATEGIC_POINT_COUNT || !(ty.m_fSpeed > 0.0f)) return false;
  *days = AngleBetweenUnitVectors(g_aStrategicPoints[a].m_afPos, g_aStrategicPoints[b].m_afPos) * 6366.1978f /
          (ty.m_fSpeed * 24.0f);
  return true;
}

void QueueDynamicStrategicPoint(const f32 pos[3], u8 kind, u32 id) {
  if (g_nQueuedPoints >= STRATEGIC_QUEUE_CAPACITY) return;
  cQueuedStrategicPoint& q = g_aQueuedPoints[g_nQueuedPoints++];
  Copy3(q.m_afPos, pos);
  q.m_nId = id;
  q.m_nPoint = STRATEGIC_NO_POINT;
  q.m_nKind = kind & 3;
}

cQueuedStrategicPoint* FindQueuedStrategicPoint(u32 id) {
  for (u32 i = 0; i < g_nPassPoints; ++i)
    if (g_aPassPoints[i].m_nId == id) return &g_aPassPoints[i];
  return nullptr;
}

u16 AddLandStrategicPoint(const f32 pos[3], u8 kind, i32 slot) {
  return AddPoint(g_nStaticLandPoints, STRATEGIC_SEA_FIRST, pos, kind, slot);
}

u16 AddSeaStrategicPoint(const f32 pos[3], u8 kind, i32 slot) {
  return AddPoint(STRATEGIC_SEA_FIRST + g_nStaticSeaPoints, STRATEGIC_AIR_FIRST, pos, kind, slot);
}

namespace {

// The entry between a point whose flood the costs are and another point of its table.
void WriteRowEntry(u32 point, u32 j, const u32* cost, bool flooded) {
  const cStrategicPoint& q = g_aStrategicPoints[j];
  // A point left over from the last pass (neither kept nor free yet) is freed when the rebuild
  // ends, and its list may already hold entries of kept points moved onto it: a row made now
  // gives it no distance. The pair is marked unreachable, so an index of it still held somewhere
  // reads no distance until the point is taken again and gets a row of its own.
  if (g_bStraightCostsKept && !(q.m_nFlags & (STRATEGIC_FLAG_STATIC_LIST | STRATEGIC_FLAG_USED))) {
    SetUnreachablePair(point, j);
    return;
  }
  u32 d = ROUTE_COST_UNREACHABLE;
  u32 m = 0;
  const u16* ql = GetStrategicPointVertices(j, &m);
  u32* kept = g_bStraightCostsKept && m ? StraightCostsOf(q) : nullptr;
  for (u32 k = 0; flooded && cost && k < m; ++k) {
    const u32 c = cost[ql[k]];
    if (c == ROUTE_COST_UNREACHABLE) continue;
    u32 straight = kept ? kept[k] : 0;
    if (!straight) {
      straight = nav::StraightCost(g_aMapNodes[ql[k]].m_afPos, q.m_afPos);
      if (kept && !g_bStraightCostsReady) kept[k] = straight;
    }
    const u32 t = c + straight;
    if (t < d) d = t;
  }
  SetStrategicPointDistance(point, j, d);
}

// The flood of a point from its own list, into the slot's costs; false when nothing was flooded.
bool FloodFromPoint(u32 point, i32 slot) {
  u32 n = 0;
  const u16* list = GetStrategicPointVertices(point, &n);
  return n > 0 && FloodPointCosts(g_aStrategicPoints[point].m_afPos, IsSea(point), slot, list, n);
}

}  // namespace

void BuildStrategicPointRow(u32 point, i32 slot) {
  if (point >= STRATEGIC_AIR_FIRST) return;
  const bool sea = IsSea(point);
  const bool flooded = FloodFromPoint(point, slot);
  const u32* cost = GetFloodCosts(slot);
  const u32 first = sea ? STRATEGIC_SEA_FIRST : 0, end = sea ? STRATEGIC_AIR_FIRST : STRATEGIC_SEA_FIRST;
  for (u32 j = first; j < end; ++j) {
    const cStrategicPoint& q = g_aStrategicPoints[j];
    if ((q.m_nFlags & STRATEGIC_FLAG_FREE) || j == point) continue;
    // A point made after this one in the rebuild was free when this one was made: its own row
    // gives the pair.
    if (g_bStraightCostsKept && g_anMadeRank[j] > g_anMadeRank[point]) continue;
    WriteRowEntry(point, j, cost, flooded);
  }
}

namespace {

// Armies of one kind closer than this chord (0.5 km) share a point.
constexpr f32 kSharedPointChord = 0.000078539815f;

// Which swept point each user and each requested point of this pass takes (-1: none swept).
std::vector<i32> g_aUserSwept;
i32 g_anPassSwept[STRATEGIC_QUEUE_CAPACITY];
// Who owns each entry of the static and the dynamic vertex lists (0xFFFF: nobody whose row is read).
u16 g_anStaticListOwner[STRATEGIC_STATIC_VERTEX_CAPACITY];
u16 g_anDynamicListOwner[STRATEGIC_DYNAMIC_VERTEX_CAPACITY];

constexpr u32 kCostSlice = 4096;

i32 HelperSlot(i32 callerSlot, u32 worker) {
  return worker == 0 ? callerSlot : THREAD_SLOT_AI_HELPER_FIRST + i32(worker) - 1;
}

// The straight costs of the list entries [begin, end) from their owners' positions.
void FillOwnedCosts(const u16* list, const u16* owner, u32* costs, u32 begin, u32 end) {
  for (u32 e = begin; e < end; ++e)
    if (owner[e] != 0xFFFF)
      costs[e] = nav::StraightCost(g_aMapNodes[list[e]].m_afPos, g_aStrategicPoints[owner[e]].m_afPos);
}

// A rebuild with helpers runs as one job on the caller and the helpers. First items: the edge
// copies the floods will share and the straight costs of every list a row reads (the static and
// the kept points'). Then the sweeps of the points steps 5 and 6 are expected to make, taken in
// order. Meanwhile the caller places the new points exactly as without helpers, taking each swept
// list once its sweep is done, and publishes each point it makes; a published point's flood and
// row is an item too. Every item writes only its own outputs: a row, only the entries between its
// point and the points not made in this rebuild or made before it.
struct cPointJob {
  i32 slot;
  cStrategicPointUser* users;
  u32 count;
  u32 nPre;     // edge copies and cost slices
  u32 nSwept;
  u32 staticEnd, dynamicEnd;
  std::atomic<u32> nextPre{0};
  std::atomic<u32> preDone{0};
  std::atomic<u32> nextSweep{0};
  std::unique_ptr<std::atomic<u8>[]> swept;
  std::atomic<u32> published{0};  // points made so far, in g_anMadeOrder
  std::atomic<u32> nextRow{0};
  std::atomic<bool> placed{false};  // the caller has made every point
};
cPointJob* g_pPointJob = nullptr;
// The points of each table not free before the new ones are made (static, kept and left over).
std::vector<u16> g_aRowBase[2];

// The row of the k-th point made: from its flood to the points in use before the rebuild made any
// and to those it made before this one (the same entries as the row made when it was made).
void BuildMadeRow(u32 k, i32 slot) {
  const u32 point = g_anMadeOrder[k];
  const bool sea = IsSea(point);
  const bool flooded = FloodFromPoint(point, slot);
  const u32* cost = GetFloodCosts(slot);
  for (u16 j : g_aRowBase[sea]) WriteRowEntry(point, j, cost, flooded);
  for (u32 i = 0; i < k; ++i)
    if (IsSea(g_anMadeOrder[i]) == sea) WriteRowEntry(point, g_anMadeOrder[i], cost, flooded);
}

// One item of the job, if one is ready: a row, else a first item, else a sweep. False when none.
bool RunPointJobItem(cPointJob& job, u32 worker) {
  const i32 slot = HelperSlot(job.slot, worker);
  if (job.preDone.load(std::memory_order_acquire) == job.nPre) {
    u32 k = job.nextRow.load(std::memory_order_relaxed);
    while (k < job.published.load(std::memory_order_acquire)) {
      if (job.nextRow.compare_exchange_weak(k, k + 1, std::memory_order_relaxed)) {
        BuildMadeRow(k, slot);
        return true;
      }
    }
  }
  if (job.nextPre.load(std::memory_order_relaxed) < job.nPre) {
    const u32 item = job.nextPre.fetch_add(1, std::memory_order_relaxed);
    if (item < job.nPre) {
      const u32 staticSlices = (job.staticEnd + kCostSlice - 1) / kCostSlice;
      if (item < 2) {
        // The copies belong to the caller's slot; every flood of the job reads them.
        PrepareFloodBatch(job.slot, item == 1);
      } else if (item - 2 < staticSlices) {
        const u32 k = item - 2;
        FillOwnedCosts(g_anStaticPointVertices, g_anStaticListOwner, g_anStaticStraightCosts, k * kCostSlice,
                       std::min(job.staticEnd, (k + 1) * kCostSlice));
      } else {
        const u32 k = item - 2 - staticSlices;
        FillOwnedCosts(g_anDynamicPointVertices, g_anDynamicListOwner, g_anDynamicStraightCosts, k * kCostSlice,
                       std::min(job.dynamicEnd, (k + 1) * kCostSlice));
      }
      job.preDone.fetch_add(1, std::memory_order_release);
      return true;
    }
  }
  if (job.nextSweep.load(std::memory_order_relaxed) < job.nSwept) {
    const u32 k = job.nextSweep.fetch_add(1, std::memory_order_relaxed);
    if (k < job.nSwept) {
      const f32* pos = &g_aSweptPositions[size_t(k) * 3];
      u16* list = &g_aSweptVertices[size_t(k) * kSweptBlock];
      u32 n = 0;
      FindVisibleCoastVertices(pos, list, 512, &n, g_aSweptSea[k] != 0, nullptr, 0, nullptr, nullptr, slot);
      g_aSweptCounts[k] = n;
      FillStraightCosts(list, n, pos, &g_aSweptCosts[size_t(k) * kSweptBlock]);
      job.swept[k].store(1, std::memory_order_release);
      return true;
    }
  }
  return false;
}

// The caller, before it takes a swept list: other items while the sweep is under way.
void WaitForSwept(u32 k) {
  cPointJob& job = *g_pPointJob;
  while (!job.swept[k].load(std::memory_order_acquire))
    if (!RunPointJobItem(job, 0)) std::this_thread::yield();
}

void PublishMadePoint() {
  if (g_pPointJob) g_pPointJob->published.store(g_nMade, std::memory_order_release);
}

void PlaceNewPoints(cStrategicPointUser* users, u32 count, i32 slot, bool swept);

void RunPointJob(void* context, u32 worker) {
  cPointJob& job = *static_cast<cPointJob*>(context);
  const i32 slot = HelperSlot(job.slot, worker);
  if (worker) {
    ShareFloodBatch(slot, job.slot);
    BeginSweepBatch(slot, false);
  }
  if (worker == 0) {
    PlaceNewPoints(job.users, job.count, job.slot, true);
    job.placed.store(true, std::memory_order_release);
  }
  for (;;) {
    if (RunPointJobItem(job, worker)) continue;
    // Done when every point is made and every row taken (a row under way finishes on its own).
    if (job.placed.load(std::memory_order_acquire) &&
        job.nextRow.load(std::memory_order_relaxed) >= job.published.load(std::memory_order_acquire) &&
        job.nextPre.load(std::memory_order_relaxed) >= job.nPre &&
        job.nextSweep.load(std::memory_order_relaxed) >= job.nSwept)
      break;
    std::this_thread::yield();
  }
  if (worker) {
    EndFloodBatch(slot);
    EndSweepBatch(slot);
  }
}

// Steps 5 and 6 with helpers: the points they are expected to make are swept ahead, as far as they
// can tell: the armies without a point in order, each taking the later ones of its kind within
// 0.5 km along as if its point were made, then the requests without a point; no more of a range
// than it has free points (a point beyond them, or after a refusal, is never made). A point made
// without a sweep ahead sweeps itself.
// False, with nothing done, when no point is to be swept: then no point can be made either (each
// range lacks free points or has nobody asking for one), and the plain steps are as cheap.
bool PlaceNewPointsOnHelpers(cStrategicPointUser* users, u32 count, i32 slot, u32 compact) {
  u32 freeLeft[2] = {0, 0};
  g_aRowBase[0].clear();
  g_aRowBase[1].clear();
  for (u32 i = 0; i < STRATEGIC_AIR_FIRST; ++i) {
    const bool sea = IsSea(i);
    if (!(g_aStrategicPoints[i].m_nFlags & STRATEGIC_FLAG_FREE)) g_aRowBase[sea].push_back(u16(i));
    else if (i >= (sea ? STRATEGIC_SEA_FIRST + g_nStaticSeaPoints : g_nStaticLandPoints)) ++freeLeft[sea];
  }
  g_aSweptPositions.clear();
  g_aSweptSea.clear();
  auto sweep = [&](const f32 pos[3], bool sea) {
    g_aSweptPositions.insert(g_aSweptPositions.end(), pos, pos + 3);
    g_aSweptSea.push_back(sea ? 1 : 0);
    return i32(g_aSweptSea.size() - 1);
  };
  g_aUserSwept.assign(count, -1);
  static std::vector<u8> taken;
  taken.assign(count, 0);
  for (u32 u = 0; u < count; ++u) taken[u] = users[u].m_nPoint != STRATEGIC_NO_POINT;
  for (u32 u = 0; u < count; ++u) {
    const cStrategicPointUser& a = users[u];
    if (taken[u] || (a.m_nKind != STRATEGIC_KIND_LAND && a.m_nKind != STRATEGIC_KIND_SEA)) continue;
    const bool sea = a.m_nKind == STRATEGIC_KIND_SEA;
    if (!freeLeft[sea]) continue;
    --freeLeft[sea];
    g_aUserSwept[u] = sweep(a.m_afPos, sea);
    for (u32 v = u + 1; v < count; ++v)
      if (!taken[v] && users[v].m_nKind == a.m_nKind && Dist3(users[v].m_afPos, a.m_afPos) < kSharedPointChord)
        taken[v] = 1;
  }
  for (u32 q = 0; q < g_nPassPoints; ++q) {
    const cQueuedStrategicPoint& e = g_aPassPoints[q];
    g_anPassSwept[q] = -1;
    const bool sea = e.m_nKind == STRATEGIC_KIND_SEA;
    if (e.m_nPoint != STRATEGIC_NO_POINT || !freeLeft[sea]) continue;
    --freeLeft[sea];
    g_anPassSwept[q] = sweep(e.m_afPos, sea);
  }
  const u32 nSwept = u32(g_aSweptSea.size());
  if (!nSwept) return false;
  g_aSweptCounts.assign(nSwept, 0);
  if (g_aSweptVertices.size() < size_t(nSwept) * kSweptBlock) {
    g_aSweptVertices.resize(size_t(nSwept) * kSweptBlock);
    g_aSweptCosts.resize(size_t(nSwept) * kSweptBlock);
  }
  // The lists whose costs rows read: the static points' and the kept points'.
  std::fill(g_anStaticListOwner, g_anStaticListOwner + STRATEGIC_STATIC_VERTEX_CAPACITY, u16(0xFFFF));
  std::fill(g_anDynamicListOwner, g_anDynamicListOwner + compact, u16(0xFFFF));
  u32 staticEnd = 0;
  for (u32 i = 0; i < STRATEGIC_AIR_FIRST; ++i) {
    const cStrategicPoint& p = g_aStrategicPoints[i];
    if ((p.m_nFlags & STRATEGIC_FLAG_FREE) || p.m_nVertices <= 0) continue;
    const bool isStatic = (p.m_nFlags & STRATEGIC_FLAG_STATIC_LIST) != 0;
    if (!isStatic && !(p.m_nFlags & STRATEGIC_FLAG_USED)) continue;  // left over: no row reads it
    const u32 end = p.m_nFirstVertex + u32(p.m_nVertices);
    if (end > (isStatic ? STRATEGIC_STATIC_VERTEX_CAPACITY : compact)) continue;
    u16* owner = isStatic ? g_anStaticListOwner : g_anDynamicListOwner;
    std::fill(owner + p.m_nFirstVertex, owner + end, u16(i));
    if (isStatic) staticEnd = std::max(staticEnd, end);
  }
  cPointJob job;
  job.slot = slot;
  job.users = users;
  job.count = count;
  job.nSwept = nSwept;
  job.staticEnd = staticEnd;
  job.dynamicEnd = compact;
  job.nPre = 2 + (staticEnd + kCostSlice - 1) / kCostSlice + (compact + kCostSlice - 1) / kCostSlice;
  job.swept.reset(new std::atomic<u8>[nSwept ? nSwept : 1]);
  for (u32 k = 0; k < nSwept; ++k) job.swept[k].store(0, std::memory_order_relaxed);
  g_pPointJob = &job;
  g_bRowsDeferred = true;
  g_bStraightCostsReady = true;
  RunOnAIHelperThreads(RunPointJob, &job);
  g_bRowsDeferred = false;
  g_bStraightCostsReady = false;
  g_pPointJob = nullptr;
  return true;
}

// 5. Armies without a point; later armies of the same kind within 0.5 km share it.
// 6. Requested points not yet placed.
void PlaceNewPoints(cStrategicPointUser* users, u32 count, i32 slot, bool swept) {
  for (u32 u = 0; u < count; ++u) {
    cStrategicPointUser& a = users[u];
    if (a.m_nPoint != STRATEGIC_NO_POINT) continue;
    u16 pt = STRATEGIC_NO_POINT;
    g_iSweptForNextPoint = swept ? g_aUserSwept[u] : -1;
    if (a.m_nKind == STRATEGIC_KIND_LAND) {
      pt = AddLandStrategicPoint(a.m_afPos, STRATEGIC_KIND_LAND, slot);
    } else if (a.m_nKind == STRATEGIC_KIND_SEA) {
      pt = AddSeaStrategicPoint(a.m_afPos, STRATEGIC_KIND_SEA, slot);
    } else if (a.m_nKind == STRATEGIC_KIND_AIR && g_nAirPointsPlaced < STRATEGIC_AIR_POINTS) {
      pt = u16(STRATEGIC_AIR_FIRST + g_nAirPointsPlaced++);
      cStrategicPoint& p = g_aStrategicPoints[pt];
      Copy3(p.m_afPos, a.m_afPos);
      p.m_nFlags = u8(u32(STRATEGIC_KIND_AIR) | u32(STRATEGIC_FLAG_USED));
      p.m_nVertices = 0;
      p.m_nFirstVertex = 0;
    }
    g_iSweptForNextPoint = -1;
    a.m_nPoint = pt;
    if (pt == STRATEGIC_NO_POINT) continue;
    for (u32 v = u + 1; v < count; ++v)
      if (users[v].m_nPoint == STRATEGIC_NO_POINT && users[v].m_nKind == a.m_nKind &&
          Dist3(users[v].m_afPos, a.m_afPos) < kSharedPointChord)
        users[v].m_nPoint = pt;
  }
  for (u32 q = 0; q < g_nPassPoints; ++q) {
    cQueuedStrategicPoint& e = g_aPassPoints[q];
    if (e.m_nPoint != STRATEGIC_NO_POINT) continue;
    g_iSweptForNextPoint = swept ? g_anPassSwept[q] : -1;
    e.m_nPoint = e.m_nKind == STRATEGIC_KIND_SEA ? AddSeaStrategicPoint(e.m_afPos, STRATEGIC_KIND_SEA, slot)
                                                  : AddLandStrategicPoint(e.m_afPos, STRATEGIC_KIND_LAND, slot);
    g_iSweptForNextPoint = -1;
  }
}

}  // namespace

void RebuildStrategicPoints(cStrategicPointUser* users, u32 count, i32 slot) {
  // 1. This pass's requested points.
  std::memcpy(g_aPassPoints, g_aQueuedPoints, sizeof(cQueuedStrategicPoint) * g_nQueuedPoints);
  g_nPassPoints = g_nQueuedPoints;
  for (u32 i = 0; i < g_nPassPoints; ++i) g_aPassPoints[i].m_nPoint = STRATEGIC_NO_POINT;
  g_nQueuedPoints = 0;
  g_bStraightCostsKept = true;
  std::memset(g_anMadeRank, 0, sizeof(g_anMadeRank));
  g_nMade = 0;
  // 2. No army holds a point yet, and no air point is placed.
  for (u32 i = 0; i < count; ++i) users[i].m_nPoint = STRATEGIC_NO_POINT;
  g_nAirPointsPlaced = 0;
  // 3. No dynamic point is in use yet.
  auto isDynamic = [](u32 i) {
    return (i >= g_nStaticLandPoints && i < STRATEGIC_SEA_FIRST) ||
           (i >= STRATEGIC_SEA_FIRST + g_nStaticSeaPoints && i < STRATEGIC_AIR_FIRST);
  };
  for (u32 i = 0; i < STRATEGIC_AIR_FIRST; ++i)
    if (isDynamic(i)) g_aStrategicPoints[i].m_nFlags &= u8(~STRATEGIC_FLAG_USED);
  g_anFreeSearchFrom[0] = g_anFreeSearchFrom[1] = 0;
  // The graph does not change during a rebuild: its floods share one copy of its edges, and its
  // sweeps one packed copy of its positions.
  BeginFloodBatch(slot);
  BeginSweepBatch(slot, true);
  // 4. Keep the points still in use, compacting their vertex lists. The users are looked up by
  // kind and position (a position with a NaN equals nothing, so it is left out).
  auto HasNaN = [](const f32 v[3]) { return v[0] != v[0] || v[1] != v[1] || v[2] != v[2]; };
  static std::vector<u32> byPos;
  byPos.clear();
  for (u32 u = 0; u < count; ++u)
    if (!HasNaN(users[u].m_afPos)) byPos.push_back(u);
  auto less = [](u8 ka, const f32* a, u8 kb, const f32* b) {
    if (ka != kb) return ka < kb;
    if (a[0] != b[0]) return a[0] < b[0];
    if (a[1] != b[1]) return a[1] < b[1];
    return a[2] < b[2];
  };
  std::sort(byPos.begin(), byPos.end(), [&](u32 a, u32 b) {
    return less(users[a].m_nKind, users[a].m_afPos, users[b].m_nKind, users[b].m_afPos);
  });
  static u16 order[STRATEGIC_AIR_FIRST];
  u32 nOrder = 0;
  for (u32 i = 0; i < STRATEGIC_AIR_FIRST; ++i)
    if (isDynamic(i) && !(g_aStrategicPoints[i].m_nFlags & STRATEGIC_FLAG_FREE)) order[nOrder++] = u16(i);
  std::stable_sort(order, order + nOrder, [](u16 a, u16 b) {
    return g_aStrategicPoints[a].m_nFirstVertex < g_aStrategicPoints[b].m_nFirstVertex;
  });
  u32 compact = 0;
  for (u32 k = 0; k < nOrder; ++k) {
    const u32 i = order[k];
    cStrategicPoint& p = g_aStrategicPoints[i];
    const u8 kind = p.Kind();
    bool usedHere = false;
    auto at = HasNaN(p.m_afPos) ? byPos.end() : std::lower_bound(byPos.begin(), byPos.end(), 0u, [&](u32 u, u32) {
      return less(users[u].m_nKind, users[u].m_afPos, kind, p.m_afPos);
    });
    for (; at != byPos.end() && !less(kind, p.m_afPos, users[*at].m_nKind, users[*at].m_afPos); ++at) {
      users[*at].m_nPoint = u16(i);
      usedHere = true;
    }
    for (u32 q = 0; q < g_nPassPoints; ++q) {
      cQueuedStrategicPoint& e = g_aPassPoints[q];
      if (e.m_nKind == kind && e.m_afPos[0] == p.m_afPos[0] && e.m_afPos[1] == p.m_afPos[1] &&
          e.m_afPos[2] == p.m_afPos[2]) {
        e.m_nPoint = u16(i);
        usedHere = true;
      }
    }
    if (!usedHere) continue;
    const u32 n = p.m_nVertices > 0 ? u32(p.m_nVertices) : 0;
    if (n && p.m_nFirstVertex != compact)
      std::memmove(&g_anDynamicPointVertices[compact], &g_anDynamicPointVertices[p.m_nFirstVertex], n * sizeof(u16));
    p.m_nFirstVertex = compact;
    p.m_nFlags |= STRATEGIC_FLAG_USED;
    compact += n;
  }
  g_nDynamicVertexWritePos = compact;
  // With helpers, the expensive parts of the new points (their sweeps, floods and rows) run on
  // them; what decides (which army gets which point, the room checks, the order of making) stays
  // on this thread, in the same order, so the points and tables come out the same.
  const u32 helpers = slot >= 0 && slot < THREAD_SLOT_AI_HELPER_FIRST ? StartAIHelperThreads() : 0;
  if (!helpers || !PlaceNewPointsOnHelpers(users, count, slot, compact)) {
    std::memset(g_anStaticStraightCosts, 0, sizeof(g_anStaticStraightCosts));
    std::memset(g_anDynamicStraightCosts, 0, sizeof(g_anDynamicStraightCosts));
    PlaceNewPoints(users, count, slot, false);
  }
  // 7. Dynamic and air points nobody used are free again; static points keep their rows.
  for (u32 i = 0; i < STRATEGIC_POINT_COUNT; ++i) {
    if (i < STRATEGIC_AIR_FIRST && !isDynamic(i)) continue;
    if (!(g_aStrategicPoints[i].m_nFlags & STRATEGIC_FLAG_USED)) g_aStrategicPoints[i].m_nFlags |= STRATEGIC_FLAG_FREE;
  }
  g_bStraightCostsKept = false;
  EndFloodBatch(slot);
  EndSweepBatch(slot);
}

bool BuildStaticDistanceTables(const f32 (*land)[3], u32 landCount, const f32 (*sea)[3], u32 seaCount, i32 slot) {
  if (landCount > STRATEGIC_LAND_POINTS || seaCount > STRATEGIC_SEA_POINTS) return false;
  ClearDistanceTables();
  std::memset(g_anLandMarks, 0, sizeof(g_anLandMarks));
  std::memset(g_anSeaMarks, 0, sizeof(g_anSeaMarks));
  u32 write = 0;
  auto place = [&](u32 i, const f32 pos[3], u8 kind) {
    if (write + 512 > STRATEGIC_STATIC_VERTEX_CAPACITY) return false;
    cStrategicPoint& p = g_aStrategicPoints[i];
    Copy3(p.m_afPos, pos);
    ScaleToUnit3(p.m_afPos);
    p.m_nFlags = u8(u32(kind) | u32(STRATEGIC_FLAG_STATIC_LIST));
    p.m_nFirstVertex = write;
    u32 n = 0;
    FindVisibleCoastVertices(p.m_afPos, &g_anStaticPointVertices[write], 512, &n, kind == STRATEGIC_KIND_SEA, nullptr,
                             0, nullptr, nullptr, slot);
    p.m_nVertices = i32(n);
    write += n;
    return true;
  };
  for (u32 i = 0; i < landCount; ++i)
    if (!place(i, land[i], STRATEGIC_KIND_LAND)) return false;
  for (u32 i = 0; i < seaCount; ++i)
    if (!place(STRATEGIC_SEA_FIRST + i, sea[i], STRATEGIC_KIND_SEA)) return false;
  g_nStaticLandPoints = landCount;
  g_nStaticSeaPoints = seaCount;
  BeginFloodBatch(slot);
  for (u32 i = 0; i < landCount; ++i) BuildStrategicPointRow(i, slot);
  for (u32 i = 0; i < seaCount; ++i) BuildStrategicPointRow(STRATEGIC_SEA_FIRST + i, slot);
  EndFloodBatch(slot);
  return true;
}
