#pragma once
// The world map graph: every coastline as a closed chain of vertices on the unit sphere, plus the
// straight links a land army (set A) or a sea army (set B) may travel between coastline vertices.
// Walking from a vertex to its next vertex the sea lies on the left, seen from outside the globe.
// Loaded once at start-up from "data//map"; immutable afterwards, so every thread reads it freely.
#include <cstdio>

#include "core/types.h"

constexpr u32 MAP_NODE_CAPACITY = 30000;
constexpr u32 MAP_LINK_CAPACITY = 250000;
constexpr u32 MAP_NODE_RECORD_BYTES = 52;
constexpr u16 MAP_NO_VERTEX = 0xFFFF;

constexpr u32 MAPNODE_SHORT_LAND_OFFSET = 0x400;
constexpr u32 MAPNODE_SHORT_SEA_OFFSET = 0x800;

// Route units: great-circle angle in radians times this.
constexpr f32 ROUTE_UNITS_PER_RADIAN = 20000.0f;
constexpr u32 ROUTE_COST_UNREACHABLE = 0x40000000;
// One kilometre as an angle on the game's globe (radius 6366.1978 km).
constexpr f32 ANGLE_PER_KM = 0.00015707963f;

struct cMapNode {
  u8 m_aUnused0[8];
  u16 m_nComponent;      // land-mass id, computed at load
  u8 m_aUnused1[10];
  f32 m_afPos[3];        // unit vector
  u16 m_nNext;           // next vertex along the coastline
  u16 m_nPrev;           // previous vertex along the coastline
  u16 m_nNextCost;       // cost of the edge to the next vertex
  u16 m_nPrevCost;       // cost of the edge to the previous vertex
  u8 m_aUnused2[4];
  u32 m_nLinksA;         // bits 1-9 count, bits 10-29 first link
  u32 m_nLinksB;         // bits 0-8 count of set B; offset flags

  u32 LandLinkCount() const { return (m_nLinksA >> 1) & 0x1FF; }
  u32 FirstLink() const { return (m_nLinksA >> 10) & 0xFFFFF; }
  u32 SeaLinkCount() const { return m_nLinksB & 0x1FF; }
  // First link and count of the set a land (sea false) or sea army uses.
  u32 LinkBegin(bool sea) const { return FirstLink() + (sea ? LandLinkCount() : 0); }
  u32 LinkCount(bool sea) const { return sea ? SeaLinkCount() : LandLinkCount(); }
};

extern cMapNode* const g_aMapNodes;     // MAP_NODE_CAPACITY
extern u16* const g_anMapLinkTargets;   // MAP_LINK_CAPACITY
extern u16* const g_anMapLinkCosts;     // MAP_LINK_CAPACITY
extern u32 g_nMapNodes;
extern u32 g_nMapLinks;

// Start-up: the map graph (with bridges, regions, route scratch and labels), then the coast BSP.
// Returns false when a file is missing or damaged; the failing table is left empty.
bool LoadWorldMap(i32 iThreadSlot);
// The same from another folder (tools and tests); folder ends without a slash.
bool LoadWorldMapFrom(const char* folder);

// Reads the graph file and runs the steps that follow it: LoadBridges, LoadMapRegions,
// AllocRouteSearchState, LabelMapComponents. The graph is checked (sizes, capacities, indices,
// link ranges, finite non-zero positions, costs >= 1 and symmetric); a refused file leaves N = L = 0.
bool LoadMapGraph(const char* path);
// The graph's own reader over an open file (no follow-up steps); false leaves the graph empty and
// points problem (when given) at the reason ("too short", "its links are damaged").
bool ReadMapGraph(FILE* file, const char** problem = nullptr);
// Writes the current graph in the file layout. Returns false when the file cannot be written.
bool WriteMapGraph(const char* path);
// Empties the graph (N = L = 0).
void ClearMapGraph();

// Component labels 1, 2, 3 ... over next, previous and land links, in node index order.
void LabelMapComponents();

// The vertex pushed perpendicular to its coastline by km (positive to the sea side).
void OffsetCoastVertex(u32 vertex, f32 out[3], f32 km);
void GetCoastVertexSeaPoint(u32 vertex, f32 out[3]);
void GetCoastVertexLandPoint(u32 vertex, f32 out[3]);

// Whether the position lies on the requested side of the nearest coastline; a position on the wrong
// side within 0.06 (chord) of the pushed-out coast point is moved there. near is cleared when the
// position lay more than 0.005 from that point. Main thread only.
bool CheckCoastSide(f32 pos[3], bool seaSide, u16* vertex, u8* near, i32 iThreadSlot = 0);
// 0: the position is not on the side; 1: it is, but the next shore beyond is not; 2: both.
i32 CheckCoastSideBeyondNearestShore(const f32 pos[3], f32 copy[3], bool seaSide);
