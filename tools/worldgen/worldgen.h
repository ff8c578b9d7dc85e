#pragma once
// The world generator's stages. Each stage fills its part of cWorld; the output stage
// (world_files.h) writes the data files from it.
#include <cstdint>
#include <string>
#include <vector>

#include "core/types.h"
#include "tools/geodata/geodata.h"

namespace worldgen {

using geodata::cGeoVector;

constexpr u32 kMaxNodes = 30000;
constexpr u32 kMaxLinks = 250000;
constexpr u32 kMaxLinksPerSet = 511;
constexpr u32 kLandPoints = 800, kSeaPoints = 500, kAirPoints = 200, kStaticListSize = 50000;
constexpr u32 kUnreachable = 0x40000000;
constexpr u32 kFacilitySlots = 600;
constexpr u32 kMaxBridges = 16;
constexpr double kKm = 0.00015707963267948966;  // one kilometre in radians on the game's globe

// Route units of the straight leg between two unit vectors.
u32 RouteUnits(cGeoVector a, cGeoVector b);

struct cGraph {
  std::vector<cGeoVector> m_aPos;  // positions as the file stores them (float-rounded, normalised)
  std::vector<u32> m_aNext, m_aPrev, m_aRing;
  std::vector<u16> m_aCostNext, m_aCostPrev;
  std::vector<u8> m_aShortLand, m_aShortSea;
  std::vector<std::vector<u32>> m_aLinksA, m_aLinksB;  // sorted targets
  std::vector<u8> m_aLandCorner, m_aSeaCorner;
  u32 Size() const { return (u32)m_aPos.size(); }
};

struct cBridge {
  std::string m_sName;
  u32 m_uA, m_uB;  // graph vertices joined by a land link
};

struct cCanal {
  std::string m_sName;
  u32 m_uA, m_uB;  // graph vertices joined by a sea link
};

struct cCity {
  u32 m_uGeoId = 0;
  std::string m_sName;
  std::string m_sCountry;  // ISO code of GeoNames
  std::string m_sAdmin;
  u32 m_uPopulation = 0;   // real inhabitants
  cGeoVector m_vPos;
  bool m_bRequired = false;
  bool m_bCapital = false;
};

struct cFacility {
  u8 m_uType = 0;  // 1 city ... 6 nuclear base
  u8 m_uOwner = 0;
  std::string m_sName;
  cGeoVector m_vPos;
  i32 m_iParent = -1;  // slot of the parent city
  i32 m_iPopulation = 0;
  u32 m_uHarbours = 0;
  cGeoVector m_vPointA, m_vPointB;
  i16 m_aNeighbours[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  u16 m_uWordC = 0xFFFF, m_uWordD = 0xFFFF;
  u16 m_uRoutePoint = 0xFFFF;
  i32 m_iCity = -1;  // index into cWorld::m_aCities for cities
};

struct cStrategicPoint {
  cGeoVector m_vPos;
  u8 m_uKind = 0;  // 1 land, 2 sea
  std::vector<u16> m_aVertices;
  std::string m_sWhat;
};

struct cRegion {
  std::string m_sName;
  std::vector<cGeoVector> m_aOutline;  // closed: the first point repeated at the end
};

struct cLight {
  cGeoVector m_vPos;
  float m_fBrightness;
};

struct cWorld {
  std::vector<geodata::cGeoRing> m_aRings;   // oriented, simplified coastlines
  std::vector<geodata::cGeoFeature> m_aCountries;
  cGraph m_Graph;
  std::vector<cBridge> m_aBridges;
  std::vector<cCanal> m_aCanals;
  std::vector<cCity> m_aCities;              // chosen cities
  std::vector<cFacility> m_aFacilities;      // slot order
  std::vector<cStrategicPoint> m_aLandPoints, m_aSeaPoints;
  std::vector<u32> m_aLandTable, m_aSeaTable;  // full square tables of the static points
  std::vector<cRegion> m_aRegions;
  std::vector<cLight> m_aLights;
};

// Progress line on stdout.
void Progress(const char* fmt, ...);

// Stages.
bool BuildCoastlines(const std::string& modules, const std::string& citiesTsv, cWorld* world, std::string* error);
bool BuildGraph(cWorld* world, std::string* error);
bool ChooseCities(const std::string& citiesTsv, cWorld* world, std::string* error);
bool PlaceFacilities(cWorld* world, std::string* error);
bool BuildStrategicPoints(cWorld* world, std::string* error);
void BuildRegions(cWorld* world);
void BuildCityLights(const std::string& citiesTsv, cWorld* world);
// Lights within this many kilometres of a brighter one are added up into it.
constexpr double kLightMergeKm = 10.0;
void MergeNearbyLights(std::vector<cLight>* lights, double withinKm);
bool ValidateWorld(const cWorld& world, std::string* error);

// Graph queries shared by the stages, the tests and telvaro-route.
// Whether the direction from vertex u towards w leaves u into the chosen side (and is tangent there).
bool LeavesIntoSide(const cGraph& g, u32 u, cGeoVector w, bool sea, bool tangent);
// Pushed-out points of a vertex (positive km to the sea side).
cGeoVector OffsetVertex(const cGraph& g, u32 v, double km);
// Rings rebuilt from the graph (for the edge index of the final coastline).
std::vector<geodata::cGeoRing> RingsOfGraph(const cGraph& g);


}  // namespace worldgen
