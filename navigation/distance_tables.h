#pragma once
// Strategic points and the static land and sea distance tables between them. Static points come
// from "data//staticdistancedata"; dynamic points are created by each computer-player pass where
// armies stand or a plan needs one, and their table rows are filled by a graph flood.
#include "core/types.h"

constexpr u32 STRATEGIC_LAND_POINTS = 800;
constexpr u32 STRATEGIC_SEA_POINTS = 500;
constexpr u32 STRATEGIC_AIR_POINTS = 200;
constexpr u32 STRATEGIC_POINT_COUNT = 1500;
constexpr u32 STRATEGIC_SEA_FIRST = 800;
constexpr u32 STRATEGIC_AIR_FIRST = 1300;
constexpr u32 STRATEGIC_STATIC_VERTEX_CAPACITY = 50000;
constexpr u32 STRATEGIC_DYNAMIC_VERTEX_CAPACITY = 30000;
constexpr u32 STRATEGIC_QUEUE_CAPACITY = 100;
constexpr u32 STRATEGIC_POINT_RECORD_BYTES = 24;
constexpr u32 DISTANCE_HEADER_WORDS = 7;
constexpr u16 STRATEGIC_NO_POINT = 0xFFFF;

// Movement kinds of a point (flags bits 0-2).
enum : u8 { STRATEGIC_KIND_LAND = 1, STRATEGIC_KIND_SEA = 2, STRATEGIC_KIND_AIR = 4 };
enum : u8 {
  STRATEGIC_FLAG_STATIC_LIST = 0x08,
  STRATEGIC_FLAG_FREE = 0x10,
  STRATEGIC_FLAG_USED = 0x20,
};

struct cStrategicPoint {
  f32 m_afPos[3];
  u32 m_nFirstVertex;  // in the static or the dynamic vertex list
  i32 m_nVertices;
  u8 m_nFlags;
  u8 m_aReserved[3];
  u8 Kind() const { return m_nFlags & 7; }
};

struct cQueuedStrategicPoint {
  f32 m_afPos[3];
  u32 m_nId;
  u16 m_nPoint;  // STRATEGIC_NO_POINT until placed
  u8 m_nKind;    // 1 land, 2 sea
};

// Someone standing on the map who needs a point this pass (an army of the snapshot): its position,
// movement kind and where its point goes.
struct cStrategicPointUser {
  f32 m_afPos[3];
  u8 m_nKind;    // 1 land, 2 sea, 4 air
  u16 m_nPoint;  // written by RebuildStrategicPoints
};

extern cStrategicPoint g_aStrategicPoints[STRATEGIC_POINT_COUNT];
extern u32 g_nStaticLandPoints;
extern u32 g_nStaticSeaPoints;
extern u16 g_anStaticPointVertices[STRATEGIC_STATIC_VERTEX_CAPACITY];
extern u16 g_anDynamicPointVertices[STRATEGIC_DYNAMIC_VERTEX_CAPACITY];
extern u32 g_nDynamicVertexWritePos;
// The AI mesh point count the distance file must match (set by the AI mesh loader).
extern u32 g_nAIMeshPointCountForTables;

// Level start: marks, queue and counts cleared.
void ResetDistanceTableCache();
// Level start: reads the tables; a missing or refused file keeps what they held (named on stderr).
bool LoadStaticDistanceData();
bool LoadStaticDistanceDataFrom(const char* path);
// Writes the current tables and points in the file layout, with the header words of the loaded
// graph and AI mesh.
bool WriteStaticDistanceData(const char* path);
// Clears every table to unreachable and every point to free, with no static points.
void ClearDistanceTables();

u32 RouteUnitsFromAngle(const f32 a[3], const f32 b[3]);
// Table entry between two points of one table; 0 for a == b; unreachable for indices outside the
// tables or a land/sea pair. The first query of a pair with a clear line stores the straight units.
u32 GetStrategicPointDistance(u32 a, u32 b, i32 iThreadSlot);
bool GetStrategicPointTravelDays(u32 a, u32 b, f32 speedKmh, f32* days, i32 iThreadSlot);
class cUnit;
// Travel days at the army type's speed; aircraft fly straight between the points.
bool GetUnitTravelDays(u32 a, u32 b, const cUnit* army, f32* days, i32 iThreadSlot);
bool GetStraightTravelDays(u32 a, u32 b, const cUnit* army, f32* days, i32 iThreadSlot);
// Raw table access (table writers and tools): both orders are written.
void SetStrategicPointDistance(u32 a, u32 b, u32 units);
u32 GetStoredStrategicPointDistance(u32 a, u32 b);

void QueueDynamicStrategicPoint(const f32 pos[3], u8 kind, u32 id);
cQueuedStrategicPoint* FindQueuedStrategicPoint(u32 id);
u16 AddLandStrategicPoint(const f32 pos[3], u8 kind, i32 iThreadSlot);
u16 AddSeaStrategicPoint(const f32 pos[3], u8 kind, i32 iThreadSlot);
// Fills the row of a point from a flood of its visible vertices (land or sea by the point's kind).
void BuildStrategicPointRow(u32 point, i32 iThreadSlot);
// The pass's rebuild over the users (armies of the snapshot, in pool order).
void RebuildStrategicPoints(cStrategicPointUser* users, u32 count, i32 iThreadSlot);
// Vertex list of a point.
const u16* GetStrategicPointVertices(u32 point, u32* count);

// Tools: makes the static points (land positions first, then sea) with their vertex lists from
// the visibility sweep and their table rows from graph floods, replacing every point and table.
// False when the counts exceed the ranges or the static vertex list runs out.
bool BuildStaticDistanceTables(const f32 (*land)[3], u32 landCount, const f32 (*sea)[3], u32 seaCount,
                               i32 iThreadSlot);
