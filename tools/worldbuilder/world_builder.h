#pragma once
// The world builder: from a few land polygons given as latitude/longitude outlines it makes every
// navigation file the game reads, consistent with each other:
//   map (coastline chains, edge costs, land and sea links), bsp, regions, bridges, aimesh and
//   staticdistancedata.
// Land outlines may be given in either winding; the builder orients every chain so that walking to
// the next vertex has the sea on the left (seen from outside the globe). Lakes are water outlines
// inside land. Links come from the game's own visibility sweep from each vertex's pushed-off land
// and sea points; the distance tables from its graph flood. After BuildWorld the graph, BSP and the
// other tables are loaded in memory exactly as the files say; LoadWorldFiles reads them back through
// the game's readers.
#include <string>
#include <vector>

#include "core/types.h"

struct cLatLon {
  f64 lat;  // degrees, north positive
  f64 lon;  // degrees, east positive
};

struct cWorldOutline {
  std::vector<cLatLon> points;  // closed; the first point is not repeated
};

struct cWorldBridge {
  cLatLon a;
  cLatLon b;
};

struct cWorldSpec {
  std::vector<cWorldOutline> land;
  std::vector<cWorldOutline> lakes;
  // Each bridge joins the land vertices nearest to its ends with a land link (and is written to the
  // bridges file).
  std::vector<cWorldBridge> bridges;
  std::vector<cWorldOutline> regions;
  std::vector<cLatLon> landPoints;  // static strategic points
  std::vector<cLatLon> seaPoints;
  std::vector<cLatLon> meshPoints;  // AI mesh points (linked in a chain)
  // Outline edges longer than this are subdivided (0: as given).
  f64 maxEdgeKm = 0.0;
  // The subdivision points alternate this far to either side of the edge, so that the coast has
  // the small bays and capes every viewpoint sees corners on (0: on the edge).
  f64 jaggedKm = 6.0;
  // Links longer than this are left out (0: every visible corner is linked), which keeps large
  // open-sea worlds within the link table.
  f64 maxLinkKm = 0.0;
};

struct cWorldBuildResult {
  bool ok = false;
  std::string error;
  u32 nodes = 0;
  u32 links = 0;
  u32 components = 0;
  // First vertex of each outline (land outlines first, then lakes), in the order given.
  std::vector<u32> outlineFirstVertex;
  std::vector<u32> outlineVertexCount;
};

// Builds the world into memory and writes its files into folder (created if missing).
cWorldBuildResult BuildWorld(const cWorldSpec& spec, const std::string& folder);
// Reads a folder written by BuildWorld through the game's loaders (map with bridges, regions and
// BSP; AI mesh; distance tables). False when any reader refuses its file.
bool LoadWorldFiles(const std::string& folder);

// Latitude/longitude in degrees to the game's unit vector.
void LatLonToGlobe(const cLatLon& p, f32 out[3]);

// The synthetic worlds the tests and benchmarks use.
cWorldSpec MakeSquareIslandWorld();       // one square island in open sea
cWorldSpec MakeBayWorld();                // a C-shaped land mass around a bay
cWorldSpec MakeStraitWorld();             // two islands with a narrow strait, one bridge across it
cWorldSpec MakeLakeWorld();               // a continent with a lake inside it
cWorldSpec MakeArchipelagoWorld(u32 seed, u32 islands, u32 verticesPerIsland);  // the large one
